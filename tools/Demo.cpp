// The demo piece as tables: notes (start, length, key, velocity) and controller, program and
// tempo rows, all timed in eighth notes at 480 ticks per quarter. About 16 seconds long.
//
//   eighths  0..31  C Am F G C F G C under a melody; the drawbars move from eighth 16 on
//   eighths 32..55  program change to another registration; Dm G Em Am F G; swell crescendo
//   eighths 56..62  final C chord over three octaves with vibrato, volume fade, ritardando
#include "tools/Demo.h"

#include <algorithm>

namespace orvtools
{

namespace
{

constexpr uint64_t kTicksPerQuarter = 480;
constexpr uint64_t kEighth = kTicksPerQuarter / 2;
constexpr uint64_t kReleaseGap = 30;  // ticks between a note's release and the next start

struct DemoNote
{
  uint8_t start, length;  // eighths
  uint8_t key, velocity;
};

struct DemoControl
{
  uint8_t at;  // eighth
  uint8_t status, data1, data2;
};

struct DemoTempo
{
  uint8_t at;  // eighth
  uint32_t microsPerQuarter;
};

constexpr uint8_t kCc = 0xB0, kProgram = 0xC0;
constexpr uint8_t kCcVibrato = 1, kCcVolume = 7, kCcSwell = 11;
constexpr uint8_t kCc16 = 12, kCc8 = 13, kCc4 = 14, kCcIV = 15, kCcTilde = 16, kCcM = 17;

// clang-format off
constexpr DemoNote kChords[] = {
  // C               Am                F                 G
  {0, 4, 48, 80},  {0, 4, 52, 80},  {0, 4, 55, 80},  {0, 4, 60, 80},
  {4, 4, 48, 76},  {4, 4, 52, 76},  {4, 4, 57, 76},  {4, 4, 60, 76},
  {8, 4, 48, 84},  {8, 4, 53, 84},  {8, 4, 57, 84},  {8, 4, 60, 84},
  {12, 4, 50, 88}, {12, 4, 55, 88}, {12, 4, 59, 88}, {12, 4, 62, 88},
  // C               F                 G                 C
  {16, 4, 48, 80}, {16, 4, 52, 80}, {16, 4, 55, 80}, {16, 4, 60, 80},
  {20, 4, 48, 84}, {20, 4, 53, 84}, {20, 4, 57, 84}, {20, 4, 60, 84},
  {24, 4, 50, 92}, {24, 4, 55, 92}, {24, 4, 59, 92}, {24, 4, 62, 92},
  {28, 4, 48, 72}, {28, 4, 52, 72}, {28, 4, 55, 72}, {28, 4, 60, 72},
  // Dm              G                 Em                Am
  {32, 4, 50, 96}, {32, 4, 53, 96}, {32, 4, 57, 96}, {32, 4, 62, 96},
  {36, 4, 50, 90}, {36, 4, 55, 90}, {36, 4, 59, 90}, {36, 4, 62, 90},
  {40, 4, 52, 84}, {40, 4, 55, 84}, {40, 4, 59, 84}, {40, 4, 64, 84},
  {44, 4, 52, 88}, {44, 4, 57, 88}, {44, 4, 60, 88}, {44, 4, 64, 88},
  // F               G
  {48, 4, 53, 100}, {48, 4, 57, 100}, {48, 4, 60, 100}, {48, 4, 65, 100},
  {52, 4, 50, 110}, {52, 4, 55, 110}, {52, 4, 59, 110}, {52, 4, 62, 110},
  // final C over three octaves, up to the top key
  {56, 6, 48, 100}, {56, 6, 55, 100}, {56, 6, 60, 100}, {56, 6, 64, 100}, {56, 6, 67, 100},
  {56, 6, 72, 100}, {56, 6, 84, 100}, {58, 4, 96, 64},
};

constexpr DemoNote kMelody[] = {
  {0, 2, 76, 100},  {2, 2, 79, 96},   {4, 2, 81, 104},  {6, 2, 79, 92},
  {8, 3, 77, 100},  {11, 1, 76, 80},  {12, 2, 74, 96},  {14, 2, 71, 88},
  {16, 2, 72, 100}, {18, 2, 76, 96},  {20, 2, 77, 104}, {22, 2, 81, 108},
  {24, 3, 79, 112}, {27, 1, 77, 84},  {28, 4, 76, 96},
  {32, 2, 81, 110}, {34, 2, 77, 96},  {36, 2, 79, 104}, {38, 2, 83, 112},
  {40, 2, 84, 120}, {42, 2, 83, 100}, {44, 2, 81, 104}, {46, 2, 76, 92},
  {48, 2, 77, 100}, {50, 2, 81, 108}, {52, 2, 86, 124}, {54, 1, 88, 112}, {55, 1, 91, 120},
};

constexpr DemoControl kControls[] = {
  // the opening plays the registration the unit was given (preset, parameters); then the
  // drawbars move: the mixture and the four-foot thin out and come back, the tone colours turn
  {16, kCc, kCcIV, 0},   {17, kCc, kCc4, 32},   {18, kCc, kCcIV, 48},  {19, kCc, kCc4, 80},
  {20, kCc, kCcIV, 96},  {21, kCc, kCc4, 127},  {22, kCc, kCcIV, 127}, {23, kCc, kCc8, 96},
  {24, kCc, kCcTilde, 48}, {26, kCc, kCcM, 64},  {28, kCc, kCcTilde, 127}, {30, kCc, kCc16, 48},
  // another registration by program change, then a swell crescendo
  {32, kProgram, 15, 0}, {32, kCc, kCcSwell, 80},
  {40, kCc, kCcSwell, 90}, {42, kCc, kCcSwell, 100}, {44, kCc, kCcSwell, 108},
  {46, kCc, kCcSwell, 116}, {48, kCc, kCcSwell, 122}, {50, kCc, kCcSwell, 127},
  // vibrato on the final chord, the sixteen-foot drawn out, the volume fades
  {56, kCc, kCcVibrato, 127}, {56, kCc, kCc16, 127},
  {56, kCc, kCcVolume, 56}, {58, kCc, kCcVolume, 48}, {59, kCc, kCcVolume, 40}, {60, kCc, kCcVolume, 32},
  {61, kCc, kCcVolume, 24},
};

constexpr DemoTempo kTempos[] = {
  {0, 500000},   // 120 quarter notes per minute
  {56, 600000},  // ritardando over the final chord
  {60, 750000},
};
// clang-format on

void AddNotes(const DemoNote* notes, size_t count, std::vector<orvhost::MidiFileEvent>* events)
{
  for (size_t i = 0; i < count; ++i)
  {
    const DemoNote& note = notes[i];
    const uint64_t on = note.start * kEighth;
    const uint64_t off = (note.start + note.length) * kEighth - kReleaseGap;
    events->push_back({on, 0x90, note.key, note.velocity});
    events->push_back({off, 0x80, note.key, 64});
  }
}

}  // namespace

orvhost::MidiFile DemoSong()
{
  orvhost::MidiFile song;
  song.format = 0;
  song.numTracks = 1;
  song.ticksPerQuarter = static_cast<int>(kTicksPerQuarter);
  for (const DemoTempo& tempo : kTempos) song.tempos.push_back({tempo.at * kEighth, tempo.microsPerQuarter});
  for (const DemoControl& control : kControls)
    song.events.push_back({control.at * kEighth, control.status, control.data1, control.data2});
  AddNotes(kChords, sizeof kChords / sizeof kChords[0], &song.events);
  AddNotes(kMelody, sizeof kMelody / sizeof kMelody[0], &song.events);
  // Within a tick the controls (program, registration) come first, then the notes as listed.
  std::stable_sort(song.events.begin(), song.events.end(),
                   [](const orvhost::MidiFileEvent& a, const orvhost::MidiFileEvent& b) { return a.tick < b.tick; });
  return song;
}

}  // namespace orvtools
