// The built-in demo that orvanta-render plays when it is given no MIDI file: a short piece that
// shows the organ off (chords, a melody, a registration change by program change, drawbar,
// volume and swell controller moves, vibrato on the last chord, a ritardando). Constant data.
#pragma once

#include "host/MidiFile.h"

namespace orvtools
{

// The demo as a MIDI file would hold it: ticks per quarter note, tempo map, events in order.
orvhost::MidiFile DemoSong();

}  // namespace orvtools
