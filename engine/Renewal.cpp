// Table renewal: after a tuning change while audio runs, a worker thread rebuilds the retuned
// generators' tables one at a time into a scratch table, and the render loop installs each
// result between two blocks and hands out the next job; the leakage table closes every cycle.
// Requesters (OnParamChange, the full table build) call in under the renewal lock on host, GUI
// or render threads; ProcessRenewal runs on the render thread; RenewThreadProc is the worker.
//
// The hand-over is the state word mRenewState:
//   0 idle -> 1 work (render loop hands out mRenewJob) -> 3 done (worker) -> 0 (render loop
//   takes the result) ...; a requester that needs the worker idle moves 1 -> 2 (abort), the
//   worker answers 2 -> 3, the requester stores 0, so an aborted or outdated result is never
//   installed. 4 (quit) is stored only by KillRenewThread, once the worker is idle.
#include <chrono>
#include <cstring>
#include <thread>

#include "engine/WaveBuild.h"
#include "shell/Orvax.h"

namespace
{

using RenewGuard = std::lock_guard<std::recursive_mutex>;

// Waits, holding the caller's locks, until the worker has moved the state word to 3. An abort
// is answered within one sample of the build, an offline render's hand-out once the build is
// done; either after the worker's 1 ms poll when it had not yet seen the job. Yields a few
// times, then sleeps briefly between looks instead of spinning.
void WaitForRenewAck(const std::atomic<int32_t>& state)
{
  for (int looks = 0; state.load(std::memory_order_acquire) != kRenewDone; ++looks)
  {
    if (looks < 64)
      std::this_thread::yield();
    else
      std::this_thread::sleep_for(std::chrono::microseconds(50));
  }
}

// Worker thread: builds the handed-out job into the scratch table. A build that would not fit
// the scratch table is refused (a generator job then reports the length 0).
void BuildRenewJob(Orvax* plug)
{
  const int job = plug->mRenewJob;
  float* const scratch = plug->mRenewTbl;
  if (job == kRenewChatJob)
  {
    if (scratch && plug->mChatLen <= plug->mRenewCap) plug->GenChatTbl(scratch);
    return;
  }
  if (!scratch || job < 0 || job >= kNumGenerators || plug->mWaveCap[job] > plug->mRenewCap)
  {
    plug->mRenewLen = 0;
    return;
  }
  plug->mRenewLen = plug->GenWaveTbl(job, scratch, wavebuild::OversamplingFactor(job));
}

// Render thread, renewal lock held, state word at 3: installs the finished job. Returns true
// when the cycle has ended with the leakage table. Nothing is copied that would pass the end of
// the scratch table or of the destination.
bool InstallRenewResult(Orvax* plug)
{
  const int job = plug->mRenewJob;
  if (job == kRenewChatJob)
  {
    const int len = plug->mChatLen;
    if (plug->mChatTbl && plug->mRenewTbl && len > 0 && len <= plug->mRenewCap)
      std::memcpy(plug->mChatTbl, plug->mRenewTbl, sizeof(float) * static_cast<size_t>(len));
    return plug->mRenewQueueLen == 0;
  }

  const int len = plug->mRenewLen;
  const int copied = len + 1;  // the period and its guard sample
  if (job >= 0 && job < kNumGenerators)
  {
    if (len > 0 && plug->mWaveTbl[job] && plug->mRenewTbl && copied <= plug->mWaveCap[job] && copied <= plug->mRenewCap)
    {
      std::memcpy(plug->mWaveTbl[job], plug->mRenewTbl, sizeof(float) * static_cast<size_t>(copied));
      plug->mWaveLen[job] = len;
    }
    plug->mRenewQueued[job] = false;
  }
  // The job was the queue head; the rest move up by one.
  if (plug->mRenewQueueLen > 0)
  {
    --plug->mRenewQueueLen;
    std::memmove(&plug->mRenewQueue[0], &plug->mRenewQueue[1], static_cast<size_t>(plug->mRenewQueueLen));
  }
  return false;
}

}  // namespace

// Requester thread (host, GUI or render), plug-in mutex and renewal lock held by the caller;
// the lock is taken again here so that the operation stands on its own. Never starts a thread
// or waits for the worker on the render thread. Returns whether g is now in the queue; false
// when there is no worker (and, on a host thread, none could be started) or there are no
// tables to renew.
bool Orvax::RenewWaveTbl(int g)
{
  RenewGuard lock(mRenewLock);
  if (g < 0 || g >= kNumGenerators || !mRenewTbl) return false;

  // The render thread never starts a thread (the reset that built the tables started the
  // worker); a host thread tries again when that start failed.
  if (!mRenewThread && (mInBlock || !StartRenewThread())) return false;

  // A leakage table built from the old generator tables is aborted or thrown away; it comes
  // again at the end of the cycle.
  if (mRenewJob == kRenewChatJob && mRenewState.load(std::memory_order_acquire) != kRenewIdle) OutdateRenewJob();

  if (mRenewQueued[g])
  {
    // Waiting generators read the tuning when their build starts; only the one being built
    // (or waiting to be installed) is for the old tuning. It stays at the head and is handed
    // out again.
    if (mRenewJob == g && mRenewState.load(std::memory_order_acquire) != kRenewIdle) OutdateRenewJob();
    return true;
  }

  mRenewQueued[g] = true;
  mRenewQueue[mRenewQueueLen++] = static_cast<int8_t>(g);
  mRenewIdle.store(false, std::memory_order_relaxed);
  return true;
}

// Render thread, once per block while mRenewIdle is false, before the block is rendered. A live
// render never waits: when a requester holds the renewal lock, the step (countdown included) is
// skipped, and while the worker builds, nothing is installed; so each table arrives at a block
// that depends on how fast the worker and the render run. An offline render (the host says so,
// IsRenderingOffline) waits for the lock and for every build it hands out instead: each build is
// finished before the block is rendered, from the state of that moment, and is installed at the
// next block's step, exactly where a build that took no time would be. Its output then depends
// on its input alone. The waits hold the plug-in mutex and the renewal lock, in that order, as
// every requester takes them; the worker takes neither.
void Orvax::ProcessRenewal(int n)
{
  const bool offline = IsRenderingOffline();
  std::unique_lock<std::recursive_mutex> lock(mRenewLock, std::defer_lock);
  if (offline)
    lock.lock();
  else if (!lock.try_lock())
    return;
  if (mRenewIdle.load(std::memory_order_relaxed) || !mRenewThread) return;

  if (mRenewCountdown > 0)
  {
    mRenewCountdown -= n;
    return;
  }

  int32_t state = mRenewState.load(std::memory_order_acquire);
  if (state == kRenewWork && offline)
  {
    // Handed out while the render was live: the offline render takes it as finished now.
    WaitForRenewAck(mRenewState);
    state = kRenewDone;
  }
  if (state == kRenewDone && mRenewOutdated)
  {
    // Built for an old tuning: thrown away. Its job is still queued (a generator stays at the
    // head; the leakage table comes after the generators) and is handed out again below.
    mRenewOutdated = false;
    mRenewState.store(kRenewIdle, std::memory_order_relaxed);
    state = kRenewIdle;
  }
  if (state == kRenewDone)
  {
    const bool cycleDone = InstallRenewResult(this);
    mRenewState.store(kRenewIdle, std::memory_order_relaxed);
    if (cycleDone)
    {
      mRenewIdle.store(true, std::memory_order_relaxed);
      return;
    }
    state = kRenewIdle;
  }
  if (state != kRenewIdle) return;  // the worker is busy

  // The head stays queued until its table is installed.
  mRenewJob = mRenewQueueLen > 0 ? mRenewQueue[0] : static_cast<int8_t>(kRenewChatJob);
  mRenewState.store(kRenewWork, std::memory_order_release);
  // Offline, the build reads the tunings before this block's messages can change them; its
  // result waits for the next step, which installs at most one table per block.
  if (offline) WaitForRenewAck(mRenewState);
}

// The worker thread. It never takes a lock: the state word orders everything it shares.
DWORD WINAPI Orvax::RenewThreadProc(void* param)
{
  Orvax* plug = static_cast<Orvax*>(param);
  std::atomic<int32_t>& state = plug->mRenewState;
  for (;;)
  {
    int32_t seen = state.load(std::memory_order_acquire);
    switch (seen)
    {
      case kRenewWork:
        BuildRenewJob(plug);
        // Exactly one of this move and a requester's 1 -> 2 wins; after an abort, acknowledge.
        if (!state.compare_exchange_strong(seen, kRenewDone, std::memory_order_release, std::memory_order_relaxed))
        {
          seen = kRenewAbort;
          state.compare_exchange_strong(seen, kRenewDone, std::memory_order_release, std::memory_order_relaxed);
        }
        break;
      case kRenewAbort:
        state.compare_exchange_strong(seen, kRenewDone, std::memory_order_release, std::memory_order_relaxed);
        break;
      case kRenewQuit:
        return 0;
      default:  // idle, or a result waiting to be taken or thrown away
        Sleep(1);
        break;
    }
  }
}

// Host thread (the full table build, or a request after a failed start), renewal lock held.
// Starts the worker; false when it cannot be started.
bool Orvax::StartRenewThread()
{
  RenewGuard lock(mRenewLock);
  if (!mRenewThread) mRenewThread = CreateThread(nullptr, 0, RenewThreadProc, this, 0, nullptr);
  return mRenewThread != nullptr;
}

// A requester, renewal lock held: the worker's current job was asked for an old tuning. A host
// thread idles the worker (aborting the build or throwing the result away); the render thread
// never waits, so it only marks the job outdated and the renewal step throws its result away.
void Orvax::OutdateRenewJob()
{
  RenewGuard lock(mRenewLock);
  if (mInBlock)
    mRenewOutdated = true;
  else
    IdleRenewThread();
}

// The destructor and FreeNullTbls (renewal lock held by the caller in the latter). Stops and
// joins the worker and leaves the renewal as at construction, so a later request starts a new
// worker and the render loop has nothing pending.
void Orvax::KillRenewThread()
{
  RenewGuard lock(mRenewLock);
  if (!mRenewThread) return;

  IdleRenewThread();
  mRenewState.store(kRenewQuit, std::memory_order_release);
  WaitForSingleObject(mRenewThread, INFINITE);
  CloseHandle(mRenewThread);
  mRenewThread = nullptr;
  mRenewState.store(kRenewIdle, std::memory_order_relaxed);

  std::memset(mRenewQueued, 0, sizeof(mRenewQueued));
  mRenewQueueLen = 0;
  mRenewIdle.store(true, std::memory_order_relaxed);
}

// Any requester that needs the worker idle (synchronous rebuilds, the full table build,
// RenewWaveTbl, KillRenewThread). Afterwards no job is outstanding and a finished result,
// aborted or not, has been thrown away. Waits for the worker with the caller's locks held.
void Orvax::IdleRenewThread()
{
  RenewGuard lock(mRenewLock);
  if (!mRenewThread)
  {
    // No worker: nothing can be outstanding.
    mRenewState.store(kRenewIdle, std::memory_order_relaxed);
    return;
  }
  int32_t expected = kRenewWork;
  if (mRenewState.compare_exchange_strong(expected, kRenewAbort, std::memory_order_acq_rel, std::memory_order_acquire))
    WaitForRenewAck(mRenewState);
  if (mRenewState.load(std::memory_order_acquire) == kRenewDone)
    mRenewState.store(kRenewIdle, std::memory_order_release);
  mRenewOutdated = false;  // nothing is outstanding any more
}
