// The render path as a host meets it: the built bundle opened through the host library, every
// drawbar out, 48 kHz, blocks of 256 frames through the fast-dispatch render procedure. Each
// scenario holds its keys (contacts closed and settled) and then times block renders; the
// counter "rtf" is the real-time factor, seconds of audio per CPU second of rendering.
#include <benchmark/benchmark.h>
#include <time.h>

#include <memory>
#include <string>
#include <vector>

#include "RenderScenarios.h"
#include "host/Host.h"
#include "shell/OrvaxIds.h"

namespace
{

using namespace renderscenario;
constexpr UInt32 kFrames = kBlock;

double ThreadCpuSeconds()
{
  timespec now{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
  return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}

orvhost::Bundle* SharedBundle(std::string* error)
{
  static std::unique_ptr<orvhost::Bundle> bundle = orvhost::Bundle::Open(orvhost::DefaultBundlePath(), error);
  return bundle.get();
}

// An instance set up as a host would, with the scenario's registration and its keys held.
std::unique_ptr<orvhost::Instance> OpenPlaying(const Scenario& scenario, bool vibrato, std::string* error)
{
  orvhost::Bundle* bundle = SharedBundle(error);
  if (!bundle) return nullptr;
  OSStatus status = noErr;
  std::unique_ptr<orvhost::Instance> instance = orvhost::Instance::Open(*bundle, &status);
  if (!instance || instance->SetStreamFormat(kRate) != noErr || instance->SetSampleRate(kRate) != noErr ||
      instance->SetMaxFrames(kFrames) != noErr || instance->Initialize() != noErr || instance->Reset() != noErr)
  {
    *error = "the unit could not be set up";
    return nullptr;
  }
  for (int d = kDrawbar16Param; d <= kDrawbarMParam; ++d) instance->SetParameter(d, kDrawbarOut);
  instance->SetParameter(kVibratoParam, vibrato ? 1.0f : 0.0f);
  for (int note : scenario.notes) instance->MidiEvent(0x90, static_cast<uint8_t>(note), 100);
  std::vector<float> left(kFrames), right(kFrames);
  for (int b = 0; b < kSettleBlocks; ++b) instance->RenderFast(kFrames, left.data(), right.data());
  return instance;
}

void BM_Render(benchmark::State& state, const Scenario& scenario, bool vibrato)
{
  std::string error;
  std::unique_ptr<orvhost::Instance> instance = OpenPlaying(scenario, vibrato, &error);
  if (!instance)
  {
    state.SkipWithError(error.c_str());
    return;
  }
  std::vector<float> left(kFrames), right(kFrames);
  const double cpuStart = ThreadCpuSeconds();
  for (auto _ : state)
  {
    if (instance->RenderFast(kFrames, left.data(), right.data()) != noErr)
    {
      state.SkipWithError("render failed");
      break;
    }
    benchmark::DoNotOptimize(left.data());
    benchmark::ClobberMemory();
  }
  // Plain numbers: the audio seconds over the loop's own CPU seconds, and the keys as a label
  // (a counter that is 0 for the idle scenarios has no coefficient of variation).
  const double cpuSeconds = ThreadCpuSeconds() - cpuStart;
  const double audioSeconds = static_cast<double>(state.iterations()) * kBlock / kRate;
  state.counters["rtf"] = cpuSeconds > 0.0 ? audioSeconds / cpuSeconds : 0.0;
  state.SetLabel(std::to_string(scenario.notes.size()) + " keys");
}

BENCHMARK_CAPTURE(BM_Render, idle, kIdle, false);
BENCHMARK_CAPTURE(BM_Render, idle_vibrato, kIdle, true);
BENCHMARK_CAPTURE(BM_Render, one_key, kOneKey, false);
BENCHMARK_CAPTURE(BM_Render, one_key_vibrato, kOneKey, true);
BENCHMARK_CAPTURE(BM_Render, chord10, kChord, false);
BENCHMARK_CAPTURE(BM_Render, chord10_vibrato, kChord, true);
BENCHMARK_CAPTURE(BM_Render, all49, kAllKeys, false);
BENCHMARK_CAPTURE(BM_Render, all49_vibrato, kAllKeys, true);

}  // namespace
