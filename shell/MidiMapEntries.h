// The entries of the controller map `Orvax::mMidiMap`, in their order of comparison. Entries
// 0..12 are learnable and travel in the state chunk; entry 13 only lets All Notes Off through
// the input filter. An entry of kUnassignedCc matches no controller.
#pragma once

#include <cstdint>

enum EMidiMapEntry
{
  kSwellMsbEntry = 0,  // swell, coarse byte
  kSwellLsbEntry,      // swell, fine byte
  kVibratoEntry,       // "Vibrato" on/off
  kDrawbar16Entry,     // 3..8: the drawbars 16', 8', 4', IV, "~", "M"
  kDrawbarMEntry = kDrawbar16Entry + 5,
  kVolMsbEntry,      // volume, coarse byte
  kVolLsbEntry,      // volume, fine byte
  kSpeedEntry,       // vibrato "Speed"
  kDepthEntry,       // vibrato "Depth"
  kAllNotesOffEntry  // always controller 123
};

enum : uint8_t
{
  kUnassignedCc = 255,  // an empty map entry; also "no byte yet" in the learn and fine bytes
  kMaxDataByte = 127,
  kMaxLearnableCc = 119,  // 120..127 are channel mode messages and are never learned
  kAllNotesOffCc = 123,
  kFineCcOffset = 32  // a fine controller is its coarse controller + 32
};
