// IGraphics: the panel's graphics object. It owns the control list (indices are fixed by the
// panel), hands parameter values to the controls bound to them, and opens the editor view.
// IGraphicsLice and IGraphicsMac are the layers the instrument's factory names.
#pragma once

#include "iplug/IControl.h"
#include "wdl/ptrlist.h"
#include "wdl/wdlstring.h"

class IPlugBase;

class IGraphics
{
public:
  IGraphics(IPlugBase* plug, int width, int height, int fps);
  virtual ~IGraphics();

  // Takes ownership; returns the control's index.
  int AttachControl(IControl* control);
  // The control at an index, null outside the list.
  IControl* GetControl(int index) const { return mControls.Get(index); }
  int GetNControls() const { return mControls.GetSize(); }
  // Gives a parameter's value (normalised or real) to every control bound to it.
  void SetParameterFromPlug(int paramIdx, double value, bool normalized);
  void SetAllControlsDirty();

  // Opens the editor view inside the parent (null: a view of its own); returns the view.
  virtual void* OpenWindow(void* parentView);
  virtual void CloseWindow();
  bool WindowIsOpen() const { return mWindowOpen; }

  void SetBundleID(const char* bundleID) { mBundleID.Set(bundleID); }
  const char* GetBundleID() const { return mBundleID.Get(); }
  IPlugBase* GetPlug() const { return mPlug; }
  int Width() const { return mWidth; }
  int Height() const { return mHeight; }
  int FPS() const { return mFPS; }

protected:
  IPlugBase* mPlug;
  int mWidth, mHeight, mFPS;
  bool mWindowOpen = false;
  WDL_String mBundleID;
  WDL_PtrList<IControl> mControls;
};

class IGraphicsLice : public IGraphics
{
public:
  using IGraphics::IGraphics;
};

class IGraphicsMac : public IGraphicsLice
{
public:
  using IGraphicsLice::IGraphicsLice;
};
