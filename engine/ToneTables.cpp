// The tone generator's constant tables. (To be filled.)
#include "shell/Orvax.h"

const double Orvax::mFreq[kNumGenerators] = {};
const double Orvax::mChatAmp[kNumGenerators] = {};
const int8_t Orvax::mBiscuit[kNumGenerators] = {};
const double Orvax::mPreLP[kNumGenerators] = {};
const double Orvax::mPreHP[8] = {};
const double Orvax::mDutyCycle[kNumSemitones][3] = {};
