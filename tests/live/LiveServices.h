// The services the live tests run against, started once for the whole test binary: a JACK
// server on its dummy backend (no sound card needed, no real-time rights), under a server name
// of its own, and a virtual X server (Xvfb) on a display number it picks itself, so that
// nothing else on the machine is touched. Every child process inherits them through
// JACK_DEFAULT_SERVER and DISPLAY. Set up and torn down on the test's main thread.
#pragma once

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace livetest
{

constexpr int kJackRate = 48000;
constexpr int kJackPeriod = 256;

// A server the tests start as a child process and stop at the end.
class ServerProcess : public ::testing::Environment
{
public:
  void TearDown() override
  {
    if (mPid <= 0) return;
    kill(mPid, SIGTERM);
    waitpid(mPid, nullptr, 0);
  }

protected:
  pid_t mPid = -1;
};

class JackServer : public ServerProcess
{
public:
  void SetUp() override
  {
    mName = "orvanta-live-" + std::to_string(getpid());
    setenv("JACK_DEFAULT_SERVER", mName.c_str(), 1);
    setenv("JACK_NO_START_SERVER", "1", 1);
    mPid = fork();
    if (mPid == 0)
    {
      freopen("/dev/null", "w", stdout);
      freopen("/dev/null", "w", stderr);
      const std::string rate = std::to_string(kJackRate), period = std::to_string(kJackPeriod);
      execlp("jackd", "jackd", "--no-realtime", "-n", mName.c_str(), "-d", "dummy", "-r", rate.c_str(), "-p",
             period.c_str(), static_cast<char*>(nullptr));
      _exit(127);
    }
    // Ready once the server lists its playback ports.
    const std::string probe = "jack_lsp -s " + mName + " 2>/dev/null | grep -q system:playback_1";
    for (int i = 0; i < 200 && !mReady; ++i)
    {
      mReady = std::system(probe.c_str()) == 0;
      if (!mReady) usleep(50 * 1000);
    }
    ASSERT_TRUE(mReady) << "jackd (dummy backend) did not start; is jackd2 installed?";
  }

private:
  std::string mName;
  bool mReady = false;
};

// Xvfb with a screen larger than the panel, on a display number of its own well above those
// desktops and other tools take (a number in use makes it end at once, and the next is tried).
// It must not reset when its last client leaves: a connection made during the reset fails.
class XServer : public ServerProcess
{
public:
  void SetUp() override { Start(); }

  // Ends the server as a desktop session ending does: every client loses its connection. The
  // next Ensure starts another.
  void Stop()
  {
    TearDown();
    mPid = -1;
  }

  // Starts the server again if it has ended; the tests call this first.
  void Ensure()
  {
    if (mPid > 0 && waitpid(mPid, nullptr, WNOHANG) == 0) return;
    std::fprintf(stderr, "[ live     ] Xvfb on %s had ended; starting another\n", mDisplay.c_str());
    Start();
  }

private:
  static constexpr int kFirstDisplay = 300, kDisplays = 400, kTries = 20;

  void Start()
  {
    const int base = kFirstDisplay + getpid() % kDisplays;
    for (int n = base; n < base + kTries; ++n)
      if (StartOn(":" + std::to_string(n)))
      {
        setenv("DISPLAY", mDisplay.c_str(), 1);
        return;
      }
    FAIL() << "Xvfb did not start on any of " << kTries << " displays; is xvfb installed?";
  }

  // True once the server listens on its socket; false when it ended first.
  bool StartOn(const std::string& display)
  {
    mPid = fork();
    if (mPid == 0)
    {
      freopen("/dev/null", "w", stdout);
      freopen("/dev/null", "w", stderr);
      execlp("Xvfb", "Xvfb", display.c_str(), "-screen", "0", "1280x1024x24", "-nolisten", "tcp", "-noreset",
             static_cast<char*>(nullptr));
      _exit(127);
    }
    const std::string socket = "/tmp/.X11-unix/X" + display.substr(1);
    for (int i = 0; i < 500; ++i)
    {
      if (waitpid(mPid, nullptr, WNOHANG) == mPid) return false;
      if (access(socket.c_str(), F_OK) == 0)
      {
        usleep(200 * 1000);  // a socket left by an earlier server is no proof: it must still run
        if (waitpid(mPid, nullptr, WNOHANG) == mPid) return false;
        mDisplay = display;
        return true;
      }
      usleep(10 * 1000);
    }
    kill(mPid, SIGKILL);
    waitpid(mPid, nullptr, 0);
    return false;
  }

  std::string mDisplay;
};

}  // namespace livetest
