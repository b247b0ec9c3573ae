// The renewal's interface for the parameter code: request the renewal of a semitone's seven
// generators, idle the worker for a build on the calling thread, and ask whether a semitone
// still waits for renewal. Called from OnParamChange (host, GUI or render thread, plug-in mutex
// held); each holds the renewal lock for its whole operation. The render loop's side (installing
// at a block) is ProcessRenewal, the worker's RenewThreadProc (engine/Renewal.cpp).
#include <mutex>

#include "shell/Orvax.h"

namespace
{
using RenewGuard = std::lock_guard<std::recursive_mutex>;
}  // namespace

// Queues generators s, s + 12, ..., s + 72 in this order and restarts the debounce. Only when
// every one of them is queued do the tables count as built for the current tuning (mTuneApplied
// records it); otherwise the recorded tuning stays, so that switching "QC" on tries again.
void Orvax::RequestSemitoneRenewal(int s)
{
  RenewGuard lock(mRenewLock);
  bool queuedAll = true;
  for (int g = s; g < kNumGenerators; g += kNumSemitones) queuedAll = RenewWaveTbl(g) && queuedAll;
  mRenewCountdown = mRenewDelay;
  if (queuedAll) mTuneApplied[s] = mTune[s];
}

// A host thread that rebuilds tables itself (a tuning change before audio starts): afterwards
// no build is outstanding and none will be installed over its work.
void Orvax::AbortRenewal()
{
  RenewGuard lock(mRenewLock);
  if (mRenewThread) IdleRenewThread();
}

// Whether a generator of semitone s is still queued (waiting or being built).
bool Orvax::SemitoneRenewalQueued(int s)
{
  RenewGuard lock(mRenewLock);
  for (int g = s; g < kNumGenerators; g += kNumSemitones)
    if (mRenewQueued[g]) return true;
  return false;
}
