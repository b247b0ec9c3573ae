// IPlugAU: the Audio Unit flavour of the plug-in base. Its dispatcher IPlugAUEntry turns every
// host call through the component entry into calls on the plug-in, guarding each one first
// (instance exists, pointers valid, lifecycle state, values in range) and holding the plug-in
// mutex as the host-call contract says. No exception ever leaves the entry.
#pragma once

#include "au/AUComponent.h"
#include "iplug/IPlugBase.h"

class IPlugAU : public IPlugBase
{
public:
  IPlugAU(IPlugInstanceInfo instanceInfo, int nParams, const char* channelIOStr, int nPresets,
          const char* effectName, const char* productName, const char* mfrName, int vendorVersion, int uniqueID,
          int mfrID, int latency, bool plugDoesMidi, bool plugDoesChunks, bool plugIsInst);
  ~IPlugAU() override;

  // The component entry and the Carbon view component entry.
  static ComponentResult IPlugAUEntry(ComponentParameters* params, void* plug);
  static ComponentResult IPlugAUCarbonViewEntry(ComponentParameters* params, void* view);

  void BeginInformHostOfParamChange(int /*paramIdx*/) override {}
  // Tells the host's parameter listeners that the parameter changed; the value is not used.
  // Takes no lock.
  void InformHostOfParamChange(int paramIdx, double normalizedValue) override;
  void EndInformHostOfParamChange(int /*paramIdx*/) override {}
  bool SendMidiMsg(IMidiMsg* /*msg*/) override { return false; }
  void SetBlockSize(int blockSize) override;

  bool IsBypassed() const { return mBypassed; }
  bool IsActive() const { return mActive; }
  ComponentInstance GetComponentInstance() const { return mCI; }

  // The state dictionary (see au/AUStateDict.h), built with SerializeState for "data".
  ComponentResult GetState(ByteChunk* dictionary);
  ComponentResult SetState(const ByteChunk& dictionary);

private:
  friend struct IPlugAUDispatch;

  ComponentInstance mCI = nullptr;
  bool mActive = false;
  bool mBypassed = false;
};

// The plug-in factory, defined by the instrument: called at open, returns the new object.
IPlugAU* MakePlug();
