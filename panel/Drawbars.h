// The drawbars, main page (controls 2 to 7) and settings page (19 to 24). Stand-in until the
// drawbar family is built: an image control at the drawbar's place, bound to its parameter.
#pragma once

#include "iplug/IStockControls.h"

class ISynchDrawbarControl : public IBitmapControl
{
public:
  ISynchDrawbarControl(IPlugBase* plug, int x, int y, int /*travel*/, int /*steps*/, int paramIdx, IBitmap* bitmap)
      : IBitmapControl(plug, x, y, paramIdx, bitmap)
  {
  }
};
