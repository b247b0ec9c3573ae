// The instrument's MIDI queue: a first-in-first-out array of messages with its own short lock.
// Producers (host thread, GUI thread) add; the render thread takes due messages and flushes;
// the reset (host thread, plug-in mutex held) resizes. No allocation ever happens under the
// lock: a growing Add or a Resize allocates outside it, re-locks and installs the new buffer
// (or finds the work done by someone else and discards it).
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "shell/IMidiQueue.h"

namespace
{

IMidiMsg* AllocMsgs(int count)
{
  return static_cast<IMidiMsg*>(std::malloc(sizeof(IMidiMsg) * static_cast<size_t>(count)));
}

int ClampCount(long long count)
{
  if (count < 0) return 0;
  return count > IMidiQueue::kMaxCapacity ? IMidiQueue::kMaxCapacity : static_cast<int>(count);
}

// offset - n without wrapping: a held-back message far in the future or long overdue keeps a
// value that still orders correctly.
int32_t SaturatingSub(int32_t offset, int n)
{
  const long long lowered = static_cast<long long>(offset) - n;
  if (lowered < INT32_MIN) return INT32_MIN;
  if (lowered > INT32_MAX) return INT32_MAX;
  return static_cast<int32_t>(lowered);
}

}  // namespace

void IMidiQueue::Setup(int capacity, int grow)
{
  capacity = ClampCount(capacity);
  IMidiMsg* buf = capacity > 0 ? AllocMsgs(capacity) : nullptr;
  IMidiMsg* old = nullptr;
  {
    std::lock_guard<std::mutex> lock(mLock);
    old = mBuf;
    mBuf = nullptr;
    mCapacity = 0;
    mGrow = ClampCount(grow);
    mFront = 0;
    mBack = 0;
    PublishPending();
    ForgetHeldOffset();
    if (buf)
    {
      mBuf = buf;
      mCapacity = capacity;
    }
  }
  std::free(old);
}

void IMidiQueue::Free()
{
  IMidiMsg* old = nullptr;
  {
    std::lock_guard<std::mutex> lock(mLock);
    old = mBuf;
    mBuf = nullptr;
    mCapacity = 0;
    mFront = 0;
    mBack = 0;
    PublishPending();
    ForgetHeldOffset();
  }
  std::free(old);
}

void IMidiQueue::Add(const IMidiMsg* msg, Relaxed<bool>* silent)
{
  if (!msg) return;
  IMidiMsg* spare = nullptr;  // a bigger buffer allocated outside the lock
  int spareCapacity = 0;
  IMidiMsg* retired = nullptr;  // the buffer it replaced, freed after the lock
  for (;;)
  {
    std::unique_lock<std::mutex> lock(mLock);
    if (mBack >= mCapacity && spare && spareCapacity > mCapacity)
    {
      if (mBack > 0) std::memcpy(spare, mBuf, sizeof(IMidiMsg) * static_cast<size_t>(mBack));
      retired = mBuf;
      mBuf = spare;
      mCapacity = spareCapacity;
      spare = nullptr;
    }
    // Grow by the step, never beyond the cap; 0 when the queue cannot grow.
    const int target = ClampCount(static_cast<long long>(mCapacity) + mGrow);
    const bool full = mBack >= mCapacity;
    if (full && target > mCapacity && (!spare || spareCapacity < target))
    {
      lock.unlock();
      std::free(spare);
      spareCapacity = target;
      spare = AllocMsgs(target);
      if (spare) continue;
      lock.lock();  // out of memory: the message is lost, the instrument still wakes up
    }
    if (mBack < mCapacity)
    {
      mBuf[mBack++] = *msg;
      PublishPending();
    }
    if (silent) *silent = false;
    break;
  }
  std::free(spare);
  std::free(retired);
}

bool IMidiQueue::TakeDue(int s, IMidiMsg* msg)
{
  if (mPendingHint.load(std::memory_order_relaxed) == 0) return false;
  if (mHeldValid.load(std::memory_order_relaxed) && mHeldOffset.load(std::memory_order_relaxed) > s) return false;
  std::lock_guard<std::mutex> lock(mLock);
  if (mFront >= mBack) return false;
  if (mBuf[mFront].mOffset > s)
  {
    mHeldOffset.store(mBuf[mFront].mOffset, std::memory_order_relaxed);
    mHeldValid.store(true, std::memory_order_relaxed);
    return false;
  }
  if (msg) *msg = mBuf[mFront];
  ++mFront;
  PublishPending();
  ForgetHeldOffset();
  return true;
}

void IMidiQueue::Flush(int n)
{
  std::lock_guard<std::mutex> lock(mLock);
  if (mFront > 0)
  {
    mBack -= mFront;
    if (mBack > 0) std::memmove(mBuf, mBuf + mFront, sizeof(IMidiMsg) * static_cast<size_t>(mBack));
    mFront = 0;
  }
  for (int i = 0; i < mBack; ++i) mBuf[i].mOffset = SaturatingSub(mBuf[i].mOffset, n);
  PublishPending();
  ForgetHeldOffset();
}

int IMidiQueue::Resize(int n)
{
  n = ClampCount(n);
  IMidiMsg* fresh = nullptr;
  int freshCapacity = 0;
  IMidiMsg* retired = nullptr;
  int result = 0;
  for (;;)
  {
    std::unique_lock<std::mutex> lock(mLock);
    const int pending = mBack - mFront;
    const int target = n > pending ? n : pending;  // a message added meanwhile is never cut off
    mGrow = target;                                // the size asked for is the largest of n and the pending count
    if (target == mCapacity)
    {
      result = mCapacity;
      break;
    }
    if (target > 0 && (!fresh || freshCapacity != target))
    {
      lock.unlock();
      std::free(fresh);
      freshCapacity = target;
      fresh = AllocMsgs(target);
      if (fresh) continue;
      lock.lock();
      result = mCapacity;  // out of memory: the queue stays as it was
      break;
    }
    // Install, keeping the pending messages at the start.
    if (pending > 0) std::memcpy(fresh, mBuf + mFront, sizeof(IMidiMsg) * static_cast<size_t>(pending));
    retired = mBuf;
    mBuf = fresh;
    mCapacity = target;
    mFront = 0;
    mBack = pending;
    PublishPending();
    ForgetHeldOffset();
    fresh = nullptr;
    result = mCapacity;
    break;
  }
  std::free(fresh);
  std::free(retired);
  return result;
}

bool IMidiQueue::SetIfEmpty(Relaxed<bool>* silent)
{
  std::lock_guard<std::mutex> lock(mLock);
  if (mFront != mBack) return false;
  if (silent) *silent = true;
  return true;
}

bool IMidiQueue::Empty() const
{
  std::lock_guard<std::mutex> lock(mLock);
  return mFront == mBack;
}

int IMidiQueue::Pending() const
{
  std::lock_guard<std::mutex> lock(mLock);
  return mBack - mFront;
}

int IMidiQueue::Capacity() const
{
  std::lock_guard<std::mutex> lock(mLock);
  return mCapacity;
}

int IMidiQueue::Grow() const
{
  std::lock_guard<std::mutex> lock(mLock);
  return mGrow;
}
