// The cost of the table build and of the idle render path. The build runs in Reset at a new
// sample rate (every wave table, leakage, click and vibrato table); the idle path is one render
// call of a silent instrument. bench/README.md relates both to the duration of the audio.
#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

#include "iplug/IPlugAU.h"
#include "shell/Orvax.h"

namespace
{

std::unique_ptr<IPlugAU> NewInstrument(double sampleRate)
{
  std::unique_ptr<IPlugAU> plug(MakePlug());
  Orvax* o = static_cast<Orvax*>(plug.get());
  o->SetSampleRate(sampleRate);
  o->Reset();
  return plug;
}

// A full rebuild per iteration: the rate alternates between r and r + 1 Hz, so every reset
// finds the tables built for another rate (and most allocations change size).
void BM_TableBuild(benchmark::State& state)
{
  const double rate = static_cast<double>(state.range(0));
  std::unique_ptr<IPlugAU> plug = NewInstrument(rate + 1.0);
  Orvax* o = static_cast<Orvax*>(plug.get());
  bool odd = false;
  for (auto _ : state)
  {
    o->SetSampleRate(odd ? rate + 1.0 : rate);
    o->Reset();
    odd = !odd;
    benchmark::DoNotOptimize(o->mChatTbl[0]);
  }
  if (!o->mTablesValid) state.SkipWithError("the table build failed");
  state.counters["rate"] = rate;
}
BENCHMARK(BM_TableBuild)->Arg(44100)->Arg(48000)->Arg(96000)->Arg(192000)->Unit(benchmark::kMillisecond);

// One block of the idle path: silence and the phase advance in one step.
void BM_IdleBlock(benchmark::State& state)
{
  const int block = static_cast<int>(state.range(0));
  std::unique_ptr<IPlugAU> plug = NewInstrument(48000.0);
  Orvax* o = static_cast<Orvax*>(plug.get());
  std::vector<double> left(static_cast<size_t>(block)), right(static_cast<size_t>(block));
  double* outputs[2] = {left.data(), right.data()};
  for (auto _ : state)
  {
    o->ProcessDoubleReplacing(nullptr, outputs, block);
    benchmark::DoNotOptimize(left.data());
  }
  if (!o->mSilent) state.SkipWithError("the instrument is not idle");
  state.SetItemsProcessed(state.iterations() * block);  // samples per second
}
BENCHMARK(BM_IdleBlock)->Arg(256);

}  // namespace
