// The MIDI-learn button (47) and the learn display (48). The learn-aware hit tests of the
// drawbars, sliders and vibrato switches report the parameter the user pointed at to the
// display; with the button on, the display arms MIDI learn for it. Mouse handlers and pushes
// run on the GUI thread; the MIDI path and the page switching switch the button off from their
// own threads.
#pragma once

#include <atomic>

#include "iplug/IStockControls.h"

class IMidiLearnControl : public IBitmapControl
{
public:
  IMidiLearnControl(IPlugBase* plug, int x, int y, IBitmap* bitmap);
  ~IMidiLearnControl() override = default;
  void OnMouseDown(int x, int y, IMouseMod* mod) override;
  void OnMouseWheel(int, int, IMouseMod*, int) override {}
  // Shows the display while the button is on; with push, arms learning for the display's
  // target (or ends it when the button went off).
  void SetDirty(bool push = true) override;
};

class ILearnInfoControl : public IBitmapControl
{
public:
  ILearnInfoControl(IPlugBase* plug, int x, int y, IBitmap* bitmap);
  ~ILearnInfoControl() override = default;
  void OnMouseDblClick(int, int, IMouseMod*) override {}
  void OnMouseWheel(int, int, IMouseMod*, int) override {}
  // A learn target reported by a hit test: the parameter index as a double; only 0 to 10 show.
  void SetValueFromPlug(double value) override;
  // Ignored until the first target has been reported.
  void Hide(bool hide) override;
  // With push and the learn button on: arms learning for the shown target.
  void SetDirty(bool push = true) override;

  int LearnIndex() const { return mIndex.load(); }

  std::atomic<int> mIndex{-1};     // the parameter shown, -1 before the first report
  std::atomic<bool> mFirst{true};  // no target reported yet
};
