// What orvanta-render checks about its output. The path guard: the WAV file must not replace the
// MIDI file it is rendered from, nor any file inside the bundle being played (files are compared
// by device and inode, so links and other spellings of a path are caught too). The level advice:
// when the render went beyond full scale, the option that brings it back, worked out so that the
// render repeated with it stays at or below full scale. Tool thread.
#pragma once

#include <string>

namespace orvtools
{

// False with a message when the output is the input file (input may be empty: the demo) or
// lies inside the bundle directory.
bool CheckOutputPath(const std::string& output, const std::string& input, const std::string& bundle,
                     std::string* error);

// What a clipped render was played with, as far as the remedy depends on it.
struct LevelSettings
{
  double peak = 0.0;         // the largest magnitude written (1.0 is full scale)
  bool volumeKnown = false;  // whether the organ reported its Volume
  double volumeDb = 0.0;     // the Volume the render started with
  double minVolumeDb = 0.0;  // the lowest Volume the organ takes
  double gainDb = 0.0;       // the output gain applied after the organ (--gain)
  std::string volumeSetBy;   // empty, or what in the MIDI file sets Volume itself
};

// The remedy for a peak above full scale: lower Volume (--set Volume=V) when nothing in the file
// sets Volume and Volume can go low enough; else lower the output after the organ (--gain G).
// The cut is the excess rounded up to a tenth of a dB with room to spare for the rounding of the
// samples, and the option printed last, in parentheses, is the whole remedy.
std::string ClippingRemedy(const LevelSettings& settings);

}  // namespace orvtools
