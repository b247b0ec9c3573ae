// The live player driven block by block on the test's thread with made-up clock readings, so
// that what a real device and MIDI thread would do is exact: file events play bit for bit as
// the offline event player plays them (also when the device's blocks are longer than the
// unit's), live messages land at the offset of their arrival in the previous block, late
// arrivals wait, full rings drop and count, and the recording stops at the limit.
#include "host/LivePlayer.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "host/Recorder.h"
#include "host/UnitOptions.h"
#include "host/WavFile.h"
#include "tests/TempDir.h"

namespace
{

using orvhost::LiveMidi;
using orvhost::LivePlayer;
using orvhost::LivePlayerSetup;
using orvhost::TimedMidi;

constexpr int kRate = 48000;
constexpr UInt32 kBlock = 256;
constexpr int64_t kBlockNs = 1000000000LL * kBlock / kRate;  // 5333333 ns

class LivePlayerTest : public ::testing::Test
{
protected:
  void SetUp() override
  {
    std::string error;
    mBundle = orvhost::Bundle::Open(orvhost::DefaultBundlePath(), &error);
    ASSERT_TRUE(mBundle) << error;
    mInstance = NewInstance();
  }

  std::unique_ptr<orvhost::Instance> NewInstance()
  {
    std::unique_ptr<orvhost::Instance> instance = orvhost::Instance::Open(*mBundle);
    std::string error;
    // The click table is drawn from the process-wide random generator when the tables are built,
    // and every reset reseeds it: a first build at another rate ends with the reseed the real
    // build draws from, and a last reset leaves every instance at the same point of it.
    EXPECT_TRUE(instance && instance->SetSampleRate(44100.0) == noErr &&
                orvhost::SetUpUnit(*instance, kRate, kBlock, &error) == 0 && instance->Reset() == noErr)
        << error;
    return instance;
  }

  // The reference: the offline player with the same events at absolute sample times.
  std::vector<float> Reference(const std::vector<TimedMidi>& events, uint64_t frames)
  {
    std::unique_ptr<orvhost::Instance> reference = NewInstance();
    orvhost::RenderResult result;
    EXPECT_EQ(orvhost::RenderEvents(*reference, events, frames, kBlock, &result, true), noErr);
    return result.left;
  }

  // Plays blocks first to first + blocks - 1 of deviceBlock frames, block b starting at b x its
  // duration on the clock.
  std::vector<float> PlayBlocks(LivePlayer& player, int blocks, UInt32 deviceBlock = kBlock, int first = 0)
  {
    std::vector<float> out, left(deviceBlock), right(deviceBlock);
    const int64_t deviceBlockNs = 1000000000LL * deviceBlock / kRate;
    for (int b = first; b < first + blocks; ++b)
    {
      EXPECT_EQ(player.RenderBlock(b * deviceBlockNs, deviceBlock, left.data(), right.data()), noErr);
      out.insert(out.end(), left.begin(), left.end());
    }
    return out;
  }

  std::unique_ptr<orvhost::Bundle> mBundle;
  std::unique_ptr<orvhost::Instance> mInstance;
};

// The unit's rate and block size; the rest as given.
LivePlayerSetup UnitSetup()
{
  LivePlayerSetup setup;
  setup.sampleRate = kRate;
  setup.maxFrames = kBlock;
  return setup;
}

std::vector<TimedMidi> Song()
{
  return {{0, 0x90, 60, 100},   {100, 0x90, 64, 90}, {255, 0x90, 67, 80}, {256, 0xB0, 12, 3}, {700, 0x80, 64, 64},
          {700, 0x90, 72, 127}, {1500, 0xC0, 5, 0},  {2000, 0x80, 60, 0}, {2047, 0x80, 67, 0}};
}

TEST_F(LivePlayerTest, FileEventsPlayAsTheOfflinePlayerPlaysThem)
{
  for (UInt32 deviceBlock : {kBlock, 4 * kBlock})
  {
    SCOPED_TRACE(deviceBlock);
    LivePlayerSetup setup = UnitSetup();
    setup.fileEvents = Song();
    auto instance = NewInstance();
    LivePlayer player(*instance, setup);
    const int blocks = static_cast<int>(12 * kBlock / deviceBlock);
    const std::vector<float> live = PlayBlocks(player, blocks, deviceBlock);
    EXPECT_EQ(live, Reference(Song(), 12 * kBlock));
    EXPECT_EQ(player.BlocksRendered(), static_cast<uint64_t>(blocks));
    EXPECT_EQ(player.FramesPlayed(), 12u * kBlock);
    EXPECT_GT(player.WorstBlockFraction(), 0.0);
  }
}

// A message that arrived a quarter into block 2 plays a quarter into block 3: one block late,
// its spacing to the others kept. Arrivals on two inputs merge in time order.
TEST_F(LivePlayerTest, LiveMessagesLandAtTheirArrivalOffsetInTheNextBlock)
{
  LivePlayerSetup setup = UnitSetup();
  setup.liveInputs = 2;
  LivePlayer player(*mInstance, setup);
  std::vector<float> live = PlayBlocks(player, 2);
  player.OnLiveMidi(0, {2 * kBlockNs + kBlockNs / 4, 0x90, 60, 100});
  player.OnLiveMidi(1, {2 * kBlockNs + kBlockNs / 8, 0x90, 64, 100});
  player.OnLiveMidi(0, {2 * kBlockNs + kBlockNs - 1, 0x90, 67, 100});
  player.OnLiveMidi(1, {3 * kBlockNs + 10, 0x90, 72, 100});          // after block 3 began: block 4
  player.OnLiveMidi(0, {2 * kBlockNs, 0xF8, 0, 0});                  // a clock tick: not a channel message
  const std::vector<float> rest = PlayBlocks(player, 6, kBlock, 2);  // block 2: nothing had arrived yet
  live.insert(live.end(), rest.begin(), rest.end());
  const std::vector<TimedMidi> expected = {{3 * kBlock + kBlock / 8, 0x90, 64, 100},
                                           {3 * kBlock + kBlock / 4, 0x90, 60, 100},
                                           {3 * kBlock + kBlock - 1, 0x90, 67, 100},
                                           {4 * kBlock + 0, 0x90, 72, 100}};
  EXPECT_EQ(live, Reference(expected, 8 * kBlock));
  EXPECT_EQ(player.MidiDropped(), 0u);
}

TEST_F(LivePlayerTest, FullRingDropsAndCounts)
{
  LivePlayerSetup setup = UnitSetup();
  setup.liveQueueCapacity = 4;
  LivePlayer player(*mInstance, setup);
  for (int i = 0; i < 6; ++i) player.OnLiveMidi(0, {i, 0x90, static_cast<uint8_t>(60 + i), 100});
  player.OnLiveMidi(7, {0, 0x90, 60, 100});  // no such input: ignored
  EXPECT_EQ(player.MidiDropped(), 2u);
  std::vector<float> left(kBlock), right(kBlock);
  player.RenderBlock(kBlockNs, kBlock, left.data(), right.data());
  player.OnLiveMidi(0, {kBlockNs, 0x80, 60, 0});  // room again after the block took the four
  EXPECT_EQ(player.MidiDropped(), 2u);
}

TEST_F(LivePlayerTest, RecordingHoldsExactlyTheFramesUpToTheLimit)
{
  TempDir dir;
  std::string error;
  std::unique_ptr<orvhost::Recorder> recorder = orvhost::Recorder::Start(dir / "r.wav", kRate, 8 * kBlock, &error);
  ASSERT_TRUE(recorder) << error;
  LivePlayerSetup setup = UnitSetup();
  setup.fileEvents = Song();
  setup.stopAfterFrames = 1000;
  setup.recorder = recorder.get();
  LivePlayer player(*mInstance, setup);
  PlayBlocks(player, 3);
  EXPECT_FALSE(player.Finished());
  const std::vector<float> live = PlayBlocks(player, 2);  // reaches 1280 frames
  EXPECT_TRUE(player.Finished());
  ASSERT_TRUE(recorder->Finish(&error)) << error;
  orvhost::WavContents wav;
  ASSERT_TRUE(orvhost::ReadWav(dir / "r.wav", &wav, &error)) << error;
  EXPECT_EQ(wav.frames, 1000u);
  const std::vector<float> reference = Reference(Song(), 1000);
  for (size_t i = 0; i < 1000; ++i) ASSERT_EQ(wav.samples[2 * i], reference[i]) << i;
}

TEST_F(LivePlayerTest, RecorderCountsWhatItHadNoRoomFor)
{
  TempDir dir;
  std::string error;
  std::unique_ptr<orvhost::Recorder> recorder = orvhost::Recorder::Start(dir / "r.wav", kRate, 100, &error);
  ASSERT_TRUE(recorder) << error;
  std::vector<float> block(kBlock, 0.25f);
  recorder->Push(block.data(), block.data(), kBlock);  // larger than the whole ring
  EXPECT_EQ(recorder->FramesLost(), kBlock);
  EXPECT_FALSE(recorder->Finish(&error));
  EXPECT_NE(error.find("lost 256 frames"), std::string::npos) << error;
}

}  // namespace
