// The window system under the virtual X server, with a view that logs what reaches it: X
// button, motion and wheel events become the view's mouse calls with their modifiers (Command
// is the right button or Super; a further press within the double-click interval is the second
// click), the view's timer runs, and a window another program destroys or an X server that goes
// away ends the pumping (the second without ending the process).
// xdotool plays the user; the window is pumped on the test's thread, as a host's GUI thread does.
#include "x11/X11Window.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "tests/TempDir.h"
#include "tests/ToolProcess.h"
#include "tests/live/LiveServices.h"

// The X server the panel tests registered (LivePanel_test.cpp).
extern livetest::XServer* const kXServer;

namespace
{

constexpr int kWidth = 900, kHeight = 546;

class LoggingView : public AUView
{
public:
  LoggingView() : mPixels(static_cast<size_t>(kWidth) * kHeight * 4, 0x80) {}
  void MouseDown(int x, int y, unsigned modifiers, int clickCount) override
  {
    Log("down" + std::to_string(clickCount), x, y, modifiers);
  }
  void MouseUp(int x, int y, unsigned modifiers) override { Log("up", x, y, modifiers); }
  void MouseDragged(int x, int y, unsigned modifiers) override { Log("drag", x, y, modifiers); }
  void ScrollWheel(int x, int y, unsigned modifiers, float deltaY) override
  {
    Log("wheel" + std::to_string(static_cast<int>(deltaY)), x, y, modifiers);
  }
  bool Tick() override
  {
    ++mTicks;
    return true;
  }
  int TicksPerSecond() override { return 24; }
  AUViewFrame Frame() override { return AUViewFrame{mPixels.data(), kWidth, kHeight, kWidth * 4}; }
  void SetObserver(AUViewObserver*) override {}
  void SetOnDisplay(bool) override {}
  void Close() override {}

  std::vector<std::string> mEvents;
  int mTicks = 0;

private:
  void Log(const std::string& what, int x, int y, unsigned modifiers)
  {
    std::string flags = std::string(modifiers & kAUViewMod_Command ? "Cmd" : "") +
                        (modifiers & kAUViewMod_Shift ? "Shift" : "") + (modifiers & kAUViewMod_Control ? "Ctrl" : "") +
                        (modifiers & kAUViewMod_Alt ? "Alt" : "");
    mEvents.push_back(what + " " + std::to_string(x) + "," + std::to_string(y) + (flags.empty() ? "" : " " + flags));
  }
  std::vector<unsigned char> mPixels;
};

using Log = std::vector<std::string>;

class X11WindowTest : public ::testing::Test
{
protected:
  void SetUp() override
  {
    kXServer->Ensure();
    std::string error;
    mWindow = X11Window::Open(&mView, "Orvanta", &error);
    ASSERT_TRUE(mWindow) << error;
    mId = std::to_string(mWindow->WindowID());
    PumpFor(300);  // mapped and shown
    mView.mEvents.clear();
  }

  void PumpFor(int ms)
  {
    for (int waited = 0; waited < ms && mWindow->Pump(10); waited += 10)
    {
    }
  }

  // Runs xdotool (pointer first moved to (100, 200) in the window) while pumping the window,
  // then pumps a little longer so that every event has arrived.
  Log Play(const std::vector<std::string>& args)
  {
    std::vector<std::string> all = {"mousemove", "--window", mId, "100", "200"};
    all.insert(all.end(), args.begin(), args.end());
    std::atomic<bool> done{false};
    int code = -1;
    std::thread xdotool([&] {
      code = RunToolProcess(mDir, "xdotool", all, {}, 20.0).code;
      done = true;
    });
    while (!done) mWindow->Pump(10);
    xdotool.join();
    EXPECT_EQ(code, 0);
    PumpFor(200);
    Log events;
    events.swap(mView.mEvents);
    return events;
  }

  TempDir mDir;
  LoggingView mView;
  std::unique_ptr<X11Window> mWindow;
  std::string mId;
};

TEST_F(X11WindowTest, ButtonsBecomePressesWithTheirModifiers)
{
  EXPECT_EQ(Play({"click", "1"}), (Log{"down1 100,200", "up 100,200"}));
  usleep(500 * 1000);  // past the double-click interval
  EXPECT_EQ(Play({"click", "3"}), (Log{"down1 100,200 Cmd", "up 100,200 Cmd"})) << "Command by the right button";
  usleep(500 * 1000);
  EXPECT_EQ(Play({"keydown", "shift", "click", "1", "keyup", "shift"}),
            (Log{"down1 100,200 Shift", "up 100,200 Shift"}));
  usleep(500 * 1000);
  EXPECT_EQ(Play({"keydown", "ctrl", "keydown", "alt", "click", "1", "keyup", "alt", "keyup", "ctrl"}),
            (Log{"down1 100,200 CtrlAlt", "up 100,200 CtrlAlt"}));
  usleep(500 * 1000);
  EXPECT_EQ(Play({"keydown", "super", "click", "1", "keyup", "super"}), (Log{"down1 100,200 Cmd", "up 100,200 Cmd"}))
      << "Command by Super";
}

TEST_F(X11WindowTest, APressWithinTheIntervalIsTheSecondClick)
{
  EXPECT_EQ(Play({"click", "--repeat", "2", "--delay", "80", "1"}),
            (Log{"down1 100,200", "up 100,200", "down2 100,200", "up 100,200"}));
  usleep(500 * 1000);
  EXPECT_EQ(Play({"click", "1", "sleep", "0.6", "click", "1"}),
            (Log{"down1 100,200", "up 100,200", "down1 100,200", "up 100,200"}))
      << "presses further apart are two single clicks";
}

TEST_F(X11WindowTest, DragsAndTheWheel)
{
  EXPECT_EQ(Play({"mousedown", "1", "mousemove", "--window", mId, "100", "230", "mouseup", "1"}),
            (Log{"down1 100,200", "drag 100,230", "up 100,230"}));
  EXPECT_EQ(Play({"mousemove", "--window", mId, "120", "200"}), Log{}) << "no drag without a press";
  EXPECT_EQ(Play({"click", "4", "click", "5"}), (Log{"wheel1 100,200", "wheel-1 100,200"}));
}

// Pumping runs the view's timer (its rate is not timed here).
TEST_F(X11WindowTest, PumpingRunsTheViewsTimer)
{
  const int before = mView.mTicks;
  PumpFor(500);
  EXPECT_GT(mView.mTicks, before);
}

TEST_F(X11WindowTest, AWindowAnotherProgramDestroysEndsThePumping)
{
  EXPECT_TRUE(mWindow->IsOpen());
  Play({"windowclose", mId});
  EXPECT_FALSE(mWindow->Pump(10));
  EXPECT_FALSE(mWindow->IsOpen());
  EXPECT_FALSE(mWindow->DisplayLost()) << "the display is still there";
}

// Xlib finds the connection gone when it next reads (the server went away between two pumps),
// or the wait in Pump sees the server hang up. Either way the window is gone, the display is
// reported lost, Xlib's handlers do not end the process, and dropping the window calls nothing
// on the dead connection.
TEST(X11WindowLost, TheXServerGoingAwayEndsThePumpingAndNotTheProcess)
{
  for (const bool whilePumping : {false, true})
  {
    SCOPED_TRACE(whilePumping ? "while pumping" : "between pumps");
    kXServer->Ensure();
    LoggingView view;
    std::string error;
    std::unique_ptr<X11Window> window = X11Window::Open(&view, "Orvanta", &error);
    ASSERT_TRUE(window) << error;
    for (int i = 0; i < 20; ++i) window->Pump(10);
    std::thread stop;
    if (whilePumping)
      stop = std::thread([] {
        usleep(200 * 1000);
        kXServer->Stop();
      });
    else
      kXServer->Stop();
    bool pumping = true;
    for (int i = 0; i < 3000 && pumping; ++i) pumping = window->Pump(10);
    if (stop.joinable()) stop.join();
    EXPECT_FALSE(pumping);
    EXPECT_FALSE(window->IsOpen());
    EXPECT_TRUE(window->DisplayLost());
    EXPECT_FALSE(window->Pump(10)) << "and stays gone";
    window.reset();
  }
  kXServer->Ensure();
}

}  // namespace
