// What orvanta-render says about the MIDI file's own settings: each --preset and --set that the
// file's program changes and controllers replace is named on stderr, and the remedy a clipped
// render advises works when followed, also when the file sets Volume itself.
#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>
#include <string>
#include <vector>

#include "tests/MidiBytes.h"
#include "tests/TempDir.h"
#include "tests/ToolRun.h"

namespace
{

ToolRun Render(const TempDir& dir, const std::vector<std::string>& args)
{
  return RunTool(ORVANTA_RENDER_PATH, dir, args);
}

// A message at a tick (480 ticks per quarter at 120 bpm: 960 ticks a second).
struct Timed
{
  uint32_t tick;
  Bytes message;
};

Bytes VariableLength(uint32_t value)
{
  Bytes bytes = {static_cast<uint8_t>(value & 0x7F)};
  while (value >>= 7) bytes.insert(bytes.begin(), static_cast<uint8_t>(0x80 | (value & 0x7F)));
  return bytes;
}

// A format 0 file of the messages, in tick order (the given order within a tick).
Bytes Song(std::vector<Timed> messages)
{
  std::stable_sort(messages.begin(), messages.end(), [](const Timed& a, const Timed& b) { return a.tick < b.tick; });
  Bytes events;
  uint32_t tick = 0;
  for (const Timed& m : messages)
  {
    const Bytes delta = VariableLength(m.tick - tick);
    events.insert(events.end(), delta.begin(), delta.end());
    events.insert(events.end(), m.message.begin(), m.message.end());
    tick = m.tick;
  }
  return Cat({Header(0, 1, 480), Track(events)});
}

// Notes struck together: two quiet ones; the ten-note chord, which peaks above full scale at the
// default registration; all 49 keys, about 10 dB above it.
enum class Notes
{
  kTwo,
  kChord,
  kAllKeys
};

// The given messages, then the notes on channel 1 from tick 0 for a second.
Bytes WithNotes(std::vector<Timed> messages, Notes which)
{
  std::vector<uint8_t> notes = {60, 64};
  if (which == Notes::kChord) notes = {48, 52, 55, 60, 64, 67, 72, 76, 79, 84};
  if (which == Notes::kAllKeys)
  {
    notes.clear();
    for (uint8_t note = 48; note <= 96; ++note) notes.push_back(note);
  }
  for (uint8_t note : notes)
  {
    messages.push_back({0, {0x90, note, 100}});
    messages.push_back({960, {0x80, note, 0}});
  }
  return Song(messages);
}

Bytes Controller(int channel, uint8_t number, uint8_t value)
{
  return {static_cast<uint8_t>(0xB0 | (channel - 1)), number, value};
}
Bytes Program(int channel, uint8_t number) { return {static_cast<uint8_t>(0xC0 | (channel - 1)), number}; }

std::vector<std::string> Lines(const std::string& text)
{
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

// The lines about replaced options (not the warnings).
std::vector<std::string> OverrideLines(const std::string& err)
{
  std::vector<std::string> lines;
  for (const std::string& line : Lines(err))
    if (line.rfind("orvanta-render: --", 0) == 0) lines.push_back(line);
  return lines;
}

const std::vector<std::string> kQuick = {"--rate", "8000", "--tail", "0.1", "-o", "x.wav"};

std::vector<std::string> Args(const std::vector<std::string>& options, bool demo = false)
{
  std::vector<std::string> args = kQuick;
  args.insert(args.end(), options.begin(), options.end());
  if (!demo) args.push_back("song.mid");
  return args;
}

// Every option that a message reaching the organ replaces gets one line naming the message and
// its time; messages the organ does not take (another channel, program numbers above 31, a
// drawbar or switch controller that leaves it where it is, a program change to the preset
// already selected) replace nothing and are not mentioned.
TEST(RenderToolAdvice, EveryOptionTheFileReplacesIsNamed)
{
  const std::string p = "orvanta-render: --preset ", s = "orvanta-render: --set ";
  struct Case
  {
    const char* what;
    std::vector<Timed> messages;
    std::vector<std::string> options;
    std::vector<std::string> said;
  };
  const Case cases[] = {
      {"a program change at the start replaces --preset",
       {{0, Program(1, 0)}},
       {"--preset", "12"},
       {p + "12 is replaced at 0.000 s by the file's program change 0 (\"Default\")"}},
      {"controller 7 overrides --set Volume",
       {{1200, Controller(1, 7, 100)}},
       {"--set", "Volume=-12"},
       {s + "Volume=-12 is overridden at 1.250 s by the file's controller 7 (Volume)"}},
      {"so does the fine volume controller 39",
       {{480, Controller(1, 39, 0)}},
       {"--set", "volume=-12"},
       {s + "volume=-12 is overridden at 0.500 s by the file's controller 39 (Volume)"}},
      {"a program change overrides every --set; what follows it is not looked at",
       {{480, Program(1, 5)}, {600, Controller(1, 7, 100)}},
       {"--set", "Volume=-12", "--set", "16'=3", "--set", "Channel=Any"},
       {s + "Volume=-12 is overridden at 0.500 s by the file's program change 5 (\"8001 08\")",
        s + "16'=3 is overridden at 0.500 s by the file's program change 5 (\"8001 08\")",
        s + "Channel=Any is overridden at 0.500 s by the file's program change 5 (\"8001 08\")"}},
      {"a controller before the program change is the one named",
       {{0, Controller(1, 7, 90)}, {480, Program(1, 5)}},
       {"--preset", "12", "--set", "Volume=-12", "--set", "Swell=0.5"},
       {p + "12 is replaced at 0.500 s by the file's program change 5 (\"8001 08\")",
        s + "Volume=-12 is overridden at 0.000 s by the file's controller 7 (Volume)",
        s + "Swell=0.5 is overridden at 0.500 s by the file's program change 5 (\"8001 08\")"}},
      {"the last --set of a parameter is the one in effect",
       {{0, Controller(1, 11, 30)}},
       {"--set", "Swell=0.2", "--set", "10=0.4"},
       {s + "10=0.4 is overridden at 0.000 s by the file's controller 11 (Swell)"}},
      {"a drawbar controller that moves the drawbar",
       {{0, Controller(1, 12, 127)}, {240, Controller(1, 12, 0)}},
       {"--set", "16'=8"},
       {s + "16'=8 is overridden at 0.250 s by the file's controller 12 (16')"}},
      {"a vibrato controller that switches it",
       {{0, Controller(1, 1, 10)}, {240, Controller(1, 1, 64)}},
       {"--set", "Vibrato=off", "--set", "Speed=6"},
       {s + "Vibrato=off is overridden at 0.250 s by the file's controller 1 (Vibrato)"}},
      {"program changes above 31 do not reach the organ",
       {{0, Program(1, 40)}},
       {"--preset", "12", "--set", "Volume=-12"},
       {}},
      {"nor messages on another channel than the receive channel",
       {{0, Program(2, 0)}, {0, Controller(2, 7, 100)}},
       {"--preset", "12", "--set", "Volume=-12", "--set", "Channel=1"},
       {}},
      {"the receive channel's do",
       {{0, Program(2, 0)}},
       {"--preset", "12", "--set", "Channel=2"},
       {p + "12 is replaced at 0.000 s by the file's program change 0 (\"Default\")",
        s + "Channel=2 is overridden at 0.000 s by the file's program change 0 (\"Default\")"}},
      {"a program change to the preset selected keeps every setting",
       {{0, Program(1, 12)}},
       {"--preset", "12", "--set", "Volume=-12"},
       {}},
      {"without options nothing is replaced", {{0, Program(1, 5)}, {0, Controller(1, 7, 100)}}, {}, {}},
  };
  for (const Case& c : cases)
  {
    SCOPED_TRACE(c.what);
    TempDir dir;
    dir.Write("song.mid", WithNotes(c.messages, Notes::kTwo));
    const ToolRun run = Render(dir, Args(c.options));
    ASSERT_EQ(run.code, 0) << run.err;
    EXPECT_EQ(OverrideLines(run.err), c.said) << run.err;
  }

  // The demo changes program at eight seconds.
  TempDir dir;
  const ToolRun demo = Render(dir, Args({"--preset", "3"}, true));
  ASSERT_EQ(demo.code, 0) << demo.err;
  EXPECT_EQ(OverrideLines(demo.err),
            std::vector<std::string>{p + "3 is replaced at 8.000 s by the demo's program change 15 (\"8088 88\")"});
}

// The remedy in the clipping warning: the option in its closing parentheses.
std::vector<std::string> Remedy(const std::string& err)
{
  for (const std::string& line : Lines(err))
  {
    if (line.find("full scale") == std::string::npos || line.back() != ')') continue;
    const size_t open = line.rfind("(--");
    if (open == std::string::npos) continue;
    const std::string option = line.substr(open + 1, line.size() - open - 2);
    const size_t space = option.find(' ');
    return {option.substr(0, space), option.substr(space + 1)};
  }
  return {};
}

// A clipped render names an option that, added to the same command line, renders without a
// sample above full scale: Volume when nothing in the file sets it, else (controllers 7 and 39,
// a program change that loads another preset's Volume) the output gain after the organ, with
// what in the file sets Volume named; the output gain too when Volume cannot go low enough.
TEST(RenderToolAdvice, TheClippingRemedyWorksWhenFollowed)
{
  struct Case
  {
    const char* what;
    std::vector<Timed> messages;
    std::vector<std::string> options;
    const char* remedy;   // the option advised
    const char* because;  // what the warning names as setting Volume, if anything
    Notes notes = Notes::kChord;
  };
  const Case cases[] = {
      {"nothing in the file sets Volume", {}, {}, "--set", ""},
      {"Volume already lowered, output gain raised", {}, {"--set", "Volume=-9", "--gain", "12.5"}, "--set", ""},
      {"controller 7 drives Volume to +24 dB",
       {{0, Controller(1, 7, 127)}},
       {},
       "--gain",
       "the file's controller 7 sets Volume at 0.000 s"},
      {"and the output gain already given is taken into account",
       {{0, Controller(1, 7, 127)}},
       {"--gain", "-10"},
       "--gain",
       "controller 7"},
      {"controller 7 in the middle of the chord",
       {{480, Controller(1, 7, 120)}},
       {"--set", "Volume=-20"},
       "--gain",
       "controller 7 sets Volume at 0.500 s"},
      {"the fine controller 39 alone", {{0, Controller(1, 39, 127)}}, {}, "--gain", "controller 39"},
      {"a program change resets Volume to the preset's",
       {{0, Program(1, 16)}},
       {"--set", "Volume=20"},
       "--gain",
       "the file's program change 16 (\"8888 88\") loads that preset's Volume at 0.000 s"},
      {"a tune at --preset 12 that selects its own preset and Volume",
       {{0, Program(1, 0)}, {0, Controller(1, 7, 100)}},
       {"--preset", "12"},
       "--gain",
       "program change 0"},
      {"controller 7 on a channel the organ does not hear",
       {{0, Controller(2, 7, 127)}},
       {"--set", "Channel=1"},
       "--set",
       ""},
      {"a program change to the preset selected keeps Volume", {{0, Program(1, 16)}}, {"--preset", "16"}, "--set", ""},
      {"Volume cannot go low enough",
       {},
       {"--set", "Volume=-30", "--gain", "24"},
       "--gain",
       "Volume goes no lower than -36 dB",
       Notes::kAllKeys},
  };
  for (const Case& c : cases)
  {
    SCOPED_TRACE(c.what);
    TempDir dir;
    dir.Write("song.mid", WithNotes(c.messages, c.notes));
    for (const char* bits : {"32f", "16"})
    {
      SCOPED_TRACE(bits);
      std::vector<std::string> options = c.options;
      options.insert(options.end(), {"--bits", bits});
      const ToolRun clipped = Render(dir, Args(options));
      ASSERT_EQ(clipped.code, 0) << clipped.err;
      ASSERT_EQ(clipped.out.find(" 0 samples "), std::string::npos) << clipped.out;
      const std::vector<std::string> remedy = Remedy(clipped.err);
      ASSERT_EQ(remedy.size(), 2u) << clipped.err;
      EXPECT_EQ(remedy[0], c.remedy) << clipped.err;
      if (remedy[0] == "--set")
      {
        EXPECT_EQ(remedy[1].rfind("Volume=", 0), 0u) << clipped.err;
      }
      EXPECT_NE(clipped.err.find(c.because), std::string::npos) << clipped.err;

      options.insert(options.end(), remedy.begin(), remedy.end());
      const ToolRun followed = Render(dir, Args(options));
      ASSERT_EQ(followed.code, 0) << followed.err;
      EXPECT_NE(followed.out.find(bits == std::string("16") ? " 0 samples clipped\n" : " 0 samples above full scale\n"),
                std::string::npos)
          << remedy[0] << " " << remedy[1] << ": " << followed.out << followed.err;
      EXPECT_EQ(followed.err.find("warning: "), std::string::npos) << followed.err;
    }
  }
}

// The output gain scales what is written and measured, by its decibels; out of its range it is
// refused.
TEST(RenderToolAdvice, OutputGainScalesTheOutput)
{
  TempDir dir;
  dir.Write("song.mid", WithNotes({}, Notes::kTwo));
  const ToolRun plain = Render(dir, Args({"-o", "plain.wav"}));
  const ToolRun lower = Render(dir, Args({"--gain", "-20", "-o", "lower.wav"}));
  ASSERT_EQ(plain.code, 0) << plain.err;
  ASSERT_EQ(lower.code, 0) << lower.err;
  const std::string plainWav = ReadFileText(dir / "plain.wav"), lowerWav = ReadFileText(dir / "lower.wav");
  ASSERT_EQ(plainWav.size(), lowerWav.size());
  // The peaks in the summaries, 20 dB apart.
  auto peak = [](const std::string& out) { return std::stod(out.substr(out.find("peak ") + 5)); };
  EXPECT_NEAR(peak(plain.out) - peak(lower.out), 20.0, 0.05) << plain.out << lower.out;

  for (const char* bad : {"-96.1", "24.1", "loud", "nan"})
  {
    const ToolRun run = Render(dir, Args({"--gain", bad}));
    EXPECT_EQ(run.code, 2) << bad;
    EXPECT_NE(run.err.find("--gain"), std::string::npos) << run.err;
  }
  for (const char* edge : {"-96", "24"}) EXPECT_EQ(Render(dir, Args({"--gain", edge})).code, 0) << edge;
}

}  // namespace
