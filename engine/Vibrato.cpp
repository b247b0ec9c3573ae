// The vibrato table: one vibrato period of pitch ratios 2^(sin(phase) x depth). GenVibTbl writes
// it whole (the table build, inside Reset); CalcVibSpeed restarts it for a new speed and leaves
// the writing to the phase advance, one entry per sample (OnParamChange, plug-in mutex held).
#include <cmath>

#include "engine/Numbers.h"
#include "shell/Orvax.h"

namespace
{

}  // namespace

void Orvax::CalcVibSpeed()
{
  // The parameter store keeps the speed at 5.15 Hz or more; a slower, NaN or absurdly fast speed
  // is held at the nearest one whose period fits the table.
  double speed = mVibSpeed;
  if (!(speed >= kMinVibSpeed)) speed = kMinVibSpeed;
  if (speed > 0.5 * mTblSampleRate) speed = 0.5 * mTblSampleRate;
  const double length = mTblSampleRate / speed + 0.5;
  if (!mVibTbl || !(length >= 1.0 && length < mVibCap + 1.0)) return;  // no table to restart

  mVibTblValid = false;
  mVibStartPhase = mVibPhase;
  mVibPos = 0;
  mVibLen = static_cast<int>(length);
  mVibInc = (speed + speed) * kPi / mTblSampleRate;
}

void Orvax::GenVibTbl()
{
  CalcVibSpeed();
  if (!mVibTbl || mVibLen < 1 || mVibLen > mVibCap) return;
  for (int i = 0; i < mVibLen; ++i)
  {
    mVibTbl[mVibPos] = static_cast<float>(std::pow(2.0, std::sin(mVibPhase) * mVibDepth));
    ++mVibPos;
    mVibPhase = mVibPhase + mVibInc;
    if (mVibPhase >= kTwoPi) mVibPhase = mVibPhase - kTwoPi;
  }
  mVibPos = 0;
  mVibTblValid = true;
}
