// The switches and lamps: vibrato (10, 27), panic (9, 26), status lamp (1, 18), random
// registration (13) and "QC" (49). The first three exist on both pages and keep their twin on
// the other page at their value. Mouse handlers run on the GUI thread; SetDirty(false) and the
// mirroring run on whichever thread changes the control (host threads, the render thread).
#pragma once

#include "iplug/IStockControls.h"

// The vibrato switch: toggles parameter 6; a Command-click pushes the present value again.
class IVibratoControl : public ISwitchControl
{
public:
  IVibratoControl(IPlugBase* plug, int x, int y, int paramIdx, IBitmap* bitmap, IChannelBlend::EBlendMethod blend);
  ~IVibratoControl() override = default;
  void OnMouseWheel(int, int, IMouseMod*, int) override {}
  bool IsHit(int x, int y) override;  // also reports parameter 6 as the learn target
  void SetDirty(bool push = true) override;
};

// The panic button rests at 1; while pressed it is 0, darkens the lamps and sends All Notes Off.
class IPanicControl : public IContactControl
{
public:
  IPanicControl(IPlugBase* plug, int x, int y, IBitmap* bitmap);
  ~IPanicControl() override = default;
  void OnMouseDown(int x, int y, IMouseMod* mod) override;
  void OnMouseUp(int x, int y, IMouseMod* mod) override;
  void OnMouseWheel(int, int, IMouseMod*, int) override {}
  void SetDirty(bool push = true) override;
};

// The ready lamp: off until a reset finds the instrument ready; set by Reset and the panic button.
class IStatusControl : public IBitmapControl
{
public:
  using IBitmapControl::IBitmapControl;
  ~IStatusControl() override = default;
  void OnMouseDblClick(int, int, IMouseMod*) override {}
  void OnMouseWheel(int, int, IMouseMod*, int) override {}
  void SetDirty(bool push = true) override;
};

// An invisible zone: a press sets a random registration of the six drawbars, with at least one
// drawbar at 8 in each set (16' 8' 4' IV, and ~ M).
class IRandomControl : public IInvisibleSwitchControl
{
public:
  IRandomControl(IPlugBase* plug, IRECT* rect);
  ~IRandomControl() override = default;
  void OnMouseDown(int x, int y, IMouseMod* mod) override;
  void OnMouseWheel(int, int, IMouseMod*, int) override {}
};

// The "QC" switch: only the square at the left end of its image takes the mouse.
class IQCControl : public IBitmapControl
{
public:
  IQCControl(IPlugBase* plug, int x, int y, int paramIdx, IBitmap* bitmap);
  ~IQCControl() override = default;
  void OnMouseDown(int x, int y, IMouseMod* mod) override;
  void OnMouseWheel(int, int, IMouseMod*, int) override {}
};
