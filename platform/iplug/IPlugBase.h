// IPlugBase: the plug-in base every instrument derives from. It holds the parameters, the
// preset slots, the sample rate and block size, the graphics object and the plug-in mutex,
// and offers the services the instrument calls (parameter set from the panel, preset store
// and restore, the pass over all parameters).
#pragma once

#include <atomic>

#include "iplug/IParam.h"
#include "iplug/IPlugStructs.h"
#include "wdl/heapbuf.h"
#include "wdl/mutex.h"
#include "wdl/ptrlist.h"
#include "wdl/wdlstring.h"

class IGraphics;

enum
{
  kMaxPresetNameLen = 128,
  kDefaultSampleRate = 44100,
  kDefaultBlockSize = 1024,
  kMaxOutputChannels = 2
};

// One preset slot: a name and the serialised parameter values.
struct IPreset
{
  bool mInitialized = false;
  char mName[kMaxPresetNameLen] = "empty";
  ByteChunk mChunk;
};

class IPlugBase
{
public:
  // nParams empty parameters and nPresets empty preset slots are created here; the derived
  // class declares them. IDs are four-character codes, first character in the high byte.
  IPlugBase(IPlugInstanceInfo instanceInfo, int nParams, const char* channelIOStr, int nPresets, const char* effectName,
            const char* productName, const char* mfrName, int vendorVersion, int uniqueID, int mfrID, int latency,
            bool plugDoesMidi, bool plugDoesChunks, bool plugIsInst);
  virtual ~IPlugBase();
  IPlugBase(const IPlugBase&) = delete;
  IPlugBase& operator=(const IPlugBase&) = delete;

  // ---- operations a plug-in overrides (virtual table order) ----------------------------------
  virtual void Reset() {}
  virtual void OnParamChange(int /*paramIdx*/) {}
  virtual void ProcessDoubleReplacing(double** inputs, double** outputs, int nFrames);
  virtual void OnGUIOpen() {}
  virtual void OnGUIClose() {}
  virtual void OnIdle() {}
  virtual void OnActivate(bool /*active*/) { WDL_MutexLock lock(&mMutex); }
  virtual void ProcessMidiMsg(IMidiMsg* msg) { SendMidiMsg(msg); }
  virtual bool MidiNoteName(int /*noteNumber*/, char* noteName)
  {
    if (noteName) *noteName = '\0';
    return false;
  }
  virtual bool SerializeState(ByteChunk* chunk) { return SerializeParams(chunk); }
  virtual int UnserializeState(ByteChunk* chunk, int startPos) { return UnserializeParams(chunk, startPos); }
  virtual void BeginInformHostOfParamChange(int paramIdx) = 0;
  virtual void InformHostOfParamChange(int paramIdx, double normalizedValue) = 0;
  virtual void EndInformHostOfParamChange(int paramIdx) = 0;
  virtual int GetSamplePos() { return 0; }
  virtual double GetTempo() { return 0.0; }
  virtual void GetTimeSig(int* numerator, int* denominator);
  virtual int GetHost() { return 0; }
  virtual void ResizeGraphics(int /*width*/, int /*height*/) {}
  virtual void UserResizedWindow(IRECT* /*rect*/) {}
  virtual void HostSpecificInit() {}
  virtual void AttachGraphics(IGraphics* graphics);
  virtual void SetBlockSize(int blockSize);
  virtual void SetLatency(int samples) { mLatency = samples; }
  virtual bool SendMidiMsg(IMidiMsg* msg) = 0;
  virtual bool SendMidiMsgs(WDL_TypedBuf<IMidiMsg>* msgs);
  // Whether UnserializeState would take the chunk from startPos on; asked by a state restore
  // before it changes anything. Changes nothing itself.
  virtual bool CanUnserializeState(const ByteChunk& chunk, int startPos) const;

  // ---- services ------------------------------------------------------------------------------
  IParam* GetParam(int paramIdx) const { return mParams.Get(paramIdx); }
  int NParams() const { return mParams.GetSize(); }
  IGraphics* GetGUI() const { return mGraphics; }
  double GetSampleRate() const { return mSampleRate; }
  int GetBlockSize() const { return mBlockSize; }
  void SetSampleRate(double sampleRate) { mSampleRate = sampleRate; }
  // Whether the host renders offline, into a file or a buffer, rather than to a device that
  // waits for each block: a render call may then take as long as it needs. Set by the wrapper
  // from the host (any thread), read by the plug-in on the render thread.
  bool IsRenderingOffline() const { return mRenderingOffline.load(std::memory_order_relaxed); }
  void SetRenderingOffline(bool offline) { mRenderingOffline.store(offline, std::memory_order_relaxed); }

  // From a panel control (GUI thread): under the mutex sets the parameter from a normalised
  // value, notifies the host, then calls OnParamChange.
  void SetParameterFromGUI(int paramIdx, double normalizedValue);
  // OnParamChange for every parameter in index order; takes no lock of its own.
  void OnParamReset();
  // Pushes every parameter's normalised value to its bound controls.
  void RedrawParamControls();

  // Presets. MakeDefaultPreset and MakePresetFromNamedParams fill the next free slots;
  // MakePresetFromNamedParams takes pairs of (int index, value), the value passed as an int for
  // int and bool parameters and as a double otherwise.
  void MakeDefaultPreset(const char* name = nullptr, int nPresets = 1);
  void MakePresetFromNamedParams(const char* name, int nParamsNamed, ...);
  void PruneUninitializedPresets();
  bool RestorePreset(int presetIdx);
  bool RestorePreset(const char* name);
  void ModifyCurrentPreset(const char* name = nullptr);
  int NPresets() const { return mPresets.GetSize(); }
  int GetCurrentPresetIdx() const { return mCurrentPresetIdx; }
  const char* GetPresetName(int presetIdx) const;

  // Every parameter's value as a double, in index order.
  bool SerializeParams(ByteChunk* chunk);
  int UnserializeParams(ByteChunk* chunk, int startPos);

  // ---- identity ------------------------------------------------------------------------------
  const char* GetEffectName() const { return mEffectName.Get(); }
  const char* GetProductName() const { return mProductName.Get(); }
  const char* GetMfrName() const { return mMfrName.Get(); }
  int GetEffectVersion() const { return mVersion; }
  int GetUniqueID() const { return mUniqueID; }
  int GetMfrID() const { return mMfrID; }
  int GetLatency() const { return mLatency; }
  bool DoesMIDI() const { return mDoesMIDI; }
  bool DoesStateChunks() const { return mStateChunks; }
  bool IsInstrument() const { return mIsInst; }
  int NInChannels() const { return mNInChannels; }
  int NOutChannels() const { return mNOutChannels; }
  const char* GetBundleID() const { return mInstanceInfo.mBundleID.Get(); }
  const char* GetCocoaViewFactoryClassName() const { return mInstanceInfo.mCocoaViewFactoryClassName.Get(); }

  // ---- the render path the wrapper drives ----------------------------------------------------
  // Points output channel i at the host's float buffer; null means unconnected (the output is
  // rendered into a scratch buffer).
  void AttachOutputBuffer(int channel, float* data);
  // Renders n frames (n <= block size) into the attached outputs through ProcessDoubleReplacing.
  void ProcessBuffers(float sampleType, int nFrames);
  // The block-sized buffer an unconnected output renders into.
  float* GetScratchBuffer() { return mScratch.Get(); }

  WDL_Mutex mMutex;  // the plug-in mutex

protected:
  IPreset* GetPreset(int presetIdx) const { return mPresets.Get(presetIdx); }

  WDL_PtrList<IParam> mParams;
  WDL_PtrList<IPreset> mPresets;
  int mCurrentPresetIdx = 0;
  double mSampleRate = kDefaultSampleRate;
  int mBlockSize = 0;
  IGraphics* mGraphics = nullptr;
  std::atomic<bool> mRenderingOffline{false};

private:
  IPlugInstanceInfo mInstanceInfo;
  WDL_String mEffectName, mProductName, mMfrName;
  int mVersion, mUniqueID, mMfrID, mLatency;
  bool mDoesMIDI, mStateChunks, mIsInst;
  int mNInChannels = 0, mNOutChannels = 0;

  WDL_TypedBuf<double> mOutData[kMaxOutputChannels];  // one block of doubles per output
  WDL_TypedBuf<float> mScratch;                       // stands in for an unconnected output
  float* mHostOutputs[kMaxOutputChannels] = {nullptr, nullptr};
};
