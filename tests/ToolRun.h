// Runs one of the built command-line tools as a user would, in a scratch directory (its working
// directory), with stdout and stderr captured in files there and stdin from /dev/null. Used by
// the tool tests on the test's own thread.
#pragma once

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "tests/TempDir.h"

struct ToolRun
{
  bool exited = false;  // false: killed by a signal (see signal)
  int code = -1;
  int signal = 0;
  std::string out, err;
};

// Starts the program; env holds extra NAME=VALUE settings. Returns the child's process id.
inline pid_t StartTool(const std::string& program, const TempDir& dir, const std::vector<std::string>& args,
                       const std::vector<std::string>& env = {})
{
  std::vector<std::string> argv = {program};
  argv.insert(argv.end(), args.begin(), args.end());
  const std::string out = dir / "stdout.txt", err = dir / "stderr.txt";
  const pid_t pid = fork();
  if (pid != 0) return pid;
  // The child: only calls that are safe after fork in a threaded parent, then exec.
  if (chdir(dir.Path().c_str()) != 0 || !freopen("/dev/null", "r", stdin) || !freopen(out.c_str(), "w", stdout) ||
      !freopen(err.c_str(), "w", stderr))
    _exit(127);
  for (const std::string& setting : env) putenv(const_cast<char*>(setting.c_str()));
  signal(SIGINT, SIG_DFL);
  signal(SIGTERM, SIG_DFL);
  std::vector<char*> pointers;
  for (std::string& arg : argv) pointers.push_back(arg.data());
  pointers.push_back(nullptr);
  execv(program.c_str(), pointers.data());
  _exit(127);
}

inline ToolRun FinishTool(pid_t pid, const TempDir& dir)
{
  int status = 0;
  ToolRun run;
  if (waitpid(pid, &status, 0) == pid)
  {
    run.exited = WIFEXITED(status);
    run.code = run.exited ? WEXITSTATUS(status) : -1;
    run.signal = WIFSIGNALED(status) ? WTERMSIG(status) : 0;
  }
  run.out = ReadFileText(dir / "stdout.txt");
  run.err = ReadFileText(dir / "stderr.txt");
  return run;
}

inline ToolRun RunTool(const std::string& program, const TempDir& dir, const std::vector<std::string>& args,
                       const std::vector<std::string>& env = {})
{
  return FinishTool(StartTool(program, dir, args, env), dir);
}
