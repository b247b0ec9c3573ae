// The host interface of the component, as a plain C ABI shared by the component and its hosts:
// the entry point's parameter block and selectors, properties and scopes, buffers and time
// stamps, status codes, the per-instance storage and the parameter-change notification.
// Every number here is our own choice; what matters is that host and component agree.
#pragma once

#include <cstdint>

extern "C" {

typedef int32_t OSStatus;
typedef OSStatus ComponentResult;
typedef double Float64;
typedef float Float32;
typedef uint32_t UInt32;
typedef int32_t SInt32;

// ---- status codes -------------------------------------------------------------------------
enum : OSStatus
{
  noErr = 0,
  kAUErr_BadSelector = -1001,  // the entry does not know the selector
  kAUErr_BadParam = -1002,     // a null pointer or a malformed argument
  kAUErr_InvalidProperty = -1003,
  kAUErr_InvalidScope = -1004,
  kAUErr_InvalidElement = -1005,
  kAUErr_InvalidParameter = -1006,  // parameter index outside the list
  kAUErr_InvalidPropertyValue = -1007,
  kAUErr_PropertyNotWritable = -1008,
  kAUErr_PropertyNotReadable = -1009,
  kAUErr_FormatNotSupported = -1010,
  kAUErr_TooManyFrames = -1011,  // a render of more frames than the maximum
  kAUErr_Uninitialized = -1012,
  kAUErr_FailedInitialization = -1013,
  kAUErr_NoMemory = -1014,
  kAUErr_Internal = -1015,     // something failed inside the component (never thrown out)
  kAUErr_InvalidFile = -1016,  // a state dictionary that does not belong to this component
  kAUErr_NoInstance = -1017,   // a call on an instance that was never opened
  kAUErr_Initialized = -1018   // a property that sizes the render buffers, set while initialised
};

// ---- four-character codes -------------------------------------------------------------------
// First character in the most significant byte.
#define AU_FOURCC(a, b, c, d) \
  ((uint32_t)(uint8_t)(a) << 24 | (uint32_t)(uint8_t)(b) << 16 | (uint32_t)(uint8_t)(c) << 8 | (uint32_t)(uint8_t)(d))
enum : uint32_t
{
  kAUType_MusicDevice = AU_FOURCC('a', 'u', 'm', 'u')
};

// ---- the component instance (the Component Manager's record) ------------------------------
struct AudioUnitEvent;
typedef void (*AUEventListenerProc)(void* refCon, const AudioUnitEvent* event);

// One per opened instance, owned by the host. The component keeps its object in `storage`;
// the host's parameter listener is called for every parameter-change notification.
struct ComponentInstanceRecord
{
  void* storage;
  AUEventListenerProc listener;
  void* listenerRefCon;
};
typedef ComponentInstanceRecord* ComponentInstance;
typedef ComponentInstance AudioUnit;

void* GetComponentInstanceStorage(ComponentInstance instance);
void SetComponentInstanceStorage(ComponentInstance instance, void* storage);

// ---- the entry point --------------------------------------------------------------------------
// params[] hold the selector's arguments in the order listed with each selector.
enum
{
  kComponentParamsMax = 8
};
struct ComponentParameters
{
  int16_t what;  // selector
  int16_t paramCount;
  intptr_t params[kComponentParamsMax];
};
typedef ComponentResult (*ComponentEntryProc)(ComponentParameters* params, void* storage);

enum : int16_t
{
  // Component Manager selectors
  kComponentOpenSelect = -1,                // (ComponentInstance)
  kComponentCloseSelect = -2,               // (ComponentInstance)
  kComponentVersionSelect = -4,             // () -> result is the version number
                                            // Audio Unit selectors
  kAudioUnitInitializeSelect = 1,           // ()
  kAudioUnitUninitializeSelect = 2,         // ()
  kAudioUnitGetPropertyInfoSelect = 3,      // (propID, scope, element, UInt32* outSize, bool* outWritable)
  kAudioUnitGetPropertySelect = 4,          // (propID, scope, element, void* data, UInt32* ioSize)
  kAudioUnitSetPropertySelect = 5,          // (propID, scope, element, const void* data, UInt32 size)
  kAudioUnitGetParameterSelect = 6,         // (paramID, scope, element, Float32* outValue)
  kAudioUnitSetParameterSelect = 7,         // (paramID, scope, element, Float32 value as bits, UInt32 offset)
  kAudioUnitResetSelect = 9,                // (scope, element)
  kAudioUnitRenderSelect = 14,              // (UInt32* ioActionFlags, const AudioTimeStamp*, UInt32 bus,
                                            //  UInt32 nFrames, AudioBufferList* ioData)
  kAudioUnitScheduleParametersSelect = 17,  // (const AudioUnitParameterEvent* events, UInt32 count)
  kMusicDeviceMIDIEventSelect = 0x101,      // (UInt32 status, UInt32 data1, UInt32 data2, UInt32 offset)
  kMusicDeviceStartNoteSelect = 0x105,      // (ignored arguments)
  kMusicDeviceStopNoteSelect = 0x106        // (ignored arguments)
};

// ---- scopes and properties --------------------------------------------------------------------
enum : UInt32
{
  kAUScope_Global = 0,
  kAUScope_Input = 1,
  kAUScope_Output = 2
};

enum : UInt32
{
  kAUProp_ClassInfo = 0,               // state dictionary bytes (see AUStateDict.h)
  kAUProp_StreamFormat = 8,            // AudioStreamBasicDescription, output scope
  kAUProp_ElementCount = 11,           // UInt32: output buses (1), input buses (0)
  kAUProp_Latency = 12,                // Float64 seconds
  kAUProp_SupportedNumChannels = 13,   // AUChannelInfo[] ("0-2": 0 inputs, 2 outputs)
  kAUProp_MaximumFramesPerSlice = 14,  // UInt32
  kAUProp_ParameterList = 3,           // UInt32[] parameter ids
  kAUProp_ParameterInfo = 4,           // AudioUnitParameterInfo, element = parameter id
  kAUProp_FastDispatch = 5,            // void* proc, element = selector
  kAUProp_SampleRate = 2,              // Float64
  kAUProp_BypassEffect = 21,           // UInt32 0 or 1
  kAUProp_FactoryPresets = 24,         // AUPresetList
  kAUProp_CurrentPreset = 28,          // AUPreset (name ignored on set)
  kAUProp_PresentPreset = 36,          // AUPreset
  kAUProp_OfflineRender = 37,          // UInt32 0 or 1: the host renders offline
  kAUProp_TailTime = 20,               // Float64 seconds
  kAUProp_CocoaUI = 31,                // AUCocoaViewInfo
  kAUProp_ParameterValueName = 60,     // AUParameterValueName, element = parameter id
  kAUProp_ComponentIdentity = 1000     // AUComponentIdentity
};

struct AudioStreamBasicDescription
{
  Float64 mSampleRate;
  UInt32 mFormatID;          // kAUFormat_LinearPCM
  UInt32 mFormatFlags;       // kAUFormatFlags_Float32NonInterleaved
  UInt32 mBytesPerFrame;     // 4 (one channel per buffer)
  UInt32 mChannelsPerFrame;  // 2
  UInt32 mBitsPerChannel;    // 32
};
enum : UInt32
{
  kAUFormat_LinearPCM = AU_FOURCC('l', 'p', 'c', 'm'),
  kAUFormatFlags_Float32NonInterleaved = 1
};

struct AUChannelInfo
{
  int16_t inChannels;
  int16_t outChannels;
};

enum
{
  kAUParamNameLength = 52,
  kAUParamLabelLength = 16,
  kAUParamValueNameLength = 32
};
enum : UInt32
{
  kAUParamFlag_Readable = 1u << 0,
  kAUParamFlag_Writable = 1u << 1,
  kAUParamFlag_HasValueNames = 1u << 2,  // ParameterValueName gives display texts
  kAUParamFlag_IsBoolean = 1u << 3,
  kAUParamFlag_IsInteger = 1u << 4
};
struct AudioUnitParameterInfo
{
  char name[kAUParamNameLength];
  char unitName[kAUParamLabelLength];
  UInt32 flags;
  Float32 minValue;
  Float32 maxValue;
  Float32 defaultValue;
  Float32 step;
  UInt32 displayPrecision;  // decimals shown
};

// Get: the host fills paramValue (real, not normalised); the component writes the text a
// user sees for it.
struct AUParameterValueName
{
  Float32 paramValue;
  char text[kAUParamValueNameLength];
};

enum
{
  kAUPresetNameLength = 64,
  kAUMaxPresets = 128
};
struct AUPreset
{
  SInt32 presetNumber;
  char presetName[kAUPresetNameLength];
};
struct AUPresetList
{
  UInt32 count;
  AUPreset presets[kAUMaxPresets];
};

struct AUComponentIdentity
{
  UInt32 type, subtype, manufacturer, version;
  char name[64];
  char manufacturerName[64];
};

// ---- buffers and render -------------------------------------------------------------------
struct AudioTimeStamp
{
  Float64 mSampleTime;
};
struct AudioBuffer
{
  UInt32 mNumberChannels;
  UInt32 mDataByteSize;
  void* mData;  // null: the component points it at a buffer of its own
};
enum
{
  kAUMaxBuffers = 2
};
struct AudioBufferList
{
  UInt32 mNumberBuffers;
  AudioBuffer mBuffers[kAUMaxBuffers];
};

// Fast-dispatch procedures, handed out through kAUProp_FastDispatch with the selector as element.
typedef OSStatus (*AURenderProc)(void* storage, UInt32* ioActionFlags, const AudioTimeStamp* timeStamp, UInt32 bus,
                                 UInt32 nFrames, AudioBufferList* ioData);
typedef OSStatus (*AUGetParameterProc)(void* storage, UInt32 paramID, UInt32 scope, UInt32 element, Float32* outValue);
typedef OSStatus (*AUSetParameterProc)(void* storage, UInt32 paramID, UInt32 scope, UInt32 element, Float32 value,
                                       UInt32 offset);
typedef OSStatus (*MusicDeviceMIDIEventProc)(void* storage, UInt32 status, UInt32 data1, UInt32 data2, UInt32 offset);

struct AudioUnitParameterEvent
{
  UInt32 paramID;
  UInt32 scope;
  UInt32 element;
  UInt32 eventType;  // kAUParamEvent_Immediate; ramped events are refused
  Float32 value;
  UInt32 offset;
};
enum : UInt32
{
  kAUParamEvent_Immediate = 1,
  kAUParamEvent_Ramped = 2
};

// ---- parameter-change notification ------------------------------------------------------------
enum : UInt32
{
  kAUEvent_ParameterValueChange = 0,  // the value changed; the listener reads it back
  kAUEvent_BeginParameterChangeGesture = 1,
  kAUEvent_EndParameterChangeGesture = 2
};
struct AudioUnitEvent
{
  UInt32 eventType;
  AudioUnit audioUnit;
  UInt32 paramID;
  UInt32 scope;
  UInt32 element;
};
// Delivers the event to the listener of the instance it names, synchronously, on the calling
// thread. A component calls it only from a thread that holds none of its own locks (the
// framework's delivery thread, iplug/IPlugNotifier.h), since the listener may take host locks.
OSStatus AUEventListenerNotify(void* listener, void* object, const AudioUnitEvent* event);

// ---- the Cocoa view factory ------------------------------------------------------------------
class AUCocoaUIBase;
typedef AUCocoaUIBase* (*AUCocoaClassAlloc)(const char* className);
struct AUCocoaViewInfo
{
  char bundleID[128];
  char className[64];
  AUCocoaClassAlloc alloc;  // makes an instance of the named class (the runtime's class lookup)
};

}  // extern "C"
