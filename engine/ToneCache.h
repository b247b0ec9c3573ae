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
#include "engine/ToneRun.h"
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

// The generators a sample reads, each once, and what their reads need: gathered when the
// generators or the tables can have changed (a new block, a message), then read every sample.
struct ToneList
{
  int mCount = 0;
  // The phases stay where truncation to int is floor (see PrepareTones) until the next preparing.
  bool mFastPhases = false;
  // The listed tables are too large to stay in a core's cache: each read fetches the line the
  // next sample will read. (Speed only: a prefetch changes no value.)
  bool mPrefetch = false;
  uint8_t mGen[kNumGenerators];
  uint8_t mSemitone[kNumGenerators];    // g mod 12
  double mFreq[kNumGenerators];         // Orvax::mFreq[g]
  double mLen[kNumGenerators];          // mWaveLen[g], the period in table samples, for the index
  const float* mTable[kNumGenerators];  // mWaveTbl[g]
  int mPeriod[kNumGenerators];          // mWaveLen[g] again, for wrapping the prefetch position
  int mStride[kNumGenerators];          // about the table samples from one read to the next
};

// The generators that contact c of key k taps (kKeyMap).
const GenSet& ContactGenerators(int k, int c);

// The generators whose taps can sound in this sample: every contact of an active key whose
// drawbar is out. A contact may close while the keys are stepped, after the tones are read, so
// the set does not ask which contacts are closed now. It changes only when the active list or
// a drawbar does.
GenSet ActiveGenerators(const Orvax& plug);

// Lists the generators of gens in ascending order and gathers what their reads need from the
// current tables; `framesAhead` is how many samples the list is to serve before it is prepared
// again (it decides whether the phases stay in the fast range meanwhile).
void PrepareTones(const Orvax& plug, const GenSet& gens, int framesAhead, ToneList* list);

// Sets every generator's tap gain from its load (mGenLoad may have been changed wholesale, as
// by All Notes Off); the tap values follow at the next ReadTones.
void RefreshTapGains(Orvax& plug);

// Reads the wave-table sample of every listed generator at the current semitone phases (nearest
// sample, exactly as a tap reads it) into plug.mTone, and its tap value, the sample times
// plug.mTapGain, into plug.mTapValue.
void ReadTones(Orvax& plug, const ToneList& list);

// After mGenLoad[g] has changed: the tap gain and value at the new load.
void UpdateTapValue(Orvax& plug, int g);

// When every active key is held (nothing to step) and none of its sounding contacts bounces,
// lists per bus the generators of the sounding taps in the order the keys are summed and
// returns true; otherwise returns false. The list stays valid until a message runs, since only
// a message changes the active keys, their contacts or the drawbars while keys are held.
bool ListHeldTaps(Orvax& plug);

// Adds the listed taps' values to the buses: the same additions, in the same order per bus, as
// summing each held key in turn.
void SumHeldTaps(Orvax& plug);

// After a true ListHeldTaps with the current tone list: what a run of held samples needs
// (engine/ToneRun.h): per list entry its semitone, frequency, length, table and tap gain (the
// gains cannot change while every key is held), and the held taps as list entries. Returns
// false if the phases may leave the fast range or a held tap's generator is not in the list.
bool ListRunTaps(const Orvax& plug, const ToneList& list, ToneRun* run);

// Bit c set: the drawbar of bus c is out (a bus whose drawbar is in takes nothing).
inline unsigned int DrawbarsOut(const Orvax& plug)
{
  unsigned int out = 0;
  for (int c = 0; c < kNumBuses; ++c)
    if (plug.mDrawbarPos[c] > 0) out |= 1u << c;
  return out;
}

// The 16', 8' and 4' contacts tap one generator each; only the mixture taps several.
constexpr bool FootContactsTapOneEach()
{
  for (int k = 0; k < kNumKeys; ++k)
    for (int c = kContact16; c <= kContact4; ++c)
      if (kKeyMap[k][c].mCount != 1) return false;
  return true;
}
static_assert(FootContactsTapOneEach(), "AddKeyTones reads one tap of the 16', 8' and 4' contacts");

// The sounding contacts that bounce and so click, from a key's contact bits.
inline unsigned int ClickingContacts(unsigned int contacts, unsigned int sounding)
{
  return (contacts >> 4) & sounding;
}

// The clicks of key k's bouncing, sounding contacts: the click table sample at each contact's
// position, which moves on by one.
inline void AddKeyClicks(const Orvax& plug, Orvax::IKeyInfo* key, unsigned int clicking, double bus[kNumBuses])
{
  if (plug.mClickLen <= 0) return;
  for (int c = kContactIV; c >= kContact16; --c)
  {
    if (!(clicking & (1u << c))) continue;
    uint32_t& clickPos = key->mClickPos[kContactIV - c];  // mClickPos runs IV, 4', 8', 16'
    bus[c] += plug.mClickTbl[clickPos % static_cast<uint32_t>(plug.mClickLen)];
    clickPos += 1u;
  }
}

// Adds key k's sounding contacts (closed, drawbar out) to the four buses: a bouncing contact's
// click sample, then the tap value of each generator it taps. Each bus takes its own additions
// in this order, one by one; the buses are independent, so all clicks can go first. `bus` is
// plug.mBus or the render loop's working copy of it; plug.mTapValue must hold this sample's
// values of the key's generators.
inline void AddKeyTones(Orvax& plug, int k, Orvax::IKeyInfo* key, unsigned int drawbarsOut, double bus[kNumBuses])
{
  const unsigned int contacts = key->mContacts;
  const unsigned int sounding = contacts & drawbarsOut;
  if (sounding == 0) return;
  const unsigned int clicking = ClickingContacts(contacts, sounding);
  if (clicking) AddKeyClicks(plug, key, clicking, bus);

  const ContactTaps* taps = kKeyMap[k];
  const double* value = plug.mTapValue;
  if (sounding & (1u << kContactIV))
    for (int t = 0; t < taps[kContactIV].mCount; ++t) bus[kContactIV] += value[taps[kContactIV].mTap[t].mGen];
  if (sounding & (1u << kContact4)) bus[kContact4] += value[taps[kContact4].mTap[0].mGen];
  if (sounding & (1u << kContact8)) bus[kContact8] += value[taps[kContact8].mTap[0].mGen];
  if (sounding & (1u << kContact16)) bus[kContact16] += value[taps[kContact16].mTap[0].mGen];
}
