// Leakage table. (Stub.)
#include "shell/Orvax.h"

void Orvax::GenChatTbl(float*) {}
