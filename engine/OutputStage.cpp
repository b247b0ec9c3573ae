// The output stage: mixes the four contact buses by their drawbars, sends the mix through the
// two tone colours ("~": two one-pole low-passes; "M": direct), blocks DC, applies the smoothed
// output gain and decides when the instrument may go idle. Render thread, once per sample,
// inside a block (plug-in mutex held); it allocates nothing and takes only the MIDI queue's lock.
#include <cmath>
#include <cstdint>
#include <cstring>

#include "shell/Orvax.h"

namespace
{

// Share of the "M" drawbar in the sum of the tone colours.
constexpr double kDirectShare = 0.7708333333333334;
// An output at or below this magnitude counts as silence once nothing else is pending.
constexpr double kSilenceLevel = 2.220446049250313e-16;

// A decaying state is set to exactly 0 as soon as it would turn subnormal (exponent field all
// zeros), so the filters never run in subnormal arithmetic and do reach 0.
inline void FlushSubnormal(double* state)
{
  uint64_t bits;
  std::memcpy(&bits, state, sizeof(bits));
  if ((bits & 0x7FF0000000000000ull) == 0) *state = 0.0;
}

}  // namespace

void Orvax::EndProcessKeys(double* out)
{
  const double* g = mDrawbarGain;
  const bool keysActive = mNumActiveKeys > 0;
  const double mix = keysActive ? ((g[0] * mBus[0] + g[1] * mBus[1]) + g[2] * mBus[2]) + g[3] * mBus[3] : 0.0;

  mLP1 = mLP1 + (mix * g[4] - mLP1) * mLP1Coef;
  FlushSubnormal(&mLP1);
  mLP2 = mLP2 + (mLP1 - mLP2) * mLP2Coef;
  FlushSubnormal(&mLP2);

  const double x = kDirectShare * g[5] * mix + mLP2;
  mHP = mHP + (x - mHP) * mHPCoef;
  FlushSubnormal(&mHP);
  const double y = x - mHP;

  mGainNow = mGainNow + (mOutGain - mGainNow) * mGainCoef;
  FlushSubnormal(&mGainNow);

  const double value = y * mGainNow;
  *out = value;

  // Idle only when no key sounds, the output has decayed to nothing and no message waits. The
  // queue test and the setting of mSilent are one critical section under the queue's lock, the
  // same lock under which a new message clears mSilent, so no message is left in an idle
  // instrument.
  if (!keysActive && std::fabs(value) <= kSilenceLevel && mMidiQueue.SetIfEmpty(&mSilent)) mGainNow = mOutGain;
}
