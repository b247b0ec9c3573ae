// Phase advance. (Stub.)
#include "shell/Orvax.h"

void Orvax::IncPhase() {}
void Orvax::IncPhaseN(int) {}
