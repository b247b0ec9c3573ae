// The render loop and reset. ProcessDoubleReplacing runs on the host's render thread, once per
// block, holding the plug-in mutex for the whole block; Reset runs on a host thread. The loop
// allocates nothing and builds no table; it takes only the MIDI queue's lock (one operation at a
// time) and tries the renewal lock (an offline render waits for it, and for the renewal worker:
// engine/Renewal.cpp). Per sample it reads each sounding generator's table once
// (engine/ToneCache.cpp) and sums the keys from those reads, in the order the contacts give;
// while every key is held it renders runs of samples (engine/ToneRun.h).
#include <cstring>

#include "engine/HeldRun.h"
#include "engine/Random.h"
#include "engine/ToneCache.h"
#include "iplug/IGraphics.h"
#include "shell/Orvax.h"

namespace
{

// Every random draw after a reset repeats from reset to reset: the generator is reseeded with
// the subtype code "519k", first character in the most significant byte.
constexpr unsigned int kResetSeed = 892418411u;

void WriteSilence(double** outputs, int nFrames)
{
  for (int c = 0; c < 2; ++c) std::memset(outputs[c], 0, sizeof(double) * static_cast<size_t>(nFrames));
}

void MarkDirty(IGraphics* graphics, int controlIdx)
{
  if (!graphics) return;
  if (IControl* control = graphics->GetControl(controlIdx)) control->SetDirty(true);
}

// Executes the messages due at sample s, strictly in queue order: the first one not yet due
// holds back all behind it. Returns whether any ran.
bool ExecuteDueMessages(Orvax& plug, int s)
{
  bool any = false;
  IMidiMsg msg;
  while (plug.mMidiQueue.TakeDue(s, &msg))
  {
    plug.ProcessMidiReplacing(&msg);
    any = true;
  }
  return any;
}

// Adds the held keys of the active list from position i on, up to the first key that is not
// held, and returns that key's position. A held key has nothing to step; the run is summed on
// locals, in list order.
int SumHeldKeys(Orvax& plug, int i, int numActive, unsigned int drawbarsOut)
{
  double bus[kNumBuses] = {plug.mBus[0], plug.mBus[1], plug.mBus[2], plug.mBus[3]};
  for (; i < numActive; ++i)
  {
    const int k = plug.mActiveKeys[i];
    Orvax::IKeyInfo* key = &plug.mKeys[k];
    if (key->mState != kKeyHeld) break;
    AddKeyTones(plug, k, key, drawbarsOut, bus);
  }
  for (int c = 0; c < kNumBuses; ++c) plug.mBus[c] = bus[c];
  return i;
}

// Steps every active key's contacts and adds it to the buses, in list order, so that each key
// is summed at the loads its predecessors have left in this sample. A key that has just become
// silent leaves the list, the order of the rest kept, and is not summed. Returns whether a key
// left.
bool StepAndSumKeys(Orvax& plug)
{
  const unsigned int drawbarsOut = DrawbarsOut(plug);
  bool removed = false;
  int numActive = plug.mNumActiveKeys;
  for (int i = 0; i < numActive;)
  {
    i = SumHeldKeys(plug, i, numActive, drawbarsOut);
    if (i >= numActive) break;
    const int k = plug.mActiveKeys[i];
    Orvax::IKeyInfo* key = &plug.mKeys[k];
    if (plug.PreprocessKey(k, key))
    {
      AddKeyTones(plug, k, key, drawbarsOut, plug.mBus);
      ++i;
      continue;
    }
    MarkDirty(plug.GetGUI(), kKeyboardCtrl);
    --numActive;
    std::memmove(&plug.mActiveKeys[i], &plug.mActiveKeys[i + 1], static_cast<size_t>(numActive - i));
    plug.mNumActiveKeys = numActive;
    removed = true;
  }
  return removed;
}

// What the sounding keys need from sample to sample, worked out again only when it can change:
// the generators to read and the tap gains when a message ran (notes, drawbars, All Notes Off,
// a preset) or a key finished; whether every key is held, with the held taps, also whenever
// keys were stepped.
struct SoundingKeys
{
  ToneList tones;
  bool allHeld = false;
  bool runReady = false;  // allHeld, keys sound and `run` holds what a run needs
  ToneRun run;

  // The phases are to stay in the fast range for the frames left and the lanes a run may
  // compute behind them.
  void Renew(Orvax& plug, int framesLeft)
  {
    PrepareTones(plug, ActiveGenerators(plug), framesLeft + kRunLanes, &tones);
    RefreshTapGains(plug);
    ListHeld(plug);
  }

  void ListHeld(Orvax& plug)
  {
    allHeld = ListHeldTaps(plug);
    runReady = allHeld && plug.mNumActiveKeys > 0 && ListRunTaps(plug, tones, &run);
  }
};

// One sample while keys are stepped or a message may follow: the bus preset, the reads, the
// keys stepped and summed (or the held taps summed), the output stage, the phase advance.
void RenderSample(Orvax& plug, SoundingKeys& sounding, int s, int nFrames, double* out0, double* out1)
{
  plug.BeginProcessKeys();
  ReadTones(plug, sounding.tones);
  if (sounding.allHeld)
    SumHeldTaps(plug);
  else if (StepAndSumKeys(plug))
    sounding.Renew(plug, nFrames - s);
  else
    sounding.ListHeld(plug);
  plug.EndProcessKeys(&out0[s]);
  out1[s] = out0[s];
  plug.IncPhase();
}

// Samples s, s + 1, ... while every key is held and keys sound (nothing is stepped, so the
// samples differ only in their phases and leakage sample), up to `most` samples or the first
// sample at which a message is due. First, sample by sample, what each one starts from: the bus
// preset and the phases, then the phase advance; then the kernel's reads and sums for all of
// them, lane by lane; then the output stage sample by sample. The output stage touches none of
// what the presets and phase advances do (it reads the buses, gains and filters; they the
// phases, positions and the leakage), and taking a message touches neither. A message due at a
// later sample ends the run before that sample and runs after the run's output stages, as the
// sample loop runs it. Returns the samples rendered; *messageRan tells whether a message ran.
int RenderHeldRun(Orvax& plug, ToneRun& run, int s, int most, double* out0, double* out1, bool* messageRan)
{
  IMidiMsg msg;
  int n = 1;
  bool due = false;
  while (n < most && !(due = plug.mMidiQueue.TakeDue(s + n, &msg))) ++n;

  BeginHeldRun(plug, &run, n);
  for (int b = 0; b < kNumBuses; ++b) run.mMixGain[b] = plug.mDrawbarGain[b];
  CurrentToneKernel().mRender(&run);
  EndHeldRun(plug, run, n, &out0[s], &out1[s]);

  if (due) plug.ProcessMidiReplacing(&msg);
  *messageRan = due;
  return n;
}

}  // namespace

void Orvax::BeginProcessKeys()
{
  if (mNumActiveKeys > 0)
  {
    const double chat = mChatTbl[mChatPos];
    for (int b = 0; b < kNumBuses; ++b) mBus[b] = chat * mBusLoad[b];
  }
  else
  {
    for (int b = 0; b < kNumBuses; ++b) mBus[b] = 0.0;
  }
}

void Orvax::ProcessDoubleReplacing(double** /*inputs*/, double** outputs, int nFrames)
{
  WDL_MutexLock lock(&mMutex);
  // Marks the block, so that the requests made inside it (program changes, controllers) know
  // they run on the render thread; cleared on every way out.
  struct BlockMark
  {
    bool& inBlock;
    explicit BlockMark(bool& flag) : inBlock(flag) { inBlock = true; }
    ~BlockMark() { inBlock = false; }
  } mark(mInBlock);
  mBlockCounter = mBlockCounter + 1u;
  mAudioStarted = true;
  if (nFrames < 0) nFrames = 0;

  if (!mTablesValid)
  {
    WriteSilence(outputs, nFrames);
    return;
  }

  if (!mRenewIdle.load(std::memory_order_relaxed)) ProcessRenewal(nFrames);

  if (mSilent)
  {
    WriteSilence(outputs, nFrames);
    IncPhaseN(nFrames);
    return;
  }

  double* out0 = outputs[0];
  double* out1 = outputs[1];
  // Per sample: the due messages, the bus preset, one read of every generator the keys may tap,
  // the keys stepped and summed in list order (while every key is held, nothing is stepped and
  // the listed taps are summed straight, a run of samples at a time), the output stage, the
  // phase advance.
  SoundingKeys sounding;
  sounding.Renew(*this, nFrames);
  bool messageRan = false;
  for (int s = 0; s < nFrames;)
  {
    if (ExecuteDueMessages(*this, s) || messageRan) sounding.Renew(*this, nFrames - s);
    messageRan = false;
    if (sounding.runReady && s + 1 < nFrames)
    {
      const int most = nFrames - s < kRunLanes ? nFrames - s : kRunLanes;
      s += RenderHeldRun(*this, sounding.run, s, most, out0, out1, &messageRan);
      continue;
    }
    RenderSample(*this, sounding, s, nFrames, out0, out1);
    ++s;
  }

  mMidiQueue.Flush(nFrames);
}

void Orvax::Reset()
{
  WDL_MutexLock lock(&mMutex);

  for (int s = 0; s < kNumSemitones; ++s) mPhase[s] = 0.0;
  mVibPhase = mVibStartPhase;
  mChatPos = 0;
  mVibPos = 0;

  // The queue also keeps room for every pending message (Resize counts them under its lock).
  mMidiQueue.Resize(GetBlockSize() > IMidiQueue::kMinCapacity ? GetBlockSize() : IMidiQueue::kMinCapacity);

  const double sampleRate = GetSampleRate();
  if (!(sampleRate == mTblSampleRate)) ResetSampleRate();  // a NaN on either side differs

  mReady = mTablesValid && mMidiQueue.Capacity() != 0;

  if (IGraphics* graphics = GetGUI())
    if (IControl* lamp = graphics->GetControl(kStatusLampCtrl)) lamp->SetValueFromPlug(mReady ? 1.0 : 0.0);

  OrvaxSrand(kResetSeed);
}
