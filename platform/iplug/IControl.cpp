#include "iplug/IControl.h"

#include "iplug/IPlugBase.h"

void IControl::SetDirty(bool pushParamToPlug)
{
  mDirty.store(true, std::memory_order_relaxed);
  if (pushParamToPlug && mPlug && mParamIdx >= 0) mPlug->SetParameterFromGUI(mParamIdx, GetValue());
}

void IControl::SetValueFromPlug(double value)
{
  if (GetValue() != value)
  {
    mValue.store(value, std::memory_order_relaxed);
    SetDirty(false);
  }
}

void IControl::Hide(bool hide)
{
  mHide.store(hide, std::memory_order_relaxed);
  SetDirty(false);
}
