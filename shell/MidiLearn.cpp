// MIDI learn. (Stub.)
#include "shell/Orvax.h"

void Orvax::MidiLearn(int paramIdx)
{
  WDL_MutexLock lock(&mMutex);
  mLearnCc = 255;
  mLearnValue = 255;
  mLearnParam = paramIdx;
}
bool Orvax::ProcessMidiLearn(IMidiMsg*) { return false; }
