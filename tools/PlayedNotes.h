// Whether a MIDI file plays the organ at all: the organ takes notes 48 to 96 on its receive
// channel only, and a file on another channel or outside that range renders silence. Pure
// function, called by orvanta-render before it renders.
#pragma once

#include <vector>

#include "host/Host.h"

namespace orvtools
{

// True when some note-on (velocity above 0) of notes 48 to 96 arrives on the receive channel
// (0: any, 1 to 16), starting with the given current preset. A program change keeps the channel
// in the current preset and takes the chosen preset's (any, for a preset not yet changed).
bool AnyNoteReachesOrgan(const std::vector<orvhost::TimedMidi>& events, int receiveChannel, int currentPreset);

}  // namespace orvtools
