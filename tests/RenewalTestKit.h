// Helpers for the table renewal tests: an instrument set up as a host would (initialise, sample
// rate, reset), a block renderer, tuning changes through the parameter store, a driver that
// renders a whole renewal cycle and records what it installs, and the comparison with a fresh
// full table build. The test thread plays the render thread; the worker is the real one.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <cstring>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "shell/Orvax.h"

namespace renewal_test
{

constexpr double kRate = 44100.0;
constexpr int kDelay44k = 4410;  // trunc(0.1 x 44100 + 0.5)
// The hand-over does not depend on the rate; at a lower one every leakage build (the bulk of a
// cycle and of a full build) is cheaper, which counts under ThreadSanitizer.
constexpr double kFastRate = 22050.0;
constexpr int kFastDelay = 2205;
constexpr int kChat = kRenewChatJob;

inline std::unique_ptr<IPlugAU> NewPlug() { return std::unique_ptr<IPlugAU>(MakePlug()); }
inline Orvax* AsOrvax(const std::unique_ptr<IPlugAU>& p) { return static_cast<Orvax*>(p.get()); }

// The host's initialise (every parameter applied once), the sample rate, the first reset.
inline void StartInstrument(Orvax* o, double rate = kRate)
{
  o->OnParamReset();
  o->SetSampleRate(rate);
  o->Reset();
}

// Sets a parameter as the host does: the value is stored, then OnParamChange applies it.
inline void SetParam(Orvax* o, int paramIdx, double value)
{
  WDL_MutexLock lock(&o->mMutex);
  o->GetParam(paramIdx)->Set(value);
  o->OnParamChange(paramIdx);
}

inline void Tune(Orvax* o, int semitone, double cents) { SetParam(o, kTuneCParam + semitone, cents); }

// The seven generators of a semitone, lowest first.
inline std::vector<int> GeneratorsOf(int semitone)
{
  std::vector<int> g;
  for (int octave = 0; octave < 7; ++octave) g.push_back(semitone + 12 * octave);
  return g;
}

inline std::vector<int> Concat(std::vector<int> a, const std::vector<int>& b)
{
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

inline std::vector<int> QueueOf(const Orvax* o)
{
  return std::vector<int>(o->mRenewQueue, o->mRenewQueue + o->mRenewQueueLen);
}

class BlockRenderer
{
public:
  explicit BlockRenderer(int maxFrames = 4096) : mLeft(maxFrames), mRight(maxFrames) {}
  void Render(Orvax* o, int n)
  {
    double* outs[2] = {mLeft.data(), mRight.data()};
    o->ProcessDoubleReplacing(nullptr, outs, n);
  }
  const std::vector<double>& Left() const { return mLeft; }

private:
  std::vector<double> mLeft, mRight;
};

// Waits while the worker builds (state 1). A hang guard only: the limit is far beyond any
// build, so reaching it means the hand-over is stuck.
inline bool WaitWhileBuilding(const Orvax* o)
{
  const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(120);
  while (o->mRenewState.load() == kRenewWork)
  {
    if (std::chrono::steady_clock::now() > giveUp) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return true;
}

// Renders one block of n; once the countdown has run out it first lets the worker finish, so
// that each such block installs exactly one table. Returns the installed job, or -1.
inline int RenderStep(Orvax* o, BlockRenderer& r, int n)
{
  if (o->mRenewCountdown <= 0)
  {
    EXPECT_TRUE(WaitWhileBuilding(o)) << "worker never answered";
  }
  const int queueLen = o->mRenewQueueLen;
  const int head = queueLen > 0 ? o->mRenewQueue[0] : kChat;
  const bool wasIdle = o->mRenewIdle;
  r.Render(o, n);
  if (wasIdle) return -1;
  if (o->mRenewIdle) return kChat;
  if (o->mRenewQueueLen == queueLen - 1) return head;
  return -1;
}

// Renders until the renewal is idle again and returns the installed jobs in order.
inline std::vector<int> RunCycle(Orvax* o, BlockRenderer& r, int n = 64)
{
  std::vector<int> installed;
  for (int b = 0; b < 200000 && !o->mRenewIdle; ++b)
  {
    const int job = RenderStep(o, r, n);
    if (job >= 0) installed.push_back(job);
  }
  EXPECT_TRUE(o->mRenewIdle.load()) << "renewal cycle did not end";
  return installed;
}

// Renders (installing on the way) until the given job has just been handed to the worker.
// Returns the jobs installed meanwhile; fails the test if the cycle ends first.
inline std::vector<int> RunUntilHandedOut(Orvax* o, BlockRenderer& r, int job, int n = 64)
{
  std::vector<int> installed;
  for (int b = 0; b < 200000 && !o->mRenewIdle; ++b)
  {
    const int done = RenderStep(o, r, n);
    if (done >= 0) installed.push_back(done);
    if (o->mRenewState.load() != kRenewIdle && o->mRenewJob == job) return installed;
  }
  ADD_FAILURE() << "job " << job << " was never handed out";
  return installed;
}

inline void WaitForResult(const Orvax* o) { EXPECT_TRUE(WaitWhileBuilding(o)) << "worker never answered"; }

// A requester on a thread of its own, holding the renewal lock from construction until
// Release() (or destruction).
class RenewLockHolder
{
public:
  explicit RenewLockHolder(Orvax* o)
      : mThread([this, o] {
          std::lock_guard<std::recursive_mutex> renewLock(o->mRenewLock);
          std::unique_lock<std::mutex> lk(mMutex);
          mHeld = true;
          mChanged.notify_all();
          mChanged.wait(lk, [this] { return mRelease; });
        })
  {
    std::unique_lock<std::mutex> lk(mMutex);
    mChanged.wait(lk, [this] { return mHeld; });
  }
  ~RenewLockHolder() { Release(); }

  void Release()
  {
    if (!mThread.joinable()) return;
    {
      std::lock_guard<std::mutex> lk(mMutex);
      mRelease = true;
    }
    mChanged.notify_all();
    mThread.join();
  }

private:
  std::mutex mMutex;
  std::condition_variable mChanged;
  bool mHeld = false, mRelease = false;
  std::thread mThread;  // last: it starts once the fields it uses exist
};

// The renewal as at construction: no worker, nothing pending.
inline void ExpectRenewalAtRest(const Orvax* o, bool workerAlive)
{
  EXPECT_EQ(o->mRenewThread != nullptr, workerAlive);
  EXPECT_EQ(o->mRenewState.load(), kRenewIdle);
  EXPECT_EQ(o->mRenewQueueLen, 0);
  EXPECT_TRUE(o->mRenewIdle.load());
  int flagged = 0;
  for (bool queued : o->mRenewQueued) flagged += queued ? 1 : 0;
  EXPECT_EQ(flagged, 0);
}

// Every wave table and the leakage table equal, sample for sample, those that a fresh instance
// builds at the same rate with the same tunings.
inline void ExpectTablesOfFreshBuild(const Orvax* o, double rate)
{
  auto fresh = NewPlug();
  Orvax* f = AsOrvax(fresh);
  f->OnParamReset();
  for (int s = 0; s < kNumSemitones; ++s) SetParam(f, kTuneCParam + s, o->GetParam(kTuneCParam + s)->Value());
  f->SetSampleRate(rate);
  f->Reset();
  ASSERT_TRUE(f->mTablesValid);
  ASSERT_TRUE(o->mTablesValid);

  std::vector<int> differing;
  for (int g = 0; g < kNumGenerators; ++g)
  {
    const int len = f->mWaveLen[g];
    if (o->mWaveLen[g] != len ||
        std::memcmp(o->mWaveTbl[g], f->mWaveTbl[g], sizeof(float) * static_cast<size_t>(len + 1)) != 0)
      differing.push_back(g);
  }
  EXPECT_EQ(differing, std::vector<int>()) << "generators whose tables differ from a fresh build";
  ASSERT_EQ(o->mChatLen, f->mChatLen);
  EXPECT_EQ(std::memcmp(o->mChatTbl, f->mChatTbl, sizeof(float) * static_cast<size_t>(f->mChatLen)), 0)
      << "leakage table differs from a fresh build";
}

}  // namespace renewal_test
