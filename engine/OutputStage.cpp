// The output stage: mixes the four contact buses by their drawbars, sends the mix through the
// two tone colours ("~": two one-pole low-passes; "M": direct), blocks DC, applies the smoothed
// output gain and decides when the instrument may go idle. Render thread, once per sample (or
// once per run of held samples, EndHeldRun), inside a block (plug-in mutex held); it allocates nothing and takes only
// the MIDI queue's lock.
#include <cmath>
#include <cstdint>
#include <cstring>

#include "engine/HeldRun.h"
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

// The filter and gain states of the output stage, on locals while a run goes through it.
struct OutputState
{
  double lp1, lp2, hp, gainNow;

  explicit OutputState(const Orvax& plug) : lp1(plug.mLP1), lp2(plug.mLP2), hp(plug.mHP), gainNow(plug.mGainNow) {}
  void Store(Orvax& plug) const
  {
    plug.mLP1 = lp1;
    plug.mLP2 = lp2;
    plug.mHP = hp;
    plug.mGainNow = gainNow;
  }
};

// The mix of the four buses by their drawbar gains.
inline double Mix(const double* g, double b0, double b1, double b2, double b3)
{
  return ((g[0] * b0 + g[1] * b1) + g[2] * b2) + g[3] * b3;
}

// One sample of the mix through the tone colours, the DC blocker and the smoothed gain.
inline double FilterSample(const Orvax& plug, OutputState& state, double mix)
{
  const double* g = plug.mDrawbarGain;
  state.lp1 = state.lp1 + (mix * g[4] - state.lp1) * plug.mLP1Coef;
  FlushSubnormal(&state.lp1);
  state.lp2 = state.lp2 + (state.lp1 - state.lp2) * plug.mLP2Coef;
  FlushSubnormal(&state.lp2);

  const double x = kDirectShare * g[5] * mix + state.lp2;
  state.hp = state.hp + (x - state.hp) * plug.mHPCoef;
  FlushSubnormal(&state.hp);
  const double y = x - state.hp;

  state.gainNow = state.gainNow + (plug.mOutGain - state.gainNow) * plug.mGainCoef;
  FlushSubnormal(&state.gainNow);
  return y * state.gainNow;
}

}  // namespace

void Orvax::EndProcessKeys(double* out)
{
  const bool keysActive = mNumActiveKeys > 0;
  const double mix = keysActive ? Mix(mDrawbarGain, mBus[0], mBus[1], mBus[2], mBus[3]) : 0.0;
  OutputState state(*this);
  const double value = FilterSample(*this, state, mix);
  state.Store(*this);
  *out = value;

  // Idle only when no key sounds, the output has decayed to nothing and no message waits. The
  // queue test and the setting of mSilent are one critical section under the queue's lock, the
  // same lock under which a new message clears mSilent, so no message is left in an idle
  // instrument.
  if (!keysActive && std::fabs(value) <= kSilenceLevel && mMidiQueue.SetIfEmpty(&mSilent)) mGainNow = mOutGain;
}

void EndHeldRun(Orvax& plug, const ToneRun& run, int n, double* out0, double* out1)
{
  // The kernel mixed the buses with mDrawbarGain (Mix above). Keys sound throughout a run, so
  // the instrument cannot go idle in it; mBus is left holding the last sample's buses, as the
  // sample loop leaves it.
  OutputState state(plug);
  for (int i = 0; i < n; ++i)
  {
    out0[i] = FilterSample(plug, state, run.mMix[i]);
    out1[i] = out0[i];
  }
  state.Store(plug);
  for (int b = 0; b < kNumBuses; ++b) plug.mBus[b] = run.mBus[b][n - 1];
}
