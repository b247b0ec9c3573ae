// Key click table. (Stub.)
#include "shell/Orvax.h"

void Orvax::GenClickTbl() {}
