// Table renewal when the worker thread cannot be started. This binary is linked with
// -Wl,--wrap=CreateThread: every CreateThread call of the instrument lands in the wrapper
// below, which counts it and fails it while refusal is switched on.
#include <gtest/gtest.h>

#include <atomic>

#include "tests/RenewalTestKit.h"

using namespace renewal_test;

extern "C" HANDLE __real_CreateThread(void* securityAttributes, size_t stackSize, LPTHREAD_START_ROUTINE proc,
                                      void* param, DWORD flags, DWORD* threadId);

namespace
{
std::atomic<bool> gRefuseThreads{false};
std::atomic<int> gThreadStarts{0};
}  // namespace

extern "C" HANDLE __wrap_CreateThread(void* securityAttributes, size_t stackSize, LPTHREAD_START_ROUTINE proc,
                                      void* param, DWORD flags, DWORD* threadId)
{
  ++gThreadStarts;
  if (gRefuseThreads.load()) return nullptr;
  return __real_CreateThread(securityAttributes, stackSize, proc, param, flags, threadId);
}

namespace
{

class RenewalStartFailure : public ::testing::Test
{
protected:
  void SetUp() override
  {
    gRefuseThreads = false;
    gThreadStarts = 0;
    StartInstrument(o, kFastRate);
    r.Render(o, 64);
    ASSERT_EQ(gThreadStarts.load(), 0) << "no thread before the first renewal";
    gRefuseThreads = true;
  }
  void TearDown() override { gRefuseThreads = false; }

  std::unique_ptr<IPlugAU> plug = NewPlug();
  Orvax* o = AsOrvax(plug);
  BlockRenderer r;
};

TEST_F(RenewalStartFailure, RequestQueuesNothingAndTheNextOneRetries)
{
  {
    std::lock_guard<std::recursive_mutex> lock(o->mRenewLock);
    EXPECT_FALSE(o->RenewWaveTbl(3));
    EXPECT_EQ(gThreadStarts.load(), 1);
    ExpectRenewalAtRest(o, false);

    EXPECT_FALSE(o->RenewWaveTbl(3));
    EXPECT_EQ(gThreadStarts.load(), 2) << "the next request must try again";
    ExpectRenewalAtRest(o, false);

    gRefuseThreads = false;
    EXPECT_TRUE(o->RenewWaveTbl(3));
    EXPECT_EQ(gThreadStarts.load(), 3);
  }
  EXPECT_NE(o->mRenewThread, nullptr);
  EXPECT_EQ(QueueOf(o), std::vector<int>{3});
  EXPECT_EQ(RunCycle(o, r), (std::vector<int>{3, kChat}));
}

TEST_F(RenewalStartFailure, TuningChangeKeepsTheOldTablesAndIsRenewedLater)
{
  const double appliedBefore = o->mTuneApplied[2];
  Tune(o, 2, 30.0);
  EXPECT_GE(gThreadStarts.load(), 1);
  ExpectRenewalAtRest(o, false);
  EXPECT_EQ(o->mTuneApplied[2], appliedBefore) << "the tables were not renewed for the new tuning";
  EXPECT_EQ(o->mPhaseInc[2], o->mTune[2] * o->mSamplePeriod) << "the pitch follows at once all the same";
  for (int b = 0; b < 100; ++b) r.Render(o, 64);
  ExpectRenewalAtRest(o, false);

  // Once threads start again, switching "QC" on renews the semitone left behind.
  gRefuseThreads = false;
  SetParam(o, kQCParam, 0.0);
  SetParam(o, kQCParam, 1.0);
  EXPECT_NE(o->mRenewThread, nullptr);
  EXPECT_EQ(QueueOf(o), GeneratorsOf(2));
  EXPECT_EQ(RunCycle(o, r), Concat(GeneratorsOf(2), {kChat}));
  ExpectTablesOfFreshBuild(o, kFastRate);
}

TEST_F(RenewalStartFailure, NextTuningChangeStartsTheWorker)
{
  Tune(o, 4, 25.0);
  ExpectRenewalAtRest(o, false);

  gRefuseThreads = false;
  Tune(o, 4, 26.0);
  EXPECT_NE(o->mRenewThread, nullptr);
  EXPECT_EQ(RunCycle(o, r), Concat(GeneratorsOf(4), {kChat}));
  ExpectTablesOfFreshBuild(o, kFastRate);
}

}  // namespace
