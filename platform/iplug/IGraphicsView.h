// The editor view of a graphics object: what IGraphics::OpenWindow hands to the host. It turns
// the window system's mouse events into the graphics object's dispatch (Command becomes the
// right flag, a click count of 2 or more a double click), runs the redraw tick and shows the
// frame. Owned by its graphics object, which makes it at the first opening and deletes it with
// itself; GUI thread.
#pragma once

#include "au/AUView.h"

class IGraphics;

class IGraphicsView : public AUView
{
public:
  explicit IGraphicsView(IGraphics* graphics) : mGraphics(graphics) {}

  void MouseDown(int x, int y, unsigned modifiers, int clickCount) override;
  void MouseUp(int x, int y, unsigned modifiers) override;
  void MouseDragged(int x, int y, unsigned modifiers) override;
  void ScrollWheel(int x, int y, unsigned modifiers, float deltaY) override;
  bool Tick() override;
  int TicksPerSecond() override;
  AUViewFrame Frame() override;
  void SetObserver(AUViewObserver* observer) override;
  void SetOnDisplay(bool onDisplay) override;
  void Close() override;

  ~IGraphicsView() override = default;

private:
  IGraphics* mGraphics;
};
