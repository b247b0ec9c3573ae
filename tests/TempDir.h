// A scratch directory for one test, removed with everything in it when the test ends, and
// small helpers to put files in it. Used by the host and tool tests on the test's own thread.
#pragma once

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

class TempDir
{
public:
  TempDir()
  {
    char pattern[] = "/tmp/orvanta-test-XXXXXX";
    const char* made = mkdtemp(pattern);
    if (made) mPath = made;
  }
  ~TempDir()
  {
    std::error_code ignored;
    if (!mPath.empty()) std::filesystem::remove_all(mPath, ignored);
  }
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;

  const std::string& Path() const { return mPath; }
  std::string operator/(const std::string& name) const { return mPath + "/" + name; }

  // Writes a file (making its folders); returns its path.
  std::string Write(const std::string& name, const std::string& bytes) const
  {
    const std::string path = *this / name;
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    std::ofstream(path, std::ios::binary) << bytes;
    return path;
  }
  std::string Write(const std::string& name, const std::vector<uint8_t>& bytes) const
  {
    return Write(name, std::string(bytes.begin(), bytes.end()));
  }

private:
  std::string mPath;
};

inline std::string ReadFileText(const std::string& path)
{
  std::ifstream file(path, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
}
