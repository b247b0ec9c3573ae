// What orvanta-render tells its user: clipped samples counted and warned about, a render that no
// note reached, MIDI files with ignorable junk read with one warning, the factory presets and
// parameters listed through the entry, every documented range end accepted, and the progress
// line, drawn only on a terminal.
#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "host/WavFile.h"
#include "tests/MidiBytes.h"
#include "tests/TempDir.h"
#include "tests/ToolRun.h"

namespace
{

ToolRun Render(const TempDir& dir, const std::vector<std::string>& args)
{
  return RunTool(ORVANTA_RENDER_PATH, dir, args);
}

// The ten-note chord 48 52 55 60 64 67 72 76 79 84 for one second, at the default registration
// louder than full scale.
Bytes TenNoteChord()
{
  const uint8_t notes[] = {48, 52, 55, 60, 64, 67, 72, 76, 79, 84};
  Bytes events;
  for (uint8_t note : notes) events.insert(events.end(), {0x00, 0x90, note, 100});
  events.insert(events.end(), {0x87, 0x40, 0x80, notes[0], 0});
  for (size_t i = 1; i < sizeof notes; ++i) events.insert(events.end(), {0x00, 0x80, notes[i], 0});
  return Cat({Header(0, 1, 480), Track(events)});
}

// Notes on the given channel (1 to 16), optionally after a program change on another.
Bytes NotesOn(int channel, Bytes before = {}, uint8_t low = 60, uint8_t high = 64)
{
  const uint8_t on = static_cast<uint8_t>(0x90 | (channel - 1)), off = static_cast<uint8_t>(0x80 | (channel - 1));
  Bytes events = before;
  events.insert(events.end(), {0x00, on, low, 100, 0x00, on, high, 100, 0x83, 0x60, off, low, 0, 0x00, off, high, 0});
  return Cat({Header(0, 1, 480), Track(events)});
}

size_t Lines(const std::string& text) { return static_cast<size_t>(std::count(text.begin(), text.end(), '\n')); }

// The summary counts the samples beyond full scale, and stderr suggests lowering Volume; a
// float file's count is what the file holds.
TEST(RenderToolReport, ClippedSamplesAreCountedAndWarnedAbout)
{
  struct Case
  {
    std::vector<std::string> options;
    const char* summary;  // the end of the summary line
    bool warned;
  };
  const Case cases[] = {
      {{"--bits", "16"}, " samples clipped\n", true},
      {{"--bits", "24"}, " samples clipped\n", true},
      {{"--bits", "32f"}, " samples above full scale\n", true},
      {{"--bits", "16", "--set", "Volume=-12"}, " 0 samples clipped\n", false},
      {{"--bits", "32f", "--set", "Volume=-12"}, " 0 samples above full scale\n", false},
  };
  for (const Case& c : cases)
  {
    SCOPED_TRACE(c.options.back());
    TempDir dir;
    dir.Write("chord.mid", TenNoteChord());
    std::vector<std::string> args = {"--rate", "22050", "--tail", "0.2", "-o", "chord.wav", "chord.mid"};
    args.insert(args.end(), c.options.begin(), c.options.end());
    const ToolRun run = Render(dir, args);
    ASSERT_EQ(run.code, 0) << run.err;
    const size_t end = run.out.rfind(c.summary);
    ASSERT_NE(end, std::string::npos) << run.out;
    EXPECT_EQ(end + std::string(c.summary).size(), run.out.size()) << run.out;
    if (!c.warned)
    {
      EXPECT_EQ(run.err, "");
      continue;
    }
    EXPECT_EQ(Lines(run.err), 1u) << run.err;
    EXPECT_NE(run.err.find("warning: "), std::string::npos) << run.err;
    EXPECT_NE(run.err.find("lower Volume by at least"), std::string::npos) << run.err;
    const long count = std::stol(run.out.substr(run.out.rfind(", ", end) + 2));
    EXPECT_GT(count, 0);
    if (c.options[1] == "32f")
    {
      orvhost::WavContents wav;
      std::string error;
      ASSERT_TRUE(orvhost::ReadWav(dir / "chord.wav", &wav, &error)) << error;
      EXPECT_EQ(std::count_if(wav.samples.begin(), wav.samples.end(), [](float s) { return std::fabs(s) > 1.0f; }),
                count);
    }
  }
}

// A file the organ cannot hear says so: wrong receive channel, notes outside 48 to 96. A program
// change selects a preset, whose channel is any: notes after it reach the organ.
TEST(RenderToolReport, ARenderNoNoteReachedSaysSo)
{
  struct Case
  {
    const char* what;
    Bytes file;
    std::vector<std::string> options;
    bool warned;
  };
  const Case cases[] = {
      {"channel 2, organ on any", NotesOn(2), {}, false},
      {"channel 2, organ on 2", NotesOn(2), {"--set", "Channel=2"}, false},
      {"channel 2, organ on 1", NotesOn(2), {"--set", "Channel=1"}, true},
      {"channel 1, organ on 16", NotesOn(1), {"--set", "Channel=16"}, true},
      {"notes 47 and 97", NotesOn(1, {}, 47, 97), {}, true},
      {"notes 48 and 96", NotesOn(1, {}, 48, 96), {}, false},
      {"program change on the organ's channel first", NotesOn(3, {0x00, 0xC1, 5}), {"--set", "Channel=2"}, false},
      {"program change on another channel", NotesOn(3, {0x00, 0xC0, 5}), {"--set", "Channel=2"}, true},
  };
  for (const Case& c : cases)
  {
    SCOPED_TRACE(c.what);
    TempDir dir;
    dir.Write("song.mid", c.file);
    std::vector<std::string> args = {"--rate", "8000", "--tail", "0.1", "-o", "x.wav", "song.mid"};
    args.insert(args.end(), c.options.begin(), c.options.end());
    const ToolRun run = Render(dir, args);
    EXPECT_EQ(run.code, 0) << run.err;
    EXPECT_EQ(run.err.find("no note reached the organ") != std::string::npos, c.warned) << run.err;
  }
}

// Junk after the last track or after a track's end-of-track event is ignored with one warning;
// malformed data inside a track is still refused.
TEST(RenderToolReport, IgnorableJunkInMidiFilesGivesOneWarning)
{
  const Bytes song = NotesOn(1);
  Bytes afterEnd =
      Cat({Header(0, 1, 480),
           Track({0x00, 0x90, 60, 100, 0x83, 0x60, 0x80, 60, 0, 0x00, 0xFF, 0x2F, 0x00, 0x00, 0x90, 62, 100}, false)});
  struct Case
  {
    const char* what;
    Bytes file;
    int code;
    const char* message;
  };
  const Case cases[] = {
      {"two stray zero bytes at the end", Cat({song, {0, 0}}), 0,
       "warning: song.mid: ignored 2 bytes after the last track"},
      {"a text after the last track", Cat({song, {'j', 'u', 'n', 'k'}}), 0, "ignored 4 bytes after the last track"},
      {"an event after the end-of-track", afterEnd, 0, "track 1: ignored 4 bytes after the end-of-track event"},
      {"a bad status inside the track", Cat({Header(0, 1, 480), Track({0x00, 0xF8, 0x00, 0x90, 60, 1})}), 2,
       "bad MIDI file"},
      {"a track cut short", Cat({Header(0, 1, 480), Track({0x00, 0x90, 60}, false)}), 2, "bad MIDI file"},
  };
  for (const Case& c : cases)
  {
    SCOPED_TRACE(c.what);
    TempDir dir;
    dir.Write("song.mid", c.file);
    const ToolRun run = Render(dir, {"--rate", "8000", "--tail", "0.1", "-o", "x.wav", "song.mid"});
    EXPECT_EQ(run.code, c.code) << run.err;
    EXPECT_NE(run.err.find(c.message), std::string::npos) << run.err;
    EXPECT_EQ(Lines(run.err), 1u) << run.err;
  }
}

// The listings come from the organ through its entry, and write no WAV file.
TEST(RenderToolReport, ListsPresetsAndParameters)
{
  TempDir dir;
  const ToolRun presets = Render(dir, {"--list-presets"});
  ASSERT_EQ(presets.code, 0) << presets.err;
  EXPECT_EQ(Lines(presets.out), 32u);
  for (const char* line : {"  0  Default\n", " 14  2468 88\n", " 31  8086 82\n"})
    EXPECT_NE(presets.out.find(line), std::string::npos) << line << presets.out;

  const ToolRun params = Render(dir, {"--list-params"});
  ASSERT_EQ(params.code, 0) << params.err;
  EXPECT_EQ(Lines(params.out), 27u);
  for (const char* part : {"  0  16'      0 to 8", "  7  Speed    5.15 to 8.7 Hz", "default 6.93", "default 21.45",
                           "-36 to 24 dB", "default -6\n", " 26  Channel  0 to 16", "default 0 (Any)",
                           "display texts: 0 \"Any\"", "default 1 (on)", "0 \"off\", 1 \"on\""})
    EXPECT_NE(params.out.find(part), std::string::npos) << part << "\n" << params.out;

  const ToolRun both = Render(dir, {"--list-params", "--list-presets"});
  EXPECT_EQ(both.out, presets.out + params.out);
  EXPECT_FALSE(std::filesystem::exists(dir / "out"));
}

// Every documented range end is accepted (the check compares in single precision, as the
// organ's limits are reported); just beyond is refused, and an index is never wrapped.
TEST(RenderToolReport, EveryRangeEndIsAccepted)
{
  const char* accepted[] = {"Speed=5.15", "Speed=8.7", "Depth=7.9", "Depth=35",  "Volume=-36", "Volume=24",
                            "Swell=0",    "Swell=1",   "C=-50",     "B=50",      "Attack=0",   "Release=50",
                            "Channel=16", "0=0",       "5=8",       "Volume=-6", "Speed=6.93", "Depth=21.45"};
  TempDir dir;
  dir.Write("song.mid", NotesOn(1));
  for (const char* set : accepted)
  {
    const ToolRun run = Render(dir, {"--rate", "8000", "--tail", "0", "--set", set, "-o", "x.wav", "song.mid"});
    EXPECT_EQ(run.code, 0) << set << ": " << run.err;
  }
  struct Refused
  {
    const char* set;
    const char* message;
  };
  const Refused refused[] = {
      {"Speed=5.14", "value 5.14 out of range 5.15 to 8.7"},
      {"Depth=35.01", "out of range 7.9 to 35"},
      {"4294967296=3", "no parameter with index 4294967296"},
      {"18446744073709551616=3", "no parameter with index"},
      {"Spede=6", "no parameter named \"Spede\"; the names are 16', 8', 4', IV, ~, M, Vibrato, Speed, Depth"},
  };
  for (const Refused& r : refused)
  {
    const ToolRun run = Render(dir, {"--rate", "8000", "--set", r.set, "-o", "x.wav", "song.mid"});
    EXPECT_EQ(run.code, 2) << r.set;
    EXPECT_NE(run.err.find(r.message), std::string::npos) << run.err;
  }
}

// On a terminal, stderr carries a progress line redrawn in place, cleared at the end; the
// summary still goes to stdout. (Not on a terminal, stderr stays empty: RenderTool_test.)
TEST(RenderToolReport, ProgressLineOnATerminalOnly)
{
  TempDir dir;
  dir.Write("song.mid", NotesOn(1));
  // The parent keeps the terminal's other end open until the child has ended, so that nothing
  // the child wrote is lost when it closes its end; then it reads what is left.
  int terminal = -1, child = -1;
  ASSERT_EQ(openpty(&terminal, &child, nullptr, nullptr, nullptr), 0);
  const pid_t pid = fork();
  ASSERT_GE(pid, 0);
  if (pid == 0)
  {
    const std::string out = dir / "stdout.txt";
    if (chdir(dir.Path().c_str()) != 0 || !freopen(out.c_str(), "w", stdout) || dup2(child, STDERR_FILENO) < 0)
      _exit(127);
    // Long enough to outlast the first redraw interval however fast the render path is.
    execl(ORVANTA_RENDER_PATH, ORVANTA_RENDER_PATH, "--rate", "192000", "--block", "1", "--tail", "60", "-o", "x.wav",
          "song.mid", static_cast<char*>(nullptr));
    _exit(127);
  }
  std::string seen;
  char buffer[512];
  int status = 0;
  for (bool ended = false; !ended;)
  {
    ended = waitpid(pid, &status, WNOHANG) == pid;
    pollfd readable{terminal, POLLIN, 0};
    while (poll(&readable, 1, ended ? 0 : 50) > 0)
    {
      const ssize_t n = read(terminal, buffer, sizeof buffer);
      if (n <= 0) break;
      seen.append(buffer, static_cast<size_t>(n));
    }
  }
  close(child);
  close(terminal);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0) << seen;
  EXPECT_NE(seen.find("\r"), std::string::npos) << seen;
  EXPECT_NE(seen.find(" of 60.5 s of audio, "), std::string::npos) << seen;
  EXPECT_NE(seen.find("x real time"), std::string::npos) << seen;
  ASSERT_GE(seen.size(), 4u) << seen;
  EXPECT_EQ(seen.substr(seen.size() - 4), "\r\033[K") << seen;
  EXPECT_NE(ReadFileText(dir / "stdout.txt").find("s of audio"), std::string::npos);
}

}  // namespace
