// Output stage. (Stub.)
#include "shell/Orvax.h"

void Orvax::EndProcessKeys(double* out) { *out = 0.0; }
