// The framework's stock controls that the panel's own classes derive from or use directly:
// an image showing a frame for its value, a switch that steps through its frames, a contact
// that springs back on release, an invisible switch over a rectangle, and a fader with a
// handle image. Mouse handlers and Draw run on the GUI thread.
#pragma once

#include "iplug/IControl.h"

// Shows frame 1 + int((N - 1) x value + 0.5) of its image, limited to 1..N. Both rectangles
// are (x, y) to (x + W, y + H / N).
class IBitmapControl : public IControl
{
public:
  IBitmapControl(IPlugBase* plug, int x, int y, int paramIdx, IBitmap* bitmap,
                 IChannelBlend::EBlendMethod blendMethod = IChannelBlend::kBlendNone);
  // The same without a parameter.
  IBitmapControl(IPlugBase* plug, int x, int y, IBitmap* bitmap,
                 IChannelBlend::EBlendMethod blendMethod = IChannelBlend::kBlendNone);

  bool Draw(IGraphics* graphics) override;
  // The frame Draw shows for the current value, counted from 1.
  int Frame() const;
  const IBitmap* GetBitmap() const { return &mBitmap; }

protected:
  IBitmap mBitmap;
};

// A press steps the value by 1 / (N - 1) (1 when N <= 1) and wraps past 1 to 0; with the right
// flag it prompts instead.
class ISwitchControl : public IBitmapControl
{
public:
  using IBitmapControl::IBitmapControl;
  void OnMouseDown(int x, int y, IMouseMod* mod) override;
};

// A switch whose value returns to 0 on release.
class IContactControl : public ISwitchControl
{
public:
  IContactControl(IPlugBase* plug, int x, int y, int paramIdx, IBitmap* bitmap);
  void OnMouseUp(int x, int y, IMouseMod* mod) override;
};

// A switch over a rectangle that draws nothing; a press toggles the value between 0 and 1.
class IInvisibleSwitchControl : public IControl
{
public:
  IInvisibleSwitchControl(IPlugBase* plug, IRECT* rect, int paramIdx);
  void OnMouseDown(int x, int y, IMouseMod* mod) override;
  bool Draw(IGraphics* graphics) override;
};

// A handle image that slides along a track of the given length; a press or a drag puts the
// handle's centre under the mouse.
class IFaderControl : public IControl
{
public:
  enum EDirection
  {
    kVertical = 0,
    kHorizontal = 1
  };

  // Horizontal: (x, y) to (x + length, y + H), headroom W; vertical: (x, y) to (x + W,
  // y + length), headroom H (H the frame height of the handle).
  IFaderControl(IPlugBase* plug, int x, int y, int length, int paramIdx, IBitmap* handle,
                EDirection direction = kVertical);

  void OnMouseDown(int x, int y, IMouseMod* mod) override;
  void OnMouseDrag(int x, int y, int dX, int dY, IMouseMod* mod) override;
  bool Draw(IGraphics* graphics) override;

  // The handle's rectangle for the current value.
  IRECT GetHandleRECT() const;
  void SnapToMouse(int x, int y);

protected:
  int mLen;
  int mHandleHeadroom;
  EDirection mDirection;
  IBitmap mBitmap;
};
