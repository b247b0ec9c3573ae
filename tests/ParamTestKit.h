// Helpers for the parameter, preset and state chunk tests: an instrument made by the factory
// and initialised as a host does, parameter sets as the host makes them, and the snapshot of
// all 27 values.
#pragma once

#include <array>
#include <limits>
#include <memory>

#include "iplug/IGraphics.h"
#include "iplug/IStockControls.h"
#include "shell/Orvax.h"

namespace param_test
{

using Values = std::array<double, kNumParams>;

struct PlugDeleter
{
  void operator()(Orvax* plug) const { delete plug; }
};
using PlugPtr = std::unique_ptr<Orvax, PlugDeleter>;

// Constructed by the factory, then the host's initialise: every parameter applied once.
inline PlugPtr NewInitializedPlug()
{
  PlugPtr plug(static_cast<Orvax*>(MakePlug()));
  WDL_MutexLock lock(&plug->mMutex);
  plug->OnParamReset();
  return plug;
}

// The host's parameter set: the value is stored (clamped), then applied.
inline void SetParam(Orvax& plug, int paramIdx, double value)
{
  WDL_MutexLock lock(&plug.mMutex);
  plug.GetParam(paramIdx)->Set(value);
  plug.OnParamChange(paramIdx);
}

inline double ValueOf(const Orvax& plug, int paramIdx)
{
  const IParam* param = plug.GetParam(paramIdx);
  return param ? param->Value() : std::numeric_limits<double>::quiet_NaN();
}

inline Values Snapshot(const Orvax& plug)
{
  Values values{};
  for (int i = 0; i < kNumParams; ++i) values[i] = ValueOf(plug, i);
  return values;
}

// A value inside the range of every parameter and different from its initial value.
inline Values NonInitialValues()
{
  Values values{};
  for (int i = 0; i <= kDrawbarMParam; ++i) values[i] = 3 + i % 3;
  values[kVibratoParam] = 1;
  values[kSpeedParam] = 7.5;
  values[kDepthParam] = 10.25;
  values[kVolumeParam] = 3.5;
  values[kSwellParam] = 0.25;
  for (int s = 0; s < kNumSemitones; ++s) values[kTuneCParam + s] = -40.0 + 7.5 * s;
  values[kQCParam] = 0;
  values[kAttackParam] = 2.5;
  values[kReleaseParam] = 40.0;
  values[kChannelParam] = 9;
  return values;
}

inline void SetAll(Orvax& plug, const Values& values)
{
  for (int i = 0; i < kNumParams; ++i) SetParam(plug, i, values[i]);
}

// The panel control at index, adding plain placeholder controls while the panel holds fewer.
inline IControl* ControlAt(Orvax& plug, int index)
{
  IGraphics* graphics = plug.GetGUI();
  if (!graphics) return nullptr;
  while (graphics->GetNControls() <= index) graphics->AttachControl(new IInvisibleSwitchControl(&plug, nullptr, -1));
  return graphics->GetControl(index);
}

}  // namespace param_test
