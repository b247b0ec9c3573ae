// The on-screen keyboard (control 11). Stand-in until the keyboard is built: its rectangle
// over the keyboard drawn in the background; it shows no pressed key and plays nothing.
#pragma once

#include "iplug/IControl.h"

class IKeyboardControl : public IControl
{
public:
  IKeyboardControl(IPlugBase* plug, int x, int y, int /*lowNote*/, int octaves, IBitmap* whiteDown,
                   IBitmap* /*blackDown*/, const int* /*coords*/)
      : IControl(plug, IRECT(x, y, x + (7 * octaves + 1) * whiteDown->W, y + whiteDown->FrameHeight()))
  {
    SetMouseDblAsSingleClick(true);
  }
  bool Draw(IGraphics* /*graphics*/) override { return true; }
};
