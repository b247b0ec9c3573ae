// Vibrato table. (Stub.)
#include "shell/Orvax.h"

void Orvax::CalcVibSpeed() {}
void Orvax::GenVibTbl() {}
