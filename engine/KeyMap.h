// The key-to-generator map: for every key (0..48, MIDI note k + 48) and each of its four contacts
// (16', 8', 4', IV, the order of the buses) the tone generators it taps and the semitone phase
// each tap reads. Constant data, read by the contact state machine (loads) and the summing into
// the buses, both on the render thread.
//
// The mixture IV sounds 2 2/3', 2', 1 3/5' and 1' (generators k + 31, k + 36, k + 40, k + 48)
// and breaks over the top octave, as the divider chain runs out of generators:
//   keys  0..35  2 2/3'  2'  1 3/5'  1'
//   keys 36..43  2 2/3'  2'  1 3/5'        (the 1' rank would pass generator 83)
//   keys 44..47  2 2/3'  2'                (so would the 1 3/5' rank)
//   key  48      2 2/3'  4'                (breaks back: the key's own 4' generator, tapped twice)
// Counting the taps per generator gives Orvax::mBiscuit, the most load a generator can carry.
#pragma once

#include <cstdint>

#include "shell/OrvaxIds.h"

// Which of the key record's semitone indices a tap reads its phase at: mSemi0 = k mod 12,
// mSemi7 = (k + 7) mod 12 (the fifth-sounding 2 2/3' rank), mSemi4 = (k + 4) mod 12 (the 1 3/5').
enum ESemiSlot : uint8_t
{
  kSemi0 = 0,
  kSemi7 = 1,
  kSemi4 = 2
};

enum
{
  kMaxContactTaps = 4
};

struct KeyTap
{
  uint8_t mGen;   // generator 0..83
  uint8_t mSlot;  // ESemiSlot
};

struct ContactTaps
{
  uint8_t mCount;  // taps in use, 1..kMaxContactTaps; a counted contact adds this to its bus load
  KeyTap mTap[kMaxContactTaps];
};

// [key][contact]: per key one row of the 16', 8' and 4' contacts, then the mixture.
// clang-format off
inline constexpr ContactTaps kKeyMap[kNumKeys][kNumBuses] = {
    /*  0 C3  */ {{1, {{0, kSemi0}}}, {1, {{12, kSemi0}}}, {1, {{24, kSemi0}}},
                  {4, {{31, kSemi7}, {36, kSemi0}, {40, kSemi4}, {48, kSemi0}}}},
    /*  1 C#3 */ {{1, {{1, kSemi0}}}, {1, {{13, kSemi0}}}, {1, {{25, kSemi0}}},
                  {4, {{32, kSemi7}, {37, kSemi0}, {41, kSemi4}, {49, kSemi0}}}},
    /*  2 D3  */ {{1, {{2, kSemi0}}}, {1, {{14, kSemi0}}}, {1, {{26, kSemi0}}},
                  {4, {{33, kSemi7}, {38, kSemi0}, {42, kSemi4}, {50, kSemi0}}}},
    /*  3 D#3 */ {{1, {{3, kSemi0}}}, {1, {{15, kSemi0}}}, {1, {{27, kSemi0}}},
                  {4, {{34, kSemi7}, {39, kSemi0}, {43, kSemi4}, {51, kSemi0}}}},
    /*  4 E3  */ {{1, {{4, kSemi0}}}, {1, {{16, kSemi0}}}, {1, {{28, kSemi0}}},
                  {4, {{35, kSemi7}, {40, kSemi0}, {44, kSemi4}, {52, kSemi0}}}},
    /*  5 F3  */ {{1, {{5, kSemi0}}}, {1, {{17, kSemi0}}}, {1, {{29, kSemi0}}},
                  {4, {{36, kSemi7}, {41, kSemi0}, {45, kSemi4}, {53, kSemi0}}}},
    /*  6 F#3 */ {{1, {{6, kSemi0}}}, {1, {{18, kSemi0}}}, {1, {{30, kSemi0}}},
                  {4, {{37, kSemi7}, {42, kSemi0}, {46, kSemi4}, {54, kSemi0}}}},
    /*  7 G3  */ {{1, {{7, kSemi0}}}, {1, {{19, kSemi0}}}, {1, {{31, kSemi0}}},
                  {4, {{38, kSemi7}, {43, kSemi0}, {47, kSemi4}, {55, kSemi0}}}},
    /*  8 G#3 */ {{1, {{8, kSemi0}}}, {1, {{20, kSemi0}}}, {1, {{32, kSemi0}}},
                  {4, {{39, kSemi7}, {44, kSemi0}, {48, kSemi4}, {56, kSemi0}}}},
    /*  9 A3  */ {{1, {{9, kSemi0}}}, {1, {{21, kSemi0}}}, {1, {{33, kSemi0}}},
                  {4, {{40, kSemi7}, {45, kSemi0}, {49, kSemi4}, {57, kSemi0}}}},
    /* 10 A#3 */ {{1, {{10, kSemi0}}}, {1, {{22, kSemi0}}}, {1, {{34, kSemi0}}},
                  {4, {{41, kSemi7}, {46, kSemi0}, {50, kSemi4}, {58, kSemi0}}}},
    /* 11 B3  */ {{1, {{11, kSemi0}}}, {1, {{23, kSemi0}}}, {1, {{35, kSemi0}}},
                  {4, {{42, kSemi7}, {47, kSemi0}, {51, kSemi4}, {59, kSemi0}}}},
    /* 12 C4  */ {{1, {{12, kSemi0}}}, {1, {{24, kSemi0}}}, {1, {{36, kSemi0}}},
                  {4, {{43, kSemi7}, {48, kSemi0}, {52, kSemi4}, {60, kSemi0}}}},
    /* 13 C#4 */ {{1, {{13, kSemi0}}}, {1, {{25, kSemi0}}}, {1, {{37, kSemi0}}},
                  {4, {{44, kSemi7}, {49, kSemi0}, {53, kSemi4}, {61, kSemi0}}}},
    /* 14 D4  */ {{1, {{14, kSemi0}}}, {1, {{26, kSemi0}}}, {1, {{38, kSemi0}}},
                  {4, {{45, kSemi7}, {50, kSemi0}, {54, kSemi4}, {62, kSemi0}}}},
    /* 15 D#4 */ {{1, {{15, kSemi0}}}, {1, {{27, kSemi0}}}, {1, {{39, kSemi0}}},
                  {4, {{46, kSemi7}, {51, kSemi0}, {55, kSemi4}, {63, kSemi0}}}},
    /* 16 E4  */ {{1, {{16, kSemi0}}}, {1, {{28, kSemi0}}}, {1, {{40, kSemi0}}},
                  {4, {{47, kSemi7}, {52, kSemi0}, {56, kSemi4}, {64, kSemi0}}}},
    /* 17 F4  */ {{1, {{17, kSemi0}}}, {1, {{29, kSemi0}}}, {1, {{41, kSemi0}}},
                  {4, {{48, kSemi7}, {53, kSemi0}, {57, kSemi4}, {65, kSemi0}}}},
    /* 18 F#4 */ {{1, {{18, kSemi0}}}, {1, {{30, kSemi0}}}, {1, {{42, kSemi0}}},
                  {4, {{49, kSemi7}, {54, kSemi0}, {58, kSemi4}, {66, kSemi0}}}},
    /* 19 G4  */ {{1, {{19, kSemi0}}}, {1, {{31, kSemi0}}}, {1, {{43, kSemi0}}},
                  {4, {{50, kSemi7}, {55, kSemi0}, {59, kSemi4}, {67, kSemi0}}}},
    /* 20 G#4 */ {{1, {{20, kSemi0}}}, {1, {{32, kSemi0}}}, {1, {{44, kSemi0}}},
                  {4, {{51, kSemi7}, {56, kSemi0}, {60, kSemi4}, {68, kSemi0}}}},
    /* 21 A4  */ {{1, {{21, kSemi0}}}, {1, {{33, kSemi0}}}, {1, {{45, kSemi0}}},
                  {4, {{52, kSemi7}, {57, kSemi0}, {61, kSemi4}, {69, kSemi0}}}},
    /* 22 A#4 */ {{1, {{22, kSemi0}}}, {1, {{34, kSemi0}}}, {1, {{46, kSemi0}}},
                  {4, {{53, kSemi7}, {58, kSemi0}, {62, kSemi4}, {70, kSemi0}}}},
    /* 23 B4  */ {{1, {{23, kSemi0}}}, {1, {{35, kSemi0}}}, {1, {{47, kSemi0}}},
                  {4, {{54, kSemi7}, {59, kSemi0}, {63, kSemi4}, {71, kSemi0}}}},
    /* 24 C5  */ {{1, {{24, kSemi0}}}, {1, {{36, kSemi0}}}, {1, {{48, kSemi0}}},
                  {4, {{55, kSemi7}, {60, kSemi0}, {64, kSemi4}, {72, kSemi0}}}},
    /* 25 C#5 */ {{1, {{25, kSemi0}}}, {1, {{37, kSemi0}}}, {1, {{49, kSemi0}}},
                  {4, {{56, kSemi7}, {61, kSemi0}, {65, kSemi4}, {73, kSemi0}}}},
    /* 26 D5  */ {{1, {{26, kSemi0}}}, {1, {{38, kSemi0}}}, {1, {{50, kSemi0}}},
                  {4, {{57, kSemi7}, {62, kSemi0}, {66, kSemi4}, {74, kSemi0}}}},
    /* 27 D#5 */ {{1, {{27, kSemi0}}}, {1, {{39, kSemi0}}}, {1, {{51, kSemi0}}},
                  {4, {{58, kSemi7}, {63, kSemi0}, {67, kSemi4}, {75, kSemi0}}}},
    /* 28 E5  */ {{1, {{28, kSemi0}}}, {1, {{40, kSemi0}}}, {1, {{52, kSemi0}}},
                  {4, {{59, kSemi7}, {64, kSemi0}, {68, kSemi4}, {76, kSemi0}}}},
    /* 29 F5  */ {{1, {{29, kSemi0}}}, {1, {{41, kSemi0}}}, {1, {{53, kSemi0}}},
                  {4, {{60, kSemi7}, {65, kSemi0}, {69, kSemi4}, {77, kSemi0}}}},
    /* 30 F#5 */ {{1, {{30, kSemi0}}}, {1, {{42, kSemi0}}}, {1, {{54, kSemi0}}},
                  {4, {{61, kSemi7}, {66, kSemi0}, {70, kSemi4}, {78, kSemi0}}}},
    /* 31 G5  */ {{1, {{31, kSemi0}}}, {1, {{43, kSemi0}}}, {1, {{55, kSemi0}}},
                  {4, {{62, kSemi7}, {67, kSemi0}, {71, kSemi4}, {79, kSemi0}}}},
    /* 32 G#5 */ {{1, {{32, kSemi0}}}, {1, {{44, kSemi0}}}, {1, {{56, kSemi0}}},
                  {4, {{63, kSemi7}, {68, kSemi0}, {72, kSemi4}, {80, kSemi0}}}},
    /* 33 A5  */ {{1, {{33, kSemi0}}}, {1, {{45, kSemi0}}}, {1, {{57, kSemi0}}},
                  {4, {{64, kSemi7}, {69, kSemi0}, {73, kSemi4}, {81, kSemi0}}}},
    /* 34 A#5 */ {{1, {{34, kSemi0}}}, {1, {{46, kSemi0}}}, {1, {{58, kSemi0}}},
                  {4, {{65, kSemi7}, {70, kSemi0}, {74, kSemi4}, {82, kSemi0}}}},
    /* 35 B5  */ {{1, {{35, kSemi0}}}, {1, {{47, kSemi0}}}, {1, {{59, kSemi0}}},
                  {4, {{66, kSemi7}, {71, kSemi0}, {75, kSemi4}, {83, kSemi0}}}},
    /* 36 C6  */ {{1, {{36, kSemi0}}}, {1, {{48, kSemi0}}}, {1, {{60, kSemi0}}},
                  {3, {{67, kSemi7}, {72, kSemi0}, {76, kSemi4}}}},
    /* 37 C#6 */ {{1, {{37, kSemi0}}}, {1, {{49, kSemi0}}}, {1, {{61, kSemi0}}},
                  {3, {{68, kSemi7}, {73, kSemi0}, {77, kSemi4}}}},
    /* 38 D6  */ {{1, {{38, kSemi0}}}, {1, {{50, kSemi0}}}, {1, {{62, kSemi0}}},
                  {3, {{69, kSemi7}, {74, kSemi0}, {78, kSemi4}}}},
    /* 39 D#6 */ {{1, {{39, kSemi0}}}, {1, {{51, kSemi0}}}, {1, {{63, kSemi0}}},
                  {3, {{70, kSemi7}, {75, kSemi0}, {79, kSemi4}}}},
    /* 40 E6  */ {{1, {{40, kSemi0}}}, {1, {{52, kSemi0}}}, {1, {{64, kSemi0}}},
                  {3, {{71, kSemi7}, {76, kSemi0}, {80, kSemi4}}}},
    /* 41 F6  */ {{1, {{41, kSemi0}}}, {1, {{53, kSemi0}}}, {1, {{65, kSemi0}}},
                  {3, {{72, kSemi7}, {77, kSemi0}, {81, kSemi4}}}},
    /* 42 F#6 */ {{1, {{42, kSemi0}}}, {1, {{54, kSemi0}}}, {1, {{66, kSemi0}}},
                  {3, {{73, kSemi7}, {78, kSemi0}, {82, kSemi4}}}},
    /* 43 G6  */ {{1, {{43, kSemi0}}}, {1, {{55, kSemi0}}}, {1, {{67, kSemi0}}},
                  {3, {{74, kSemi7}, {79, kSemi0}, {83, kSemi4}}}},
    /* 44 G#6 */ {{1, {{44, kSemi0}}}, {1, {{56, kSemi0}}}, {1, {{68, kSemi0}}},
                  {2, {{75, kSemi7}, {80, kSemi0}}}},
    /* 45 A6  */ {{1, {{45, kSemi0}}}, {1, {{57, kSemi0}}}, {1, {{69, kSemi0}}},
                  {2, {{76, kSemi7}, {81, kSemi0}}}},
    /* 46 A#6 */ {{1, {{46, kSemi0}}}, {1, {{58, kSemi0}}}, {1, {{70, kSemi0}}},
                  {2, {{77, kSemi7}, {82, kSemi0}}}},
    /* 47 B6  */ {{1, {{47, kSemi0}}}, {1, {{59, kSemi0}}}, {1, {{71, kSemi0}}},
                  {2, {{78, kSemi7}, {83, kSemi0}}}},
    /* 48 C7  */ {{1, {{48, kSemi0}}}, {1, {{60, kSemi0}}}, {1, {{72, kSemi0}}},
                  {2, {{79, kSemi7}, {72, kSemi0}}}},
};
// clang-format on
