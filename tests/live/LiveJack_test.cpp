// orvanta-play against a running JACK server (the dummy backend): the audio device's rate and
// block size, live MIDI from another JACK program into the player's own port "Orvanta MIDI In"
// and through --midi-in to a port another program offers, chords that land together, and
// Ctrl-C ending a JACK run cleanly. The recordings are measured: which pitches sound, when.
#include <dirent.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "host/WavFile.h"
#include "tests/TempDir.h"
#include "tests/ToolProcess.h"
#include "tests/live/LiveKit.h"
#include "tests/live/LiveServices.h"
#include "tests/live/PitchKit.h"

namespace
{

using livetest::kEightFootOnly;
using livetest::kJackPeriod;
using livetest::kJackRate;
using livetest::LeftChannel;
using livetest::PlayArgs;
using livetest::ReportSummary;

::testing::Environment* const kJack = ::testing::AddGlobalTestEnvironment(new livetest::JackServer);

// A format-0 file with the chord at 0.5 s (120 bpm, 480 ticks per quarter), held for a second.
std::vector<uint8_t> ChordFile(const std::vector<int>& notes)
{
  std::vector<uint8_t> track = {0x87, 0x40};  // delta 960 ticks before the first note
  for (size_t i = 0; i < notes.size(); ++i)
  {
    if (i > 0) track.push_back(0x00);
    track.insert(track.end(), {0x90, static_cast<uint8_t>(notes[i]), 100});
  }
  track.insert(track.end(), {0x8F, 0x00});  // 1920 ticks later
  for (size_t i = 0; i < notes.size(); ++i)
  {
    if (i > 0) track.push_back(0x00);
    track.insert(track.end(), {0x80, static_cast<uint8_t>(notes[i]), 64});
  }
  track.insert(track.end(), {0x00, 0xFF, 0x2F, 0x00});
  return livetest::FormatZeroFile(track);
}

// The onset of each pitch as the analysis sees it when the notes do start together: the same
// chord rendered offline. Pitches rise at their own pace, so live onsets are compared net of it.
std::vector<double> ReferenceOnsets(const TempDir& dir, const std::vector<int>& notes)
{
  dir.Write("reference.mid", ChordFile(notes));
  std::vector<std::string> args = {
      "--rate",       std::to_string(kJackRate), "--block", std::to_string(kJackPeriod), "--tail", "0.5", "-o",
      "reference.wav"};
  args.insert(args.end(), kEightFootOnly.begin(), kEightFootOnly.end());
  args.push_back("reference.mid");
  const ToolResult render = RunToolProcess(dir, ORVANTA_RENDER_PATH, args);
  EXPECT_EQ(render.code, 0) << render.err;
  orvhost::WavContents wav;
  const std::vector<float> mono = LeftChannel(dir / "reference.wav", &wav);
  std::vector<double> onsets;
  for (int note : notes) onsets.push_back(livetest::TrackPitch(mono, livetest::EightFootHz(note), kJackRate).onset);
  return onsets;
}

// The three pitches of the chord sound, none before the chord, a pitch not played stays far
// below them, and they start within one block of each other (plus the analysis hop).
void ExpectChord(const TempDir& dir, const std::vector<float>& mono, const std::vector<int>& notes)
{
  const std::vector<double> reference = ReferenceOnsets(dir, notes);
  std::vector<double> lags;
  double held = 0.0;
  for (size_t i = 0; i < notes.size(); ++i)
  {
    SCOPED_TRACE(notes[i]);
    const livetest::PitchTrack track = livetest::TrackPitch(mono, livetest::EightFootHz(notes[i]), kJackRate);
    ASSERT_GT(track.peak, 5.0) << "the pitch does not sound";
    ASSERT_GT(track.onset, 0.0);
    EXPECT_LT(track.before, 0.05 * track.peak) << "the pitch sounds before the chord";
    lags.push_back(track.onset - reference[i]);
    if (i == 0) held = track.onset + kJackRate / 2;
  }
  const auto [first, last] = std::minmax_element(lags.begin(), lags.end());
  EXPECT_LE(*last - *first, kJackPeriod + livetest::kPitchHop)
      << "onsets net of the pitches' own rise: " << lags[0] << ", " << lags[1] << ", " << lags[2];
  const double hz = livetest::EightFootHz(notes[0]), other = livetest::EightFootHz(notes[0] - 5);
  const size_t at = static_cast<size_t>(held) - livetest::kPitchWindow;
  EXPECT_LT(livetest::PitchMagnitude(mono, at, other, kJackRate),
            0.1 * livetest::PitchMagnitude(mono, at, hz, kJackRate))
      << "a pitch that is not played";
}

TEST(LiveJack, ChordIntoTheOwnPortLandsTogether)
{
  TempDir dir;
  livetest::SettleJack(dir);
  ToolProcess play(dir, ORVANTA_PLAY_PATH, PlayArgs("chord.wav", "4"));
  const ToolResult chord = RunToolProcess(dir, ORVANTA_CHORD_PATH, {"Orvanta MIDI In", "1500", "60", "64", "67"});
  EXPECT_EQ(chord.code, 0) << chord.err;
  const ToolResult result = play.Wait(20.0);
  ASSERT_TRUE(result.exited) << result.err;
  ASSERT_EQ(result.code, 0) << result.err;
  ReportSummary(result.out);

  orvhost::WavContents wav;
  const std::vector<float> mono = LeftChannel(dir / "chord.wav", &wav);
  EXPECT_EQ(wav.sampleRate, kJackRate) << "the unit runs at the server's rate";
  EXPECT_EQ(wav.frames, 4u * kJackRate);
  ExpectChord(dir, mono, {60, 64, 67});
}

TEST(LiveJack, MidiInConnectsToAPortAnotherProgramOffers)
{
  TempDir dir;
  livetest::SettleJack(dir);
  ToolProcess chord(dir, ORVANTA_CHORD_PATH, {"offer:keys", "1000", "62", "65", "69"});
  usleep(300 * 1000);  // the port is there before the player looks for it
  std::vector<std::string> args = PlayArgs("midi-in.wav", "4");
  args.insert(args.end(), {"--midi-in", "orvanta-chord:keys"});
  ToolProcess play(dir, ORVANTA_PLAY_PATH, args);
  // Once the player has connected to the offered port, the keyboard plays.
  bool connected = false;
  for (int i = 0; i < 300 && !connected; ++i)
  {
    const ToolResult ports = RunToolProcess(dir, "jack_lsp", {"-c", "orvanta-chord:keys"}, {}, 10.0);
    connected = ports.out.find("Orvanta MIDI In 1") != std::string::npos;
    if (!connected) usleep(50 * 1000);
  }
  EXPECT_TRUE(connected) << "the player did not connect to orvanta-chord:keys";
  chord.Signal(SIGUSR1);
  EXPECT_EQ(chord.Wait(20.0).code, 0);
  const ToolResult result = play.Wait(30.0);
  ASSERT_EQ(result.code, 0) << result.err;
  orvhost::WavContents wav;
  ExpectChord(dir, LeftChannel(dir / "midi-in.wav", &wav), {62, 65, 69});
}

TEST(LiveJack, MidiInToAPortThatIsNotThereNamesThePorts)
{
  TempDir dir;
  livetest::SettleJack(dir);
  std::vector<std::string> args = PlayArgs("none.wav", "1");
  args.insert(args.end(), {"--midi-in", "no-such-keyboard"});
  const ToolResult result = RunToolProcess(dir, ORVANTA_PLAY_PATH, args, {}, 20.0);
  EXPECT_EQ(result.code, 1);
  EXPECT_NE(result.err.find("--midi-in: no MIDI port named \"no-such-keyboard\""), std::string::npos) << result.err;
  EXPECT_EQ(std::count(result.err.begin(), result.err.end(), '\n'), 1) << result.err;
  EXPECT_EQ(result.out, "") << "nothing was played: no summary";
}

TEST(LiveJack, RefusesARateTheServerDoesNotRun)
{
  TempDir dir;
  livetest::SettleJack(dir);
  const ToolResult result =
      RunToolProcess(dir, ORVANTA_PLAY_PATH, {"--audio", "jack", "--no-window", "--rate", "44100"}, {}, 20.0);
  EXPECT_EQ(result.code, 1);
  EXPECT_EQ(result.err.find("orvanta-play: audio device: jack: "), 0u) << result.err;
  EXPECT_NE(result.err.find("44100"), std::string::npos) << result.err;
}

// Whether the recording's temporary file beside `name` holds audio yet (the writer renames it
// into place only when the player stops).
bool RecordingHasAudio(const TempDir& dir, const std::string& name)
{
  DIR* folder = opendir(dir.Path().c_str());
  if (!folder) return false;
  bool audio = false;
  const std::string prefix = "." + name + ".";
  while (dirent* entry = readdir(folder))
  {
    const std::string file = entry->d_name;
    struct stat info;
    if (file.rfind(prefix, 0) == 0 && stat((dir / file).c_str(), &info) == 0 && info.st_size > 4096) audio = true;
  }
  closedir(folder);
  return audio;
}

TEST(LiveJack, CtrlCEndsAJackRunCleanly)
{
  TempDir dir;
  livetest::SettleJack(dir);
  ToolProcess play(dir, ORVANTA_PLAY_PATH, {"--audio", "jack", "--no-window", "--record", "cut.wav"});
  // However long the start takes on a loaded machine: interrupt once audio is being recorded.
  for (int waited = 0; waited < 200 && !RecordingHasAudio(dir, "cut.wav"); ++waited) livetest::SleepSeconds(0.1);
  play.Signal(SIGINT);
  const ToolResult result = play.Wait(10.0);
  ASSERT_TRUE(result.exited) << "signal " << result.signal << "; " << result.err;
  EXPECT_EQ(result.code, 0) << result.err;
  EXPECT_EQ(kill(play.Pid(), 0), -1) << "the process is still there";
  ReportSummary(result.out);
  orvhost::WavContents wav;
  LeftChannel(dir / "cut.wav", &wav);
  EXPECT_EQ(wav.channels, 2);
  EXPECT_GT(wav.frames, 0u);
  EXPECT_EQ(wav.frames % kJackPeriod, 0u) << "whole server periods";
}

}  // namespace
