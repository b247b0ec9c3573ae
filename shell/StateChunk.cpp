// State chunk. (Stub.)
#include "shell/Orvax.h"

bool Orvax::SerializeState(ByteChunk*) { return false; }
int Orvax::UnserializeState(ByteChunk*, int) { return -1; }
