// IControl: the base of every panel control. A control may be bound to a parameter; the
// graphics object owns every attached control. The GUI thread runs the mouse handlers and
// Draw; host threads, the render thread and the MIDI path also write values and flags
// (SetValueFromPlug, SetDirty(false), Hide), so every value and flag is one atomic word.
#pragma once

#include <atomic>

#include "iplug/IGraphicsStructs.h"
#include "iplug/IPlugStructs.h"
#include "wdl/relaxed.h"

class IGraphics;
class IParam;
class IPlugBase;

class IControl
{
public:
  // Both rectangles are the given one; value 0, no default yet, clamp range 0..1, dirty.
  IControl(IPlugBase* plug, IRECT rect, int paramIdx = -1, IChannelBlend blend = IChannelBlend());

  // ---- virtual operations, in slot order -------------------------------------------------------
  virtual ~IControl() = default;
  // Default: with the right flag, the value prompt; otherwise nothing.
  virtual void OnMouseDown(int x, int y, IMouseMod* mod);
  virtual void OnMouseUp(int /*x*/, int /*y*/, IMouseMod* /*mod*/) {}
  virtual void OnMouseDrag(int /*x*/, int /*y*/, int /*dX*/, int /*dY*/, IMouseMod* /*mod*/) {}
  // Default: back to the default value (when one is set), pushed to the parameter.
  virtual void OnMouseDblClick(int x, int y, IMouseMod* mod);
  // Default: 0.01 per notch, 0.001 with Control or Shift, pushed to the parameter.
  virtual void OnMouseWheel(int x, int y, IMouseMod* mod, int d);
  virtual bool OnKeyDown(int /*x*/, int /*y*/, int /*key*/) { return false; }
  virtual void OnMouseOver(int /*x*/, int /*y*/, IMouseMod* /*mod*/) {}
  virtual void OnMouseOut() {}
  // Draws the control into the graphics object's frame; false when nothing could be drawn.
  virtual bool Draw(IGraphics* graphics) = 0;
  // A value from the plug-in. The first call stores it as value and default; a later call with
  // the current value returns at once; otherwise the value is stored, SetDirty(false) runs and
  // a redraw is requested. Never pushes to the parameter. Any thread.
  virtual void SetValueFromPlug(double value);
  // Hidden controls are neither drawn nor hit. Requests a redraw and runs SetDirty(false).
  virtual void Hide(bool hide);
  // Grayed controls are never hit and draw at a quarter weight.
  virtual void GrayOut(bool gray);
  // Default: inside the hit rectangle (never for an all-zero one).
  virtual bool IsHit(int x, int y);
  // Clamps the value into the clamp range and marks the control dirty; with push and a bound
  // parameter, sets the parameter through the plug-in (SetParameterFromGUI). Any thread; push
  // only from the GUI thread.
  virtual void SetDirty(bool push = true);
  // The pending redraw request becomes a dirty mark. It never clears a dirty mark: the redraw
  // takes the mark before drawing (TakeDirty), so a mark set while the control draws survives.
  virtual void SetClean();
  virtual bool IsDirty();
  virtual void OnGUIIdle() {}

  // ---- framework operations ----------------------------------------------------------------------
  // For a bound control whose prompt is not disabled: asks the graphics object for a typed
  // value, then requests a redraw. A bound control whose prompt is disabled pushes its present
  // value again instead.
  void PromptUserInput();
  // Takes the dirty mark and clears it in one step (the redraw's tick, GUI thread).
  bool TakeDirty() { return mDirty.exchange(false); }
  // Asks for one more redraw after the next clean.
  void Redraw() { mRedraw.store(true); }

  int ParamIdx() const { return mParamIdx; }
  IParam* GetParam() const;
  IPlugBase* GetPlug() const { return mPlug; }
  double GetValue() const { return mValue; }
  double GetDefaultValue() const { return mDefaultValue; }
  IRECT* GetRECT() { return &mRECT; }
  IRECT* GetTargetRECT() { return &mTargetRECT; }
  const IRECT* GetRECT() const { return &mRECT; }
  const IRECT* GetTargetRECT() const { return &mTargetRECT; }
  void SetTargetArea(IRECT rect) { mTargetRECT = rect; }
  // The drawing rectangle with the lines of the texts the control has drawn, which may reach
  // past it (a readout's descenders); the redraw tick grows it and takes it in (GUI thread).
  IRECT GetPaintedRECT() const { return mRECT.Union(mTextLines); }
  // Adds a text line; false when the painted area already held it.
  bool AddTextLine(const IRECT& line)
  {
    const IRECT grown = mTextLines.Union(line);
    if (grown == mTextLines) return false;
    mTextLines = grown;
    return true;
  }
  const IChannelBlend* GetBlend() const { return &mBlend; }
  bool IsHidden() const { return mHide.load(); }
  bool IsGrayed() const { return mGrayed.load(); }
  bool RedrawRequested() const { return mRedraw.load(); }
  bool MouseDblAsSingleClick() const { return mDblAsSingleClick; }
  void SetMouseDblAsSingleClick(bool single) { mDblAsSingleClick = single; }
  void DisablePrompt(bool disable) { mDisablePrompt = disable; }
  bool PromptDisabled() const { return mDisablePrompt; }

protected:
  IPlugBase* mPlug;
  // Rectangles: set at construction; the GUI thread alone may move them (a prompt over a handle).
  IRECT mRECT, mTargetRECT;
  int mParamIdx;
  Relaxed<double> mValue{0.0};
  Relaxed<double> mDefaultValue{-1.0};
  double mClampLo = 0.0, mClampHi = 1.0;
  IChannelBlend mBlend;
  Relaxed<bool> mDisablePrompt{false};
  Relaxed<bool> mDblAsSingleClick{false};

private:
  std::atomic<bool> mDirty{true};
  std::atomic<bool> mHide{false};
  std::atomic<bool> mGrayed{false};
  std::atomic<bool> mRedraw{false};
  std::atomic<bool> mValueReceived{false};  // the first SetValueFromPlug has run
  IRECT mTextLines;                         // GUI thread only
};
