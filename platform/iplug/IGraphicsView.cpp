// The editor view's calls, forwarded to its graphics object. GUI thread.
#include "iplug/IGraphicsView.h"

#include "iplug/IGraphics.h"

namespace
{
// Every press on the panel is a left-button press; Command sets the right flag.
IMouseMod ToMouseMod(unsigned modifiers)
{
  return IMouseMod(true, (modifiers & kAUViewMod_Command) != 0, (modifiers & kAUViewMod_Shift) != 0,
                   (modifiers & kAUViewMod_Control) != 0, (modifiers & kAUViewMod_Alt) != 0);
}

// Whole notches, truncated; a movement that is no number or absurdly large is held in range.
int Notches(float deltaY)
{
  constexpr float kMostNotches = 1000.0f;
  if (!(deltaY == deltaY)) return 0;
  if (deltaY > kMostNotches) return static_cast<int>(kMostNotches);
  if (deltaY < -kMostNotches) return -static_cast<int>(kMostNotches);
  return static_cast<int>(deltaY);
}
}  // namespace

void IGraphicsView::MouseDown(int x, int y, unsigned modifiers, int clickCount)
{
  IMouseMod mod = ToMouseMod(modifiers);
  if (clickCount >= 2)
    mGraphics->OnMouseDblClick(x, y, &mod);
  else
    mGraphics->OnMouseDown(x, y, &mod);
}

void IGraphicsView::MouseUp(int x, int y, unsigned modifiers)
{
  IMouseMod mod = ToMouseMod(modifiers);
  mGraphics->OnMouseUp(x, y, &mod);
}

void IGraphicsView::MouseDragged(int x, int y, unsigned modifiers)
{
  IMouseMod mod = ToMouseMod(modifiers);
  mGraphics->OnMouseDrag(x, y, &mod);
}

void IGraphicsView::ScrollWheel(int x, int y, unsigned modifiers, float deltaY)
{
  IMouseMod mod = ToMouseMod(modifiers);
  mGraphics->OnMouseWheel(x, y, &mod, Notches(deltaY));
}

bool IGraphicsView::Tick() { return mGraphics->Tick(); }

int IGraphicsView::TicksPerSecond() { return mGraphics->FPS(); }

AUViewFrame IGraphicsView::Frame() { return mGraphics->GetFrame(); }

void IGraphicsView::SetObserver(AUViewObserver* observer) { mGraphics->SetObserver(observer); }

void IGraphicsView::SetOnDisplay(bool onDisplay) { mGraphics->SetOnDisplay(onDisplay); }

void IGraphicsView::Close()
{
  mGraphics->CloseWindow();  // a held press ends here, still reported to the observer
  mGraphics->SetObserver(nullptr);
  mGraphics->SetOnDisplay(false);
}
