// IPlugNotifier: delivers the plug-in's parameter events (value changes and the begin and end of
// a change gesture) to the host's listener asynchronously, on a delivery thread of its own that
// holds no plug-in lock. Post is called on any thread (the render thread among them) and never
// allocates or waits: it puts the event into a fixed queue and wakes the delivery thread.
//
// - A value change of a parameter whose last value change still waits adds nothing: the host
//   reads the value when told, so it sees the newest one and nothing is lost however fast a
//   controller moves. A gesture event always gets its own place, and a value change after it
//   is queued behind it, so the order begin, change, end holds for the listener.
// - Posts must not run concurrently: IPlugAU posts with the plug-in mutex held.
// - When the queue is full, a value change is still delivered (every parameter with a waiting
//   change is delivered once the queue has drained); a gesture event is dropped.
// - Start at open, Stop before close (host threads). Events still waiting at Stop are dropped;
//   an event being delivered is finished first, so the listener must not close the instance.
#pragma once

#include <semaphore.h>

#include <atomic>
#include <cstdint>
#include <memory>
#include <thread>

#include "au/AUComponent.h"

class IPlugNotifier
{
public:
  static constexpr int kQueueSize = 1024;  // events waiting at once; a power of two

  explicit IPlugNotifier(int nParams);
  ~IPlugNotifier();
  IPlugNotifier(const IPlugNotifier&) = delete;
  IPlugNotifier& operator=(const IPlugNotifier&) = delete;

  // Host thread: starts delivering the events of `instance`; false when no thread could start.
  bool Start(ComponentInstance instance);
  // Host thread: ends the delivery; later posts are dropped. Safe to call twice.
  void Stop();
  // Any thread, posts serialised by the caller: queues an event of kAUEvent_* type for paramIdx.
  void Post(UInt32 eventType, int paramIdx);

private:
  struct Event
  {
    UInt32 type;
    UInt32 paramID;
  };

  bool Push(UInt32 type, int paramIdx);
  void Wake();
  void DeliveryLoop();
  void Deliver(UInt32 type, UInt32 paramID);
  void DeliverWaitingChanges();

  const int mNParams;
  std::unique_ptr<Event[]> mEvents;
  std::unique_ptr<std::atomic<bool>[]> mChangeWaiting;  // per parameter: a value change is queued
  std::atomic<uint32_t> mHead{0};                       // written by the poster
  std::atomic<uint32_t> mTail{0};                       // written by the delivery thread
  std::atomic<bool> mOverflow{false};                   // a value change found the queue full
  std::atomic<bool> mWoken{false};                      // a wake-up is on its way
  std::atomic<bool> mRunning{false};
  ComponentInstance mInstance = nullptr;
  sem_t mWake;
  std::thread mThread;
};
