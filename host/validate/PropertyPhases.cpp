// Conformance phases of the component's properties: the ones every host reads (sample rate,
// maximum frames, stream format, channels, class info, presets, parameter list and info, the
// offline-render flag), every parameter's range, default, display text and clamping, and the factory presets.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <set>

#include "host/validate/Phases.h"

namespace orvvalidate
{

namespace
{

// Equal within the rounding of a float round trip.
bool Close(float a, float b) { return std::fabs(a - b) <= 1e-6f * std::fmax(1.0f, std::fabs(b)); }

// Reads a fixed-size property of element 0 into a value. The size goes in as the room available,
// so T must be the property's own type: a Float64 offers 8 bytes, a UInt32 offers 4. Properties of
// varying length go through the instance's own readers instead.
template <class T>
OSStatus Get(orvhost::Instance& instance, UInt32 prop, T* value, UInt32 scope = kAUScope_Global)
{
  UInt32 size = sizeof(T);
  return instance.GetProperty(prop, scope, 0, value, &size);
}

// Leaves the unit at 48000 Hz when it succeeds, which the last read relies on.
void CheckSampleRate(orvhost::Instance& instance, Phase& phase)
{
  Float64 rate = 0.0;
  // The pattern used throughout: a value is judged only when its read succeeded, so one broken
  // call gives one failure and not a second one about a variable that was never filled.
  if (phase.Succeeds(Get(instance, kAUProp_SampleRate, &rate), "reading the sample rate"))
    phase.Check(std::isfinite(rate) && rate > 0.0, "the sample rate after open is " + Num(rate));
  if (phase.Succeeds(instance.SetSampleRate(48000.0), "setting the sample rate 48000") &&
      phase.Succeeds(Get(instance, kAUProp_SampleRate, &rate), "reading the sample rate"))
    phase.Check(rate == 48000.0, "the sample rate reads back as " + Num(rate) + " after setting 48000");
  // Covers zero, a negative rate, both non-finite kinds and a finite rate far too high. NaN needs
  // its own entry because it compares false with everything, so a plain "rate <= 0" test lets it
  // through.
  for (double bad : {0.0, -44100.0, double(NAN), double(INFINITY), 1e12})
    phase.Refused(instance.SetSampleRate(bad), "the sample rate " + Num(bad));
  // A refusal must also leave the old value in place. The comparison is exact, as a double holds
  // 48000 without rounding.
  if (phase.Succeeds(Get(instance, kAUProp_SampleRate, &rate), "reading the sample rate"))
    phase.Check(rate == 48000.0, "a refused sample rate changed it to " + Num(rate));
}

void CheckMaxFrames(orvhost::Instance& instance, Phase& phase)
{
  UInt32 frames = 0;
  if (phase.Succeeds(Get(instance, kAUProp_MaximumFramesPerSlice, &frames), "reading the maximum frames"))
    phase.Check(frames > 0, "the maximum frames after open is 0");
  // The && stops at the first failing step, so the read-back is compared only after a set that was
  // accepted.
  if (phase.Succeeds(instance.SetMaxFrames(4096), "setting the maximum frames 4096") &&
      phase.Succeeds(Get(instance, kAUProp_MaximumFramesPerSlice, &frames), "reading the maximum frames"))
    phase.Check(frames == 4096, "the maximum frames reads back as " + std::to_string(frames));
  phase.Refused(instance.SetMaxFrames(0), "the maximum frames 0");
}

void CheckStreamFormat(orvhost::Instance& instance, Phase& phase)
{
  AudioStreamBasicDescription format{};
  if (phase.Succeeds(Get(instance, kAUProp_StreamFormat, &format, kAUScope_Output), "reading the stream format"))
  {
    phase.Check(format.mFormatID == kAUFormat_LinearPCM && format.mBitsPerChannel == 32 &&
                    format.mFormatFlags == kAUFormatFlags_Float32NonInterleaved,
                "the stream format is not 32-bit float non-interleaved linear PCM");
    // Kept apart from the check above so that a wrong channel count is reported with its number.
    phase.Check(format.mChannelsPerFrame == 2,
                "the stream format has " + std::to_string(format.mChannelsPerFrame) + " channels, not 2");
  }
  // The rate belongs to both the stream format and the sample rate property, so a rate set through
  // one must show in the other. 96000 differs from the 48000 set by CheckSampleRate, so a stale
  // value is noticed.
  if (phase.Succeeds(instance.SetStreamFormat(96000.0), "setting a stream format of 96000 Hz"))
  {
    Float64 rate = 0.0;
    if (phase.Succeeds(Get(instance, kAUProp_SampleRate, &rate), "reading the sample rate"))
      phase.Check(rate == 96000.0, "the stream format's rate reads back as " + Num(rate));
  }
  // Two channels at an ordinary rate, so that the sample type is what sets it apart: 16 bits and
  // no float flag.
  AudioStreamBasicDescription integer{44100.0, kAUFormat_LinearPCM, 0, 2, 2, 16};
  phase.Refused(instance.SetProperty(kAUProp_StreamFormat, kAUScope_Output, 0, &integer, sizeof integer),
                "a 16-bit integer stream format");
}

void CheckChannelsAndBuses(orvhost::Instance& instance, Phase& phase)
{
  AUChannelInfo channels{};
  // Zero inputs and two outputs is the pair an instrument with a fixed stereo output reports; the
  // text shows it as "0-2".
  if (phase.Succeeds(Get(instance, kAUProp_SupportedNumChannels, &channels), "reading the supported channels"))
    phase.Check(channels.inChannels == 0 && channels.outChannels == 2,
                "the supported channels are " + std::to_string(channels.inChannels) + "-" +
                    std::to_string(channels.outChannels) + ", not 0-2");
  // 99 is no expected count, so a call that reports success without writing its result fails the
  // checks. With 0 as the start value the input check would pass by accident.
  UInt32 inputs = 99, outputs = 99;
  if (phase.Succeeds(Get(instance, kAUProp_ElementCount, &inputs, kAUScope_Input), "reading the input bus count"))
    phase.Check(inputs == 0, "an instrument with input buses");
  if (phase.Succeeds(Get(instance, kAUProp_ElementCount, &outputs, kAUScope_Output), "reading the output bus count"))
    phase.Check(outputs == 1, "the output bus count is " + std::to_string(outputs));
  // Starts below zero for the same reason: an untouched value fails the checks for a non-negative
  // time.
  Float64 latency = -1.0, tail = -1.0;
  if (phase.Succeeds(Get(instance, kAUProp_Latency, &latency), "reading the latency"))
    phase.Check(std::isfinite(latency) && latency >= 0.0, "the latency is " + Num(latency));
  if (phase.Succeeds(Get(instance, kAUProp_TailTime, &tail), "reading the tail time"))
    phase.Check(std::isfinite(tail) && tail >= 0.0, "the tail time is " + Num(tail));
}

void CheckClassInfoAndPresets(orvhost::Instance& instance, Phase& phase)
{
  UInt32 size = 0;
  bool writable = false;
  // Asks for size and access without reading the data. The class info has to be writable because a
  // host restores a saved state by setting it.
  if (phase.Succeeds(instance.GetPropertyInfo(kAUProp_ClassInfo, kAUScope_Global, 0, &size, &writable),
                     "the class info's property info"))
    phase.Check(writable && size > 0, "the class info is empty or not writable");
  std::vector<uint8_t> state;
  if (phase.Succeeds(instance.GetClassInfo(&state), "reading the class info"))
    phase.Check(!state.empty(), "the class info is empty");

  std::vector<std::string> names;
  if (phase.Succeeds(instance.GetFactoryPresets(&names), "reading the factory presets"))
    phase.Check(!names.empty(), "no factory presets");
  int32_t number = -1;
  std::string name;
  // Only the success of the call is checked; which preset is present after open is left to the
  // component. PresetsPhase compares numbers and names once it has selected them.
  phase.Succeeds(instance.GetPresentPreset(&number, &name), "reading the present preset");
}

void CheckParameterList(orvhost::Instance& instance, Phase& phase)
{
  std::vector<UInt32> ids;
  if (!phase.Succeeds(instance.GetParameterList(&ids), "reading the parameter list")) return;
  phase.Check(!ids.empty(), "no parameters");
  // A set drops duplicates, so the ids 0, 1, 1 give 2 entries against 3 and the check fails.
  phase.Check(std::set<UInt32>(ids.begin(), ids.end()).size() == ids.size(), "the parameter list repeats an id");
  for (UInt32 id : ids)
  {
    AudioUnitParameterInfo info{};
    phase.Succeeds(instance.GetParameterInfo(id, &info), "the info of parameter " + std::to_string(id));
  }
  AudioUnitParameterInfo info{};
  // One above the largest id cannot be in the list, even when the ids have gaps: 0, 1 and 5 give
  // 6. An empty list has no largest element to dereference, so 0 is taken instead.
  const UInt32 past = ids.empty() ? 0 : *std::max_element(ids.begin(), ids.end()) + 1;
  phase.Refused(instance.GetParameterInfo(past, &info), "the info of parameter " + std::to_string(past));
}

// The offline-render flag: 0 after open, set and read back at any time (here while initialised,
// between renders), 0 or 1 only, global scope only.
void CheckOfflineRender(const Context& context, Phase& phase)
{
  // Opens an instance of its own, since the flag must be seen as it is after open and the unit
  // must be initialised, which the one shared by the other property checks is not.
  std::unique_ptr<orvhost::Instance> instance = OpenInstance(context, phase);
  if (!instance) return;
  // Neither 0 nor 1, so a read that writes nothing is noticed.
  UInt32 offline = 99;
  if (phase.Succeeds(Get(*instance, kAUProp_OfflineRender, &offline), "reading offline render"))
    phase.Check(offline == 0, "offline render is " + std::to_string(offline) + " after open");
  if (!phase.Succeeds(instance->Initialize(), "initialize")) return;
  float left[256], right[256];
  // On comes first and off last, so the flag ends at 0, the value that the check after the
  // refusals expects.
  for (bool on : {true, false})
  {
    const std::string what = on ? "offline render on" : "offline render off";
    phase.Succeeds(instance->SetOfflineRender(on), "switching " + what + " while initialised");
    if (phase.Succeeds(Get(*instance, kAUProp_OfflineRender, &offline), "reading offline render"))
      phase.Check(offline == (on ? 1u : 0u), what + " reads back as " + std::to_string(offline));
    phase.Succeeds(instance->Render(256, left, right), "a render with " + what);
  }
  // Sent as a UInt32 of the right size, so the value is what the global-scope call has to object
  // to.
  const UInt32 two = 2;
  phase.Refused(instance->SetProperty(kAUProp_OfflineRender, kAUScope_Global, 0, &two, sizeof two),
                "offline render set to 2");
  phase.Refused(instance->SetProperty(kAUProp_OfflineRender, kAUScope_Output, 0, &two, sizeof two),
                "offline render in the output scope");
  // Reads the flag once more, because a refused set must not have stored its value first.
  if (phase.Succeeds(Get(*instance, kAUProp_OfflineRender, &offline), "reading offline render"))
    phase.Check(offline == 0, "a refused offline render changed it to " + std::to_string(offline));
}

void CheckRefusals(orvhost::Instance& instance, Phase& phase)
{
  // GetProperty takes the size by pointer and may change it, so it is set again before each later
  // read.
  UInt32 value = 0, size = sizeof value;
  phase.Refused(instance.GetProperty(9999, kAUScope_Global, 0, &value, &size), "an unknown property");
  Float64 rate = 0.0;
  // The component must compare the size offered with the 8 bytes it would write. The buffer really
  // has those 8 bytes, so a component that ignores the size fails the check without damaging the
  // stack.
  size = 2;  // too small for a Float64
  phase.Refused(instance.GetProperty(kAUProp_SampleRate, kAUScope_Global, 0, &rate, &size),
                "reading the sample rate into 2 bytes");
  // Back to the 4 bytes this property needs; with the 2 left over from above, the call could be
  // refused for its size and the scope would go untested.
  size = sizeof value;
  phase.Refused(instance.GetProperty(kAUProp_MaximumFramesPerSlice, 7, 0, &value, &size), "an unknown scope");
  // The list is fixed by the component, so a host can read it but not write it.
  phase.Refused(instance.SetProperty(kAUProp_ParameterList, kAUScope_Global, 0, &value, sizeof value),
                "writing the parameter list");
  phase.Refused(instance.Call(0x7777), "an unknown selector");
}

std::string ParamLabel(UInt32 id, const AudioUnitParameterInfo& info)
{
  // The name is a fixed array that may be filled to its last byte with no terminator. strnlen
  // stops at the array's end, where building the string from the pointer alone would read on past
  // it.
  return "parameter " + std::to_string(id) + " \"" + std::string(info.name, strnlen(info.name, sizeof info.name)) +
         "\"";
}

// Sets a value and compares what reads back.
void SetAndRead(orvhost::Instance& instance, Phase& phase, UInt32 id, const std::string& label, float set,
                float expected, const char* what)
{
  // NaN makes Close return false, because a comparison with it is false, so a successful read that
  // writes nothing counts as a failure.
  float got = NAN;
  if (!phase.Succeeds(instance.SetParameter(id, set), label + ": setting " + what)) return;
  if (!phase.Succeeds(instance.GetParameter(id, &got), label + ": reading back " + what)) return;
  // Compared with a tolerance because the component may keep the value in another form. The
  // allowance is 1e-6 for expected values up to 1 and grows with them beyond that: 1e-3 at 1000.
  phase.Check(Close(got, expected),
              label + ": " + what + " " + Num(set) + " reads back as " + Num(got) + ", expected " + Num(expected));
}

// Runs on an instance whose parameter still has its value from open, reads that first, and then
// sets values inside, at and beyond the range. It finishes by restoring the default, so the next
// parameter is checked with this one at rest.
void CheckOneParameter(orvhost::Instance& instance, Phase& phase, UInt32 id)
{
  AudioUnitParameterInfo info{};
  if (!phase.Succeeds(instance.GetParameterInfo(id, &info), "the info of parameter " + std::to_string(id))) return;
  const std::string label = ParamLabel(id, info);
  phase.Check(info.name[0] != '\0', label + " has no name");
  // Both flags are required since the checks below read and set the value.
  phase.Check((info.flags & kAUParamFlag_Readable) && (info.flags & kAUParamFlag_Writable),
              label + " is not readable and writable");
  // Stops here on a bad range: the span and the clamping checks mean nothing when the limits are
  // equal, reversed or not finite.
  if (!phase.Check(std::isfinite(info.minValue) && std::isfinite(info.maxValue) && info.minValue < info.maxValue,
                   label + " has the range " + Num(info.minValue) + " to " + Num(info.maxValue)))
    return;
  phase.Check(info.defaultValue >= info.minValue && info.defaultValue <= info.maxValue,
              label + ": the default " + Num(info.defaultValue) + " lies outside the range");

  // Has to come before the first set, or it would read a value left by this function instead of
  // the one present after open.
  float value = NAN;
  if (phase.Succeeds(instance.GetParameter(id, &value), label + ": reading after open"))
    phase.Check(Close(value, info.defaultValue),
                label + " is " + Num(value) + " after open, its default is " + Num(info.defaultValue));

  // Going a full span beyond each end is clearly outside whatever the scale: a range of 0 to 10 is
  // tried with -10 and 20, which must read back as 0 and 10.
  const float span = info.maxValue - info.minValue;
  SetAndRead(instance, phase, id, label, info.minValue, info.minValue, "the minimum");
  SetAndRead(instance, phase, id, label, info.maxValue, info.maxValue, "the maximum");
  SetAndRead(instance, phase, id, label, info.defaultValue, info.defaultValue, "the default");
  SetAndRead(instance, phase, id, label, info.minValue - span, info.minValue, "below the range");
  SetAndRead(instance, phase, id, label, info.maxValue + span, info.maxValue, "above the range");
  // Infinities clamp like other values beyond the range, each to the end on its own side.
  SetAndRead(instance, phase, id, label, INFINITY, info.maxValue, "+infinity");
  SetAndRead(instance, phase, id, label, -INFINITY, info.minValue, "-infinity");
  // NaN has no nearest limit, so any value in the range is accepted as the result. A stored NaN
  // fails, because both comparisons are false for it.
  if (phase.Succeeds(instance.SetParameter(id, NAN), label + ": setting NaN") &&
      phase.Succeeds(instance.GetParameter(id, &value), label + ": reading back after NaN"))
    phase.Check(value >= info.minValue && value <= info.maxValue, label + ": NaN reads back as " + Num(value));
  if (info.flags & (kAUParamFlag_IsInteger | kAUParamFlag_IsBoolean))
  {
    // With a minimum of 0 this sets 0.3 and must read 0.3, not 0: the parameter stores what the
    // host set, and rounding is not its task. The comparison is exact, with the same float sum on
    // both sides.
    if (phase.Succeeds(instance.SetParameter(id, info.minValue + 0.3f), label + ": setting a fraction") &&
        phase.Succeeds(instance.GetParameter(id, &value), label + ": reading back a fraction"))
      phase.Check(value == info.minValue + 0.3f,
                  label + " (whole-numbered) should keep a fraction as set (the instrument truncates it), reads back " +
                      Num(value));
  }

  // The value is handed to the call rather than set first, so a text is asked for each of the
  // three whatever the parameter holds at the moment.
  for (float shown : {info.minValue, info.maxValue, info.defaultValue})
  {
    std::string text;
    if (phase.Succeeds(instance.GetParameterValueName(id, shown, &text), label + ": the display text"))
      phase.Check(!text.empty(), label + ": no display text for " + Num(shown));
  }
  phase.Succeeds(instance.SetParameter(id, info.defaultValue), label + ": restoring the default");
}

}  // namespace

void RequiredPropertiesPhase(Context& context, Phase& phase)
{
  std::unique_ptr<orvhost::Instance> instance = OpenInstance(context, phase);
  if (!instance) return;
  // The checks share one instance and change its rate and block size as they go. The checks of
  // values after open in CheckSampleRate and CheckMaxFrames therefore depend on no earlier step
  // having set them. CheckOfflineRender opens a second instance while this one is still open.
  CheckSampleRate(*instance, phase);
  CheckMaxFrames(*instance, phase);
  CheckStreamFormat(*instance, phase);
  CheckChannelsAndBuses(*instance, phase);
  CheckClassInfoAndPresets(*instance, phase);
  CheckParameterList(*instance, phase);
  CheckRefusals(*instance, phase);
  CheckOfflineRender(context, phase);
}

void ParametersPhase(Context& context, Phase& phase)
{
  std::unique_ptr<orvhost::Instance> instance = OpenInstance(context, phase);
  if (!instance) return;
  std::vector<UInt32> ids;
  // Without the list there is nothing to walk through, so the phase ends with this one failure.
  if (!phase.Succeeds(instance->GetParameterList(&ids), "reading the parameter list")) return;
  for (UInt32 id : ids) CheckOneParameter(*instance, phase, id);
  float value = 0.0f;
  // Well past the count: 40 parameters give the id 140. This holds as long as the component's ids
  // stay below their count plus 100. Both directions are tried, as reading and setting are
  // separate calls.
  phase.Refused(instance->GetParameter(static_cast<UInt32>(ids.size()) + 100, &value), "reading an unknown parameter");
  phase.Refused(instance->SetParameter(static_cast<UInt32>(ids.size()) + 100, 1.0f), "setting an unknown parameter");
  phase.Note(std::to_string(ids.size()) + " parameters checked");
}

void PresetsPhase(Context& context, Phase& phase)
{
  // Opened ready for 512 frames, the size of the render made after each preset.
  std::unique_ptr<orvhost::Instance> instance = OpenReady(context, phase, 8000.0, 512);
  if (!instance) return;
  std::vector<std::string> names;
  if (!phase.Succeeds(instance->GetFactoryPresets(&names), "reading the factory presets")) return;
  // Duplicate names collapse in the set, as with the parameter ids. Unique names also let the name
  // comparison below tell one preset from another.
  phase.Check(std::set<std::string>(names.begin(), names.end()).size() == names.size(), "two presets share a name");
  std::vector<UInt32> ids;
  phase.Succeeds(instance->GetParameterList(&ids), "reading the parameter list");
  const int32_t count = static_cast<int32_t>(names.size());
  for (int32_t n = 0; n < count; ++n)
  {
    const std::string label = "preset " + std::to_string(n) + " \"" + names[n] + "\"";
    phase.Check(!names[n].empty(), "preset " + std::to_string(n) + " has no name");
    // The preset is chosen once through each of the two calls a host may use, and after both the
    // present preset must report the same number and name.
    for (int way = 0; way < 2; ++way)
    {
      const OSStatus status = way == 0 ? instance->SelectPreset(n) : instance->SelectPresentPreset(n);
      // Moves on to the other way of selecting, so that a failure of one does not hide the result
      // of the other.
      if (!phase.Succeeds(status, label + ": selecting it")) continue;
      int32_t number = -1;
      std::string name;
      if (phase.Succeeds(instance->GetPresentPreset(&number, &name), label + ": reading the present preset"))
        phase.Check(number == n && name == names[n],
                    label + ": the present preset reads back as " + std::to_string(number) + " \"" + name + "\"");
    }
    for (UInt32 id : ids)
    {
      AudioUnitParameterInfo info{};
      float value = NAN;
      // Failing calls are passed over without a record, since ParametersPhase already checks that
      // info and value can be read. A NaN left by a preset is caught, as it fails both
      // comparisons.
      if (instance->GetParameterInfo(id, &info) == noErr && instance->GetParameter(id, &value) == noErr)
        phase.Check(value >= info.minValue && value <= info.maxValue,
                    label + " puts " + ParamLabel(id, info) + " out of range at " + Num(value));
    }
    float left[512], right[512];
    // Renders with the preset in force, so that settings which are each in range are also tried
    // together in the audio path.
    phase.Succeeds(instance->Render(512, left, right), label + ": a render");
  }
  // Valid numbers run from 0 to count - 1: with 8 presets, 8 is the first that must be refused.
  // The -1 tried next lies just below the other end.
  phase.Refused(instance->SelectPreset(count), "selecting preset " + std::to_string(count));
  phase.Refused(instance->SelectPreset(-1), "selecting preset -1");
  phase.Note(std::to_string(count) + " factory presets");
}

}  // namespace orvvalidate
