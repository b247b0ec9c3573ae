// The mouse dispatch: which control an event reaches, the capture of a press, and the begin
// and end of the host's change gesture around a press on a bound control. GUI thread; no
// lock is held while a handler runs.
#include "iplug/IGraphics.h"
#include "iplug/IPlugBase.h"

int IGraphics::FindControl(int x, int y)
{
  for (int i = mControls.GetSize() - 1; i >= 0; --i)
  {
    IControl* control = mControls.Get(i);
    if (control->IsHidden() || control->IsGrayed()) continue;
    if (control->IsHit(x, y)) return i;
  }
  return -1;
}

void IGraphics::ReleaseCapture() { mMouseCapture = -1; }

void IGraphics::BeginGesture(IControl* control)
{
  const int paramIdx = control->ParamIdx();
  if (paramIdx < 0 || !mPlug) return;
  mGestureCtrl = control;
  mGestureParam = paramIdx;
  mPlug->BeginInformHostOfParamChange(paramIdx);
}

// Only the control that received the begin gets the end: a release after a double click
// (which sends no begin) ends nothing.
void IGraphics::EndGesture(IControl* control)
{
  if (!control || control != mGestureCtrl || !mPlug) return;
  const int paramIdx = mGestureParam;
  mGestureCtrl = nullptr;
  mGestureParam = -1;
  mPlug->EndInformHostOfParamChange(paramIdx);
}

void IGraphics::OnMouseDown(int x, int y, IMouseMod* mod)
{
  ReleaseCapture();
  const int index = FindControl(x, y);
  IControl* control = GetControl(index);
  if (!control) return;
  mMouseCapture = index;
  mMouseX = x;
  mMouseY = y;
  control->OnMouseDown(x, y, mod);
  BeginGesture(control);
}

void IGraphics::OnMouseUp(int x, int y, IMouseMod* mod)
{
  const int index = mMouseCapture >= 0 ? mMouseCapture : FindControl(x, y);
  ReleaseCapture();
  IControl* control = GetControl(index);
  if (!control) return;
  control->OnMouseUp(x, y, mod);
  EndGesture(control);
}

bool IGraphics::OnMouseDrag(int x, int y, IMouseMod* mod)
{
  IControl* control = GetControl(mMouseCapture);
  if (!control || (x == mMouseX && y == mMouseY)) return false;
  const int dX = x - mMouseX, dY = y - mMouseY;
  mMouseX = x;
  mMouseY = y;
  control->OnMouseDrag(x, y, dX, dY, mod);
  return true;
}

void IGraphics::OnMouseDblClick(int x, int y, IMouseMod* mod)
{
  ReleaseCapture();
  const int index = FindControl(x, y);
  IControl* control = GetControl(index);
  if (!control) return;
  if (control->MouseDblAsSingleClick())
  {
    mMouseCapture = index;
    mMouseX = x;
    mMouseY = y;
    control->OnMouseDown(x, y, mod);
  }
  else
  {
    control->OnMouseDblClick(x, y, mod);
  }
}

void IGraphics::OnMouseWheel(int x, int y, IMouseMod* mod, int d)
{
  const int index = mMouseCapture >= 0 ? mMouseCapture : FindControl(x, y);
  if (IControl* control = GetControl(index)) control->OnMouseWheel(x, y, mod, d);
}
