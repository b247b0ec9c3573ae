// A run of held samples: while every key is held and no message is due, the samples of a run
// differ only in their phases and leakage preset, so the table reads and the bus sums of the
// whole run go at once, lane by lane (lane i is sample i of the run, and does exactly the
// operations a single sample does, in the same order). The render loop fills it and runs the
// output stage afterwards sample by sample; the kernels (ToneRunKernels.cpp and the per
// instruction-set files) compute it. Render thread only; nothing here allocates or locks.
#pragma once

#include <cstdint>

#include "engine/KeyMap.h"
#include "shell/OrvaxIds.h"

// The longest run. A shorter run computes the lanes behind it too (from phases stepped on past
// its end), and nothing uses them.
constexpr int kRunLanes = 16;

struct alignas(64) ToneRun
{
  // The most held taps a bus can take: every key's contact with its most taps.
  static constexpr int kMaxTaps = kNumKeys * kMaxContactTaps;

  // Per run: lane i's semitone phases and leakage sample; the bus loads and drawbar gains of the
  // four buses; out: lane i's buses (the leakage preset plus the taps) and their mix.
  double mPhase[kNumSemitones][kRunLanes];
  double mChat[kRunLanes];
  double mBusLoad[kNumBuses];
  double mMixGain[kNumBuses];
  double mBus[kNumBuses][kRunLanes];
  double mMix[kRunLanes];
  // Per list entry and lane: the tap value, table sample times gain.
  double mValue[kNumGenerators][kRunLanes];

  // What the reads need, per list entry (set while the keys stay held).
  int mCount = 0;
  uint8_t mSemitone[kNumGenerators];
  double mFreq[kNumGenerators];
  double mLen[kNumGenerators];
  double mGain[kNumGenerators];
  const float* mTable[kNumGenerators];
  // Per bus, the held taps as list entries, in summing order (key by key in active-list order,
  // each contact's taps in map order).
  uint8_t mTaps[kNumBuses][kMaxTaps];
  int mTapCount[kNumBuses] = {};
};

// One way of computing a run: every lane's reads, then every lane's bus sums (from the preset,
// the leakage sample times the bus load, as BeginProcessKeys), then every lane's mix (as the
// output stage mixes).
struct ToneKernel
{
  const char* mName;
  void (*mRender)(ToneRun* run);
};

// The portable kernel: plain C++, the same on every compiler and processor.
extern const ToneKernel kPortableToneKernel;
// The vector kernels, present on x86-64 only (null elsewhere); usable when the processor has
// the instruction set.
extern const ToneKernel* const kAvx2ToneKernel;
extern const ToneKernel* const kAvx512ToneKernel;

// The kernel the render loop uses: the fastest the processor supports, unless the environment
// variable ORVANTA_RENDER_PATH names another ("portable", "avx2", "avx512") that it supports.
const ToneKernel& CurrentToneKernel();
// The kernel chosen when none is named: AVX2 where the processor has it (faster than AVX-512
// on the processors that have both), else AVX-512, else the portable one.
const ToneKernel& FastestToneKernel();

// Tests and benchmarks: switches to the named kernel; false (and no change) when it is unknown
// or the processor lacks its instruction set.
bool UseToneKernel(const char* name);
