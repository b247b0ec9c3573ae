// Construction and destruction of the instrument. Runs on the host thread that opens or closes
// the component, without the plug-in mutex. The constructor builds no table and starts no
// thread: the tables and the renewal worker come with the first reset that builds them.
#include "shell/Orvax.h"

#include <cstdlib>

#include "iplug/IGraphics.h"
#include "panel/Panel.h"
#include "shell/OrvaxIdentity.h"

Orvax::Orvax(IPlugInstanceInfo info)
    : IPlugAU(info, kNumParams, kChannelIO, kNumPresets, kEffectName, kProductName, kMfrName, kVendorVersion, kUniqueID,
              kMfrID, kLatency, kDoesMidi, kDoesChunks, kIsInstrument)
{
  for (int s = 0; s < kNumSemitones; ++s)
  {
    mTune[s] = 1.0;
    mTuneApplied[s] = 1.0;
    mTuneCents[s] = 0.0;
  }
  for (int i = 0; i < kNumMidiMapEntries; ++i) mMidiMap[i] = mDefaultMidiMap[i];
  mMidiQueue.Setup(IMidiQueue::kMinCapacity, IMidiQueue::kMinCapacity);

  try
  {
    AllNotesOff();
    DeclareParams();
    MakePresets();
    AttachGraphics(MakePanel(this));
    HideSettings(true);
    HideAbout(true);
  }
  catch (...)
  {
    mMidiQueue.Free();
    throw;
  }
}

Orvax::~Orvax()
{
  KillRenewThread();
  std::free(mRenewTbl);
  std::free(mVibTbl);
  std::free(mClickTbl);
  std::free(mChatTbl);
  for (float* table : mWaveTbl) std::free(table);
  std::free(mStepTbl);
  mMidiQueue.Free();
}
