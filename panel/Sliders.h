// The settings page's sliders: a handle moving along a 132-pixel track, with a light grey readout
// of the value to its right (the swell slider has none), and the learn report of the hit test.
// Built by the panel list; mouse handlers, drawing and the readout run on the GUI thread,
// SetDirty(false) also on the thread that pushes a parameter value to the panel.
#pragma once

#include "iplug/IParam.h"
#include "iplug/IStockControls.h"

// Geometry, from the point (x, y) where a slider is placed; W and H are the handle's size.
constexpr int kSliderTrackLength = 132;  // the hit rectangle: x to x + 132, y to y + H
constexpr int kSliderReadoutWidth = 33;  // the readout box right of the track
constexpr int kSliderRectMargin = 2;     // the drawing rectangle reaches 2 px above and below
constexpr int kSliderReadoutTop = 1;     // the readout box starts 1 px below y
// The readout's text style.
constexpr int kSliderReadoutSize = 17;
constexpr int kSliderReadoutGrey = 160;
constexpr int kSliderTextLen = 8;  // the readout, NUL included
// Fine drag: the value moves by this much per pixel with Control or Shift held.
constexpr double kSliderFineStep = 0.001;

class ISliderControl : public IControl
{
public:
  // A slider whose readout shows lo to hi in the parameter's own unit.
  ISliderControl(IPlugBase* plug, int x, int y, int paramIdx, double lo, double hi, IBitmap* bitmap);
  // A slider whose subclass formats its own readout.
  ISliderControl(IPlugBase* plug, int x, int y, int paramIdx, IBitmap* bitmap);

  void OnMouseDown(int x, int y, IMouseMod* mod) override;
  void OnMouseDrag(int x, int y, int dX, int dY, IMouseMod* mod) override;
  bool Draw(IGraphics* g) override;
  bool IsHit(int x, int y) override;
  // Writes mText from the current value; called by Draw only.
  virtual void UpdateText();

  void InitControl(int x, int y);
  // The handle's rectangle for a value; a negative value stands for the current one.
  IRECT GetHandleRECT(double value) const;
  void SnapToMouse(int x, int y);
  void PromptUserInput();

  const char* GetText() const { return mText; }

protected:
  // The value under the mouse at x, the handle centred on it; not limited to 0..1.
  double ValueAt(int x) const;
  // The prompt over the handle for the given parameter.
  void PromptOverHandle(IParam* param);
  // The offset of the handle's left edge from the track's for a value.
  int HandleOffset(double value) const;

  int mHandleWidth = 0;
  IBitmap mBitmap;
  double mLastValue = -1.0;  // no normalised value equals it: the first draw formats
  // What the readout shows at 0 and over the range. The subclasses, which format their own
  // readouts, keep the whole normalised range here.
  double mMin = 0.0;
  double mRange = 1.0;
  char mText[kSliderTextLen] = "";
  IRECT mTextRECT;
};

// Cents with a sign, one decimal; "0.0" exactly at the centre.
class ITuningControl : public ISliderControl
{
public:
  ITuningControl(IPlugBase* plug, int x, int y, int paramIdx, IBitmap* bitmap);
  void UpdateText() override;
};

// Decibels with a sign, one decimal; "0.0" exactly at 0 dB.
class IVolumeControl : public ISliderControl
{
public:
  IVolumeControl(IPlugBase* plug, int x, int y, int paramIdx, IBitmap* bitmap);
  void UpdateText() override;
};

// The receive channel: 17 positions k / 16, "Any" at 0 and the channels 1 to 16 above.
class IMidiChControl : public ISliderControl
{
public:
  IMidiChControl(IPlugBase* plug, int x, int y, int paramIdx, IBitmap* bitmap);

  void OnMouseDown(int x, int y, IMouseMod* mod) override;
  void OnMouseDrag(int x, int y, int dX, int dY, IMouseMod* mod) override;
  void OnMouseWheel(int x, int y, IMouseMod* mod, int d) override;
  // Every change of the value ends here: quantised to the nearest position, then kept in the
  // private parameter copy.
  void SetDirty(bool push = true) override;
  void UpdateText() override;

  void SnapToMouse(int x, int y);
  void PromptUserInput();
  const IParam& GetChannelParam() const { return mChannelParam; }

private:
  IParam mChannelParam;  // copied at construction, before the panel gives it a display text
};

// The swell pedal: the framework's horizontal fader on the 132-pixel track, no readout.
class ISwellControl : public IFaderControl
{
public:
  ISwellControl(IPlugBase* plug, int x, int y, int paramIdx, IBitmap* bitmap);
  bool IsHit(int x, int y) override;
};
