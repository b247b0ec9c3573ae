// The MIDI-learn button (47) and the learn display (48). Stand-ins until the learn family is
// built: image controls; the display starts hidden.
#pragma once

#include "iplug/IStockControls.h"

class IMidiLearnControl : public IBitmapControl
{
public:
  IMidiLearnControl(IPlugBase* plug, int x, int y, IBitmap* bitmap) : IBitmapControl(plug, x, y, -1, bitmap)
  {
    SetMouseDblAsSingleClick(true);
  }
};

class ILearnInfoControl : public IBitmapControl
{
public:
  ILearnInfoControl(IPlugBase* plug, int x, int y, IBitmap* bitmap) : IBitmapControl(plug, x, y, -1, bitmap)
  {
    IControl::Hide(true);
  }
};
