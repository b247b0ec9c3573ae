/*
 * Turns mouse positions into normalised parameter values and draws each value as a handle position
 * plus a short text. A press or drag stores a raw value in mValue and calls the virtual SetDirty,
 * which is where the channel slider rounds it to a position. Drawing works the other way: the base
 * Draw compares the value with the last one formatted, calls the virtual UpdateText if they
 * differ, then paints handle and text. The right button opens a text prompt placed over the handle
 * instead. The hit tests also report the slider's parameter as the learn target.
 */
#include "panel/Sliders.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "iplug/IGraphics.h"
#include "iplug/IPlugBase.h"
#include "panel/LearnTarget.h"

namespace
{

// Readouts: the tuning in cents (0.5 is 0 cents), the volume in dB (0.6 is 0 dB).
constexpr double kTuningCentre = 0.5;
constexpr double kTuningSpan = 100.0;
// With the span and floor below, 0 reads -36 dB, 0.6 reads 0 dB and 1 reads +24 dB.
constexpr double kVolumeZeroDb = 0.6;
constexpr double kVolumeSpan = 60.0;
constexpr double kVolumeFloor = 36.0;

// The channel slider's positions: sixteenths of the range, "Any" below the first half step.
constexpr double kChannelStep = 0.0625;
constexpr double kChannelHalfStep = 0.03125;
constexpr double kNumChannels = 16.0;
constexpr double kTopChannelStep = 15.0;  // k of the last step below channel 16

const char kAnyChannelText[] = "Any";
const char kUnsignedZeroText[] = "0.0";

// A signed readout with one decimal, "0.0" without a sign only at the exact zero of the scale:
// values near it read "+0.0" or "-0.0".
void FormatSigned(char (&text)[kSliderTextLen], bool exactZero, double shown)
{
  // The caller tests the normalised value itself, because the scaled result may carry a rounding
  // error and the "+" flag would print even a true zero as "+0.0".
  if (exactZero)
    std::snprintf(text, sizeof text, "%s", kUnsignedZeroText);
  else
    std::snprintf(text, sizeof text, "%+0.1f", shown);
}

double QuantiseChannel(double value)
{
  if (value < kChannelHalfStep) return 0.0;
  const double k = std::floor((value - kChannelHalfStep) * kNumChannels);
  return k >= kTopChannelStep ? 1.0 : (k + 1.0) * kChannelStep;
}

}  // namespace

// ---- ISliderControl ---------------------------------------------------------------------------

ISliderControl::ISliderControl(IPlugBase* plug, int x, int y, int paramIdx, double lo, double hi, IBitmap* bitmap)
    : ISliderControl(plug, x, y, paramIdx, bitmap)
{
  mMin = lo;
  mRange = hi - lo;
}

ISliderControl::ISliderControl(IPlugBase* plug, int x, int y, int paramIdx, IBitmap* bitmap)
    : IControl(plug, IRECT(), paramIdx), mBitmap(*bitmap)
{
  // Needs mBitmap to be set already, since the rectangles are derived from its size.
  InitControl(x, y);
}

void ISliderControl::InitControl(int x, int y)
{
  mHandleWidth = mBitmap.W;
  const int h = mBitmap.FrameHeight();
  mRECT = IRECT(x, y - kSliderRectMargin, x + kSliderTrackLength + kSliderReadoutWidth, y + h + kSliderRectMargin);
  mTargetRECT = IRECT(x, y, x + kSliderTrackLength, y + h);
  mTextRECT = IRECT(x + kSliderTrackLength, y + kSliderReadoutTop, x + kSliderTrackLength + kSliderReadoutWidth,
                    y + h + kSliderRectMargin);
}

int ISliderControl::HandleOffset(double value) const
{
  return static_cast<int>(value * (kSliderTrackLength - mHandleWidth));
}

// Works from mRECT, taking the vertical margin off again, so the result is right only while mRECT
// holds the full drawing rectangle.
IRECT ISliderControl::GetHandleRECT(double value) const
{
  if (value < 0.0) value = GetValue();
  const int d = HandleOffset(value);
  return IRECT(mRECT.L + d, mRECT.T + kSliderRectMargin, mRECT.L + mHandleWidth + d, mRECT.B - kSliderRectMargin);
}

double ISliderControl::ValueAt(int x) const
{
  // A handle as wide as the track (or wider) would leave no travel to divide by.
  const int travel = std::max(1, kSliderTrackLength - mHandleWidth);
  // Inverse of HandleOffset, measured at the handle's middle. With a handle 20 pixels wide the
  // travel is 112, so a press 66 pixels into the track gives (66 - 10) / 112 = 0.5, and 0.5 puts
  // the handle's left edge at 56.
  return (x - mRECT.L - mHandleWidth / 2) / static_cast<double>(travel);
}

void ISliderControl::SnapToMouse(int x, int /*y*/)
{
  mValue = ValueAt(x);
  SetDirty(true);  // virtual: the channel slider quantises
}

void ISliderControl::OnMouseDown(int x, int /*y*/, IMouseMod* mod)
{
  if (mod && mod->R)
  {
    PromptUserInput();
    return;
  }
  const IRECT handle = GetHandleRECT(-1.0);
  // The right edge is exclusive. Returning here keeps a plain click on the handle from shifting
  // the value by a few pixels.
  if (handle.L <= x && x < handle.R) return;  // on the handle: a following drag snaps
  SnapToMouse(x, 0);
}

void ISliderControl::OnMouseDrag(int x, int y, int dX, int /*dY*/, IMouseMod* mod)
{
  if (mod && (mod->C || mod->S))
  {
    // Relative to the present value, so the handle does not jump to the mouse; 10 pixels change
    // the value by 0.01.
    mValue = GetValue() + dX * kSliderFineStep;
    SetDirty(true);
    return;
  }
  SnapToMouse(x, y);
}

bool ISliderControl::Draw(IGraphics* g)
{
  const double value = GetValue();
  if (value != mLastValue)
  {
    UpdateText();
    mLastValue = value;
  }
  IRECT handle = GetHandleRECT(-1.0);
  if (!g->DrawBitmap(&mBitmap, &handle, 1, &mBlend)) return false;
  IColor grey(255, kSliderReadoutGrey, kSliderReadoutGrey, kSliderReadoutGrey);
  IText style(kSliderReadoutSize, &grey, nullptr, IText::kStyleNormal, IText::kAlignFar, 0);
  return g->DrawIText(&style, mText, &mTextRECT);
}

bool ISliderControl::IsHit(int x, int y)
{
  if (!IControl::IsHit(x, y)) return false;
  if (mParamIdx >= 0) ReportLearnTarget(mPlug, mParamIdx);
  return true;
}

// Maps 0 to 1 linearly onto the constructor's range: with lo 2 and hi 10, a value of 0.25 reads
// "4.00". Text beyond seven characters is cut off.
void ISliderControl::UpdateText() { std::snprintf(mText, sizeof mText, "%0.2f", mMin + GetValue() * mRange); }

void ISliderControl::PromptOverHandle(IParam* param)
{
  IGraphics* g = mPlug->GetGUI();
  if (!g || mParamIdx < 0 || mDisablePrompt) return;
  // mRECT is narrowed to the handle only for the prompt call. It must be restored before anything
  // else uses it, because drawing and ValueAt measure from its left edge.
  const IRECT saved = mRECT;
  mRECT = GetHandleRECT(-1.0);
  g->PromptUserInput(this, param);
  mRECT = saved;
  Redraw();
}

void ISliderControl::PromptUserInput() { PromptOverHandle(mPlug->GetParam(mParamIdx)); }

// ---- ITuningControl, IVolumeControl -----------------------------------------------------------

ITuningControl::ITuningControl(IPlugBase* plug, int x, int y, int paramIdx, IBitmap* bitmap)
    : ISliderControl(plug, x, y, paramIdx, bitmap)
{
}

void ITuningControl::UpdateText()
{
  const double value = GetValue();
  // A value of 0.75 reads "+25.0", and the ends of the range read "-50.0" and "+50.0".
  FormatSigned(mText, value == kTuningCentre, (value - kTuningCentre) * kTuningSpan);
}

IVolumeControl::IVolumeControl(IPlugBase* plug, int x, int y, int paramIdx, IBitmap* bitmap)
    : ISliderControl(plug, x, y, paramIdx, bitmap)
{
}

void IVolumeControl::UpdateText()
{
  const double value = GetValue();
  FormatSigned(mText, value == kVolumeZeroDb, value * kVolumeSpan - kVolumeFloor);
}

// ---- IMidiChControl ---------------------------------------------------------------------------

IMidiChControl::IMidiChControl(IPlugBase* plug, int x, int y, int paramIdx, IBitmap* bitmap)
    : ISliderControl(plug, x, y, paramIdx, bitmap)
{
  if (const IParam* param = plug->GetParam(paramIdx)) mChannelParam = *param;
}

void IMidiChControl::SetDirty(bool push)
{
  // Quantising comes first so that the base class passes on a real channel position, and the
  // parameter copy is updated last so that the prompt starts from that same position.
  mValue = QuantiseChannel(GetValue());
  IControl::SetDirty(push);
  mChannelParam.SetNormalized(GetValue());
}

void IMidiChControl::SnapToMouse(int x, int /*y*/)
{
  mValue = ValueAt(x);
  SetDirty(true);
}

void IMidiChControl::OnMouseDown(int x, int y, IMouseMod* mod)
{
  if (mod && mod->R)
    PromptUserInput();
  else
    SnapToMouse(x, y);  // also on the handle
}

void IMidiChControl::OnMouseDrag(int x, int y, int /*dX*/, int /*dY*/, IMouseMod* /*mod*/) { SnapToMouse(x, y); }

void IMidiChControl::OnMouseWheel(int /*x*/, int /*y*/, IMouseMod* /*mod*/, int d)
{
  // A full step moves exactly one position, and SetDirty stops it at either end: from "Any", a
  // notch down gives -0.0625, which becomes 0 again.
  mValue = GetValue() + d * kChannelStep;  // one channel per notch, whatever the modifiers
  SetDirty(true);
}

void IMidiChControl::UpdateText()
{
  const double value = GetValue();
  // Multiples of 1/16 are exact in binary, so the cast below loses nothing: 0.4375 * 16 is exactly
  // 7.
  if (value < kChannelHalfStep)
    std::snprintf(mText, sizeof mText, "%s", kAnyChannelText);
  else
    std::snprintf(mText, sizeof mText, "%d", static_cast<int>(value * kNumChannels));
}

// Passes the private copy rather than the plug-in's own parameter, unlike the base slider.
void IMidiChControl::PromptUserInput() { PromptOverHandle(&mChannelParam); }

// ---- ISwellControl ----------------------------------------------------------------------------

ISwellControl::ISwellControl(IPlugBase* plug, int x, int y, int paramIdx, IBitmap* bitmap)
    : IFaderControl(plug, x, y, kSliderTrackLength, paramIdx, bitmap, kHorizontal)
{
}

bool ISwellControl::IsHit(int x, int y)
{
  if (!IControl::IsHit(x, y)) return false;
  ReportLearnTarget(mPlug, mParamIdx);
  return true;
}
