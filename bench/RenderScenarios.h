// The render scenarios the benchmarks and the instruction counts share: 48 kHz, blocks of 256,
// every drawbar out, keys held and settled before anything is measured.
#pragma once

#include <vector>

#include "shell/OrvaxIds.h"

namespace renderscenario
{

constexpr double kRate = 48000.0;
constexpr int kBlock = 256;
constexpr float kDrawbarOut = 8.0f;
// Long enough for every contact to close and every bounce to end (a few tens of ms at most).
constexpr int kSettleBlocks = 40;

struct Scenario
{
  const char* name;
  std::vector<int> notes;  // MIDI notes held
};

inline std::vector<int> AllKeys()
{
  std::vector<int> notes;
  for (int k = 0; k < kNumKeys; ++k) notes.push_back(kLowestNote + k);
  return notes;
}

inline const Scenario kIdle{"idle", {}};
inline const Scenario kOneKey{"one_key", {69}};
inline const Scenario kChord{"chord10", {48, 52, 55, 60, 64, 67, 72, 76, 79, 84}};
inline const Scenario kAllKeys{"all49", AllKeys()};

}  // namespace renderscenario
