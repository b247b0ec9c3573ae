// The two ends of a run of held samples (engine/ToneRun.h) around the kernel's reads and sums:
// before it, sample by sample, the bus presets and phases it starts from with the phase advance
// after each (engine/PhaseAdvance.cpp); after it, the output stage sample by sample
// (engine/OutputStage.cpp). Both do exactly what the sample loop does for those samples.
// Render thread, inside a block, while every key is held and keys sound.
#pragma once

#include "engine/ToneRun.h"
#include "shell/Orvax.h"

// For samples 0..n-1 of the run: the leakage sample and the bus loads of the preset, the
// semitone phases, then the phase advance (as BeginProcessKeys and IncPhase).
void BeginHeldRun(Orvax& plug, ToneRun* run, int n);

// The output stage of samples 0..n-1 from the run's mixed buses into out0 and out1 (as
// EndProcessKeys with keys sounding); mBus ends as the last sample's buses.
void EndHeldRun(Orvax& plug, const ToneRun& run, int n, double* out0, double* out1);
