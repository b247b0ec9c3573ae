// The host library's WAV writer and block player as the tools use them: writes buffered however
// small the blocks, the file appearing at its path only when closed (an abandoned writer leaves
// the earlier file), and the sink fed in runs of whole blocks.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "host/Host.h"
#include "host/WavFile.h"
#include "tests/TempDir.h"

namespace
{

// This process's count of write system calls so far; -1 when the kernel does not tell.
long WriteCalls()
{
  std::ifstream io("/proc/self/io");
  std::string key;
  long value = -1;
  while (io >> key >> value)
    if (key == "syscw:") return value;
  return -1;
}

TEST(WavWriter, OneFrameAtATimeStillWritesInLargePieces)
{
  TempDir dir;
  constexpr int kFrames = 20000;
  const long before = WriteCalls();
  if (before < 0) GTEST_SKIP() << "no write count in /proc/self/io";
  std::string error;
  std::unique_ptr<orvhost::WavWriter> writer =
      orvhost::WavWriter::Create(dir / "x.wav", 44100, orvhost::WavSampleFormat::kFloat32, &error);
  ASSERT_TRUE(writer) << error;
  for (int i = 0; i < kFrames; ++i)
  {
    const float left = static_cast<float>(i) / kFrames, right = -left;
    ASSERT_TRUE(writer->Write(&left, &right, 1));
  }
  ASSERT_TRUE(writer->Close(&error)) << error;
  EXPECT_LT(WriteCalls() - before, 20);

  orvhost::WavContents wav;
  ASSERT_TRUE(orvhost::ReadWav(dir / "x.wav", &wav, &error)) << error;
  ASSERT_EQ(wav.frames, static_cast<uint64_t>(kFrames));
  EXPECT_EQ(wav.samples[2 * 12345], 12345.0f / kFrames);
  EXPECT_EQ(wav.samples[2 * 12345 + 1], -12345.0f / kFrames);
}

// Until Close the audio goes to a hidden file beside the target; a writer dropped without Close
// removes it and leaves what was at the path.
TEST(WavWriter, TheFileAppearsAtItsPathOnlyWhenClosed)
{
  TempDir dir;
  dir.Write("x.wav", std::string("earlier"));
  const float silence[64] = {};
  for (bool close : {false, true})
  {
    SCOPED_TRACE(close);
    std::string error;
    std::unique_ptr<orvhost::WavWriter> writer =
        orvhost::WavWriter::Create(dir / "x.wav", 8000, orvhost::WavSampleFormat::kPcm16, &error);
    ASSERT_TRUE(writer) << error;
    ASSERT_TRUE(writer->Write(silence, silence, 64));
    const std::string temporary = writer->TemporaryPath();
    EXPECT_EQ(std::filesystem::path(temporary).parent_path(), std::filesystem::path(dir.Path()));
    EXPECT_TRUE(std::filesystem::exists(temporary));
    EXPECT_EQ(ReadFileText(dir / "x.wav"), "earlier");
    if (close)
    {
      ASSERT_TRUE(writer->Close(&error)) << error;
    }
    writer.reset();
    EXPECT_FALSE(std::filesystem::exists(temporary));
    EXPECT_EQ(ReadFileText(dir / "x.wav") == "earlier", !close);
  }
}

// The sink gets runs of whole blocks of about 4096 frames (one block when blocks are larger).
// (That the audio stays the same at every block size is checked through the tool, one process
// per render: instances in one process share the random generator.)
TEST(WavWriter, StreamEventsFeedsTheSinkInRunsOfWholeBlocks)
{
  std::string error;
  std::unique_ptr<orvhost::Bundle> bundle = orvhost::Bundle::Open(ORVAX_BUNDLE_DIR, &error);
  ASSERT_TRUE(bundle) << error;
  struct Case
  {
    UInt32 block;
    std::vector<UInt32> pieces;
  };
  const Case cases[] = {
      {1, {4096, 4096, 1808}},          {7, {4095, 4095, 1810}}, {512, {4096, 4096, 1808}},
      {3000, {3000, 3000, 3000, 1000}}, {8192, {8192, 1808}},
  };
  const std::vector<orvhost::TimedMidi> events = {{0, 0x90, 60, 100}, {3333, 0x80, 60, 0}};
  for (const Case& c : cases)
  {
    SCOPED_TRACE(c.block);
    std::unique_ptr<orvhost::Instance> instance = orvhost::Instance::Open(*bundle);
    ASSERT_TRUE(instance);
    ASSERT_EQ(instance->SetMaxFrames(8192), noErr);
    ASSERT_EQ(instance->Initialize(), noErr);
    std::vector<UInt32> pieces;
    auto sink = [&pieces](const float*, const float*, UInt32 nFrames) {
      pieces.push_back(nFrames);
      return true;
    };
    double cpuSeconds = 0.0;
    ASSERT_EQ(orvhost::StreamEvents(*instance, events, 10000, c.block, sink, &cpuSeconds, true), noErr);
    EXPECT_EQ(pieces, c.pieces);
    EXPECT_GT(cpuSeconds, 0.0);
  }
}

}  // namespace
