// libFuzzer target: arbitrary sessions with one component instance through its entry (see
// EntryFuzzDriver.h for the input format and the invariants).
#include "tests/fuzz/EntryFuzzDriver.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
  entryfuzz::RunEntryFuzzInput(data, size);
  return 0;
}
