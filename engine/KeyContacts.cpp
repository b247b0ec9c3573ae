// Key contacts. (Stub.)
#include "shell/Orvax.h"

const double Orvax::mBiscuitGain[8][8] = {};

bool Orvax::ProcessMidiNoteOn(IMidiMsg*) { return false; }
void Orvax::ProcessMidiNoteOff(IMidiMsg*) {}
int Orvax::NoteOnAttack(unsigned char) const { return 0; }
int Orvax::NoteOffRelease(unsigned char) const { return 0; }
int Orvax::MakeContactBounce(unsigned int*) { return 0; }
int Orvax::BreakContactBounce(unsigned int*) { return 0; }
bool Orvax::PreprocessKey(int, IKeyInfo*) { return false; }
void Orvax::ProcessKey(int, IKeyInfo*) {}
