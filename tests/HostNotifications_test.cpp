// Parameter notifications to the host's listener: delivered on the framework's own thread,
// never under the plug-in mutex, folded but never lost, gestures in order. The first test is
// the deadlock a synchronous notification made possible, behind a watchdog; the others drive
// the notifier directly or the built bundle through the host library. Every wait is bounded.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <future>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "EntryHarness.h"
#include "host/Host.h"
#include "iplug/IPlugNotifier.h"
#include "shell/OrvaxIds.h"

namespace
{

constexpr UInt32 kBlock = 256;
constexpr auto kWatchdog = std::chrono::seconds(20);  // far beyond any healthy run

// An instance of the built bundle (loaded once for the run), initialised at 22.05 kHz with blocks of kBlock.
class HostNotifications : public ::testing::Test
{
protected:
  void SetUp() override
  {
    orvhost::Bundle* bundle = entrytest::TheBundle();
    ASSERT_NE(bundle, nullptr);
    au = orvhost::Instance::Open(*bundle);
    ASSERT_NE(au, nullptr);
    ASSERT_EQ(au->SetMaxFrames(kBlock), noErr);
    ASSERT_EQ(au->SetSampleRate(22050.0), noErr);
    ASSERT_EQ(au->Initialize(), noErr);
  }
  void TearDown() override
  {
    if (au) au->SetParameterListener(nullptr);
    au.reset();
  }

  std::unique_ptr<orvhost::Instance> au;
};

// Declared after the locals a listener refers to: removes the listener before they go, on every
// way out of the test.
struct ListenerScope
{
  orvhost::Instance& instance;
  ~ListenerScope() { instance.SetParameterListener(nullptr); }
};

// The host's listener takes a host lock; another host thread holds that lock while it sets a
// parameter; meanwhile the render executes a controller. Told from inside the render (under
// the plug-in mutex) the listener would wait for the host lock while the host thread waits for
// the plug-in mutex: a deadlock, which the watchdog reports (and, as nothing can end it, ends
// the test run).
TEST_F(HostNotifications, ListenerTakingAHostLockDoesNotDeadlockTheRender)
{
  std::mutex hostLock;
  std::promise<void> listenerCalled;
  std::atomic<bool> first{true};
  ListenerScope scope{*au};
  au->SetParameterListener([&](UInt32) {
    if (first.exchange(false)) listenerCalled.set_value();
    std::lock_guard<std::mutex> lock(hostLock);
  });

  auto scenario = std::async(std::launch::async, [&] {
    std::unique_lock<std::mutex> held(hostLock);
    ASSERT_EQ(au->MidiEvent(0xB0, 12, 0, 0), noErr);  // the 16' drawbar, executed in the render
    std::thread render([&] {
      std::vector<float> left(kBlock), right(kBlock);
      EXPECT_EQ(au->Render(kBlock, left.data(), right.data()), noErr);
    });
    listenerCalled.get_future().wait();
    EXPECT_EQ(au->SetParameter(kSwellParam, 0.5f), noErr);  // needs the plug-in mutex
    held.unlock();
    render.join();
  });
  if (scenario.wait_for(kWatchdog) != std::future_status::ready)
  {
    std::fprintf(stderr, "deadlock: the listener was told under the plug-in mutex\n");
    std::fflush(stderr);
    std::_Exit(1);
  }
  scenario.get();
}

// However fast a controller moves, the host hears of the last value: a listener that reads the
// value back when told ends with the value in effect.
TEST_F(HostNotifications, FastControllerEndsWithTheValueInEffect)
{
  std::mutex lock;
  std::condition_variable told;
  std::vector<Float32> heard;
  ListenerScope scope{*au};
  au->SetParameterListener([&](UInt32 id) {
    if (id != kVolumeParam) return;
    Float32 value = -1000.0f;
    EXPECT_EQ(au->GetParameter(kVolumeParam, &value), noErr);  // through the entry, from the listener
    std::lock_guard<std::mutex> guard(lock);
    heard.push_back(value);
    told.notify_all();
  });

  std::vector<float> left(kBlock), right(kBlock);
  for (int block = 0; block < 8; ++block)
  {
    for (UInt32 s = 0; s < kBlock; ++s) ASSERT_EQ(au->MidiEvent(0xB0, 7, (block * kBlock + s) % 128, s), noErr);
    ASSERT_EQ(au->Render(kBlock, left.data(), right.data()), noErr);
  }
  ASSERT_EQ(au->MidiEvent(0xB0, 7, 127, 0), noErr);
  ASSERT_EQ(au->Render(kBlock, left.data(), right.data()), noErr);
  Float32 final = 0.0f;
  ASSERT_EQ(au->GetParameter(kVolumeParam, &final), noErr);
  {
    std::unique_lock<std::mutex> guard(lock);
    EXPECT_TRUE(told.wait_for(guard, kWatchdog, [&] { return !heard.empty() && heard.back() == final; }))
        << "the last value heard is not the value in effect";
    EXPECT_LE(heard.size(), 8u * kBlock + 1u);
  }
}

// ---- the notifier on its own -------------------------------------------------------------------

// A listener on an instance record of the test's own: records every event, and can hold the
// delivery thread up until released.
struct RecordingListener
{
  std::mutex lock;
  std::condition_variable changed;
  std::vector<std::pair<UInt32, UInt32>> events;  // (type, parameter)
  bool held = false;
  int entered = 0;  // calls that have begun
  ComponentInstanceRecord record{nullptr, &RecordingListener::OnEvent, this};

  static void OnEvent(void* refCon, const AudioUnitEvent* event)
  {
    auto* self = static_cast<RecordingListener*>(refCon);
    std::unique_lock<std::mutex> guard(self->lock);
    ++self->entered;
    self->changed.notify_all();
    self->changed.wait(guard, [self] { return !self->held; });
    self->events.emplace_back(event->eventType, event->paramID);
    self->changed.notify_all();
  }
  void Hold(bool hold)
  {
    std::lock_guard<std::mutex> guard(lock);
    held = hold;
    changed.notify_all();
  }
  bool WaitFor(size_t count, UInt32 type)
  {
    std::unique_lock<std::mutex> guard(lock);
    return changed.wait_for(guard, kWatchdog, [&] {
      size_t n = 0;
      for (const auto& e : events) n += e.first == type ? 1 : 0;
      return n >= count;
    });
  }
};

constexpr UInt32 kChange = kAUEvent_ParameterValueChange;
constexpr UInt32 kBegin = kAUEvent_BeginParameterChangeGesture;
constexpr UInt32 kEnd = kAUEvent_EndParameterChangeGesture;

// Two gestures on one parameter with many changes each: the changes fold, but each gesture
// is told begin, at least one change, end, in that order.
TEST(IPlugNotifier, GesturesKeepTheirOrderAndChangesFoldBetweenThem)
{
  RecordingListener listener;
  IPlugNotifier notifier(4);
  ASSERT_TRUE(notifier.Start(&listener.record));
  listener.Hold(true);  // everything below is queued before anything is delivered
  for (int gesture = 0; gesture < 2; ++gesture)
  {
    notifier.Post(kBegin, 2);
    for (int i = 0; i < 100; ++i) notifier.Post(kChange, 2);
    notifier.Post(kEnd, 2);
  }
  listener.Hold(false);
  ASSERT_TRUE(listener.WaitFor(2, kEnd));
  notifier.Stop();
  const std::vector<std::pair<UInt32, UInt32>> expected = {{kBegin, 2}, {kChange, 2}, {kEnd, 2},
                                                           {kBegin, 2}, {kChange, 2}, {kEnd, 2}};
  EXPECT_EQ(listener.events, expected);
}

// A queue filled with gesture events (the listener holding delivery up) has no room for a value
// change: it is told all the same once the queue has drained, and gestures beyond the room are
// dropped rather than waited for.
TEST(IPlugNotifier, ChangeFindingTheQueueFullIsToldAfterwards)
{
  RecordingListener listener;
  IPlugNotifier notifier(4);
  ASSERT_TRUE(notifier.Start(&listener.record));
  listener.Hold(true);
  notifier.Post(kBegin, 0);
  {
    // The delivery thread has taken the first event and waits in the listener.
    std::unique_lock<std::mutex> guard(listener.lock);
    ASSERT_TRUE(listener.changed.wait_for(guard, kWatchdog, [&] { return listener.entered > 0; }));
  }
  for (int i = 0; i < 2 * IPlugNotifier::kQueueSize; ++i) notifier.Post(i % 2 ? kEnd : kBegin, 1);
  notifier.Post(kChange, 3);
  listener.Hold(false);
  ASSERT_TRUE(listener.WaitFor(1, kChange));
  notifier.Stop();
  size_t gestures = 0;
  for (const auto& e : listener.events) gestures += e.first != kChange ? 1 : 0;
  EXPECT_LE(gestures, static_cast<size_t>(IPlugNotifier::kQueueSize) + 1);
  EXPECT_EQ(listener.events.back(), std::make_pair(kChange, UInt32{3}));
}

TEST(IPlugNotifier, NothingIsToldBeforeStartOrAfterStop)
{
  RecordingListener listener;
  IPlugNotifier notifier(4);
  notifier.Post(kChange, 1);
  ASSERT_TRUE(notifier.Start(&listener.record));
  notifier.Post(kChange, 2);
  notifier.Post(kChange, 9);  // no such parameter
  ASSERT_TRUE(listener.WaitFor(1, kChange));
  notifier.Stop();
  notifier.Post(kChange, 3);
  notifier.Stop();
  const std::vector<std::pair<UInt32, UInt32>> expected = {{kChange, 2}};
  EXPECT_EQ(listener.events, expected);
}

}  // namespace
