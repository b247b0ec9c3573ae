// The entry fuzz driver: turns an arbitrary byte string into a session with one component
// instance, driven through the component entry Orvax_Entry (as a host does), through the
// fast-dispatch procedures and, for the panel's path, through Orvax::ProcessMidiMsg and
// Orvax::MidiLearn directly. Shared by the libFuzzer target (tests/fuzz/fuzz_entry.cpp) and the
// regression replay of the normal suite (tests/FuzzRegressions_test.cpp). One thread; the
// instrument's renewal worker may run beside it.
//
// Input: the starting sample rate (one byte: 4000, 2000, 8000 or 100 Hz, rates whose table
// builds cost little under the sanitizers), then a sequence of operations, each an opcode byte followed by its
// arguments; a missing argument byte reads as 0 and ends the session after that operation. Sessions are bounded (at
// most kMaxOps operations, kMaxRenderFrames rendered frames and kMaxTableBuilds sample-rate
// changes), so every input runs in well under a second once the first tables are built.
//
// Invariants checked (a violation aborts, so that libFuzzer and the test both see it): no entry
// call throws or crashes, every rendered sample is finite, and the two outputs are the same.
#pragma once

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "au/AUComponent.h"
#include "au/AUStateDict.h"
#include "au/ComponentCall.h"
#include "iplug/IPlugStructs.h"
#include "shell/Entry.h"
#include "shell/Orvax.h"
#include "shell/OrvaxIdentity.h"

namespace entryfuzz
{

constexpr int kMaxOps = 512;
constexpr uint32_t kMaxRenderFrames = 16384;
constexpr int kMaxTableBuilds = 3;

// Sample rates whose table builds are quick under the sanitizers (the table build's cost grows
// with the rate; orvanta-validate covers 8000 to 192000 Hz), and the hostile values a host
// might send.
constexpr double kRates[] = {8000.0,    11025.0, 16000.0,  22050.0, 3000.0, 4000.0, 2000.0, NAN,    INFINITY,
                             -INFINITY, 0.0,     -44100.0, 100.0,   1e300,  4000.0, 2000.0, 1000.0, 7.5};
constexpr int kNumRates = sizeof kRates / sizeof kRates[0];

// Parameter values: the hostile ones first, then (from the byte's upper range) raw float bits.
constexpr float kSpecialValues[] = {NAN, INFINITY, -INFINITY, 0.0f, -0.0f, 1e30f, -1e30f, 1e-40f, 0.5f, 1.0f};
constexpr int kNumSpecialValues = sizeof kSpecialValues / sizeof kSpecialValues[0];

// Reads the input front to back; past the end it gives zeros and remembers that it ran dry.
class ByteReader
{
public:
  ByteReader(const uint8_t* data, size_t size) : mData(data), mSize(size) {}
  uint8_t U8()
  {
    if (mPos >= mSize)
    {
      mDry = true;
      return 0;
    }
    return mData[mPos++];
  }
  uint16_t U16() { return static_cast<uint16_t>(U8() | U8() << 8); }
  uint32_t U32() { return static_cast<uint32_t>(U16()) | static_cast<uint32_t>(U16()) << 16; }
  float F32()
  {
    const uint32_t bits = U32();
    float value;
    std::memcpy(&value, &bits, sizeof value);
    return value;
  }
  std::vector<uint8_t> Bytes(size_t n)
  {
    std::vector<uint8_t> out;
    while (n-- > 0 && mPos < mSize) out.push_back(mData[mPos++]);
    return out;
  }
  bool Dry() const { return mDry || mPos >= mSize; }

private:
  const uint8_t* mData;
  size_t mSize;
  size_t mPos = 0;
  bool mDry = false;
};

inline void Violation(const char* what)
{
  std::fprintf(stderr, "entry fuzz driver: %s\n", what);
  std::abort();
}

// One component instance record and the calls on it.
class Session
{
public:
  Session()
  {
    if (Call(kComponentOpenSelect, {reinterpret_cast<intptr_t>(&mRecord)}) != noErr || !mRecord.storage)
      Violation("the component does not open");
  }
  ~Session() { Call(kComponentCloseSelect, {reinterpret_cast<intptr_t>(&mRecord)}); }
  Session(const Session&) = delete;
  Session& operator=(const Session&) = delete;

  Orvax* Plug() { return static_cast<Orvax*>(static_cast<IPlugAU*>(mRecord.storage)); }

  OSStatus Call(int16_t what, std::initializer_list<ComponentArg> args)
  {
    return CallComponent(Orvax_Entry, mRecord.storage, what, args);
  }
  OSStatus SetProperty(UInt32 prop, UInt32 scope, UInt32 element, const void* data, UInt32 size)
  {
    return Call(kAudioUnitSetPropertySelect, {prop, scope, element, reinterpret_cast<intptr_t>(data), size});
  }
  OSStatus GetProperty(UInt32 prop, UInt32 scope, UInt32 element, void* data, UInt32* size)
  {
    return Call(kAudioUnitGetPropertySelect,
                {prop, scope, element, reinterpret_cast<intptr_t>(data), reinterpret_cast<intptr_t>(size)});
  }
  template <class T>
  OSStatus Set(UInt32 prop, const T& value, UInt32 scope = kAUScope_Global)
  {
    return SetProperty(prop, scope, 0, &value, sizeof(T));
  }
  UInt32 MaxFrames()
  {
    UInt32 frames = 0, size = sizeof frames;
    GetProperty(kAUProp_MaximumFramesPerSlice, kAUScope_Global, 0, &frames, &size);
    return frames;
  }
  void* FastProc(int16_t selector)
  {
    void* proc = nullptr;
    UInt32 size = sizeof proc;
    if (GetProperty(kAUProp_FastDispatch, kAUScope_Global, static_cast<UInt32>(selector), &proc, &size) != noErr)
      return nullptr;
    return proc;
  }

private:
  ComponentInstanceRecord mRecord{};
};

inline intptr_t FloatBits(float value)
{
  uint32_t bits;
  std::memcpy(&bits, &value, sizeof bits);
  return static_cast<intptr_t>(bits);
}

inline float TakeValue(ByteReader& in)
{
  const uint8_t choice = in.U8();
  return choice < kNumSpecialValues * 8 ? kSpecialValues[choice % kNumSpecialValues] : in.F32();
}

// Renders through the entry or the fast procedure, with the host's buffers or unconnected ones.
inline void Render(Session& session, ByteReader& in, uint32_t* budget)
{
  const uint8_t mode = in.U8();
  const uint32_t limit = session.MaxFrames() + 64;  // a little beyond the maximum, to be refused
  uint32_t frames = limit ? in.U16() % limit : 0;
  if (frames > *budget) frames = *budget;
  *budget -= frames;

  std::vector<float> left(frames, 0.25f), right(frames, -0.25f);  // exactly sized: ASan sees overruns
  AudioBufferList list{};
  list.mNumberBuffers = (mode & 8) ? 1 : 2;
  list.mBuffers[0] = AudioBuffer{1, frames * 4u, (mode & 2) ? nullptr : left.data()};
  list.mBuffers[1] = AudioBuffer{1, frames * 4u, (mode & 4) ? nullptr : right.data()};
  AudioTimeStamp stamp{0.0};
  UInt32 flags = 0;
  OSStatus status;
  if (mode & 1)
  {
    AURenderProc proc = reinterpret_cast<AURenderProc>(session.FastProc(kAudioUnitRenderSelect));
    if (!proc) Violation("no fast render procedure");
    status = proc(session.Plug(), &flags, &stamp, 0, frames, &list);
  }
  else
  {
    status =
        session.Call(kAudioUnitRenderSelect, {reinterpret_cast<intptr_t>(&flags), reinterpret_cast<intptr_t>(&stamp), 0,
                                              frames, reinterpret_cast<intptr_t>(&list)});
  }
  if (status != noErr) return;
  const float* out[2] = {static_cast<const float*>(list.mBuffers[0].mData),
                         list.mNumberBuffers > 1 ? static_cast<const float*>(list.mBuffers[1].mData) : nullptr};
  for (const float* channel : out)
    if (channel)
      for (uint32_t i = 0; i < frames; ++i)
        if (!std::isfinite(channel[i])) Violation("a rendered sample is not finite");
  if (out[0] && out[1] && std::memcmp(out[0], out[1], frames * sizeof(float)) != 0) Violation("the two outputs differ");
}

// A class-info dictionary: raw bytes, a well-formed dictionary around arbitrary state data, or a
// saved one with some bytes changed.
inline void SetClassInfo(Session& session, ByteReader& in)
{
  const uint8_t kind = in.U8() % 3;
  std::vector<uint8_t> bytes;
  if (kind == 0)
  {
    bytes = in.Bytes(in.U16() % 1024);
  }
  else if (kind == 1)
  {
    AUStateDict dict;
    const uint8_t present = in.U8();  // which entries exist; the identity may be another's
    if (present & 1) dict.SetNumber("version", in.U32());
    if (present & 2) dict.SetNumber("type", (present & 64) ? in.U32() : kAUType_MusicDevice);
    if (present & 4) dict.SetNumber("subtype", (present & 64) ? in.U32() : static_cast<uint32_t>(kUniqueID));
    if (present & 8) dict.SetNumber("manufacturer", (present & 64) ? in.U32() : static_cast<uint32_t>(kMfrID));
    if (present & 16)
    {
      std::vector<uint8_t> name = in.Bytes(in.U8() % 16);
      std::string text;
      for (uint8_t c : name) text.push_back(c ? static_cast<char>(c) : ' ');
      dict.SetString("name", text.c_str());
    }
    if (present & 32)
    {
      std::vector<uint8_t> data = in.Bytes(in.U16() % 512);
      dict.SetData("data", data.data(), static_cast<int>(data.size()));
    }
    dict.Encode(&bytes);
  }
  else
  {
    UInt32 size = 0;
    bool writable = false;
    if (session.Call(kAudioUnitGetPropertyInfoSelect,
                     {kAUProp_ClassInfo, kAUScope_Global, 0, reinterpret_cast<intptr_t>(&size),
                      reinterpret_cast<intptr_t>(&writable)}) != noErr)
      return;
    bytes.resize(size);
    if (session.GetProperty(kAUProp_ClassInfo, kAUScope_Global, 0, bytes.data(), &size) != noErr) return;
    bytes.resize(size);
    for (int edits = in.U8() % 8; edits > 0 && !bytes.empty(); --edits)
    {
      const uint16_t at = in.U16();
      bytes[at % bytes.size()] = in.U8();
    }
    if (in.U8() & 1) bytes.resize(bytes.size() - in.U8() % (bytes.size() + 1));
  }
  session.SetProperty(kAUProp_ClassInfo, kAUScope_Global, 0, bytes.empty() ? nullptr : bytes.data(),
                      static_cast<UInt32>(bytes.size()));
}

// Any property, scope and element, read into or written from a buffer of the given size.
inline void AnyProperty(Session& session, ByteReader& in, bool write)
{
  static constexpr UInt32 kProps[] = {
      kAUProp_ClassInfo,     kAUProp_StreamFormat,         kAUProp_ElementCount,
      kAUProp_Latency,       kAUProp_SupportedNumChannels, kAUProp_MaximumFramesPerSlice,
      kAUProp_ParameterList, kAUProp_ParameterInfo,        kAUProp_FastDispatch,
      kAUProp_SampleRate,    kAUProp_BypassEffect,         kAUProp_FactoryPresets,
      kAUProp_CurrentPreset, kAUProp_PresentPreset,        kAUProp_TailTime,
      kAUProp_CocoaUI,       kAUProp_ParameterValueName,   kAUProp_ComponentIdentity};
  const uint8_t choice = in.U8();
  const UInt32 prop = choice < 240 ? kProps[choice % (sizeof kProps / sizeof kProps[0])] : in.U32();
  const UInt32 scope = in.U8() % 4;
  const uint8_t elementChoice = in.U8();
  const UInt32 element = elementChoice < 200 ? elementChoice % 32 : (elementChoice < 250 ? 0x101u : in.U32());
  const UInt32 size = in.U16() % 12000;  // up to past the largest property (the preset list)
  std::vector<uint8_t> data = in.Bytes(size);
  data.resize(size);
  if (write)
  {
    // Rates come only through the rate operation, which bounds the table builds.
    if (prop == kAUProp_SampleRate || prop == kAUProp_StreamFormat) return;
    session.SetProperty(prop, scope, element, data.empty() ? nullptr : data.data(), size);
  }
  else
  {
    UInt32 ioSize = size;
    session.GetProperty(prop, scope, element, (in.U8() & 1) || data.empty() ? nullptr : data.data(), &ioSize);
  }
}

inline void ScheduleParameters(Session& session, ByteReader& in)
{
  std::vector<AudioUnitParameterEvent> events(in.U8() % 8);
  for (AudioUnitParameterEvent& event : events)
  {
    event.paramID = in.U8() % 32;
    event.scope = in.U8() % 4 == 0 ? kAUScope_Output : kAUScope_Global;
    event.element = 0;
    event.eventType = in.U8() % 4 == 0 ? kAUParamEvent_Ramped : kAUParamEvent_Immediate;
    event.value = TakeValue(in);
    event.offset = in.U16();
  }
  session.Call(
      kAudioUnitScheduleParametersSelect,
      {reinterpret_cast<intptr_t>(events.empty() ? nullptr : events.data()), static_cast<intptr_t>(events.size())});
}

// Runs one session over the input. Returns normally unless an invariant fails (then aborts).
inline void RunEntryFuzzInput(const uint8_t* data, size_t size)
{
  static constexpr double kStartRates[] = {4000.0, 2000.0, 8000.0, 100.0};
  ByteReader in(data, size);
  Session session;
  session.Set<UInt32>(kAUProp_MaximumFramesPerSlice, 1024);
  session.Set<Float64>(kAUProp_SampleRate, kStartRates[in.U8() % 4]);
  session.Call(kAudioUnitInitializeSelect, {});

  uint32_t budget = kMaxRenderFrames;
  int builds = 0;
  for (int op = 0; op < kMaxOps && !in.Dry(); ++op)
  {
    switch (in.U8() % 20)
    {
      case 0:
      case 1:
      case 2:  // host MIDI, any bytes (the entry refuses data bytes over 127) and any offset
      {
        const uint8_t status = in.U8(), data1 = in.U8(), data2 = in.U8();
        const uint8_t offsetKind = in.U8();
        const UInt32 offset = offsetKind < 200 ? offsetKind : (offsetKind < 250 ? in.U16() : in.U32());
        session.Call(kMusicDeviceMIDIEventSelect, {status, data1, data2, static_cast<intptr_t>(offset)});
        break;
      }
      case 3:  // the panel's path: straight into the instrument, without the plug-in mutex
      {
        IMidiMsg msg(static_cast<int>(in.U16()) - 256, in.U8(), in.U8(), in.U8());
        session.Plug()->ProcessMidiMsg(&msg);
        break;
      }
      case 4:
      case 5:  // set a parameter: any index, any value
      {
        const uint8_t id = in.U8();
        session.Call(kAudioUnitSetParameterSelect, {id % 40, kAUScope_Global, 0, FloatBits(TakeValue(in)), 0});
        break;
      }
      case 6:  // the fast parameter procedures
      {
        const uint8_t id = in.U8();
        const float value = TakeValue(in);
        if (auto set = reinterpret_cast<AUSetParameterProc>(session.FastProc(kAudioUnitSetParameterSelect)))
          set(session.Plug(), id % 40, kAUScope_Global, 0, value, 0);
        Float32 got = 0.0f;
        if (auto get = reinterpret_cast<AUGetParameterProc>(session.FastProc(kAudioUnitGetParameterSelect)))
          get(session.Plug(), id % 40, kAUScope_Global, 0, &got);
        break;
      }
      case 7:
        session.Call(kAudioUnitResetSelect, {kAUScope_Global, 0});
        break;
      case 8:  // a sample rate, through the property or the stream format
      {
        const uint8_t choice = in.U8();
        const double rate = kRates[choice % kNumRates];
        const bool valid = std::isfinite(rate) && rate > 0.0;
        if (valid && builds >= kMaxTableBuilds) break;
        if (valid) ++builds;
        if (choice & 0x80)
        {
          const AudioStreamBasicDescription format{
              rate, kAUFormat_LinearPCM, kAUFormatFlags_Float32NonInterleaved, 4, static_cast<UInt32>(1 + (choice & 1)),
              32};
          session.Set(kAUProp_StreamFormat, format, kAUScope_Output);
        }
        else
        {
          session.Set<Float64>(kAUProp_SampleRate, rate);
        }
        break;
      }
      case 9:  // the maximum frames: 1..4096, or a hostile value
      {
        const uint16_t choice = in.U16();
        const UInt32 frames = choice < 0xFFF0 ? 1u + choice % 4096u : (choice & 1 ? 0u : 1u << 20);
        session.Set<UInt32>(kAUProp_MaximumFramesPerSlice, frames);
        break;
      }
      case 10:
      case 11:
      case 12:
        Render(session, in, &budget);
        break;
      case 13:
        SetClassInfo(session, in);
        break;
      case 14:  // a preset by number, through either property
      {
        AUPreset preset{};
        preset.presetNumber = static_cast<int8_t>(in.U8());
        session.Set(in.U8() & 1 ? kAUProp_PresentPreset : kAUProp_CurrentPreset, preset);
        break;
      }
      case 15:
        session.Call(in.U8() & 1 ? kAudioUnitUninitializeSelect : kAudioUnitInitializeSelect, {});
        break;
      case 16:
        session.Set<UInt32>(kAUProp_BypassEffect, in.U8() % 3);
        break;
      case 17:
        AnyProperty(session, in, in.U8() & 1);
        break;
      case 18:
        ScheduleParameters(session, in);
        break;
      case 19:
        session.Plug()->MidiLearn(static_cast<int8_t>(in.U8()));
        break;
    }
  }
}

}  // namespace entryfuzz
