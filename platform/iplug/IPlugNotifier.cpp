// The asynchronous delivery of parameter events (see IPlugNotifier.h): a single-producer ring
// of fixed size between the posting threads (one at a time, under the plug-in mutex) and the
// delivery thread, with a flag per parameter that folds a value change into the one still
// waiting, and a semaphore that wakes the delivery thread (posting it never blocks).
#include "iplug/IPlugNotifier.h"

#include <cerrno>

static_assert((IPlugNotifier::kQueueSize & (IPlugNotifier::kQueueSize - 1)) == 0, "the queue size is a power of two");

IPlugNotifier::IPlugNotifier(int nParams)
    : mNParams(nParams > 0 ? nParams : 0),
      mEvents(new Event[kQueueSize]),
      mChangeWaiting(new std::atomic<bool>[static_cast<size_t>(mNParams > 0 ? mNParams : 1)])
{
  for (int i = 0; i < mNParams; ++i) mChangeWaiting[i].store(false, std::memory_order_relaxed);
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

void IPlugNotifier::Stop()
{
  if (!mThread.joinable()) return;
  mRunning.store(false);
  sem_post(&mWake);
  mThread.join();
}

void IPlugNotifier::Post(UInt32 eventType, int paramIdx)
{
  if (paramIdx < 0 || paramIdx >= mNParams || !mRunning.load(std::memory_order_relaxed)) return;
  if (eventType == kAUEvent_ParameterValueChange)
  {
    if (mChangeWaiting[paramIdx].exchange(true)) return;  // the waiting change covers this one
    if (!Push(eventType, paramIdx)) mOverflow.store(true);
  }
  else
  {
    // A value change after the gesture event must come after it.
    mChangeWaiting[paramIdx].store(false);
    Push(eventType, paramIdx);
  }
  Wake();
}

bool IPlugNotifier::Push(UInt32 type, int paramIdx)
{
  const uint32_t head = mHead.load(std::memory_order_relaxed);
  if (head - mTail.load(std::memory_order_acquire) >= static_cast<uint32_t>(kQueueSize)) return false;
  mEvents[head & (kQueueSize - 1)] = Event{type, static_cast<UInt32>(paramIdx)};
  mHead.store(head + 1, std::memory_order_release);
  return true;
}

// One wake-up per round of delivery: the delivery thread clears mWoken before it drains.
void IPlugNotifier::Wake()
{
  if (!mWoken.exchange(true)) sem_post(&mWake);
}

void IPlugNotifier::DeliveryLoop()
{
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
      // Cleared before the listener reads the value, so that a later change is told again.
      if (event.type == kAUEvent_ParameterValueChange) mChangeWaiting[event.paramID].store(false);
      Deliver(event.type, event.paramID);
    }
    if (mOverflow.exchange(false)) DeliverWaitingChanges();
  }
}

// After an overflow: every parameter whose change found no room is told now.
void IPlugNotifier::DeliverWaitingChanges()
{
  for (int i = 0; i < mNParams && mRunning.load(); ++i)
    if (mChangeWaiting[i].exchange(false)) Deliver(kAUEvent_ParameterValueChange, static_cast<UInt32>(i));
}

void IPlugNotifier::Deliver(UInt32 type, UInt32 paramID)
{
  if (!mInstance) return;
  AudioUnitEvent event{type, mInstance, paramID, kAUScope_Global, 0};
  AUEventListenerNotify(nullptr, nullptr, &event);
}
