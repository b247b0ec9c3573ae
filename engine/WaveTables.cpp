// Wave tables. (Stub.)
#include "shell/Orvax.h"

int Orvax::GenWaveTbl(int, float*, double) { return 0; }
void Orvax::ResetSampleRate()
{
  mTablesValid = false;
  mTblSampleRate = GetSampleRate();
}
void Orvax::FreeNullTbls() {}
