// IPlugAU: the Audio Unit flavour of the plug-in base. Its dispatcher IPlugAUEntry turns every
// host call through the component entry into calls on the plug-in, guarding each one first
// (instance exists, pointers valid, lifecycle state, values in range) and holding the plug-in
// mutex as the host-call contract says. No exception ever leaves the entry.
//
// Calling conventions of the entry (the ABI is in au/AUComponent.h):
// - params->paramCount is the number of arguments the caller filled; fewer than the selector
//   takes is refused (kAUErr_BadParam).
// - Open takes the ComponentInstance; every later call passes the instance's storage (the
//   plug-in object) as `storage`. A null storage is refused with kAUErr_NoInstance.
// - GetProperty: *ioSize is the room at data; it must hold the whole value, and is set to the
//   value's size. A null data only reports the size. SetProperty: size must be the value's size
//   (ClassInfo: any size). ParameterValueName is read and written through data.
// - The host's sample rate (property and stream format) must be finite, above 0 and at most
//   kMaxSampleRate; the maximum frames per slice 1 to kMaxFramesPerSlice. Anything else is
//   refused with kAUErr_InvalidPropertyValue (stream format: kAUErr_FormatNotSupported) and
//   changes nothing. The maximum frames and the stream format size the render buffers: while
//   the unit is initialised only their current values are accepted, others get
//   kAUErr_Initialized.
// - MIDI events: a status byte 0x80..0xFF, data bytes 0..0x7F and an offset below the maximum
//   frames per slice (it lies inside the next render), else kAUErr_BadParam and nothing is
//   queued. Bypass takes 0 or 1, and so does the offline-render flag (settable at any time,
//   also while initialised; the plug-in reads it as IsRenderingOffline()).
// - Render needs an initialised unit, at most the maximum frames, bus 0 and one or two buffers;
//   a buffer with null mData is pointed at the framework's scratch buffer. While bypassed the
//   plug-in renders into the framework's buffer and the host's buffers get zeros. Both render
//   paths hold the plug-in mutex for the whole call.
#pragma once

#include <atomic>

#include "au/AUComponent.h"
#include "iplug/IPlugBase.h"
#include "iplug/IPlugNotifier.h"

class IPlugAU : public IPlugBase
{
public:
  static constexpr UInt32 kMaxFramesPerSlice = 65536;
  static constexpr double kMaxSampleRate = 768000.0;

  IPlugAU(IPlugInstanceInfo instanceInfo, int nParams, const char* channelIOStr, int nPresets, const char* effectName,
          const char* productName, const char* mfrName, int vendorVersion, int uniqueID, int mfrID, int latency,
          bool plugDoesMidi, bool plugDoesChunks, bool plugIsInst);
  ~IPlugAU() override;

  // The component entry and the Carbon view component entry. Any host thread.
  static ComponentResult IPlugAUEntry(ComponentParameters* params, void* plug);
  static ComponentResult IPlugAUCarbonViewEntry(ComponentParameters* params, void* view);

  // The host's parameter listeners hear of a change gesture's begin and end and of every value
  // change (the value is not passed: the host reads it back). Any thread, the render thread
  // among them: the event is queued without allocating and delivered on the notifier's own
  // thread, never under the plug-in mutex (iplug/IPlugNotifier.h). Each takes the plug-in
  // mutex (re-entrant) for the queueing; a change whose predecessor still waits is folded
  // into it.
  void BeginInformHostOfParamChange(int paramIdx) override;
  void InformHostOfParamChange(int paramIdx, double normalizedValue) override;
  void EndInformHostOfParamChange(int paramIdx) override;
  bool SendMidiMsg(IMidiMsg* /*msg*/) override { return false; }
  void SetBlockSize(int blockSize) override;

  bool IsBypassed() const { return mBypassed.load(std::memory_order_relaxed); }
  bool IsActive() const { return mActive.load(std::memory_order_relaxed); }
  ComponentInstance GetComponentInstance() const { return mCI; }

  // The state dictionary (see au/AUStateDict.h). GetState appends its bytes, asking
  // SerializeState for "data". SetState refuses a dictionary that lacks "version", "type",
  // "subtype", "manufacturer", "name" or "data" or names another component (kAUErr_InvalidFile),
  // or is malformed or carries "data" the plug-in cannot read (CanUnserializeState:
  // kAUErr_InvalidPropertyValue), changing nothing; otherwise it restores the preset named in
  // "name", passes "data" to UnserializeState and redraws the parameter controls.
  // Host thread; both hold the plug-in mutex (the dispatcher holds it already).
  ComponentResult GetState(ByteChunk* dictionary);
  ComponentResult SetState(const ByteChunk& dictionary);

private:
  friend struct IPlugAUDispatch;

  ComponentInstance mCI = nullptr;
  // Read by the fast render without the plug-in mutex.
  std::atomic<bool> mActive{false};
  std::atomic<bool> mBypassed{false};
  UInt32 mStreamChannels = 0;  // the host's output stream format; 0 until it sets one
  // Started at open, stopped at close, before the plug-in is destroyed.
  IPlugNotifier mNotifier;
};

// The plug-in factory, defined by the instrument: called at open, returns the new object.
IPlugAU* MakePlug();
