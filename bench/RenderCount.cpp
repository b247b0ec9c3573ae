// orvanta_render_count: the render scenarios of Render_bench.cpp on the statically linked engine,
// without the host layer, for instruction counts. It settles the scenario's keys, then renders
// the measured blocks inside RenderMeasuredBlocks, so that callgrind can count only those:
//   valgrind --tool=callgrind --toggle-collect=RenderMeasuredBlocks orvanta_render_count chord10
// and prints the kernel that ran, the samples rendered and the thread CPU time they took.
#include <time.h>

#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "RenderScenarios.h"
#include "engine/ToneRun.h"
#include "iplug/IPlugAU.h"
#include "shell/Orvax.h"

namespace
{

using namespace renderscenario;

void SetParam(Orvax* o, int paramIdx, double value)
{
  WDL_MutexLock lock(&o->mMutex);
  o->GetParam(paramIdx)->Set(value);
  o->OnParamChange(paramIdx);
}

void RenderBlocks(Orvax* o, int blocks, std::vector<double>* left, std::vector<double>* right)
{
  double* outputs[2] = {left->data(), right->data()};
  for (int b = 0; b < blocks; ++b) o->ProcessDoubleReplacing(nullptr, outputs, kBlock);
}

__attribute__((noinline)) void RenderMeasuredBlocks(Orvax* o, int blocks, std::vector<double>* left,
                                                    std::vector<double>* right)
{
  RenderBlocks(o, blocks, left, right);
}

double ThreadSeconds()
{
  timespec t;
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) + 1e-9 * static_cast<double>(t.tv_nsec);
}

}  // namespace

int main(int argc, char** argv)
{
  const std::string name = argc > 1 ? argv[1] : "chord10";
  const bool vibrato = argc > 2 && std::strcmp(argv[2], "vibrato") == 0;
  const int blocks = argc > 3 ? std::atoi(argv[3]) : 100;
  const Scenario* scenario = nullptr;
  for (const Scenario* s : {&kIdle, &kOneKey, &kChord, &kAllKeys})
    if (name == s->name) scenario = s;
  if (!scenario || blocks < 1)
  {
    std::fprintf(stderr, "usage: orvanta_render_count idle|one_key|chord10|all49 [vibrato] [blocks]\n");
    return 2;
  }

  std::unique_ptr<IPlugAU> plug(MakePlug());
  Orvax* o = static_cast<Orvax*>(plug.get());
  o->OnParamReset();
  o->SetSampleRate(kRate);
  o->SetBlockSize(kBlock);
  o->Reset();
  for (int d = kDrawbar16Param; d <= kDrawbarMParam; ++d) SetParam(o, d, kDrawbarOut);
  SetParam(o, kVibratoParam, vibrato ? 1.0 : 0.0);
  for (int note : scenario->notes)
  {
    IMidiMsg msg(0, 0x90, static_cast<uint8_t>(note), 100);
    o->ProcessMidiMsg(&msg);
  }
  std::vector<double> left(kBlock), right(kBlock);
  RenderBlocks(o, kSettleBlocks, &left, &right);

  const double start = ThreadSeconds();
  RenderMeasuredBlocks(o, blocks, &left, &right);
  const double seconds = ThreadSeconds() - start;
  const double samples = static_cast<double>(blocks) * kBlock;
  std::printf("%s%s: kernel %s, %.0f samples, %.1f ns per sample, real-time factor %.0f\n", scenario->name,
              vibrato ? " vibrato" : "", CurrentToneKernel().mName, samples, 1e9 * seconds / samples,
              samples / kRate / seconds);
  return 0;
}
