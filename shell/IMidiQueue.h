// IMidiQueue: the instrument's first-in-first-out MIDI queue, with a lock of its own.
// Producers: the host's MIDI path (host thread) and the panel (GUI thread). Consumer: the
// render thread. Adding, taking a due message, flushing, resizing and the idle decision each
// hold the lock for that one operation only; it is never held while the plug-in mutex is taken.
#pragma once

#include <atomic>
#include <cstdint>
#include <mutex>

#include "iplug/IPlugStructs.h"
#include "shell/Relaxed.h"

class IMidiQueue
{
public:
  // No message is ever kept beyond this many pending ones: a host that keeps sending while
  // no render runs cannot exhaust memory.
  static constexpr int kMaxCapacity = 1 << 20;
  // The capacity the instrument sets up and never resizes below: a reset keeps at least this
  // many messages' room whatever the block size.
  static constexpr int kMinCapacity = 1024;

  // The main class sets the queue up and frees it (it has no constructor or destructor of its
  // own): capacity 0 and no buffer, the growth step, then a buffer of `capacity` messages.
  void Setup(int capacity, int grow);
  void Free();

  // Appends a copy (growing by the step when full; dropped when it cannot grow), then, under the
  // same lock, clears *silent so that the render loop leaves its idle path.
  void Add(const IMidiMsg* msg, Relaxed<bool>* silent = nullptr);
  // Render thread, at sample s: when the front message is due (offset <= s), copies it out,
  // advances the front and returns true.
  bool TakeDue(int s, IMidiMsg* msg);
  // Render thread, after a block of n samples: drops the executed messages and lowers the
  // remaining offsets by n (saturating, never overflowing).
  void Flush(int n);
  // Reset, between blocks: capacity n, growth step n. Returns the capacity afterwards (the old
  // one when the allocation fails). Never cuts off a pending message: the capacity becomes at
  // least the pending count, taken under the lock, and the pending messages move to the start.
  int Resize(int n);
  // The idle decision: when nothing is pending, sets *silent under the lock and returns true.
  bool SetIfEmpty(Relaxed<bool>* silent);

  bool Empty() const;
  int Pending() const;
  int Capacity() const;
  int Grow() const;

private:
  // Under the lock: every change of mFront or mBack also stores the pending count here.
  void PublishPending() { mPendingHint.store(mBack - mFront, std::memory_order_relaxed); }
  void ForgetHeldOffset() { mHeldValid.store(false, std::memory_order_relaxed); }

  mutable std::mutex mLock;
  IMidiMsg* mBuf = nullptr;
  int mCapacity = 0;
  int mGrow = 0;
  int mFront = 0;
  int mBack = 0;
  // Lets the render thread answer "nothing due" without the lock, once per sample: the pending
  // count, and the offset of a front message already found not due. Only the consumer moves the
  // front within a block, and an Add behind a waiting front message leaves it where it is.
  std::atomic<int> mPendingHint{0};
  std::atomic<bool> mHeldValid{false};
  std::atomic<int32_t> mHeldOffset{0};
};
