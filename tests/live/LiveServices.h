// The services the live tests run against, started once for the whole test binary: a JACK
// server on its dummy backend (no sound card needed, no real-time rights), under a server name
// of its own so that nothing else on the machine is touched. Every child process inherits the
// server name through JACK_DEFAULT_SERVER. Set up and torn down on the test's main thread.
#pragma once

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

namespace livetest
{

constexpr int kJackRate = 48000;
constexpr int kJackPeriod = 256;

class JackServer : public ::testing::Environment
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

  void TearDown() override
  {
    if (mPid <= 0) return;
    kill(mPid, SIGTERM);
    waitpid(mPid, nullptr, 0);
  }

private:
  std::string mName;
  pid_t mPid = -1;
  bool mReady = false;
};

}  // namespace livetest
