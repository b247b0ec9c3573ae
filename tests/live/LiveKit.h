// Helpers of the live tests: the registration they play with, the player's command line for a
// JACK run, MIDI files, reading one channel of a recording, and printing the summary figures
// of a run. Test thread only.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <string>
#include <vector>

#include "host/WavFile.h"
#include "tests/TempDir.h"
#include "tests/ToolProcess.h"

namespace livetest
{

// Only the 8' drawbar pulled out, so each key sounds its 8' pitch and its harmonics.
inline const std::vector<std::string> kEightFootOnly = {"--set", "16'=0", "--set", "4'=0", "--set", "IV=0"};

inline std::vector<float> LeftChannel(const std::string& path, orvhost::WavContents* wav)
{
  std::string error;
  EXPECT_TRUE(orvhost::ReadWav(path, wav, &error)) << error;
  std::vector<float> mono;
  for (size_t i = 0; i + 1 < wav->samples.size(); i += 2) mono.push_back(wav->samples[i]);
  return mono;
}

// A standard MIDI file of format 0, 480 ticks per quarter (120 bpm), with the one track.
inline std::vector<uint8_t> FormatZeroFile(const std::vector<uint8_t>& track)
{
  std::vector<uint8_t> file = {'M', 'T',  'h',  'd', 0,   0,   0,   6, 0, 0, 0,
                               1,   0x01, 0xE0, 'M', 'T', 'r', 'k', 0, 0, 0, static_cast<uint8_t>(track.size())};
  for (uint8_t byte : track) file.push_back(byte);
  return file;
}

// The recording only appears when the player has finished it (it writes a temporary file and
// renames it), so the tests wait by the clock for the audio they need.
inline void SleepSeconds(double seconds) { usleep(static_cast<useconds_t>(seconds * 1e6)); }

// Waits (at most 10 s) until the JACK server lists no port of an earlier test's programs: a
// loaded server refuses new clients while it is still taking old ones down.
inline void SettleJack(const TempDir& dir)
{
  for (int i = 0; i < 100; ++i)
  {
    const ToolResult ports = RunToolProcess(dir, "jack_lsp", {}, {}, 10.0);
    if (ports.code == 0 && ports.out.find("Orvanta") == std::string::npos &&
        ports.out.find("orvanta-chord") == std::string::npos)
      return;
    usleep(100 * 1000);
  }
}

inline std::vector<std::string> PlayArgs(const std::string& record, const char* seconds)
{
  std::vector<std::string> args = {"--audio", "jack", "--no-window", "--record", record, "--seconds", seconds};
  args.insert(args.end(), kEightFootOnly.begin(), kEightFootOnly.end());
  return args;
}

// Prints the figures of a run (they go into the closing notes of the live work).
inline void ReportSummary(const std::string& out)
{
  std::printf("[ figures  ] %s", out.c_str());
  ::testing::Test::RecordProperty("summary", out);
}

}  // namespace livetest
