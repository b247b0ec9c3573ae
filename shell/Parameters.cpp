// Parameters. (Stub.)
#include "shell/Orvax.h"

const double Orvax::mDrawbar[kNumDrawbarPositions] = {};

void Orvax::DeclareParams() {}
void Orvax::OnParamChange(int) {}
void Orvax::OnVolChange() {}
void Orvax::OnSwellChange() {}
void Orvax::CalcOutGain() {}
int Orvax::SetDrawbarGain(int, double*) { return 0; }
