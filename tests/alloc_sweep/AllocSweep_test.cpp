// The allocation-failure sweep: for each operation a host (or the panel) performs, every
// allocation the operation makes is made to fail in turn, one run per allocation. The
// instrument is driven through its component entry Orvax_Entry, as a host drives it. Each run
// must end without a crash and without a leaked block (the countdown allocator's record, and
// LSan in the sanitizer builds), and the instrument must then behave as its rules say: a
// refused open leaves no instance; a failed table build leaves it not ready and silent until a
// reset at another rate; a failed queue growth drops that one message; anything else keeps it
// working. Results are gathered while the allocator counts and checked after it has stopped.
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <cstring>
#include <functional>
#include <thread>
#include <vector>

#include "au/AUComponent.h"
#include "au/ComponentCall.h"
#include "shell/Entry.h"
#include "shell/Orvax.h"
#include "tests/alloc_sweep/CountdownAllocator.h"

namespace
{

constexpr double kRate = 2000.0;     // table builds at these rates cost little, so a sweep of
constexpr double kNewRate = 4000.0;  // every allocation of a build stays quick
constexpr UInt32 kBlock = 256;

// One component instance record driven through the entry. Allocates nothing of its own.
struct Unit
{
  ComponentInstanceRecord record{};

  OSStatus Call(int16_t what, std::initializer_list<ComponentArg> args = {})
  {
    return CallComponent(Orvax_Entry, record.storage, what, args);
  }
  OSStatus Open() { return Call(kComponentOpenSelect, {reinterpret_cast<intptr_t>(&record)}); }
  void Close()
  {
    if (record.storage) Call(kComponentCloseSelect, {reinterpret_cast<intptr_t>(&record)});
    record.storage = nullptr;
  }
  Orvax* Plug() const { return static_cast<Orvax*>(static_cast<IPlugAU*>(record.storage)); }

  OSStatus SetProperty(UInt32 prop, const void* data, UInt32 size)
  {
    return Call(kAudioUnitSetPropertySelect, {prop, kAUScope_Global, 0, reinterpret_cast<intptr_t>(data), size});
  }
  OSStatus SetSampleRate(Float64 rate) { return SetProperty(kAUProp_SampleRate, &rate, sizeof rate); }
  OSStatus SetMaxFrames(UInt32 frames) { return SetProperty(kAUProp_MaximumFramesPerSlice, &frames, sizeof frames); }
  OSStatus Initialize() { return Call(kAudioUnitInitializeSelect); }
  OSStatus Uninitialize() { return Call(kAudioUnitUninitializeSelect); }
  OSStatus Midi(UInt32 status, UInt32 data1, UInt32 data2, UInt32 offset = 0)
  {
    return Call(kMusicDeviceMIDIEventSelect, {status, data1, data2, offset});
  }
  OSStatus SetParameter(UInt32 id, float value)
  {
    uint32_t bits;
    std::memcpy(&bits, &value, sizeof bits);
    return Call(kAudioUnitSetParameterSelect, {id, kAUScope_Global, 0, static_cast<intptr_t>(bits), 0});
  }

  // Renders blocks; returns the peak, or NaN when a sample was not finite or a render failed.
  float Render(int blocks)
  {
    static float left[kBlock], right[kBlock];
    float peak = 0.0f;
    for (int b = 0; b < blocks; ++b)
    {
      AudioBufferList list{};
      list.mNumberBuffers = 2;
      list.mBuffers[0] = AudioBuffer{1, kBlock * 4u, left};
      list.mBuffers[1] = AudioBuffer{1, kBlock * 4u, right};
      AudioTimeStamp stamp{0.0};
      UInt32 flags = 0;
      if (Call(kAudioUnitRenderSelect, {reinterpret_cast<intptr_t>(&flags), reinterpret_cast<intptr_t>(&stamp), 0,
                                        kBlock, reinterpret_cast<intptr_t>(&list)}) != noErr)
        return NAN;
      for (UInt32 i = 0; i < kBlock; ++i)
      {
        if (!std::isfinite(left[i]) || left[i] != right[i]) return NAN;
        peak = std::fmax(peak, std::fabs(left[i]));
      }
    }
    return peak;
  }

  // Open, rate, maximum frames, initialise: an instrument ready to play.
  bool OpenReady(double rate = kRate)
  {
    return Open() == noErr && SetMaxFrames(kBlock) == noErr && SetSampleRate(rate) == noErr && Initialize() == noErr;
  }
  // A note played and released: true when it was heard and the output stayed sane.
  bool Plays()
  {
    if (Midi(0x90, 69, 100) != noErr) return false;
    const float peak = Render(4);
    Midi(0x80, 69, 64);
    Render(2);
    return peak > 1e-4f && peak < 2.0f;
  }
};

// One run of a sweep: what the scenario observed, checked once the allocator has stopped.
struct RunResult
{
  long failAt = 0;
  bool injected = false;
  bool rulesKept = true;
  const char* broken = "";  // the rule broken, a static text
  size_t leaked = 0;
};

// Runs the scenario once for every allocation its measured operation makes. The scenario gets
// the allocation to fail (0 while measuring) and arms the allocator around the operation itself
// with Armed; it returns false with *broken set when a rule is broken.
using Scenario = std::function<bool(long failAt, const char** broken)>;

long gArmedAttempts = 0;

// Arms the countdown around one operation; the scenario's setup and checks run unarmed.
template <class Op>
auto Armed(long failAt, Op op) -> decltype(op())
{
  allocsweep::Arm(failAt);
  auto result = op();
  gArmedAttempts = allocsweep::Disarm();
  return result;
}

std::vector<RunResult> Sweep(const Scenario& scenario, long* measured)
{
  const char* broken = "";
  allocsweep::StartTracking();
  const bool measureOk = scenario(0, &broken);
  const size_t measureLeak = allocsweep::StopTracking();
  EXPECT_TRUE(measureOk) << "without a failure: " << broken;
  EXPECT_EQ(measureLeak, 0u) << "without a failure the scenario leaks";
  *measured = gArmedAttempts;
  // The figure tools/reliability.sh reports (summed over a test's sweeps).
  static long sweptInTest = 0;
  static const void* test = nullptr;
  if (test != ::testing::UnitTest::GetInstance()->current_test_info()) sweptInTest = 0;
  test = ::testing::UnitTest::GetInstance()->current_test_info();
  sweptInTest += *measured;
  ::testing::Test::RecordProperty("allocations_swept", static_cast<int>(sweptInTest));

  std::vector<RunResult> results;
  results.reserve(static_cast<size_t>(*measured));
  for (long k = 1; k <= *measured; ++k)
  {
    RunResult run;
    run.failAt = k;
    allocsweep::StartTracking();
    run.rulesKept = scenario(k, &run.broken);
    run.injected = allocsweep::Injected();
    run.leaked = allocsweep::StopTracking();
    results.push_back(run);
  }
  return results;
}

void ExpectAllRunsClean(const std::vector<RunResult>& results, long measured)
{
  for (const RunResult& run : results)
  {
    EXPECT_TRUE(run.rulesKept) << "allocation " << run.failAt << " of " << measured << " failing: " << run.broken;
    EXPECT_EQ(run.leaked, 0u) << "allocation " << run.failAt << " of " << measured << " failing leaks " << run.leaked
                              << " blocks";
  }
}

bool Broken(const char** broken, const char* rule)
{
  *broken = rule;
  return false;
}

class AllocSweep : public ::testing::Test
{
protected:
  // Process-wide caches (the panel's images, the view factories) fill at the first open; fill
  // them before any block is recorded.
  static void SetUpTestSuite()
  {
    Unit unit;
    if (unit.OpenReady()) unit.Plays();
    unit.Close();
  }
};

}  // namespace

// Construction through MakePlug, including the throwing allocations of the constructor: a
// refused open leaves no instance; an accepted one works fully once the host has set it up.
TEST_F(AllocSweep, Open)
{
  long measured = 0;
  const auto results = Sweep(
      [](long failAt, const char** broken) {
        Unit unit;
        const OSStatus status = Armed(failAt, [&] { return unit.Open(); });
        bool ok = true;
        if ((status == noErr) != (unit.record.storage != nullptr))
          ok = Broken(broken, "the open's status and the instance storage disagree");
        else if (status == noErr && !(unit.SetMaxFrames(kBlock) == noErr && unit.SetSampleRate(kRate) == noErr &&
                                      unit.Initialize() == noErr && unit.Plays()))
          ok = Broken(broken, "an accepted open does not play after setup");
        unit.Close();
        return ok;
      },
      &measured);
  EXPECT_GT(measured, 0) << "the open allocates nothing: the sweep covers nothing";
  ExpectAllRunsClean(results, measured);
}

// Initialize (every parameter applied): whatever it reports, a second initialise works. (It may
// well allocate nothing; the sweep then has no run to make.)
TEST_F(AllocSweep, Initialize)
{
  long measured = 0;
  const auto results = Sweep(
      [](long failAt, const char** broken) {
        Unit unit;
        if (unit.Open() != noErr || unit.SetMaxFrames(kBlock) != noErr || unit.SetSampleRate(kRate) != noErr)
          return Broken(broken, "setup failed");
        Armed(failAt, [&] { return unit.Initialize(); });
        const bool ok = unit.Initialize() == noErr && unit.Plays();
        unit.Close();
        return ok || Broken(broken, "the instrument does not play after a second initialise");
      },
      &measured);
  ExpectAllRunsClean(results, measured);
}

// A reset at a new rate (the table build): a failed build leaves the tables invalid, the
// instrument not ready, MIDI dropped and the output silent; a reset at the same rate does not
// retry; a reset at another rate builds everything again.
TEST_F(AllocSweep, ResetAtNewRate)
{
  long measured = 0;
  int failedBuilds = 0;
  const auto results = Sweep(
      [&failedBuilds](long failAt, const char** broken) {
        Unit unit;
        if (!unit.OpenReady() || unit.Render(1) != 0.0f) return Broken(broken, "setup failed");
        Armed(failAt, [&] { return unit.SetSampleRate(kNewRate); });
        Orvax* plug = unit.Plug();
        bool ok = true;
        if (plug->mReady != (plug->mTablesValid && plug->mMidiQueue.Capacity() > 0))
          ok = Broken(broken, "the ready flag disagrees with the tables and the queue");
        else if (!plug->mTablesValid)
        {
          ++failedBuilds;
          unit.Midi(0x90, 60, 100);
          if (plug->mReady || plug->mMidiQueue.Pending() != 0)
            ok = Broken(broken, "not ready, but MIDI is queued");
          else if (unit.Render(4) != 0.0f)
            ok = Broken(broken, "invalid tables, but the output is not silent");
          else if (unit.SetSampleRate(kNewRate) != noErr || plug->mTablesValid)
            ok = Broken(broken, "a reset at the same rate retried the failed build");
          else if (unit.SetSampleRate(kRate) != noErr || !plug->mTablesValid || !plug->mReady || !unit.Plays())
            ok = Broken(broken, "a reset at another rate does not bring the instrument back");
        }
        else if (!unit.Plays())
          ok = Broken(broken, "the build survived the failure, but the instrument does not play");
        unit.Close();
        return ok;
      },
      &measured);
  EXPECT_GT(measured, 0) << "the table build allocates nothing: the sweep covers nothing";
  ExpectAllRunsClean(results, measured);
  EXPECT_GT(failedBuilds, 0) << "no failing allocation ever failed the table build";
}

// A larger maximum frame count: the framework's render buffers grow. When that fails, the block
// size stays what the buffers hold, so a render of the new size is refused and one of the old
// size still plays; nothing is ever written past a buffer.
TEST_F(AllocSweep, MaxFramesGrowth)
{
  constexpr UInt32 kLargeBlock = 4096;
  long measured = 0;
  const auto results = Sweep(
      [](long failAt, const char** broken) {
        Unit unit;
        if (!unit.OpenReady() || unit.Render(1) != 0.0f) return Broken(broken, "setup failed");
        // An initialised unit keeps its maximum frames: the host uninitialises to change it.
        if (unit.Uninitialize() != noErr) return Broken(broken, "uninitialise failed");
        const OSStatus set = Armed(failAt, [&] { return unit.SetMaxFrames(kLargeBlock); });
        if (unit.Initialize() != noErr) return Broken(broken, "initialise failed");
        static float left[kLargeBlock], right[kLargeBlock];
        AudioBufferList list{};
        list.mNumberBuffers = 2;
        list.mBuffers[0] = AudioBuffer{1, kLargeBlock * 4u, left};
        list.mBuffers[1] = AudioBuffer{1, kLargeBlock * 4u, right};
        AudioTimeStamp stamp{0.0};
        UInt32 flags = 0;
        const OSStatus render =
            unit.Call(kAudioUnitRenderSelect, {reinterpret_cast<intptr_t>(&flags), reinterpret_cast<intptr_t>(&stamp),
                                               0, kLargeBlock, reinterpret_cast<intptr_t>(&list)});
        bool ok = true;
        if (set == noErr && render != noErr)
          ok = Broken(broken, "the frame count was taken, but a render of that size is refused");
        else if (set != noErr && render == noErr)
          ok = Broken(broken, "the frame count was refused, but a render of that size ran");
        else if (!unit.Plays())
          ok = Broken(broken, "the instrument no longer plays");
        unit.Close();
        return ok;
      },
      &measured);
  EXPECT_GT(measured, 0) << "growing the render buffers allocates nothing: the sweep covers nothing";
  ExpectAllRunsClean(results, measured);
}

// A tuning change before audio has started (the semitone's tables rebuilt at once) and while
// audio runs with "QC" on (queued for the worker, which the reset that built the tables
// started: the change allocates nothing).
TEST_F(AllocSweep, TuningChange)
{
  for (bool audioStarted : {false, true})
  {
    SCOPED_TRACE(audioStarted ? "while audio runs" : "before audio has started");
    long measured = 0;
    const auto results = Sweep(
        [audioStarted](long failAt, const char** broken) {
          Unit unit;
          if (!unit.OpenReady()) return Broken(broken, "setup failed");
          if (audioStarted && unit.Render(1) != 0.0f) return Broken(broken, "setup failed");
          Armed(failAt, [&] { return unit.SetParameter(kTuneCParam, 30.0f); });
          bool ok = unit.Plays();
          // Once allocations succeed again, a further change renews the tables in the end.
          unit.SetParameter(kTuneCParam, -20.0f);
          // The worker builds in real time beside the render calls: give it up to two seconds.
          for (int b = 0; b < 2000 && !unit.Plug()->mRenewIdle; ++b)
          {
            unit.Render(1);
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
          }
          if (!ok)
            Broken(broken, "the instrument does not play after the tuning change");
          else if (!unit.Plug()->mRenewIdle)
            ok = Broken(broken, "a later tuning change is never renewed");
          unit.Close();
          return ok;
        },
        &measured);
    if (audioStarted)
    {
      EXPECT_EQ(measured, 0) << "a tuning change while audio runs allocates";
    }
    ExpectAllRunsClean(results, measured);
  }
}

// Rendering with notes and mapped controllers allocates nothing at all; a program change, which
// the render thread executes through the framework's preset restore, may allocate, and each of
// its allocations failing leaves the instrument playing.
TEST_F(AllocSweep, RenderWithNotes)
{
  Unit unit;
  ASSERT_TRUE(unit.OpenReady());
  for (UInt32 note : {48u, 60u, 64u, 67u, 96u}) unit.Midi(0x90, note, 100, note);
  for (UInt32 cc : {1u, 7u, 11u, 12u, 17u, 39u, 43u, 73u, 74u}) unit.Midi(0xB0, cc, 90, 30 + cc);
  allocsweep::Arm(0);
  const float peak = unit.Render(16);
  const long renderAllocations = allocsweep::Disarm();
  EXPECT_GT(peak, 1e-4f);
  EXPECT_EQ(renderAllocations, 0) << "the render thread allocated";
  unit.Close();

  long measured = 0;
  const auto results = Sweep(
      [](long failAt, const char** broken) {
        Unit unit;
        if (!unit.OpenReady()) return Broken(broken, "setup failed");
        unit.Midi(0x90, 60, 100);
        unit.Midi(0xC0, 5, 0, 17);
        const float peak = Armed(failAt, [&] { return unit.Render(2); });
        const bool ok = std::isfinite(peak) && unit.Plays();
        unit.Close();
        return ok || Broken(broken, "the instrument does not play after the program change");
      },
      &measured);
  for (const RunResult& run : results)
    EXPECT_TRUE(run.rulesKept && run.leaked == 0) << "allocation " << run.failAt << ": " << run.broken;
}

// The MIDI queue's growth: a full queue whose enlargement fails drops that one message and keeps
// every queued one; the next message grows it.
TEST_F(AllocSweep, MidiQueueGrowth)
{
  long measured = 0;
  const auto results = Sweep(
      [](long failAt, const char** broken) {
        Unit unit;
        if (!unit.OpenReady()) return Broken(broken, "setup failed");
        IMidiQueue& queue = unit.Plug()->mMidiQueue;
        const int capacity = queue.Capacity();
        // Nothing renders while the queue fills, so nothing is executed.
        for (int i = 0; i < capacity; ++i) unit.Midi(0x90, 48 + i % 49, 1 + i % 127, 0);
        if (queue.Pending() != capacity) return Broken(broken, "setup failed");
        Armed(failAt, [&] { return unit.Midi(0x90, 60, 100, 0); });
        bool ok = true;
        if (allocsweep::Injected() && queue.Pending() != capacity)
          ok = Broken(broken, "a failed growth did not drop exactly the new message");
        else if (!allocsweep::Injected() && queue.Pending() != capacity + 1)
          ok = Broken(broken, "the queue lost a message");
        const int before = queue.Pending();
        unit.Midi(0x80, 60, 64, 0);
        if (ok && queue.Pending() != before + 1) ok = Broken(broken, "the next message does not grow the queue");
        unit.Close();
        return ok;
      },
      &measured);
  EXPECT_GT(measured, 0) << "the queue's growth allocates nothing: the sweep covers nothing";
  ExpectAllRunsClean(results, measured);
}
