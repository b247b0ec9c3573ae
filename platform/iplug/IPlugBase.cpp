#include "iplug/IPlugBase.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "iplug/IGraphics.h"

namespace
{
// "0-2": inputs, a dash, outputs.
void ParseChannelIO(const char* channelIOStr, int* nIn, int* nOut)
{
  *nIn = 0;
  *nOut = 0;
  if (!channelIOStr) return;
  char* end = nullptr;
  *nIn = static_cast<int>(std::strtol(channelIOStr, &end, 10));
  if (end && *end == '-') *nOut = static_cast<int>(std::strtol(end + 1, nullptr, 10));
}
}  // namespace

IPlugBase::IPlugBase(IPlugInstanceInfo instanceInfo, int nParams, const char* channelIOStr, int nPresets,
                     const char* effectName, const char* productName, const char* mfrName, int vendorVersion,
                     int uniqueID, int mfrID, int latency, bool plugDoesMidi, bool plugDoesChunks, bool plugIsInst)
    : mInstanceInfo(instanceInfo),
      mEffectName(effectName),
      mProductName(productName),
      mMfrName(mfrName),
      mVersion(vendorVersion),
      mUniqueID(uniqueID),
      mMfrID(mfrID),
      mLatency(latency),
      mDoesMIDI(plugDoesMidi),
      mStateChunks(plugDoesChunks),
      mIsInst(plugIsInst)
{
  // Out of memory part way: what was made is freed before the failure passes on (the
  // destructor does not run for a base that never finished).
  try
  {
    for (int i = 0; i < nParams; ++i)
    {
      std::unique_ptr<IParam> param(new IParam);
      mParams.Add(param.get());
      param.release();
    }
    for (int i = 0; i < nPresets; ++i)
    {
      std::unique_ptr<IPreset> preset(new IPreset);
      mPresets.Add(preset.get());
      preset.release();
    }
    ParseChannelIO(channelIOStr, &mNInChannels, &mNOutChannels);
    IPlugBase::SetBlockSize(kDefaultBlockSize);
  }
  catch (...)
  {
    mParams.Empty(true);
    mPresets.Empty(true);
    throw;
  }
}

IPlugBase::~IPlugBase()
{
  delete mGraphics;
  mParams.Empty(true);
  mPresets.Empty(true);
}

void IPlugBase::ProcessDoubleReplacing(double** /*inputs*/, double** outputs, int nFrames)
{
  for (int c = 0; c < mNOutChannels && c < kMaxOutputChannels; ++c)
    std::memset(outputs[c], 0, sizeof(double) * static_cast<size_t>(nFrames));
}

void IPlugBase::GetTimeSig(int* numerator, int* denominator)
{
  if (numerator) *numerator = 0;
  if (denominator) *denominator = 0;
}

bool IPlugBase::SendMidiMsgs(WDL_TypedBuf<IMidiMsg>* msgs)
{
  bool sent = true;
  if (!msgs) return false;
  for (int i = 0; i < msgs->GetSize(); ++i) sent = SendMidiMsg(&msgs->Get()[i]) && sent;
  return sent;
}

void IPlugBase::AttachGraphics(IGraphics* graphics)
{
  if (!graphics) return;
  WDL_MutexLock lock(&mMutex);
  for (int i = 0; i < NParams(); ++i) graphics->SetParameterFromPlug(i, GetParam(i)->GetNormalized(), true);
  mGraphics = graphics;
}

void IPlugBase::SetBlockSize(int blockSize)
{
  if (blockSize <= 0) return;
  // The buffers first: when growing one fails (it throws and keeps its size), the block size
  // stays the old one, which every buffer still holds, so no render can write past them.
  for (auto& channel : mOutData) channel.Resize(blockSize);
  mScratch.Resize(blockSize);
  mBlockSize = blockSize;
}

void IPlugBase::SetParameterFromGUI(int paramIdx, double normalizedValue)
{
  WDL_MutexLock lock(&mMutex);
  IParam* param = GetParam(paramIdx);
  if (!param) return;
  param->SetNormalized(normalizedValue);
  InformHostOfParamChange(paramIdx, normalizedValue);
  OnParamChange(paramIdx);
}

void IPlugBase::OnParamReset()
{
  for (int i = 0; i < NParams(); ++i) OnParamChange(i);
}

void IPlugBase::RedrawParamControls()
{
  if (!mGraphics) return;
  for (int i = 0; i < NParams(); ++i) mGraphics->SetParameterFromPlug(i, GetParam(i)->GetNormalized(), true);
}

// ---- presets ---------------------------------------------------------------------------------

namespace
{
void SetPresetName(IPreset* preset, const char* name)
{
  std::snprintf(preset->mName, sizeof(preset->mName), "%s", name);
}
}  // namespace

void IPlugBase::MakeDefaultPreset(const char* name, int nPresets)
{
  for (int made = 0, i = 0; made < nPresets && i < NPresets(); ++i)
  {
    IPreset* preset = GetPreset(i);
    if (preset->mInitialized) continue;
    preset->mInitialized = true;
    SetPresetName(preset, name ? name : "Default");
    preset->mChunk.Clear();
    SerializeParams(&preset->mChunk);
    ++made;
  }
}

void IPlugBase::MakePresetFromNamedParams(const char* name, int nParamsNamed, ...)
{
  IPreset* preset = nullptr;
  for (int i = 0; i < NPresets() && !preset; ++i)
    if (!GetPreset(i)->mInitialized) preset = GetPreset(i);
  if (!preset) return;

  // Start from the current values; the named ones replace theirs.
  WDL_TypedBuf<double> values;
  values.Resize(NParams());
  for (int i = 0; i < NParams(); ++i) values.Get()[i] = GetParam(i)->Value();

  va_list args;
  va_start(args, nParamsNamed);
  for (int n = 0; n < nParamsNamed; ++n)
  {
    const int paramIdx = va_arg(args, int);
    IParam* param = GetParam(paramIdx);
    const bool passedAsInt = !param || param->Type() == IParam::kTypeInt || param->Type() == IParam::kTypeBool;
    const double value = passedAsInt ? static_cast<double>(va_arg(args, int)) : va_arg(args, double);
    if (param) values.Get()[paramIdx] = param->Constrain(value);
  }
  va_end(args);

  preset->mInitialized = true;
  SetPresetName(preset, name ? name : "");
  preset->mChunk.Clear();
  for (int i = 0; i < NParams(); ++i) preset->mChunk.Put(&values.Get()[i]);
}

// At open: the slots the plug-in never filled are dropped, so hosts list only real presets.
void IPlugBase::PruneUninitializedPresets()
{
  WDL_MutexLock lock(&mMutex);
  WDL_PtrList<IPreset> kept;
  for (int i = 0; i < mPresets.GetSize(); ++i)
  {
    IPreset* preset = mPresets.Get(i);
    if (preset->mInitialized)
      kept.Add(preset);
    else
      delete preset;
  }
  mPresets.Empty(false);
  for (int i = 0; i < kept.GetSize(); ++i) mPresets.Add(kept.Get(i));
  if (mCurrentPresetIdx >= mPresets.GetSize()) mCurrentPresetIdx = 0;
}

// Host preset selection, program changes (render thread), state restore by name. A slot never
// filled takes the current values; otherwise its values are stored, clamped, and every
// parameter is applied again. A filled slot's chunk is only read, so a program change
// allocates nothing here.
bool IPlugBase::RestorePreset(int presetIdx)
{
  {
    WDL_MutexLock lock(&mMutex);
    IPreset* preset = GetPreset(presetIdx);
    if (!preset) return false;
    if (!preset->mInitialized)
    {
      preset->mInitialized = true;
      preset->mChunk.Clear();
      SerializeParams(&preset->mChunk);
    }
    else
    {
      if (UnserializeParams(&preset->mChunk, 0) < 0) return false;
      OnParamReset();
    }
    mCurrentPresetIdx = presetIdx;
  }
  RedrawParamControls();
  return true;
}

bool IPlugBase::RestorePreset(const char* name)
{
  if (!name) return false;
  for (int i = 0; i < NPresets(); ++i)
    if (std::strcmp(GetPreset(i)->mName, name) == 0) return RestorePreset(i);
  return false;
}

// Stores the current values into the current slot (a program change does this on the render
// thread first: the slot's chunk keeps its capacity, so nothing is allocated).
void IPlugBase::ModifyCurrentPreset(const char* name)
{
  WDL_MutexLock lock(&mMutex);
  IPreset* preset = GetPreset(mCurrentPresetIdx);
  if (!preset) return;
  preset->mChunk.Clear();
  SerializeParams(&preset->mChunk);
  preset->mInitialized = true;
  if (name) SetPresetName(preset, name);
}

const char* IPlugBase::GetPresetName(int presetIdx) const
{
  IPreset* preset = GetPreset(presetIdx);
  return preset ? preset->mName : "";
}

bool IPlugBase::SerializeParams(ByteChunk* chunk)
{
  if (!chunk) return false;
  WDL_MutexLock lock(&mMutex);
  bool ok = true;
  for (int i = 0; i < NParams() && ok; ++i)
  {
    const double value = GetParam(i)->Value();
    ok = chunk->Put(&value) > 0;
  }
  return ok;
}

// Reads every parameter's value as a double, clamped (NaN as the minimum). A chunk too short
// for all of them is refused before anything is stored.
int IPlugBase::UnserializeParams(ByteChunk* chunk, int startPos)
{
  if (!chunk) return -1;
  WDL_MutexLock lock(&mMutex);
  if (!IPlugBase::CanUnserializeState(*chunk, startPos)) return -1;
  int pos = startPos;
  for (int i = 0; i < NParams(); ++i)
  {
    double value = 0.0;
    pos = chunk->Get(&value, pos);
    GetParam(i)->Set(value);
  }
  return pos;
}

bool IPlugBase::CanUnserializeState(const ByteChunk& chunk, int startPos) const
{
  return startPos >= 0 && startPos <= chunk.Size() - NParams() * static_cast<int>(sizeof(double));
}

// ---- render --------------------------------------------------------------------------------

void IPlugBase::AttachOutputBuffer(int channel, float* data)
{
  if (channel >= 0 && channel < kMaxOutputChannels) mHostOutputs[channel] = data;
}

void IPlugBase::ProcessBuffers(float /*sampleType*/, int nFrames)
{
  if (nFrames < 0 || nFrames > mBlockSize) return;
  double* outputs[kMaxOutputChannels] = {mOutData[0].Get(), mOutData[1].Get()};
  ProcessDoubleReplacing(nullptr, outputs, nFrames);
  for (int c = 0; c < kMaxOutputChannels; ++c)
  {
    float* dest = mHostOutputs[c] ? mHostOutputs[c] : mScratch.Get();
    for (int s = 0; s < nFrames; ++s) dest[s] = static_cast<float>(outputs[c][s]);
  }
}
