#include "panel/Drawbars.h"

#include <cmath>

#include "iplug/IGraphics.h"
#include "iplug/IPlugBase.h"
#include "panel/LearnTarget.h"
#include "shell/OrvaxIds.h"

IDrawbarControl::IDrawbarControl(IPlugBase* plug, int x, int y, int travel, int steps, int paramIdx, IBitmap* bitmap)
    : IControl(plug, IRECT(x, y, x + bitmap->W, y + bitmap->FrameHeight()), paramIdx),
      mTravel(travel),
      mMaxStep(steps - 1),
      mBitmap(*bitmap)
{
}

int IDrawbarControl::GetHandleOffs(double /*value*/) const
{
  // The nearest step, halves upwards: the position the integer parameter takes from the value.
  const double k = std::floor(mMaxStep * GetValue() + 0.5);
  return static_cast<int>((1.0 - k / mMaxStep) * mTravel);
}

bool IDrawbarControl::Draw(IGraphics* g)
{
  // Moved up by the offset: the bottom rows of the rectangle show the background's scale.
  return g->DrawBitmap(&mBitmap, &mRECT, 0, GetHandleOffs(-1.0), &mBlend);
}

void IDrawbarControl::OnMouseDrag(int /*x*/, int /*y*/, int /*dX*/, int dY, IMouseMod* /*mod*/)
{
  // Not rounded to a step; SetDirty clamps at every event, so overshoot never builds up.
  mValue = GetValue() + dY / mTravel;
  SetDirty(true);
}

void IDrawbarControl::OnMouseWheel(int /*x*/, int /*y*/, IMouseMod* /*mod*/, int d)
{
  mValue = GetValue() - d / mMaxStep;  // one step per unit, whatever the modifiers
  SetDirty(true);
}

void IDrawbarControl::OnMouseDown(int /*x*/, int y, IMouseMod* mod)
{
  if (mod && mod->R)
  {
    PromptUserInput();
    return;
  }
  const double value = GetValue();
  const int dy = y - mRECT.T;
  const int shaft = static_cast<int>(value * mTravel);  // exposed shaft above the handle
  if (dy >= shaft) return;                              // on the handle: a drag may follow
  // In by the pressed depth, whole steps rounded down: from step k >= 1 never below step 1.
  mValue = value - std::floor(dy / mTravel * mMaxStep) / mMaxStep;
  SetDirty(true);
}

void IDrawbarControl::PromptUserInput()
{
  IGraphics* g = mPlug->GetGUI();
  if (!g || mParamIdx < 0 || mDisablePrompt) return;
  const IRECT saved = mRECT;
  const int offset = GetHandleOffs(-1.0);
  mRECT.T += static_cast<int>(mTravel) - offset;
  mRECT.B -= offset;
  g->PromptUserInput(this, mPlug->GetParam(mParamIdx));
  mRECT = saved;
  Redraw();
}

namespace
{

// The twin's index of the drawbar at `index`, or -1 when `index` is no drawbar's.
int TwinOf(int index)
{
  if (index >= kFirstMainDrawbarCtrl && index < kFirstMainDrawbarCtrl + kNumDrawbars)
    return index + kDrawbarTwinDistance;
  if (index >= kFirstSettingsDrawbarCtrl && index < kFirstSettingsDrawbarCtrl + kNumDrawbars)
    return index - kDrawbarTwinDistance;
  return -1;
}

}  // namespace

void ISynchDrawbarControl::SetDirty(bool push)
{
  IControl::SetDirty(push);
  IGraphics* g = mPlug->GetGUI();
  if (!g) return;
  // Found by identity among the twelve drawbar indices, main page first.
  for (int page = 0; page < 2; ++page)
    for (int i = 0; i < kNumDrawbars; ++i)
    {
      const int index = (page == 0 ? kFirstMainDrawbarCtrl : kFirstSettingsDrawbarCtrl) + i;
      if (g->GetControl(index) != this) continue;
      // The twin's own SetDirty mirrors back here, where the value already stands: one
      // exchange each way, and only the moved drawbar has pushed the parameter.
      if (IControl* twin = g->GetControl(TwinOf(index))) twin->SetValueFromPlug(GetValue());
      return;
    }
}

bool ISynchDrawbarControl::IsHit(int x, int y)
{
  if (!IControl::IsHit(x, y)) return false;
  ReportLearnTarget(mPlug, mParamIdx);
  return true;
}
