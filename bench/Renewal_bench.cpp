// The cost of the table renewal. For the render thread: one block of a held ten-note chord while
// the worker keeps rebuilding retuned tables ("QC" on), against the same blocks and tuning
// changes with "QC" off. For the retuning: how long a whole cycle of one semitone takes, from the
// tuning change to the installed leakage table, rendering back to back and at real-time pace.
// The benchmark thread plays the host (parameter changes) and the render thread; the worker is
// the instrument's own. bench/README.md relates the figures.
#include <benchmark/benchmark.h>
#include <time.h>

#include <chrono>
#include <memory>
#include <thread>
#include <vector>

#include "iplug/IPlugAU.h"
#include "shell/Orvax.h"

namespace
{

constexpr double kRate = 44100.0;
constexpr int kBlock = 256;
constexpr int kChord[] = {48, 52, 55, 60, 64, 67, 72, 76, 79, 84};
// Long enough for every contact of the chord to close and every bounce to end.
constexpr int kSettleBlocks = 40;
// The debounce is 4410 samples, 18 blocks of 256: a change every 256 blocks leaves the worker
// 238 blocks to deliver in, and each change comes long before a leakage build (tens of ms)
// could close the cycle, so a cycle is always in progress (the counter "renewing" shows it).
constexpr int kChangeEveryBlocks = 256;
// Hang guard for one cycle: far beyond any cycle, reaching it means the hand-over is stuck.
constexpr int kMaxCycleBlocks = 1000000;

// Sets a parameter as the host does: the value is stored, then OnParamChange applies it.
void SetParam(Orvax* o, int paramIdx, double value)
{
  WDL_MutexLock lock(&o->mMutex);
  o->GetParam(paramIdx)->Set(value);
  o->OnParamChange(paramIdx);
}

// Renders blocks of kBlock into its own buffers.
class BlockRenderer
{
public:
  BlockRenderer() : mLeft(kBlock), mRight(kBlock) {}
  void Render(Orvax* o)
  {
    double* outputs[2] = {mLeft.data(), mRight.data()};
    o->ProcessDoubleReplacing(nullptr, outputs, kBlock);
    benchmark::DoNotOptimize(mLeft.data());
  }

private:
  std::vector<double> mLeft, mRight;
};

// Retunes one semitone per call, C to B in turn, each to +7 cents on the first round and back to
// 0 on the next, so that every change differs from the stored tuning and acts.
class TuningSweep
{
public:
  int Next(Orvax* o)
  {
    const int semitone = mChanges % kNumSemitones;
    const double cents = (mChanges / kNumSemitones) % 2 == 0 ? 7.0 : 0.0;
    SetParam(o, kTuneCParam + semitone, cents);
    ++mChanges;
    return semitone;
  }

private:
  int mChanges = 0;
};

// An instrument set up as a host would (initialise, 44.1 kHz, reset), "QC" as given, every
// drawbar out (the initial registration), the chord held and settled: audio has started.
std::unique_ptr<IPlugAU> OpenChord(bool qc, BlockRenderer& renderer)
{
  std::unique_ptr<IPlugAU> plug(MakePlug());
  Orvax* o = static_cast<Orvax*>(plug.get());
  o->OnParamReset();
  o->SetSampleRate(kRate);
  o->Reset();
  SetParam(o, kQCParam, qc ? 1.0 : 0.0);
  for (int note : kChord)
  {
    IMidiMsg msg(0, 0x90, static_cast<uint8_t>(note), 100);
    o->ProcessMidiMsg(&msg);
  }
  for (int b = 0; b < kSettleBlocks; ++b) renderer.Render(o);
  return plug;
}

const char* SetupError(const Orvax* o)
{
  if (!o->mTablesValid) return "the table build failed";
  if (o->mSilent) return "the chord does not sound";
  return nullptr;
}

// CPU time of the calling thread, in nanoseconds.
double ThreadCpuNs()
{
  timespec t{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return 1e9 * static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec);
}

// The render thread's cost per block with the tuning changing every kChangeEveryBlocks blocks.
// The changes themselves (the requester's side, possibly waiting for the worker to abort) are
// not timed; CPU time is the benchmark thread's own, so the worker's builds are not in it, only
// what the render side pays: the tried lock, the countdown, the table copies, and whatever the
// worker running beside it costs in shared caches.
void BM_RenewalRender(benchmark::State& state)
{
  const bool qc = state.range(0) != 0;
  BlockRenderer renderer;
  std::unique_ptr<IPlugAU> plug = OpenChord(qc, renderer);
  Orvax* o = static_cast<Orvax*>(plug.get());
  if (const char* error = SetupError(o))
  {
    state.SkipWithError(error);
    return;
  }

  // The first change before the first timed block, so that a cycle runs from the start.
  TuningSweep sweep;
  sweep.Next(o);
  int sinceChange = 0;
  int64_t renewingBlocks = 0;
  int64_t installs = 0;
  double pausedNs = 0.0;
  const double startNs = ThreadCpuNs();
  for (auto _ : state)
  {
    if (++sinceChange == kChangeEveryBlocks)
    {
      state.PauseTiming();
      const double pauseStart = ThreadCpuNs();
      sweep.Next(o);
      sinceChange = 0;
      pausedNs += ThreadCpuNs() - pauseStart;
      state.ResumeTiming();
    }
    const bool renewing = !o->mRenewIdle.load(std::memory_order_relaxed);
    const int queued = o->mRenewQueueLen;
    renderer.Render(o);
    if (renewing)
    {
      ++renewingBlocks;
      if (o->mRenewQueueLen < queued || o->mRenewIdle.load(std::memory_order_relaxed)) ++installs;
    }
  }

  const double blocks = static_cast<double>(state.iterations());
  // Shares of the timed blocks: those that ran the renewal step, and those that installed a table.
  state.counters["renewing"] = static_cast<double>(renewingBlocks) / blocks;
  state.counters["installing"] = static_cast<double>(installs) / blocks;
  // The real-time factor as a plain number: audio seconds over the timed blocks' CPU seconds.
  const double cpuSeconds = (ThreadCpuNs() - startNs - pausedNs) * 1e-9;
  state.counters["rtf"] = cpuSeconds > 0.0 ? blocks * kBlock / kRate / cpuSeconds : 0.0;
}
BENCHMARK(BM_RenewalRender)->ArgName("qc")->Arg(0)->Arg(1);

// The same two scenarios side by side, for a ratio that machine noise cannot tilt: two
// instruments, "QC" on and off, rendered in turns of kTurnBlocks blocks, each turn timed on the
// thread's CPU clock, so that both meet the same load of the moment. The worker of the "QC" on
// instrument builds during both turns, so the ratio is what the render side itself pays for the
// renewal (lock, countdown, copies); BM_RenewalRender also holds the worker's cache traffic.
constexpr int kTurnBlocks = 8;

void BM_RenewalRenderPaired(benchmark::State& state)
{
  BlockRenderer renderers[2];
  std::unique_ptr<IPlugAU> plugs[2] = {OpenChord(false, renderers[0]), OpenChord(true, renderers[1])};
  Orvax* instruments[2] = {static_cast<Orvax*>(plugs[0].get()), static_cast<Orvax*>(plugs[1].get())};
  TuningSweep sweeps[2];
  for (int i = 0; i < 2; ++i)
  {
    if (const char* error = SetupError(instruments[i]))
    {
      state.SkipWithError(error);
      return;
    }
    sweeps[i].Next(instruments[i]);
  }

  double cpuNs[2] = {0.0, 0.0};
  int64_t blocks = 0;
  int64_t renewingTurns = 0;
  int sinceChange = 0;
  for (auto _ : state)
  {
    if (!instruments[1]->mRenewIdle.load(std::memory_order_relaxed)) ++renewingTurns;
    for (int i = 0; i < 2; ++i)
    {
      const double start = ThreadCpuNs();
      for (int b = 0; b < kTurnBlocks; ++b) renderers[i].Render(instruments[i]);
      cpuNs[i] += ThreadCpuNs() - start;
    }
    blocks += kTurnBlocks;
    sinceChange += kTurnBlocks;
    if (sinceChange >= kChangeEveryBlocks)
    {
      state.PauseTiming();
      for (int i = 0; i < 2; ++i) sweeps[i].Next(instruments[i]);
      sinceChange = 0;
      state.ResumeTiming();
    }
  }

  // Share of the "QC" on turns that began with a cycle in progress.
  state.counters["renewing"] = static_cast<double>(renewingTurns) / static_cast<double>(state.iterations());
  state.counters["off_ns"] = cpuNs[0] / static_cast<double>(blocks);
  state.counters["on_ns"] = cpuNs[1] / static_cast<double>(blocks);
  state.counters["ratio"] = cpuNs[0] > 0.0 ? cpuNs[1] / cpuNs[0] : 0.0;
}
BENCHMARK(BM_RenewalRenderPaired);

// Renders until the renewal is idle again; returns the blocks rendered, or -1 when it never
// ends. With a pacing period, each block starts no earlier than one period after the previous
// one, as a host at real time would call it.
int RenderUntilRenewed(Orvax* o, BlockRenderer& renderer, std::chrono::nanoseconds period)
{
  auto due = std::chrono::steady_clock::now();
  for (int b = 1; b <= kMaxCycleBlocks; ++b)
  {
    renderer.Render(o);
    if (o->mRenewIdle.load()) return b;
    if (period.count() > 0)
    {
      due += period;
      std::this_thread::sleep_until(due);
    }
  }
  return -1;
}

// One cycle per iteration: the tuning change of one semitone (C to B in turn) and the blocks
// until its seven generators and then the leakage table are installed. Real time: the worker's
// builds are the cycle.
void RunCycles(benchmark::State& state, std::chrono::nanoseconds period)
{
  BlockRenderer renderer;
  std::unique_ptr<IPlugAU> plug = OpenChord(true, renderer);
  Orvax* o = static_cast<Orvax*>(plug.get());
  if (const char* error = SetupError(o))
  {
    state.SkipWithError(error);
    return;
  }

  TuningSweep sweep;
  int64_t blocks = 0;
  for (auto _ : state)
  {
    sweep.Next(o);
    if (o->mRenewIdle.load())
    {
      state.SkipWithError("the tuning change queued no renewal");
      return;
    }
    const int cycleBlocks = RenderUntilRenewed(o, renderer, period);
    if (cycleBlocks < 0)
    {
      state.SkipWithError("the renewal cycle did not end");
      return;
    }
    blocks += cycleBlocks;
  }

  const double cycles = static_cast<double>(state.iterations());
  state.counters["blocks"] = static_cast<double>(blocks) / cycles;
  // The audio those blocks carry: at real-time pace, the cycle's duration as the player hears it.
  state.counters["audio_ms"] = 1000.0 * static_cast<double>(blocks) * kBlock / kRate / cycles;
}

void BM_RenewalCycle(benchmark::State& state) { RunCycles(state, std::chrono::nanoseconds(0)); }
BENCHMARK(BM_RenewalCycle)->UseRealTime()->Unit(benchmark::kMillisecond);

// The same at real-time pace: one block every 256 / 44100 s (5.8 ms). Twelve cycles, one per
// semitone.
void BM_RenewalCycleRealTime(benchmark::State& state)
{
  const auto period = std::chrono::nanoseconds(static_cast<int64_t>(1e9 * kBlock / kRate));
  RunCycles(state, period);
}
BENCHMARK(BM_RenewalCycleRealTime)->Iterations(kNumSemitones)->UseRealTime()->Unit(benchmark::kMillisecond);

}  // namespace
