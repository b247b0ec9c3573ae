// The switches and lamps of both pages, the random registration and the "QC" switch. Mouse
// handlers run on the GUI thread; the twin mirroring runs on the thread that changed the value.
#include "panel/Switches.h"

#include "engine/Random.h"
#include "iplug/IGraphics.h"
#include "panel/LearnTarget.h"
#include "shell/MidiMapEntries.h"
#include "shell/Orvax.h"

namespace
{
// A control on the main page and its twin on the settings page.
struct TwinPair
{
  int mainIdx, settingsIdx;
};
constexpr TwinPair kStatusLamps = {kStatusLampCtrl, 18};
constexpr TwinPair kPanicButtons = {9, 26};
constexpr TwinPair kVibratoSwitches = {10, 27};

constexpr unsigned char kControlChange = 0xB0;
constexpr int kAnyChannel = 16;

// The random registration's two sets of drawbars: 16' 8' 4' IV, and "~" "M".
struct DrawbarSet
{
  int first, count;
};
constexpr DrawbarSet kRegistrationSets[] = {{kDrawbar16Param, 4}, {kDrawbarTildeParam, 2}};
constexpr int kFullOut = kNumDrawbarPositions - 1;  // position 8

Orvax* OrvaxOf(IPlugBase* plug) { return static_cast<Orvax*>(plug); }

// Gives the twin this control's value; the twin's own SetDirty(false) mirrors back, and the
// exchange ends at the first control that already holds it. Nothing while the graphics object is
// being attached (its first push of the parameter values).
void MirrorToTwin(IControl* self, const TwinPair& pair)
{
  IGraphics* graphics = self->GetPlug() ? self->GetPlug()->GetGUI() : nullptr;
  if (!graphics) return;
  IControl* twin = nullptr;
  if (graphics->GetControl(pair.mainIdx) == self)
    twin = graphics->GetControl(pair.settingsIdx);
  else if (graphics->GetControl(pair.settingsIdx) == self)
    twin = graphics->GetControl(pair.mainIdx);
  if (twin) twin->SetValueFromPlug(self->GetValue());
}

void SetStatusLamp(IPlugBase* plug, double value)
{
  IGraphics* graphics = plug ? plug->GetGUI() : nullptr;
  if (IControl* lamp = graphics ? graphics->GetControl(kStatusLampCtrl) : nullptr) lamp->SetValueFromPlug(value);
}

// Makes the largest member of the set 8: with all members 0 one further draw picks the member
// that becomes 8; otherwise every non-zero member is raised by the same amount.
void FillSet(int* d, int count, OrvaxRandSequence& draws)
{
  int largest = 0;
  for (int i = 0; i < count; ++i)
    if (d[i] > largest) largest = d[i];
  if (largest == 0)
  {
    d[draws.Next() % count] = kFullOut;
    return;
  }
  for (int i = 0; i < count; ++i)
    if (d[i] != 0) d[i] += kFullOut - largest;
}

// The registration for the given seed; the reseed and every draw hold the generator's lock
// together, so the render thread's draws cannot fall between them.
void DrawRegistration(unsigned int seed, int (&d)[kNumDrawbars])
{
  OrvaxRandSequence draws(seed);
  for (int& position : d) position = draws.Next() % kNumDrawbarPositions;
  for (const DrawbarSet& set : kRegistrationSets) FillSet(d + set.first, set.count, draws);
}
}  // namespace

// ---- IVibratoControl ---------------------------------------------------------------------------------

IVibratoControl::IVibratoControl(IPlugBase* plug, int x, int y, int paramIdx, IBitmap* bitmap,
                                 IChannelBlend::EBlendMethod blend)
    : ISwitchControl(plug, x, y, paramIdx, bitmap, blend)
{
  DisablePrompt(true);
  SetMouseDblAsSingleClick(true);
}

bool IVibratoControl::IsHit(int x, int y)
{
  if (!IControl::IsHit(x, y)) return false;
  ReportLearnTarget(mPlug, mParamIdx);
  return true;
}

void IVibratoControl::SetDirty(bool push)
{
  IControl::SetDirty(push);
  MirrorToTwin(this, kVibratoSwitches);
}

// ---- IPanicControl -------------------------------------------------------------------------------------

IPanicControl::IPanicControl(IPlugBase* plug, int x, int y, IBitmap* bitmap) : IContactControl(plug, x, y, -1, bitmap)
{
  SetMouseDblAsSingleClick(true);
  mValue = 1.0;
  mDefaultValue = 1.0;
}

void IPanicControl::OnMouseDown(int /*x*/, int /*y*/, IMouseMod* mod)
{
  if (mod && mod->R) return;
  SetStatusLamp(mPlug, 0.0);
  mValue = 0.0;
  SetDirty(false);
}

void IPanicControl::OnMouseUp(int /*x*/, int /*y*/, IMouseMod* /*mod*/)
{
  SetStatusLamp(mPlug, OrvaxOf(mPlug)->mReady ? 1.0 : 0.0);
  mValue = 1.0;
  SetDirty(false);
}

// While pressed: All Notes Off on the receive channel (channel 1 when listening to any), queued
// like a host message; the instrument drops it while it is not ready.
void IPanicControl::SetDirty(bool push)
{
  IControl::SetDirty(push);
  if (GetValue() < 0.5)
  {
    Orvax* plug = OrvaxOf(mPlug);
    const int receive = plug->mMidiCh;
    const int channel = receive == kAnyChannel ? 0 : receive;
    IMidiMsg msg(0, static_cast<unsigned char>(kControlChange | channel), kAllNotesOffCc, 0);
    if (IGraphics* graphics = plug->GetGUI()) graphics->ReportPanelMidi(msg);
    plug->ProcessMidiMsg(&msg);
  }
  MirrorToTwin(this, kPanicButtons);
}

// ---- IStatusControl ------------------------------------------------------------------------------------

void IStatusControl::SetDirty(bool push)
{
  IControl::SetDirty(push);
  MirrorToTwin(this, kStatusLamps);
}

// ---- IRandomControl ------------------------------------------------------------------------------------

IRandomControl::IRandomControl(IPlugBase* plug, IRECT* rect) : IInvisibleSwitchControl(plug, rect, -1)
{
  SetMouseDblAsSingleClick(true);
}

// Each drawbar moves like a host change without gestures: both drawbars of the parameter, the
// stored value and the engine under the plug-in mutex, then the host is told.
void IRandomControl::OnMouseDown(int /*x*/, int /*y*/, IMouseMod* mod)
{
  if (mod && mod->R) return;
  Orvax* plug = OrvaxOf(mPlug);
  int d[kNumDrawbars];
  DrawRegistration(plug->mBlockCounter, d);
  IGraphics* graphics = plug->GetGUI();
  for (int i = 0; i < kNumDrawbars; ++i)
  {
    IParam* param = plug->GetParam(kDrawbar16Param + i);
    const double normalized = param->GetNormalized(static_cast<double>(d[i]));
    if (graphics) graphics->SetParameterFromPlug(kDrawbar16Param + i, normalized, true);
    {
      WDL_MutexLock lock(&plug->mMutex);
      param->SetNormalized(normalized);
      plug->OnParamChange(kDrawbar16Param + i);
    }
    plug->InformHostOfParamChange(kDrawbar16Param + i, normalized);
  }
}

// ---- IQCControl ----------------------------------------------------------------------------------------

IQCControl::IQCControl(IPlugBase* plug, int x, int y, int paramIdx, IBitmap* bitmap)
    : IBitmapControl(plug, x, y, paramIdx, bitmap, IChannelBlend::kBlendNone)
{
  SetMouseDblAsSingleClick(true);
  mTargetRECT.R = mTargetRECT.L + mTargetRECT.H();
}

void IQCControl::OnMouseDown(int /*x*/, int /*y*/, IMouseMod* mod)
{
  if (mod && mod->R) return;
  mValue = GetValue() < 0.5 ? 1.0 : 0.0;
  SetDirty(true);
}
