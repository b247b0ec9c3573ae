// The organ played as a host plays it: the built bundle through the host library, notes as timed
// MIDI through the event player, the rendered output measured. Pitch by a windowed spectrum, the
// decay into idle, levels in dB, and the same bits from two instruments given the same input.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "engine/KeyMap.h"
#include "host/Host.h"
#include "shell/Orvax.h"

namespace
{

constexpr double kRate = 48000.0;
constexpr UInt32 kBlock = 256;
constexpr double kPi = 3.141592653589793;

uint64_t Frames(double seconds) { return static_cast<uint64_t>(seconds * kRate); }

orvhost::Bundle& TheBundle()
{
  static std::unique_ptr<orvhost::Bundle> bundle = [] {
    std::string error;
    return orvhost::Bundle::Open(orvhost::DefaultBundlePath(), &error);
  }();
  return *bundle;
}

// An instrument set up as a host does: 48 kHz, blocks of 256, initialised and reset.
class Organ
{
public:
  Organ()
  {
    OSStatus status = noErr;
    mInstance = orvhost::Instance::Open(TheBundle(), &status);
    mReady = mInstance && mInstance->SetStreamFormat(kRate) == noErr && mInstance->SetSampleRate(kRate) == noErr &&
             mInstance->SetMaxFrames(kBlock) == noErr && mInstance->Initialize() == noErr &&
             mInstance->Reset() == noErr;
  }
  bool Ready() const { return mReady; }

  // Every drawbar to the given positions (16', 8', 4', IV, "~", "M").
  void Drawbars(const std::vector<float>& positions)
  {
    for (size_t d = 0; d < positions.size(); ++d)
      ASSERT_EQ(mInstance->SetParameter(static_cast<UInt32>(d), positions[d]), noErr);
  }
  void Set(UInt32 param, float value) { ASSERT_EQ(mInstance->SetParameter(param, value), noErr); }

  // Renders `seconds` of the events; the left channel (the right one is checked to be equal).
  std::vector<float> Play(const std::vector<orvhost::TimedMidi>& events, double seconds)
  {
    orvhost::RenderResult result;
    EXPECT_EQ(orvhost::RenderEvents(*mInstance, events, Frames(seconds), kBlock, &result), noErr);
    EXPECT_EQ(result.left, result.right) << "both outputs carry the same mono signal";
    return result.left;
  }

private:
  std::unique_ptr<orvhost::Instance> mInstance;
  bool mReady = false;
};

std::vector<orvhost::TimedMidi> Chord(const std::vector<int>& notes, double on, double off)
{
  std::vector<orvhost::TimedMidi> events;
  for (int note : notes) events.push_back({Frames(on), 0x90, static_cast<uint8_t>(note), 100});
  if (off > on)
    for (int note : notes) events.push_back({Frames(off), 0x80, static_cast<uint8_t>(note), 64});
  return events;
}

// A Hann-windowed stretch of the signal.
std::vector<double> Windowed(const std::vector<float>& x, size_t from, size_t n)
{
  std::vector<double> out(n);
  for (size_t i = 0; i < n; ++i)
    out[i] = (0.5 - 0.5 * std::cos(2.0 * kPi * static_cast<double>(i) / static_cast<double>(n))) * x[from + i];
  return out;
}

// Its spectral magnitude at frequency f (the exponential by rotation, exact enough here).
double Magnitude(const std::vector<double>& x, double f)
{
  const double w = 2.0 * kPi * f / kRate;
  const double c = std::cos(w), s = std::sin(w);
  double re = 0.0, im = 0.0, rotRe = 1.0, rotIm = 0.0;
  for (double v : x)
  {
    re += v * rotRe;
    im -= v * rotIm;
    const double nextRe = rotRe * c - rotIm * s;
    rotIm = rotRe * s + rotIm * c;
    rotRe = nextRe;
  }
  return std::hypot(re, im);
}

// The strongest spectral peak between 30 Hz and 6 kHz: a scan in 4 Hz steps (a quarter of the
// window's main lobe), then a search in 0.01 Hz steps around the best.
double PeakHz(const std::vector<float>& signal, size_t from, size_t n)
{
  const std::vector<double> x = Windowed(signal, from, n);
  double best = 0.0, bestF = 0.0;
  for (double f = 30.0; f <= 6000.0; f += 4.0)
    if (const double m = Magnitude(x, f); m > best)
    {
      best = m;
      bestF = f;
    }
  double fine = bestF;
  for (double f = bestF - 4.0; f <= bestF + 4.0; f += 0.01)
    if (const double m = Magnitude(x, f); m > best)
    {
      best = m;
      fine = f;
    }
  return fine;
}

double RmsDb(const std::vector<float>& x, size_t from, size_t to)
{
  double sum = 0.0;
  for (size_t i = from; i < to; ++i) sum += static_cast<double>(x[i]) * x[i];
  return 10.0 * std::log10(sum / static_cast<double>(to - from));
}

double PeakDb(const std::vector<float>& x, size_t from, size_t to)
{
  double peak = 0.0;
  for (size_t i = from; i < to; ++i) peak = std::max(peak, std::fabs(static_cast<double>(x[i])));
  return 20.0 * std::log10(peak);
}

// A held note sounds at its generator's frequency: the key's contact taps the generator the key
// map names, and without vibrato the organ plays that generator's frequency exactly.
TEST(Playing, HeldNoteSoundsAtItsGeneratorsFrequency)
{
  struct Case
  {
    int note;
    int contact;   // the only drawbar out among the four foot and mixture drawbars
    double cents;  // tuning of the note's semitone, set before the first render
  };
  const Case cases[] = {
      {69, kContact8, 0.0},     // A4 at 8': generator 33
      {69, kContact16, 0.0},    // an octave lower
      {69, kContact4, 0.0},     // an octave higher
      {48, kContact8, 0.0},     // the lowest key
      {96, kContact4, 0.0},     // the top key on a top-octave master
      {69, kContact8, 30.0},    // A retuned by +30 cents
      {61, kContact16, -45.0},  // C# retuned by -45 cents
  };
  for (const Case& c : cases)
  {
    SCOPED_TRACE("note " + std::to_string(c.note) + " contact " + std::to_string(c.contact) + " cents " +
                 std::to_string(c.cents));
    Organ organ;
    ASSERT_TRUE(organ.Ready());
    std::vector<float> drawbars(kNumDrawbars, 0.0f);
    drawbars[static_cast<size_t>(c.contact)] = 8.0f;
    drawbars[kDrawbarMParam] = 8.0f;
    organ.Drawbars(drawbars);
    organ.Set(kTuneCParam + (c.note % kNumSemitones), static_cast<float>(c.cents));

    const std::vector<float> out = organ.Play(Chord({c.note}, 0.0, -1.0), 0.4);
    const int g = kKeyMap[c.note - kLowestNote][c.contact].mTap[0].mGen;
    const double expected = Orvax::mFreq[g] * std::pow(2.0, c.cents / 1200.0);
    // A quarter of a second once every contact has closed: 0.01 % is a sixth of a cent.
    EXPECT_NEAR(PeakHz(out, Frames(0.1), Frames(0.25)), expected, expected * 1e-4);
  }
}

// After the last note-off the output decays through the tone colours and the DC blocker, the
// instrument goes idle, and from then on every sample is exactly 0 until the next note.
TEST(Playing, ReleasedChordDecaysIntoExactSilence)
{
  Organ organ;
  ASSERT_TRUE(organ.Ready());
  // The next note comes in the block that starts at 5 s (a message wakes the instrument for its
  // whole block, so the silence is looked for before that block).
  const uint64_t nextBlock = Frames(5.0) / kBlock * kBlock;
  std::vector<orvhost::TimedMidi> events = Chord({48, 55, 64, 72}, 0.0, 0.5);
  events.push_back({nextBlock, 0x90, 60, 100});
  const std::vector<float> out = organ.Play(events, 5.5);

  for (float v : out) ASSERT_TRUE(std::isfinite(v));
  EXPECT_GT(PeakDb(out, Frames(0.2), Frames(0.5)), -40.0) << "the chord sounds";
  // The last non-zero sample before the new note; every sample after it up to the note is 0.
  size_t lastSound = 0;
  for (size_t i = 0; i < nextBlock; ++i)
    if (out[i] != 0.0f) lastSound = i;
  const double silentFrom = static_cast<double>(lastSound + 1) / kRate;
  EXPECT_GT(silentFrom, 0.6) << "the contacts open and the filters ring on after the note-off";
  EXPECT_LT(silentFrom, 4.5) << "the instrument never went idle";
  // Idle blocks are written whole: the silence reaches a block boundary within one block.
  EXPECT_LT(PeakDb(out, lastSound > 64 ? lastSound - 64 : 0, lastSound + 1), -200.0)
      << "the output had decayed to almost nothing before it stopped";
  EXPECT_GT(PeakDb(out, Frames(5.05), Frames(5.5)), -40.0) << "a note after the idle stretch sounds again";
}

// The ten-note chord on the default registration sounds at a sane level, and the volume (dB) and
// swell (gain swell^1.8) parameters move it by what they say.
TEST(Playing, ChordLevelFollowsVolumeAndSwell)
{
  const std::vector<int> chord = {48, 52, 55, 60, 64, 67, 72, 76, 79, 84};
  struct Case
  {
    float volumeDb, swell;
    double offsetDb;  // expected level change from the default (volume -6 dB, swell 1)
  };
  const Case cases[] = {
      {-6.0f, 1.0f, 0.0}, {-18.0f, 1.0f, -12.0}, {6.0f, 1.0f, 12.0}, {-6.0f, 0.5f, 36.0 * std::log10(0.5)}};
  double defaultDb = 0.0;
  for (const Case& c : cases)
  {
    SCOPED_TRACE("volume " + std::to_string(c.volumeDb) + " swell " + std::to_string(c.swell));
    Organ organ;
    ASSERT_TRUE(organ.Ready());
    organ.Set(kVolumeParam, c.volumeDb);
    organ.Set(kSwellParam, c.swell);
    const std::vector<float> out = organ.Play(Chord(chord, 0.0, -1.0), 1.0);
    const double level = RmsDb(out, Frames(0.5), Frames(1.0));
    if (c.offsetDb == 0.0)
    {
      // Ten notes on every drawbar: about -11 dB RMS, the peaks some 13 dB above (a float
      // output; the full organ at the default volume peaks a little above 0 dBFS).
      defaultDb = level;
      EXPECT_GT(level, -20.0);
      EXPECT_LT(level, -5.0);
      const double crest = PeakDb(out, Frames(0.5), Frames(1.0)) - level;
      EXPECT_GT(crest, 3.0);
      EXPECT_LT(crest, 20.0);
    }
    else
      EXPECT_NEAR(level - defaultDb, c.offsetDb, 0.05);
  }
}

// Two instruments set up alike and given the same MIDI render the same bits, through the entry
// and through the fast render procedure alike. The click table is drawn from the C library
// generator when the tables are built, so each instrument builds its tables twice: the first
// build ends with the reset's reseed, the second draws from it.
TEST(Playing, SameInputAfterResetGivesTheSameBits)
{
  auto play = [](bool fast) {
    OSStatus status = noErr;
    std::unique_ptr<orvhost::Instance> instance = orvhost::Instance::Open(TheBundle(), &status);
    EXPECT_TRUE(instance);
    if (!instance) return std::vector<float>();
    EXPECT_EQ(instance->SetSampleRate(44100.0), noErr);
    EXPECT_EQ(instance->SetSampleRate(kRate), noErr);
    EXPECT_EQ(instance->SetMaxFrames(kBlock), noErr);
    EXPECT_EQ(instance->Initialize(), noErr);
    EXPECT_EQ(instance->Reset(), noErr);
    std::vector<orvhost::TimedMidi> events = Chord({50, 57, 62, 66, 69}, 0.01, 0.6);
    events.push_back({Frames(0.3), 0xB0, 1, 127});  // vibrato on
    orvhost::RenderResult result;
    EXPECT_EQ(orvhost::RenderEvents(*instance, events, Frames(1.0), kBlock, &result, fast), noErr);
    return result.left;
  };
  const std::vector<float> first = play(false);
  const std::vector<float> second = play(false);
  const std::vector<float> fast = play(true);
  ASSERT_EQ(first.size(), Frames(1.0));
  EXPECT_GT(PeakDb(first, 0, first.size()), -40.0);
  auto sameBits = [](const std::vector<float>& a, const std::vector<float>& b) {
    return a.size() == b.size() && std::memcmp(a.data(), b.data(), sizeof(float) * a.size()) == 0;
  };
  EXPECT_TRUE(sameBits(first, second)) << "two instruments given the same input differ";
  EXPECT_TRUE(sameBits(first, fast)) << "the fast render procedure renders other samples";
}

}  // namespace
