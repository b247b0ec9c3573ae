// IControl: the base of every panel control. A control may be bound to a parameter; the
// graphics object owns every attached control.
#pragma once

#include <atomic>

#include "iplug/IPlugStructs.h"

class IPlugBase;

class IControl
{
public:
  IControl(IPlugBase* plug, IRECT rect, int paramIdx = -1) : mPlug(plug), mRECT(rect), mParamIdx(paramIdx) {}
  virtual ~IControl() = default;

  // Marks the control for redraw; with pushParamToPlug and a bound parameter the framework
  // also sets that parameter from the control's value (the panel edit path).
  virtual void SetDirty(bool pushParamToPlug = true);
  // Shows a value that came from the plug-in, without pushing it back.
  virtual void SetValueFromPlug(double value);
  virtual void Hide(bool hide);

  int ParamIdx() const { return mParamIdx; }
  double GetValue() const { return mValue.load(std::memory_order_relaxed); }
  bool IsHidden() const { return mHide.load(std::memory_order_relaxed); }
  bool IsDirty() const { return mDirty.load(std::memory_order_relaxed); }
  void SetClean() { mDirty.store(false, std::memory_order_relaxed); }
  const IRECT& GetRECT() const { return mRECT; }

protected:
  IPlugBase* mPlug;
  IRECT mRECT;
  int mParamIdx;
  // Written by whichever thread changes the value, read by the GUI thread to draw.
  std::atomic<double> mValue{0.0};
  std::atomic<bool> mDirty{true};
  std::atomic<bool> mHide{false};
};
