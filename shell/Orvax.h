// Orvax: the instrument. One class holds the whole engine state, the tables, the key records,
// the MIDI queue and the renewal worker; its operations live in files by concern:
//   engine/  wave tables, render loop, output stage, phase advance and vibrato, leakage,
//            key contacts, key click, table renewal
//   shell/   construction, entry points, parameters, presets, state chunk, MIDI input,
//            controller map and learn
//   panel/   the panel list (the 51 controls) and page switching
// Fields are public: the panel's controls and the tests read them directly.
//
// Words of the instrument a newcomer meets first:
//   generator  one of 84 tone sources (7 octaves x 12 semitones), each a band-limited wave
//              table read at its semitone's phase; 72..83 are the top-octave masters.
//   tap        one key contact's connection to one generator; a key taps several generators
//              per contact (engine/KeyMap.h), and a generator carries at most 7 taps.
//   biscuit    mBiscuit[g], the number of taps wired to generator g (1..7): it picks the
//              generator's pre-filter and, with the taps counted at the moment (mGenLoad), the
//              gain of one tap (mBiscuitGain), so a generator loaded by many keys sags.
//   bus        one of the four contact buses (16', 8', 4', IV) the taps are summed into before
//              the drawbars mix them.
//   chat       the leakage table mChatTbl: a quiet pi-second recording of all 84 generators,
//              mixed into each bus in proportion to the taps made on it (the leakage of the
//              generators into every sounding contact).
//   "QC"       the switch that lets a tuning change made while audio runs rebuild the retuned
//              semitone's tables on the renewal worker; off, only the pitch follows.
//   key state  mKeys[k].mState: 0 off, 1 pressing (contacts making one by one), 2 held (all
//              made), 3 releasing (contacts breaking); a key leaves the active list once all
//              its contacts are open.
#pragma once

#include <atomic>
#include <cstdint>
#include <mutex>

#include "iplug/IPlugAU.h"
#include "shell/IMidiQueue.h"
#include "shell/MidiMapEntries.h"
#include "shell/OrvaxIds.h"
#include "shell/Relaxed.h"
#include "swell/swell.h"

class Orvax : public IPlugAU
{
public:
  // The contact record of one key.
  struct IKeyInfo
  {
    Relaxed<int32_t> mState;  // 0 off, 1 pressing, 2 held, 3 releasing (read by the panel)
    uint8_t mContacts;        // bits 0..3 closed, bits 4..7 bouncing
    uint8_t mOnBus;           // bits 0..3 counted in the loads
    int32_t mSwitchTime[4];   // order 16', 8', 4', IV
    int32_t mBounceTime[4];   // order 16', 8', 4', IV
    uint32_t mClickPos[4];    // order IV, 4', 8', 16'
    uint8_t mSemi0;           // k mod 12
    uint8_t mSemi7;           // (k + 7) mod 12
    uint8_t mSemi4;           // (k + 4) mod 12
  };

  explicit Orvax(IPlugInstanceInfo info);
  ~Orvax() override;

  // ---- framework operations ------------------------------------------------------------------
  void Reset() override;
  void OnParamChange(int paramIdx) override;
  void ProcessDoubleReplacing(double** inputs, double** outputs, int nFrames) override;
  void ProcessMidiMsg(IMidiMsg* msg) override;
  bool SerializeState(ByteChunk* chunk) override;
  int UnserializeState(ByteChunk* chunk, int startPos) override;
  // At least the 205 bytes every form of the state chunk holds (shell/StateChunk.cpp).
  bool CanUnserializeState(const ByteChunk& chunk, int startPos) const override;

  // ---- wave tables (engine/WaveTables.cpp) ------------------------------------------------------
  int GenWaveTbl(int g, float* table, double ovs);
  void ResetSampleRate();
  void FreeNullTbls();

  // ---- render loop (engine/RenderLoop.cpp) ------------------------------------------------------
  void BeginProcessKeys();

  // ---- output stage, phase advance, vibrato, leakage --------------------------------------------
  void EndProcessKeys(double* out);
  void IncPhase();
  void IncPhaseN(int n);
  void CalcVibSpeed();
  void GenVibTbl();
  void GenChatTbl(float* table);

  // ---- key contacts and click (engine/KeyContacts.cpp, engine/KeyClick.cpp) --------------------
  bool ProcessMidiNoteOn(IMidiMsg* msg);
  void ProcessMidiNoteOff(IMidiMsg* msg);
  int NoteOnAttack(unsigned char velocity) const;
  int NoteOffRelease(unsigned char velocity) const;
  int MakeContactBounce(unsigned int* clickPos);
  int BreakContactBounce(unsigned int* clickPos);
  bool PreprocessKey(int k, IKeyInfo* key);
  void ProcessKey(int k, IKeyInfo* key);
  void GenClickTbl();

  // ---- table renewal (engine/Renewal.cpp) -------------------------------------------------------
  bool RenewWaveTbl(int g);
  void ProcessRenewal(int n);
  static DWORD WINAPI RenewThreadProc(void* plug);
  bool StartRenewThread();
  void KillRenewThread();
  void IdleRenewThread();
  void OutdateRenewJob();
  // What the parameter code asks of the renewal (engine/RenewalRequests.cpp).
  void RequestSemitoneRenewal(int s);
  void AbortRenewal();
  bool SemitoneRenewalQueued(int s);

  // ---- parameters and presets (shell/Parameters.cpp, shell/Presets.cpp) ------------------------
  void DeclareParams();
  void MakePresets();
  void OnVolChange();
  void OnSwellChange();
  void CalcOutGain();
  int SetDrawbarGain(int drawbar, double* gain);

  // ---- MIDI input (shell/MidiInput.cpp) ---------------------------------------------------------
  void ProcessMidiReplacing(IMidiMsg* msg);
  void AllNotesOff();

  // ---- controller map and learn (shell/ControllerMap.cpp, shell/MidiLearn.cpp) -----------------
  void ProcessMidiCc(IMidiMsg* msg);
  void SetDoubleFromMidi(int paramIdx, unsigned char value);
  void SetDrawbarFromMidi(int drawbar, int pos, unsigned char value);
  void SetBoolFromMidi(int paramIdx, bool current, unsigned char value);
  void SetVolFromMidi();
  void SetSwellFromMidi();
  void MidiLearn(int paramIdx);
  bool ProcessMidiLearn(IMidiMsg* msg);

  // ---- page switching (panel/PageSwitching.cpp) -------------------------------------------------
  void HideSettings(bool hide);
  void HideSettingsControls(bool hide);
  void HideAbout(bool hide);

  // ---- static tables ----------------------------------------------------------------------------
  static const double mFreq[kNumGenerators];
  static const double mChatAmp[kNumGenerators];
  static const int8_t mBiscuit[kNumGenerators];
  static const double mBiscuitGain[8][8];
  static const double mPreLP[kNumGenerators];
  static const double mPreHP[8];
  static const double mDutyCycle[kNumSemitones][3];
  static const double mDrawbar[kNumDrawbarPositions];
  static const int mKeyCoords[kNumSemitones];
  static const uint8_t mDefaultMidiMap[kNumMidiMapEntries];

  // ---- fields, in declared order ----------------------------------------------------------------
  int mDrawbarPos[kNumDrawbars] = {};
  double mDrawbarGain[kNumDrawbars] = {};
  bool mVibrato = false;
  double mVibSpeed = 8.7;
  double mVibDepth = 0.0038970306513409973;  // 5.15 / 8.7 x 7.9 / 1200
  double mSwell = 0.0;
  double mVolume = 0.0;
  double mOutGain = 0.0;
  Relaxed<double> mTune[kNumSemitones];  // read by the renewal worker
  double mTuneApplied[kNumSemitones];
  // The tuning parameters in cents, copied by OnParamChange so that the worker reads a
  // top-octave pulse's duty without the plug-in mutex.
  Relaxed<double> mTuneCents[kNumSemitones];
  bool mQC = false;
  double mAttack = 0.0;
  double mAttackBase = 0.0;
  double mAttackSpan = 0.0;
  double mRelease = 0.0;
  double mReleaseBase = 0.0;
  double mReleaseSpan = 0.0;
  Relaxed<uint8_t> mMidiCh{16};
  Relaxed<bool> mReady{false};
  bool mAudioStarted = false;
  Relaxed<bool> mSilent{true};
  bool mTablesValid = false;
  double mTblSampleRate = 0.0;
  double mSamplePeriod = 0.0;
  float* mWaveTbl[kNumGenerators] = {};
  int mWaveLen[kNumGenerators] = {};
  int mWaveCap[kNumGenerators] = {};
  double* mStepTbl = nullptr;
  int mStepCap = 0;
  float* mChatTbl = nullptr;
  int mChatLen = 0;
  float* mClickTbl = nullptr;
  int mClickLen = 0;
  int mClickCap = 0;
  float* mVibTbl = nullptr;
  int mVibLen = 0;
  int mVibCap = 0;
  bool mVibTblValid = false;
  float* mRenewTbl = nullptr;
  int mRenewLen = 0;
  int mRenewCap = 0;
  bool mRenewQueued[kNumGenerators] = {};
  int8_t mRenewQueue[kNumGenerators] = {};
  int mRenewQueueLen = 0;
  std::atomic<bool> mRenewIdle{true};
  int mRenewDelay = 0;
  int mRenewCountdown = 0;
  HANDLE mRenewThread = nullptr;
  std::atomic<int32_t> mRenewState{kRenewIdle};
  int8_t mRenewJob = 0;
  std::recursive_mutex mRenewLock;  // the renewal lock: only tried by a live render, waited for offline
  // The result the worker is building or has built is for an old tuning: a request from the
  // render thread, which never waits for the worker, marks it so, and the renewal step throws
  // it away when it arrives (renewal lock).
  bool mRenewOutdated = false;
  uint8_t mGenLoad[kNumGenerators] = {};
  int mBusLoad[kNumBuses] = {};  // wider than a byte: the IV bus carries up to 178 taps
  uint8_t mNoteCount[kNumKeys] = {};
  IKeyInfo mKeys[kNumKeys] = {};
  int8_t mActiveKeys[kNumKeys] = {};
  Relaxed<int> mNumActiveKeys{0};
  Relaxed<uint8_t> mMidiMap[kNumMidiMapEntries];
  bool mMidiInvert[kNumDrawbars] = {};
  uint8_t mSwellMsb = 0;
  uint8_t mSwellLsb = kUnassignedCc;
  uint8_t mVolMsb = 0;
  uint8_t mVolLsb = kUnassignedCc;
  IMidiQueue mMidiQueue;
  Relaxed<int> mLearnParam{-1};
  uint8_t mLearnCc = kUnassignedCc;
  uint8_t mLearnValue = kUnassignedCc;
  double mBus[kNumBuses] = {};
  double mLP1Coef = 0.0;
  double mLP1 = 0.0;
  double mLP2Coef = 0.0;
  double mLP2 = 0.0;
  double mHPCoef = 0.0;
  double mHP = 0.0;
  double mGainCoef = 0.0;
  double mGainNow = 0.0;
  double mPhase[kNumSemitones] = {};
  double mPhaseInc[kNumSemitones] = {};
  int mChatPos = 0;
  double mVibPhase = 0.0;
  double mVibStartPhase = 0.0;
  double mVibInc = 0.0;
  int mVibPos = 0;
  Relaxed<uint32_t> mBlockCounter{0};  // wraps; read by the panel as a random seed

  // True while a block renders. Set and cleared by the render thread with the plug-in mutex held,
  // so a caller that holds the mutex and sees it true is the render thread itself.
  bool mInBlock = false;

  // ---- render caches (engine/ToneCache.cpp), render thread only -------------------------------
  // The wave-table sample each sounding generator gives in the current sample, read once for
  // all its taps; the gain of one tap of it at its load of the moment (kept up to date as
  // contacts close and open); and what one tap adds to a bus, the sample times that gain.
  float mTone[kNumGenerators] = {};
  double mTapGain[kNumGenerators] = {};
  // The entry after the last generator holds -0.0, which adds nothing (x + -0.0 is x).
  double mTapValue[kNumGenerators + 1] = {};
  // While every active key is held: per bus, the generators of the sounding taps in summing
  // order (key by key in list order, each contact's taps in map order), padded with the
  // no-op entry to a multiple of four, and their number.
  uint8_t mHeldTaps[kNumBuses][kNumKeys * 4] = {};
  int mHeldTapCount[kNumBuses] = {};
};
