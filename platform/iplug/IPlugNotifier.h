// IPlugNotifier: delivers the plug-in's parameter events (value changes and the begin and end of
// a change gesture) to the host's listener asynchronously, on a delivery thread of its own that
// holds no plug-in lock. Post is called on any thread (the render thread among them) and never
// allocates or waits: it puts the event into a fixed queue and wakes the delivery thread.
//
// - A value change of a parameter whose last value change still waits adds nothing: the host
//   reads the value when told, so it sees the newest one and nothing is lost however fast a
//   controller moves. A gesture event gets its own place, and a value change after it is
//   queued behind it, so the order begin, change, end holds for the listener.
// - A value change that finds the queue full waits outside it, in its parameter's state, and is
//   told once the queue has drained (or queued as soon as a later event of the parameter finds
//   room for it first); no later event cancels it. So the last change told of every parameter
//   reads the value in effect, whatever mix of events overflows the queue.
// - Gestures are dropped only in pairs: a begin is queued only when its end will find room too,
//   and that room is kept for the end until it comes; the end of a begin that found no room is
//   dropped with it, and so is an end that closes no begin. Every begin the listener is told is
//   followed by its end, and a parameter's gestures nest.
// - Posts must not run concurrently: IPlugAU posts with the plug-in mutex held.
// - Start at open, Stop before close (host threads). Events still waiting at Stop are dropped;
//   an event being delivered is finished first. Stop called from the listener (on the delivery
//   thread) would wait for itself: it is refused, and delivery goes on.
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
  // Host thread: ends the delivery; later posts are dropped. Safe to call twice. False, with
  // nothing changed, when called on the delivery thread (from the listener).
  bool Stop();
  // Any thread, posts serialised by the caller: queues an event of kAUEvent_* type for paramIdx.
  void Post(UInt32 eventType, int paramIdx);

private:
  struct Event
  {
    UInt32 type;
    UInt32 paramID;
  };
  // A parameter's value change: none, one in the queue, or one waiting for room.
  enum : uint8_t
  {
    kNoChange,
    kChangeQueued,
    kChangeWaiting
  };
  // The poster's own count of a parameter's gestures.
  struct Gestures
  {
    uint32_t open;     // begins queued whose end has not come yet (each keeps room for it)
    uint32_t dropped;  // begins dropped whose end is to be dropped too
  };

  uint32_t Room() const;
  bool PostChange(int paramIdx);  // true when there is something to tell
  bool PostBegin(int paramIdx);
  bool PostEnd(int paramIdx);
  bool QueueWaitingChange(int paramIdx, uint32_t roomAfter);
  void Push(UInt32 type, int paramIdx);
  void Wake();
  void DeliveryLoop();
  void Deliver(UInt32 type, UInt32 paramID);
  void DeliverWaitingChanges();

  const int mNParams;
  std::unique_ptr<Event[]> mEvents;
  std::unique_ptr<std::atomic<uint8_t>[]> mChange;  // per parameter: kNoChange, kChangeQueued...
  std::unique_ptr<Gestures[]> mGestures;            // per parameter, the poster's only
  uint32_t mReserved = 0;                           // the poster's: room kept for open gestures' ends
  std::atomic<uint32_t> mHead{0};                   // written by the poster
  std::atomic<uint32_t> mTail{0};                   // written by the delivery thread
  std::atomic<bool> mOverflow{false};               // a value change waits for room
  std::atomic<bool> mWoken{false};                  // a wake-up is on its way
  std::atomic<bool> mRunning{false};
  ComponentInstance mInstance = nullptr;
  sem_t mWake;
  std::thread mThread;
};
