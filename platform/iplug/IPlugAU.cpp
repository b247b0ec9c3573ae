#include "iplug/IPlugAU.h"

IPlugAU::IPlugAU(IPlugInstanceInfo instanceInfo, int nParams, const char* channelIOStr, int nPresets,
                 const char* effectName, const char* productName, const char* mfrName, int vendorVersion,
                 int uniqueID, int mfrID, int latency, bool plugDoesMidi, bool plugDoesChunks, bool plugIsInst)
  : IPlugBase(instanceInfo, nParams, channelIOStr, nPresets, effectName, productName, mfrName, vendorVersion,
              uniqueID, mfrID, latency, plugDoesMidi, plugDoesChunks, plugIsInst)
{
}

IPlugAU::~IPlugAU() = default;

void IPlugAU::InformHostOfParamChange(int paramIdx, double /*normalizedValue*/)
{
  if (!mCI) return;
  AudioUnitEvent event{kAUEvent_ParameterValueChange, mCI, static_cast<UInt32>(paramIdx), kAUScope_Global, 0};
  AUEventListenerNotify(nullptr, nullptr, &event);
}

void IPlugAU::SetBlockSize(int blockSize)
{
  IPlugBase::SetBlockSize(blockSize);
}

ComponentResult IPlugAU::IPlugAUEntry(ComponentParameters* /*params*/, void* /*plug*/)
{
  return kAUErr_BadSelector;
}

ComponentResult IPlugAU::IPlugAUCarbonViewEntry(ComponentParameters* /*params*/, void* /*view*/)
{
  return kAUErr_BadSelector;
}

ComponentResult IPlugAU::GetState(ByteChunk* /*dictionary*/)
{
  return kAUErr_InvalidProperty;
}

ComponentResult IPlugAU::SetState(const ByteChunk& /*dictionary*/)
{
  return kAUErr_InvalidProperty;
}
