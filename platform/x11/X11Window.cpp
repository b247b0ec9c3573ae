// The X11 window: Xlib for the window and its events, cairo's Xlib surface to copy the frame.
// Pump waits in poll() on the X connection with the time to the next tick as its limit, so the
// view's timer keeps its rate however many events arrive. Xlib's default error handlers end the
// process; a window that another program destroys or a display that goes away must not. A lost
// connection is seen either by poll() (the server hung up while Pump waited) or by Xlib, which
// then calls the IO error handlers; from then on nothing calls Xlib or cairo for it again.
#include "x11/X11Window.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <cairo-xlib.h>
#include <cairo.h>
#include <poll.h>
#include <signal.h>
#include <time.h>

#include <cstdlib>

namespace
{

constexpr unsigned int kLeftButton = 1, kRightButton = 3, kWheelUp = 4, kWheelDown = 5;

long long NowMs()
{
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  return static_cast<long long>(now.tv_sec) * 1000 + now.tv_nsec / 1000000;
}

int IgnoreXError(Display*, XErrorEvent*) { return 0; }
int IgnoreXIOError(Display*) { return 0; }

unsigned Modifiers(unsigned int state, unsigned int button)
{
  unsigned modifiers = 0;
  if (button == kRightButton || (state & (Button3Mask | Mod4Mask))) modifiers |= kAUViewMod_Command;
  if (state & ShiftMask) modifiers |= kAUViewMod_Shift;
  if (state & ControlMask) modifiers |= kAUViewMod_Control;
  if (state & Mod1Mask) modifiers |= kAUViewMod_Alt;
  return modifiers;
}

}  // namespace

struct X11Window::Native
{
  Display* display = nullptr;
  Window window = 0;
  Atom deleteWindow = 0;
  cairo_surface_t* surface = nullptr;
  bool connectionLost = false;  // set by Pump, or by Xlib's exit handler on the window's thread

  static void OnConnectionLost(Display*, void* self) { static_cast<Native*>(self)->connectionLost = true; }
};

std::unique_ptr<X11Window> X11Window::Open(AUView* view, const char* title, std::string* error)
{
  const AUViewFrame frame = view ? view->Frame() : AUViewFrame{nullptr, 0, 0, 0};
  if (frame.width <= 0 || frame.height <= 0)
  {
    *error = "the view has no frame to show";
    return nullptr;
  }
  Display* display = XOpenDisplay(nullptr);
  if (!display)
  {
    const char* name = std::getenv("DISPLAY");
    *error = std::string("cannot open the X display") + (name ? std::string(" ") + name : " (DISPLAY is not set)");
    return nullptr;
  }
  // Once for the process: Xlib's errors end nothing, and a write to a server that has just gone
  // away fails with EPIPE instead of raising SIGPIPE, which would end the program.
  static const bool kHandlersSet =
      (XSetErrorHandler(IgnoreXError), XSetIOErrorHandler(IgnoreXIOError), signal(SIGPIPE, SIG_IGN), true);
  (void)kHandlersSet;

  std::unique_ptr<X11Window> self(new X11Window);
  self->mView = view;
  self->mNative.reset(new Native);
  Native& native = *self->mNative;
  native.display = display;
  self->mDisplayName = DisplayString(display);
  XSetIOErrorExitHandler(display, &Native::OnConnectionLost, &native);
  const int screen = DefaultScreen(display);
  native.window = XCreateSimpleWindow(display, RootWindow(display, screen), 0, 0, frame.width, frame.height, 0,
                                      BlackPixel(display, screen), BlackPixel(display, screen));
  XStoreName(display, native.window, title);
  XSizeHints* hints = XAllocSizeHints();
  hints->flags = PMinSize | PMaxSize;
  hints->min_width = hints->max_width = frame.width;
  hints->min_height = hints->max_height = frame.height;
  XSetWMNormalHints(display, native.window, hints);
  XFree(hints);
  native.deleteWindow = XInternAtom(display, "WM_DELETE_WINDOW", False);
  XSetWMProtocols(display, native.window, &native.deleteWindow, 1);
  XSelectInput(display, native.window,
               ExposureMask | ButtonPressMask | ButtonReleaseMask | ButtonMotionMask | StructureNotifyMask);
  native.surface =
      cairo_xlib_surface_create(display, native.window, DefaultVisual(display, screen), frame.width, frame.height);
  XMapWindow(display, native.window);
  XFlush(display);
  if (native.connectionLost)
  {
    *error = "the X display " + self->mDisplayName + " went away";
    return nullptr;
  }
  view->SetOnDisplay(true);
  const int rate = view->TicksPerSecond();
  self->mTickMs = 1000 / (rate > 0 ? rate : 24);
  self->mNextTick = NowMs();
  return self;
}

X11Window::~X11Window()
{
  // What Xlib and cairo hold for a lost connection stays: freeing it (XCloseDisplay syncs, cairo
  // frees its server-side objects) would mean writing to a server that is not there.
  if (!mNative || mNative->connectionLost) return;
  cairo_surface_destroy(mNative->surface);
  if (mNative->window) XDestroyWindow(mNative->display, mNative->window);
  XCloseDisplay(mNative->display);
}

unsigned long X11Window::WindowID() const { return mNative->window; }

bool X11Window::DisplayLost() const { return mNative->connectionLost; }

bool X11Window::Pump(int maxWaitMs)
{
  Native& native = *mNative;
  Display* display = native.display;
  while (!mGone && !native.connectionLost && XPending(display) > 0)
  {
    XEvent event;
    XNextEvent(display, &event);
    HandleEvent(&event);
  }
  if (!mGone && !native.connectionLost)
  {
    const long long now = NowMs();
    if (now >= mNextTick)
    {
      if (mView->Tick()) Show();
      mNextTick = mNextTick + mTickMs > now ? mNextTick + mTickMs : now + mTickMs;
    }
  }
  if (native.connectionLost) mGone = true;
  if (mGone) return false;
  const long long untilTick = mNextTick - NowMs();
  const long long wait = untilTick < maxWaitMs ? untilTick : maxWaitMs;
  pollfd connection{ConnectionNumber(display), POLLIN, 0};
  poll(&connection, 1, wait > 0 ? static_cast<int>(wait) : 0);
  if (connection.revents & (POLLHUP | POLLERR | POLLNVAL))
  {
    native.connectionLost = true;  // the server hung up: Xlib is not asked to find out
    mGone = true;
    return false;
  }
  return true;
}

void X11Window::HandleEvent(void* native)
{
  XEvent& event = *static_cast<XEvent*>(native);
  switch (event.type)
  {
    case Expose:
      if (event.xexpose.count == 0) Show();
      break;
    case ButtonPress:
    {
      const XButtonEvent& b = event.xbutton;
      const unsigned modifiers = Modifiers(b.state, b.button);
      if (b.button == kWheelUp || b.button == kWheelDown)
      {
        mView->ScrollWheel(b.x, b.y, modifiers, b.button == kWheelUp ? 1.0f : -1.0f);
        break;
      }
      if (b.button != kLeftButton && b.button != kRightButton) break;
      const bool again = mClickCount > 0 && b.time - mLastPressTime <= kDoubleClickMs &&
                         std::abs(b.x - mLastPressX) <= kDoubleClickSlop &&
                         std::abs(b.y - mLastPressY) <= kDoubleClickSlop;
      mClickCount = again ? mClickCount + 1 : 1;
      mLastPressTime = b.time;
      mLastPressX = b.x;
      mLastPressY = b.y;
      mPressed = true;
      mView->MouseDown(b.x, b.y, modifiers, mClickCount);
      break;
    }
    case ButtonRelease:
    {
      const XButtonEvent& b = event.xbutton;
      if (!mPressed || (b.button != kLeftButton && b.button != kRightButton)) break;
      mPressed = false;
      mView->MouseUp(b.x, b.y, Modifiers(b.state, b.button));
      break;
    }
    case MotionNotify:
      if (mPressed) mView->MouseDragged(event.xmotion.x, event.xmotion.y, Modifiers(event.xmotion.state, 0));
      break;
    case ClientMessage:
      if (static_cast<Atom>(event.xclient.data.l[0]) == mNative->deleteWindow) mGone = true;
      break;
    case DestroyNotify:
      if (event.xdestroywindow.window == mNative->window)
      {
        mNative->window = 0;  // destroyed by another program: nothing left to destroy
        mGone = true;
      }
      break;
    default:
      break;
  }
}

// The whole frame: copying 900 x 546 pixels costs less than working out what changed.
void X11Window::Show()
{
  const AUViewFrame frame = mView->Frame();
  if (!frame.pixels || !mNative->window || mNative->connectionLost) return;
  cairo_surface_t* source = cairo_image_surface_create_for_data(
      const_cast<unsigned char*>(frame.pixels), CAIRO_FORMAT_ARGB32, frame.width, frame.height, frame.stride);
  cairo_t* cr = cairo_create(mNative->surface);
  cairo_set_source_surface(cr, source, 0, 0);
  cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
  cairo_paint(cr);
  cairo_destroy(cr);
  cairo_surface_destroy(source);
  if (mNative->connectionLost) return;  // lost while painting
  cairo_surface_flush(mNative->surface);
  XFlush(mNative->display);
}
