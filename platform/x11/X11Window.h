// The window system the tools show the editor view in: a top-level X11 window the size of the
// view's frame. It turns X button, motion and wheel events into the view's mouse calls (Command
// is the right button, or Super held; a further press within the double-click interval counts
// as the second click), runs the view's timer at its rate and shows the frame through cairo's
// Xlib surface. Everything runs on the thread that opened it, which is the view's GUI thread.
// When the X server goes away the window survives it: it stops pumping and makes no further
// Xlib call. A write to a server that has just gone raises no SIGPIPE: the first
// window of the process sets SIGPIPE to be ignored.
#pragma once

#include <memory>
#include <string>

#include "au/AUView.h"

class X11Window
{
public:
  static constexpr unsigned long kDoubleClickMs = 400;
  static constexpr int kDoubleClickSlop = 4;  // pixels between the presses of a double click

  // Opens the window on the display the environment names; null with a message when there is
  // none. The view stays the caller's: it closes it after the window (a held press then ends).
  static std::unique_ptr<X11Window> Open(AUView* view, const char* title, std::string* error);
  // Destroys the window, if it is still there, and closes the connection; a lost connection is
  // left as it is, since closing it would mean talking to a server that is not there.
  ~X11Window();
  X11Window(const X11Window&) = delete;
  X11Window& operator=(const X11Window&) = delete;

  // Handles the events that arrived, runs the view's tick when it is due and shows what it
  // drew; waits for events at most maxWaitMs, and never past the next tick. False once the
  // window is gone (closed by the user, destroyed by another program, or the display lost).
  bool Pump(int maxWaitMs);
  bool IsOpen() const { return !mGone; }
  // True once the connection to the X server is lost: the window is gone, though nobody closed it.
  bool DisplayLost() const;
  const std::string& DisplayName() const { return mDisplayName; }
  unsigned long WindowID() const;

private:
  struct Native;
  X11Window() = default;
  void HandleEvent(void* event);
  void Show();

  AUView* mView = nullptr;
  std::unique_ptr<Native> mNative;
  std::string mDisplayName;
  bool mGone = false;
  long long mNextTick = 0, mTickMs = 0;
  bool mPressed = false;
  unsigned long mLastPressTime = 0;
  int mLastPressX = 0, mLastPressY = 0, mClickCount = 0;
};
