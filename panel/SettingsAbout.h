// The page buttons and pages: settings button (12), settings page (17), about zones (15, 16),
// about box (50) and help button (14). Stand-ins until the family is built: the stock classes
// with their rectangles; they do not switch pages yet.
#pragma once

#include "iplug/IStockControls.h"
#include "wdl/wdlstring.h"

class ISettingsToggleControl : public IBitmapControl
{
public:
  ISettingsToggleControl(IPlugBase* plug, int x, int y, IBitmap* bitmap) : IBitmapControl(plug, x, y, -1, bitmap)
  {
    SetMouseDblAsSingleClick(true);
  }
};

// The page's background takes the mouse over (x + 30, y) to (x + 690, y + 310).
class ISettingsControl : public IBitmapControl
{
public:
  ISettingsControl(IPlugBase* plug, int x, int y, IBitmap* bitmap) : IBitmapControl(plug, x, y, -1, bitmap)
  {
    mTargetRECT = IRECT(x + 30, y, x + 690, y + 310);
  }
};

class IAboutToggleControl : public IInvisibleSwitchControl
{
public:
  IAboutToggleControl(IPlugBase* plug, IRECT* rect) : IInvisibleSwitchControl(plug, rect, -1)
  {
    SetMouseDblAsSingleClick(true);
  }
};

class IAboutControl : public IBitmapControl
{
public:
  IAboutControl(IPlugBase* plug, int x, int y, IBitmap* bitmap, IChannelBlend::EBlendMethod blend)
      : IBitmapControl(plug, x, y, -1, bitmap, blend)
  {
  }
};

// Built without a help document: grayed out (never hit), drawn at full weight.
class IHelpControl : public IBitmapControl
{
public:
  IHelpControl(IPlugBase* plug, WDL_String* helpPath, int x, int y, IBitmap* bitmap, IChannelBlend::EBlendMethod blend)
      : IBitmapControl(plug, x, y, -1, bitmap, blend)
  {
    if (!helpPath)
    {
      GrayOut(true);
      mBlend.mWeight = 1.0f;
    }
  }
};
