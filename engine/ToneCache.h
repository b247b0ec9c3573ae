// The tone cache: per sample, the wave-table sample of every generator a sounding contact may
// tap, read once before the keys are summed, and what one tap of it adds to a bus (the sample
// times the generator's gain at its current load). Every tap of generator g reads it at its
// own semitone g mod 12 (the key record's mSemi0, mSemi7 and mSemi4 are always the semitones of
// the generators they serve), so all taps of g in one sample read the same table sample; the
// tap value follows every load change (UpdateTapValue), so each tap still adds the product at
// the load of the moment. Render thread only (render loop, ProcessKey, the contact steps);
// nothing here allocates or locks.
#pragma once

#include <cstdint>

#include "engine/KeyMap.h"
#include "shell/Orvax.h"

// The key states of IKeyInfo::mState.
enum EKeyState
{
  kKeyOff = 0,
  kKeyPressing = 1,
  kKeyHeld = 2,  // all four contacts closed, none bouncing: nothing to step
  kKeyReleasing = 3
};

// A set of generators 0..83, one bit each.
struct GenSet
{
  uint64_t mWord[2] = {0, 0};

  constexpr void Add(int g) { mWord[g >> 6] |= uint64_t{1} << (g & 63); }
  constexpr void Add(const GenSet& other)
  {
    mWord[0] |= other.mWord[0];
    mWord[1] |= other.mWord[1];
  }
};

// The generators that contact c of key k taps (kKeyMap).
const GenSet& ContactGenerators(int k, int c);

// The generators whose taps can sound in this sample: every contact of an active key whose
// drawbar is out. A contact may close while the keys are stepped, after the tones are read, so
// the set does not ask which contacts are closed now. It changes only when the active list or
// a drawbar does.
GenSet ActiveGenerators(const Orvax& plug);

// Reads the wave-table sample of every generator in gens at the current semitone phases
// (nearest sample, exactly as a tap reads it) into plug.mTone, and its tap value into
// plug.mTapValue.
void ReadTones(Orvax& plug, const GenSet& gens);

// After mGenLoad[g] has changed: the tap value at the new load.
void UpdateTapValue(Orvax& plug, int g);

// Adds key k's sounding contacts (closed, drawbar out) to the four buses, in the order IV, 4',
// 8', 16': a bouncing contact's click sample, then the tap value of each generator it taps.
// plug.mTapValue must hold this sample's values of those generators. `bus` is plug.mBus or the
// render loop's working copy of it.
inline void AddKeyTones(Orvax& plug, int k, Orvax::IKeyInfo* key, double bus[kNumBuses])
{
  uint8_t sounding = key->mContacts & 0x0F;
  for (int c = 0; c < kNumBuses; ++c)
    if (plug.mDrawbarPos[c] <= 0) sounding = static_cast<uint8_t>(sounding & ~(1u << c));
  const uint8_t bouncing = static_cast<uint8_t>(key->mContacts >> 4);
  for (int c = kContactIV; c >= kContact16; --c)
  {
    if (!(sounding & (1u << c))) continue;
    double sum = bus[c];
    if ((bouncing & (1u << c)) && plug.mClickLen > 0)
    {
      uint32_t& clickPos = key->mClickPos[kContactIV - c];  // mClickPos runs IV, 4', 8', 16'
      sum += plug.mClickTbl[clickPos % static_cast<uint32_t>(plug.mClickLen)];
      clickPos += 1u;
    }
    const ContactTaps& taps = kKeyMap[k][c];
    for (int t = 0; t < taps.mCount; ++t) sum += plug.mTapValue[taps.mTap[t].mGen];
    bus[c] = sum;
  }
}
