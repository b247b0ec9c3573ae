// The controller map: turns a queued controller message into a parameter change (drawbars in
// nine steps, switch threshold, 7-bit and 14-bit volume and swell). Runs on the render thread
// when the message falls due inside a block, which already holds the plug-in mutex; it takes
// only that re-entrant mutex again and allocates nothing.
#include <algorithm>

#include "iplug/IGraphics.h"
#include "shell/MidiMapEntries.h"
#include "shell/Orvax.h"

const uint8_t Orvax::mDefaultMidiMap[kNumMidiMapEntries] = {
    11, 43,                  // swell coarse, fine
    1,                       // vibrato
    12, 13, 14, 15, 16, 17,  // drawbars 16', 8', 4', IV, "~", "M"
    7,  39,                  // volume coarse, fine
    73, 74,                  // vibrato speed, depth
    123                      // All Notes Off
};

namespace
{

// A data byte clamped to the 7 bits a controller value has.
int DataByte(uint8_t byte) { return std::min<int>(byte, kMaxDataByte); }

// Pushes a value the instrument set itself to the panel and the host. Runs after the
// derivation, so the host reads back the value that is in effect.
void PublishParam(Orvax& plug, int paramIdx, double normalized)
{
  if (IGraphics* gui = plug.GetGUI()) gui->SetParameterFromPlug(paramIdx, normalized, true);
  plug.InformHostOfParamChange(paramIdx, normalized);
}

// Stores a normalised value, derives the engine state from it and tells everyone.
void ApplyParam(Orvax& plug, int paramIdx, double normalized)
{
  IParam* param = plug.GetParam(paramIdx);
  if (!param) return;
  {
    WDL_MutexLock lock(&plug.mMutex);
    param->SetNormalized(normalized);
    plug.OnParamChange(paramIdx);
  }
  PublishParam(plug, paramIdx, normalized);
}

// The value of a coarse and an optional fine byte: 7 bits while no fine byte has arrived.
double ControllerPairValue(uint8_t msb, uint8_t lsb)
{
  if (lsb == kUnassignedCc) return DataByte(msb) / 127.0;
  return (DataByte(msb) * 128 + DataByte(lsb)) / 16383.0;
}

}  // namespace

void Orvax::ProcessMidiCc(IMidiMsg* msg)
{
  if (!msg) return;
  const int cc = msg->mData1;
  // An unassigned entry holds 255; no real controller number may match it.
  if (cc > kMaxDataByte) return;
  const uint8_t value = static_cast<uint8_t>(DataByte(msg->mData2));

  for (int entry = 0; entry < kNumLearnableEntries; ++entry)
  {
    if (mMidiMap[entry] != cc) continue;
    switch (entry)
    {
      case kSwellMsbEntry:
        mSwellMsb = value;
        SetSwellFromMidi();
        break;
      case kSwellLsbEntry:
        mSwellLsb = value;
        SetSwellFromMidi();
        break;
      case kVibratoEntry:
        SetBoolFromMidi(kVibratoParam, mVibrato, value);
        break;
      case kVolMsbEntry:
        mVolMsb = value;
        SetVolFromMidi();
        break;
      case kVolLsbEntry:
        mVolLsb = value;
        SetVolFromMidi();
        break;
      case kSpeedEntry:
        SetDoubleFromMidi(kSpeedParam, value);
        break;
      case kDepthEntry:
        SetDoubleFromMidi(kDepthParam, value);
        break;
      default:  // the six drawbars
      {
        const int drawbar = entry - kDrawbar16Entry;
        SetDrawbarFromMidi(drawbar, mDrawbarPos[drawbar], value);
        break;
      }
    }
    return;
  }
  if (cc == kAllNotesOffCc) AllNotesOff();
}

// Speed and depth follow every message, repeated values included.
void Orvax::SetDoubleFromMidi(int paramIdx, unsigned char value)
{
  ApplyParam(*this, paramIdx, DataByte(value) / 127.0);
}

// Nine positions from 128 values: (v x 137) >> 11 gives eight steps of 15 values and a last
// step of 8 (120..127). A message that lands on the present position does nothing at all.
void Orvax::SetDrawbarFromMidi(int drawbar, int pos, unsigned char value)
{
  if (drawbar < 0 || drawbar >= kNumDrawbars) return;
  int v = DataByte(value);
  if (mMidiInvert[drawbar]) v = kMaxDataByte - v;
  const int position = (v * 137) >> 11;
  if (position == pos) return;
  IParam* param = GetParam(kDrawbar16Param + drawbar);
  if (!param) return;
  ApplyParam(*this, kDrawbar16Param + drawbar, param->GetNormalized(static_cast<double>(position)));
}

// On above 63. A message that leaves the switch where it is does nothing at all.
void Orvax::SetBoolFromMidi(int paramIdx, bool current, unsigned char value)
{
  const bool on = DataByte(value) > 63;
  if (on == current) return;
  ApplyParam(*this, paramIdx, on ? 1.0 : 0.0);
}

// Volume from its two controller bytes. Only the volume and the output gain are derived, not
// the whole parameter change, so the bytes keep the values just received.
void Orvax::SetVolFromMidi()
{
  IParam* param = GetParam(kVolumeParam);
  if (!param) return;
  const double n = ControllerPairValue(mVolMsb, mVolLsb);
  {
    WDL_MutexLock lock(&mMutex);
    param->SetNormalized(n);
    OnVolChange();
  }
  PublishParam(*this, kVolumeParam, n);
}

// Swell from its two controller bytes, as the volume.
void Orvax::SetSwellFromMidi()
{
  IParam* param = GetParam(kSwellParam);
  if (!param) return;
  const double n = ControllerPairValue(mSwellMsb, mSwellLsb);
  {
    WDL_MutexLock lock(&mMutex);
    param->SetNormalized(n);
    OnSwellChange();
  }
  PublishParam(*this, kSwellParam, n);
}
