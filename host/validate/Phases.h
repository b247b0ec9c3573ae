// The phases of the conformance run, in the order they run. Each one opens the instances it
// needs, drives them through the component entry (and the fast-dispatch procedures) only, and
// records its checks in its Phase. Validator thread only.
#pragma once

#include "host/validate/Check.h"
#include "host/validate/Session.h"

namespace orvvalidate
{

// LifecyclePhases.cpp
void RegistrationPhase(Context& context, Phase& phase);
void OpenTimesPhase(Context& context, Phase& phase);
void OpenCloseCyclesPhase(Context& context, Phase& phase);
void InitializePhase(Context& context, Phase& phase);

// PropertyPhases.cpp
void RequiredPropertiesPhase(Context& context, Phase& phase);
void ParametersPhase(Context& context, Phase& phase);
void PresetsPhase(Context& context, Phase& phase);

// RenderPhases.cpp
void RenderMatrixPhase(Context& context, Phase& phase);
void BlockSizeIndependencePhase(Context& context, Phase& phase);
void TooManyFramesPhase(Context& context, Phase& phase);
void BypassPhase(Context& context, Phase& phase);
void MidiPhase(Context& context, Phase& phase);
void FastDispatchPhase(Context& context, Phase& phase);

// StatePhases.cpp
void StateRoundTripPhase(Context& context, Phase& phase);

struct PhaseEntry
{
  const char* name;
  void (*run)(Context&, Phase&);
  bool needsBundle;  // skipped (and failed) when the bundle did not open
};

inline constexpr PhaseEntry kPhases[] = {
    {"registration agrees with the component", RegistrationPhase, false},
    {"cold and warm open times", OpenTimesPhase, true},
    {"open and close 100 times", OpenCloseCyclesPhase, true},
    {"initialize and uninitialize", InitializePhase, true},
    {"required properties", RequiredPropertiesPhase, true},
    {"parameters: ranges, defaults, display texts, clamping", ParametersPhase, true},
    {"factory presets", PresetsPhase, true},
    {"render at every sample rate and block size", RenderMatrixPhase, true},
    {"output does not depend on the block size", BlockSizeIndependencePhase, true},
    {"a render of more frames than the maximum is refused", TooManyFramesPhase, true},
    {"bypass", BypassPhase, true},
    {"MIDI notes and controllers with sample offsets", MidiPhase, true},
    {"fast-dispatch render and parameter procedures", FastDispatchPhase, true},
    {"state save and restore across two instances", StateRoundTripPhase, true},
};

}  // namespace orvvalidate
