// Test harness for the component entry: one component instance record driven through an entry
// procedure (the built bundle's Orvax_Entry, found by the host library, or the statically linked
// IPlugAU::IPlugAUEntry with a plug-in object the test made), and ProbeOrvax, a test-only
// subclass of the instrument that records which framework operations reach it, in which order
// and whether the calling thread holds the plug-in mutex.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <initializer_list>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "au/AUCocoaUIBase.h"
#include "au/AUComponent.h"
#include "au/ComponentCall.h"
#include "host/Host.h"
#include "iplug/IGraphics.h"
#include "shell/Orvax.h"
#include "shell/OrvaxIdentity.h"

namespace entrytest
{

// The built bundle, opened through the host library once for the whole test run and never
// unloaded (the view factories it registers live inside it).
inline orvhost::Bundle* TheBundle()
{
  static orvhost::Bundle* bundle = [] {
    std::string error;
    return orvhost::Bundle::Open(ORVAX_BUNDLE_DIR, &error).release();
  }();
  return bundle;
}
inline ComponentEntryProc BundleEntry() { return TheBundle() ? TheBundle()->Entry() : nullptr; }

inline intptr_t FloatBits(float value)
{
  uint32_t bits;
  std::memcpy(&bits, &value, sizeof bits);
  return static_cast<intptr_t>(bits);
}

// One instance record and the entry it is driven through.
struct Harness
{
  ComponentEntryProc entry = nullptr;
  ComponentInstanceRecord record{};

  explicit Harness(ComponentEntryProc entryProc, void* storage = nullptr) : entry(entryProc)
  {
    record.storage = storage;
  }

  OSStatus Call(int16_t what, std::initializer_list<ComponentArg> args = {})
  {
    return CallComponent(entry, record.storage, what, args);
  }

  OSStatus Open() { return Call(kComponentOpenSelect, {reinterpret_cast<intptr_t>(&record)}); }
  OSStatus Close() { return Call(kComponentCloseSelect, {reinterpret_cast<intptr_t>(&record)}); }
  OSStatus Initialize() { return Call(kAudioUnitInitializeSelect); }
  OSStatus Uninitialize() { return Call(kAudioUnitUninitializeSelect); }
  OSStatus Reset() { return Call(kAudioUnitResetSelect, {kAUScope_Global, 0}); }

  OSStatus GetPropertyInfo(UInt32 prop, UInt32 scope, UInt32 element, UInt32* size, bool* writable)
  {
    return Call(kAudioUnitGetPropertyInfoSelect,
                {prop, scope, element, reinterpret_cast<intptr_t>(size), reinterpret_cast<intptr_t>(writable)});
  }
  OSStatus GetProperty(UInt32 prop, UInt32 scope, UInt32 element, void* data, UInt32* size)
  {
    return Call(kAudioUnitGetPropertySelect,
                {prop, scope, element, reinterpret_cast<intptr_t>(data), reinterpret_cast<intptr_t>(size)});
  }
  OSStatus SetProperty(UInt32 prop, UInt32 scope, UInt32 element, const void* data, UInt32 size)
  {
    return Call(kAudioUnitSetPropertySelect, {prop, scope, element, reinterpret_cast<intptr_t>(data), size});
  }
  template <class T>
  OSStatus Get(UInt32 prop, T* value, UInt32 scope = kAUScope_Global, UInt32 element = 0)
  {
    UInt32 size = sizeof(T);
    return GetProperty(prop, scope, element, value, &size);
  }
  template <class T>
  OSStatus Set(UInt32 prop, const T& value, UInt32 scope = kAUScope_Global, UInt32 element = 0)
  {
    return SetProperty(prop, scope, element, &value, sizeof(T));
  }

  OSStatus SetSampleRate(double rate) { return Set<Float64>(kAUProp_SampleRate, rate); }
  OSStatus SetMaxFrames(UInt32 frames) { return Set<UInt32>(kAUProp_MaximumFramesPerSlice, frames); }
  OSStatus SetBypass(UInt32 bypass) { return Set<UInt32>(kAUProp_BypassEffect, bypass); }
  OSStatus SetStreamFormat(double rate, UInt32 channels = 2)
  {
    const AudioStreamBasicDescription format{
        rate, kAUFormat_LinearPCM, kAUFormatFlags_Float32NonInterleaved, 4, channels, 32};
    return Set(kAUProp_StreamFormat, format, kAUScope_Output);
  }
  double SampleRate()
  {
    Float64 rate = -1.0;
    EXPECT_EQ(Get(kAUProp_SampleRate, &rate), noErr);
    return rate;
  }
  UInt32 MaxFrames()
  {
    UInt32 frames = 0;
    EXPECT_EQ(Get(kAUProp_MaximumFramesPerSlice, &frames), noErr);
    return frames;
  }

  OSStatus GetParameter(UInt32 id, Float32* value)
  {
    return Call(kAudioUnitGetParameterSelect, {id, kAUScope_Global, 0, reinterpret_cast<intptr_t>(value)});
  }
  OSStatus SetParameter(UInt32 id, float value)
  {
    return Call(kAudioUnitSetParameterSelect, {id, kAUScope_Global, 0, FloatBits(value), 0});
  }
  OSStatus GetParameterInfo(UInt32 id, AudioUnitParameterInfo* info)
  {
    return Get(kAUProp_ParameterInfo, info, kAUScope_Global, id);
  }
  OSStatus MidiEvent(UInt32 status, UInt32 data1, UInt32 data2, UInt32 offset = 0)
  {
    return Call(kMusicDeviceMIDIEventSelect, {status, data1, data2, offset});
  }

  template <class Proc>
  Proc FastProc(int16_t selector)
  {
    void* proc = nullptr;
    UInt32 size = sizeof proc;
    if (GetProperty(kAUProp_FastDispatch, kAUScope_Global, static_cast<UInt32>(selector), &proc, &size) != noErr)
      return nullptr;
    Proc typed;
    std::memcpy(&typed, &proc, sizeof typed);
    return typed;
  }

  // Renders into the two channels (null: unconnected) through the entry or the fast procedure.
  OSStatus Render(UInt32 nFrames, float* left, float* right, bool fast = false, AudioBufferList* used = nullptr)
  {
    AudioBufferList list{};
    list.mNumberBuffers = 2;
    list.mBuffers[0] = AudioBuffer{1, nFrames * 4u, left};
    list.mBuffers[1] = AudioBuffer{1, nFrames * 4u, right};
    AudioTimeStamp stamp{0.0};
    UInt32 flags = 0;
    OSStatus status;
    if (fast)
    {
      AURenderProc proc = FastProc<AURenderProc>(kAudioUnitRenderSelect);
      if (!proc) return kAUErr_Internal;
      status = proc(record.storage, &flags, &stamp, 0, nFrames, &list);
    }
    else
    {
      status = Call(kAudioUnitRenderSelect, {reinterpret_cast<intptr_t>(&flags), reinterpret_cast<intptr_t>(&stamp), 0,
                                             nFrames, reinterpret_cast<intptr_t>(&list)});
    }
    if (used) *used = list;
    return status;
  }
};

// True when a thread other than the caller holds the mutex. Asked from a second thread: the
// mutex is re-entrant, so the holder itself would always get it.
inline bool HeldByCaller(WDL_Mutex* mutex)
{
  bool taken = false;
  std::thread([&] {
    taken = mutex->TryEnter();
    if (taken) mutex->Leave();
  }).join();
  return !taken;
}

inline IPlugInstanceInfo ProbeInfo()
{
  IPlugInstanceInfo info;
  info.mBundleID.Set(kBundleID);
  info.mCocoaViewFactoryClassName.Set(kViewClassName);
  return info;
}

// What reached the probe, in order.
enum class Event
{
  kParamChange,
  kReset,
  kRender,
  kMidi,
  kActivate,
  kDeactivate,
  kControlValue
};
struct Record
{
  Event event;
  int index;       // parameter index, frame count, MIDI status
  bool mutexHeld;  // held by the calling thread (only when checkMutex is set)
};

class ProbeOrvax : public Orvax
{
public:
  ProbeOrvax() : Orvax(ProbeInfo()) {}

  void OnParamChange(int paramIdx) override
  {
    Note(Event::kParamChange, paramIdx);
    if (throwOnParamChange) throw std::runtime_error("probe");
    Orvax::OnParamChange(paramIdx);
  }
  void Reset() override
  {
    Note(Event::kReset, 0);
    Orvax::Reset();
  }
  void ProcessDoubleReplacing(double** inputs, double** outputs, int nFrames) override
  {
    Note(Event::kRender, nFrames);
    if (throwOnRender) throw std::runtime_error("probe");
    Orvax::ProcessDoubleReplacing(inputs, outputs, nFrames);
  }
  void ProcessMidiMsg(IMidiMsg* msg) override
  {
    Note(Event::kMidi, msg->mStatus);
    lastMidi = *msg;
    if (throwOnMidi) throw std::runtime_error("probe");
    Orvax::ProcessMidiMsg(msg);
  }
  void OnActivate(bool active) override
  {
    Note(active ? Event::kActivate : Event::kDeactivate, 0);
    Orvax::OnActivate(active);
  }

  // Drops the graphics object (as an instrument without a panel).
  void DropGraphics()
  {
    delete mGraphics;
    mGraphics = nullptr;
  }
  // Replaces the panel by plain controls that count their redraw requests.
  void UseCountingPanel(int nControls);
  int Count(Event event) const
  {
    int n = 0;
    for (const Record& r : records)
      if (r.event == event) ++n;
    return n;
  }
  std::vector<int> Indices(Event event) const
  {
    std::vector<int> out;
    for (const Record& r : records)
      if (r.event == event) out.push_back(r.index);
    return out;
  }

  void Note(Event event, int index) { records.push_back(Record{event, index, checkMutex && HeldByCaller(&mMutex)}); }

  std::vector<Record> records;
  bool checkMutex = false;
  bool throwOnParamChange = false;
  bool throwOnRender = false;
  bool throwOnMidi = false;
  IMidiMsg lastMidi;
};

// A control that records what the plug-in shows on it and counts redraw requests.
class CountingControl : public IControl
{
public:
  CountingControl(ProbeOrvax* plug, int paramIdx) : IControl(plug, IRECT(), paramIdx), mProbe(plug) {}
  bool Draw(IGraphics* /*graphics*/) override { return true; }
  void SetDirty(bool pushParamToPlug) override
  {
    ++dirtyCount;
    IControl::SetDirty(pushParamToPlug);
  }
  void SetValueFromPlug(double value) override
  {
    mProbe->Note(Event::kControlValue, ParamIdx());
    shown = value;
    IControl::SetValueFromPlug(value);
  }
  int dirtyCount = 0;
  double shown = -1.0;

private:
  ProbeOrvax* mProbe;
};

inline void ProbeOrvax::UseCountingPanel(int nControls)
{
  delete mGraphics;
  mGraphics = new IGraphics(this, kPanelWidth, kPanelHeight, 0);
  for (int i = 0; i < nControls; ++i) mGraphics->AttachControl(new CountingControl(this, -1));
}

}  // namespace entrytest
