// The MIDI-file fuzz driver: parses an arbitrary byte string as a standard MIDI file with the
// reader orvanta-render uses, and checks what an accepted file gives: channel messages only,
// events in tick order, sample times that never run backwards at any sample rate. Shared by the
// libFuzzer target (tests/fuzz/fuzz_midifile.cpp) and the regression replay of the normal suite
// (tests/FuzzRegressions_test.cpp). Pure function of the input; any thread.
#pragma once

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "host/MidiFile.h"

namespace midifilefuzz
{

inline void Violation(const char* what)
{
  std::fprintf(stderr, "MIDI-file fuzz driver: %s\n", what);
  std::abort();
}

inline void RunMidiFileFuzzInput(const uint8_t* data, size_t size)
{
  orvhost::MidiFile file;
  std::string error;
  if (!orvhost::ParseMidiFile(data, size, &file, &error))
  {
    if (error.empty()) Violation("a refused file without a message");
    return;
  }
  if (file.ticksPerQuarter <= 0) Violation("an accepted file without a time division");
  for (size_t i = 0; i < file.events.size(); ++i)
  {
    const orvhost::MidiFileEvent& event = file.events[i];
    if (event.status < 0x80 || event.status > 0xEF) Violation("an event that is not a channel message");
    if (event.data1 > 0x7F || event.data2 > 0x7F) Violation("a data byte above 127");
    if (i > 0 && event.tick < file.events[i - 1].tick) Violation("events out of tick order");
  }
  for (size_t i = 1; i < file.tempos.size(); ++i)
    if (file.tempos[i].tick < file.tempos[i - 1].tick) Violation("tempo changes out of tick order");
  for (double rate : {8000.0, 44100.0, 192000.0})
  {
    const std::vector<orvhost::TimedMidi> timed = orvhost::ToTimedMidi(file, rate);
    if (timed.size() != file.events.size()) Violation("timed events lost or added");
    for (size_t i = 1; i < timed.size(); ++i)
      if (timed[i].sample < timed[i - 1].sample) Violation("sample times run backwards");
  }
}

}  // namespace midifilefuzz
