// The host library: plays the part of a host application. It opens a component bundle, checks
// its registration against what the component reports, and drives the component only through
// its entry point and the procedures the component hands out. Tests and tools use it.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "au/AUComponent.h"
#include "au/ComponentCall.h"

namespace orvhost
{

// The component registration that ships in the bundle's Info.plist.
struct Registration
{
  std::string bundleID;
  std::string executable;
  uint32_t type = 0, subtype = 0, manufacturer = 0;  // four-character codes
  std::string name;                                  // "Maker: Name"
  uint32_t version = 0;
  std::string factoryFunction;
  std::string viewFactoryFunction;
};

// Reads the registration from the text of an Info.plist (a pure function, safe on any thread).
// False with a message for a malformed property list or a missing or mistyped entry.
bool ReadRegistration(const std::string& plist, Registration* registration, std::string* error);

// A loaded bundle. Every Instance must be closed before it; the library itself stays loaded in
// the process, as a host keeps plug-in code.
class Bundle
{
public:
  // Reads <path>/Contents/Info.plist, loads <path>/Contents/MacOS/<executable> and finds the two
  // entry points it names. Returns null with a message when any of that fails.
  static std::unique_ptr<Bundle> Open(const std::string& path, std::string* error);
  ~Bundle();

  const Registration& GetRegistration() const { return mRegistration; }
  const std::string& Path() const { return mPath; }
  ComponentEntryProc Entry() const { return mEntry; }
  ComponentEntryProc ViewEntry() const { return mViewEntry; }

private:
  Bundle() = default;
  std::string mPath;
  Registration mRegistration;
  void* mLibrary = nullptr;
  ComponentEntryProc mEntry = nullptr;
  ComponentEntryProc mViewEntry = nullptr;
};

// The bundle a build made, found next to the test or tool binary's build tree, or as given.
std::string DefaultBundlePath();

// One opened component instance. Every call goes through the entry point (or, for the Fast
// variants, through the procedures handed out by the FastDispatch property).
class Instance
{
public:
  // Opens an instance (the open selector). Null with *status set when the component refuses.
  static std::unique_ptr<Instance> Open(const Bundle& bundle, OSStatus* status = nullptr);
  ~Instance();  // the close selector
  Instance(const Instance&) = delete;
  Instance& operator=(const Instance&) = delete;

  // Raw entry call with up to eight arguments.
  OSStatus Call(int16_t selector, std::initializer_list<ComponentArg> args = {});

  OSStatus Initialize();
  OSStatus Uninitialize();
  OSStatus Reset();
  int32_t Version();

  OSStatus GetPropertyInfo(UInt32 propID, UInt32 scope, UInt32 element, UInt32* size, bool* writable);
  OSStatus GetProperty(UInt32 propID, UInt32 scope, UInt32 element, void* data, UInt32* size);
  OSStatus SetProperty(UInt32 propID, UInt32 scope, UInt32 element, const void* data, UInt32 size);

  OSStatus SetSampleRate(double sampleRate);
  OSStatus SetMaxFrames(UInt32 frames);
  OSStatus SetStreamFormat(double sampleRate);
  OSStatus SetBypass(bool bypass);
  // Tells the component that this host renders offline (into a file or buffer, at any pace), so
  // that its output may depend only on its input; settable at any time.
  OSStatus SetOfflineRender(bool offline);
  OSStatus GetIdentity(AUComponentIdentity* identity);

  OSStatus GetParameter(UInt32 paramID, Float32* value);
  OSStatus SetParameter(UInt32 paramID, Float32 value, UInt32 offset = 0);
  OSStatus GetParameterInfo(UInt32 paramID, AudioUnitParameterInfo* info);
  // The text a host shows for a value of the parameter (its display text or the number).
  OSStatus GetParameterValueName(UInt32 paramID, Float32 value, std::string* text);
  OSStatus GetParameterList(std::vector<UInt32>* ids);

  OSStatus GetFactoryPresets(std::vector<std::string>* names);
  OSStatus SelectPreset(int32_t number);         // current preset
  OSStatus SelectPresentPreset(int32_t number);  // present preset
  OSStatus GetPresentPreset(int32_t* number, std::string* name);

  OSStatus GetClassInfo(std::vector<uint8_t>* dictionary);
  OSStatus SetClassInfo(const std::vector<uint8_t>& dictionary);

  OSStatus MidiEvent(uint8_t status, uint8_t data1, uint8_t data2, UInt32 offset = 0);

  // Renders nFrames into the two channel buffers (either may be null: unconnected).
  OSStatus Render(UInt32 nFrames, float* left, float* right);
  // The same through the fast-dispatch procedures (no entry call, no plug-in mutex).
  OSStatus RenderFast(UInt32 nFrames, float* left, float* right);
  OSStatus GetParameterFast(UInt32 paramID, Float32* value);
  OSStatus SetParameterFast(UInt32 paramID, Float32 value);

  // Called with the parameter id for every change notification the component sends, on the
  // thread the component delivers from (its own delivery thread: a change made inside a render
  // is told after the render call has returned). Null clears it.
  //
  // Setting either listener on a host thread waits for a listener call in progress: once it
  // has returned, the old listener is never called again. A listener may set or clear either
  // listener (itself included) from inside its call: that returns at once and holds from the
  // next listener call on (the parameter listener is read after the event listener of the
  // same event has returned); the call in progress runs to its end. No lock of the library is
  // held during a listener call. A listener must not destroy its Instance: the component
  // refuses a close from inside a listener call (kAUErr_Internal) and goes on delivering.
  void SetParameterListener(std::function<void(UInt32 paramID)> listener);
  // Called for every notification: value changes and the begin and end of change gestures
  // (kAUEvent_...), with the parameter id; on the thread the component delivers from, before
  // the parameter listener. Set, cleared and called as the parameter listener is.
  void SetEventListener(std::function<void(UInt32 eventType, UInt32 paramID)> listener);

  // The Cocoa view factory: allocates the class the component names and asks it for a view.
  // Returns null when the component offers none or the factory returns nil.
  void* OpenCocoaView(std::string* description = nullptr, unsigned* interfaceVersion = nullptr);

  ComponentInstance Handle() { return &mRecord; }
  void* Storage() const { return mRecord.storage; }

private:
  Instance() = default;
  static void OnEvent(void* refCon, const AudioUnitEvent* event);

  ComponentEntryProc mEntry = nullptr;
  ComponentInstanceRecord mRecord{};
  void WaitForListenerCall(std::unique_lock<std::mutex>& lock);
  // Sets a listener (null clears it) and waits as SetParameterListener says.
  template <class Listener>
  void ReplaceListener(std::shared_ptr<const Listener>* slot, Listener listener);

  // The listeners are set on host threads and called on the component's delivery thread (one
  // call at a time): under mListenerLock, the listeners and the count of calls begun and ended.
  std::mutex mListenerLock;
  std::condition_variable mListenerIdle;  // a call has ended
  std::shared_ptr<const std::function<void(UInt32)>> mListener;
  std::shared_ptr<const std::function<void(UInt32, UInt32)>> mEventListener;
  uint64_t mCallsBegun = 0, mCallsEnded = 0;
  std::thread::id mCallingThread;  // of the call in progress
  double mSampleTime = 0.0;
  // The fast-dispatch procedures, asked for once at open (null when the component has none).
  AURenderProc mFastRender = nullptr;
  AUGetParameterProc mFastGetParameter = nullptr;
  AUSetParameterProc mFastSetParameter = nullptr;
};

// Records the parameter ids an instance's listener is told, for a caller on another thread.
// It becomes the instance's listener and detaches itself when destroyed, so it must not
// outlive the instance: declare it after it.
class ParameterLog
{
public:
  explicit ParameterLog(Instance& instance);
  ~ParameterLog();
  ParameterLog(const ParameterLog&) = delete;
  ParameterLog& operator=(const ParameterLog&) = delete;
  std::vector<UInt32> Seen() const;
  void Clear();
  // Waits until `id` has been told since the last Clear, at most `seconds` (a hang guard, not a
  // deadline a healthy component comes near); true when it has been.
  bool WaitFor(UInt32 id, double seconds = 20.0) const;

private:
  Instance& mInstance;
  mutable std::mutex mLock;
  mutable std::condition_variable mTold;
  std::vector<UInt32> mSeen;
};

// Checks that the bundle's registration agrees with what the opened component reports about
// itself (identity property and version selector): type, subtype, manufacturer, version, and
// the name "Maker: Name". False with the first disagreement in *why.
bool CheckRegistration(const Bundle& bundle, Instance& instance, std::string* why);

// A MIDI event at an absolute sample time.
struct TimedMidi
{
  uint64_t sample;
  uint8_t status, data1, data2;
};

// Plays timed MIDI through an instance in blocks, collecting the stereo output.
// Events are delivered at the start of their block with their offset inside it.
struct RenderResult
{
  std::vector<float> left, right;
  double renderCpuSeconds = 0.0;  // spent inside the render calls only
};
// With fast set, renders through the fast-dispatch procedure instead of the entry.
OSStatus RenderEvents(Instance& instance, const std::vector<TimedMidi>& events, uint64_t totalFrames, UInt32 blockSize,
                      RenderResult* result, bool fast = false);

// The same, handing the rendered audio to a sink instead of collecting it (for long renders), in
// pieces of whole blocks, about 4096 frames or one block when blocks are larger. The sink and
// the MIDI event calls run outside the CPU measurement; *renderCpuSeconds grows after each
// piece. A sink that returns false stops the render with kHostErr_SinkFailed.
enum : OSStatus
{
  kHostErr_SinkFailed = -2001
};
using BlockSink = std::function<bool(const float* left, const float* right, UInt32 nFrames)>;
OSStatus StreamEvents(Instance& instance, const std::vector<TimedMidi>& events, uint64_t totalFrames, UInt32 blockSize,
                      const BlockSink& sink, double* renderCpuSeconds, bool fast = false);

}  // namespace orvhost
