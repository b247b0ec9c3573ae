// The portable run kernel, and the choice of the kernel the render loop uses: the fastest
// kernel the processor runs (chosen once, when the library loads), or the one the environment
// variable ORVANTA_RENDER_PATH names. The kernel runs on the render thread; the choice is read
// there with one relaxed load and changed only by tests and benchmarks.
#include <atomic>
#include <cstdlib>
#include <cstring>

#include "engine/ToneRun.h"

namespace
{

// Lane by lane, exactly the single sample's operations: the generator's phase in periods, its
// fraction by truncation (the run is in the fast range, where truncation is floor), the
// nearest table sample of the period (possibly the guard sample), the product with the gain.
void ReadLanes(ToneRun* run)
{
  for (int n = 0; n < run->mCount; ++n)
  {
    const double* phase = run->mPhase[run->mSemitone[n]];
    const double freq = run->mFreq[n];
    const double len = run->mLen[n];
    const double gain = run->mGain[n];
    const float* table = run->mTable[n];
    double* value = run->mValue[n];
    for (int i = 0; i < kRunLanes; ++i)
    {
      const double x = phase[i] * freq;
      const double whole = static_cast<double>(static_cast<int32_t>(x));
      const int at = static_cast<int>((x - whole) * len + 0.5);
      value[i] = table[at] * gain;
    }
  }
}

// Per bus and lane, the preset plus the held taps' values one by one, in list order.
void SumLanes(ToneRun* run)
{
  for (int c = 0; c < kNumBuses; ++c)
  {
    double sum[kRunLanes];
    for (int i = 0; i < kRunLanes; ++i) sum[i] = run->mChat[i] * run->mBusLoad[c];
    for (int t = 0; t < run->mTapCount[c]; ++t)
    {
      const double* value = run->mValue[run->mTaps[c][t]];
      for (int i = 0; i < kRunLanes; ++i) sum[i] += value[i];
    }
    for (int i = 0; i < kRunLanes; ++i) run->mBus[c][i] = sum[i];
  }
}

// Per lane, the buses mixed by their drawbar gains, in the output stage's order.
void MixLanes(ToneRun* run)
{
  const double* g = run->mMixGain;
  for (int i = 0; i < kRunLanes; ++i)
    run->mMix[i] =
        ((g[0] * run->mBus[0][i] + g[1] * run->mBus[1][i]) + g[2] * run->mBus[2][i]) + g[3] * run->mBus[3][i];
}

void RenderPortable(ToneRun* run)
{
  ReadLanes(run);
  SumLanes(run);
  MixLanes(run);
}

bool Supported(const ToneKernel* kernel)
{
  if (!kernel) return false;
  if (kernel == &kPortableToneKernel) return true;
#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
  __builtin_cpu_init();
  if (kernel == kAvx512ToneKernel) return __builtin_cpu_supports("avx512f");
  if (kernel == kAvx2ToneKernel) return __builtin_cpu_supports("avx2");
#endif
  return false;
}

const ToneKernel* Named(const char* name)
{
  const ToneKernel* const kernels[] = {&kPortableToneKernel, kAvx2ToneKernel, kAvx512ToneKernel};
  for (const ToneKernel* kernel : kernels)
    if (kernel && name && std::strcmp(kernel->mName, name) == 0) return kernel;
  return nullptr;
}

// AVX2 before AVX-512: the wider registers halve only the arithmetic of a read (its eight table
// loads stay scalar, and a run of 16 lanes is just two vectors), while on the Xeons that have
// AVX-512 its 512-bit arithmetic lowers the clock of the whole core, and so of the scalar output
// stage too: measured there, AVX-512 renders every scenario 5 to 13 % slower than AVX2 (see
// bench/README.md). AVX-512 runs only when named, or on a processor without AVX2.
const ToneKernel* Fastest()
{
  if (Supported(kAvx2ToneKernel)) return kAvx2ToneKernel;
  if (Supported(kAvx512ToneKernel)) return kAvx512ToneKernel;
  return &kPortableToneKernel;
}

const ToneKernel* Chosen()
{
  const ToneKernel* named = Named(std::getenv("ORVANTA_RENDER_PATH"));
  return Supported(named) ? named : Fastest();
}

std::atomic<const ToneKernel*> gKernel{Chosen()};

}  // namespace

const ToneKernel kPortableToneKernel{"portable", RenderPortable};

const ToneKernel& CurrentToneKernel() { return *gKernel.load(std::memory_order_relaxed); }

const ToneKernel& FastestToneKernel() { return *Fastest(); }

bool UseToneKernel(const char* name)
{
  const ToneKernel* kernel = Named(name);
  if (!Supported(kernel)) return false;
  gKernel.store(kernel, std::memory_order_relaxed);
  return true;
}
