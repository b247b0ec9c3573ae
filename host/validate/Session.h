// Shared pieces of the conformance phases: the run's context (bundle, options, the sample rates
// and block sizes to cover), opening instances ready to play, the test chord, and measuring a
// render (finite, peak, both channels equal). Validator thread only.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "host/Host.h"
#include "host/validate/Check.h"

namespace orvvalidate
{

struct Options
{
  std::string bundlePath;
  bool quick = false;  // fewer sample rates and block sizes
};

struct Context
{
  Options options;
  std::unique_ptr<orvhost::Bundle> bundle;
  double coldOpenMs = -1.0;  // the first open of the run, measured by the registration phase
  std::vector<double> rates;
  std::vector<UInt32> blocks;
};

constexpr double kPlayRate = 44100.0;     // the rate of the phases that are not about rates
constexpr UInt32 kPlayMaxFrames = 4096;   // the maximum frames those phases set
constexpr float kMaxPeak = 1.9952623f;    // +6 dBFS: a louder output is not sane
constexpr float kMinAudiblePeak = 1e-3f;  // -60 dBFS: a played chord must reach this

// Opens an instance, recording a failure (and returning null) when the component refuses.
std::unique_ptr<orvhost::Instance> OpenInstance(const Context& context, Phase& phase);
// Opens, sets sample rate and maximum frames, initialises, and says that it renders offline (as
// the validator does: its renders run as fast as they can), so that they repeat bit for bit.
std::unique_ptr<orvhost::Instance> OpenReady(const Context& context, Phase& phase, double rate = kPlayRate,
                                             UInt32 maxFrames = kPlayMaxFrames);

// The component reseeds its random generator at every reset, but builds its tables (which draw
// from that generator) before the reseed. A build that follows a reset at once is therefore the
// same in every instance: two rate changes in a row give repeatable tables for `rate`. Used by
// the phases that compare two instances bit for bit.
bool MakeRepeatable(orvhost::Instance& instance, double rate, Phase& phase);

// A C major chord in the instrument's range (notes 60, 64, 67) at the given sample, velocity
// 100, and its release.
std::vector<orvhost::TimedMidi> ChordOn(uint64_t sample);
std::vector<orvhost::TimedMidi> ChordOff(uint64_t sample);
std::vector<orvhost::TimedMidi> Join(std::vector<orvhost::TimedMidi> a, const std::vector<orvhost::TimedMidi>& b);

struct Level
{
  bool finite = true;
  bool channelsEqual = true;  // bit for bit
  float peak = 0.0f;
  size_t firstNonZero = SIZE_MAX;  // first frame whose left sample is not exactly 0
};
Level Measure(const orvhost::RenderResult& result, size_t from = 0);
bool SameBits(const std::vector<float>& a, const std::vector<float>& b);

std::string Db(float peak);  // "-6.5 dBFS"
std::string Num(double value);

}  // namespace orvvalidate
