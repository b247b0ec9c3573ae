// The default behaviour of every panel control: values from the plug-in and to it, hiding,
// graying, hit testing, the redraw marks, and the default mouse handlers. Mouse handlers run
// on the GUI thread; the value and flag operations on any thread (see IControl.h).
#include "iplug/IControl.h"

#include "iplug/IGraphics.h"
#include "iplug/IPlugBase.h"

namespace
{
constexpr double kWheelStep = 0.01;
constexpr double kFineWheelStep = 0.001;  // with Control or Shift
constexpr float kGrayedWeight = 0.25f;
}  // namespace

IControl::IControl(IPlugBase* plug, IRECT rect, int paramIdx, IChannelBlend blend)
    : mPlug(plug), mRECT(rect), mTargetRECT(rect), mParamIdx(paramIdx), mBlend(blend)
{
}

IParam* IControl::GetParam() const { return mPlug && mParamIdx >= 0 ? mPlug->GetParam(mParamIdx) : nullptr; }

void IControl::OnMouseDown(int /*x*/, int /*y*/, IMouseMod* mod)
{
  if (mod && mod->R) PromptUserInput();
}

void IControl::OnMouseDblClick(int /*x*/, int /*y*/, IMouseMod* /*mod*/)
{
  const double defaultValue = mDefaultValue;
  if (defaultValue < 0.0) return;
  mValue = defaultValue;
  SetDirty(true);
}

void IControl::OnMouseWheel(int /*x*/, int /*y*/, IMouseMod* mod, int d)
{
  const bool fine = mod && (mod->C || mod->S);
  mValue += d * (fine ? kFineWheelStep : kWheelStep);
  SetDirty(true);
}

void IControl::SetValueFromPlug(double value)
{
  if (!mValueReceived.exchange(true))
    mDefaultValue = value;
  else if (mValue == value)
    return;
  mValue = value;
  SetDirty(false);
  Redraw();
}

void IControl::Hide(bool hide)
{
  mHide.store(hide);
  Redraw();
  SetDirty(false);
}

void IControl::GrayOut(bool gray)
{
  mGrayed.store(gray);
  mBlend.mWeight = gray ? kGrayedWeight : 1.0f;
  SetDirty(false);
}

bool IControl::IsHit(int x, int y) { return mTargetRECT.Contains(x, y); }

void IControl::SetDirty(bool push)
{
  const double value = mValue;
  // NaN counts as the low end.
  const double clamped = !(value >= mClampLo) ? mClampLo : (value > mClampHi ? mClampHi : value);
  if (!(clamped == value)) mValue = clamped;
  mDirty.store(true);
  if (push && mPlug && mParamIdx >= 0) mPlug->SetParameterFromGUI(mParamIdx, clamped);
}

void IControl::SetClean()
{
  if (mRedraw.exchange(false)) mDirty.store(true);
}

bool IControl::IsDirty() { return mDirty.load(); }

void IControl::PromptUserInput()
{
  IParam* param = GetParam();
  if (!param) return;
  // A control that never prompts answers a Command-click by pushing its present value again.
  if (mDisablePrompt)
  {
    SetDirty(true);
    return;
  }
  if (IGraphics* graphics = mPlug->GetGUI()) graphics->PromptUserInput(this, param);
  Redraw();
}
