// Allocation failure in the table build: each of the build's reallocations is made to fail in
// turn. Every table must then be released (no pointer left, no allocation kept, nothing leaked),
// the instrument not ready and silent, a reset at the same rate must not retry, and a reset at
// another rate must build everything again.
#include <gtest/gtest.h>

#include <set>
#include <vector>

#include "tests/ToneTestKit.h"
#include "tests/alloc/FailingRealloc.h"

using namespace tone_test;

namespace
{

constexpr double kRate = 44100.0;

// The blocks of every table the instrument holds now.
std::set<void*> TableBlocks(const Orvax* o)
{
  std::set<void*> blocks;
  auto add = [&](void* block) {
    if (block) blocks.insert(block);
  };
  add(o->mStepTbl);
  for (float* table : o->mWaveTbl) add(table);
  add(o->mChatTbl);
  add(o->mClickTbl);
  add(o->mVibTbl);
  add(o->mRenewTbl);
  return blocks;
}

// The number of reallocations a full build makes when every size changes.
int CountBuildReallocs(double firstRate, double secondRate)
{
  Instrument inst;
  if (firstRate > 0.0) inst.ResetAt(firstRate);
  inst.o->SetSampleRate(secondRate);
  failing_realloc::Arm(-1);
  inst.o->ResetSampleRate();
  const int calls = failing_realloc::Disarm();
  EXPECT_TRUE(inst.o->mTablesValid);
  return calls;
}

void ExpectNotReadyAndSilent(Instrument& inst)
{
  ExpectAllTablesReleased(inst.o);
  EXPECT_FALSE(inst.o->mReady);
  for (double v : inst.Render(256)) ASSERT_EQ(v, 0.0);
}

}  // namespace

// Step table, 84 wave tables, leakage, click, vibrato and renewal tables.
TEST(TableAllocFailure, BuildMakesOneReallocationPerTable)
{
  EXPECT_EQ(CountBuildReallocs(0.0, kRate), 89);
  EXPECT_EQ(CountBuildReallocs(kRate, 48000.0), 89);
  EXPECT_EQ(CountBuildReallocs(kRate, kRate), 0);  // unchanged sizes keep their memory
}

TEST(TableAllocFailure, AnyFailedAllocationOfAFirstBuildReleasesEverything)
{
  const int calls = CountBuildReallocs(0.0, kRate);
  for (int failAt = 0; failAt < calls; ++failAt)
  {
    SCOPED_TRACE(testing::Message() << "failing reallocation " << failAt);
    Instrument inst;
    inst.o->SetSampleRate(kRate);
    failing_realloc::Watch({});
    failing_realloc::Arm(failAt);
    inst.o->ResetSampleRate();
    failing_realloc::Disarm();
    EXPECT_TRUE(failing_realloc::Watched().empty()) << "leaked blocks: " << failing_realloc::Watched().size();

    inst.o->Reset();  // same rate: no retry
    ExpectNotReadyAndSilent(inst);
  }
}

// A rebuild at a new rate fails halfway: the tables already resized and the one whose resize
// failed (which keeps its old block) are all released.
TEST(TableAllocFailure, AnyFailedAllocationOfARebuildReleasesEveryBlock)
{
  // Low rates keep the 89 builds short; every size still changes between them.
  const double firstRate = 4000.0, secondRate = 4800.0;
  const int calls = CountBuildReallocs(firstRate, secondRate);
  ASSERT_EQ(calls, 89);
  for (int failAt = 0; failAt < calls; ++failAt)
  {
    SCOPED_TRACE(testing::Message() << "failing reallocation " << failAt);
    Instrument inst(firstRate);
    ASSERT_TRUE(inst.o->mTablesValid);
    inst.o->SetSampleRate(secondRate);
    failing_realloc::Watch(TableBlocks(inst.o));
    failing_realloc::Arm(failAt);
    inst.o->Reset();
    failing_realloc::Disarm();
    EXPECT_TRUE(failing_realloc::Watched().empty()) << "leaked blocks: " << failing_realloc::Watched().size();
    ExpectNotReadyAndSilent(inst);
  }
}

TEST(TableAllocFailure, ResetAtAnotherRateRecovers)
{
  for (int failAt : {0, 1, 84, 85, 88})
  {
    SCOPED_TRACE(testing::Message() << "failing reallocation " << failAt);
    Instrument inst;
    inst.o->SetSampleRate(kRate);
    failing_realloc::Arm(failAt);
    inst.o->Reset();
    failing_realloc::Disarm();
    ExpectNotReadyAndSilent(inst);

    inst.ResetAt(kRate);  // the rate the failed build was for: nothing is tried again
    ExpectNotReadyAndSilent(inst);

    inst.ResetAt(48000.0);
    EXPECT_TRUE(inst.o->mTablesValid);
    EXPECT_EQ(inst.o->mReady, inst.o->mMidiQueue.Capacity() != 0);
    EXPECT_EQ(inst.o->mChatLen, static_cast<int>(3.141592653589793 * 48000.0));
    for (int g = 0; g < kNumGenerators; ++g) ASSERT_NE(inst.o->mWaveTbl[g], nullptr);
  }
}
