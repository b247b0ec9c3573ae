// A test instance of the instrument that records what a controller does to the outside: every
// host notification (with the engine state it was sent against) and every parameter change
// handed to OnParamChange. A probe control bound to a parameter records the panel pushes.
#pragma once

#include <memory>
#include <vector>

#include "iplug/IControl.h"
#include "iplug/IGraphics.h"
#include "shell/Orvax.h"
#include "shell/OrvaxIdentity.h"

// A parameter holds its real value, so a normalised value read back after SetNormalized may
// differ in the last bits.
constexpr double kNormalizedRoundTrip = 1e-12;

struct HostNotification
{
  int paramIdx;
  double normalized;
  double storedNormalized;  // the parameter's own normalised value when the host was told
};

class RecordingOrvax : public Orvax
{
public:
  RecordingOrvax() : Orvax(MakeInfo()) {}

  // What the framework does when the host initialises the unit.
  void Initialize()
  {
    WDL_MutexLock lock(&mMutex);
    OnParamReset();
    mNotifications.clear();
    mParamChanges.clear();
  }

  void InformHostOfParamChange(int paramIdx, double normalized) override
  {
    IParam* param = GetParam(paramIdx);
    mNotifications.push_back({paramIdx, normalized, param ? param->GetNormalized() : -1.0});
    Orvax::InformHostOfParamChange(paramIdx, normalized);
  }

  void OnParamChange(int paramIdx) override
  {
    mParamChanges.push_back(paramIdx);
    Orvax::OnParamChange(paramIdx);
  }

  // Sends one controller message through the dispatch, as the render loop does.
  void Cc(int cc, int value)
  {
    IMidiMsg msg(0, 0x0B, static_cast<uint8_t>(cc), static_cast<uint8_t>(value));
    ProcessMidiCc(&msg);
  }

  // Offers one controller message to learning, as the input filter does while armed.
  bool Learn(int cc, int value = 64)
  {
    IMidiMsg msg(0, 0xB0, static_cast<uint8_t>(cc), static_cast<uint8_t>(value));
    return ProcessMidiLearn(&msg);
  }

  double Normalized(int paramIdx) const { return GetParam(paramIdx)->GetNormalized(); }
  double Value(int paramIdx) const { return GetParam(paramIdx)->Value(); }
  int Entry(int entry) const { return mMidiMap[entry]; }

  int CountNotifications(int paramIdx) const
  {
    int n = 0;
    for (const HostNotification& note : mNotifications) n += note.paramIdx == paramIdx;
    return n;
  }

  std::vector<HostNotification> mNotifications;
  std::vector<int> mParamChanges;

private:
  static IPlugInstanceInfo MakeInfo()
  {
    IPlugInstanceInfo info;
    info.mBundleID.Set(kBundleID);
    info.mCocoaViewFactoryClassName.Set(kViewClassName);
    return info;
  }
};

// Stands on the panel bound to one parameter and keeps the last value pushed to it.
class ProbeControl : public IControl
{
public:
  ProbeControl(IPlugBase* plug, int paramIdx) : IControl(plug, IRECT(), paramIdx) {}
  bool Draw(IGraphics* /*graphics*/) override { return true; }
  void SetValueFromPlug(double value) override
  {
    ++mPushes;
    mLast = value;
    IControl::SetValueFromPlug(value);
  }
  int mPushes = 0;
  double mLast = -1.0;
};

// Attaches a probe for the parameter to the plug-in's panel (which owns it afterwards).
inline ProbeControl* AttachProbe(Orvax& plug, int paramIdx)
{
  ProbeControl* probe = new ProbeControl(&plug, paramIdx);
  plug.GetGUI()->AttachControl(probe);
  return probe;
}

inline std::unique_ptr<RecordingOrvax> MakeInitializedPlug()
{
  auto plug = std::make_unique<RecordingOrvax>();
  plug->Initialize();
  return plug;
}
