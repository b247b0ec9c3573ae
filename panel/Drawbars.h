// The drawbars: an image of a drawbar that slides vertically in nine steps, pulled out by a drag
// down, pushed in by the wheel or by a press on its exposed shaft; each keeps its twin on the
// other page at its value. Built by the panel list; mouse handlers and drawing run on the GUI
// thread, SetDirty(false) on whichever thread pushes a parameter value to the panel.
#pragma once

#include "iplug/IControl.h"

// The twins: drawbar i of the main page (controls 2 to 7) and of the settings page (19 to 24).
constexpr int kFirstMainDrawbarCtrl = 2;
constexpr int kFirstSettingsDrawbarCtrl = 19;
constexpr int kDrawbarTwinDistance = kFirstSettingsDrawbarCtrl - kFirstMainDrawbarCtrl;

class IDrawbarControl : public IControl
{
public:
  IDrawbarControl(IPlugBase* plug, int x, int y, int travel, int steps, int paramIdx, IBitmap* bitmap);

  void OnMouseDown(int x, int y, IMouseMod* mod) override;
  void OnMouseDrag(int x, int y, int dX, int dY, IMouseMod* mod) override;
  void OnMouseWheel(int x, int y, IMouseMod* mod, int d) override;
  bool Draw(IGraphics* g) override;

  // How far the image is drawn moved up for the current value: the nearest step's distance
  // from fully out, in pixels. The argument does not enter the result.
  int GetHandleOffs(double value) const;
  // The value prompt, opened over the handle as drawn.
  void PromptUserInput();

protected:
  double mTravel;
  double mMaxStep;
  IBitmap mBitmap;
};

// The class of all twelve drawbars: keeps the twin at the same value and reports its
// parameter to the learn display whenever the mouse search finds it.
class ISynchDrawbarControl : public IDrawbarControl
{
public:
  using IDrawbarControl::IDrawbarControl;

  bool IsHit(int x, int y) override;
  void SetDirty(bool push = true) override;
};
