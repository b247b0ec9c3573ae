// One component instance, driven as a host drives it: every call is a parameter block handed to
// the component's entry (arguments in the order the selector lists them), or a call of one of
// the fast-dispatch procedures the component handed out at open. Calls may come from any
// thread; the parameter listener runs on whichever thread the component notifies from (its
// delivery thread).
#include <algorithm>
#include <chrono>
#include <cstring>
#include <thread>

#include "au/AUCocoaUIBase.h"
#include "au/ComponentCall.h"
#include "host/Host.h"

namespace orvhost
{

namespace
{

// Turns typed calls into the integer argument lists the component's entry takes, and keeps the
// state that outlives a call: the component's storage, its fast procedures, the running sample
// time and the two listeners. Open must succeed first, since it obtains the storage that later
// calls pass and the destructor closes. Property helpers go through GetProperty and SetProperty,
// and these through Call; the fast methods bypass Call and pass the storage directly. Events come
// back through OnEvent, which counts its calls under mListenerLock so that a thread replacing a
// listener can wait for the running one.
template <typename T>
intptr_t Arg(T* pointer)
{
  return reinterpret_cast<intptr_t>(pointer);
}

intptr_t FloatBits(Float32 value)
{
  // The bit pattern travels, not the number: 1.0f becomes 0x3F800000, whereas a plain conversion
  // to an integer would turn 0.5f into 0. Going through uint32_t keeps the upper half of a 64-bit
  // argument zero.
  uint32_t bits;
  std::memcpy(&bits, &value, sizeof bits);
  return static_cast<intptr_t>(bits);
}

AudioBufferList StereoBuffers(UInt32 nFrames, float* left, float* right)
{
  // One mono buffer per channel, with sizes in bytes: 512 frames give 2048 bytes each. The list
  // borrows the caller's sample memory, so it must not outlive the call it is built for.
  AudioBufferList list{};
  list.mNumberBuffers = 2;
  list.mBuffers[0] = {1, nFrames * static_cast<UInt32>(sizeof(float)), left};
  list.mBuffers[1] = {1, nFrames * static_cast<UInt32>(sizeof(float)), right};
  return list;
}

}  // namespace

std::unique_ptr<Instance> Instance::Open(const Bundle& bundle, OSStatus* status)
{
  // This is the status reported when the bundle has no entry and nothing was called.
  OSStatus result = kAUErr_BadParam;
  std::unique_ptr<Instance> instance;
  if (bundle.Entry())
  {
    instance.reset(new Instance);
    instance->mEntry = bundle.Entry();
    // The record must be complete before the open call, which hands it to the component. It holds
    // the Instance's bare address, so the object has to stay where it was allocated.
    instance->mRecord.listener = &Instance::OnEvent;
    instance->mRecord.listenerRefCon = instance.get();
    result = instance->Call(kComponentOpenSelect, {Arg(instance->Handle())});
    // Success without storage counts as failure, because later calls would have no instance to
    // name.
    if (result == noErr && !instance->mRecord.storage) result = kAUErr_NoInstance;
    if (result != noErr)
    {
      instance->mRecord.storage = nullptr;  // nothing to close
      instance.reset();
    }
  }
  if (status) *status = result;
  if (!instance) return nullptr;

  // The selector goes in the element argument to say which procedure is wanted. A refusal is not
  // an error: that pointer is left unset, and the matching fast method answers kAUErr_BadSelector.
  void* proc = nullptr;
  UInt32 size = sizeof proc;
  if (instance->GetProperty(kAUProp_FastDispatch, kAUScope_Global, kAudioUnitRenderSelect, &proc, &size) == noErr)
    instance->mFastRender = reinterpret_cast<AURenderProc>(proc);
  // Both are reset before each query because the previous one may have written to them; size tells
  // the component how much room it has.
  proc = nullptr;
  size = sizeof proc;
  if (instance->GetProperty(kAUProp_FastDispatch, kAUScope_Global, kAudioUnitGetParameterSelect, &proc, &size) == noErr)
    instance->mFastGetParameter = reinterpret_cast<AUGetParameterProc>(proc);
  proc = nullptr;
  size = sizeof proc;
  if (instance->GetProperty(kAUProp_FastDispatch, kAUScope_Global, kAudioUnitSetParameterSelect, &proc, &size) == noErr)
    instance->mFastSetParameter = reinterpret_cast<AUSetParameterProc>(proc);
  return instance;
}

Instance::~Instance()
{
  // Without storage there was no successful open, so no close is due.
  if (mRecord.storage) Call(kComponentCloseSelect, {Arg(Handle())});
}

OSStatus Instance::Call(int16_t selector, std::initializer_list<ComponentArg> args)
{
  // The storage is read anew for each call, so calls after open carry what open left in the
  // record.
  return CallComponent(mEntry, mRecord.storage, selector, args);
}

OSStatus Instance::Initialize() { return Call(kAudioUnitInitializeSelect); }

OSStatus Instance::Uninitialize() { return Call(kAudioUnitUninitializeSelect); }

OSStatus Instance::Reset() { return Call(kAudioUnitResetSelect, {kAUScope_Global, 0}); }

// The result here is the version number itself, not a status, so it must not be tested against
// noErr.
int32_t Instance::Version() { return Call(kComponentVersionSelect); }

OSStatus Instance::GetPropertyInfo(UInt32 propID, UInt32 scope, UInt32 element, UInt32* size, bool* writable)
{
  return Call(kAudioUnitGetPropertyInfoSelect, {propID, scope, element, Arg(size), Arg(writable)});
}

OSStatus Instance::GetProperty(UInt32 propID, UInt32 scope, UInt32 element, void* data, UInt32* size)
{
  return Call(kAudioUnitGetPropertySelect, {propID, scope, element, Arg(data), Arg(size)});
}

OSStatus Instance::SetProperty(UInt32 propID, UInt32 scope, UInt32 element, const void* data, UInt32 size)
{
  return Call(kAudioUnitSetPropertySelect, {propID, scope, element, Arg(data), size});
}

OSStatus Instance::SetSampleRate(double sampleRate)
{
  // Property data is passed by address with its size, so the value needs a variable of exactly the
  // property's type.
  const Float64 rate = sampleRate;
  return SetProperty(kAUProp_SampleRate, kAUScope_Output, 0, &rate, sizeof rate);
}

OSStatus Instance::SetMaxFrames(UInt32 frames)
{
  return SetProperty(kAUProp_MaximumFramesPerSlice, kAUScope_Global, 0, &frames, sizeof frames);
}

OSStatus Instance::SetStreamFormat(double sampleRate)
{
  AudioStreamBasicDescription format{};
  format.mSampleRate = sampleRate;
  format.mFormatID = kAUFormat_LinearPCM;
  format.mFormatFlags = kAUFormatFlags_Float32NonInterleaved;
  // Non-interleaved: each buffer holds one channel, so a frame within a buffer is one Float32, 4
  // bytes, although there are two channels.
  format.mBytesPerFrame = sizeof(Float32);
  format.mChannelsPerFrame = 2;
  format.mBitsPerChannel = 32;
  return SetProperty(kAUProp_StreamFormat, kAUScope_Output, 0, &format, sizeof format);
}

OSStatus Instance::SetBypass(bool bypass)
{
  // Widened to UInt32 because the property is passed as four bytes; the address and size of the
  // bool itself would describe something else.
  const UInt32 value = bypass ? 1 : 0;
  return SetProperty(kAUProp_BypassEffect, kAUScope_Global, 0, &value, sizeof value);
}

OSStatus Instance::SetOfflineRender(bool offline)
{
  const UInt32 value = offline ? 1 : 0;
  return SetProperty(kAUProp_OfflineRender, kAUScope_Global, 0, &value, sizeof value);
}

OSStatus Instance::GetIdentity(AUComponentIdentity* identity)
{
  UInt32 size = sizeof *identity;
  return GetProperty(kAUProp_ComponentIdentity, kAUScope_Global, 0, identity, &size);
}

OSStatus Instance::GetParameter(UInt32 paramID, Float32* value)
{
  return Call(kAudioUnitGetParameterSelect, {paramID, kAUScope_Global, 0, Arg(value)});
}

OSStatus Instance::SetParameter(UInt32 paramID, Float32 value, UInt32 offset)
{
  // The value shares a list of integers with the others, hence FloatBits; SetParameterFast passes
  // a real Float32 instead.
  return Call(kAudioUnitSetParameterSelect, {paramID, kAUScope_Global, 0, FloatBits(value), offset});
}

OSStatus Instance::GetParameterInfo(UInt32 paramID, AudioUnitParameterInfo* info)
{
  // For parameter properties the element argument carries the parameter ID.
  UInt32 size = sizeof *info;
  return GetProperty(kAUProp_ParameterInfo, kAUScope_Global, paramID, info, &size);
}

OSStatus Instance::GetParameterValueName(UInt32 paramID, Float32 value, std::string* text)
{
  // One structure goes both ways: paramValue is the question and text the answer.
  AUParameterValueName valueName{};
  valueName.paramValue = value;
  UInt32 size = sizeof valueName;
  const OSStatus status = GetProperty(kAUProp_ParameterValueName, kAUScope_Global, paramID, &valueName, &size);
  // The length is bounded by the array, so a text that fills it without a terminating zero is
  // still read within bounds. On failure the caller's string is left as it was.
  if (status == noErr && text) text->assign(valueName.text, strnlen(valueName.text, sizeof valueName.text));
  return status;
}

OSStatus Instance::GetParameterList(std::vector<UInt32>* ids)
{
  // Two steps, size first and then data. The list is empty after any failure, so no stale IDs
  // remain from an earlier call.
  ids->clear();
  UInt32 size = 0;
  bool writable = false;
  OSStatus status = GetPropertyInfo(kAUProp_ParameterList, kAUScope_Global, 0, &size, &writable);
  if (status != noErr) return status;
  if (size % sizeof(UInt32) != 0) return kAUErr_Internal;
  // Bytes to IDs: a size of 12 makes room for 3.
  ids->resize(size / sizeof(UInt32));
  // No parameters is a valid answer, and it spares a call with no buffer to fill.
  if (ids->empty()) return noErr;
  status = GetProperty(kAUProp_ParameterList, kAUScope_Global, 0, ids->data(), &size);
  // The second call may rewrite size, so the list is cut to what was delivered rather than what
  // was announced.
  ids->resize(status == noErr ? size / sizeof(UInt32) : 0);
  return status;
}

OSStatus Instance::GetFactoryPresets(std::vector<std::string>* names)
{
  names->clear();
  std::unique_ptr<AUPresetList> list(new AUPresetList{});
  UInt32 size = sizeof(AUPresetList);
  const OSStatus status = GetProperty(kAUProp_FactoryPresets, kAUScope_Global, 0, list.get(), &size);
  if (status != noErr) return status;
  // The count comes from the component, so it is capped at the table's length before it is used as
  // a loop bound.
  const UInt32 count = list->count < kAUMaxPresets ? list->count : static_cast<UInt32>(kAUMaxPresets);
  for (UInt32 i = 0; i < count; ++i)
    names->emplace_back(list->presets[i].presetName, strnlen(list->presets[i].presetName, kAUPresetNameLength));
  return noErr;
}

OSStatus Instance::SelectPreset(int32_t number)
{
  // The number alone makes the choice; the name goes out empty.
  AUPreset preset{};
  preset.presetNumber = number;
  return SetProperty(kAUProp_CurrentPreset, kAUScope_Global, 0, &preset, sizeof preset);
}

OSStatus Instance::SelectPresentPreset(int32_t number)
{
  AUPreset preset{};
  preset.presetNumber = number;
  return SetProperty(kAUProp_PresentPreset, kAUScope_Global, 0, &preset, sizeof preset);
}

OSStatus Instance::GetPresentPreset(int32_t* number, std::string* name)
{
  AUPreset preset{};
  UInt32 size = sizeof preset;
  const OSStatus status = GetProperty(kAUProp_PresentPreset, kAUScope_Global, 0, &preset, &size);
  if (status != noErr) return status;
  if (number) *number = preset.presetNumber;
  if (name) name->assign(preset.presetName, strnlen(preset.presetName, kAUPresetNameLength));
  return noErr;
}

OSStatus Instance::GetClassInfo(std::vector<uint8_t>* dictionary)
{
  dictionary->clear();
  UInt32 size = 0;
  bool writable = false;
  OSStatus status = GetPropertyInfo(kAUProp_ClassInfo, kAUScope_Global, 0, &size, &writable);
  if (status != noErr) return status;
  dictionary->resize(size);
  status = GetProperty(kAUProp_ClassInfo, kAUScope_Global, 0, dictionary->data(), &size);
  // The bytes are kept if the call succeeded and the reported size fits the buffer; otherwise the
  // dictionary is left empty.
  dictionary->resize(status == noErr && size <= dictionary->size() ? size : 0);
  return status;
}

OSStatus Instance::SetClassInfo(const std::vector<uint8_t>& dictionary)
{
  return SetProperty(kAUProp_ClassInfo, kAUScope_Global, 0, dictionary.data(), static_cast<UInt32>(dictionary.size()));
}

OSStatus Instance::MidiEvent(uint8_t status, uint8_t data1, uint8_t data2, UInt32 offset)
{
  // The offset counts frames from the start of the next block rendered, so events for a block are
  // sent before its render call.
  return Call(kMusicDeviceMIDIEventSelect, {status, data1, data2, offset});
}

OSStatus Instance::Render(UInt32 nFrames, float* left, float* right)
{
  AudioBufferList buffers = StereoBuffers(nFrames, left, right);
  UInt32 flags = 0;
  const AudioTimeStamp timeStamp{mSampleTime};
  const OSStatus status = Call(kAudioUnitRenderSelect, {Arg(&flags), Arg(&timeStamp), 0, nFrames, Arg(&buffers)});
  // Time moves on after a successful block: one of 512 frames at time t makes the next start at t
  // + 512. A failed block leaves the time alone, so the next attempt carries the same stamp.
  // RenderFast advances the same counter, so the two can be mixed.
  if (status == noErr) mSampleTime += nFrames;
  return status;
}

OSStatus Instance::RenderFast(UInt32 nFrames, float* left, float* right)
{
  if (!mFastRender) return kAUErr_BadSelector;
  AudioBufferList buffers = StereoBuffers(nFrames, left, right);
  UInt32 flags = 0;
  const AudioTimeStamp timeStamp{mSampleTime};
  const OSStatus status = mFastRender(mRecord.storage, &flags, &timeStamp, 0, nFrames, &buffers);
  if (status == noErr) mSampleTime += nFrames;
  return status;
}

OSStatus Instance::GetParameterFast(UInt32 paramID, Float32* value)
{
  if (!mFastGetParameter) return kAUErr_BadSelector;
  return mFastGetParameter(mRecord.storage, paramID, kAUScope_Global, 0, value);
}

OSStatus Instance::SetParameterFast(UInt32 paramID, Float32 value)
{
  if (!mFastSetParameter) return kAUErr_BadSelector;
  // The trailing 0 is the sample offset: the fast path sets the value at the start of the block,
  // while SetParameter lets the caller place it.
  return mFastSetParameter(mRecord.storage, paramID, kAUScope_Global, 0, value, 0);
}

// A listener is called outside mListenerLock (it may set listeners, or take any lock of the
// host's own), from a shared copy, so that replacing it during its call leaves the call
// running. A host thread that replaces it waits for the call in progress; the delivery thread
// itself (a listener setting listeners) does not, as it would wait for its own call.
void Instance::WaitForListenerCall(std::unique_lock<std::mutex>& lock)
{
  // The caller holds the lock, so the counts and the thread ID belong together. Equal counts mean
  // no call is running.
  if (mCallsBegun == mCallsEnded || mCallingThread == std::this_thread::get_id()) return;
  // The count is fixed before waiting: with 5 begun and 4 ended, the wait is over once 5 have
  // ended. A sixth call may already be running by then, but it reads the new listener, so it need
  // not be waited for.
  const uint64_t inProgress = mCallsBegun;
  mListenerIdle.wait(lock, [&] { return mCallsEnded >= inProgress; });
}

template <class Listener>
void Instance::ReplaceListener(std::shared_ptr<const Listener>* slot, Listener listener)
{
  // Declared before the lock so that it is destroyed after it: the old listener's destructor may
  // run code that needs mListenerLock. An empty function leaves this null, which switches
  // notification off.
  std::shared_ptr<const Listener> next;
  if (listener) next = std::make_shared<const Listener>(std::move(listener));
  std::unique_lock<std::mutex> lock(mListenerLock);
  slot->swap(next);  // `next` now holds the old listener, destroyed once the lock is released
  WaitForListenerCall(lock);
}

void Instance::SetParameterListener(std::function<void(UInt32 paramID)> listener)
{
  // When this returns on a host thread, the old listener is no longer running and what it captured
  // may be destroyed. The caller must not hold a lock that the listener takes, or each would wait
  // for the other.
  ReplaceListener(&mListener, std::move(listener));
}

void Instance::SetEventListener(std::function<void(UInt32, UInt32)> listener)
{
  // This listener hears events of every type, and before the parameter listener does.
  ReplaceListener(&mEventListener, std::move(listener));
}

void Instance::OnEvent(void* refCon, const AudioUnitEvent* event)
{
  Instance* instance = static_cast<Instance*>(refCon);
  if (!instance || !event) return;
  const UInt32 type = event->eventType, paramID = event->paramID;
  // Marks the call as in progress for its whole length, however it ends. The component
  // delivers from one thread, one call at a time, so calls never nest.
  struct Call
  {
    Instance& instance;
    explicit Call(Instance& in) : instance(in)
    {
      std::lock_guard<std::mutex> lock(instance.mListenerLock);
      // Count and thread ID change under one lock, so a replacing thread never sees one without
      // the other.
      ++instance.mCallsBegun;
      instance.mCallingThread = std::this_thread::get_id();
    }
    ~Call()
    {
      // A destructor does this so that a listener leaving by an exception still counts as ended;
      // otherwise a waiting thread would never wake.
      std::lock_guard<std::mutex> lock(instance.mListenerLock);
      ++instance.mCallsEnded;
      // The default ID matches no running thread, so this thread waits like any other if it sets a
      // listener outside a call.
      instance.mCallingThread = std::thread::id();
      instance.mListenerIdle.notify_all();
    }
  } call(*instance);
  // Each read just before its call: an event listener that sets the parameter listener decides
  // who is told the same event next.
  auto current = [instance](const auto& listener) {
    std::lock_guard<std::mutex> lock(instance->mListenerLock);
    return listener;
  };
  // The copy lives until the end of this statement, before the call is counted as ended, so a
  // thread that waited holds the last reference to the old listener.
  if (auto eventListener = current(instance->mEventListener)) (*eventListener)(type, paramID);
  if (type != kAUEvent_ParameterValueChange) return;
  if (auto listener = current(instance->mListener)) (*listener)(paramID);
}

ParameterLog::ParameterLog(Instance& instance) : mInstance(instance)
{
  // Takes the place of any parameter listener already set. The lambda keeps this object's address,
  // so the log must not move, and the instance must outlive it.
  mInstance.SetParameterListener([this](UInt32 id) {
    std::lock_guard<std::mutex> lock(mLock);
    mSeen.push_back(id);
    mTold.notify_all();
  });
}

// The replacement waits for a notification in progress, so the lambda cannot touch the log's
// members after they are gone. No earlier listener is put back.
ParameterLog::~ParameterLog() { mInstance.SetParameterListener(nullptr); }

std::vector<UInt32> ParameterLog::Seen() const
{
  std::lock_guard<std::mutex> lock(mLock);
  // A copy, in order of arrival and with repeats, so the caller can read it while further
  // notifications come in.
  return mSeen;
}

void ParameterLog::Clear()
{
  std::lock_guard<std::mutex> lock(mLock);
  // WaitFor searches everything logged so far, so clear before an action whose own notification is
  // to be awaited; an older entry would satisfy the wait at once.
  mSeen.clear();
}

bool ParameterLog::WaitFor(UInt32 id, double seconds) const
{
  std::unique_lock<std::mutex> lock(mLock);
  // The condition is tested before waiting and again at the timeout, so an ID already logged
  // returns true immediately, and zero seconds makes this a plain check.
  return mTold.wait_for(lock, std::chrono::duration<double>(seconds),
                        [&] { return std::find(mSeen.begin(), mSeen.end(), id) != mSeen.end(); });
}

void* Instance::OpenCocoaView(std::string* description, unsigned* interfaceVersion)
{
  AUCocoaViewInfo info{};
  UInt32 size = sizeof info;
  if (GetProperty(kAUProp_CocoaUI, kAUScope_Global, 0, &info, &size) != noErr || !info.alloc) return nullptr;
  // The name comes from the component and is about to be read as a C string, so its end is forced.
  info.className[sizeof info.className - 1] = '\0';
  AUCocoaUIBase* factory = info.alloc(info.className);
  if (!factory) return nullptr;
  if (description)
  {
    // Copied while the factory exists, as it is deleted below; a null description becomes an empty
    // string.
    const char* text = factory->description();
    description->assign(text ? text : "");
  }
  if (interfaceVersion) *interfaceVersion = factory->interfaceVersion();
  void* view = factory->uiViewForAudioUnit(Handle(), 0, 0);
  delete factory;
  return view;
}

bool CheckRegistration(const Bundle& bundle, Instance& instance, std::string* why)
{
  auto disagree = [why](const std::string& message) {
    if (why) *why = message;
    return false;
  };
  AUComponentIdentity identity{};
  const OSStatus status = instance.GetIdentity(&identity);
  if (status != noErr) return disagree("the component reports no identity (status " + std::to_string(status) + ")");
  // Both names are joined as C strings further down, so they are terminated first, whatever the
  // component wrote.
  identity.name[sizeof identity.name - 1] = '\0';
  identity.manufacturerName[sizeof identity.manufacturerName - 1] = '\0';
  const Registration& reg = bundle.GetRegistration();
  if (reg.type != identity.type) return disagree("type differs from the component's");
  if (reg.subtype != identity.subtype) return disagree("subtype differs from the component's");
  if (reg.manufacturer != identity.manufacturer) return disagree("manufacturer differs from the component's");
  if (reg.version != identity.version) return disagree("version differs from the component's identity");
  // The selector's result is signed and the registered version unsigned; the cast compares them
  // bit for bit, so -1 matches 0xFFFFFFFF.
  if (static_cast<uint32_t>(instance.Version()) != reg.version)
    return disagree("version differs from the component's version selector");
  // Manufacturer "Maker" and name "Synth" must be registered as "Maker: Synth", exactly, including
  // case and the space.
  const std::string name = std::string(identity.manufacturerName) + ": " + identity.name;
  if (reg.name != name) return disagree("name \"" + reg.name + "\" differs from the component's \"" + name + "\"");
  return true;
}

}  // namespace orvhost
