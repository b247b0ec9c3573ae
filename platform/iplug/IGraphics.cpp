#include "iplug/IGraphics.h"

#include "iplug/IPlugBase.h"

IGraphics::IGraphics(IPlugBase* plug, int width, int height, int fps)
    : mPlug(plug), mWidth(width), mHeight(height), mFPS(fps < 1 ? 24 : fps)
{
}

IGraphics::~IGraphics() { mControls.Empty(true); }

int IGraphics::AttachControl(IControl* control)
{
  mControls.Add(control);
  return mControls.GetSize() - 1;
}

void IGraphics::SetParameterFromPlug(int paramIdx, double value, bool normalized)
{
  // Controls work on normalised values.
  if (!normalized)
  {
    IParam* param = mPlug ? mPlug->GetParam(paramIdx) : nullptr;
    if (!param) return;
    value = param->GetNormalized(value);
  }
  for (int i = 0; i < mControls.GetSize(); ++i)
  {
    IControl* control = mControls.Get(i);
    if (control->ParamIdx() == paramIdx) control->SetValueFromPlug(value);
  }
}

void IGraphics::SetAllControlsDirty()
{
  for (int i = 0; i < mControls.GetSize(); ++i) mControls.Get(i)->SetDirty(false);
}

void* IGraphics::OpenWindow(void* /*parentView*/)
{
  mWindowOpen = true;
  return this;  // the view handle the host keeps; the graphics object stands for it
}

void IGraphics::CloseWindow() { mWindowOpen = false; }
