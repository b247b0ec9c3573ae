// The tone cache of the render loop: which generators the sounding keys may tap in a sample,
// the one table read per generator and sample that all its taps share, the tap value that
// follows the generator's load, the straight summing of held keys, and what a run of held
// samples needs (engine/ToneRun.h). Render thread only, inside the render call (and ProcessKey); it
// allocates nothing and takes no lock.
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

// Every tap reads its generator at the generator's own semitone: the semitone of the tap's slot
// (key k, k + 7 or k + 4, mod 12, as note-on sets mSemi0, mSemi7, mSemi4) is g mod 12. So one
// read per generator and sample serves all its taps.
constexpr bool TapsReadTheirGeneratorsSemitone()
{
  for (int k = 0; k < kNumKeys; ++k)
    for (int c = 0; c < kNumBuses; ++c)
      for (int t = 0; t < kKeyMap[k][c].mCount; ++t)
      {
        const KeyTap& tap = kKeyMap[k][c].mTap[t];
        const int offset = tap.mSlot == kSemi0 ? 0 : tap.mSlot == kSemi7 ? 7 : 4;
        if ((k + offset) % kNumSemitones != tap.mGen % kNumSemitones) return false;
      }
  return true;
}
static_assert(TapsReadTheirGeneratorsSemitone(), "a tap reads its generator at another semitone's phase");

// A generator's phase in periods is x = mPhase[s] x mFreq[g]; its read needs x - floor(x). The
// phases start at 0 and only grow. While all of them lie in [+0, kFastPhaseLimit), x is below
// 2^31 for any generator below kFastFreqLimit, and for such x truncation to int is floor: the
// same double as the library's floor gives, without its general case. (The limit is 9 hours of
// playing without an idle block, which wraps the phases.)
constexpr double kFastFreqLimit = 65536.0;
constexpr double kFastPhaseLimit = 2147483648.0 / kFastFreqLimit;

// Whether every phase stays in the fast range for the next `frames` samples: each advances by at
// most its increment times the vibrato ratio per sample, and that ratio stays below 2 (the
// vibrato is at most 35 cents deep).
bool PhasesStayFast(const Orvax& plug, int frames)
{
  double largestStep = 0.0;
  for (int s = 0; s < kNumSemitones; ++s)
  {
    if (!(plug.mPhaseInc[s] >= 0.0)) return false;
    largestStep = std::fmax(largestStep, plug.mPhaseInc[s]);
  }
  const double margin = frames * largestStep * 2.0;
  for (int s = 0; s < kNumSemitones; ++s)
    if (std::signbit(plug.mPhase[s]) || !(plug.mPhase[s] + margin < kFastPhaseLimit)) return false;
  return true;
}

// Up to this many bytes of tables (a core's second-level cache on the machines measured), the
// lines a sample reads stay in the core's cache and a prefetch only costs time; beyond it (the
// lower octaves of many keys: the lowest 20 keys read 3.2 MB) most reads would wait for memory.
constexpr size_t kCachedTableBytes = 2u << 20;

// Entry n's read at table position i: the tone, and its tap value at the current gain.
template <bool kPrefetch>
inline void TakeTone(Orvax& plug, const ToneList& list, int n, int i)
{
  const int g = list.mGen[n];
  const float* table = list.mTable[n];
  const float tone = table[i];
  if (kPrefetch)
  {
    int next = i + list.mStride[n];
    if (next > list.mPeriod[n]) next -= list.mPeriod[n];
    __builtin_prefetch(table + next);
  }
  plug.mTone[g] = tone;
  plug.mTapValue[g] = tone * plug.mTapGain[g];
}

// The table position of entry n: the nearest sample of the period, which may be the guard
// sample equal to the first, with the index arithmetic of a tap (truncation as floor when fast).
template <bool kFast>
inline int ReadPosition(const Orvax& plug, const ToneList& list, int n)
{
  const double x = plug.mPhase[list.mSemitone[n]] * list.mFreq[n];
  const double whole = kFast ? static_cast<double>(static_cast<int32_t>(x)) : std::floor(x);
  return static_cast<int>((x - whole) * list.mLen[n] + 0.5);
}

// The no-op entry of mTapValue that pads the held-tap lists.
constexpr int kNoTap = kNumGenerators;
// Not a list entry (a generator outside the tone list).
constexpr uint8_t kNoEntry = UINT8_MAX;
static_assert(kNumGenerators < kNoEntry, "list entries fit a byte beside the mark");
static_assert(kNoTap <= UINT8_MAX && kNoTap < sizeof(Orvax::mTapValue) / sizeof(double) &&
                  (kNumKeys * kMaxContactTaps + 3) / 4 * 4 <= sizeof(Orvax::mHeldTaps[0]),
              "the padded held-tap lists and their no-op entry fit their arrays");

// One tap's gain for generator g at load `load` (taps of it counted now).
inline double GainAt(int g, unsigned int load)
{
  return load < 8 ? Orvax::mBiscuitGain[Orvax::mBiscuit[g]][load] : 0.0;
}

}  // namespace

const GenSet& ContactGenerators(int k, int c) { return kContactGenerators.mSet[k][c]; }

GenSet ActiveGenerators(const Orvax& plug)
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
  return gens;
}

void PrepareTones(const Orvax& plug, const GenSet& gens, int framesAhead, ToneList* list)
{
  list->mCount = 0;
  size_t tableBytes = 0;
  bool freqsBelowLimit = true;
  for (int w = 0; w < 2; ++w)
    for (uint64_t bits = gens.mWord[w]; bits != 0; bits &= bits - 1)
    {
      const int g = w * 64 + __builtin_ctzll(bits);
      const int n = list->mCount++;
      list->mGen[n] = static_cast<uint8_t>(g);
      list->mSemitone[n] = static_cast<uint8_t>(g % kNumSemitones);
      list->mFreq[n] = Orvax::mFreq[g];
      list->mLen[n] = plug.mWaveLen[g];
      list->mTable[n] = plug.mWaveTbl[g];
      list->mPeriod[n] = plug.mWaveLen[g];
      // One sample advances the phase by mPhaseInc periods of 1 / mFreq (vibrato aside).
      const double stride = plug.mPhaseInc[g % kNumSemitones] * Orvax::mFreq[g] * plug.mWaveLen[g];
      list->mStride[n] = stride >= 0.0 && stride <= plug.mWaveLen[g] ? static_cast<int>(stride) : 0;
      tableBytes += sizeof(float) * static_cast<size_t>(plug.mWaveLen[g]);
      freqsBelowLimit &= Orvax::mFreq[g] < kFastFreqLimit;
    }
  list->mPrefetch = tableBytes > kCachedTableBytes;
  list->mFastPhases = freqsBelowLimit && PhasesStayFast(plug, framesAhead);
}

void ReadTones(Orvax& plug, const ToneList& list)
{
  if (list.mFastPhases && list.mPrefetch)
    for (int n = 0; n < list.mCount; ++n) TakeTone<true>(plug, list, n, ReadPosition<true>(plug, list, n));
  else if (list.mFastPhases)
    for (int n = 0; n < list.mCount; ++n) TakeTone<false>(plug, list, n, ReadPosition<true>(plug, list, n));
  else
    for (int n = 0; n < list.mCount; ++n) TakeTone<false>(plug, list, n, ReadPosition<false>(plug, list, n));
}

bool ListRunTaps(const Orvax& plug, const ToneList& list, ToneRun* run)
{
  if (!list.mFastPhases) return false;
  uint8_t entryOf[kNumGenerators + 1];
  std::memset(entryOf, kNoEntry, sizeof entryOf);
  run->mCount = list.mCount;
  for (int n = 0; n < list.mCount; ++n)
  {
    const int g = list.mGen[n];
    entryOf[g] = static_cast<uint8_t>(n);
    run->mSemitone[n] = list.mSemitone[n];
    run->mFreq[n] = list.mFreq[n];
    run->mLen[n] = list.mLen[n];
    run->mGain[n] = plug.mTapGain[g];
    run->mTable[n] = list.mTable[n];
  }
  for (int c = 0; c < kNumBuses; ++c)
  {
    int count = 0;
    for (int t = 0; t < plug.mHeldTapCount[c]; ++t)
    {
      const int g = plug.mHeldTaps[c][t];
      if (g == kNoTap) continue;  // the padding of SumHeldTaps
      // Every sounding contact's generators are listed; a held tap outside the list cannot be.
      if (entryOf[g] == kNoEntry) return false;
      run->mTaps[c][count++] = entryOf[g];
    }
    run->mTapCount[c] = count;
  }
  return true;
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
  {
    const int k = plug.mActiveKeys[i];
    if (k < 0 || k >= kNumKeys || plug.mKeys[k].mState != kKeyHeld) return false;
  }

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
  // Padding for SumHeldTaps' groups of four: -0.0 leaves every sum as it is, +0.0 included.
  plug.mTapValue[kNoTap] = -0.0;
  for (int c = 0; c < kNumBuses; ++c)
    while (plug.mHeldTapCount[c] % 4 != 0) plug.mHeldTaps[c][plug.mHeldTapCount[c]++] = kNoTap;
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
    for (int n = 0; n < count; n += 4)
    {
      sum += value[gens[n]];
      sum += value[gens[n + 1]];
      sum += value[gens[n + 2]];
      sum += value[gens[n + 3]];
    }
    plug.mBus[c] = sum;
  }
}
