// The leakage table: pi seconds of all 84 generators played together at their low leakage
// levels (mChatAmp), which the render loop mixes into each bus in proportion to its taps. Built
// by the table build (inside Reset) into mChatTbl and by the renewal worker into its scratch
// table; never on the render thread.
#include <cstdint>

#include "engine/WaveBuild.h"
#include "shell/Orvax.h"

namespace
{

// The recording starts a third of a second into the generators' free run.
constexpr double kChatStartTime = 0.3333333333333333;

// p - floor(p) for the p >= 0 of this build, where truncation is floor (a call to floor would
// cost as much as the rest of the inner loop).
inline double FractionalPart(double p) { return p - static_cast<double>(static_cast<int64_t>(p)); }

}  // namespace

void Orvax::GenChatTbl(float* table)
{
  const int len = mChatLen;  // the length when the build starts
  if (!table || len <= 0) return;
  if (table != mChatTbl && !(table == mRenewTbl && len <= mRenewCap)) return;
  for (int g = 0; g < kNumGenerators; ++g)
    if (!mWaveTbl[g] || mWaveLen[g] < 1 || mWaveLen[g] >= mWaveCap[g]) return;

  // One tuning for the whole recording: a build whose tuning changes meanwhile is aborted and
  // repeated by the renewal, so reading it once changes no result that is ever installed.
  double tune[kNumSemitones];
  for (int s = 0; s < kNumSemitones; ++s)
  {
    tune[s] = mTune[s];
    if (!(tune[s] > 0.0 && tune[s] < 2.0)) return;  // keeps every read phase finite and >= 0
  }

  // Sample i sums the generators in order 0..83, in float, each read at t = 1/3 + i x T (T
  // accumulated sample by sample). Each generator in turn adds into every sample, so sample i
  // still receives g = 0..83 in that order, and each generator's table is read forward.
  const wavebuild::AbortTest aborted(mRenewState);
  const double T = mSamplePeriod;
  for (int i = 0; i < len; ++i) table[i] = 0.0f;
  for (int g = 0; g < kNumGenerators; ++g)
  {
    const float* wave = mWaveTbl[g];
    const double freq = mFreq[g];
    const double ratio = tune[g % kNumSemitones];
    const double period = mWaveLen[g];
    const double amp = mChatAmp[g];
    double t = kChatStartTime;
    for (int i = 0; i < len; ++i)
    {
      if (aborted()) return;
      const double p = t * freq * ratio;
      const int index = static_cast<int>(FractionalPart(p) * period + 0.5);  // may be the guard
      table[i] = table[i] + static_cast<float>(wave[index] * amp);
      t = t + T;
    }
  }
}
