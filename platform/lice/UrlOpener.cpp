// The desktop's address opener, started with posix_spawnp: the address is its one argument and
// never reaches a shell. A detached thread reaps the opener so that no zombie remains.
#include "lice/UrlOpener.h"

#include <spawn.h>
#include <sys/wait.h>

#include <cerrno>
#include <cstring>
#include <thread>

extern char** environ;

namespace
{
constexpr const char* kScheme = "https://";
constexpr size_t kMaxUrlLength = 2048;

bool IsUrlCharacter(char c)
{
  if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')) return true;
  return c != '\0' && std::strchr("-._~:/?#[]@!&()*+,;=%", c) != nullptr;
}
}  // namespace

bool IsPlainHttpsUrl(const char* url)
{
  if (!url || std::strncmp(url, kScheme, std::strlen(kScheme)) != 0) return false;
  const size_t length = std::strlen(url);
  if (length <= std::strlen(kScheme) || length > kMaxUrlLength) return false;
  for (size_t i = 0; i < length; ++i)
    if (!IsUrlCharacter(url[i])) return false;
  return true;
}

bool LaunchUrlOpener(const char* url)
{
  if (!IsPlainHttpsUrl(url)) return false;
  char opener[] = "xdg-open";
  char* argv[] = {opener, const_cast<char*>(url), nullptr};
  pid_t pid = 0;
  if (posix_spawnp(&pid, opener, nullptr, nullptr, argv, environ) != 0) return false;
  std::thread([pid] {
    int status = 0;
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR)
    {
    }
  }).detach();
  return true;
}
