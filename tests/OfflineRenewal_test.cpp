// Table renewal while the host renders offline (IsRenderingOffline): the render loop waits for
// the renewal lock and for every build it hands out, so each renewed table is installed at the
// block where a build that took no time would install it, and a retuning session renders the
// same samples whatever the worker's speed. The reference for "no time" is the same session
// rendered live (flag clear) by a test thread that lets the worker finish before every block.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <future>
#include <mutex>
#include <thread>
#include <tuple>
#include <vector>

#include "tests/RenewalTestKit.h"

using namespace renewal_test;

namespace
{

// One event of a session, at a sample: a tuning change made by the host between two blocks (at
// the boundary at or before it), or a MIDI message executed at its offset inside its block.
struct Event
{
  double seconds;
  int semitone;  // a tuning change of this semitone to `cents`, or -1 for the MIDI message
  double cents;
  uint8_t status, data1, data2;
};

Event TuneAt(double seconds, int semitone, double cents) { return {seconds, semitone, cents, 0, 0, 0}; }
Event MidiAt(double seconds, uint8_t status, uint8_t data1, uint8_t data2 = 0)
{
  return {seconds, -1, 0.0, status, data1, data2};
}

// A chord held throughout, whose semitones are retuned by the host and by program changes
// (presets hold every tuning at 0 cents) while renewal cycles run: changes during the debounce,
// during a cycle, of the generator being built and of another one, and during the leakage build.
std::vector<Event> RetuningSession()
{
  return {
      MidiAt(0.0, 0x90, 60, 100), MidiAt(0.0, 0x90, 64, 100), MidiAt(0.0, 0x90, 67, 100), MidiAt(0.0, 0x90, 72, 100),
      TuneAt(0.05, 0, 30.0),      TuneAt(0.08, 4, -20.0),     TuneAt(0.21, 7, 40.0),      MidiAt(0.23, 0xC0, 5),
      TuneAt(0.26, 0, -45.0),     TuneAt(0.262, 0, -44.0),    MidiAt(0.30, 0x90, 55, 90), TuneAt(0.42, 11, 12.5),
      MidiAt(0.47, 0xC0, 1),      TuneAt(0.48, 4, 49.0),      TuneAt(0.60, 2, -33.0),     MidiAt(0.61, 0xB0, 7, 90),
      TuneAt(0.75, 7, -10.0),     MidiAt(0.78, 0xC0, 12),     TuneAt(0.95, 9, 25.0),      TuneAt(0.953, 9, 26.0),
  };
}
constexpr double kSessionSeconds = 3.0;

enum class Pace
{
  kOffline,          // flag set, rendered as fast as the loop goes
  kInstantBuilding,  // flag clear, the worker finishes before every block
};

struct Rendered
{
  std::vector<double> left;
  // After every block: the queue's length and whether the renewal is idle.
  std::vector<std::pair<int, bool>> renewal;
  int installs = 0;  // blocks after which the queue had shortened or the cycle had ended
};

// Renders the session on a fresh instance whose tables are built right after a reset (the
// build draws from the random generator that a reset reseeds, so they are the same in every
// instance).
Rendered RenderSession(double rate, int block, Pace pace, const std::vector<Event>& events)
{
  auto plug = NewPlug();
  Orvax* o = AsOrvax(plug);
  StartInstrument(o, rate == 11025.0 ? 8000.0 : 11025.0);
  o->SetSampleRate(rate);
  o->Reset();
  o->SetRenderingOffline(pace == Pace::kOffline);

  Rendered out;
  BlockRenderer r(block);
  const int frames = static_cast<int>(kSessionSeconds * rate);
  size_t next = 0;
  for (int start = 0; start < frames; start += block)
  {
    const int n = std::min(block, frames - start);
    for (; next < events.size() && static_cast<int>(events[next].seconds * rate) < start + n; ++next)
    {
      const Event& e = events[next];
      if (e.semitone >= 0)
      {
        Tune(o, e.semitone, e.cents);
        continue;
      }
      IMidiMsg msg(std::max(0, static_cast<int>(e.seconds * rate) - start), e.status, e.data1, e.data2);
      o->ProcessMidiMsg(&msg);
    }
    if (pace == Pace::kInstantBuilding)
    {
      EXPECT_TRUE(WaitWhileBuilding(o)) << "worker never answered";
    }
    const int queueBefore = o->mRenewQueueLen;
    const bool idleBefore = o->mRenewIdle;
    r.Render(o, n);
    out.left.insert(out.left.end(), r.Left().begin(), r.Left().begin() + n);
    out.renewal.emplace_back(o->mRenewQueueLen, o->mRenewIdle.load());
    if (!idleBefore && (o->mRenewIdle || o->mRenewQueueLen < queueBefore)) ++out.installs;
  }
  EXPECT_TRUE(o->mRenewIdle.load()) << "the session ends with a renewal pending";
  ExpectTablesOfFreshBuild(o, rate);
  return out;
}

size_t FirstDifference(const std::vector<double>& a, const std::vector<double>& b)
{
  const size_t n = std::min(a.size(), b.size());
  for (size_t i = 0; i < n; ++i)
    if (std::memcmp(&a[i], &b[i], sizeof(double)) != 0) return i;
  return a.size() == b.size() ? SIZE_MAX : n;
}

class RenewalOffline : public ::testing::TestWithParam<std::tuple<double, int>>
{
};

// The offline render installs every table at the block where building without delay would,
// sample for sample: the renewal's course block by block and the output are those of the
// reference.
TEST_P(RenewalOffline, RendersAsIfEveryBuildTookNoTime)
{
  const double rate = std::get<0>(GetParam());
  const int block = std::get<1>(GetParam());
  const std::vector<Event> session = RetuningSession();
  const Rendered reference = RenderSession(rate, block, Pace::kInstantBuilding, session);
  ASSERT_GE(reference.installs, 2 * 8) << "the session renews less than it should";

  const Rendered offline = RenderSession(rate, block, Pace::kOffline, session);
  const auto differ =
      std::mismatch(offline.renewal.begin(), offline.renewal.end(), reference.renewal.begin(), reference.renewal.end());
  EXPECT_TRUE(differ.first == offline.renewal.end())
      << "the renewal takes another course from block " << (differ.first - offline.renewal.begin());
  const size_t first = FirstDifference(offline.left, reference.left);
  EXPECT_EQ(first, SIZE_MAX) << "the output differs from sample " << first << " (" << first / rate << " s)";
}

INSTANTIATE_TEST_SUITE_P(RatesAndBlocks, RenewalOffline,
                         ::testing::Values(std::make_tuple(22050.0, 64), std::make_tuple(22050.0, 1),
                                           std::make_tuple(11025.0, 441), std::make_tuple(32000.0, 1024)));

// A requester holding the renewal lock (here a thread without the plug-in mutex) makes an
// offline render wait for it instead of skipping the step: the countdown runs once it is free.
// A live render skips the step, countdown included.
class RenewalLockHeld : public ::testing::TestWithParam<bool>
{
};

TEST_P(RenewalLockHeld, OfflineWaitsLiveSkips)
{
  const bool offline = GetParam();
  auto plug = NewPlug();
  Orvax* o = AsOrvax(plug);
  StartInstrument(o, kFastRate);
  BlockRenderer r;
  r.Render(o, 64);
  o->SetRenderingOffline(offline);
  Tune(o, 2, 30.0);

  RenewLockHolder holder(o);
  std::future<void> render = std::async(std::launch::async, [&] { r.Render(o, 64); });
  // A live render returns while the lock is held; an offline one may not return before it is
  // free. Either way the lock is released only after the render had time to reach it.
  const bool returnedWhileHeld =
      render.wait_for(std::chrono::milliseconds(offline ? 200 : 20000)) == std::future_status::ready;
  holder.Release();
  ASSERT_EQ(render.wait_for(std::chrono::seconds(60)), std::future_status::ready) << "the render never returned";
  render.get();
  EXPECT_EQ(returnedWhileHeld, !offline);
  EXPECT_EQ(o->mRenewCountdown, offline ? kFastDelay - 64 : kFastDelay);
}

INSTANTIATE_TEST_SUITE_P(LiveOrOffline, RenewalLockHeld, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool>& info) { return info.param ? "Offline" : "Live"; });

// A host thread retunes again and again while the render thread renders offline: the host
// thread takes the plug-in mutex and then the renewal lock, as the render does, so neither
// waits for the other forever, and the session ends with fresh tables. A watchdog far beyond
// any render fails the test instead of hanging it.
TEST(RenewalOfflineThreads, HostRetuningDuringAnOfflineRenderNeverDeadlocks)
{
  auto plug = NewPlug();
  Orvax* o = AsOrvax(plug);
  StartInstrument(o, kFastRate);
  o->SetRenderingOffline(true);
  BlockRenderer r;
  r.Render(o, 64);

  std::atomic<bool> retuning{true};
  std::future<void> render = std::async(std::launch::async, [&] {
    while (retuning.load()) r.Render(o, 64);
    for (int b = 0; b < 200000 && !o->mRenewIdle; ++b) r.Render(o, 64);
  });
  std::future<void> host = std::async(std::launch::async, [&] {
    for (int i = 0; i < 200; ++i)
    {
      Tune(o, (i * 5) % kNumSemitones, static_cast<double>(i % 41) - 20.0);
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    retuning = false;
  });
  const auto limit = std::chrono::seconds(240);
  const bool hostDone = host.wait_for(limit) == std::future_status::ready;
  const bool renderDone = render.wait_for(limit) == std::future_status::ready;
  ASSERT_TRUE(hostDone && renderDone) << "the host thread or the render thread is stuck";
  host.get();
  render.get();
  EXPECT_TRUE(o->mRenewIdle.load());
  ExpectTablesOfFreshBuild(o, kFastRate);
}

}  // namespace
