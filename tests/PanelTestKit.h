// Test kit for the panel: an instance that also records what a host would be told (value
// changes, gesture begins and ends, in order), mouse helpers for the graphics object, and the bundle
// registration that lets the tests' statically linked panel find the built images.
#pragma once

#include <string>
#include <vector>

#include "iplug/IGraphics.h"
#include "shell/OrvaxIdentity.h"
#include "swell/bundle.h"
#include "tests/RecordingOrvax.h"

namespace panel_test
{

// The test binary links the panel's code itself; its images are in the build's bundle.
inline const bool kBundleRegistered = (RegisterBundlePath(kBundleID, ORVAX_BUNDLE_DIR), true);

struct HostEvent
{
  enum Kind
  {
    kBegin,
    kChange,
    kEnd
  } kind;
  int paramIdx;
  bool operator==(const HostEvent& o) const { return kind == o.kind && paramIdx == o.paramIdx; }
};

inline std::ostream& operator<<(std::ostream& out, const HostEvent& e)
{
  static const char* kNames[] = {"begin", "change", "end"};
  return out << kNames[e.kind] << " " << e.paramIdx;
}

class PanelOrvax : public RecordingOrvax
{
public:
  void BeginInformHostOfParamChange(int paramIdx) override { mHost.push_back({HostEvent::kBegin, paramIdx}); }
  void InformHostOfParamChange(int paramIdx, double normalized) override
  {
    mHost.push_back({HostEvent::kChange, paramIdx});
    RecordingOrvax::InformHostOfParamChange(paramIdx, normalized);
  }
  void EndInformHostOfParamChange(int paramIdx) override { mHost.push_back({HostEvent::kEnd, paramIdx}); }

  IGraphicsMac* Gui() const { return static_cast<IGraphicsMac*>(GetGUI()); }
  IControl* Ctrl(int index) const { return GetGUI()->GetControl(index); }
  int LearnParam() const { return mLearnParam; }

  std::vector<HostEvent> mHost;
};

// One click (press and release) at a point, left button plus the given flags.
inline void Click(IGraphics* graphics, int x, int y, IMouseMod mod = IMouseMod(true))
{
  graphics->OnMouseDown(x, y, &mod);
  graphics->OnMouseUp(x, y, &mod);
}

}  // namespace panel_test
