// Table renewal through real threads: the test thread renders blocks as the host's render thread
// would and changes tunings as the host does; the worker is the instrument's own. Each cycle is
// checked for its order of installs and, at its end, against a fresh full table build.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>
#include <tuple>
#include <vector>

#include "tests/RenewalTestKit.h"

using namespace renewal_test;

namespace
{

class Renewal : public ::testing::Test
{
protected:
  explicit Renewal(double rate = kFastRate) : rate(rate) {}
  void SetUp() override
  {
    StartInstrument(o, rate);
    r.Render(o, 64);  // audio has started: tuning changes now go to the worker
  }

  const double rate;
  std::unique_ptr<IPlugAU> plug = NewPlug();
  Orvax* o = AsOrvax(plug);
  BlockRenderer r;
};

// ---- the debounce ------------------------------------------------------------------------------

class RenewalCountdown : public Renewal, public ::testing::WithParamInterface<int>
{
protected:
  RenewalCountdown() : Renewal(kRate) {}
};

TEST_P(RenewalCountdown, FirstJobWaitsForATenthOfASecondInWholeBlocks)
{
  const int n = GetParam();
  int lensBefore[kNumGenerators];
  std::memcpy(lensBefore, o->mWaveLen, sizeof lensBefore);

  Tune(o, 2, 30.0);
  ASSERT_EQ(o->mRenewDelay, kDelay44k);
  ASSERT_EQ(o->mRenewCountdown, kDelay44k);

  // The step acts in the first block that starts with the countdown at 0 or below.
  const int countingBlocks = (kDelay44k + n - 1) / n;
  for (int b = 0; b < countingBlocks; ++b)
  {
    r.Render(o, n);
    ASSERT_EQ(o->mRenewState.load(), kRenewIdle) << "a job was handed out in counting block " << b;
  }
  EXPECT_EQ(o->mRenewCountdown, kDelay44k - countingBlocks * n);
  EXPECT_EQ(std::memcmp(lensBefore, o->mWaveLen, sizeof lensBefore), 0) << "a table changed during the countdown";

  r.Render(o, n);
  EXPECT_NE(o->mRenewState.load(), kRenewIdle);
  EXPECT_EQ(o->mRenewJob, 2);
}

INSTANTIATE_TEST_SUITE_P(BlockSizes, RenewalCountdown, ::testing::Values(1, 64, 441, 1000, 1024));

// ---- one cycle ---------------------------------------------------------------------------------

class RenewalOneChange : public Renewal, public ::testing::WithParamInterface<bool>
{
protected:
  RenewalOneChange() : Renewal(kRate) {}
};

TEST_P(RenewalOneChange, RenewsTheSemitoneLowestFirstThenTheLeakage)
{
  const bool noteHeld = GetParam();
  if (noteHeld)
  {
    IMidiMsg on(0, 0x90, 60, 100);
    o->ProcessMidiMsg(&on);
    r.Render(o, 64);
    ASSERT_FALSE(o->mSilent.load());
  }

  Tune(o, 2, 30.0);
  EXPECT_NE(o->mRenewThread, nullptr);
  EXPECT_EQ(QueueOf(o), GeneratorsOf(2));
  EXPECT_FALSE(o->mRenewIdle.load());

  EXPECT_EQ(RunCycle(o, r), Concat(GeneratorsOf(2), {kChat}));
  ExpectTablesOfFreshBuild(o, kRate);
  ExpectRenewalAtRest(o, true);

  // The cycle is over: the render loop no longer runs the step (the countdown stays).
  o->mRenewCountdown = 1000;
  r.Render(o, 64);
  EXPECT_EQ(o->mRenewCountdown, 1000);
}

INSTANTIATE_TEST_SUITE_P(SilentOrPlaying, RenewalOneChange, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool>& info) { return info.param ? "NoteHeld" : "Silent"; });

TEST_F(Renewal, TablesAfterSeveralChangesEqualAFreshBuild)
{
  // The ends of the range, a top-octave duty change in both directions, a fractional value.
  Tune(o, 0, -50.0);
  Tune(o, 11, 50.0);
  Tune(o, 6, 12.3);
  Tune(o, 9, -0.1);
  EXPECT_EQ(
      RunCycle(o, r),
      Concat(Concat(Concat(Concat(GeneratorsOf(0), GeneratorsOf(11)), GeneratorsOf(6)), GeneratorsOf(9)), {kChat}));
  ExpectTablesOfFreshBuild(o, rate);
}

TEST_F(Renewal, RequestedGeneratorIsQueuedOnceAndEndsWithTheLeakage)
{
  {
    std::lock_guard<std::recursive_mutex> lock(o->mRenewLock);
    EXPECT_TRUE(o->RenewWaveTbl(40));
    EXPECT_TRUE(o->RenewWaveTbl(40));
  }
  EXPECT_EQ(QueueOf(o), std::vector<int>{40});
  EXPECT_EQ(RunCycle(o, r), (std::vector<int>{40, kChat}));
  ExpectTablesOfFreshBuild(o, rate);
}

TEST_F(Renewal, JobTooLargeForTheScratchTableIsNeitherBuiltNorInstalled)
{
  const std::vector<float> wave0(o->mWaveTbl[0], o->mWaveTbl[0] + o->mWaveCap[0]);
  const std::vector<float> chat(o->mChatTbl, o->mChatTbl + o->mChatLen);
  const int len0 = o->mWaveLen[0];
  const int realCap = o->mRenewCap;
  {
    std::lock_guard<std::recursive_mutex> lock(o->mRenewLock);
    o->mRenewCap = o->mWaveCap[0] - 1;  // the lowest generator and the leakage no longer fit
    EXPECT_TRUE(o->RenewWaveTbl(0));
  }
  EXPECT_EQ(RunCycle(o, r), (std::vector<int>{0, kChat}));
  EXPECT_EQ(o->mWaveLen[0], len0);
  EXPECT_TRUE(std::equal(wave0.begin(), wave0.end(), o->mWaveTbl[0]));
  EXPECT_TRUE(std::equal(chat.begin(), chat.end(), o->mChatTbl));
  std::lock_guard<std::recursive_mutex> lock(o->mRenewLock);
  o->mRenewCap = realCap;
}

TEST_F(Renewal, GeneratorOutsideTheRangeIsRefused)
{
  std::lock_guard<std::recursive_mutex> lock(o->mRenewLock);
  for (int g : {-1, int{kNumGenerators}, 127, -128}) EXPECT_FALSE(o->RenewWaveTbl(g)) << g;
  ExpectRenewalAtRest(o, true);
}

TEST(RenewalBeforeTables, RequestIsRefusedWithoutStartingAWorker)
{
  auto plug = NewPlug();
  Orvax* o = AsOrvax(plug);
  o->OnParamReset();
  std::lock_guard<std::recursive_mutex> lock(o->mRenewLock);
  EXPECT_FALSE(o->RenewWaveTbl(5));
  ExpectRenewalAtRest(o, false);
}

TEST_F(Renewal, QCOffRequestsNothing)
{
  SetParam(o, kQCParam, 0.0);
  Tune(o, 2, 30.0);
  r.Render(o, 64);
  ExpectRenewalAtRest(o, true);

  // Switching "QC" on renews the semitone whose tables were built for another tuning.
  SetParam(o, kQCParam, 1.0);
  EXPECT_EQ(QueueOf(o), GeneratorsOf(2));
  EXPECT_EQ(RunCycle(o, r), Concat(GeneratorsOf(2), {kChat}));
  ExpectTablesOfFreshBuild(o, rate);
}

// ---- changes during a cycle ----------------------------------------------------------------------

// When the second change of the same semitone arrives.
enum class SecondChangeAt
{
  kJustHandedOut,  // the worker is (most likely) building the head
  kResultWaiting,  // the head's finished table waits to be installed
  kAfterTwoInstalled
};

class RenewalSecondChange : public Renewal, public ::testing::WithParamInterface<SecondChangeAt>
{
};

std::string SecondChangeName(const ::testing::TestParamInfo<SecondChangeAt>& info)
{
  static const char* const kNames[] = {"JustHandedOut", "ResultWaiting", "AfterTwoInstalled"};
  return kNames[static_cast<int>(info.param)];
}

TEST_P(RenewalSecondChange, AbortsTheOldBuildAndRebuildsOnce)
{
  Tune(o, 2, 30.0);
  std::vector<int> installed;
  std::vector<int> expected;
  switch (GetParam())
  {
    case SecondChangeAt::kJustHandedOut:
      installed = RunUntilHandedOut(o, r, 2);
      expected = Concat(GeneratorsOf(2), {kChat});
      break;
    case SecondChangeAt::kResultWaiting:
      installed = RunUntilHandedOut(o, r, 2);
      WaitForResult(o);
      ASSERT_EQ(o->mRenewState.load(), kRenewDone);
      expected = Concat(GeneratorsOf(2), {kChat});
      break;
    case SecondChangeAt::kAfterTwoInstalled:
      installed = RunUntilHandedOut(o, r, 26);
      // 2 and 14 are installed for +30 cents and queue again behind the waiting ones.
      expected = {26, 38, 50, 62, 74, 2, 14, kChat};
      break;
  }

  Tune(o, 2, -20.0);
  EXPECT_EQ(o->mRenewState.load(), kRenewIdle) << "the build for the old tuning must be dropped";
  EXPECT_EQ(o->mRenewCountdown, kFastDelay);
  EXPECT_EQ(QueueOf(o), std::vector<int>(expected.begin(), expected.end() - 1)) << "queued twice or lost";

  const std::vector<int> rest = RunCycle(o, r);
  EXPECT_EQ(rest, expected);
  ExpectTablesOfFreshBuild(o, rate);
}

INSTANTIATE_TEST_SUITE_P(Moments, RenewalSecondChange,
                         ::testing::Values(SecondChangeAt::kJustHandedOut, SecondChangeAt::kResultWaiting,
                                           SecondChangeAt::kAfterTwoInstalled),
                         SecondChangeName);

// The second change executed inside a block (a program change to preset 1, every tuning at 0
// cents), on the render thread, while semitone 2's lowest generator or the leakage table is
// being built: the render thread does not wait for the worker; the outdated result is thrown
// away when it arrives, and the cycle ends with the tables of a fresh build.
class RenewalChangeInABlock : public Renewal, public ::testing::WithParamInterface<int>
{
};

TEST_P(RenewalChangeInABlock, OutdatedBuildIsThrownAwayAndTheTablesEndFresh)
{
  Tune(o, 2, 30.0);
  RunUntilHandedOut(o, r, GetParam());
  IMidiMsg programChange(0, 0xC0, 1, 0);
  o->ProcessMidiMsg(&programChange);
  r.Render(o, 64);
  ASSERT_EQ(o->GetParam(kTuneCParam + 2)->Value(), 0.0);
  EXPECT_TRUE(o->mRenewOutdated || o->mRenewState.load() == kRenewIdle);
  EXPECT_EQ(RunCycle(o, r), Concat(GeneratorsOf(2), {kChat}));
  EXPECT_FALSE(o->mRenewOutdated);
  ExpectTablesOfFreshBuild(o, rate);
}

INSTANTIATE_TEST_SUITE_P(Jobs, RenewalChangeInABlock, ::testing::Values(2, int{kChat}),
                         [](const ::testing::TestParamInfo<int>& info) {
                           return info.param == kChat ? std::string("Leakage") : std::string("LowestGenerator");
                         });

// A change during the leakage build: (semitone changed, wait until the leakage result waits).
class RenewalChangeDuringLeakage : public Renewal, public ::testing::WithParamInterface<std::tuple<int, bool>>
{
};

TEST_P(RenewalChangeDuringLeakage, LeakageIsDroppedAndComesAgainAtTheEnd)
{
  const int semitone = std::get<0>(GetParam());
  const bool resultWaiting = std::get<1>(GetParam());

  Tune(o, 2, 30.0);
  EXPECT_EQ(RunUntilHandedOut(o, r, kChat), GeneratorsOf(2));
  if (resultWaiting)
  {
    WaitForResult(o);
    ASSERT_EQ(o->mRenewState.load(), kRenewDone);
  }
  const std::vector<float> oldChat(o->mChatTbl, o->mChatTbl + o->mChatLen);

  Tune(o, semitone, -35.0);
  EXPECT_EQ(o->mRenewState.load(), kRenewIdle) << "the leakage build from the old tables must be dropped";
  EXPECT_EQ(QueueOf(o), GeneratorsOf(semitone));

  EXPECT_EQ(RunUntilHandedOut(o, r, kChat), GeneratorsOf(semitone));
  EXPECT_TRUE(std::equal(oldChat.begin(), oldChat.end(), o->mChatTbl)) << "a dropped leakage table was installed";
  EXPECT_EQ(RunCycle(o, r), std::vector<int>{kChat});
  ExpectTablesOfFreshBuild(o, rate);
}

INSTANTIATE_TEST_SUITE_P(SameOrOtherSemitone, RenewalChangeDuringLeakage,
                         ::testing::Combine(::testing::Values(2, 7), ::testing::Bool()),
                         [](const ::testing::TestParamInfo<std::tuple<int, bool>>& info) {
                           return std::string(std::get<0>(info.param) == 2 ? "Same" : "Other") +
                                  (std::get<1>(info.param) ? "ResultWaiting" : "JustHandedOut");
                         });

TEST_F(Renewal, OtherSemitoneJoinsTheQueueWithoutDisturbingTheBuild)
{
  Tune(o, 2, 30.0);
  RunUntilHandedOut(o, r, 2);
  Tune(o, 5, 20.0);
  const int state = o->mRenewState.load();
  EXPECT_TRUE(state == kRenewWork || state == kRenewDone) << state;
  EXPECT_EQ(o->mRenewJob, 2);
  EXPECT_EQ(QueueOf(o), Concat(GeneratorsOf(2), GeneratorsOf(5)));
  EXPECT_EQ(o->mRenewCountdown, kFastDelay);

  EXPECT_EQ(RunCycle(o, r), Concat(Concat(GeneratorsOf(2), GeneratorsOf(5)), {kChat}));
  ExpectTablesOfFreshBuild(o, rate);
}

TEST_F(Renewal, WaitingGeneratorChangedAgainKeepsItsPlace)
{
  Tune(o, 2, 30.0);
  Tune(o, 5, 20.0);
  EXPECT_EQ(RunUntilHandedOut(o, r, 14), std::vector<int>{2});
  Tune(o, 5, -10.0);  // 5's generators wait; they read the new tuning when their builds start
  EXPECT_NE(o->mRenewState.load(), kRenewIdle) << "the build of 14 must not be disturbed";
  EXPECT_EQ(QueueOf(o), Concat({14, 26, 38, 50, 62, 74}, GeneratorsOf(5)));
  EXPECT_EQ(o->mRenewCountdown, kFastDelay);

  EXPECT_EQ(RunCycle(o, r), Concat(Concat({14, 26, 38, 50, 62, 74}, GeneratorsOf(5)), {kChat}));
  ExpectTablesOfFreshBuild(o, rate);
}

TEST_F(Renewal, FullTableBuildDropsPendingRenewalsAndKeepsTheWorker)
{
  Tune(o, 2, 30.0);
  EXPECT_EQ(RunUntilHandedOut(o, r, 26), (std::vector<int>{2, 14}));
  const HANDLE worker = o->mRenewThread;
  {
    WDL_MutexLock lock(&o->mMutex);
    o->SetSampleRate(24000.0);
    o->Reset();
  }
  ExpectRenewalAtRest(o, true);
  EXPECT_EQ(o->mRenewThread, worker);
  EXPECT_EQ(o->mRenewDelay, 2400);
  for (int b = 0; b < 100; ++b) r.Render(o, 64);
  EXPECT_EQ(o->mRenewState.load(), kRenewIdle);
  ExpectTablesOfFreshBuild(o, 24000.0);

  // The same worker serves the next cycle.
  Tune(o, 3, -40.0);
  EXPECT_EQ(o->mRenewThread, worker);
  EXPECT_EQ(RunCycle(o, r), Concat(GeneratorsOf(3), {kChat}));
  ExpectTablesOfFreshBuild(o, 24000.0);
}

TEST_F(Renewal, BusyRenewalLockSkipsTheWholeStep)
{
  Tune(o, 2, 30.0);

  RenewLockHolder holder(o);
  r.Render(o, 64);
  EXPECT_EQ(o->mRenewCountdown, kFastDelay) << "the countdown ran while a requester held the lock";
  holder.Release();

  r.Render(o, 64);
  EXPECT_EQ(o->mRenewCountdown, kFastDelay - 64);
}

// ---- stopping ------------------------------------------------------------------------------------

enum class StopWhen
{
  kNoWorker,
  kWorkerIdle,
  kBuilding,  // the long leakage build has just been handed out
  kResultWaiting
};

class RenewalStop : public Renewal, public ::testing::WithParamInterface<StopWhen>
{
};

std::string StopName(const ::testing::TestParamInfo<StopWhen>& info)
{
  static const char* const kNames[] = {"NoWorker", "WorkerIdle", "Building", "ResultWaiting"};
  return kNames[static_cast<int>(info.param)];
}

TEST_P(RenewalStop, EndsTheWorkerAndLeavesNothingPending)
{
  switch (GetParam())
  {
    case StopWhen::kNoWorker:
      break;
    case StopWhen::kWorkerIdle:
      Tune(o, 2, 30.0);
      RunCycle(o, r);
      break;
    case StopWhen::kBuilding:
      Tune(o, 2, 30.0);
      RunUntilHandedOut(o, r, kChat);
      break;
    case StopWhen::kResultWaiting:
      Tune(o, 2, 30.0);
      RunUntilHandedOut(o, r, 38);
      WaitForResult(o);
      ASSERT_EQ(o->mRenewState.load(), kRenewDone);
      break;
  }
  {
    // As the failure path of the full table build does: with the renewal lock already held.
    std::lock_guard<std::recursive_mutex> lock(o->mRenewLock);
    o->KillRenewThread();
  }
  ExpectRenewalAtRest(o, false);
  r.Render(o, 64);
  ExpectRenewalAtRest(o, false);

  // A later request starts a fresh worker that runs normally.
  Tune(o, 9, 15.0);
  EXPECT_NE(o->mRenewThread, nullptr);
  EXPECT_EQ(RunCycle(o, r), Concat(GeneratorsOf(9), {kChat}));
}

INSTANTIATE_TEST_SUITE_P(States, RenewalStop,
                         ::testing::Values(StopWhen::kNoWorker, StopWhen::kWorkerIdle, StopWhen::kBuilding,
                                           StopWhen::kResultWaiting),
                         StopName);

TEST(RenewalDestroy, InstanceWithABusyWorkerIsDestroyed)
{
  auto plug = NewPlug();
  Orvax* o = AsOrvax(plug);
  StartInstrument(o, kFastRate);
  BlockRenderer r;
  r.Render(o, 64);
  Tune(o, 2, 30.0);
  RunUntilHandedOut(o, r, kChat);
  plug.reset();  // the destructor stops the worker before it frees the tables
}

// ---- everything at once --------------------------------------------------------------------------

// One thread sweeps tunings (switching "QC" off and on now and then), one renders with a note
// held, one resets (twice at a new rate). At the end every table must be what a fresh build at
// the final tunings makes: no renewal lost, none installed from an outdated build.
TEST(RenewalStress, SweepRenderAndResetTogether)
{
  auto plug = NewPlug();
  Orvax* o = AsOrvax(plug);
  StartInstrument(o, kFastRate);
  BlockRenderer r;
  r.Render(o, 256);
  IMidiMsg on(0, 0x90, 64, 90);
  o->ProcessMidiMsg(&on);

  std::atomic<int> running{2};
  std::thread sweeper([&] {
    for (int i = 0; i < 240; ++i)
    {
      if (i % 40 == 20) SetParam(o, kQCParam, 0.0);
      if (i % 40 == 30) SetParam(o, kQCParam, 1.0);
      Tune(o, (i * 5) % kNumSemitones, static_cast<double>((i * 37) % 101 - 50));
      // Bursts of changes with pauses of a few debounce periods, so that cycles start and are
      // cut short at every stage.
      // One long pause lets a cycle run to its end meanwhile.
      const int pauseUs = i == 120 ? 200000 : i % 6 == 5 ? 3000 + (i % 5) * 2500 : 300;
      std::this_thread::sleep_for(std::chrono::microseconds(pauseUs));
    }
    SetParam(o, kQCParam, 1.0);
    --running;
  });
  std::thread resetter([&] {
    for (double rate : {kFastRate, 24000.0, 24000.0, 24000.0, kFastRate, kFastRate})
    {
      std::this_thread::sleep_for(std::chrono::milliseconds(30));
      WDL_MutexLock lock(&o->mMutex);
      o->SetSampleRate(rate);
      o->Reset();
    }
    --running;
  });
  while (running.load() > 0)
  {
    r.Render(o, 256);
    std::this_thread::sleep_for(std::chrono::microseconds(200));
  }
  sweeper.join();
  resetter.join();

  RunCycle(o, r, 256);
  ExpectRenewalAtRest(o, true);
  ExpectTablesOfFreshBuild(o, kFastRate);
}

}  // namespace
