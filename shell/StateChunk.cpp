// The host state chunk: 220 bytes the wrapper stores in the class-info dictionary. Written and
// read on the host thread that gets or sets that property, under the plug-in mutex.
//
//   offset  size  content
//        0     4  int32 flags: 2 = settings page open
//        4     1  receive channel mMidiCh (0..15, 16 any)
//        5   184  parameters 0..22 as doubles (drawbars, vibrato, speed, depth, volume, swell,
//                 the twelve tunings)
//      189    16  parameters 24, 25 (attack, release)
//      205    13  controller map entries 0..12
//      218     1  drawbar inversion bits 0..5
//      219     1  "QC" (1 on)
// Native byte order, no version field. Older chunks end after 205, 218 or 219 bytes.
#include "iplug/IGraphics.h"
#include "shell/Orvax.h"

namespace
{

enum
{
  kSettingsOpenFlag = 2,
  kChunkParamsEnd = 205,  // the shortest chunk accepted ends here
  kChunkMapBytes = kNumLearnableEntries,
  kChunkSize = kChunkParamsEnd + kChunkMapBytes + 2
};

static_assert(kChunkSize == 220, "the state chunk is 220 bytes");

constexpr int kStoredDoubles[] = {
    kDrawbar16Param, kDrawbar8Param,   kDrawbar4Param,   kDrawbarIVParam, kDrawbarTildeParam,
    kDrawbarMParam,  kVibratoParam,    kSpeedParam,      kDepthParam,     kVolumeParam,
    kSwellParam,     kTuneCParam + 0,  kTuneCParam + 1,  kTuneCParam + 2, kTuneCParam + 3,
    kTuneCParam + 4, kTuneCParam + 5,  kTuneCParam + 6,  kTuneCParam + 7, kTuneCParam + 8,
    kTuneCParam + 9, kTuneCParam + 10, kTuneCParam + 11, kAttackParam,    kReleaseParam};
static_assert(4 + 1 + 8 * static_cast<int>(sizeof(kStoredDoubles) / sizeof(int)) == kChunkParamsEnd,
              "flags, channel and 25 doubles fill the first 205 bytes");

}  // namespace

bool Orvax::SerializeState(ByteChunk* chunk)
{
  if (!chunk) return false;
  WDL_MutexLock lock(&mMutex);

  const IControl* toggle = GetGUI() ? GetGUI()->GetControl(kSettingsToggleCtrl) : nullptr;
  const int flags = toggle && toggle->GetValue() >= 0.5 ? kSettingsOpenFlag : 0;
  if (chunk->Put(&flags) <= 0) return false;
  const uint8_t channel = mMidiCh;
  if (chunk->Put(&channel) <= 0) return false;
  for (int paramIdx : kStoredDoubles)
  {
    const double value = GetParam(paramIdx)->Value();
    if (chunk->Put(&value) <= 0) return false;
  }

  const int p = chunk->Size();
  if (chunk->Resize(p + kChunkMapBytes) < p + kChunkMapBytes) return false;
  for (int i = 0; i < kChunkMapBytes; ++i) chunk->GetBytes()[p + i] = mMidiMap[i];

  uint8_t invert = 0;
  for (int i = 0; i < kNumDrawbars; ++i)
    if (mMidiInvert[i]) invert |= static_cast<uint8_t>(1 << i);
  if (chunk->Put(&invert) <= 0) return false;
  const uint8_t qc = GetParam(kQCParam)->Value() >= 0.5 ? 1 : 0;
  return chunk->Put(&qc) > 0;
}

// Refuses (-1, nothing changed) a chunk with fewer than 205 bytes after start or a negative
// start; every value read is clamped into its parameter's range (NaN as the minimum). Returns
// the position after the last byte used.
bool Orvax::CanUnserializeState(const ByteChunk& chunk, int startPos) const
{
  return startPos >= 0 && startPos <= chunk.Size() - kChunkParamsEnd;
}

int Orvax::UnserializeState(ByteChunk* chunk, int startPos)
{
  if (!chunk) return -1;
  WDL_MutexLock lock(&mMutex);
  const int size = chunk->Size();
  if (!CanUnserializeState(*chunk, startPos)) return -1;

  int pos = startPos;
  int flags = 0;
  pos = chunk->Get(&flags, pos);
  if (flags == kSettingsOpenFlag) HideSettings(false);

  uint8_t channel = 16;
  pos = chunk->Get(&channel, pos);
  GetParam(kChannelParam)->Set(channel <= 15 ? channel + 1 : 0);

  for (int paramIdx : kStoredDoubles)
  {
    double value = 0.0;
    pos = chunk->Get(&value, pos);
    GetParam(paramIdx)->Set(value);
  }

  int p = startPos + kChunkParamsEnd;
  if (p > size - kChunkMapBytes)
  {
    for (int i = 0; i < kChunkMapBytes; ++i) mMidiMap[i] = mDefaultMidiMap[i];
    p = size;
  }
  else
  {
    for (int i = 0; i < kChunkMapBytes; ++i) mMidiMap[i] = chunk->GetBytes()[p + i];
    p += kChunkMapBytes;
  }

  uint8_t invert = 0;
  if (p < size)
  {
    invert = chunk->GetBytes()[p];
    ++p;
  }
  for (int i = 0; i < kNumDrawbars; ++i) mMidiInvert[i] = (invert >> i) & 1;

  if (p < size)
  {
    GetParam(kQCParam)->Set(chunk->GetBytes()[p]);  // clamped: any byte above 0 is on
    ++p;
  }
  else
  {
    GetParam(kQCParam)->Set(1.0);
  }

  OnParamReset();
  return p;
}
