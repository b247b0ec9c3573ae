// The Audio Unit wrapper: the component entry's dispatcher, the property table, the render
// procedure and the fast-dispatch procedures, and the class-info state. Host threads call the
// entry; the fast render runs on the host's render thread and takes the plug-in mutex around
// the framework's buffer work (the plug-in's render operation takes it again, re-entrantly).
// Every entry point catches everything: a failure
// inside the plug-in comes back as kAUErr_Internal, never as an exception.
#include "iplug/IPlugAU.h"

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "au/AUCocoaUIBase.h"
#include "au/AUStateDict.h"
#include "iplug/IGraphics.h"

namespace
{

// Number of arguments each selector takes (params[] order as in au/AUComponent.h); -1 unknown.
int ArgsOfSelector(int16_t selector)
{
  // Entry uses this count as a lower bound and accepts more arguments up to kComponentParamsMax,
  // so Arg and FloatArg can read their slots without a check of their own. A selector that reads a
  // new slot in Call needs its count raised here first. The count may exceed what is read: render
  // asks for 5, though Call uses only slots 2, 3 and 4.
  switch (selector)
  {
    case kComponentOpenSelect:
    case kComponentCloseSelect:
      return 1;
    case kComponentVersionSelect:
    case kAudioUnitInitializeSelect:
    case kAudioUnitUninitializeSelect:
    // The note selectors count as taking nothing because Call never looks at their slots.
    case kMusicDeviceStartNoteSelect:
    case kMusicDeviceStopNoteSelect:
      return 0;
    case kAudioUnitResetSelect:
    case kAudioUnitScheduleParametersSelect:
      return 2;
    case kAudioUnitGetParameterSelect:
    case kMusicDeviceMIDIEventSelect:
      return 4;
    case kAudioUnitGetPropertyInfoSelect:
    case kAudioUnitGetPropertySelect:
    case kAudioUnitSetPropertySelect:
    case kAudioUnitSetParameterSelect:
    case kAudioUnitRenderSelect:
      return 5;
    default:
      return -1;
  }
}

// A C-style cast, because T is a pointer for some slots and an integer for others, and neither
// static_cast nor reinterpret_cast alone would cover both. The index is not checked here; Entry
// has already compared paramCount with ArgsOfSelector.
template <class T>
T Arg(const ComponentParameters* params, int i)
{
  return (T)params->params[i];
}

// A Float32 passed in an argument slot as its bit pattern.
Float32 FloatArg(const ComponentParameters* params, int i)
{
  // The low 32 bits of the slot are copied, not converted. For 1.0f the slot holds 0x3F800000; a
  // numeric cast would make that 1065353216.0 instead of 1.0.
  const uint32_t bits = static_cast<uint32_t>(params->params[i]);
  Float32 value;
  std::memcpy(&value, &bits, sizeof value);
  return value;
}

// Shared by the sample rate and stream format setters. Zero has to stay out because the latency
// property divides by the rate; NaN and the infinities fail isfinite.
bool ValidSampleRate(double rate) { return std::isfinite(rate) && rate > 0.0 && rate <= IPlugAU::kMaxSampleRate; }

// Copies the bytes instead of dereferencing a cast pointer, so the host's buffer needs no
// particular alignment. T must be trivially copyable, and the caller must already know that
// sizeof(T) bytes are there; SetProperty compares the size before any fixed-size setter runs.
template <class T>
T ReadValue(const void* data)
{
  T value;
  std::memcpy(&value, data, sizeof value);
  return value;
}

// Writes exactly sizeof(T) bytes, so T has to match the size announced in the property's table
// row. That is why several callers name T: WriteValue<UInt32>(data, i) writes a UInt32 even though
// i is an int.
template <class T>
void WriteValue(void* data, const T& value)
{
  std::memcpy(data, &value, sizeof value);
}

// A text that does not fit is cut to size - 1 characters and still terminated, and null becomes an
// empty text. The "%s" keeps a percent sign in a name from being read as a format.
void CopyText(char* dest, size_t size, const char* text) { std::snprintf(dest, size, "%s", text ? text : ""); }

}  // namespace

struct PropertyCall;
struct PropertyEntry;

// The dispatcher's pieces; a friend of IPlugAU. Everything below Entry runs with the plug-in
// mutex held unless its comment says otherwise.
struct IPlugAUDispatch
{
  static ComponentResult Entry(ComponentParameters* params, void* storage);
  static ComponentResult Open(ComponentInstance instance);
  static ComponentResult Close(ComponentInstance instance, void* storage);
  static ComponentResult Call(IPlugAU* plug, ComponentParameters* params);

  static ComponentResult Initialize(IPlugAU* plug);
  static ComponentResult Uninitialize(IPlugAU* plug);

  // The property table (below) and its use: the entry of a property, its shape (scope, element
  // and size checked), and the three property selectors.
  static const PropertyEntry* FindProperty(UInt32 prop);
  static ComponentResult PropertyShape(PropertyCall& call, UInt32 prop, const PropertyEntry** entry, UInt32* size);
  static ComponentResult GetPropertyInfo(IPlugAU* plug, UInt32 prop, UInt32 scope, UInt32 element, UInt32* outSize,
                                         bool* outWritable);
  static ComponentResult GetProperty(IPlugAU* plug, UInt32 prop, UInt32 scope, UInt32 element, void* data,
                                     UInt32* ioSize);
  static ComponentResult SetProperty(IPlugAU* plug, UInt32 prop, UInt32 scope, UInt32 element, const void* data,
                                     UInt32 size);
  static ComponentResult SetStreamFormat(IPlugAU* plug, const AudioStreamBasicDescription& format);
  // Property values that need more than one line.
  static AudioStreamBasicDescription StreamFormatOf(const IPlugAU* plug);
  static AudioUnitParameterInfo ParameterInfoOf(const IParam& param);
  static AUComponentIdentity IdentityOf(const IPlugAU* plug);
  static void WritePresetList(const IPlugAU* plug, void* data);
  static void WriteFastProc(UInt32 selector, void* data);

  static ComponentResult GetParameter(IPlugAU* plug, UInt32 paramID, UInt32 scope, Float32* outValue);
  static ComponentResult SetParameter(IPlugAU* plug, UInt32 paramID, UInt32 scope, Float32 value);
  static ComponentResult ScheduleParameters(IPlugAU* plug, const AudioUnitParameterEvent* events, UInt32 count);
  static ComponentResult MidiEvent(IPlugAU* plug, UInt32 status, UInt32 data1, UInt32 data2, UInt32 offset);
  // Through the entry or through FastRender, the plug-in mutex held either way.
  static ComponentResult Render(IPlugAU* plug, UInt32 bus, UInt32 nFrames, AudioBufferList* ioData);

  // Fast-dispatch procedures: each takes the plug-in mutex.
  static OSStatus FastRender(void* storage, UInt32* ioActionFlags, const AudioTimeStamp* timeStamp, UInt32 bus,
                             UInt32 nFrames, AudioBufferList* ioData);
  static OSStatus FastGetParameter(void* storage, UInt32 paramID, UInt32 scope, UInt32 element, Float32* outValue);
  static OSStatus FastSetParameter(void* storage, UInt32 paramID, UInt32 scope, UInt32 element, Float32 value,
                                   UInt32 offset);
  static OSStatus FastMidiEvent(void* storage, UInt32 status, UInt32 data1, UInt32 data2, UInt32 offset);
};

// ---- the entry ---------------------------------------------------------------------------------

ComponentResult IPlugAUDispatch::Entry(ComponentParameters* params, void* storage)
{
  // Calls arrive here from IPlugAUEntry, which also catches what is thrown below. The checks go
  // from the pointer to the selector to the argument count, so no slot is read until it is known
  // to be filled.
  if (!params) return kAUErr_BadParam;
  const int needed = ArgsOfSelector(params->what);
  if (needed < 0) return kAUErr_BadSelector;
  if (params->paramCount < needed || params->paramCount > kComponentParamsMax) return kAUErr_BadParam;

  // Open and close are taken out before the storage is required and the mutex locked. At open
  // there is no plug-in yet, and close deletes the plug-in together with its mutex, so a lock held
  // here would be released on a destroyed object.
  switch (params->what)
  {
    case kComponentOpenSelect:
      return Open(Arg<ComponentInstance>(params, 0));
    case kComponentCloseSelect:
      return Close(Arg<ComponentInstance>(params, 0), storage);
    default:
      break;
  }
  // The cast from void* is only right for the very pointer that Open stored, an IPlugAU*. Storing
  // a pointer to a base class instead could shift the address and break this cast and those in the
  // fast procedures.
  IPlugAU* plug = static_cast<IPlugAU*>(storage);
  if (!plug) return kAUErr_NoInstance;
  WDL_MutexLock lock(&plug->mMutex);
  return Call(plug, params);
}

// Not under the plug-in mutex: the factory orders concurrent constructions itself.
ComponentResult IPlugAUDispatch::Open(ComponentInstance instance)
{
  if (!instance) return kAUErr_BadParam;
  if (GetComponentInstanceStorage(instance)) return kAUErr_BadParam;  // already open
  // Declared outside the try block so that the handler can delete a half-prepared plug-in. If
  // MakePlug itself throws, the pointer is still null and the delete does nothing.
  IPlugAU* plug = nullptr;
  try
  {
    plug = MakePlug();
    if (!plug) return kAUErr_Internal;
    plug->HostSpecificInit();
    plug->PruneUninitializedPresets();
    plug->mCI = instance;
    if (!plug->mNotifier.Start(instance))
    {
      delete plug;
      return kAUErr_Internal;
    }
  }
  catch (...)
  {
    delete plug;
    return kAUErr_Internal;
  }
  // The storage is set last, after everything that can fail. A failed open therefore leaves the
  // instance without storage, and a later attempt is not turned away by the check for an instance
  // that is already open.
  SetComponentInstanceStorage(instance, plug);
  return noErr;
}

// Not under the plug-in mutex.
ComponentResult IPlugAUDispatch::Close(ComponentInstance instance, void* storage)
{
  // The storage handed over with the call comes first; the instance's own is asked only when that
  // is null.
  IPlugAU* plug = static_cast<IPlugAU*>(storage ? storage : GetComponentInstanceStorage(instance));
  if (!plug) return kAUErr_NoInstance;
  // No event reaches the host's listener once the instrument starts to go away. A listener
  // closing its own instance would have the delivery thread wait for itself: refused, and the
  // instance goes on as it was.
  if (!plug->mNotifier.Stop()) return kAUErr_Internal;
  // Cleared before the delete, so the instance never holds a pointer to a destroyed plug-in, and
  // only when it refers to this plug-in, so that another one's storage is left alone. A null
  // instance is tolerated as long as the storage came with the call.
  if (instance && GetComponentInstanceStorage(instance) == plug) SetComponentInstanceStorage(instance, nullptr);
  delete plug;
  return noErr;
}

// Runs with the mutex held and the argument count checked, and only unpacks slots for the handler
// of each selector. Handlers may throw: the lock is released as the stack unwinds and IPlugAUEntry
// turns the exception into kAUErr_Internal.
ComponentResult IPlugAUDispatch::Call(IPlugAU* plug, ComponentParameters* params)
{
  switch (params->what)
  {
    case kComponentVersionSelect:
      // The version number itself is the result here, so the caller has to read it as a number and
      // not as an error code.
      return plug->GetEffectVersion();
    case kAudioUnitInitializeSelect:
      return Initialize(plug);
    case kAudioUnitUninitializeSelect:
      return Uninitialize(plug);
    case kAudioUnitResetSelect:
      plug->Reset();
      return noErr;
    case kAudioUnitGetPropertyInfoSelect:
      return GetPropertyInfo(plug, Arg<UInt32>(params, 0), Arg<UInt32>(params, 1), Arg<UInt32>(params, 2),
                             Arg<UInt32*>(params, 3), Arg<bool*>(params, 4));
    case kAudioUnitGetPropertySelect:
      return GetProperty(plug, Arg<UInt32>(params, 0), Arg<UInt32>(params, 1), Arg<UInt32>(params, 2),
                         Arg<void*>(params, 3), Arg<UInt32*>(params, 4));
    case kAudioUnitSetPropertySelect:
      return SetProperty(plug, Arg<UInt32>(params, 0), Arg<UInt32>(params, 1), Arg<UInt32>(params, 2),
                         Arg<const void*>(params, 3), Arg<UInt32>(params, 4));
    case kAudioUnitGetParameterSelect:
      return GetParameter(plug, Arg<UInt32>(params, 0), Arg<UInt32>(params, 1), Arg<Float32*>(params, 3));
    // Slot 2 is skipped here and slots 2 and 4 in the set call below, matching FastGetParameter
    // and FastSetParameter, which leave their element and offset unused.
    case kAudioUnitSetParameterSelect:
      return SetParameter(plug, Arg<UInt32>(params, 0), Arg<UInt32>(params, 1), FloatArg(params, 3));
    case kAudioUnitScheduleParametersSelect:
      return ScheduleParameters(plug, Arg<const AudioUnitParameterEvent*>(params, 0), Arg<UInt32>(params, 1));
    case kAudioUnitRenderSelect:
      // Slots 0 and 1 are not read, just as FastRender leaves its action flags and time stamp
      // unused.
      return Render(plug, Arg<UInt32>(params, 2), Arg<UInt32>(params, 3), Arg<AudioBufferList*>(params, 4));
    case kMusicDeviceMIDIEventSelect:
      return MidiEvent(plug, Arg<UInt32>(params, 0), Arg<UInt32>(params, 1), Arg<UInt32>(params, 2),
                       Arg<UInt32>(params, 3));
    case kMusicDeviceStartNoteSelect:
    case kMusicDeviceStopNoteSelect:
    {
      IMidiMsg msg;  // the wrapper plays no notes of this kind: built and dropped
      plug->SendMidiMsg(&msg);
      return noErr;
    }
    default:
      return kAUErr_BadSelector;
  }
}

// ---- lifecycle -------------------------------------------------------------------------------

ComponentResult IPlugAUDispatch::Initialize(IPlugAU* plug)
{
  // Zero in mStreamChannels means the host has set no stream format, and the plug-in's own output
  // count stands in. SetStreamFormat takes a mono format even for a two-output plug-in; the
  // mismatch (1 against 2) is refused here, when the unit is initialised.
  const UInt32 hostOutputs = plug->mStreamChannels ? plug->mStreamChannels : plug->NOutChannels();
  if (plug->NInChannels() != 0 || static_cast<int>(hostOutputs) != plug->NOutChannels())
    return kAUErr_FormatNotSupported;
  // The flag goes up before the two callbacks and comes down again if either throws, so a failed
  // initialise does not leave the unit marked active. The exception is passed on and reaches the
  // host as kAUErr_Internal.
  plug->mActive = true;
  try
  {
    plug->OnParamReset();
    plug->OnActivate(true);
  }
  catch (...)
  {
    plug->mActive = false;
    throw;
  }
  return noErr;
}

// Render leaves the plug-in's outputs attached to memory the host supplied. Every channel is
// detached here, whether or not the last render used it, so no pointer into host buffers survives
// the time the unit is active.
ComponentResult IPlugAUDispatch::Uninitialize(IPlugAU* plug)
{
  plug->mActive = false;
  for (int c = 0; c < kMaxOutputChannels; ++c) plug->AttachOutputBuffer(c, nullptr);
  plug->OnActivate(false);
  return noErr;
}

// ---- properties ------------------------------------------------------------------------------

// One property as a host call meets it. The table below is the whole property contract: which
// scopes and elements it lives in, its size, how it reads, how it is set (no setter: not
// writable) and whether it may change while the unit is initialised (a property that sizes the
// render buffers may not: it takes only its current value then).
struct PropertyCall
{
  IPlugAU* plug;
  UInt32 scope;
  UInt32 element;
  std::vector<uint8_t> classInfo;  // the state dictionary, built once per call when read
};

// Each value says which scopes a property accepts and what its element number means; CheckScope
// turns a mismatch into the error code. The scope is judged before the element, so a call wrong in
// both gets kAUErr_InvalidScope.
enum class PropertyScope
{
  kGlobal,          // global scope, element 0
  kGlobalOrOutput,  // global or output scope, element 0
  kOutput,          // output scope, element 0
  kAnyBus,          // global, input or output scope, element 0
  kParameter,       // global scope, the element a parameter index
  kFastDispatch     // global scope, the element a selector with a fast procedure
};

// The members are plain function pointers, so the lambdas in the table cannot capture anything:
// whatever a row needs must come in through PropertyCall. The handlers do no checking of scope,
// element or buffer size; that has happened before they are called.
struct PropertyEntry
{
  UInt32 prop;
  PropertyScope scope;
  // The value's size; may fail (the class info is built to be measured).
  ComponentResult (*size)(PropertyCall& call, UInt32* bytes);
  // Writes the value into data (room for size bytes; ParameterValueName also reads it).
  void (*get)(PropertyCall& call, void* data);
  // Sets it from data of the checked size; null: not writable.
  ComponentResult (*set)(PropertyCall& call, const void* data, UInt32 size);
  // Null: settable while initialised. Otherwise, while initialised, only a value for which this
  // is true (the current one) is accepted; any other gets kAUErr_Initialized.
  bool (*isCurrent)(PropertyCall& call, const void* data);
  bool (*offered)(const IPlugAU* plug);  // null: always; otherwise absent when false
};

namespace
{

// The size is a template argument because a table row needs a function of the common signature
// without captures. FixedSize<sizeof(UInt32)>, for example, is a function that reports 4 and
// cannot fail.
template <UInt32 kBytes>
ComponentResult FixedSize(PropertyCall&, UInt32* bytes)
{
  *bytes = kBytes;
  return ComponentResult{noErr};
}

// Must list the same selectors that WriteFastProc can answer. Its default branch hands out the
// MIDI procedure, so a selector admitted here without a case there would give the host a function
// of the wrong signature.
bool IsFastSelector(UInt32 element)
{
  return element == static_cast<UInt32>(kAudioUnitRenderSelect) ||
         element == static_cast<UInt32>(kAudioUnitGetParameterSelect) ||
         element == static_cast<UInt32>(kAudioUnitSetParameterSelect) ||
         element == static_cast<UInt32>(kMusicDeviceMIDIEventSelect);
}

ComponentResult CheckScope(PropertyScope rule, const PropertyCall& call)
{
  const bool global = call.scope == kAUScope_Global;
  switch (rule)
  {
    case PropertyScope::kGlobal:
      if (!global) return kAUErr_InvalidScope;
      return call.element == 0 ? noErr : kAUErr_InvalidElement;
    case PropertyScope::kGlobalOrOutput:
      if (!global && call.scope != kAUScope_Output) return kAUErr_InvalidScope;
      return call.element == 0 ? noErr : kAUErr_InvalidElement;
    case PropertyScope::kOutput:
      if (call.scope != kAUScope_Output) return kAUErr_InvalidScope;
      return call.element == 0 ? noErr : kAUErr_InvalidElement;
    case PropertyScope::kAnyBus:
      // Relies on the global and input scopes being numbered below the output scope. The scope is
      // unsigned, so there is nothing under zero to exclude.
      if (call.scope > kAUScope_Output) return kAUErr_InvalidScope;
      return call.element == 0 ? noErr : kAUErr_InvalidElement;
    case PropertyScope::kParameter:
      if (!global) return kAUErr_InvalidScope;
      // This bound is what lets the parameter rows dereference GetParam(element) without testing
      // it. The comparison is unsigned, so an element such as 0xFFFFFFFF is refused and never
      // becomes index -1. The code differs from the other rules: a bad index is an invalid
      // parameter, not an invalid element.
      return call.element < static_cast<UInt32>(call.plug->NParams()) ? noErr : kAUErr_InvalidParameter;
    case PropertyScope::kFastDispatch:
      if (!global) return kAUErr_InvalidScope;
      return IsFastSelector(call.element) ? noErr : kAUErr_InvalidElement;
  }
  return kAUErr_InvalidScope;
}

// The value starts zeroed because the whole structure is copied to the host, including the bytes
// of the name field behind the text.
AUPreset CurrentPreset(const IPlugAU* plug)
{
  AUPreset preset{};
  preset.presetNumber = plug->GetCurrentPresetIdx();
  CopyText(preset.presetName, sizeof preset.presetName, plug->GetPresetName(plug->GetCurrentPresetIdx()));
  return preset;
}

// Only the preset number counts; a name sent along in the structure is ignored. The number is not
// range-checked here: a false result from RestorePreset becomes kAUErr_InvalidPropertyValue.
ComponentResult SelectPreset(PropertyCall& call, const void* data, UInt32)
{
  return call.plug->RestorePreset(static_cast<int>(ReadValue<AUPreset>(data).presetNumber))
             ? noErr
             : kAUErr_InvalidPropertyValue;
}

}  // namespace

// The table has static storage, so the returned entry stays valid after the call. Each row holds,
// in this order, the property, scope rule, size, getter, setter, current-value test and offer
// test.
const PropertyEntry* IPlugAUDispatch::FindProperty(UInt32 prop)
{
  static const PropertyEntry kProperties[] = {
      {kAUProp_ClassInfo, PropertyScope::kGlobal,
       [](PropertyCall& call, UInt32* bytes) -> ComponentResult {
         // The state is serialised while its size is being asked for and kept in the call, so the
         // getter copies exactly the bytes that were measured. A size query and a later read are
         // separate calls and each builds its own; if the state grew in between, the read fails
         // with the new size reported.
         ByteChunk dictionary;
         const ComponentResult result = call.plug->GetState(&dictionary);
         if (result != noErr) return result;
         call.classInfo.assign(dictionary.GetBytes(), dictionary.GetBytes() + dictionary.Size());
         *bytes = static_cast<UInt32>(call.classInfo.size());
         return noErr;
       },
       [](PropertyCall& call, void* data) {
         // An empty vector may hand out a null pointer, which memcpy must not be given even for
         // zero bytes.
         if (!call.classInfo.empty()) std::memcpy(data, call.classInfo.data(), call.classInfo.size());
       },
       [](PropertyCall& call, const void* data, UInt32 size) -> ComponentResult {
         // The limit is applied to the unsigned size before it is cast to int and before anything
         // is copied.
         if (size > static_cast<UInt32>(AUStateDict::kMaxBytes)) return kAUErr_InvalidPropertyValue;
         ByteChunk dictionary;
         if (dictionary.PutBytes(data, static_cast<int>(size)) != static_cast<int>(size)) return kAUErr_NoMemory;
         return call.plug->SetState(dictionary);
       },
       nullptr, nullptr},
      {kAUProp_SampleRate, PropertyScope::kGlobalOrOutput, FixedSize<sizeof(Float64)>,
       [](PropertyCall& call, void* data) { WriteValue<Float64>(data, call.plug->GetSampleRate()); },
       [](PropertyCall& call, const void* data, UInt32) -> ComponentResult {
         const Float64 rate = ReadValue<Float64>(data);
         if (!ValidSampleRate(rate)) return kAUErr_InvalidPropertyValue;
         call.plug->SetSampleRate(rate);
         // Here the reset follows at once, unlike the stream format setter, which leaves the new
         // rate waiting. The row has no current-value test, so this can also happen while the unit
         // is initialised.
         call.plug->Reset();
         return noErr;
       },
       nullptr, nullptr},
      {kAUProp_StreamFormat, PropertyScope::kOutput, FixedSize<sizeof(AudioStreamBasicDescription)>,
       [](PropertyCall& call, void* data) { WriteValue(data, StreamFormatOf(call.plug)); },
       [](PropertyCall& call, const void* data, UInt32) {
         return SetStreamFormat(call.plug, ReadValue<AudioStreamBasicDescription>(data));
       },
       [](PropertyCall& call, const void* data) {
         // Only the channel count and rate are compared, since SetStreamFormat fixes all the other
         // fields it checks. A format with equal count and rate but, say, 16 bits passes this test
         // and is then refused there. Exact comparison of the rates suits a host that sends back
         // the format it has read.
         const AudioStreamBasicDescription format = ReadValue<AudioStreamBasicDescription>(data);
         const AudioStreamBasicDescription current = StreamFormatOf(call.plug);
         return format.mChannelsPerFrame == current.mChannelsPerFrame && format.mSampleRate == current.mSampleRate;
       },
       nullptr},
      {kAUProp_ElementCount, PropertyScope::kAnyBus, FixedSize<sizeof(UInt32)>,
       [](PropertyCall& call, void* data) { WriteValue<UInt32>(data, call.scope == kAUScope_Input ? 0 : 1); }, nullptr,
       nullptr, nullptr},
      {kAUProp_ParameterList, PropertyScope::kGlobal,
       [](PropertyCall& call, UInt32* bytes) -> ComponentResult {
         *bytes = sizeof(UInt32) * static_cast<UInt32>(call.plug->NParams());
         return noErr;
       },
       [](PropertyCall& call, void* data) {
         // A parameter's ID is simply its index. With three parameters the list takes 12 bytes and
         // holds 0, 1 and 2 at offsets 0, 4 and 8.
         for (int i = 0; i < call.plug->NParams(); ++i)
           WriteValue<UInt32>(static_cast<uint8_t*>(data) + sizeof(UInt32) * static_cast<size_t>(i), i);
       },
       nullptr, nullptr, nullptr},
      {kAUProp_ParameterInfo, PropertyScope::kParameter, FixedSize<sizeof(AudioUnitParameterInfo)>,
       [](PropertyCall& call, void* data) {
         WriteValue(data, ParameterInfoOf(*call.plug->GetParam(static_cast<int>(call.element))));
       },
       nullptr, nullptr, nullptr},
      {kAUProp_ParameterValueName, PropertyScope::kParameter, FixedSize<sizeof(AUParameterValueName)>,
       [](PropertyCall& call, void* data) {
         // The buffer is input as well as output: the host puts the value to be named into it. The
         // false below marks that value as one in the parameter's own range, not 0..1, and the
         // parameter's stored value plays no part.
         AUParameterValueName valueName = ReadValue<AUParameterValueName>(data);
         call.plug->GetParam(static_cast<int>(call.element))
             ->GetDisplayForHost(valueName.paramValue, false, valueName.text, sizeof valueName.text);
         WriteValue(data, valueName);
       },
       nullptr, nullptr, nullptr},
      {kAUProp_FastDispatch, PropertyScope::kFastDispatch, FixedSize<sizeof(void*)>,
       [](PropertyCall& call, void* data) { WriteFastProc(call.element, data); }, nullptr, nullptr, nullptr},
      {kAUProp_Latency, PropertyScope::kGlobal, FixedSize<sizeof(Float64)>,
       [](PropertyCall& call, void* data) {
         // The latency is counted in samples and reported in seconds: 441 samples at 44100 Hz give
         // 0.01.
         WriteValue<Float64>(data, call.plug->GetLatency() / call.plug->GetSampleRate());
       },
       nullptr, nullptr, nullptr},
      {kAUProp_TailTime, PropertyScope::kGlobal, FixedSize<sizeof(Float64)>,
       [](PropertyCall&, void* data) { WriteValue<Float64>(data, 0.0); }, nullptr, nullptr, nullptr},
      {kAUProp_SupportedNumChannels, PropertyScope::kGlobal, FixedSize<sizeof(AUChannelInfo)>,
       [](PropertyCall& call, void* data) {
         const AUChannelInfo channels{static_cast<int16_t>(call.plug->NInChannels()),
                                      static_cast<int16_t>(call.plug->NOutChannels())};
         WriteValue(data, channels);
       },
       nullptr, nullptr, nullptr},
      {kAUProp_FactoryPresets, PropertyScope::kGlobal, FixedSize<sizeof(AUPresetList)>,
       [](PropertyCall& call, void* data) { WritePresetList(call.plug, data); }, nullptr, nullptr, nullptr},
      {kAUProp_ComponentIdentity, PropertyScope::kGlobal, FixedSize<sizeof(AUComponentIdentity)>,
       [](PropertyCall& call, void* data) { WriteValue(data, IdentityOf(call.plug)); }, nullptr, nullptr, nullptr},
      {kAUProp_CocoaUI, PropertyScope::kGlobal, FixedSize<sizeof(AUCocoaViewInfo)>,
       [](PropertyCall& call, void* data) {
         // This row is offered only while the plug-in has a graphics object. Without one,
         // PropertyShape answers kAUErr_InvalidProperty, as for a property it does not know.
         AUCocoaViewInfo info{};
         CopyText(info.bundleID, sizeof info.bundleID, call.plug->GetBundleID());
         CopyText(info.className, sizeof info.className, call.plug->GetCocoaViewFactoryClassName());
         info.alloc = AUCocoaAllocClass;
         WriteValue(data, info);
       },
       nullptr, nullptr, [](const IPlugAU* plug) { return plug->GetGUI() != nullptr; }},
      {kAUProp_MaximumFramesPerSlice, PropertyScope::kGlobal, FixedSize<sizeof(UInt32)>,
       [](PropertyCall& call, void* data) { WriteValue<UInt32>(data, static_cast<UInt32>(call.plug->GetBlockSize())); },
       [](PropertyCall& call, const void* data, UInt32) -> ComponentResult {
         const UInt32 frames = ReadValue<UInt32>(data);
         // Checked while still unsigned, so a huge value is refused before the cast to int could
         // make it negative.
         if (frames < 1 || frames > IPlugAU::kMaxFramesPerSlice) return kAUErr_InvalidPropertyValue;
         // The block size is the limit Render sets on a frame count and MidiEvent on an offset.
         // While the unit is initialised only the present size gets this far, and even then the
         // setter and its reset run.
         call.plug->SetBlockSize(static_cast<int>(frames));
         call.plug->Reset();
         return noErr;
       },
       [](PropertyCall& call, const void* data) {
         return ReadValue<UInt32>(data) == static_cast<UInt32>(call.plug->GetBlockSize());
       },
       nullptr},
      {kAUProp_BypassEffect, PropertyScope::kGlobal, FixedSize<sizeof(UInt32)>,
       [](PropertyCall& call, void* data) { WriteValue<UInt32>(data, call.plug->IsBypassed() ? 1 : 0); },
       [](PropertyCall& call, const void* data, UInt32) -> ComponentResult {
         const UInt32 bypass = ReadValue<UInt32>(data);
         // Anything but 0 and 1 is refused instead of being read as true. An accepted value is
         // followed by a reset even when the flag does not change.
         if (bypass > 1) return kAUErr_InvalidPropertyValue;
         call.plug->mBypassed = bypass == 1;
         call.plug->Reset();
         return noErr;
       },
       nullptr, nullptr},
      // Settable at any time, also between two renders of an initialised unit: the plug-in
      // reads it at each block.
      {kAUProp_OfflineRender, PropertyScope::kGlobal, FixedSize<sizeof(UInt32)>,
       [](PropertyCall& call, void* data) { WriteValue<UInt32>(data, call.plug->IsRenderingOffline() ? 1 : 0); },
       [](PropertyCall& call, const void* data, UInt32) -> ComponentResult {
         const UInt32 offline = ReadValue<UInt32>(data);
         if (offline > 1) return kAUErr_InvalidPropertyValue;
         call.plug->SetRenderingOffline(offline == 1);
         return noErr;
       },
       nullptr, nullptr},
      {kAUProp_CurrentPreset, PropertyScope::kGlobal, FixedSize<sizeof(AUPreset)>,
       [](PropertyCall& call, void* data) { WriteValue(data, CurrentPreset(call.plug)); }, SelectPreset, nullptr,
       nullptr},
      {kAUProp_PresentPreset, PropertyScope::kGlobal, FixedSize<sizeof(AUPreset)>,
       [](PropertyCall& call, void* data) { WriteValue(data, CurrentPreset(call.plug)); }, SelectPreset, nullptr,
       nullptr},
  };
  // The first match wins, so a second row for the same property would never be reached.
  for (const PropertyEntry& entry : kProperties)
    if (entry.prop == prop) return &entry;
  return nullptr;
}

// The entry of a property the plug-in offers, with its scope and element checked and its size.
ComponentResult IPlugAUDispatch::PropertyShape(PropertyCall& call, UInt32 prop, const PropertyEntry** entry,
                                               UInt32* size)
{
  *entry = FindProperty(prop);
  // A property that is not offered looks the same to the host as an unknown one.
  if (!*entry || ((*entry)->offered && !(*entry)->offered(call.plug))) return kAUErr_InvalidProperty;
  const ComponentResult scope = CheckScope((*entry)->scope, call);
  if (scope != noErr) return scope;
  // The size comes last because for the class info it means serialising the whole state; a call
  // with a wrong scope or element is refused before that work.
  return (*entry)->size(call, size);
}

ComponentResult IPlugAUDispatch::GetPropertyInfo(IPlugAU* plug, UInt32 prop, UInt32 scope, UInt32 element,
                                                 UInt32* outSize, bool* outWritable)
{
  PropertyCall call{plug, scope, element, {}};
  const PropertyEntry* entry = nullptr;
  UInt32 size = 0;
  const ComponentResult result = PropertyShape(call, prop, &entry, &size);
  if (result != noErr) return result;
  // Either output may be null when the host wants only the other. Writable means no more than that
  // the row has a setter; a writable property can still refuse a new value while the unit is
  // initialised.
  if (outSize) *outSize = size;
  if (outWritable) *outWritable = entry->set != nullptr;
  return noErr;
}

ComponentResult IPlugAUDispatch::GetProperty(IPlugAU* plug, UInt32 prop, UInt32 scope, UInt32 element, void* data,
                                             UInt32* ioSize)
{
  if (!ioSize) return kAUErr_BadParam;
  PropertyCall call{plug, scope, element, {}};
  const PropertyEntry* entry = nullptr;
  UInt32 size = 0;
  const ComponentResult result = PropertyShape(call, prop, &entry, &size);
  if (result != noErr) return result;
  // Null data turns the call into a size query. A buffer that is too small is left untouched and
  // the needed size comes back with the error: 4 bytes offered for the sample rate return
  // kAUErr_BadParam and 8. A larger buffer is accepted, and the size is then lowered to what was
  // written.
  if (data && *ioSize < size)
  {
    *ioSize = size;
    return kAUErr_BadParam;
  }
  if (data) entry->get(call, data);
  *ioSize = size;
  return noErr;
}

// The class info takes a dictionary of any size (it is not measured against the current one);
// every other property exactly its size.
ComponentResult IPlugAUDispatch::SetProperty(IPlugAU* plug, UInt32 prop, UInt32 scope, UInt32 element, const void* data,
                                             UInt32 size)
{
  PropertyCall call{plug, scope, element, {}};
  const PropertyEntry* entry = FindProperty(prop);
  UInt32 expected = 0;
  if (prop == kAUProp_ClassInfo)
  {
    // The entry is used without a null test because the table has a row for the class info; that
    // row must stay. Going through PropertyShape would serialise the current state merely to
    // measure it.
    const ComponentResult scopeResult = CheckScope(entry->scope, call);
    if (scopeResult != noErr) return scopeResult;
    if (!data) return kAUErr_BadParam;
    return entry->set(call, data, size);
  }
  const ComponentResult shape = PropertyShape(call, prop, &entry, &expected);
  if (shape != noErr) return shape;
  // The refusals run from the general to the particular: unknown property, scope and element, not
  // writable, wrong size, then initialised. The size test has to precede the current-value test,
  // because that one already reads the data.
  if (!entry->set) return kAUErr_PropertyNotWritable;
  if (!data || size != expected) return kAUErr_BadParam;
  if (entry->isCurrent && plug->IsActive() && !entry->isCurrent(call, data)) return kAUErr_Initialized;
  return entry->set(call, data, size);
}

AudioStreamBasicDescription IPlugAUDispatch::StreamFormatOf(const IPlugAU* plug)
{
  // Zero means no format was set, the same fallback as in Initialize. The 4 bytes per frame hold
  // for any channel count, since in a non-interleaved format each channel has its own buffer:
  // stereo also reports 4, not 8.
  const UInt32 channels = plug->mStreamChannels ? plug->mStreamChannels : plug->NOutChannels();
  return AudioStreamBasicDescription{
      plug->GetSampleRate(), kAUFormat_LinearPCM, kAUFormatFlags_Float32NonInterleaved, 4, channels, 32};
}

AudioUnitParameterInfo IPlugAUDispatch::ParameterInfoOf(const IParam& param)
{
  // Starts zeroed, so the flags and the tails of the text fields are defined. Range, default and
  // step are narrowed from double to Float32, so a step such as 0.1 reaches the host only in
  // single precision.
  AudioUnitParameterInfo info{};
  CopyText(info.name, sizeof info.name, param.GetNameForHost());
  CopyText(info.unitName, sizeof info.unitName, param.GetLabelForHost());
  info.flags = kAUParamFlag_Readable | kAUParamFlag_Writable;
  if (param.Type() == IParam::kTypeBool) info.flags |= kAUParamFlag_IsBoolean;
  if (param.Type() == IParam::kTypeInt) info.flags |= kAUParamFlag_IsInteger;
  if (param.GetNDisplayTexts() > 0) info.flags |= kAUParamFlag_HasValueNames;
  info.minValue = static_cast<Float32>(param.GetMin());
  info.maxValue = static_cast<Float32>(param.GetMax());
  info.defaultValue = static_cast<Float32>(param.GetDefault());
  info.step = static_cast<Float32>(param.GetStep());
  info.displayPrecision = static_cast<UInt32>(param.GetPrecision());
  return info;
}

AUComponentIdentity IPlugAUDispatch::IdentityOf(const IPlugAU* plug)
{
  // Type, subtype and manufacturer come from the same sources as the entries GetState saves and
  // SetState insists on. Changing one of these IDs makes states saved earlier unloadable.
  AUComponentIdentity identity{};
  identity.type = kAUType_MusicDevice;
  identity.subtype = static_cast<UInt32>(plug->GetUniqueID());
  identity.manufacturer = static_cast<UInt32>(plug->GetMfrID());
  identity.version = static_cast<UInt32>(plug->GetEffectVersion());
  CopyText(identity.name, sizeof identity.name, plug->GetEffectName());
  CopyText(identity.manufacturerName, sizeof identity.manufacturerName, plug->GetMfrName());
  return identity;
}

void IPlugAUDispatch::WritePresetList(const IPlugAU* plug, void* data)
{
  AUPresetList list{};
  // The property has a fixed size, so presets beyond kAUMaxPresets are not listed and unused slots
  // stay zero. The number given to each preset is its index, which is what SelectPreset passes to
  // RestorePreset when the host sends it back.
  list.count = static_cast<UInt32>(plug->NPresets() < kAUMaxPresets ? plug->NPresets() : kAUMaxPresets);
  for (UInt32 i = 0; i < list.count; ++i)
  {
    list.presets[i].presetNumber = static_cast<SInt32>(i);
    CopyText(list.presets[i].presetName, sizeof list.presets[i].presetName, plug->GetPresetName(static_cast<int>(i)));
  }
  WriteValue(data, list);
}

void IPlugAUDispatch::WriteFastProc(UInt32 selector, void* data)
{
  switch (selector)
  {
    case kAudioUnitRenderSelect:
      // The procedure type is named so that the function converts to a pointer of that type; the
      // bytes of this pointer are what the host gets. The host then calls the procedure directly,
      // without passing through Entry.
      WriteValue<AURenderProc>(data, FastRender);
      break;
    case kAudioUnitGetParameterSelect:
      WriteValue<AUGetParameterProc>(data, FastGetParameter);
      break;
    case kAudioUnitSetParameterSelect:
      WriteValue<AUSetParameterProc>(data, FastSetParameter);
      break;
    default:
      WriteValue<MusicDeviceMIDIEventProc>(data, FastMidiEvent);
      break;
  }
}

// Accepted: linear PCM, 32-bit float, non-interleaved, one or two channels, a valid rate. The
// rate is stored and takes effect at the next reset.
ComponentResult IPlugAUDispatch::SetStreamFormat(IPlugAU* plug, const AudioStreamBasicDescription& format)
{
  if (format.mFormatID != kAUFormat_LinearPCM || format.mFormatFlags != kAUFormatFlags_Float32NonInterleaved ||
      format.mBitsPerChannel != 32 || format.mBytesPerFrame != 4 || format.mChannelsPerFrame < 1 ||
      format.mChannelsPerFrame > kAUMaxBuffers || !ValidSampleRate(format.mSampleRate))
    return kAUErr_FormatNotSupported;
  // Nothing is stored until the whole format has passed. The channel count is only remembered as
  // the host's wish; whether the plug-in can serve it is decided in Initialize.
  plug->mStreamChannels = format.mChannelsPerFrame;
  plug->SetSampleRate(format.mSampleRate);
  return noErr;
}

// ---- parameters, MIDI -------------------------------------------------------------------------

ComponentResult IPlugAUDispatch::GetParameter(IPlugAU* plug, UInt32 paramID, UInt32 scope, Float32* outValue)
{
  if (!outValue) return kAUErr_BadParam;
  if (scope != kAUScope_Global) return kAUErr_InvalidScope;
  // The ID is compared unsigned before it is cast, so a large one cannot turn into a negative
  // index.
  const IParam* param =
      paramID < static_cast<UInt32>(plug->NParams()) ? plug->GetParam(static_cast<int>(paramID)) : nullptr;
  if (!param) return kAUErr_InvalidParameter;
  *outValue = static_cast<Float32>(param->Value());
  return noErr;
}

// Shared by the entry, the fast procedure and the scheduled events. The value is in the
// parameter's own range. The store comes first, so the panel and OnParamChange both see the
// clamped result: with a range of 0..10, a value of 12 is stored as 10 and the panel is given 10.
ComponentResult IPlugAUDispatch::SetParameter(IPlugAU* plug, UInt32 paramID, UInt32 scope, Float32 value)
{
  if (scope != kAUScope_Global) return kAUErr_InvalidScope;
  IParam* param = paramID < static_cast<UInt32>(plug->NParams()) ? plug->GetParam(static_cast<int>(paramID)) : nullptr;
  if (!param) return kAUErr_InvalidParameter;
  const int idx = static_cast<int>(paramID);
  param->Set(value);  // clamped into the range; NaN counts as the minimum
  // The graphics object may be absent, in which case only the plug-in is told of the change.
  if (IGraphics* graphics = plug->GetGUI()) graphics->SetParameterFromPlug(idx, param->Value(), false);
  plug->OnParamChange(idx);
  return noErr;
}

// All events are checked before any is applied: one bad event refuses the whole list.
ComponentResult IPlugAUDispatch::ScheduleParameters(IPlugAU* plug, const AudioUnitParameterEvent* events, UInt32 count)
{
  // An empty list succeeds, with or without a pointer.
  if (count > 0 && !events) return kAUErr_BadParam;
  for (UInt32 i = 0; i < count; ++i)
  {
    if (events[i].eventType != kAUParamEvent_Immediate) return kAUErr_BadParam;
    if (events[i].scope != kAUScope_Global) return kAUErr_InvalidScope;
    if (events[i].paramID >= static_cast<UInt32>(plug->NParams())) return kAUErr_InvalidParameter;
  }
  // The results are dropped because the first pass has already applied the same scope and index
  // tests. The events are applied in list order, so of two for the same parameter the later one
  // stands.
  for (UInt32 i = 0; i < count; ++i) SetParameter(plug, events[i].paramID, events[i].scope, events[i].value);
  return noErr;
}

// A status byte (0x80..0xFF) and two data bytes (0..0x7F); the offset counts from the start of
// the next render block and lies inside it, so below the maximum frames. A later offset would
// hold back every message behind it for as long as it lies ahead.
ComponentResult IPlugAUDispatch::MidiEvent(IPlugAU* plug, UInt32 status, UInt32 data1, UInt32 data2, UInt32 offset)
{
  if (status < 0x80 || status > 0xFF || data1 > 0x7F || data2 > 0x7F) return kAUErr_BadParam;
  // With a block size of 512 the last accepted offset is 511.
  if (offset >= static_cast<UInt32>(plug->GetBlockSize())) return kAUErr_BadParam;
  // The checks above make these narrowing casts lossless.
  IMidiMsg msg(static_cast<int32_t>(offset), static_cast<uint8_t>(status), static_cast<uint8_t>(data1),
               static_cast<uint8_t>(data2));
  plug->ProcessMidiMsg(&msg);
  return noErr;
}

// ---- render ------------------------------------------------------------------------------------

ComponentResult IPlugAUDispatch::Render(IPlugAU* plug, UInt32 bus, UInt32 nFrames, AudioBufferList* ioData)
{
  // All refusals come before any change to the host's buffer list or the plug-in's outputs, so a
  // failed render leaves both as they were.
  if (!plug->IsActive()) return kAUErr_Uninitialized;
  if (bus != 0) return kAUErr_InvalidElement;
  if (!ioData || ioData->mNumberBuffers < 1 || ioData->mNumberBuffers > kAUMaxBuffers) return kAUErr_BadParam;
  if (nFrames > static_cast<UInt32>(plug->GetBlockSize())) return kAUErr_TooManyFrames;
  // Computed only after the frame count is known to be within the block size, which keeps the
  // product small: 512 frames make 2048 bytes for each buffer.
  const UInt32 bytes = nFrames * static_cast<UInt32>(sizeof(float));
  const UInt32 nBuffers = ioData->mNumberBuffers;
  // One pass checks every buffer before the next pass touches any. A null data pointer is allowed
  // and needs no size; a supplied one must have room for the whole block. One channel per buffer
  // is what the non-interleaved format means.
  for (UInt32 b = 0; b < nBuffers; ++b)
  {
    const AudioBuffer& buffer = ioData->mBuffers[b];
    if (buffer.mNumberChannels != 1) return kAUErr_FormatNotSupported;
    if (buffer.mData && buffer.mDataByteSize < bytes) return kAUErr_BadParam;
  }
  for (UInt32 b = 0; b < nBuffers; ++b)
  {
    AudioBuffer& buffer = ioData->mBuffers[b];
    if (!buffer.mData)
    {
      buffer.mData = plug->GetScratchBuffer();
      buffer.mDataByteSize = bytes;
    }
  }

  // While bypassed the plug-in still renders, into the framework's own buffer, and the host
  // gets zeros: the MIDI of the bypassed blocks is played as it comes, so the queue does not
  // grow and, once bypass ends, exactly the keys held then sound.
  const bool bypassed = plug->IsBypassed();
  // The attachment is renewed for each block, since the host may pass different memory every time.
  // The loop covers every output channel, so one without a host buffer is detached and does not
  // keep its pointer from an earlier block: with a single buffer, channel 1 gets null.
  for (int c = 0; c < kMaxOutputChannels; ++c)
    plug->AttachOutputBuffer(
        c, !bypassed && static_cast<UInt32>(c) < nBuffers ? static_cast<float*>(ioData->mBuffers[c].mData) : nullptr);
  plug->ProcessBuffers(0.0f, static_cast<int>(nFrames));
  if (bypassed)
    for (UInt32 b = 0; b < nBuffers; ++b) std::memset(ioData->mBuffers[b].mData, 0, bytes);
  return noErr;
}

// The host calls this directly, so the catch in IPlugAUEntry does not cover it. Like the other
// fast procedures it therefore repeats what the entry does: null check, mutex, and turning
// exceptions into kAUErr_Internal.
OSStatus IPlugAUDispatch::FastRender(void* storage, UInt32* /*ioActionFlags*/, const AudioTimeStamp* /*timeStamp*/,
                                     UInt32 bus, UInt32 nFrames, AudioBufferList* ioData)
{
  try
  {
    IPlugAU* plug = static_cast<IPlugAU*>(storage);
    if (!plug) return kAUErr_NoInstance;
    // The buffer work of the render (the block size, the attached outputs, the scratch buffer,
    // the conversion) happens under the lock every host call that frees those buffers holds.
    WDL_MutexLock lock(&plug->mMutex);
    return Render(plug, bus, nFrames, ioData);
  }
  catch (...)
  {
    return kAUErr_Internal;
  }
}

// Goes through the same GetParameter as the entry, so both ways give the same answers and errors.
OSStatus IPlugAUDispatch::FastGetParameter(void* storage, UInt32 paramID, UInt32 scope, UInt32 /*element*/,
                                           Float32* outValue)
{
  try
  {
    IPlugAU* plug = static_cast<IPlugAU*>(storage);
    if (!plug) return kAUErr_NoInstance;
    WDL_MutexLock lock(&plug->mMutex);
    return GetParameter(plug, paramID, scope, outValue);
  }
  catch (...)
  {
    return kAUErr_Internal;
  }
}

// The offset is not used: the change applies as soon as the mutex is obtained, not at a given
// sample within the next block.
OSStatus IPlugAUDispatch::FastSetParameter(void* storage, UInt32 paramID, UInt32 scope, UInt32 /*element*/,
                                           Float32 value, UInt32 /*offset*/)
{
  try
  {
    IPlugAU* plug = static_cast<IPlugAU*>(storage);
    if (!plug) return kAUErr_NoInstance;
    WDL_MutexLock lock(&plug->mMutex);
    return SetParameter(plug, paramID, scope, value);
  }
  catch (...)
  {
    return kAUErr_Internal;
  }
}

// Here the offset does count, unlike in FastSetParameter: it is checked against the block size and
// travels with the message.
OSStatus IPlugAUDispatch::FastMidiEvent(void* storage, UInt32 status, UInt32 data1, UInt32 data2, UInt32 offset)
{
  try
  {
    IPlugAU* plug = static_cast<IPlugAU*>(storage);
    if (!plug) return kAUErr_NoInstance;
    WDL_MutexLock lock(&plug->mMutex);
    return MidiEvent(plug, status, data1, data2, offset);
  }
  catch (...)
  {
    return kAUErr_Internal;
  }
}

// ---- IPlugAU -----------------------------------------------------------------------------------

IPlugAU::IPlugAU(IPlugInstanceInfo instanceInfo, int nParams, const char* channelIOStr, int nPresets,
                 const char* effectName, const char* productName, const char* mfrName, int vendorVersion, int uniqueID,
                 int mfrID, int latency, bool plugDoesMidi, bool plugDoesChunks, bool plugIsInst)
    : IPlugBase(instanceInfo, nParams, channelIOStr, nPresets, effectName, productName, mfrName, vendorVersion,
                uniqueID, mfrID, latency, plugDoesMidi, plugDoesChunks, plugIsInst),
      mNotifier(nParams)
{
}

IPlugAU::~IPlugAU() = default;

// The outermost catch for everything the entry dispatches. Lock guards further down have been
// unwound by the time it returns, so a failure does not leave the plug-in mutex held.
ComponentResult IPlugAU::IPlugAUEntry(ComponentParameters* params, void* plug)
{
  try
  {
    return IPlugAUDispatch::Entry(params, plug);
  }
  catch (...)
  {
    return kAUErr_Internal;
  }
}

// The Carbon view component: opened and closed, nothing else (the panel comes through the
// Cocoa view factory).
ComponentResult IPlugAU::IPlugAUCarbonViewEntry(ComponentParameters* params, void* /*view*/)
{
  try
  {
    if (!params) return kAUErr_BadParam;
    switch (params->what)
    {
      case kComponentOpenSelect:
      case kComponentCloseSelect:
        return noErr;
      default:
        return kAUErr_BadSelector;
    }
  }
  catch (...)
  {
    return kAUErr_Internal;
  }
}

// First of the three events of an edit: begin, any number of value changes, end. Each is posted to
// the notifier under the mutex, which is taken here because these calls do not come through the
// dispatcher.
void IPlugAU::BeginInformHostOfParamChange(int paramIdx)
{
  WDL_MutexLock lock(&mMutex);
  mNotifier.Post(kAUEvent_BeginParameterChangeGesture, paramIdx);
}

// The event names only the parameter. The normalized value is dropped, so the parameter must
// already hold the new value when a listener comes to read it.
void IPlugAU::InformHostOfParamChange(int paramIdx, double /*normalizedValue*/)
{
  WDL_MutexLock lock(&mMutex);
  mNotifier.Post(kAUEvent_ParameterValueChange, paramIdx);
}

// Closes what BeginInformHostOfParamChange opened, for the same parameter index.
void IPlugAU::EndInformHostOfParamChange(int paramIdx)
{
  WDL_MutexLock lock(&mMutex);
  mNotifier.Post(kAUEvent_EndParameterChangeGesture, paramIdx);
}

void IPlugAU::SetBlockSize(int blockSize) { IPlugBase::SetBlockSize(blockSize); }

ComponentResult IPlugAU::GetState(ByteChunk* dictionary)
{
  if (!dictionary) return kAUErr_BadParam;
  // The property table calls this with the mutex already held, so the lock must be re-entrant;
  // taking it here also covers a direct caller.
  WDL_MutexLock lock(&mMutex);
  AUStateDict state;
  state.SetNumber("version", static_cast<uint32_t>(GetEffectVersion()));
  state.SetNumber("type", kAUType_MusicDevice);
  state.SetNumber("subtype", static_cast<uint32_t>(GetUniqueID()));
  state.SetNumber("manufacturer", static_cast<uint32_t>(GetMfrID()));
  state.SetString("name", GetPresetName(GetCurrentPresetIdx()));
  ByteChunk chunk;
  // When SerializeState returns false the entry is left out, and SetState will refuse such a
  // dictionary with kAUErr_InvalidFile, because it requires every key written here.
  if (SerializeState(&chunk)) state.SetData("data", chunk.GetBytes(), chunk.Size());
  std::vector<uint8_t> bytes;
  state.Encode(&bytes);
  if (dictionary->PutBytes(bytes.data(), static_cast<int>(bytes.size())) <= 0) return kAUErr_NoMemory;
  return noErr;
}

// Everything that can be checked is checked before the first change: decoding, presence of all
// keys, identity, then the chunk itself. Up to the RestorePreset call a refusal leaves the plug-in
// exactly as it was.
ComponentResult IPlugAU::SetState(const ByteChunk& dictionary)
{
  WDL_MutexLock lock(&mMutex);
  AUStateDict state;
  // Bytes that are no dictionary at all give kAUErr_InvalidPropertyValue; a readable dictionary
  // with a missing key or another plug-in's IDs gives kAUErr_InvalidFile.
  if (!state.Decode(dictionary.GetBytes(), static_cast<size_t>(dictionary.Size()))) return kAUErr_InvalidPropertyValue;
  uint32_t version = 0, type = 0, subtype = 0, manufacturer = 0;
  std::string name;
  std::vector<uint8_t> data;
  // The version has to be present, but its value is not compared with anything, so a state saved
  // under a different version is still tried.
  if (!state.GetNumber("version", &version) || !state.GetNumber("type", &type) ||
      !state.GetNumber("subtype", &subtype) || !state.GetNumber("manufacturer", &manufacturer) ||
      !state.GetString("name", &name) || !state.GetData("data", &data))
    return kAUErr_InvalidFile;
  if (type != kAUType_MusicDevice || subtype != static_cast<uint32_t>(GetUniqueID()) ||
      manufacturer != static_cast<uint32_t>(GetMfrID()))
    return kAUErr_InvalidFile;

  ByteChunk chunk;
  if (chunk.PutBytes(data.data(), static_cast<int>(data.size())) != static_cast<int>(data.size()))
    return kAUErr_NoMemory;
  // A chunk the reader would refuse is refused before the preset changes.
  if (!CanUnserializeState(chunk, 0)) return kAUErr_InvalidPropertyValue;
  // The preset is selected first and the saved data laid over it. In the reverse order, restoring
  // the preset would replace the values just loaded.
  RestorePreset(name.c_str());  // no preset of that name: nothing happens
  // A negative position means the read failed. The controls are redrawn in either case, because
  // the preset and part of the values may already have changed.
  const int end = UnserializeState(&chunk, 0);
  RedrawParamControls();
  return end < 0 ? kAUErr_InvalidPropertyValue : noErr;
}
