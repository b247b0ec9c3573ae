// The phase advance: the twelve semitone phases (with or without vibrato), the vibrato table
// position and phase, and the leakage read position. IncPhase runs once per rendered sample,
// IncPhaseN once per idle block; both on the render thread inside a block (plug-in mutex held),
// only while the tables are valid. They allocate nothing and take no lock.
#include <cmath>

#include "engine/Random.h"
#include "shell/Orvax.h"

namespace
{

constexpr double kTwoPi = 6.283185307179586;

// The vibrato ratio of the current sample, and the table position moved on by one. While the
// table is being rebuilt the ratio comes straight from the sine and is stored as the entry; the
// table is whole again when the position wraps.
double StepVibrato(Orvax& plug)
{
  double ratio;
  if (plug.mVibTblValid)
  {
    ratio = plug.mVibTbl[plug.mVibPos];
    if (++plug.mVibPos >= plug.mVibLen) plug.mVibPos = 0;
  }
  else
  {
    ratio = std::pow(2.0, std::sin(plug.mVibPhase) * plug.mVibDepth);
    plug.mVibTbl[plug.mVibPos] = static_cast<float>(ratio);
    if (++plug.mVibPos >= plug.mVibLen)
    {
      plug.mVibPos = 0;
      plug.mVibTblValid = true;
    }
  }
  return ratio;
}

// The leakage recording restarts at a random place, so it never repeats with its length.
void RestartChat(Orvax& plug) { plug.mChatPos = plug.mChatLen > 0 ? OrvaxRand() % plug.mChatLen : 0; }

}  // namespace

void Orvax::IncPhase()
{
  const double ratio = StepVibrato(*this);  // the position moves on with the vibrato off too
  if (mVibrato)
    for (int s = 0; s < kNumSemitones; ++s) mPhase[s] = mPhase[s] + ratio * mPhaseInc[s];
  else
    for (int s = 0; s < kNumSemitones; ++s) mPhase[s] = mPhase[s] + mPhaseInc[s];

  mVibPhase = mVibPhase + mVibInc;
  if (mVibPhase >= kTwoPi) mVibPhase = mVibPhase - kTwoPi;

  if (++mChatPos >= mChatLen) RestartChat(*this);
}

void Orvax::IncPhaseN(int n)
{
  // A progressive vibrato rebuild continues sample by sample.
  while (!mVibTblValid && n > 0)
  {
    IncPhase();
    --n;
  }
  if (n <= 0) return;
  if (n == 1)
  {
    IncPhase();
    return;
  }

  // The rest of the block in one step: nothing sounds, so the semitone phases may wrap.
  const int m = n;
  if (mVibrato)
  {
    double sum = 0.0;
    for (int i = 0; i < m; ++i)
    {
      sum = sum + mVibTbl[mVibPos];
      if (++mVibPos >= mVibLen) mVibPos = 0;
    }
    for (int s = 0; s < kNumSemitones; ++s) mPhase[s] = mPhase[s] + sum * mPhaseInc[s];
  }
  else
  {
    mVibPos = mVibPos + m;
    if (mVibPos >= mVibLen) mVibPos = mVibPos % mVibLen;
    for (int s = 0; s < kNumSemitones; ++s) mPhase[s] = mPhase[s] + m * mPhaseInc[s];
  }
  for (int s = 0; s < kNumSemitones; ++s)
    if (mPhase[s] >= 1.0) mPhase[s] = mPhase[s] - std::floor(mPhase[s]);

  mVibPhase = mVibPhase + m * mVibInc;
  if (mVibPhase >= kTwoPi) mVibPhase = mVibPhase - kTwoPi * std::floor(mVibPhase / kTwoPi);

  mChatPos = mChatPos + m;
  if (mChatPos >= mChatLen) RestartChat(*this);  // one draw, however far past the end
}
