// orvanta-render run as a user runs it: the demo and a small MIDI file rendered to WAV files
// whose headers and lengths are checked with libsndfile, the options that pick presets and
// parameters, and bad input that must end in a message and a non-zero exit, never a crash.
// Also what the built-in demo holds.
#include <gtest/gtest.h>
#include <sndfile.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <set>
#include <string>
#include <vector>

#include "host/MidiFile.h"
#include "host/WavFile.h"
#include "tests/TempDir.h"
#include "tests/ToolRun.h"
#include "tools/Demo.h"

namespace
{

ToolRun RunTool(const TempDir& dir, const std::vector<std::string>& args)
{
  return RunTool(ORVANTA_RENDER_PATH, dir, args);
}

uint64_t LastEventSample(const orvhost::MidiFile& song, double rate)
{
  const std::vector<orvhost::TimedMidi> timed = orvhost::ToTimedMidi(song, rate);
  return timed.empty() ? 0 : timed.back().sample;
}

// Two notes, the last event (a note-off) at tick 960 = 1 s at 120 bpm.
std::vector<uint8_t> TwoNoteFile()
{
  return {'M',  'T',  'h',  'd', 0,  0, 0, 6,  0,    0,    0,  1,   0x01, 0xE0,  // format 0, 1 track, 480 ticks
          'M',  'T',  'r',  'k', 0,  0, 0, 19, 0x00, 0x90, 60, 100, 0x00, 64,
          100,                        // two note-ons at 0 (running status)
          0x87, 0x40, 0x80, 60,  64,  // tick 960
          0x00, 64,   64,             // tick 960
          0x00, 0xFF, 0x2F, 0x00};
}

TEST(RenderTool, DemoRendersToAStereoWavOfTheDemosLengthPlusTail)
{
  TempDir dir;
  const ToolRun run = RunTool(dir, {"--rate", "48000", "--block", "256", "-o", "demo.wav"});
  ASSERT_TRUE(run.exited);
  ASSERT_EQ(run.code, 0) << run.err;
  EXPECT_TRUE(run.err.empty()) << run.err;

  orvhost::WavContents wav;
  std::string error;
  ASSERT_TRUE(orvhost::ReadWav(dir / "demo.wav", &wav, &error)) << error;
  EXPECT_EQ(wav.channels, 2);
  EXPECT_EQ(wav.sampleRate, 48000);
  // A plain RIFF WAVE file (RF64 downgraded at close), with the extensible format header.
  EXPECT_EQ(wav.format & SF_FORMAT_TYPEMASK, SF_FORMAT_WAVEX);
  EXPECT_EQ(ReadFileText(dir / "demo.wav").substr(0, 4), "RIFF");
  EXPECT_EQ(wav.format & SF_FORMAT_SUBMASK, SF_FORMAT_FLOAT);
  EXPECT_EQ(wav.frames, LastEventSample(orvtools::DemoSong(), 48000.0) + 2 * 48000);

  // One summary line naming the file, the audio seconds, the CPU seconds, the factor, the peak.
  EXPECT_EQ(std::count(run.out.begin(), run.out.end(), '\n'), 1) << run.out;
  for (const char* part : {"demo.wav", "s of audio", "s CPU", "real-time factor", "dBFS"})
    EXPECT_NE(run.out.find(part), std::string::npos) << part << " in " << run.out;
  // Both outputs carry the same mono organ signal.
  for (size_t i = 0; i + 1 < wav.samples.size(); i += 2) ASSERT_EQ(wav.samples[i], wav.samples[i + 1]) << i;
}

TEST(RenderTool, WithoutOutputOptionTheDemoGoesToOutOrvantaDemoWav)
{
  TempDir dir;
  const ToolRun run = RunTool(dir, {"--tail", "0.25", "--rate", "8000"});
  ASSERT_EQ(run.code, 0) << run.err;
  EXPECT_NE(run.out.find("out/orvanta-demo.wav"), std::string::npos) << run.out;
  orvhost::WavContents wav;
  std::string error;
  ASSERT_TRUE(orvhost::ReadWav(dir / "out/orvanta-demo.wav", &wav, &error)) << error;
  EXPECT_EQ(wav.sampleRate, 8000);
  EXPECT_EQ(wav.frames, LastEventSample(orvtools::DemoSong(), 8000.0) + 2000);
}

// A MIDI file's length is its last event plus the tail, in each sample format.
TEST(RenderTool, MidiFileLengthIsLastEventPlusTailInEveryFormat)
{
  struct Case
  {
    const char* bits;
    int subtype;
  };
  const Case cases[] = {{"16", SF_FORMAT_PCM_16}, {"24", SF_FORMAT_PCM_24}, {"32f", SF_FORMAT_FLOAT}};
  for (const Case& c : cases)
  {
    SCOPED_TRACE(c.bits);
    TempDir dir;
    dir.Write("two.mid", TwoNoteFile());
    const ToolRun run = RunTool(
        dir, {"--rate", "44100", "--block", "100", "--tail", "0.5", "--bits", c.bits, "-o", "two.wav", "two.mid"});
    ASSERT_EQ(run.code, 0) << run.err;
    orvhost::WavContents wav;
    std::string error;
    ASSERT_TRUE(orvhost::ReadWav(dir / "two.wav", &wav, &error)) << error;
    EXPECT_EQ(wav.channels, 2);
    EXPECT_EQ(wav.sampleRate, 44100);
    EXPECT_EQ(wav.format & SF_FORMAT_SUBMASK, c.subtype);
    EXPECT_EQ(wav.frames, 44100u + 22050u);
  }
}

// Presets by number, parameters by index, by exact name, by name in another case, and values
// by number or by display text.
TEST(RenderTool, PresetAndParameterOptions)
{
  const std::vector<std::vector<std::string>> cases = {
      {"--preset", "0"},         {"--preset", "31"},
      {"--set", "0=4"},          {"--set", "16'=0", "--set", "M=8"},
      {"--set", "Volume=-12.5"}, {"--set", "volume=-12.5"},
      {"--set", "channel=Any"},  {"--set", "Channel=any"},
      {"--set", "26=3"},         {"--preset", "7", "--set", "Swell=0.5", "--set", "C#=-20"},
      {"--set=Attack=20"},
  };
  for (const auto& options : cases)
  {
    TempDir dir;
    dir.Write("two.mid", TwoNoteFile());
    std::vector<std::string> args = {"--rate", "8000", "--tail", "0.1", "-o", "x.wav"};
    args.insert(args.end(), options.begin(), options.end());
    args.push_back("two.mid");
    const ToolRun run = RunTool(dir, args);
    SCOPED_TRACE(options.back());
    EXPECT_TRUE(run.exited);
    EXPECT_EQ(run.code, 0) << run.err;
  }
}

double Peak(const std::string& path)
{
  orvhost::WavContents wav;
  std::string error;
  EXPECT_TRUE(orvhost::ReadWav(path, &wav, &error)) << error;
  double peak = 0.0;
  for (float sample : wav.samples) peak = std::max(peak, static_cast<double>(std::fabs(sample)));
  return peak;
}

// --set reaches the organ: the volume's 60 dB of range show in the peak level, whether the
// parameter is named exactly or in another case.
TEST(RenderTool, SetParameterChangesWhatIsRendered)
{
  TempDir dir;
  dir.Write("two.mid", TwoNoteFile());
  const std::vector<std::string> common = {"--rate", "22050", "--tail", "0.1", "two.mid"};
  std::vector<std::string> quiet = {"--set", "Volume=-36", "-o", "quiet.wav"};
  std::vector<std::string> loud = {"--set", "volume=24", "-o", "loud.wav"};
  quiet.insert(quiet.end(), common.begin(), common.end());
  loud.insert(loud.end(), common.begin(), common.end());
  ASSERT_EQ(RunTool(dir, quiet).code, 0);
  ASSERT_EQ(RunTool(dir, loud).code, 0);
  const double quietPeak = Peak(dir / "quiet.wav"), loudPeak = Peak(dir / "loud.wav");
  ASSERT_GT(quietPeak, 0.0);
  EXPECT_NEAR(20.0 * std::log10(loudPeak / quietPeak), 60.0, 3.0);
}

// Bad input: a message on stderr that says what is wrong, a non-zero exit, no crash, and no
// output file left behind.
TEST(RenderTool, BadInputEndsWithAMessageAndNonZeroExit)
{
  struct Case
  {
    std::vector<std::string> args;
    const char* message;
  };
  const Case cases[] = {
      {{"missing.mid"}, "cannot open"},
      {{"garbage.mid"}, "bad MIDI file"},
      {{"truncated.mid"}, "bad MIDI file"},
      {{"-o", "/nonexistent-dir/x.wav"}, "cannot write"},
      {{"--bundle", "."}, "not a bundle"},
      {{"--bundle", "nowhere.component"}, "no such bundle"},
      {{"--rate", "abc"}, "--rate"},
      {{"--rate", "0"}, "--rate"},
      {{"--rate", "44100.5"}, "--rate"},
      {{"--rate"}, "needs a value"},
      {{"--block", "0"}, "--block"},
      {{"--block", "99999"}, "--block"},
      {{"--bits", "8"}, "--bits"},
      {{"--tail", "-1"}, "--tail"},
      {{"--tail", "nan"}, "--tail"},
      {{"--preset", "32"}, "presets 0 to 31"},
      {{"--preset", "-1"}, "--preset"},
      {{"--set", "nosuch=1"}, "no parameter named"},
      {{"--set", "27=1"}, "no parameter with index"},
      {{"--set", "0=9"}, "out of range"},
      {{"--set", "0=loud"}, "neither a number nor a display text"},
      {{"--set", "0"}, "PARAM=VALUE"},
      {{"--set", "=3"}, "PARAM=VALUE"},
      {{"--frobnicate"}, "unknown option"},
      {{"a.mid", "b.mid"}, "more than one MIDI file"},
  };
  for (const Case& c : cases)
  {
    SCOPED_TRACE(c.args.front() + (c.args.size() > 1 ? " " + c.args[1] : ""));
    TempDir dir;
    dir.Write("garbage.mid", std::string("this is not a MIDI file"));
    std::vector<uint8_t> truncated = TwoNoteFile();
    truncated.resize(truncated.size() - 5);
    dir.Write("truncated.mid", truncated);
    std::vector<std::string> args = {"--rate", "8000", "--tail", "0.1"};
    if (std::find(c.args.begin(), c.args.end(), "-o") == c.args.end()) args.insert(args.end(), {"-o", "x.wav"});
    args.insert(args.end(), c.args.begin(), c.args.end());
    const ToolRun run = RunTool(dir, args);
    ASSERT_TRUE(run.exited) << "killed by a signal";
    EXPECT_NE(run.code, 0);
    EXPECT_NE(run.err.find(c.message), std::string::npos) << run.err;
    EXPECT_EQ(run.err.find("orvanta-render: "), 0u) << run.err;
    EXPECT_FALSE(std::filesystem::exists(dir / "x.wav"));
  }
}

TEST(RenderTool, HelpDocumentsEveryOption)
{
  TempDir dir;
  const ToolRun run = RunTool(dir, {"--help"});
  ASSERT_EQ(run.code, 0);
  for (const char* option : {"--rate", "--block", "--preset", "--set", "--tail", "--bits", "-o", "--bundle", "IN.mid"})
    EXPECT_NE(run.out.find(option), std::string::npos) << option;
}

// Every tool's command line follows the same rules: -h and --help print the usage on stdout
// (every option named in it) and exit 0; an unknown option, or a value given to an option that
// takes none, is one line on stderr and exit status 2.
TEST(ToolCommandLines, HelpOnStdoutAndOneLineForAnUnknownOption)
{
  struct Tool
  {
    const char* name;
    const char* path;
    std::vector<const char*> options;  // what the usage must name
    std::vector<std::vector<std::string>> refused;
  };
  const Tool tools[] = {
      {"orvanta-render",
       ORVANTA_RENDER_PATH,
       {"--rate", "--block", "--preset", "--set", "--tail", "--gain", "--bits", "-o", "--bundle", "--list-presets",
        "--list-params", "--help"},
       {{"--frobnicate"}, {"-x"}, {"--frobnicate=1"}, {"--list-presets=3"}, {"--help=1"}}},
      {"orvanta-panel",
       ORVANTA_PANEL_PATH,
       {"--bundle", "--rate", "--block", "--preset", "--set", "-o", "-w", "-e", "--help"},
       {{"--frobnicate"}, {"-x"}, {"--frobnicate=1"}}},
      {"orvanta-validate",
       ORVANTA_VALIDATE_PATH,
       {"--bundle", "--quick", "--help"},
       {{"--frobnicate"}, {"-x"}, {"--quick=1"}}},
  };
  for (const Tool& tool : tools)
  {
    SCOPED_TRACE(tool.name);
    TempDir dir;
    for (const char* help : {"--help", "-h"})
    {
      const ToolRun run = RunTool(tool.path, dir, {help});
      EXPECT_EQ(run.code, 0) << help;
      EXPECT_EQ(run.out.rfind(std::string("usage: ") + tool.name + " ", 0), 0u) << run.out;
      EXPECT_EQ(run.err, "") << help;
      for (const char* option : tool.options)
        EXPECT_NE(run.out.find(std::string(" ") + option + " "), std::string::npos) << option << "\n" << run.out;
    }
    for (const std::vector<std::string>& args : tool.refused)
    {
      const ToolRun run = RunTool(tool.path, dir, args);
      EXPECT_EQ(run.code, 2) << args[0];
      EXPECT_EQ(run.out, "") << args[0];
      EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 1) << run.err;
      EXPECT_EQ(run.err.rfind(std::string(tool.name) + ": ", 0), 0u) << run.err;
    }
  }
}

// The demo shows the instrument off within its range: 12 to 20 seconds, notes 48 to 96 only,
// chords (several notes at once), a program change, and moves of every drawbar controller,
// volume and swell.
TEST(RenderTool, DemoHoldsWhatItShouldShow)
{
  const orvhost::MidiFile song = orvtools::DemoSong();
  const double seconds = static_cast<double>(LastEventSample(song, 48000.0)) / 48000.0;
  EXPECT_GE(seconds, 12.0);
  EXPECT_LE(seconds, 20.0);

  std::set<int> controllers;
  int programChanges = 0, maxHeld = 0, held = 0;
  for (const orvhost::MidiFileEvent& event : song.events)
  {
    const int kind = event.status & 0xF0;
    if (kind == 0x90 || kind == 0x80)
    {
      EXPECT_GE(event.data1, 48);
      EXPECT_LE(event.data1, 96);
    }
    if (kind == 0x90 && event.data2 > 0) maxHeld = std::max(maxHeld, ++held);
    if (kind == 0x80 || (kind == 0x90 && event.data2 == 0)) --held;
    if (kind == 0xB0) controllers.insert(event.data1);
    if (kind == 0xC0) ++programChanges;
  }
  EXPECT_EQ(held, 0) << "every note is released";
  EXPECT_GE(maxHeld, 4);
  EXPECT_GE(programChanges, 1);
  for (int cc : {7, 11, 12, 13, 14, 15, 16, 17}) EXPECT_EQ(controllers.count(cc), 1u) << "controller " << cc;
}

}  // namespace
