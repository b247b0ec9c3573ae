// The instrument's editor view as a host holds it: opened through the bundle's view factory,
// given mouse events (with the window system's modifier keys), ticked like the view's timer,
// and read as a frame or written to a PNG file. Host GUI thread; close the view before the
// instance.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "au/AUView.h"
#include "host/Host.h"

namespace orvhost
{

class PanelView
{
public:
  // The view the component's factory makes; null with *error when it offers none.
  static std::unique_ptr<PanelView> Open(Instance& instance, std::string* error);
  ~PanelView();  // closes the view (a press still held ends)
  PanelView(const PanelView&) = delete;
  PanelView& operator=(const PanelView&) = delete;

  void Press(int x, int y, unsigned modifiers = 0) { mView->MouseDown(x, y, modifiers, 1); }
  void Release(int x, int y, unsigned modifiers = 0) { mView->MouseUp(x, y, modifiers); }
  // The mouse, button held, moves to (x, y).
  void Drag(int x, int y, unsigned modifiers = 0) { mView->MouseDragged(x, y, modifiers); }
  // The second press of a double click (its first press and release come before it).
  void DoubleClick(int x, int y, unsigned modifiers = 0) { mView->MouseDown(x, y, modifiers, 2); }
  void Wheel(int x, int y, float notches, unsigned modifiers = 0) { mView->ScrollWheel(x, y, modifiers, notches); }
  bool Tick() { return mView->Tick(); }
  int TicksPerSecond() { return mView->TicksPerSecond(); }
  AUViewFrame Frame() { return mView->Frame(); }
  void SetObserver(AUViewObserver* observer) { mView->SetObserver(observer); }
  const std::string& Description() const { return mDescription; }

private:
  PanelView(AUView* view, std::string description) : mView(view), mDescription(std::move(description)) {}
  AUView* mView;
  std::string mDescription;
};

// A frame's pixel (x, y) as 0xAARRGGBB (premultiplied, as the frame holds it).
uint32_t FramePixel(const AUViewFrame& frame, int x, int y);

// Writes the frame as an 8-bit RGBA PNG; false with a message when it cannot.
bool WriteFramePng(const AUViewFrame& frame, const std::string& path, std::string* error);

// An image read from a PNG file, as premultiplied 0xAARRGGBB words, row by row.
struct PngImage
{
  int width = 0, height = 0;
  std::vector<uint32_t> pixels;
  uint32_t At(int x, int y) const { return pixels[static_cast<size_t>(y) * width + x]; }
};
bool ReadPng(const std::string& path, PngImage* image, std::string* error);

}  // namespace orvhost
