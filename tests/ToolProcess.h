// Runs a tool as a child process the way a user does, in a scratch directory, with extra
// environment variables, its output captured to files; the test can signal it while it runs
// and wait for it with a deadline. Used by the player's tests on the test's own thread.
#pragma once

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <string>
#include <utility>
#include <vector>

#include "tests/TempDir.h"

struct ToolResult
{
  bool exited = false;  // false: killed by a signal, or still running at the deadline
  int code = -1;
  int signal = 0;
  std::string out, err;
};

class ToolProcess
{
public:
  // Starts the program with the arguments; the working directory is dir.
  ToolProcess(const TempDir& dir, const std::string& program, const std::vector<std::string>& args,
              const std::vector<std::pair<std::string, std::string>>& env = {})
      : mOut(dir / ("out-" + std::to_string(Counter()) + ".txt")), mErr(mOut + ".err")
  {
    std::vector<std::string> argv = {program};
    argv.insert(argv.end(), args.begin(), args.end());
    mPid = fork();
    if (mPid == 0)
    {
      if (chdir(dir.Path().c_str()) != 0) _exit(126);
      for (const auto& [name, value] : env) setenv(name.c_str(), value.c_str(), 1);
      const int in = open("/dev/null", O_RDONLY);
      const int out = open(mOut.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
      const int err = open(mErr.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
      dup2(in, 0);
      dup2(out, 1);
      dup2(err, 2);
      std::vector<char*> raw;
      for (std::string& arg : argv) raw.push_back(arg.data());
      raw.push_back(nullptr);
      execvp(program.c_str(), raw.data());
      _exit(127);
    }
  }
  ~ToolProcess()
  {
    if (mPid > 0 && !mReaped)
    {
      kill(mPid, SIGKILL);
      waitpid(mPid, nullptr, 0);
    }
  }
  ToolProcess(const ToolProcess&) = delete;
  ToolProcess& operator=(const ToolProcess&) = delete;

  pid_t Pid() const { return mPid; }

  // True once the process has ended (its status is kept for Wait).
  bool Ended()
  {
    if (!mReaped && waitpid(mPid, &mStatus, WNOHANG) == mPid) mReaped = true;
    return mReaped;
  }
  void Signal(int signal) const { kill(mPid, signal); }

  // Waits up to the deadline; a child still running then is killed and reported as not exited.
  ToolResult Wait(double seconds)
  {
    ToolResult result;
    const timespec nap{0, 10 * 1000 * 1000};
    for (double waited = 0.0; waited < seconds && !Ended(); waited += 0.01) nanosleep(&nap, nullptr);
    int status = mStatus;
    if (!mReaped)
    {
      kill(mPid, SIGKILL);
      waitpid(mPid, &status, 0);
      mReaped = true;
      result.signal = SIGKILL;
    }
    else if (WIFEXITED(status))
    {
      result.exited = true;
      result.code = WEXITSTATUS(status);
    }
    else if (WIFSIGNALED(status))
      result.signal = WTERMSIG(status);
    result.out = ReadFileText(mOut);
    result.err = ReadFileText(mErr);
    return result;
  }

private:
  static int Counter()
  {
    static int next = 0;
    return next++;
  }
  std::string mOut, mErr;
  pid_t mPid = -1;
  bool mReaped = false;
  int mStatus = 0;
};

// Runs a tool to its end (at most the deadline).
inline ToolResult RunToolProcess(const TempDir& dir, const std::string& program, const std::vector<std::string>& args,
                                 const std::vector<std::pair<std::string, std::string>>& env = {},
                                 double seconds = 120.0)
{
  ToolProcess process(dir, program, args, env);
  return process.Wait(seconds);
}
