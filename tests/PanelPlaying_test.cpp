// The organ played with the mouse through orvanta-panel, as a user plays it: a press on a key
// prints its note-on and the rendered output sounds at the key's 8' pitch; a drag across the
// keys plays them in order; pulling and pushing drawbars with the mouse changes the parameters
// the host sees and the sound. The pitch is measured from the written audio.
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <string>
#include <vector>

#include "engine/KeyMap.h"
#include "host/WavFile.h"
#include "shell/Orvax.h"
#include "tests/TempDir.h"
#include "tests/ToolRun.h"

namespace
{

constexpr int kRate = 44100;
// The keyboard: white keys of 23 pixels from x 186; y 503 lies below the black keys.
constexpr int kKeysLeft = 186, kWhiteY = 503;
// Only the 8' drawbar and "M" out: each key sounds one square wave at its 8' pitch.
const std::vector<std::string> kEightFootOnly = {"--set", "0=0", "--set", "2=0", "--set", "3=0", "--set", "4=0"};

int WhiteKeyX(int whiteIndex) { return kKeysLeft + 23 * whiteIndex + 11; }

ToolRun RunPanel(const TempDir& dir, std::vector<std::string> args)
{
  args.insert(args.begin(), kEightFootOnly.begin(), kEightFootOnly.end());
  return RunTool(ORVANTA_PANEL_PATH, dir, args);
}

std::vector<float> LeftChannel(const std::string& path)
{
  orvhost::WavContents wav;
  std::string error;
  EXPECT_TRUE(orvhost::ReadWav(path, &wav, &error)) << error;
  std::vector<float> left;
  for (size_t i = 0; i + 1 < wav.samples.size(); i += 2) left.push_back(wav.samples[i]);
  return left;
}

// The frequency of a periodic signal between two sample positions, from its first and last
// rising zero crossings (each placed between its two samples by linear interpolation).
double ZeroCrossingHz(const std::vector<float>& x, size_t from, size_t to)
{
  double first = -1.0, last = -1.0;
  int crossings = 0;
  for (size_t i = from + 1; i < to; ++i)
    if (x[i - 1] < 0.0f && x[i] >= 0.0f)
    {
      const double at = static_cast<double>(i - 1) + x[i - 1] / static_cast<double>(x[i - 1] - x[i]);
      if (first < 0.0) first = at;
      last = at;
      ++crossings;
    }
  return crossings > 1 ? (crossings - 1) * kRate / (last - first) : 0.0;
}

double Rms(const std::vector<float>& x, size_t from, size_t to)
{
  double sum = 0.0;
  for (size_t i = from; i < to; ++i) sum += static_cast<double>(x[i]) * x[i];
  return std::sqrt(sum / static_cast<double>(to - from));
}

double PitchHz(int note, int contact) { return Orvax::mFreq[kKeyMap[note - kLowestNote][contact].mTap[0].mGen]; }
double EightFootHz(int note) { return PitchHz(note, kContact8); }

size_t Frames(double seconds) { return static_cast<size_t>(seconds * kRate); }

}  // namespace

// A press on a white key prints its note-on, with the velocity of the press depth, and after a
// render the organ sounds at that key's 8' pitch; the release prints the note-off.
TEST(PanelPlaying, APressOnAKeySoundsItsEightFootPitch)
{
  struct Case
  {
    int whiteIndex, note;
  };
  const Case cases[] = {{0, 48}, {12, 69}, {19, 81}, {28, 96}};
  for (const Case& c : cases)
  {
    SCOPED_TRACE("note " + std::to_string(c.note));
    TempDir dir;
    const std::string press = "press " + std::to_string(WhiteKeyX(c.whiteIndex)) + " " + std::to_string(kWhiteY);
    const ToolRun run =
        RunPanel(dir, {"-w", "out.wav", "-e", press, "-e", "render 17640", "-e", "release 0 0", "-e", "render 4410"});
    ASSERT_EQ(run.code, 0) << run.err;
    const std::string n = std::to_string(c.note);
    EXPECT_EQ(run.out, "note-on " + n + " 109 1\nnote-off " + n + " 64 1\n");
    const std::vector<float> out = LeftChannel(dir / "out.wav");
    ASSERT_EQ(out.size(), Frames(0.5));
    const double expected = EightFootHz(c.note);
    EXPECT_NEAR(ZeroCrossingHz(out, Frames(0.1), Frames(0.4)), expected, expected * 1e-4);
  }
}

// A drag across the keyboard plays the keys it passes, one after the other, each note-off
// before the next note-on, and each sounds while it is held.
TEST(PanelPlaying, ADragAcrossTheKeysPlaysThemInOrder)
{
  TempDir dir;
  std::vector<std::string> args = {"-w", "out.wav", "-e", "press " + std::to_string(WhiteKeyX(0)) + " 503"};
  for (int w = 0; w < 7; ++w)
  {
    args.insert(args.end(), {"-e", "render 8820"});
    if (w < 6) args.insert(args.end(), {"-e", "drag " + std::to_string(WhiteKeyX(w)) + " 503 23 0"});
  }
  args.insert(args.end(), {"-e", "release 0 0"});
  const ToolRun run = RunPanel(dir, args);
  ASSERT_EQ(run.code, 0) << run.err;
  const int notes[7] = {48, 50, 52, 53, 55, 57, 59};  // C D E F G A B
  std::string expected;
  for (int w = 0; w < 7; ++w)
  {
    if (w > 0) expected += "note-off " + std::to_string(notes[w - 1]) + " 64 1\n";
    expected += "note-on " + std::to_string(notes[w]) + " 109 1\n";
  }
  expected += "note-off 59 64 1\n";
  EXPECT_EQ(run.out, expected);
  const std::vector<float> out = LeftChannel(dir / "out.wav");
  for (int w = 0; w < 7; ++w)
  {
    const size_t start = Frames(0.2 * w);
    EXPECT_NEAR(ZeroCrossingHz(out, start + Frames(0.05), start + Frames(0.2)), EightFootHz(notes[w]),
                EightFootHz(notes[w]) * 1e-3)
        << "key " << notes[w];
  }
}

// With A held by the host, the mouse pulls the 16' drawbar out and pushes the 8' drawbar in:
// the host sees both parameters change inside their gestures, and the organ goes from A's 8'
// pitch to the octave below.
TEST(PanelPlaying, PullingAndPushingDrawbarsChangesTheParametersAndTheSound)
{
  TempDir dir;
  const ToolRun run =
      RunPanel(dir, {"-w", "out.wav", "-e", "midi 0x90 69 100", "-e", "render 13230",
                     // 16' at (28, 383), pushed in: only its handle shows, at the top
                     "-e", "press 36 400", "-e", "drag 36 400 0 60", "-e", "release 36 460",
                     // 8' at (47, 383), fully out: its handle is 50 pixels down
                     "-e", "press 55 450", "-e", "drag 55 450 0 -60", "-e", "release 55 390", "-e", "render 13230"});
  ASSERT_EQ(run.code, 0) << run.err;
  EXPECT_EQ(run.out, "begin 0\nparam 0 8\nend 0\nbegin 1\nparam 1 0\nend 1\n");
  const std::vector<float> out = LeftChannel(dir / "out.wav");
  ASSERT_EQ(out.size(), Frames(0.6));
  EXPECT_NEAR(ZeroCrossingHz(out, Frames(0.1), Frames(0.3)), EightFootHz(69), EightFootHz(69) * 1e-4);
  EXPECT_NEAR(ZeroCrossingHz(out, Frames(0.4), Frames(0.6)), PitchHz(69, kContact16), EightFootHz(69) * 1e-4);
  EXPECT_GT(Rms(out, Frames(0.4), Frames(0.6)), 0.01);
}

// An audio file that cannot be created is refused before any event runs, with exit status 1
// and no frame written.
TEST(PanelPlaying, AnAudioFileThatCannotBeWrittenIsRefused)
{
  TempDir dir;
  const ToolRun run = RunTool(ORVANTA_PANEL_PATH, dir, {"-w", "no/such/folder/out.wav", "-e", "press 473 503"});
  EXPECT_EQ(run.code, 1);
  EXPECT_NE(run.err.find("orvanta-panel: "), std::string::npos) << run.err;
  EXPECT_EQ(run.out, "");
  EXPECT_FALSE(std::ifstream(dir / "out/orvanta-panel.png").good());
}
