// The asynchronous delivery of parameter events (see IPlugNotifier.h): a single-producer ring
// of fixed size between the posting threads (one at a time, under the plug-in mutex) and the
// delivery thread, a state per parameter that folds a value change into the one still waiting
// (and keeps one that found no room), the poster's count of each parameter's open and dropped
// gestures with the room kept for their ends, and a semaphore that wakes the delivery thread
// (posting it never blocks).
//
// The room the poster sees only grows behind its back (the delivery thread frees places), so
// an event it has found room for, or kept room for, is always queued. The parameter states:
// the poster moves a state out of kNoChange; the delivery thread moves it back, always before
// the listener reads the value, so a change made after that is told again.
#include "iplug/IPlugNotifier.h"

#include <cerrno>

static_assert((IPlugNotifier::kQueueSize & (IPlugNotifier::kQueueSize - 1)) == 0, "the queue size is a power of two");

namespace
{
// The notifier whose delivery thread this is (null on every other thread).
thread_local const IPlugNotifier* tDeliveringFor = nullptr;
}  // namespace

IPlugNotifier::IPlugNotifier(int nParams)
    : mNParams(nParams > 0 ? nParams : 0),
      mEvents(new Event[kQueueSize]),
      mChange(new std::atomic<uint8_t>[static_cast<size_t>(mNParams > 0 ? mNParams : 1)]),
      mGestures(new Gestures[static_cast<size_t>(mNParams > 0 ? mNParams : 1)]())
{
  for (int i = 0; i < mNParams; ++i) mChange[i].store(kNoChange, std::memory_order_relaxed);
  sem_init(&mWake, 0, 0);
}

IPlugNotifier::~IPlugNotifier()
{
  Stop();
  sem_destroy(&mWake);
}

bool IPlugNotifier::Start(ComponentInstance instance)
{
  if (mThread.joinable()) return true;
  mInstance = instance;
  mRunning.store(true);
  try
  {
    mThread = std::thread([this] { DeliveryLoop(); });
  }
  catch (...)
  {
    mRunning.store(false);
    return false;
  }
  return true;
}

bool IPlugNotifier::Stop()
{
  // The listener stopping its own delivery: joining would wait for this very call.
  if (tDeliveringFor == this) return false;
  if (!mThread.joinable()) return true;
  mRunning.store(false);
  sem_post(&mWake);
  mThread.join();
  return true;
}

void IPlugNotifier::Post(UInt32 eventType, int paramIdx)
{
  if (paramIdx < 0 || paramIdx >= mNParams || !mRunning.load(std::memory_order_relaxed)) return;
  bool toTell = false;  // something was queued or waits: the delivery thread has work
  switch (eventType)
  {
    case kAUEvent_ParameterValueChange:
      toTell = PostChange(paramIdx);
      break;
    case kAUEvent_BeginParameterChangeGesture:
      toTell = PostBegin(paramIdx);
      break;
    case kAUEvent_EndParameterChangeGesture:
      toTell = PostEnd(paramIdx);
      break;
    default:
      return;
  }
  if (toTell) Wake();
}

// Free places in the queue, less those kept for the ends of open gestures.
uint32_t IPlugNotifier::Room() const
{
  const uint32_t used = mHead.load(std::memory_order_relaxed) - mTail.load(std::memory_order_acquire);
  return static_cast<uint32_t>(kQueueSize) - used - mReserved;
}

bool IPlugNotifier::PostChange(int paramIdx)
{
  if (mChange[paramIdx].load() == kChangeQueued) return false;  // the queued change covers this one
  if (QueueWaitingChange(paramIdx, 0)) return true;
  mChange[paramIdx].store(kChangeWaiting);
  mOverflow.store(true);
  return true;
}

// Queues a value change of the parameter when the queue has room for it and `roomAfter` more
// events; true when it did. The state is set before the event can be seen, so that the delivery
// thread, clearing it when it takes the event, never leaves a queued mark without an event.
bool IPlugNotifier::QueueWaitingChange(int paramIdx, uint32_t roomAfter)
{
  if (Room() < 1 + roomAfter) return false;
  mChange[paramIdx].store(kChangeQueued);
  Push(kAUEvent_ParameterValueChange, paramIdx);
  return true;
}

bool IPlugNotifier::PostBegin(int paramIdx)
{
  // A change that waits for room goes before the gesture when there is room for both.
  const bool changeQueued = mChange[paramIdx].load() == kChangeWaiting && QueueWaitingChange(paramIdx, 2);
  if (Room() < 2)
  {
    ++mGestures[paramIdx].dropped;  // and so will its end be
    return changeQueued;
  }
  // A change after the begin must be queued behind it. A change still waiting stays waiting.
  uint8_t queued = kChangeQueued;
  mChange[paramIdx].compare_exchange_strong(queued, kNoChange);
  Push(kAUEvent_BeginParameterChangeGesture, paramIdx);
  ++mGestures[paramIdx].open;
  ++mReserved;
  return true;
}

bool IPlugNotifier::PostEnd(int paramIdx)
{
  Gestures& gestures = mGestures[paramIdx];
  if (gestures.open == 0)
  {
    // The end of a dropped begin, or of none at all: not told.
    if (gestures.dropped > 0) --gestures.dropped;
    return false;
  }
  --gestures.open;
  --mReserved;  // the end's own place
  if (mChange[paramIdx].load() == kChangeWaiting) QueueWaitingChange(paramIdx, 1);
  uint8_t queued = kChangeQueued;
  mChange[paramIdx].compare_exchange_strong(queued, kNoChange);
  Push(kAUEvent_EndParameterChangeGesture, paramIdx);
  return true;
}

// Only with room found: Room() >= 1, or a place kept.
void IPlugNotifier::Push(UInt32 type, int paramIdx)
{
  const uint32_t head = mHead.load(std::memory_order_relaxed);
  mEvents[head & (kQueueSize - 1)] = Event{type, static_cast<UInt32>(paramIdx)};
  mHead.store(head + 1, std::memory_order_release);
}

// One wake-up per round of delivery: the delivery thread clears mWoken before it drains.
void IPlugNotifier::Wake()
{
  if (!mWoken.exchange(true)) sem_post(&mWake);
}

void IPlugNotifier::DeliveryLoop()
{
  tDeliveringFor = this;
  while (mRunning.load())
  {
    while (sem_wait(&mWake) != 0 && errno == EINTR)
    {
    }
    mWoken.exchange(false);  // reads the poster's wake-up, and so sees what it queued
    for (;;)
    {
      const uint32_t tail = mTail.load(std::memory_order_relaxed);
      if (tail == mHead.load(std::memory_order_acquire) || !mRunning.load()) break;
      const Event event = mEvents[tail & (kQueueSize - 1)];
      mTail.store(tail + 1, std::memory_order_release);
      // Cleared before the listener reads the value, so that a later change is told again. A
      // change that waits for room (posted after this one's gesture) stays waiting.
      if (event.type == kAUEvent_ParameterValueChange)
      {
        uint8_t queued = kChangeQueued;
        mChange[event.paramID].compare_exchange_strong(queued, kNoChange);
      }
      Deliver(event.type, event.paramID);
    }
    if (mOverflow.exchange(false)) DeliverWaitingChanges();
  }
}

// After an overflow: every parameter whose change found no room is told now.
void IPlugNotifier::DeliverWaitingChanges()
{
  for (int i = 0; i < mNParams && mRunning.load(); ++i)
  {
    uint8_t waiting = kChangeWaiting;
    if (mChange[i].compare_exchange_strong(waiting, kNoChange))
      Deliver(kAUEvent_ParameterValueChange, static_cast<UInt32>(i));
  }
}

void IPlugNotifier::Deliver(UInt32 type, UInt32 paramID)
{
  if (!mInstance) return;
  AudioUnitEvent event{type, mInstance, paramID, kAUScope_Global, 0};
  AUEventListenerNotify(nullptr, nullptr, &event);
}
