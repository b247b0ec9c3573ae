// A small strict reader of standard MIDI files (formats 0 and 1, ticks per quarter note), and
// the conversion of its tick times to sample times through the tempo map. The parser is a pure
// function from bytes to events, safe on any thread and meant to be fuzzed: every length is
// checked against the data, and anything malformed is refused with a message.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "host/Host.h"

namespace orvhost
{

// A channel message at a tick (status 0x80..0xEF; data2 is 0 for the one-byte kinds).
struct MidiFileEvent
{
  uint64_t tick;
  uint8_t status, data1, data2;
};

// A tempo change: from this tick on, a quarter note lasts this many microseconds.
struct MidiTempo
{
  uint64_t tick;
  uint32_t microsPerQuarter;
};

struct MidiFile
{
  int format = 0;
  int numTracks = 0;
  int ticksPerQuarter = 0;
  std::vector<MidiFileEvent> events;  // all tracks merged in tick order (track order within a tick)
  std::vector<MidiTempo> tempos;      // in tick order; before the first, 500000 us per quarter
  std::string warning;                // what was ignored, if anything (one line)
};

constexpr uint32_t kDefaultMicrosPerQuarter = 500000;  // 120 quarter notes per minute

// Parses a whole file. Sysex and meta events other than tempo are skipped; running status is
// honoured (and cancelled by sysex and meta events, as the format says). Data after the last
// track or after a track's end-of-track event is ignored and reported in file->warning.
bool ParseMidiFile(const uint8_t* data, size_t size, MidiFile* file, std::string* error);

// Reads and parses the file at the path; files over 64 MiB are refused.
bool ReadMidiFile(const std::string& path, MidiFile* file, std::string* error);

// The sample time of a tick at the sample rate, rounded down.
uint64_t TickToSample(const MidiFile& file, uint64_t tick, double sampleRate);

// The file's channel messages at sample times, in order.
std::vector<TimedMidi> ToTimedMidi(const MidiFile& file, double sampleRate);

}  // namespace orvhost
