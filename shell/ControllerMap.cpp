// Controller map. (Stub.)
#include "shell/Orvax.h"

const uint8_t Orvax::mDefaultMidiMap[kNumMidiMapEntries] = {11, 43, 1, 12, 13, 14, 15, 16, 17, 7, 39, 73, 74, 123};

void Orvax::ProcessMidiCc(IMidiMsg*) {}
void Orvax::SetDoubleFromMidi(int, unsigned char) {}
void Orvax::SetDrawbarFromMidi(int, int, unsigned char) {}
void Orvax::SetBoolFromMidi(int, bool, unsigned char) {}
void Orvax::SetVolFromMidi() {}
void Orvax::SetSwellFromMidi() {}
