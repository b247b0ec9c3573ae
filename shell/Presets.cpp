// Factory presets. (Stub.)
#include "shell/Orvax.h"

void Orvax::MakePresets() {}
