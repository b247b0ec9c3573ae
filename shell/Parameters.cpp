// Parameters: their declaration from the parameter table, and OnParamChange, where a stored
// value becomes engine state (drawbar gains, vibrato, output gain, tuning with its table
// rebuild or background renewal, "QC", contact timing, receive channel). Runs on host threads,
// the GUI thread and the render thread, always under the plug-in mutex; never renders.
#include <algorithm>
#include <cmath>
#include <limits>

#include "engine/Numbers.h"
#include "engine/WaveBuild.h"
#include "iplug/IGraphics.h"
#include "panel/Keyboard.h"
#include "shell/MidiMapEntries.h"
#include "shell/Orvax.h"
#include "shell/ParamTable.h"

// Gain of drawbar positions 0 (pushed in) to 8 (fully out).
const double Orvax::mDrawbar[kNumDrawbarPositions] = {0.0,        0.05109424, 0.06775344, 0.11869587, 0.19510953,
                                                      0.30718288, 0.47529292, 0.71472236, 1.0};

namespace
{

// The on-screen keyboard plays on the receive channel, and on channel 1 while the instrument
// receives on any.
void SetKeyboardChannel(Orvax& plug)
{
  IGraphics* graphics = plug.GetGUI();
  auto* keyboard = graphics ? dynamic_cast<IKeyboardControl*>(graphics->GetControl(kKeyboardCtrl)) : nullptr;
  if (!keyboard) return;
  const int ch = plug.mMidiCh;
  const uint8_t b = static_cast<uint8_t>(ch <= 15 ? ch : 0);
  keyboard->mNoteOnStatus = static_cast<uint8_t>(kNoteOnStatus | b);
  keyboard->mNoteOffStatus = static_cast<uint8_t>(kNoteOffStatus | b);
}

// The controller bytes of a 7-bit (no fine byte) or 14-bit controller that stand for the
// normalised value n, so that the next controller message continues from it.
void SetControllerBytes(double n, uint8_t* msb, uint8_t* lsb)
{
  if (*lsb == kUnassignedCc)
  {
    *msb = static_cast<uint8_t>(static_cast<int>(127.0 * n + 0.5));
    return;
  }
  const int value = static_cast<int>(16383.0 * n + 0.5);
  *msb = static_cast<uint8_t>(value >> 7);
  *lsb = static_cast<uint8_t>(value & 127);
}

}  // namespace

// Constructor, before the panel exists: declares every parameter from the table, in the
// declaration order, and sets the initial output gain among them (Swell 1.0, Volume -6 dB).
void Orvax::DeclareParams()
{
  for (int paramIdx : kParamDeclareOrder)
  {
    const ParamSpec& entry = kParamTable[paramIdx];
    IParam* param = GetParam(paramIdx);
    if (!param) continue;
    switch (entry.kind)
    {
      case IParam::kTypeBool:
        param->InitBool(entry.name, entry.initial >= 0.5, entry.unit);
        break;
      case IParam::kTypeInt:
        param->InitInt(entry.name, static_cast<int>(entry.initial), static_cast<int>(entry.minimum),
                       static_cast<int>(entry.maximum), entry.unit);
        break;
      default:
        param->InitDouble(entry.name, entry.initial, entry.minimum, entry.maximum, entry.step, entry.unit);
        break;
    }
    if (paramIdx == kGainNowAfter) mGainNow = 0.1 * std::exp(-0.6907755278982);
  }
}

int Orvax::SetDrawbarGain(int drawbar, double* gain)
{
  const IParam* param = drawbar >= 0 && drawbar < kNumDrawbars ? GetParam(kDrawbar16Param + drawbar) : nullptr;
  int pos = 0;
  if (param)
  {
    const double value = param->Constrain(param->Value());
    pos = value >= kNumDrawbarPositions - 1 ? kNumDrawbarPositions - 1 : value > 0.0 ? static_cast<int>(value) : 0;
  }
  if (gain) *gain = mDrawbar[pos];
  return pos;
}

void Orvax::OnVolChange()
{
  mVolume = GetParam(kVolumeParam)->DBToAmp();
  CalcOutGain();
}

void Orvax::OnSwellChange()
{
  const IParam* param = GetParam(kSwellParam);
  mSwell = param->Constrain(param->Value());
  CalcOutGain();
}

// A closed swell pedal floors at -80 dB rather than silence.
void Orvax::CalcOutGain()
{
  mOutGain = std::max(std::pow(mSwell, 1.8), 0.0001) * (0.1 * mVolume);
  if (mSilent) mGainNow = mOutGain;
}

namespace
{

// The tuning of semitone s from its parameter value in cents (see OnParamChange).
void ApplyTuning(Orvax& plug, int s, double cents)
{
  plug.mTuneCents[s] = cents;
  const double ratio = std::pow(2.0, cents / 1200.0);
  if (ratio == plug.mTune[s]) return;
  plug.mTune[s] = ratio;
  if (!plug.mTablesValid) return;  // the next table build applies it
  plug.mPhaseInc[s] = ratio * plug.mSamplePeriod;

  if (!plug.mAudioStarted)
  {
    // No block has rendered yet: rebuild the semitone's tables here and now.
    plug.mTuneApplied[s] = ratio;
    plug.AbortRenewal();
    for (int g = s; g < kNumGenerators; g += kNumSemitones)
    {
      if (!plug.mWaveTbl[g]) continue;
      plug.mWaveLen[g] = plug.GenWaveTbl(g, plug.mWaveTbl[g], wavebuild::OversamplingFactor(g));
    }
    return;
  }
  // While audio runs the worker rebuilds them, with "QC" on; with it off they keep their
  // tuning until "QC" is switched on. A semitone the worker could not take keeps its old
  // mTuneApplied, so that switching "QC" on later tries again.
  if (plug.mQC)
  {
    plug.RequestSemitoneRenewal(s);
    return;
  }
  // "QC" off, but builds of this semitone still queued from before: they read the tuning when
  // they start, so nobody knows which tuning its tables will end up with. Forget the recorded
  // one, so that switching "QC" on renews the semitone whatever the tuning is by then.
  if (plug.SemitoneRenewalQueued(s)) plug.mTuneApplied[s] = std::numeric_limits<double>::quiet_NaN();
}

// "QC" switched on renews every semitone whose tables were built for another tuning.
void ApplyQC(Orvax& plug, bool on)
{
  plug.mQC = on;
  if (!on || !plug.mTablesValid) return;
  for (int s = 0; s < kNumSemitones; ++s)
    if (plug.mTune[s] != plug.mTuneApplied[s]) plug.RequestSemitoneRenewal(s);
}

// Contact timing of a key press or release of t milliseconds: a fixed quarter and a variable
// rest of a third of it per contact step (their use is the key contacts').
void SetContactTiming(double ms, double* time, double* base, double* span)
{
  *time = 0.001 * ms;
  *base = *time / 3.0 * 0.25;
  *span = *time / 3.0 - *base;
}

}  // namespace

// Host threads, the GUI thread or the render thread (queued controllers, program changes):
// derives the engine fields from the stored value of parameter paramIdx. Takes the plug-in
// mutex (re-entrant: most callers already hold it). Builds tables only before audio starts.
void Orvax::OnParamChange(int paramIdx)
{
  WDL_MutexLock lock(&mMutex);
  const IParam* param = GetParam(paramIdx);
  if (!param) return;
  const double v = param->Constrain(param->Value());

  if (paramIdx >= kDrawbar16Param && paramIdx <= kDrawbarMParam)
  {
    const int drawbar = paramIdx - kDrawbar16Param;
    mDrawbarPos[drawbar] = SetDrawbarGain(drawbar, &mDrawbarGain[drawbar]);
    return;
  }
  if (paramIdx >= kTuneCParam && paramIdx <= kTuneBParam)
  {
    ApplyTuning(*this, paramIdx - kTuneCParam, v);
    return;
  }

  switch (paramIdx)
  {
    case kVibratoParam:
      mVibrato = v >= 0.5;
      break;
    case kSpeedParam:
    {
      const IParam* depth = GetParam(kDepthParam);
      mVibSpeed = v;
      mVibDepth = kMinVibSpeed / v * depth->Constrain(depth->Value()) / 1200.0;
      if (mTablesValid) CalcVibSpeed();
      break;
    }
    case kDepthParam:
      mVibDepth = kMinVibSpeed / mVibSpeed * v / 1200.0;
      if (mTablesValid)
      {
        // Rebuilt entry by entry as the vibrato plays, from where it stands now.
        mVibTblValid = false;
        mVibStartPhase = mVibPhase;
        mVibPos = 0;
      }
      break;
    case kVolumeParam:
      OnVolChange();
      SetControllerBytes(param->GetNormalized(), &mVolMsb, &mVolLsb);
      break;
    case kSwellParam:
      OnSwellChange();
      SetControllerBytes(mSwell, &mSwellMsb, &mSwellLsb);
      break;
    case kQCParam:
      ApplyQC(*this, v >= 0.5);
      break;
    case kAttackParam:
      SetContactTiming(v, &mAttack, &mAttackBase, &mAttackSpan);
      break;
    case kReleaseParam:
      SetContactTiming(v, &mRelease, &mReleaseBase, &mReleaseSpan);
      break;
    case kChannelParam:
    {
      // 0 is any channel (16), 1..16 are MIDI channels 1..16 (0..15).
      const int c = static_cast<int>(v);
      mMidiCh = static_cast<uint8_t>(c >= 1 && c <= 16 ? c - 1 : 16);
      SetKeyboardChannel(*this);
      break;
    }
    default:
      break;
  }
}
