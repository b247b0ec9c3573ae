// Index spaces and counts shared by the engine, the shell and the panel.
#pragma once

enum
{
  kNumGenerators = 84,  // 7 octaves x 12 semitones; 72..83 the top-octave masters
  kNumSemitones = 12,
  kNumKeys = 49,  // MIDI notes 48..96
  kLowestNote = 48,
  kNumBuses = 4,     // contact buses 16', 8', 4', IV
  kNumDrawbars = 6,  // 16', 8', 4', IV, "~", "M"
  kNumDrawbarPositions = 9,
  kNumMidiMapEntries = 14,
  kNumLearnableEntries = 13,
  kNumPresets = 32
};

// Contacts and buses, in the order of the timer arrays.
enum EContact
{
  kContact16 = 0,
  kContact8 = 1,
  kContact4 = 2,
  kContactIV = 3
};

enum EParam
{
  kDrawbar16Param = 0,
  kDrawbar8Param,
  kDrawbar4Param,
  kDrawbarIVParam,
  kDrawbarTildeParam,
  kDrawbarMParam,
  kVibratoParam,
  kSpeedParam,
  kDepthParam,
  kVolumeParam,
  kSwellParam,
  kTuneCParam,  // 11..22: the tunings of C..B
  kTuneBParam = kTuneCParam + kNumSemitones - 1,
  kQCParam,
  kAttackParam,
  kReleaseParam,
  kChannelParam,
  kNumParams
};

// Panel controls the main class addresses by index.
enum EControlIdx
{
  kStatusLampCtrl = 1,
  kKeyboardCtrl = 11,
  kSettingsToggleCtrl = 12,
  kSettingsPanelCtrl = 17,
  kMidiChCtrl = 46,
  kLearnButtonCtrl = 47,
  kLearnInfoCtrl = 48,
  kQCCtrl = 49,
  kAboutBoxCtrl = 50
};

// The state word of the table renewal hand-over.
enum ERenewState
{
  kRenewIdle = 0,
  kRenewWork = 1,
  kRenewAbort = 2,
  kRenewDone = 3,
  kRenewQuit = 4
};

enum
{
  kRenewChatJob = 84  // the job number of the leakage table
};
