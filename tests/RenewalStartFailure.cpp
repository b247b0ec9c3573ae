// Table renewal when the worker thread cannot be started, or starts but stalls. This binary is
// linked with -Wl,--wrap=CreateThread: every CreateThread call of the instrument lands in the
// wrapper below, which counts it, fails it while refusal is switched on, and while stalling is
// switched on starts a worker that never finishes a build and acknowledges an abort only when
// the test allows it.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <future>

#include "tests/RenewalTestKit.h"

using namespace renewal_test;

extern "C" HANDLE __real_CreateThread(void* securityAttributes, size_t stackSize, LPTHREAD_START_ROUTINE proc,
                                      void* param, DWORD flags, DWORD* threadId);

namespace
{
std::atomic<bool> gRefuseThreads{false};
std::atomic<int> gThreadStarts{0};
std::atomic<bool> gStallWorker{false};
std::atomic<bool> gAllowAck{true};
std::atomic<bool> gAllowFinish{false};

// A worker that takes jobs and never finishes one; it acknowledges an abort once allowed, ends
// on quit and, once allowed to finish, reports each job done without building anything (a
// generator job then reports the length it last had, so nothing is installed before a build).
DWORD WINAPI StalledWorker(void* param)
{
  std::atomic<int32_t>& state = static_cast<Orvax*>(param)->mRenewState;
  for (;;)
  {
    int32_t seen = state.load();
    if (seen == kRenewQuit) return 0;
    if (seen == kRenewAbort && gAllowAck.load()) state.compare_exchange_strong(seen, kRenewDone);
    if (seen == kRenewWork && gAllowFinish.load()) state.compare_exchange_strong(seen, kRenewDone);
    Sleep(1);
  }
}
}  // namespace

extern "C" HANDLE __wrap_CreateThread(void* securityAttributes, size_t stackSize, LPTHREAD_START_ROUTINE proc,
                                      void* param, DWORD flags, DWORD* threadId)
{
  ++gThreadStarts;
  if (gRefuseThreads.load()) return nullptr;
  if (gStallWorker.load()) proc = StalledWorker;
  return __real_CreateThread(securityAttributes, stackSize, proc, param, flags, threadId);
}

namespace
{

class RenewalStartFailure : public ::testing::Test
{
protected:
  void SetUp() override
  {
    gRefuseThreads = true;
    gStallWorker = false;
    gAllowAck = true;
    gAllowFinish = false;
    gThreadStarts = 0;
    StartInstrument(o, kFastRate);
    r.Render(o, 64);
    ASSERT_EQ(gThreadStarts.load(), 1) << "the reset that builds the tables starts the worker";
    ASSERT_EQ(o->mRenewThread, nullptr);
  }
  void TearDown() override
  {
    gRefuseThreads = false;
    gAllowAck = true;
    gAllowFinish = true;
  }

  // Queues a program change (to preset 1, which holds every tuning at 0 cents) and renders the
  // block that executes it, as the host's render thread does.
  void RenderProgramChange()
  {
    IMidiMsg msg(0, 0xC0, 1, 0);
    o->ProcessMidiMsg(&msg);
    r.Render(o, 64);
  }

  std::unique_ptr<IPlugAU> plug = NewPlug();
  Orvax* o = AsOrvax(plug);
  BlockRenderer r;
};

TEST_F(RenewalStartFailure, RequestQueuesNothingAndTheNextOneRetries)
{
  {
    std::lock_guard<std::recursive_mutex> lock(o->mRenewLock);
    EXPECT_FALSE(o->RenewWaveTbl(3));
    EXPECT_EQ(gThreadStarts.load(), 2);
    ExpectRenewalAtRest(o, false);

    EXPECT_FALSE(o->RenewWaveTbl(3));
    EXPECT_EQ(gThreadStarts.load(), 3) << "the next request must try again";
    ExpectRenewalAtRest(o, false);

    gRefuseThreads = false;
    EXPECT_TRUE(o->RenewWaveTbl(3));
    EXPECT_EQ(gThreadStarts.load(), 4);
  }
  EXPECT_NE(o->mRenewThread, nullptr);
  EXPECT_EQ(QueueOf(o), std::vector<int>{3});
  EXPECT_EQ(RunCycle(o, r), (std::vector<int>{3, kChat}));
}

TEST_F(RenewalStartFailure, TuningChangeKeepsTheOldTablesAndIsRenewedLater)
{
  const double appliedBefore = o->mTuneApplied[2];
  Tune(o, 2, 30.0);
  EXPECT_GE(gThreadStarts.load(), 2);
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

// A retuning executed inside a block (here by a program change) runs on the render thread, which
// never starts a thread: without a worker it queues nothing, and the semitone is renewed later.
TEST_F(RenewalStartFailure, RenderThreadRequestStartsNoThread)
{
  gRefuseThreads = false;
  Tune(o, 2, 30.0);  // a host thread: starts the worker...
  ASSERT_EQ(gThreadStarts.load(), 2);
  o->KillRenewThread();  // ...which is gone again, as after a failed start
  ASSERT_EQ(o->mRenewThread, nullptr);

  RenderProgramChange();
  EXPECT_EQ(o->GetParam(kTuneCParam + 2)->Value(), 0.0);
  EXPECT_EQ(gThreadStarts.load(), 2) << "the render thread started a thread";
  EXPECT_EQ(o->mRenewThread, nullptr);
  ExpectRenewalAtRest(o, false);
}

// The worker is building semitone 2's lowest generator and does not answer. A program change
// inside a block retunes that semitone: the render thread must neither wait for the worker nor
// start one; the outdated build is thrown away when it arrives. A watchdog, far beyond any
// render, ends a render thread that waits (by letting the worker answer) and fails the test.
TEST_F(RenewalStartFailure, RenderThreadRequestNeverWaitsForABusyWorker)
{
  gRefuseThreads = false;
  gStallWorker = true;
  gAllowAck = false;
  Tune(o, 2, 30.0);
  ASSERT_NE(o->mRenewThread, nullptr);
  const int starts = gThreadStarts.load();
  for (int b = 0; b < 1000 && o->mRenewState.load() != kRenewWork; ++b) r.Render(o, 64);
  ASSERT_EQ(o->mRenewState.load(), kRenewWork);
  ASSERT_EQ(o->mRenewJob, 2);

  std::future<void> block = std::async(std::launch::async, [this] { RenderProgramChange(); });
  const bool waited = block.wait_for(std::chrono::seconds(20)) != std::future_status::ready;
  gAllowAck = true;
  block.get();
  EXPECT_FALSE(waited) << "the render thread waited for the worker";
  EXPECT_EQ(gThreadStarts.load(), starts);
  EXPECT_EQ(o->GetParam(kTuneCParam + 2)->Value(), 0.0);
  EXPECT_EQ(QueueOf(o), GeneratorsOf(2)) << "the outdated generator stays at the head";
  EXPECT_TRUE(o->mRenewOutdated);
}

// The worker takes the first job of a renewal and does not finish it. A live render (the
// host's offline flag clear) goes on rendering block after block without waiting for it; an
// offline render waits in the block that hands the job out until the worker reports it done,
// then renders that block. Watchdogs far beyond any render fail a live render that waits; an
// offline render that does not wait returns while the worker still holds the job.
class StalledWorkerRender : public RenewalStartFailure, public ::testing::WithParamInterface<bool>
{
};

TEST_P(StalledWorkerRender, LiveNeverWaitsOfflineWaitsForTheJobItHandsOut)
{
  const bool offline = GetParam();
  gRefuseThreads = false;
  gStallWorker = true;
  o->SetRenderingOffline(offline);
  Tune(o, 5, -25.0);
  ASSERT_NE(o->mRenewThread, nullptr);
  // The debounce, up to the block that hands the first job out.
  while (o->mRenewCountdown > 0) r.Render(o, 64);
  ASSERT_EQ(o->mRenewState.load(), kRenewIdle);

  std::future<void> blocks = std::async(std::launch::async, [this, offline] {
    for (int b = 0; b < (offline ? 1 : 100); ++b) r.Render(o, 64);
  });
  const bool returned = blocks.wait_for(offline ? std::chrono::milliseconds(200) : std::chrono::milliseconds(20000)) ==
                        std::future_status::ready;
  const int32_t stateWhileStalled = o->mRenewState.load();
  gAllowFinish = true;
  ASSERT_EQ(blocks.wait_for(std::chrono::seconds(60)), std::future_status::ready) << "the render never returned";
  blocks.get();
  EXPECT_EQ(returned, !offline) << (offline ? "the offline render did not wait for the worker"
                                            : "the live render waited for the worker");
  if (!offline)
  {
    EXPECT_EQ(stateWhileStalled, kRenewWork) << "the job stays with the worker";
  }
  EXPECT_EQ(o->mRenewJob, 5);
  if (offline)
  {
    EXPECT_EQ(o->mRenewState.load(), kRenewDone) << "the handed-out job is done before the block ends";
  }
}

INSTANTIATE_TEST_SUITE_P(LiveOrOffline, StalledWorkerRender, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool>& info) { return info.param ? "Offline" : "Live"; });

}  // namespace
