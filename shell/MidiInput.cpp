// MIDI input. (Stub.)
#include "shell/Orvax.h"

void Orvax::ProcessMidiMsg(IMidiMsg*) {}
void Orvax::ProcessMidiReplacing(IMidiMsg*) {}
void Orvax::AllNotesOff() {}
