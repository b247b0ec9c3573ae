// The phase advance: the twelve semitone phases (with or without vibrato), the vibrato table
// position and phase, and the leakage read position. IncPhase runs once per rendered sample,
// IncPhaseN once per idle block, BeginHeldRun once per run of held samples (with their bus
// presets); all on the render thread inside a block (plug-in mutex held),
// only while the tables are valid. They allocate nothing and take no lock.
#include <cmath>

#include "engine/HeldRun.h"
#include "engine/Numbers.h"
#include "engine/Random.h"
#include "shell/Orvax.h"

namespace
{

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

// One sample's advance of everything but the semitone phases: the vibrato table position and
// phase, and the leakage position. Returns the sample's vibrato ratio for the phases.
inline double StepPositions(Orvax& plug)
{
  const double ratio = StepVibrato(plug);  // the position moves on with the vibrato off too
  plug.mVibPhase = plug.mVibPhase + plug.mVibInc;
  if (plug.mVibPhase >= kTwoPi) plug.mVibPhase = plug.mVibPhase - kTwoPi;
  if (++plug.mChatPos >= plug.mChatLen) RestartChat(plug);
  return ratio;
}

}  // namespace

void Orvax::IncPhase()
{
  const double ratio = StepPositions(*this);
  if (mVibrato)
    for (int s = 0; s < kNumSemitones; ++s) mPhase[s] = mPhase[s] + ratio * mPhaseInc[s];
  else
    for (int s = 0; s < kNumSemitones; ++s) mPhase[s] = mPhase[s] + mPhaseInc[s];
}

void BeginHeldRun(Orvax& plug, ToneRun* run, int n)
{
  // Sample by sample the leakage sample and the positions; then semitone by semitone its
  // phases, each the previous one plus the same increment as in IncPhase (the semitones and the
  // positions touch nothing of one another). The lanes behind the run take further steps at the
  // run's last ratio: never used, and kept in the range the reads are prepared for.
  for (int b = 0; b < kNumBuses; ++b) run->mBusLoad[b] = plug.mBusLoad[b];  // the double the preset takes
  double ratio[kRunLanes];
  for (int i = 0; i < n; ++i)
  {
    run->mChat[i] = plug.mChatTbl[plug.mChatPos];
    ratio[i] = StepPositions(plug);
  }
  for (int i = n; i < kRunLanes; ++i)
  {
    run->mChat[i] = run->mChat[n - 1];
    ratio[i] = ratio[n - 1];
  }
  for (int s = 0; s < kNumSemitones; ++s)
  {
    double* phase = run->mPhase[s];
    const double inc = plug.mPhaseInc[s];
    phase[0] = plug.mPhase[s];
    if (plug.mVibrato)
    {
      for (int i = 1; i < kRunLanes; ++i) phase[i] = phase[i - 1] + ratio[i - 1] * inc;
      plug.mPhase[s] = phase[n - 1] + ratio[n - 1] * inc;
    }
    else
    {
      for (int i = 1; i < kRunLanes; ++i) phase[i] = phase[i - 1] + inc;
      plug.mPhase[s] = phase[n - 1] + inc;
    }
  }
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
