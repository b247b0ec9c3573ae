// orvanta-render tells the organ that it renders offline: the built-in demo with retuned
// semitones (its program change retunes them while it plays, "QC" on, so tables are renewed
// during the render) gives the same file, byte for byte, in every run. orvanta-play does not
// say so, and its recording without a device equals the render as long as no table is renewed
// while it plays: tunings set by options are built before audio starts, in both alike.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "host/WavFile.h"
#include "tests/TempDir.h"
#include "tests/ToolRun.h"

namespace
{

std::vector<char> FileBytes(const std::string& path)
{
  std::ifstream in(path, std::ios::binary);
  return std::vector<char>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

TEST(OfflineRenderTool, RetunedDemoGivesTheSameBytesInEveryRun)
{
  const std::vector<std::vector<std::string>> optionSets = {
      {"--set", "C=-50", "--set", "G=25"},
      {"--rate", "22050", "--block", "100", "--set", "C=30", "--set", "E=-20", "--set", "A=45"},
  };
  for (const std::vector<std::string>& options : optionSets)
  {
    SCOPED_TRACE(testing::PrintToString(options));
    TempDir dir;
    std::vector<char> first;
    for (int run = 0; run < 3; ++run)
    {
      std::vector<std::string> args = options;
      args.insert(args.end(), {"-o", "take.wav"});
      const ToolRun result = RunTool(ORVANTA_RENDER_PATH, dir, args);
      ASSERT_TRUE(result.exited);
      ASSERT_EQ(result.code, 0) << result.err;
      const std::vector<char> bytes = FileBytes(dir / "take.wav");
      ASSERT_GT(bytes.size(), 44u);
      if (run == 0)
        first = bytes;
      else
        EXPECT_TRUE(bytes == first) << "run " << run << " wrote other bytes than the first";
    }
  }
}

// Format 0, 480 ticks per quarter at 120 bpm: a chord at 0, released at tick 960 (1 s); no
// program change, so the tunings stay as the options set them.
std::vector<uint8_t> ChordFile()
{
  const std::vector<uint8_t> track = {0x00, 0x90, 60,   100, 0x00, 64,   90, 0x00, 67,   80,   0x87, 0x40, 0x80,
                                      60,   64,   0x00, 64,  64,   0x00, 67, 64,   0x00, 0xFF, 0x2F, 0x00};
  std::vector<uint8_t> file = {'M', 'T',  'h',  'd', 0,   0,   0,   6, 0, 0, 0,
                               1,   0x01, 0xE0, 'M', 'T', 'r', 'k', 0, 0, 0, static_cast<uint8_t>(track.size())};
  for (uint8_t byte : track) file.push_back(byte);
  return file;
}

TEST(OfflineRenderTool, RecordingWithoutADeviceEqualsTheRenderWithTuningsSetByOptions)
{
  TempDir dir;
  dir.Write("chord.mid", ChordFile());
  const std::vector<std::string> tunings = {"--set", "C=-50", "--set", "G=25", "--set", "E=12.5"};
  std::vector<std::string> render = {"--tail", "1", "-o", "render.wav", "chord.mid"};
  render.insert(render.begin(), tunings.begin(), tunings.end());
  const ToolRun rendered = RunTool(ORVANTA_RENDER_PATH, dir, render);
  ASSERT_EQ(rendered.code, 0) << rendered.err;
  std::vector<std::string> play = {"--audio", "none",     "--no-window", "--seconds",
                                   "2",       "--record", "play.wav",    "chord.mid"};
  play.insert(play.begin(), tunings.begin(), tunings.end());
  const ToolRun played = RunTool(ORVANTA_PLAY_PATH, dir, play);
  ASSERT_EQ(played.code, 0) << played.err;

  orvhost::WavContents fromRender, fromPlay;
  std::string error;
  ASSERT_TRUE(orvhost::ReadWav(dir / "render.wav", &fromRender, &error)) << error;
  ASSERT_TRUE(orvhost::ReadWav(dir / "play.wav", &fromPlay, &error)) << error;
  EXPECT_EQ(fromRender.frames, 88200u);
  EXPECT_EQ(fromPlay.frames, fromRender.frames);
  EXPECT_TRUE(fromPlay.samples == fromRender.samples) << "the recording differs from the render";
}

}  // namespace
