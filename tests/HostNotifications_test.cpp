// Parameter notifications to the host's listener: delivered on the framework's own thread,
// never under the plug-in mutex, folded but never lost, gestures in order. The first test is
// the deadlock a synchronous notification made possible, behind a watchdog; the others drive
// the notifier directly or the built bundle through the host library. Every wait is bounded.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <future>
#include <map>
#include <memory>
#include <mutex>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "EntryHarness.h"
#include "au/AUView.h"
#include "host/Host.h"
#include "iplug/IPlugNotifier.h"
#include "shell/OrvaxIds.h"

namespace
{

constexpr UInt32 kBlock = 256;
constexpr auto kWatchdog = std::chrono::seconds(20);  // far beyond any healthy run

constexpr UInt32 kChange = kAUEvent_ParameterValueChange;
constexpr UInt32 kBegin = kAUEvent_BeginParameterChangeGesture;
constexpr UInt32 kEnd = kAUEvent_EndParameterChangeGesture;

// What a host needs of the events it was told (in order, with the value read back for each
// change): every parameter's gestures nest and are all closed, and the last change told of
// each parameter in `inEffect` read the value in effect.
::testing::AssertionResult EndsWithTheValuesInEffect(const std::vector<std::pair<UInt32, UInt32>>& events,
                                                     const std::vector<double>& values,
                                                     const std::map<UInt32, double>& inEffect)
{
  std::map<UInt32, int> open;
  std::map<UInt32, double> last;
  std::string wrong;
  for (size_t i = 0; i < events.size(); ++i)
  {
    const UInt32 type = events[i].first, id = events[i].second;
    if (type == kBegin) ++open[id];
    if (type == kEnd && --open[id] < 0)
    {
      wrong += "event " + std::to_string(i) + " ends a gesture of parameter " + std::to_string(id) + " never begun; ";
      open[id] = 0;
    }
    if (type == kChange) last[id] = values[i];
  }
  for (const auto& o : open)
    if (o.second != 0)
      wrong += "parameter " + std::to_string(o.first) + " is left with " + std::to_string(o.second) + " begins open; ";
  for (const auto& e : inEffect)
  {
    if (!last.count(e.first))
      wrong += "no change of parameter " + std::to_string(e.first) + " was told; ";
    else if (last[e.first] != e.second)
      wrong += "parameter " + std::to_string(e.first) + " was last told " + std::to_string(last[e.first]) +
               ", the value in effect is " + std::to_string(e.second) + "; ";
  }
  if (wrong.empty()) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << wrong;
}

// Every event an instance's event listener is told, with the value it reads back for a change
// (through the entry, from the listener); while held, the delivery thread waits in the listener.
struct HostRecorder
{
  std::mutex lock;
  std::condition_variable changed;
  std::vector<std::pair<UInt32, UInt32>> events;
  std::vector<double> values;
  bool held = false;

  void Listen(orvhost::Instance& instance)
  {
    instance.SetEventListener([this, &instance](UInt32 type, UInt32 id) {
      {
        std::unique_lock<std::mutex> guard(lock);
        changed.wait(guard, [this] { return !held; });
      }
      Float32 value = 0.0f;
      if (type == kChange)
      {
        EXPECT_EQ(instance.GetParameter(id, &value), noErr);
      }
      std::lock_guard<std::mutex> guard(lock);
      events.emplace_back(type, id);
      values.push_back(value);
      changed.notify_all();
    });
  }
  void Hold(bool hold)
  {
    std::lock_guard<std::mutex> guard(lock);
    held = hold;
    changed.notify_all();
  }
  // Waits (bounded) until the events told satisfy `done`.
  template <class Done>
  bool WaitUntil(Done done)
  {
    std::unique_lock<std::mutex> guard(lock);
    return changed.wait_for(guard, kWatchdog, [&] { return done(events, values); });
  }
};

// Declared after the recorder: removes the event listener before the recorder goes.
struct EventListenerScope
{
  orvhost::Instance& instance;
  ~EventListenerScope() { instance.SetEventListener(nullptr); }
};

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
    if (au)
    {
      au->SetParameterListener(nullptr);
      au->SetEventListener(nullptr);
    }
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

// The host's listener is stalled while the panel is clicked: 700 clicks of the vibrato switch
// (a change, a begin and an end each) fill the queue, then a controller pushes the 16' drawbar
// in and a click on the pushed-in drawbar sends a begin and an end without a change. Once the
// listener goes on, the host must have been told the drawbar's change (a gesture must not
// cancel a change that waits for room) and every begin must have its end.
TEST_F(HostNotifications, GesturesOverflowingTheQueueLoseNoChangeAndLeaveNoGestureOpen)
{
  AUView* view = static_cast<AUView*>(au->OpenCocoaView());
  ASSERT_NE(view, nullptr);
  struct ViewScope
  {
    AUView* view;
    ~ViewScope() { view->Close(); }
  } viewScope{view};
  auto click = [view](int x, int y) {
    view->MouseDown(x, y, 0, 1);
    view->MouseUp(x, y, 0);
  };
  Float32 before = 0.0f, after = 0.0f;
  ASSERT_EQ(au->GetParameter(kVibratoParam, &before), noErr);
  click(130, 480);
  ASSERT_EQ(au->GetParameter(kVibratoParam, &after), noErr);
  if (after == before) GTEST_SKIP() << "this build's panel has no images: nothing on it is ever hit";

  HostRecorder host;
  EventListenerScope scope{*au};
  host.Hold(true);
  host.Listen(*au);
  for (int i = 0; i < 700; ++i) click(130, 480);
  std::vector<float> left(kBlock), right(kBlock);
  ASSERT_EQ(au->MidiEvent(0xB0, 12, 0, 0), noErr);
  for (int block = 0; block < 2; ++block) ASSERT_EQ(au->Render(kBlock, left.data(), right.data()), noErr);
  Float32 drawbar = -1.0f;
  ASSERT_EQ(au->GetParameter(kDrawbar16Param, &drawbar), noErr);
  ASSERT_EQ(drawbar, 0.0f);
  click(36, 393);
  ASSERT_EQ(au->GetParameter(kDrawbar16Param, &drawbar), noErr);
  ASSERT_EQ(drawbar, 0.0f) << "the click on the pushed-in drawbar changes nothing";
  Float32 vibrato = -1.0f;
  ASSERT_EQ(au->GetParameter(kVibratoParam, &vibrato), noErr);
  const std::map<UInt32, double> inEffect = {{kDrawbar16Param, drawbar}, {kVibratoParam, vibrato}};
  host.Hold(false);

  host.WaitUntil([&](const std::vector<std::pair<UInt32, UInt32>>& events, const std::vector<double>& values) {
    return EndsWithTheValuesInEffect(events, values, inEffect);
  });
  // A last change, queued behind everything told so far: once it is told, nothing is still on its way.
  ASSERT_EQ(au->MidiEvent(0xB0, 7, 3, 0), noErr);
  ASSERT_EQ(au->Render(kBlock, left.data(), right.data()), noErr);
  ASSERT_TRUE(host.WaitUntil([](const std::vector<std::pair<UInt32, UInt32>>& events, const std::vector<double>&) {
    return std::find(events.begin(), events.end(), std::make_pair(kChange, UInt32{kVolumeParam})) != events.end();
  }));
  std::lock_guard<std::mutex> guard(host.lock);
  EXPECT_TRUE(EndsWithTheValuesInEffect(host.events, host.values, inEffect));
}

// A listener that clears or replaces itself (or the other listener) from inside its call: the
// call returns, later events reach only the listeners now set, and the instance still closes.
// A deadlock cannot be ended, so the watchdog reports it and ends the run.
struct SelfChangeCase
{
  const char* what;
  bool eventListenerActs;  // else the parameter listener acts
  bool replace;            // else it clears itself
};

class ListenerChangingItself : public HostNotifications, public ::testing::WithParamInterface<SelfChangeCase>
{
};

TEST_P(ListenerChangingItself, FromInsideItsCall)
{
  const SelfChangeCase c = GetParam();
  std::mutex lock;
  std::condition_variable told;
  int actingCalls = 0, replacementCalls = 0, watcherCalls = 0;
  auto count = [&](int* counter) {
    std::lock_guard<std::mutex> guard(lock);
    ++*counter;
    told.notify_all();
  };
  auto waitFor = [&](const int* counter, int n) {
    std::unique_lock<std::mutex> guard(lock);
    return told.wait_for(guard, kWatchdog, [&] { return *counter >= n; });
  };
  orvhost::Instance& instance = *au;
  auto act = [&] {
    if (c.eventListenerActs)
      instance.SetEventListener(c.replace ? std::function<void(UInt32, UInt32)>([&](UInt32 type, UInt32 id) {
        if (type == kChange && id == kVolumeParam) count(&replacementCalls);
      })
                                          : nullptr);
    else
      instance.SetParameterListener(c.replace ? std::function<void(UInt32)>([&](UInt32 id) {
        if (id == kVolumeParam) count(&replacementCalls);
      })
                                              : nullptr);
  };
  std::function<void(UInt32)> parameterListener = [&](UInt32 id) {
    if (id != kVolumeParam) return;
    if (c.eventListenerActs) return count(&watcherCalls);
    count(&actingCalls);
    act();
  };
  std::function<void(UInt32, UInt32)> eventListener = [&](UInt32 type, UInt32 id) {
    if (type != kChange || id != kVolumeParam) return;
    if (!c.eventListenerActs) return count(&watcherCalls);
    count(&actingCalls);
    act();
  };

  auto scenario = std::async(std::launch::async, [&] {
    EventListenerScope eventScope{instance};
    ListenerScope scope{instance};
    instance.SetParameterListener(parameterListener);
    instance.SetEventListener(eventListener);
    std::vector<float> left(kBlock), right(kBlock);
    for (uint8_t value : {10, 100})
    {
      ASSERT_EQ(instance.MidiEvent(0xB0, 7, value, 0), noErr);
      ASSERT_EQ(instance.Render(kBlock, left.data(), right.data()), noErr);
      ASSERT_TRUE(waitFor(&watcherCalls, value == 10 ? 1 : 2)) << "the other listener is not told";
    }
    if (c.replace)
    {
      ASSERT_TRUE(waitFor(&replacementCalls, 1)) << "the replacement is not told";
    }
    std::lock_guard<std::mutex> guard(lock);
    EXPECT_EQ(actingCalls, 1);
    EXPECT_EQ(replacementCalls, c.replace ? 1 : 0);
  });
  if (scenario.wait_for(kWatchdog) != std::future_status::ready)
  {
    std::fprintf(stderr, "deadlock: a listener %s from inside its call\n", c.what);
    std::fflush(stderr);
    std::_Exit(1);
  }
  scenario.get();
  auto close = std::async(std::launch::async, [&] { au.reset(); });
  if (close.wait_for(kWatchdog) != std::future_status::ready)
  {
    std::fprintf(stderr, "deadlock: the instance does not close after a listener %s\n", c.what);
    std::fflush(stderr);
    std::_Exit(1);
  }
}

INSTANTIATE_TEST_SUITE_P(HostNotifications, ListenerChangingItself,
                         ::testing::Values(SelfChangeCase{"clears the parameter listener", false, false},
                                           SelfChangeCase{"replaces the parameter listener", false, true},
                                           SelfChangeCase{"clears the event listener", true, false},
                                           SelfChangeCase{"replaces the event listener", true, true}),
                         [](const ::testing::TestParamInfo<SelfChangeCase>& info) {
                           return std::string(info.param.eventListenerActs ? "Event" : "Parameter") +
                                  (info.param.replace ? "ListenerReplaced" : "ListenerCleared");
                         });

// Cleared on another thread while the listener is in a call: the clearing waits for that call to
// end, and once it has returned the listener is told nothing more.
TEST_F(HostNotifications, ClearingTheListenerOnAnotherThreadWaitsForTheCallInProgress)
{
  std::mutex lock;
  std::condition_variable changed;
  bool inCall = false, release = false, cleared = false, clearedDuringCall = false;
  int calls = 0, watched = 0;
  EventListenerScope eventScope{*au};
  ListenerScope scope{*au};
  au->SetParameterListener([&](UInt32 id) {
    if (id != kVolumeParam) return;
    std::unique_lock<std::mutex> guard(lock);
    ++calls;
    inCall = true;
    changed.notify_all();
    changed.wait_for(guard, kWatchdog, [&] { return release; });
    clearedDuringCall = cleared;
    inCall = false;
  });
  au->SetEventListener([&](UInt32 type, UInt32 id) {
    if (type != kChange || id != kVolumeParam) return;
    std::lock_guard<std::mutex> guard(lock);
    ++watched;
    changed.notify_all();
  });
  std::vector<float> left(kBlock), right(kBlock);
  ASSERT_EQ(au->MidiEvent(0xB0, 7, 10, 0), noErr);
  ASSERT_EQ(au->Render(kBlock, left.data(), right.data()), noErr);
  {
    std::unique_lock<std::mutex> guard(lock);
    ASSERT_TRUE(changed.wait_for(guard, kWatchdog, [&] { return inCall; }));
  }
  std::thread clearer([&] {
    au->SetParameterListener(nullptr);
    std::lock_guard<std::mutex> guard(lock);
    cleared = true;
    changed.notify_all();
  });
  {
    std::lock_guard<std::mutex> guard(lock);
    release = true;
    changed.notify_all();
  }
  clearer.join();
  ASSERT_EQ(au->MidiEvent(0xB0, 7, 100, 0), noErr);
  ASSERT_EQ(au->Render(kBlock, left.data(), right.data()), noErr);
  std::unique_lock<std::mutex> guard(lock);
  ASSERT_TRUE(changed.wait_for(guard, kWatchdog, [&] { return watched >= 2; }));
  EXPECT_FALSE(clearedDuringCall) << "the clearing returned while the listener was still in its call";
  EXPECT_EQ(calls, 1) << "the listener was told after it had been cleared";
}

// A listener that closes its own instance would have the delivery thread wait for itself: the
// close is refused, and the instance goes on as before (notifications still told, a second
// refused close the same, a close from a host thread afterwards works).
TEST_F(HostNotifications, ListenerClosingItsOwnInstanceIsRefusedAndTheInstanceGoesOn)
{
  std::mutex lock;
  std::condition_variable told;
  std::vector<OSStatus> closes;
  orvhost::Instance& instance = *au;
  struct Scope  // the instance may be gone by the end of the test
  {
    std::unique_ptr<orvhost::Instance>& au;
    ~Scope()
    {
      if (au) au->SetParameterListener(nullptr);
    }
  } scope{au};
  instance.SetParameterListener([&](UInt32 id) {
    if (id != kVolumeParam) return;
    const OSStatus status = instance.Call(kComponentCloseSelect, {reinterpret_cast<intptr_t>(instance.Handle())});
    std::lock_guard<std::mutex> guard(lock);
    closes.push_back(status);
    told.notify_all();
  });
  std::vector<float> left(kBlock), right(kBlock);
  for (uint8_t value : {10, 100})
  {
    ASSERT_EQ(instance.MidiEvent(0xB0, 7, value, 0), noErr);
    ASSERT_EQ(instance.Render(kBlock, left.data(), right.data()), noErr);
    std::unique_lock<std::mutex> guard(lock);
    ASSERT_TRUE(told.wait_for(guard, kWatchdog, [&] { return closes.size() >= (value == 10 ? 1u : 2u); }))
        << "notifications stopped after the listener's close";
  }
  {
    std::lock_guard<std::mutex> guard(lock);
    for (OSStatus status : closes) EXPECT_NE(status, noErr) << "the listener's close is refused";
  }
  Float32 volume = -1.0f;
  EXPECT_EQ(instance.GetParameter(kVolumeParam, &volume), noErr);
  instance.SetParameterListener(nullptr);
  auto close = std::async(std::launch::async, [&] { au.reset(); });
  if (close.wait_for(kWatchdog) != std::future_status::ready)
  {
    std::fprintf(stderr, "deadlock: the instance does not close after its listener's refused close\n");
    std::fflush(stderr);
    std::_Exit(1);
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
  std::vector<double> values;                     // for a change, what it read of `inEffect`
  const std::atomic<int>* inEffect = nullptr;     // per parameter, when the test keeps values
  bool held = false;
  int passes = 0;   // events let through while held
  int entered = 0;  // calls that have begun
  ComponentInstanceRecord record{nullptr, &RecordingListener::OnEvent, this};

  static void OnEvent(void* refCon, const AudioUnitEvent* event)
  {
    auto* self = static_cast<RecordingListener*>(refCon);
    std::unique_lock<std::mutex> guard(self->lock);
    ++self->entered;
    self->changed.notify_all();
    self->changed.wait(guard, [self] { return !self->held || self->passes > 0; });
    if (self->held) --self->passes;
    self->events.emplace_back(event->eventType, event->paramID);
    const bool read = self->inEffect && event->eventType == kAUEvent_ParameterValueChange;
    self->values.push_back(read ? self->inEffect[event->paramID].load() : 0.0);
    self->changed.notify_all();
  }
  void Hold(bool hold)
  {
    std::lock_guard<std::mutex> guard(lock);
    held = hold;
    passes = 0;
    changed.notify_all();
  }
  // While held: lets `n` more events through.
  void Pass(int n)
  {
    std::lock_guard<std::mutex> guard(lock);
    passes += n;
    changed.notify_all();
  }
  // Waits until `count` events of `type` (of parameter `id`, unless it is left out) have been told.
  bool WaitFor(size_t count, UInt32 type, UInt32 id = ~0u)
  {
    std::unique_lock<std::mutex> guard(lock);
    return changed.wait_for(guard, kWatchdog, [&] {
      size_t n = 0;
      for (const auto& e : events) n += e.first == type && (id == ~0u || e.second == id) ? 1 : 0;
      return n >= count;
    });
  }
};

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

// A queue filled with gesture events (the listener holding delivery up): a value change posted
// behind them is told all the same, last, and gestures beyond the room are dropped rather than
// waited for.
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

// Many random mixes of value changes and (nested) gestures against a listener that lets only a
// trickle through, so that the queue overflows again and again. First a few "hot" parameters
// fill the queue (as a switch clicked many times would), then every parameter joins in: the
// others' changes find the queue full from the start. Once the listener goes on, every
// parameter must have been told the value in effect last (the listener reads it when told),
// and every parameter's begins and ends must nest and balance.
TEST(IPlugNotifier, RandomMixesOverflowingTheQueueEndWithTheValuesInEffectAndBalancedGestures)
{
  constexpr int kParams = 8;
  constexpr UInt32 kLast = kParams;  // a parameter of its own, changed once at the end
  for (unsigned seed = 1; seed <= 150; ++seed)
  {
    SCOPED_TRACE("seed " + std::to_string(seed));
    std::mt19937 random(seed);
    std::atomic<int> inEffect[kParams + 1];
    for (auto& value : inEffect) value.store(0);
    RecordingListener listener;
    listener.inEffect = inEffect;
    IPlugNotifier notifier(kParams + 1);
    ASSERT_TRUE(notifier.Start(&listener.record));
    listener.Hold(true);
    int open[kParams] = {};
    auto post = [&](int p, bool pass) {
      const unsigned r = random() % 1000;
      if (r < 450)
      {
        inEffect[p].fetch_add(1);
        notifier.Post(kChange, p);
      }
      else if (r < 700 && open[p] < 2)
      {
        ++open[p];
        notifier.Post(kBegin, p);
      }
      else if (r < 950 && open[p] > 0)
      {
        --open[p];
        notifier.Post(kEnd, p);
      }
      else if (pass && r >= 995)
      {
        listener.Pass(static_cast<int>(random() % 100));
      }
    };
    const int hot = 1 + static_cast<int>(random() % 2);
    for (int i = 0; i < 2 * IPlugNotifier::kQueueSize; ++i) post(static_cast<int>(random() % hot), false);
    const int posts = 500 + static_cast<int>(random() % 4000);
    for (int i = 0; i < posts; ++i) post(static_cast<int>(random() % kParams), true);
    for (int p = 0; p < kParams; ++p)
      for (; open[p] > 0; --open[p]) notifier.Post(kEnd, p);
    std::map<UInt32, double> expected;
    for (int p = 0; p < kParams; ++p)
      if (inEffect[p].load() != 0) expected[static_cast<UInt32>(p)] = inEffect[p].load();
    listener.Hold(false);
    {
      std::unique_lock<std::mutex> guard(listener.lock);
      listener.changed.wait_for(guard, kWatchdog, [&] {
        return static_cast<bool>(EndsWithTheValuesInEffect(listener.events, listener.values, expected));
      });
    }
    // Queued behind everything told so far: once it is told, nothing else is still on its way.
    inEffect[kLast].store(1);
    notifier.Post(kChange, kLast);
    ASSERT_TRUE(listener.WaitFor(1, kChange, kLast));
    notifier.Stop();
    expected[kLast] = 1;
    ASSERT_TRUE(EndsWithTheValuesInEffect(listener.events, listener.values, expected));
  }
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
