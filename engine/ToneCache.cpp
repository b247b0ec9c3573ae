// The tone cache of the render loop: which generators the sounding keys may tap in a sample,
// and the one table read per generator and sample that all its taps share. Render thread only,
// inside the render call; it allocates nothing and takes no lock.
#include "engine/ToneCache.h"

#include <cmath>

#include "engine/KeyMap.h"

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

// The next read of a generator lies about one step (the distance between its last two reads)
// past this one, wrapped into the period; the guard sample at `len` is a valid place too.
int PredictNextIndex(int index, int previous, int len)
{
  int step = index - previous;
  if (step < 0) step += len;
  int next = index + step;
  if (next > len) next -= len;
  // A previous read from before a table change can point anywhere: then fetch nothing new.
  if (static_cast<unsigned int>(next) > static_cast<unsigned int>(len)) next = index;
  return next;
}

// One generator's read, with the same index arithmetic as a tap: the nearest sample of the
// period, which may be the guard sample equal to the first.
void ReadTone(Orvax& plug, int g)
{
  const double x = plug.mPhase[g % kNumSemitones] * Orvax::mFreq[g];
  const int len = plug.mWaveLen[g];
  const int i = static_cast<int>((x - std::floor(x)) * len + 0.5);
  const float* table = plug.mWaveTbl[g];
  plug.mTone[g] = table[i];
  // Each sample lands on a new cache line of a table of several hundred kilobytes: ask for the
  // next sample's line now, so that it has arrived when it is read.
  __builtin_prefetch(table + PredictNextIndex(i, plug.mToneIndex[g], len));
  plug.mToneIndex[g] = i;
}

}  // namespace

const GenSet& ContactGenerators(int k, int c) { return kContactGenerators.mSet[k][c]; }

GenSet ActiveGenerators(const Orvax& plug)
{
  bool out[kNumBuses];
  for (int c = 0; c < kNumBuses; ++c) out[c] = plug.mDrawbarPos[c] > 0;
  GenSet gens;
  const int numActive = plug.mNumActiveKeys;
  for (int i = 0; i < numActive; ++i)
  {
    const int k = plug.mActiveKeys[i];
    if (k < 0 || k >= kNumKeys) continue;
    for (int c = 0; c < kNumBuses; ++c)
      if (out[c]) gens.Add(kContactGenerators.mSet[k][c]);
  }
  return gens;
}

void ReadTones(Orvax& plug, const GenSet& gens)
{
  for (int w = 0; w < 2; ++w)
    for (uint64_t bits = gens.mWord[w]; bits != 0; bits &= bits - 1) ReadTone(plug, w * 64 + __builtin_ctzll(bits));
}
