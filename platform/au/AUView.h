// The editor view a view factory hands to the host (uiViewForAudioUnit:withSize:), as a C++
// interface: the stand-in for the window system's view. The host embeds it and passes it the
// window system's mouse events, runs its timer ticks and reads the frame it shows. Headless
// hosts and tools drive it directly; a window backend turns real events into the same calls.
// Every call on the host's GUI thread.
#pragma once

#include <cstdint>

// Modifier keys of a mouse event. Command is what the panel treats as a right click.
enum : unsigned
{
  kAUViewMod_Command = 1u << 0,
  kAUViewMod_Shift = 1u << 1,
  kAUViewMod_Control = 1u << 2,
  kAUViewMod_Alt = 1u << 3
};

// The pixels on screen: premultiplied ARGB32 in native byte order (one 32-bit word a pixel,
// alpha in the top byte), `height` rows of `stride` bytes. Valid until the next tick or close.
struct AUViewFrame
{
  const unsigned char* pixels;
  int width, height, stride;
};

// What a user would see happen outside the panel: a web page opened in the browser, a value
// entry box asked for (not shown on this platform), MIDI the panel sends to the instrument.
class AUViewObserver
{
public:
  virtual ~AUViewObserver() = default;
  virtual void OnOpenURL(const char* url) = 0;
  virtual void OnPromptUserInput(int paramIdx) = 0;
  virtual void OnPanelMidi(uint8_t status, uint8_t data1, uint8_t data2) = 0;
};

class AUView
{
public:
  // A press (clickCount 1) or a further press of a double click (2 or more).
  virtual void MouseDown(int x, int y, unsigned modifiers, int clickCount) = 0;
  virtual void MouseUp(int x, int y, unsigned modifiers) = 0;
  // The mouse moved with the button held.
  virtual void MouseDragged(int x, int y, unsigned modifiers) = 0;
  // Vertical wheel movement in lines; the panel counts whole notches.
  virtual void ScrollWheel(int x, int y, unsigned modifiers, float deltaY) = 0;
  // One tick of the view's timer: redraws what changed. True when it drew.
  virtual bool Tick() = 0;
  virtual int TicksPerSecond() = 0;
  virtual AUViewFrame Frame() = 0;
  // Null stops the reports.
  virtual void SetObserver(AUViewObserver* observer) = 0;
  // The window system tells the view it is shown on a desktop (or no longer is).
  virtual void SetOnDisplay(bool onDisplay) = 0;
  // Removes the view from its window: a press still held ends and the reports stop. The view
  // belongs to the component, which may hand out the same one again; it is gone once the
  // component is closed, so a host closes the view first.
  virtual void Close() = 0;

protected:
  virtual ~AUView() = default;
};
