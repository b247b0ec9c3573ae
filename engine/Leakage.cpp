// The leakage table: pi seconds of all 84 generators played together at their low leakage
// levels (mChatAmp), which the render loop mixes into each bus in proportion to its taps. Built
// by the table build (inside Reset) into mChatTbl and by the renewal worker into its scratch
// table; never on the render thread.
#include <cmath>

#include "engine/WaveBuild.h"
#include "shell/Orvax.h"

namespace {

// The recording starts a third of a second into the generators' free run.
constexpr double kChatStartTime = 0.3333333333333333;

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
  for (int s = 0; s < kNumSemitones; ++s) tune[s] = mTune[s];

  const wavebuild::AbortTest aborted(mRenewState);
  const double T = mSamplePeriod;
  double t = kChatStartTime;
  for (int i = 0; i < len; ++i)
  {
    table[i] = 0.0f;
    float sum = 0.0f;
    for (int g = 0; g < kNumGenerators; ++g)
    {
      if (aborted()) return;
      const double p = t * mFreq[g] * tune[g % kNumSemitones];
      const int index = static_cast<int>((p - std::floor(p)) * mWaveLen[g] + 0.5);  // may be the guard
      sum = sum + static_cast<float>(mWaveTbl[g][index] * mChatAmp[g]);
    }
    table[i] = sum;
    t = t + T;
  }
}
