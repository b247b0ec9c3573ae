// The tone cache of the render loop: which generators the sounding keys may tap in a sample,
// the one table read per generator and sample that all its taps share, the tap value that
// follows the generator's load, and the straight summing of held keys. Render thread only,
// inside the render call (and ProcessKey); it allocates nothing and takes no lock.
#include "engine/ToneCache.h"

#include <cmath>
#include <cstring>

namespace
{

// [key][contact]: the generators of each contact, gathered from the key map at compile time.
struct ContactGeneratorTable
{
  GenSet mSet[kNumKeys][kNumBuses];

  constexpr ContactGeneratorTable() : mSet()
  {
    for (int k = 0; k < kNumKeys; ++k)
      for (int c = 0; c < kNumBuses; ++c)
        for (int t = 0; t < kKeyMap[k][c].mCount; ++t) mSet[k][c].Add(kKeyMap[k][c].mTap[t].mGen);
  }
};

constexpr ContactGeneratorTable kContactGenerators;

// The semitone of each generator, g mod 12.
struct GeneratorSemitones
{
  uint8_t mOf[kNumGenerators];

  constexpr GeneratorSemitones() : mOf()
  {
    for (int g = 0; g < kNumGenerators; ++g) mOf[g] = static_cast<uint8_t>(g % kNumSemitones);
  }
};

constexpr GeneratorSemitones kSemitoneOf;

// A generator's phase in periods is x = mPhase[s] x mFreq[g]; its read needs x - floor(x). The
// phases start at 0 and only grow. While all of them lie in [+0, kFastPhaseLimit), x is below
// 2^31 for any generator below 65536 Hz, and for such x truncation to int is floor: the same
// double as the library's floor gives, without its general case. (The limit is 9 hours of
// playing without an idle block, which wraps the phases.)
constexpr double kFastPhaseLimit = 2147483648.0 / 65536.0;

// As unsigned integers the bit patterns of +0.0 up to the limit are the limit's and smaller;
// those of negative numbers and NaN are larger.
bool PhasesInFastRange(const Orvax& plug)
{
  uint64_t limit;
  std::memcpy(&limit, &kFastPhaseLimit, sizeof limit);
  bool inRange = true;
  for (int s = 0; s < kNumSemitones; ++s)
  {
    uint64_t bits;
    std::memcpy(&bits, &plug.mPhase[s], sizeof bits);
    inRange &= bits < limit;
  }
  return inRange;
}

template <bool kFast>
inline double Fraction(double x)
{
  if (kFast) return x - static_cast<double>(static_cast<int32_t>(x));
  return x - std::floor(x);
}

// One tap's gain for generator g at load `load` (taps of it counted now).
inline double GainAt(int g, unsigned int load)
{
  return load < 8 ? Orvax::mBiscuitGain[Orvax::mBiscuit[g]][load] : 0.0;
}

// One generator's read, with the same index arithmetic as a tap: the nearest sample of the
// period, which may be the guard sample equal to the first.
template <bool kFast>
inline void ReadTone(Orvax& plug, int g)
{
  const double x = plug.mPhase[kSemitoneOf.mOf[g]] * Orvax::mFreq[g];
  const int i = static_cast<int>(Fraction<kFast>(x) * plug.mWaveLen[g] + 0.5);
  const float tone = plug.mWaveTbl[g][i];
  plug.mTone[g] = tone;
  plug.mTapValue[g] = tone * plug.mTapGain[g];
}

template <bool kFast>
void ReadTonesOf(Orvax& plug, const ToneList& gens)
{
  for (int n = 0; n < gens.mCount; ++n) ReadTone<kFast>(plug, gens.mGen[n]);
}

}  // namespace

const GenSet& ContactGenerators(int k, int c) { return kContactGenerators.mSet[k][c]; }

ToneList ListOf(const GenSet& gens)
{
  ToneList list;
  for (int w = 0; w < 2; ++w)
    for (uint64_t bits = gens.mWord[w]; bits != 0; bits &= bits - 1)
      list.mGen[list.mCount++] = static_cast<uint8_t>(w * 64 + __builtin_ctzll(bits));
  return list;
}

ToneList ActiveGenerators(const Orvax& plug)
{
  const unsigned int drawbarsOut = DrawbarsOut(plug);
  GenSet gens;
  const int numActive = plug.mNumActiveKeys;
  for (int i = 0; i < numActive; ++i)
  {
    const int k = plug.mActiveKeys[i];
    if (k < 0 || k >= kNumKeys) continue;
    for (int c = 0; c < kNumBuses; ++c)
      if (drawbarsOut & (1u << c)) gens.Add(kContactGenerators.mSet[k][c]);
  }
  return ListOf(gens);
}

void ReadTones(Orvax& plug, const ToneList& gens)
{
  if (PhasesInFastRange(plug))
    ReadTonesOf<true>(plug, gens);
  else
    ReadTonesOf<false>(plug, gens);
}

void RefreshTapGains(Orvax& plug)
{
  for (int g = 0; g < kNumGenerators; ++g) plug.mTapGain[g] = GainAt(g, plug.mGenLoad[g]);
}

void UpdateTapValue(Orvax& plug, int g)
{
  plug.mTapGain[g] = GainAt(g, plug.mGenLoad[g]);
  plug.mTapValue[g] = plug.mTone[g] * plug.mTapGain[g];
}

bool ListHeldTaps(Orvax& plug)
{
  const int numActive = plug.mNumActiveKeys;
  for (int i = 0; i < numActive; ++i)
    if (plug.mKeys[plug.mActiveKeys[i]].mState != kKeyHeld) return false;

  const unsigned int drawbarsOut = DrawbarsOut(plug);
  for (int c = 0; c < kNumBuses; ++c) plug.mHeldTapCount[c] = 0;
  for (int i = 0; i < numActive; ++i)
  {
    const int k = plug.mActiveKeys[i];
    const unsigned int contacts = plug.mKeys[k].mContacts;
    const unsigned int sounding = contacts & drawbarsOut;
    if (ClickingContacts(contacts, sounding) != 0) return false;
    for (int c = 0; c < kNumBuses; ++c)
    {
      if (!(sounding & (1u << c))) continue;
      for (int t = 0; t < kKeyMap[k][c].mCount; ++t)
        plug.mHeldTaps[c][plug.mHeldTapCount[c]++] = kKeyMap[k][c].mTap[t].mGen;
    }
  }
  return true;
}

void SumHeldTaps(Orvax& plug)
{
  const double* value = plug.mTapValue;
  for (int c = 0; c < kNumBuses; ++c)
  {
    const uint8_t* gens = plug.mHeldTaps[c];
    const int count = plug.mHeldTapCount[c];
    double sum = plug.mBus[c];
    int n = 0;
    for (; n + 4 <= count; n += 4)
    {
      sum += value[gens[n]];
      sum += value[gens[n + 1]];
      sum += value[gens[n + 2]];
      sum += value[gens[n + 3]];
    }
    for (; n < count; ++n) sum += value[gens[n]];
    plug.mBus[c] = sum;
  }
}
