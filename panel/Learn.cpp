// The MIDI-learn button and the learn display. Reading the button and arming learning happen
// together under the plug-in mutex, so a controller learned on the MIDI path in between (which
// switches the button off under that mutex) never leaves learning armed with the button off.
#include "panel/Learn.h"

#include "iplug/IGraphics.h"
#include "shell/Orvax.h"

namespace
{
constexpr double kOn = 0.5;  // a value at or above it is "on"

Orvax* OrvaxOf(IPlugBase* plug) { return static_cast<Orvax*>(plug); }

IControl* PanelControl(IPlugBase* plug, int index)
{
  IGraphics* graphics = plug ? plug->GetGUI() : nullptr;
  return graphics ? graphics->GetControl(index) : nullptr;
}

bool LearnButtonOn(IPlugBase* plug)
{
  const IControl* button = PanelControl(plug, kLearnButtonCtrl);
  return button && button->GetValue() >= kOn;
}
}  // namespace

// ---- IMidiLearnControl -----------------------------------------------------------------------------

IMidiLearnControl::IMidiLearnControl(IPlugBase* plug, int x, int y, IBitmap* bitmap)
    : IBitmapControl(plug, x, y, -1, bitmap, IChannelBlend::kBlendNone)
{
  SetMouseDblAsSingleClick(true);
}

void IMidiLearnControl::OnMouseDown(int /*x*/, int /*y*/, IMouseMod* mod)
{
  if (mod && mod->R) return;
  WDL_MutexLock lock(&mPlug->mMutex);
  mValue = GetValue() < kOn ? 1.0 : 0.0;
  SetDirty(true);
}

// Only a click pushes; a button switched off from elsewhere (a learned controller, a page
// switch) only hides the display, and its caller ends learning itself.
void IMidiLearnControl::SetDirty(bool push)
{
  IControl::SetDirty(false);
  IControl* display = PanelControl(mPlug, kLearnInfoCtrl);
  if (!display) return;
  const bool off = GetValue() < kOn;
  display->Hide(off);
  if (!push) return;
  WDL_MutexLock lock(&mPlug->mMutex);
  OrvaxOf(mPlug)->MidiLearn(off ? -1 : static_cast<ILearnInfoControl*>(display)->LearnIndex());
}

// ---- ILearnInfoControl -----------------------------------------------------------------------------

ILearnInfoControl::ILearnInfoControl(IPlugBase* plug, int x, int y, IBitmap* bitmap)
    : IBitmapControl(plug, x, y, -1, bitmap, IChannelBlend::kBlendNone)
{
  // Its own Hide ignores requests until the first report, so the base's is called directly.
  IControl::Hide(true);
}

void ILearnInfoControl::SetValueFromPlug(double value)
{
  // i = (int)v, refused outside 0 .. frames - 1 (and NaN) before the conversion.
  if (!(value > -1.0 && value < mBitmap.N)) return;
  const int index = static_cast<int>(value);
  if (mFirst.exchange(false) && LearnButtonOn(mPlug)) Hide(false);
  if (mIndex.exchange(index) == index) return;
  mValue = mBitmap.N > 1 ? static_cast<double>(index) / (mBitmap.N - 1) : 0.0;
  SetDirty(true);
  Redraw();
}

void ILearnInfoControl::Hide(bool hide)
{
  if (mFirst.load()) return;
  IControl::Hide(hide);
}

void ILearnInfoControl::SetDirty(bool push)
{
  IControl::SetDirty(false);
  if (!push || !mPlug->GetGUI()) return;
  WDL_MutexLock lock(&mPlug->mMutex);
  if (LearnButtonOn(mPlug)) OrvaxOf(mPlug)->MidiLearn(mIndex.load());
}
