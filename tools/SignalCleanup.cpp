// The signal handler only calls unlink, signal and raise, which are async-signal-safe, and reads
// a path that is written only while both signals are blocked.
#include "tools/SignalCleanup.h"

#include <limits.h>
#include <signal.h>
#include <unistd.h>

#include <cstring>

namespace orvtools
{

namespace
{

char gPath[PATH_MAX];
bool gInstalled = false;

extern "C" void RemoveAndReraise(int signal)
{
  if (gPath[0] != '\0') unlink(gPath);
  ::signal(signal, SIG_DFL);
  raise(signal);
}

// Runs the update with SIGINT and SIGTERM held back, so the handler never sees half a path.
template <typename Update>
void Blocked(Update update)
{
  sigset_t both, previous;
  sigemptyset(&both);
  sigaddset(&both, SIGINT);
  sigaddset(&both, SIGTERM);
  sigprocmask(SIG_BLOCK, &both, &previous);
  update();
  sigprocmask(SIG_SETMASK, &previous, nullptr);
}

}  // namespace

void RemoveOnSignal(const std::string& path)
{
  Blocked([&path] {
    if (path.size() < sizeof gPath)
      std::memcpy(gPath, path.c_str(), path.size() + 1);
    else
      gPath[0] = '\0';
    if (gInstalled) return;
    struct sigaction action
    {
    };
    action.sa_handler = RemoveAndReraise;
    sigemptyset(&action.sa_mask);
    sigaction(SIGINT, &action, nullptr);
    sigaction(SIGTERM, &action, nullptr);
    gInstalled = true;
  });
}

void ForgetOnSignal()
{
  Blocked([] { gPath[0] = '\0'; });
}

}  // namespace orvtools
