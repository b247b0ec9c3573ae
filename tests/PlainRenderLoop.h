// The render call as the plain per-sample loop: for every sample the due messages, the bus
// preset, every active key stepped and summed on its own (each tap read with its own index
// arithmetic and floor, at its generator's load of the moment), the output stage, the phase
// advance. No cache, no run, no vector: the reference the render loop's fast paths are proved
// against, bit for bit. Test code; same thread and lock as the render call it stands for.
#pragma once

#include <cmath>
#include <cstring>

#include "engine/KeyMap.h"
#include "iplug/IGraphics.h"
#include "shell/Orvax.h"

namespace plainloop
{

// Key k's closed contacts whose drawbar is out, IV, 4', 8', 16': the click of a bouncing one,
// then each of its taps, the table sample at the nearest index times the gain at the load.
inline void ProcessKey(Orvax& plug, int k, Orvax::IKeyInfo* key)
{
  const uint8_t semitoneOf[3] = {key->mSemi0, key->mSemi7, key->mSemi4};
  for (int c = kContactIV; c >= kContact16; --c)
  {
    if (!(key->mContacts & (1u << c)) || plug.mDrawbarPos[c] <= 0) continue;
    if (key->mContacts & (1u << (c + 4)))
    {
      uint32_t& clickPos = key->mClickPos[kContactIV - c];
      plug.mBus[c] += plug.mClickTbl[clickPos % static_cast<uint32_t>(plug.mClickLen)];
      clickPos += 1u;
    }
    const ContactTaps& taps = kKeyMap[k][c];
    for (int t = 0; t < taps.mCount; ++t)
    {
      const int g = taps.mTap[t].mGen;
      const double x = plug.mPhase[semitoneOf[taps.mTap[t].mSlot]] * Orvax::mFreq[g];
      const int i = static_cast<int>((x - std::floor(x)) * plug.mWaveLen[g] + 0.5);
      plug.mBus[c] += plug.mWaveTbl[g][i] * Orvax::mBiscuitGain[Orvax::mBiscuit[g]][plug.mGenLoad[g]];
    }
  }
}

inline void Render(Orvax& plug, double** outputs, int n)
{
  WDL_MutexLock lock(&plug.mMutex);
  plug.mBlockCounter = plug.mBlockCounter + 1u;
  plug.mAudioStarted = true;
  if (n < 0) n = 0;
  const auto silence = [&] {
    for (int c = 0; c < 2; ++c) std::memset(outputs[c], 0, sizeof(double) * static_cast<size_t>(n));
  };
  if (!plug.mTablesValid) return silence();
  if (!plug.mRenewIdle.load(std::memory_order_relaxed)) plug.ProcessRenewal(n);
  if (plug.mSilent)
  {
    silence();
    plug.IncPhaseN(n);
    return;
  }
  for (int s = 0; s < n; ++s)
  {
    IMidiMsg msg;
    while (plug.mMidiQueue.TakeDue(s, &msg)) plug.ProcessMidiReplacing(&msg);
    plug.BeginProcessKeys();
    for (int i = 0; i < plug.mNumActiveKeys;)
    {
      const int k = plug.mActiveKeys[i];
      Orvax::IKeyInfo* key = &plug.mKeys[k];
      if (plug.PreprocessKey(k, key))
      {
        ProcessKey(plug, k, key);
        ++i;
        continue;
      }
      if (IGraphics* graphics = plug.GetGUI())
        if (IControl* keyboard = graphics->GetControl(kKeyboardCtrl)) keyboard->SetDirty(true);
      const int left = plug.mNumActiveKeys - 1;
      std::memmove(&plug.mActiveKeys[i], &plug.mActiveKeys[i + 1], static_cast<size_t>(left - i));
      plug.mNumActiveKeys = left;
    }
    plug.EndProcessKeys(&outputs[0][s]);
    outputs[1][s] = outputs[0][s];
    plug.IncPhase();
  }
  plug.mMidiQueue.Flush(n);
}

}  // namespace plainloop
