// MIDI learn: assigns controllers to the entries of the controller map from the messages that
// arrive while the panel has learning armed. MidiLearn runs on the GUI thread; ProcessMidiLearn
// runs inside ProcessMidiMsg on the host's MIDI thread. Both hold the plug-in mutex.
//
//   drawbar         two messages of one controller; rising value = normal, falling = reversed
//   vibrato/speed/depth   one message
//   volume/swell    the same controller twice = 7-bit; c and c + 32 in either order = 14-bit pair
#include "shell/MidiMapEntries.h"
#include "shell/Orvax.h"

namespace
{

// Clears every learnable entry that holds the controller, so that one controller never
// drives two functions. Entry 13 (All Notes Off) is never touched.
void RemoveCc(Orvax& plug, uint8_t cc)
{
  for (int entry = 0; entry < kNumLearnableEntries; ++entry)
    if (plug.mMidiMap[entry] == cc) plug.mMidiMap[entry] = kUnassignedCc;
}

// The two map entries and the fine controller byte of volume or swell.
struct PairTarget
{
  int coarseEntry;
  int fineEntry;
  uint8_t* fineByte;
};

}  // namespace

void Orvax::MidiLearn(int paramIdx)
{
  WDL_MutexLock lock(&mMutex);
  mLearnCc = kUnassignedCc;
  mLearnValue = kUnassignedCc;
  mLearnParam = paramIdx;
}

bool Orvax::ProcessMidiLearn(IMidiMsg* msg)
{
  if (!msg) return false;
  WDL_MutexLock lock(&mMutex);
  const int param = mLearnParam;
  const uint8_t cc = msg->mData1;
  const uint8_t value = msg->mData2;
  if (cc > kMaxLearnableCc) return false;

  if (param >= kDrawbar16Param && param <= kDrawbarMParam)
  {
    if (mLearnCc != cc)
    {
      mLearnCc = cc;
      mLearnValue = value;
      return false;
    }
    if (value == mLearnValue) return false;
    RemoveCc(*this, cc);
    mMidiInvert[param - kDrawbar16Param] = value < mLearnValue;
    mMidiMap[kDrawbar16Entry + param - kDrawbar16Param] = cc;
    return true;
  }

  int singleEntry = -1;
  if (param == kVibratoParam) singleEntry = kVibratoEntry;
  if (param == kSpeedParam) singleEntry = kSpeedEntry;
  if (param == kDepthParam) singleEntry = kDepthEntry;
  if (singleEntry >= 0)
  {
    RemoveCc(*this, cc);
    mMidiMap[singleEntry] = cc;
    return true;
  }

  PairTarget target;
  if (param == kVolumeParam)
    target = {kVolMsbEntry, kVolLsbEntry, &mVolLsb};
  else if (param == kSwellParam)
    target = {kSwellMsbEntry, kSwellLsbEntry, &mSwellLsb};
  else
    return false;

  const uint8_t first = mLearnCc;
  if (first == kUnassignedCc)
  {
    mLearnCc = cc;
    return false;
  }
  if (cc == first)
  {
    // A 7-bit controller. Its fine byte goes back to "none" as well: a fine value left from
    // an earlier pair would otherwise keep the coarse controller on the 14-bit formula with a
    // frozen low byte, and the top of the range could never be reached.
    RemoveCc(*this, cc);
    mMidiMap[target.fineEntry] = kUnassignedCc;
    mMidiMap[target.coarseEntry] = cc;
    *target.fineByte = kUnassignedCc;
    return true;
  }
  // A 14-bit pair: two controllers 32 apart, the lower one coarse. From a first controller of
  // 32 or above only the one 32 below completes it.
  uint8_t coarse;
  uint8_t fine;
  if (first < kFineCcOffset && cc == first + kFineCcOffset)
  {
    coarse = first;
    fine = cc;
  }
  else if (first >= kFineCcOffset && cc == first - kFineCcOffset)
  {
    coarse = cc;
    fine = first;
  }
  else
  {
    return false;
  }
  RemoveCc(*this, coarse);
  RemoveCc(*this, fine);
  mMidiMap[target.coarseEntry] = coarse;
  mMidiMap[target.fineEntry] = fine;
  return true;
}
