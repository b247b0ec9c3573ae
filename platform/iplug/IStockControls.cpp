// The stock controls' rectangles, drawing and mouse handling. GUI thread, except the value
// operations inherited from IControl.
#include "iplug/IStockControls.h"

#include "iplug/IGraphics.h"

namespace
{
// A null bitmap gives a rectangle without width or height at (x, y), so a control whose image is
// absent covers no pixel.
IRECT BitmapRect(int x, int y, const IBitmap* bitmap)
{
  return bitmap ? IRECT(x, y, x + bitmap->W, y + bitmap->FrameHeight()) : IRECT(x, y, x, y);
}

IBitmap CopyOf(const IBitmap* bitmap) { return bitmap ? *bitmap : IBitmap(); }

// The margin over 1 absorbs rounding: steps such as 1 / (N - 1) added up can land a hair above 1,
// and a plain test against 1 would then skip the last frame.
constexpr double kSwitchWrap = 1.001;  // a stepped value above this starts again at 0
}  // namespace

// ---- IBitmapControl ----------------------------------------------------------------------------

IBitmapControl::IBitmapControl(IPlugBase* plug, int x, int y, int paramIdx, IBitmap* bitmap,
                               IChannelBlend::EBlendMethod blendMethod)
    : IControl(plug, BitmapRect(x, y, bitmap), paramIdx, IChannelBlend(blendMethod)), mBitmap(CopyOf(bitmap))
{
}

IBitmapControl::IBitmapControl(IPlugBase* plug, int x, int y, IBitmap* bitmap, IChannelBlend::EBlendMethod blendMethod)
    : IBitmapControl(plug, x, y, -1, bitmap, blendMethod)
{
}

int IBitmapControl::Frame() const
{
  // One frame or none leaves nothing to choose from, whatever the value is.
  if (mBitmap.N <= 1) return 1;
  // Adding 0.5 before the cast rounds to the nearest frame: with N = 4 and value 0.4, 3 x 0.4 +
  // 0.5 = 1.7, cut to 1, so frame 2.
  const int frame = 1 + static_cast<int>((mBitmap.N - 1) * GetValue() + 0.5);
  return frame < 1 ? 1 : (frame > mBitmap.N ? mBitmap.N : frame);
}

bool IBitmapControl::Draw(IGraphics* graphics) { return graphics->DrawBitmap(&mBitmap, &mRECT, Frame(), &mBlend); }

// ---- ISwitchControl, IContactControl -----------------------------------------------------------

void ISwitchControl::OnMouseDown(int /*x*/, int /*y*/, IMouseMod* mod)
{
  if (mod && mod->R)
  {
    PromptUserInput();
    return;
  }
  // With N = 4 presses from 0 give 1/3, 2/3 and 1; the next reaches 1.33, past the limit, and goes
  // back to 0. With a single frame the step is 1, so presses alternate between 1 and 0.
  mValue += mBitmap.N > 1 ? 1.0 / (mBitmap.N - 1) : 1.0;
  if (mValue > kSwitchWrap) mValue = 0.0;
  SetDirty(true);
}

IContactControl::IContactControl(IPlugBase* plug, int x, int y, int paramIdx, IBitmap* bitmap)
    : ISwitchControl(plug, x, y, paramIdx, bitmap)
{
}

void IContactControl::OnMouseUp(int /*x*/, int /*y*/, IMouseMod* /*mod*/)
{
  mValue = 0.0;
  SetDirty(true);
}

// ---- IInvisibleSwitchControl -------------------------------------------------------------------

IInvisibleSwitchControl::IInvisibleSwitchControl(IPlugBase* plug, IRECT* rect, int paramIdx)
    : IControl(plug, rect ? *rect : IRECT(), paramIdx)
{
  DisablePrompt(true);
}

void IInvisibleSwitchControl::OnMouseDown(int /*x*/, int /*y*/, IMouseMod* /*mod*/)
{
  mValue = mValue < 0.5 ? 1.0 : 0.0;
  SetDirty(true);
}

bool IInvisibleSwitchControl::Draw(IGraphics* /*graphics*/) { return true; }

// ---- IFaderControl -----------------------------------------------------------------------------

IFaderControl::IFaderControl(IPlugBase* plug, int x, int y, int length, int paramIdx, IBitmap* handle,
                             EDirection direction)
    : IControl(plug, IRECT(), paramIdx),
      mLen(length),
      mHandleHeadroom(0),
      mDirection(direction),
      mBitmap(CopyOf(handle))
{
  // The track's rectangle depends on the handle's size, so the base gets an empty one and both
  // rectangles are set here, once mBitmap is initialised.
  const int w = mBitmap.W, h = mBitmap.FrameHeight();
  if (direction == kHorizontal)
  {
    mRECT = IRECT(x, y, x + length, y + h);
    mHandleHeadroom = w;
  }
  else
  {
    mRECT = IRECT(x, y, x + w, y + length);
    mHandleHeadroom = h;
  }
  mTargetRECT = mRECT;
}

IRECT IFaderControl::GetHandleRECT() const
{
  // The handle's near edge moves over the length less its own size, so it stays on the track for
  // values 0 to 1: length 100 and headroom 20 leave 80.
  const int travel = mLen - mHandleHeadroom;
  const int w = mBitmap.W, h = mBitmap.FrameHeight();
  if (mDirection == kHorizontal)
  {
    const int offset = static_cast<int>(GetValue() * travel);
    return IRECT(mRECT.L + offset, mRECT.T, mRECT.L + offset + w, mRECT.T + h);
  }
  // Vertical tracks have 1 at the top, where y is smallest: value 0.25 with travel 80 gives offset
  // 60.
  const int offset = static_cast<int>((1.0 - GetValue()) * travel);
  return IRECT(mRECT.L, mRECT.T + offset, mRECT.L + w, mRECT.T + offset + h);
}

void IFaderControl::SnapToMouse(int x, int y)
{
  // A handle as long as the track (or longer) leaves no travel to divide by.
  const double travel = mLen - mHandleHeadroom < 1 ? 1 : mLen - mHandleHeadroom;
  // Inverse of GetHandleRECT, with half the handle taken off to centre it: L = 10, length 100,
  // headroom 20 and x = 60 give (60 - 10 - 10) / 80 = 0.5.
  if (mDirection == kHorizontal)
    mValue = (x - mRECT.L - mHandleHeadroom / 2) / travel;
  else
    mValue = 1.0 - (y - mRECT.T - mHandleHeadroom / 2) / travel;
  SetDirty(true);
}

void IFaderControl::OnMouseDown(int x, int y, IMouseMod* mod)
{
  if (mod && mod->R)
  {
    PromptUserInput();
    return;
  }
  SnapToMouse(x, y);
}

// Uses the absolute position, not the deltas, so rounding doesn't build up during a drag.
void IFaderControl::OnMouseDrag(int x, int y, int /*dX*/, int /*dY*/, IMouseMod* /*mod*/) { SnapToMouse(x, y); }

bool IFaderControl::Draw(IGraphics* graphics)
{
  IRECT handle = GetHandleRECT();
  return graphics->DrawBitmap(&mBitmap, &handle, 1, &mBlend);
}
