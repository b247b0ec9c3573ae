// The vector run kernel, written once over an instruction set's lanes: `Isa` gives the register
// of doubles (a compiler vector type, so + - * are the plain IEEE operations lane by lane), its
// width, and the conversions and the table read. Each instruction-set file compiles its own
// copy, which is why everything here has internal linkage and calls no library function.
// Included only by those files; their kernels run on the render thread.
#pragma once

#include "engine/ToneRun.h"

namespace
{

// W lanes at a time, the portable kernel's operations lane by lane: x = phase x freq, its
// truncation (floor in the fast range), the nearest table sample, the product with the gain.
template <class Isa>
inline void ReadVectorLanes(ToneRun* run)
{
  typedef typename Isa::Double Double;
  constexpr int W = Isa::kWidth;
  const Double half = Isa::Splat(0.5);
  for (int n = 0; n < run->mCount; ++n)
  {
    const double* phase = run->mPhase[run->mSemitone[n]];
    const Double freq = Isa::Splat(run->mFreq[n]);
    const Double len = Isa::Splat(run->mLen[n]);
    const Double gain = Isa::Splat(run->mGain[n]);
    const float* table = run->mTable[n];
    double* value = run->mValue[n];
    for (int i = 0; i < kRunLanes; i += W)
    {
      const Double x = Isa::Load(phase + i) * freq;
      const Double whole = Isa::ToDouble(Isa::Truncate(x));
      const typename Isa::Int at = Isa::Truncate((x - whole) * len + half);
      Isa::Store(value + i, Isa::Read(table, at) * gain);
    }
  }
}

// Per bus, W lanes at a time: the preset plus the held taps' values one by one, in list order.
template <class Isa>
inline void SumVectorLanes(ToneRun* run)
{
  typedef typename Isa::Double Double;
  constexpr int W = Isa::kWidth;
  constexpr int kGroups = kRunLanes / W;
  static_assert(kRunLanes % W == 0, "a run is whole vectors");
  for (int c = 0; c < kNumBuses; ++c)
  {
    Double sum[kGroups];
    const Double load = Isa::Splat(run->mBusLoad[c]);
    for (int j = 0; j < kGroups; ++j) sum[j] = Isa::Load(run->mChat + j * W) * load;
    const uint8_t* taps = run->mTaps[c];
    const int count = run->mTapCount[c];
    int t = 0;
    for (; t + 2 <= count; t += 2)
    {
      const double* first = run->mValue[taps[t]];
      const double* second = run->mValue[taps[t + 1]];
      for (int j = 0; j < kGroups; ++j) sum[j] = (sum[j] + Isa::Load(first + j * W)) + Isa::Load(second + j * W);
    }
    if (t < count)
    {
      const double* value = run->mValue[taps[t]];
      for (int j = 0; j < kGroups; ++j) sum[j] = sum[j] + Isa::Load(value + j * W);
    }
    for (int j = 0; j < kGroups; ++j) Isa::Store(run->mBus[c] + j * W, sum[j]);
  }
}

// W lanes at a time: the buses mixed by their drawbar gains, in the output stage's order.
template <class Isa>
inline void MixVectorLanes(ToneRun* run)
{
  typedef typename Isa::Double Double;
  constexpr int W = Isa::kWidth;
  Double g[kNumBuses];
  for (int c = 0; c < kNumBuses; ++c) g[c] = Isa::Splat(run->mMixGain[c]);
  for (int i = 0; i < kRunLanes; i += W)
  {
    const Double first = g[0] * Isa::Load(run->mBus[0] + i) + g[1] * Isa::Load(run->mBus[1] + i);
    Isa::Store(run->mMix + i, (first + g[2] * Isa::Load(run->mBus[2] + i)) + g[3] * Isa::Load(run->mBus[3] + i));
  }
}

template <class Isa>
void RenderVectorLanes(ToneRun* run)
{
  ReadVectorLanes<Isa>(run);
  SumVectorLanes<Isa>(run);
  MixVectorLanes<Isa>(run);
}

}  // namespace
