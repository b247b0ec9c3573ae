// What stays the same whatever block size a host renders in, through the built bundle as a host
// drives it. While the instrument sounds, every block size gives the same samples bit for bit.
// Once the keys are released and the output has decayed to nothing, the instrument goes idle;
// it notices that sample by sample but takes its idle path only from the next block on, so the
// rest of that block still carries the decayed filters (below the silence level) where a
// smaller block already writes exact zeros. What idle blocks leave behind (the generator
// phases advanced a block at a time, the leakage restarted at a block's end) differs with the
// block size too, so a note after an idle stretch may start at other phases; that is left
// alone here.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "host/Host.h"

namespace
{

constexpr double kRate = 8000.0;
constexpr UInt32 kMaxBlock = 8192;
// The level at or below which the output stage lets the instrument go idle.
constexpr double kSilenceLevel = 2.220446049250313e-16;

// A chord from the first sample, a note, a drawbar and the volume moved by controller, all keys
// released; then a long quiet stretch in which the instrument goes idle, and a later note.
constexpr uint64_t kLastRelease = 3300;
constexpr uint64_t kLaterNote = 36000;
constexpr uint64_t kFrames = 40000;

std::vector<orvhost::TimedMidi> Session()
{
  return {{0, 0x90, 60, 100},   {0, 0x90, 64, 100},          {0, 0x90, 67, 100},         {500, 0x90, 72, 127},
          {1201, 0xB0, 13, 70}, {1501, 0xB0, 7, 40},         {3000, 0x80, 60, 64},       {3000, 0x80, 64, 64},
          {3000, 0x80, 67, 64}, {kLastRelease, 0x80, 72, 0}, {kLaterNote, 0x90, 76, 100}};
}

bool SameBits(float a, float b) { return std::memcmp(&a, &b, sizeof a) == 0; }

// The session rendered by a fresh instance in blocks of `block` frames.
orvhost::RenderResult RenderSession(const orvhost::Bundle& bundle, UInt32 block)
{
  orvhost::RenderResult result;
  OSStatus status = noErr;
  std::unique_ptr<orvhost::Instance> instance = orvhost::Instance::Open(bundle, &status);
  EXPECT_TRUE(instance) << status;
  if (!instance) return result;
  EXPECT_EQ(instance->SetMaxFrames(kMaxBlock), noErr);
  EXPECT_EQ(instance->SetSampleRate(kRate), noErr);
  EXPECT_EQ(instance->Initialize(), noErr);
  EXPECT_EQ(instance->Reset(), noErr);
  EXPECT_EQ(orvhost::RenderEvents(*instance, Session(), kFrames, block, &result), noErr);
  return result;
}

TEST(BlockSizeIndependence, SameSamplesUntilIdleAndOnlySilenceDiffersUpToTheNextNote)
{
  std::string error;
  std::unique_ptr<orvhost::Bundle> bundle = orvhost::Bundle::Open(ORVAX_BUNDLE_DIR, &error);
  ASSERT_TRUE(bundle) << error;

  const orvhost::RenderResult reference = RenderSession(*bundle, 64);
  ASSERT_EQ(reference.left.size(), kFrames);
  // Where the reference falls silent for good before the later note.
  uint64_t quietFrom = kLaterNote;
  while (quietFrom > kLastRelease && std::fabs(reference.left[quietFrom - 1]) <= kSilenceLevel) --quietFrom;
  ASSERT_GT(quietFrom, kLastRelease);
  ASSERT_LT(quietFrom + kMaxBlock, kLaterNote) << "the quiet stretch must hold a whole idle block of every size";

  for (UInt32 block : {1u, 2u, 7u, 64u, 137u, 512u, 4096u, 8192u})
  {
    SCOPED_TRACE("blocks of " + std::to_string(block));
    const orvhost::RenderResult result = RenderSession(*bundle, block);
    ASSERT_EQ(result.left.size(), kFrames);
    uint64_t firstDifference = quietFrom;
    for (uint64_t i = 0; i < quietFrom && firstDifference == quietFrom; ++i)
      if (!SameBits(result.left[i], reference.left[i]) || !SameBits(result.right[i], reference.right[i]))
        firstDifference = i;
    EXPECT_EQ(firstDifference, quietFrom) << "the samples differ while the instrument sounds";

    bool idle = false;  // an exact zero: an idle block
    bool quiet = true;
    for (uint64_t i = quietFrom; i < kLaterNote; ++i)
    {
      idle = idle || result.left[i] == 0.0f;
      quiet = quiet && std::fabs(result.left[i]) <= kSilenceLevel && std::fabs(result.right[i]) <= kSilenceLevel;
    }
    EXPECT_TRUE(idle) << "the instrument never went idle";
    EXPECT_TRUE(quiet) << "a sample of the quiet stretch lies above the silence level";
  }
}

}  // namespace
