// Follows the receive channel through the file as the organ would: a program change stores the
// current values into the current preset and loads the chosen one, whose factory channel is any.
#include "tools/PlayedNotes.h"

namespace orvtools
{

namespace
{

constexpr int kLowestNote = 48, kHighestNote = 96;
constexpr int kPresets = 32;
constexpr int kNoteOn = 0x90, kProgramChange = 0xC0;

}  // namespace

bool AnyNoteReachesOrgan(const std::vector<orvhost::TimedMidi>& events, int receiveChannel, int currentPreset)
{
  int presetChannel[kPresets] = {};
  int current = currentPreset >= 0 && currentPreset < kPresets ? currentPreset : 0;
  int channel = receiveChannel;
  for (const orvhost::TimedMidi& event : events)
  {
    if (channel != 0 && (event.status & 0x0F) != channel - 1) continue;
    const int kind = event.status & 0xF0;
    if (kind == kNoteOn && event.data2 > 0 && event.data1 >= kLowestNote && event.data1 <= kHighestNote) return true;
    if (kind == kProgramChange && event.data1 < kPresets)
    {
      presetChannel[current] = channel;
      current = event.data1;
      channel = presetChannel[current];
    }
  }
  return false;
}

}  // namespace orvtools
