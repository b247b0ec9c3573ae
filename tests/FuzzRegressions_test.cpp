// The fuzz targets' inputs replayed in the normal suite: every seed of tests/fuzz/corpus/<target>/
// and every input that once made a target fail, kept in tests/fuzz/regressions/<target>/ under a
// name that tells the defect. Each runs through the same driver as the fuzz target, so a defect
// that comes back fails here without a fuzz build. A driver invariant that breaks aborts the run;
// the input's path is printed first.
#include <dirent.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "tests/fuzz/EntryFuzzDriver.h"
#include "tests/fuzz/MidiFileFuzzDriver.h"

namespace
{

std::string FuzzDir()
{
  const std::string here = __FILE__;
  return here.substr(0, here.find_last_of('/')) + "/fuzz";
}

// The regular files of a folder, sorted; none when the folder does not exist.
std::vector<std::string> FilesIn(const std::string& folder)
{
  std::vector<std::string> files;
  if (DIR* dir = opendir(folder.c_str()))
  {
    while (const dirent* entry = readdir(dir))
    {
      const std::string name = entry->d_name;
      if (name.empty() || name[0] == '.' || name == "README.md") continue;
      files.push_back(folder + "/" + name);
    }
    closedir(dir);
  }
  std::sort(files.begin(), files.end());
  return files;
}

std::vector<uint8_t> ReadFile(const std::string& path)
{
  std::ifstream in(path, std::ios::binary);
  return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

template <class Run>
int ReplayAll(const std::string& target, Run run)
{
  int replayed = 0;
  for (const char* kind : {"corpus", "regressions"})
  {
    for (const std::string& path : FilesIn(FuzzDir() + "/" + kind + "/" + target))
    {
      const std::vector<uint8_t> bytes = ReadFile(path);
      std::fprintf(stderr, "replaying %s (%zu bytes)\n", path.c_str(), bytes.size());
      run(bytes.data(), bytes.size());
      ++replayed;
    }
  }
  return replayed;
}

}  // namespace

TEST(FuzzRegressions, EntrySessionsReplayWithoutFault)
{
  const int replayed = ReplayAll("entry", entryfuzz::RunEntryFuzzInput);
  EXPECT_GE(replayed, 12) << "the seed corpus of the entry target is missing";
}

TEST(FuzzRegressions, MidiFilesReplayWithoutFault)
{
  const int replayed = ReplayAll("midifile", midifilefuzz::RunMidiFileFuzzInput);
  EXPECT_GE(replayed, 12) << "the seed corpus of the MIDI-file target is missing";
}

// The driver itself: an empty input, and one that runs out of bytes inside an operation, are
// whole sessions (open, set up, close) without fault.
TEST(FuzzRegressions, TruncatedInputsEndTheSessionCleanly)
{
  entryfuzz::RunEntryFuzzInput(nullptr, 0);
  const uint8_t cutInsideRender[] = {0, 0, 0x90, 60, 100, 0, 10, 1};
  entryfuzz::RunEntryFuzzInput(cutInsideRender, sizeof cutInsideRender);
  midifilefuzz::RunMidiFileFuzzInput(nullptr, 0);
}
