// Test kit for the key contacts, the click table and the MIDI input: a scripted random
// generator, an instance that records what it drops to the MIDI output and can swap its panel
// for counting probes, and the few engine fields the contact model needs, set up by hand so
// that the unit tests do not depend on the full table build.
#pragma once

#include <cstdlib>
#include <utility>
#include <vector>

#include "engine/Random.h"
#include "iplug/IControl.h"
#include "iplug/IGraphics.h"
#include "shell/Orvax.h"
#include "shell/OrvaxIdentity.h"

namespace contact_test
{

constexpr double kRandMax = 2147483647.0;
constexpr double kRate = 44100.0;

// Replaces OrvaxRand with a list of values for its lifetime; past the end it yields 0. Counts
// every draw, so a test can tell how many a call made.
class ScriptedRand
{
public:
  explicit ScriptedRand(std::vector<int> values = {})
  {
    Values() = std::move(values);
    Next() = 0;
    Draws() = 0;
    OrvaxSetRandSource(&Draw);
  }
  ~ScriptedRand() { OrvaxSetRandSource(nullptr); }
  ScriptedRand(const ScriptedRand&) = delete;
  ScriptedRand& operator=(const ScriptedRand&) = delete;

  void Append(std::vector<int> values) { Values().insert(Values().end(), values.begin(), values.end()); }
  static int DrawCount() { return Draws(); }
  static int Remaining() { return static_cast<int>(Values().size() - Next()); }

private:
  static std::vector<int>& Values()
  {
    static std::vector<int> values;
    return values;
  }
  static size_t& Next()
  {
    static size_t next = 0;
    return next;
  }
  static int& Draws()
  {
    static int draws = 0;
    return draws;
  }
  static int Draw()
  {
    ++Draws();
    return Next() < Values().size() ? Values()[Next()++] : 0;
  }
};

// The draw that gives a contact delay of d whole samples at 44.1 kHz, with "Attack" and
// "Release" set by UseUnitDelays (base 0, span 1 s) and velocity 127: attack = r x 0.1 / max
// x 44100, release = r x 0.25 / max x 44100. Aimed at the middle of the sample.
inline int AttackDraw(int d) { return static_cast<int>((d + 0.5) / (0.1 * kRate) * kRandMax); }
inline int ReleaseDraw(int d) { return static_cast<int>((d + 0.5) / (0.25 * kRate) * kRandMax); }
// The draw that gives a bounce of b samples at 44.1 kHz (0..17).
inline int BounceDraw(int b) { return static_cast<int>((b + 0.5) / (0.0004 * kRate) * kRandMax); }

// Stands at a panel index and counts what the main class asks of it.
class CountingControl : public IControl
{
public:
  explicit CountingControl(IPlugBase* plug) : IControl(plug, IRECT()) {}
  bool Draw(IGraphics* /*graphics*/) override { return true; }
  void SetDirty(bool pushParamToPlug) override
  {
    ++mDirtyCalls;
    IControl::SetDirty(pushParamToPlug);
  }
  void SetValueFromPlug(double value) override
  {
    ++mValueCalls;
    mLastValue = value;
    IControl::SetValueFromPlug(value);
  }
  int mDirtyCalls = 0;
  int mValueCalls = 0;
  double mLastValue = -1.0;
};

class TestOrvax : public Orvax
{
public:
  TestOrvax() : Orvax(MakeInfo()) {}

  // The MIDI output: where ProcessMidiMsg hands the messages it drops.
  bool SendMidiMsg(IMidiMsg* msg) override
  {
    mDropped.push_back(*msg);
    return false;
  }

  // Swaps the panel for one of counting probes at every index the main class addresses.
  void UseProbePanel()
  {
    IGraphics* probes = new IGraphics(this, 900, 546, 0);
    for (int i = 0; i <= kAboutBoxCtrl; ++i) probes->AttachControl(new CountingControl(this));
    delete mGraphics;
    mGraphics = probes;
  }
  CountingControl* Probe(int controlIdx) { return static_cast<CountingControl*>(GetGUI()->GetControl(controlIdx)); }

  // The fields the contact model reads, as a 44.1 kHz table build would leave them, with
  // every wave table a constant so that a bus sum is a sum of gains: generator g reads g + 1.
  void UseUnitEngine(int clickLen = 176)
  {
    mTblSampleRate = kRate;
    mClickCap = 176;
    mClickTbl = static_cast<float*>(std::calloc(static_cast<size_t>(mClickCap), sizeof(float)));
    mClickLen = clickLen;
    for (int g = 0; g < kNumGenerators; ++g)
    {
      mWaveLen[g] = 4;
      mWaveCap[g] = 5;
      mWaveTbl[g] = static_cast<float*>(std::malloc(5 * sizeof(float)));
      for (int i = 0; i < 5; ++i) mWaveTbl[g][i] = static_cast<float>(g + 1);
    }
    for (int d = 0; d < kNumDrawbars; ++d) mDrawbarPos[d] = 8;
    UseUnitDelays();
  }
  void UseUnitDelays()
  {
    mAttackBase = 0.0;
    mAttackSpan = 1.0;
    mReleaseBase = 0.0;
    mReleaseSpan = 1.0;
  }

  std::vector<IMidiMsg> mDropped;

private:
  static IPlugInstanceInfo MakeInfo()
  {
    IPlugInstanceInfo info;
    info.mBundleID.Set(kBundleID);
    info.mCocoaViewFactoryClassName.Set(kViewClassName);
    return info;
  }
};

// A queue-form note (status is the bare kind, data 1 the key index), as ProcessMidiReplacing
// and the contact operations receive it.
inline IMidiMsg QueuedNoteOn(int key, int velocity = 127)
{
  return IMidiMsg(0, 0x09, static_cast<uint8_t>(key), static_cast<uint8_t>(velocity));
}
inline IMidiMsg QueuedNoteOff(int key, int velocity = 127)
{
  return IMidiMsg(0, 0x08, static_cast<uint8_t>(key), static_cast<uint8_t>(velocity));
}

}  // namespace contact_test
