// The switches and lamps: vibrato (10, 27), panic (9, 26), status lamp (1, 18), random
// registration (13) and "QC" (49). Stand-ins until the family is built: the stock classes they
// derive from, with their rectangles, values and flags.
#pragma once

#include "iplug/IStockControls.h"

class IVibratoControl : public ISwitchControl
{
public:
  IVibratoControl(IPlugBase* plug, int x, int y, int paramIdx, IBitmap* bitmap, IChannelBlend::EBlendMethod blend)
      : ISwitchControl(plug, x, y, paramIdx, bitmap, blend)
  {
    DisablePrompt(true);
    SetMouseDblAsSingleClick(true);
  }
};

class IPanicControl : public IContactControl
{
public:
  IPanicControl(IPlugBase* plug, int x, int y, IBitmap* bitmap) : IContactControl(plug, x, y, -1, bitmap)
  {
    SetMouseDblAsSingleClick(true);
    mValue = 1.0;
    mDefaultValue = 1.0;
  }
};

class IStatusControl : public IBitmapControl
{
public:
  using IBitmapControl::IBitmapControl;
};

class IRandomControl : public IInvisibleSwitchControl
{
public:
  IRandomControl(IPlugBase* plug, IRECT* rect) : IInvisibleSwitchControl(plug, rect, -1)
  {
    SetMouseDblAsSingleClick(true);
  }
};

// Only the square at the left end of the image takes the mouse.
class IQCControl : public IBitmapControl
{
public:
  IQCControl(IPlugBase* plug, int x, int y, int paramIdx, IBitmap* bitmap)
      : IBitmapControl(plug, x, y, paramIdx, bitmap, IChannelBlend::kBlendNone)
  {
    SetMouseDblAsSingleClick(true);
    mTargetRECT.R = mTargetRECT.L + mTargetRECT.H();
  }
};
