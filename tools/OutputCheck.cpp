// Output path checks by device and inode: the output against the input file, and every directory
// from the output up to the root against the bundle directory.
#include "tools/OutputCheck.h"

#include <sys/stat.h>

namespace orvtools
{

namespace
{

constexpr int kMaxDepth = 4096;

bool SameFile(const struct stat& a, const struct stat& b) { return a.st_dev == b.st_dev && a.st_ino == b.st_ino; }

std::string DirectoryOf(const std::string& path)
{
  const size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

// Whether the directory, or one it lies in, is the given directory.
bool LiesInside(std::string path, const struct stat& directory)
{
  struct stat root, here;
  if (stat("/", &root) != 0) return false;
  for (int depth = 0; depth < kMaxDepth && stat(path.c_str(), &here) == 0; ++depth)
  {
    if (SameFile(here, directory)) return true;
    if (SameFile(here, root)) return false;
    path += "/..";
  }
  return false;
}

}  // namespace

bool CheckOutputPath(const std::string& output, const std::string& input, const std::string& bundle, std::string* error)
{
  struct stat out, in, bundleDir;
  const bool exists = stat(output.c_str(), &out) == 0;
  if (exists && !input.empty() && stat(input.c_str(), &in) == 0 && SameFile(out, in))
  {
    *error = "the output " + output + " is the input file " + input + "; name another output with -o";
    return false;
  }
  if (stat(bundle.c_str(), &bundleDir) == 0 && S_ISDIR(bundleDir.st_mode) && LiesInside(DirectoryOf(output), bundleDir))
  {
    *error = "the output " + output + " lies inside the bundle " + bundle + "; name another output with -o";
    return false;
  }
  return true;
}

}  // namespace orvtools
