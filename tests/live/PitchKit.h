// Finds when a pitch starts in a recording: the Goertzel magnitude of the frequency over a
// Hann window slid along the signal. Windows of 4096 samples tell apart pitches a few
// semitones apart around middle C; the hop sets the time resolution. Pure functions.
#pragma once

#include <cmath>
#include <cstddef>
#include <vector>

namespace livetest
{

constexpr size_t kPitchWindow = 4096, kPitchHop = 32;
constexpr double kOnsetShare = 0.25;  // of the pitch's peak magnitude

// The 8' pitch of a MIDI note, equal-tempered around A 440 (the organ's dividers lie within a
// few cents of it, far inside one analysis bin).
inline double EightFootHz(int note) { return 440.0 * std::pow(2.0, (note - 69) / 12.0); }

// Magnitude of one frequency in the window starting at start (mono samples). A sine of
// amplitude A gives about A x kPitchWindow / 4.
inline double PitchMagnitude(const std::vector<float>& mono, size_t start, double hz, double rate)
{
  const double w = 2.0 * M_PI * hz / rate, coeff = 2.0 * std::cos(w);
  double s1 = 0.0, s2 = 0.0;
  for (size_t i = 0; i < kPitchWindow && start + i < mono.size(); ++i)
  {
    const double hann = 0.5 - 0.5 * std::cos(2.0 * M_PI * i / (kPitchWindow - 1));
    const double s0 = hann * mono[start + i] + coeff * s1 - s2;
    s2 = s1;
    s1 = s0;
  }
  return std::sqrt(s1 * s1 + s2 * s2 - coeff * s1 * s2);
}

struct PitchTrack
{
  double peak = 0.0;    // the largest magnitude anywhere
  double onset = -1.0;  // the sample at the end of the first window reaching half the peak
  double before = 0.0;  // the largest magnitude of windows that end before the onset's window
};

inline PitchTrack TrackPitch(const std::vector<float>& mono, double hz, double rate)
{
  PitchTrack track;
  std::vector<double> magnitudes;
  for (size_t start = 0; start + kPitchWindow <= mono.size(); start += kPitchHop)
  {
    magnitudes.push_back(PitchMagnitude(mono, start, hz, rate));
    if (magnitudes.back() > track.peak) track.peak = magnitudes.back();
  }
  for (size_t i = 0; i < magnitudes.size(); ++i)
    if (magnitudes[i] >= kOnsetShare * track.peak)
    {
      track.onset = static_cast<double>(i * kPitchHop + kPitchWindow);
      for (size_t j = 0; j + kPitchWindow / kPitchHop < i; ++j) track.before = std::fmax(track.before, magnitudes[j]);
      break;
    }
  return track;
}

}  // namespace livetest
