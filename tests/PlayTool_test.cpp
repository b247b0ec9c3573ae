// orvanta-play run as a user runs it, without a sound card: with no device (--audio none) a MIDI
// file recorded in real time holds exactly what orvanta-render writes for it; Ctrl-C stops a
// run cleanly at any time; bad options and audio systems that are not there end in one clear
// line and the documented exit status, with no summary and no recording left behind. The runs
// with a JACK server are in tests/live.
#include <gtest/gtest.h>
#include <signal.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

#include "host/WavFile.h"
#include "tests/TempDir.h"
#include "tests/ToolProcess.h"

namespace
{

// Format 0, 480 ticks per quarter at 120 bpm: a chord at 0, a drawbar controller, a melody
// note, a program change; the last event at tick 960 (1 s).
std::vector<uint8_t> ChordFile()
{
  const std::vector<uint8_t> track = {0x00, 0x90, 60,   100, 0x00, 64,   90,   0x00, 67,  80,  // the chord
                                      0x81, 0x70, 0xB0, 12,  0,                                // tick 240: 16' in
                                      0x81, 0x70, 0x80, 64,  64,   0x00, 0x90, 72,   120,      // tick 480
                                      0x81, 0x70, 0xC0, 7,                                     // tick 720
                                      0x81, 0x70, 0x80, 60,  0,    0x00, 0x80, 67,   0,   0x00,
                                      0x80, 72,   0,  // tick 960
                                      0x00, 0xFF, 0x2F, 0x00};
  std::vector<uint8_t> file = {'M', 'T',  'h',  'd', 0,   0,   0,   6, 0, 0, 0,
                               1,   0x01, 0xE0, 'M', 'T', 'r', 'k', 0, 0, 0, static_cast<uint8_t>(track.size())};
  for (uint8_t byte : track) file.push_back(byte);
  return file;
}

std::vector<float> Samples(const std::string& path, orvhost::WavContents* wav)
{
  std::string error;
  EXPECT_TRUE(orvhost::ReadWav(path, wav, &error)) << error;
  return wav->samples;
}

TEST(PlayTool, RecordingWithoutADeviceEqualsTheRenderersOutput)
{
  struct Case
  {
    const char* rate;
    const char* block;
    uint64_t frames;
  };
  for (const Case& c : {Case{"44100", "512", 88200}, Case{"48000", "100", 96000}})
  {
    SCOPED_TRACE(c.block);
    TempDir dir;
    dir.Write("chord.mid", ChordFile());
    const ToolResult render = RunToolProcess(
        dir, ORVANTA_RENDER_PATH,
        {"--rate", c.rate, "--block", c.block, "--tail", "1", "--set", "Volume=-12", "-o", "render.wav", "chord.mid"});
    ASSERT_EQ(render.code, 0) << render.err;
    const ToolResult play =
        RunToolProcess(dir, ORVANTA_PLAY_PATH,
                       {"--audio", "none", "--no-window", "--rate", c.rate, "--block", c.block, "--seconds", "2",
                        "--set", "Volume=-12", "--record", "play.wav", "chord.mid"});
    ASSERT_EQ(play.code, 0) << play.err;
    orvhost::WavContents rendered, played;
    const std::vector<float> expected = Samples(dir / "render.wav", &rendered);
    const std::vector<float> got = Samples(dir / "play.wav", &played);
    EXPECT_EQ(played.frames, c.frames);
    EXPECT_EQ(played.sampleRate, rendered.sampleRate);
    ASSERT_EQ(rendered.frames, c.frames);
    EXPECT_TRUE(got == expected) << "the recording differs from the render";

    // One summary line: seconds, blocks, underruns and the worst block's share of its time.
    EXPECT_EQ(std::count(play.out.begin(), play.out.end(), '\n'), 1) << play.out;
    for (const char* part : {"s played", "blocks rendered", "0 underruns", "worst block", "of its duration"})
      EXPECT_NE(play.out.find(part), std::string::npos) << part << " in " << play.out;
  }
}

// Ctrl-C at any time: the process ends by itself with status 0, leaving a complete WAV file of
// what was played up to then and the summary line.
TEST(PlayTool, CtrlCStopsCleanlyWithAValidRecording)
{
  for (const char* signal : {"INT", "TERM"})
  {
    SCOPED_TRACE(signal);
    TempDir dir;
    dir.Write("chord.mid", ChordFile());
    ToolProcess play(dir, ORVANTA_PLAY_PATH,
                     {"--audio", "none", "--no-window", "--block", "256", "--record", "cut.wav", "chord.mid"});
    // The recording appears only when it is finished, so wait by the clock; a Ctrl-C that
    // comes while the player is still starting stops it as soon as it plays.
    const timespec wait{2, 500 * 1000 * 1000};
    nanosleep(&wait, nullptr);
    play.Signal(std::string(signal) == "INT" ? SIGINT : SIGTERM);
    const ToolResult result = play.Wait(10.0);
    ASSERT_TRUE(result.exited) << "signal " << result.signal << "; " << result.err;
    EXPECT_EQ(result.code, 0) << result.err;
    EXPECT_EQ(kill(play.Pid(), 0), -1) << "the process is still there";
    EXPECT_NE(result.out.find("s played"), std::string::npos) << result.out;
    orvhost::WavContents wav;
    Samples(dir / "cut.wav", &wav);
    EXPECT_EQ(wav.channels, 2);
    EXPECT_EQ(wav.sampleRate, 44100);
    EXPECT_GT(wav.frames, 44100u / 4);
    EXPECT_EQ(wav.frames % 256, 0u) << "whole blocks only";
    float peak = 0.0f;
    for (float v : wav.samples) peak = std::max(peak, std::fabs(v));
    EXPECT_GT(peak, 0.01f) << "the chord was played";
  }
}

// Mistakes on the command line: status 2. Audio systems that are not there, or refuse what
// was asked: status 1. Either way one line on stderr that says what is wrong.
TEST(PlayTool, BadOptionsAndMissingDevicesEndInOneClearLine)
{
  struct Case
  {
    std::vector<std::string> args;
    int code;
    const char* message;
  };
  const Case cases[] = {
      {{"--audio", "oss"}, 2, "--audio: \"oss\" is not jack, alsa, pulse or none"},
      {{"--seconds", "0"}, 2, "--seconds"},
      {{"--seconds", "-3"}, 2, "--seconds"},
      {{"--seconds", "inf"}, 2, "--seconds"},
      {{"--rate", "7999"}, 2, "--rate"},
      {{"--block", "0"}, 2, "--block"},
      {{"--midi-in"}, 2, "needs a value"},
      {{"--record", ""}, 2, "--record needs a file name"},
      {{"--set", "nosuch=1"}, 2, "no parameter named"},
      {{"--preset", "40"}, 2, "presets 0 to 31"},
      {{"--window"}, 2, "unknown option"},
      {{"missing.mid"}, 2, "bad MIDI file"},
      {{"a.mid", "b.mid"}, 2, "more than one MIDI file"},
      {{"--bundle", "nowhere.component"}, 2, "no such bundle"},
      {{"--record", "/nonexistent-dir/x.wav"}, 1, "cannot write"},
      {{"--device", "speaker"}, 1, "audio device: none: --device needs an audio system"},
      {{"--audio", "jack"}, 1, "audio device: jack: no audio device (is the JACK server running?)"},
      {{"--audio", "jack", "--midi-in", "keyboard"}, 1, "audio device: jack"},
  };
  for (const Case& c : cases)
  {
    SCOPED_TRACE(c.args.front() + (c.args.size() > 1 ? " " + c.args[1] : ""));
    TempDir dir;
    std::vector<std::string> args = {"--audio", "none", "--no-window", "--seconds", "0.1"};
    args.insert(args.end(), c.args.begin(), c.args.end());
    // A server name no JACK server runs under, whatever runs on this machine.
    const ToolResult run =
        RunToolProcess(dir, ORVANTA_PLAY_PATH, args, {{"JACK_DEFAULT_SERVER", "orvanta-no-such-server"}}, 30.0);
    ASSERT_TRUE(run.exited) << "signal " << run.signal;
    EXPECT_EQ(run.code, c.code) << run.err;
    EXPECT_EQ(run.err.find("orvanta-play: "), 0u) << run.err;
    EXPECT_NE(run.err.find(c.message), std::string::npos) << run.err;
    EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 1) << run.err;
    EXPECT_EQ(run.out, "") << "nothing was played: no summary";
  }
}

// A start-up that fails once the player is set up (here the MIDI input named cannot be opened,
// with or without an ALSA sequencer on the machine) is still the one line: no summary, and an
// earlier take under the --record name stays as it was, with no temporary file beside it.
TEST(PlayTool, AStartUpFailureLeavesOneLineAndTheEarlierTake)
{
  TempDir dir;
  dir.Write("take.wav", std::string("an earlier take"));
  const ToolResult run = RunToolProcess(
      dir, ORVANTA_PLAY_PATH,
      {"--audio", "none", "--no-window", "--seconds", "5", "--record", "take.wav", "--midi-in", "no-such-keyboard"});
  ASSERT_TRUE(run.exited) << "signal " << run.signal;
  EXPECT_EQ(run.code, 1) << run.err;
  EXPECT_EQ(run.err.find("orvanta-play: "), 0u) << run.err;
  EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 1) << run.err;
  EXPECT_EQ(run.out, "");
  EXPECT_EQ(ReadFileText(dir / "take.wav"), "an earlier take");
  for (const auto& entry : std::filesystem::directory_iterator(dir.Path()))
    EXPECT_NE(entry.path().filename().string().rfind(".take.wav", 0), 0u) << entry.path();
}

TEST(PlayTool, HelpDocumentsEveryOption)
{
  TempDir dir;
  const ToolResult run = RunToolProcess(dir, ORVANTA_PLAY_PATH, {"--help"});
  ASSERT_EQ(run.code, 0);
  EXPECT_EQ(run.err, "");
  for (const char* option : {"--bundle", "--audio", "--device", "--rate", "--block", "--midi-in", "--no-window",
                             "--record", "--seconds", "--preset", "--set", "IN.mid", "Orvanta MIDI In"})
    EXPECT_NE(run.out.find(option), std::string::npos) << option;
}

}  // namespace
