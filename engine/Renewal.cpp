// Table renewal. (Stub.)
#include "shell/Orvax.h"

bool Orvax::RenewWaveTbl(int) { return false; }
void Orvax::ProcessRenewal(int) {}
DWORD WINAPI Orvax::RenewThreadProc(void*) { return 0; }
void Orvax::KillRenewThread() {}
void Orvax::IdleRenewThread() {}
