// libFuzzer target: the standard MIDI file reader of orvanta-render (see MidiFileFuzzDriver.h).
#include "tests/fuzz/MidiFileFuzzDriver.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
  midifilefuzz::RunMidiFileFuzzInput(data, size);
  return 0;
}
