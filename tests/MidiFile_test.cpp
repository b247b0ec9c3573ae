// The MIDI file reader: a table of good and bad files built byte by byte, the tempo map's
// timing, and the promise that no input (truncated, mutated) is accepted half-read or crashes.
#include "host/MidiFile.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/MidiBytes.h"
#include "tests/TempDir.h"

namespace
{

using orvhost::MidiFile;

// The note-off's delta time 0x83 0x60 is 3 x 128 + 96 = 480 ticks, one quarter at this division.
Bytes OneNote() { return Cat({Header(0, 1, 480), Track({0x00, 0x90, 60, 100, 0x83, 0x60, 0x80, 60, 64})}); }

// One message the reader should deliver, at its absolute tick. For messages with a single data
// byte, such as program changes, data2 is expected to be 0.
struct Expected
{
  uint64_t tick;
  uint8_t status, data1, data2;
};

// One row of the table. The error and warning texts are fragments searched for in the real
// message, so its wording may grow around them, while the events must match exactly in number,
// order and content.
struct Case
{
  const char* what;
  Bytes file;
  const char* error;              // null: the file is good
  std::vector<Expected> events;   // for good files
  const char* warning = nullptr;  // for good files: what was ignored (null: nothing)
};

// Faults inside a track go through Track(), which writes a correct chunk length, so the reader
// gets as far as the event; faults of the chunks themselves are spelled out by hand. The number of
// declared tracks decides how leftovers are judged: three stray bytes where a track is still due
// are an error, two after the last track only a warning.
std::vector<Case> Cases()
{
  // Some of the arithmetic in the rows: the four-byte delta 0x81 0x80 0x80 0x00 is 1 x 128 x 128 x
  // 128 = 0x200000 ticks. In the running status row two deltas of 0x10 put the third event at tick
  // 32, and note-ons with velocity 0 are delivered as they stand, not turned into note-offs. The
  // division 0xE728 has its top bit set, which marks SMPTE time instead of ticks per quarter.
  return {
      {"one note", OneNote(), nullptr, {{0, 0x90, 60, 100}, {480, 0x80, 60, 64}}},
      {"running status",
       Cat({Header(0, 1, 96), Track({0x00, 0x90, 60, 100, 0x10, 64, 90, 0x10, 60, 0, 0x00, 64, 0})}),
       nullptr,
       {{0, 0x90, 60, 100}, {16, 0x90, 64, 90}, {32, 0x90, 60, 0}, {32, 0x90, 64, 0}}},
      {"one-byte messages keep running status",
       Cat({Header(0, 1, 96), Track({0x00, 0xC3, 5, 0x01, 7, 0x00, 0xD0, 0x40})}),
       nullptr,
       {{0, 0xC3, 5, 0}, {1, 0xC3, 7, 0}, {1, 0xD0, 0x40, 0}}},
      {"sysex and meta skipped",
       Cat({Header(0, 1, 96), Track({0x00, 0xF0, 0x03, 0x7E, 0x01, 0xF7, 0x00, 0xFF, 0x03, 0x02,
                                     'h',  'i',  0x05, 0xB0, 7,    100,  0x00, 0xF7, 0x01, 0x00})}),
       nullptr,
       {{5, 0xB0, 7, 100}}},
      {"unknown chunk skipped",
       Cat({Header(0, 1, 96), {'X', 'Y', 'Z', 'W'}, Be32(3), {1, 2, 3}, Track({0x00, 0x90, 50, 1})}),
       nullptr,
       {{0, 0x90, 50, 1}}},
      {"format 1 tracks merged in tick order, track order within a tick",
       Cat({Header(1, 2, 96), Track({0x00, 0x90, 60, 1, 0x20, 0x80, 60, 0}),
            Track({0x00, 0x90, 67, 2, 0x10, 0x80, 67, 0})}),
       nullptr,
       {{0, 0x90, 60, 1}, {0, 0x90, 67, 2}, {16, 0x80, 67, 0}, {32, 0x80, 60, 0}}},
      {"four-byte delta time",
       Cat({Header(0, 1, 96), Track({0x81, 0x80, 0x80, 0x00, 0x90, 60, 1})}),
       nullptr,
       {{0x200000, 0x90, 60, 1}}},
      {"longer header, extra bytes skipped",
       Cat({{'M', 'T', 'h', 'd'}, Be32(8), {0, 0, 0, 1, 0, 96, 0xAA, 0xBB}, Track({0x00, 0x90, 60, 1})}),
       nullptr,
       {{0, 0x90, 60, 1}}},
      {"an unknown chunk after the last track is skipped without a word",
       Cat({Header(0, 1, 96), Track({0x00, 0x90, 60, 1}), {'X', 'Y', 'Z', 'W'}, Be32(2), {1, 2}}),
       nullptr,
       {{0, 0x90, 60, 1}}},

      // What players ignore is ignored, with one warning.
      {"two stray zero bytes after the last track",
       Cat({Header(0, 1, 96), Track({0x00, 0x90, 60, 1}), {0, 0}}),
       nullptr,
       {{0, 0x90, 60, 1}},
       "ignored 2 bytes after the last track"},
      {"text after the last track",
       Cat({Header(0, 1, 96), Track({0x00, 0x90, 60, 1}), {'s', 'a', 'v', 'e', 'd', ' ', 'b', 'y'}}),
       nullptr,
       {{0, 0x90, 60, 1}},
       "ignored 8 bytes after the last track"},
      {"a track chunk beyond the declared ones",
       Cat({Header(1, 1, 96), Track({0x00, 0x90, 60, 1}), Track({0x00, 0x90, 62, 1})}),
       nullptr,
       {{0, 0x90, 60, 1}},
       "after the last track"},
      {"data after end of track",
       Cat({Header(0, 1, 96), Track({0x00, 0xFF, 0x2F, 0x00, 0x00, 0x90, 60, 1}, false)}),
       nullptr,
       {},
       "track 1: ignored 4 bytes after the end-of-track event"},
      {"data after the end of the first track; the second is still read",
       Cat({Header(1, 2, 96), Track({0x00, 0x90, 60, 1, 0x00, 0xFF, 0x2F, 0x00, 0xAA}, false),
            Track({0x00, 0x90, 62, 1})}),
       nullptr,
       {{0, 0x90, 60, 1}, {0, 0x90, 62, 1}},
       "track 1: ignored 1 byte after"},
      {"both kinds at once: still one warning",
       Cat({Header(0, 1, 96), Track({0x00, 0xFF, 0x2F, 0x00, 0x00}, false), {0}}),
       nullptr,
       {},
       "track 1: ignored 1 byte after the end-of-track event (and more data ignored elsewhere)"},

      {"empty data", {}, "no MThd", {}},
      {"wrong header", Cat({{'M', 'T', 'h', 'x'}, Be32(6), {0, 0, 0, 1, 0, 96}}), "no MThd", {}},
      {"header too short", Cat({{'M', 'T', 'h', 'd'}, Be32(4), {0, 0, 0, 1}}), "header chunk too short", {}},
      {"header length beyond data", Cat({{'M', 'T', 'h', 'd'}, Be32(60), {0, 0, 0, 1, 0, 96}}), "beyond the end", {}},
      {"format 2", Cat({Header(2, 1, 96), Track({})}), "format 2", {}},
      {"unknown format", Cat({Header(7, 1, 96), Track({})}), "unknown MIDI file format", {}},
      {"no tracks", Header(1, 0, 96), "declares no tracks", {}},
      {"format 0 with two tracks", Cat({Header(0, 2, 96), Track({}), Track({})}), "exactly one track", {}},
      {"SMPTE division", Cat({Header(0, 1, 0xE728), Track({})}), "SMPTE", {}},
      {"zero division", Cat({Header(0, 1, 0), Track({})}), "0 ticks", {}},
      {"truncated chunk header", Cat({Header(0, 1, 96), {'M', 'T', 'r'}}), "truncated chunk header", {}},
      {"track length beyond data",
       Cat({Header(0, 1, 96), {'M', 'T', 'r', 'k'}, Be32(100), {0, 0xFF, 0x2F, 0}}),
       "beyond the end of the data",
       {}},
      {"fewer tracks than declared",
       Cat({Header(1, 3, 96), Track({}), Track({})}),
       "declares 3 tracks but holds 2",
       {}},

      {"no end of track", Cat({Header(0, 1, 96), Track({0x00, 0x90, 60, 1}, false)}), "without an end-of-track", {}},
      {"end of track with data",
       Cat({Header(0, 1, 96), Track({0x00, 0xFF, 0x2F, 0x01, 0x00}, false)}),
       "end-of-track event with data",
       {}},
      {"five-byte delta time",
       Cat({Header(0, 1, 96), Track({0x81, 0x80, 0x80, 0x80, 0x00, 0x90, 60, 1})}),
       "longer than four bytes",
       {}},
      {"data byte without running status", Cat({Header(0, 1, 96), Track({0x00, 60, 100})}), "no running status", {}},
      {"running status cancelled by meta",
       Cat({Header(0, 1, 96), Track({0x00, 0x90, 60, 1, 0x00, 0xFF, 0x01, 0x00, 0x00, 62, 1})}),
       "no running status",
       {}},
      {"running status cancelled by sysex",
       Cat({Header(0, 1, 96), Track({0x00, 0x90, 60, 1, 0x00, 0xF0, 0x01, 0xF7, 0x00, 62, 1})}),
       "no running status",
       {}},
      {"truncated channel message", Cat({Header(0, 1, 96), Track({0x00, 0x90, 60}, false)}), "truncated channel", {}},
      {"status byte where data is due",
       Cat({Header(0, 1, 96), Track({0x00, 0x90, 60, 0x80, 60})}),
       "data byte out of range",
       {}},
      {"system status in a file", Cat({Header(0, 1, 96), Track({0x00, 0xF8})}), "not allowed", {}},
      {"sysex length beyond track",
       Cat({Header(0, 1, 96), Track({0x00, 0xF0, 0x7F, 0x01}, false)}),
       "sysex length beyond",
       {}},
      {"meta length beyond track",
       Cat({Header(0, 1, 96), Track({0x00, 0xFF, 0x01, 0x40, 'a'}, false)}),
       "meta event length beyond",
       {}},
      {"tempo of the wrong length",
       Cat({Header(0, 1, 96), Track({0x00, 0xFF, 0x51, 0x02, 0x07, 0xA1})}),
       "must be 3",
       {}},
      {"tempo of zero", Cat({Header(0, 1, 96), Track({0x00, 0xFF, 0x51, 0x03, 0, 0, 0})}), "tempo of 0", {}},
      {"event missing after delta", Cat({Header(0, 1, 96), Track({0x00}, false)}), "event missing", {}},
  };
}

TEST(MidiFile, TableOfGoodAndBadFiles)
{
  for (const Case& c : Cases())
  {
    SCOPED_TRACE(c.what);
    MidiFile file;
    std::string error;
    const bool ok = orvhost::ParseMidiFile(c.file.data(), c.file.size(), &file, &error);
    if (c.error)
    {
      // EXPECT rather than ASSERT, so one wrong refusal does not hide the rows after it. The empty
      // event list shows that a refused file hands out nothing of what was read before the fault.
      EXPECT_FALSE(ok);
      EXPECT_NE(error.find(c.error), std::string::npos) << error;
      EXPECT_TRUE(file.events.empty());
      continue;
    }
    ASSERT_TRUE(ok) << error;
    // A row without a warning demands an empty one, so a file that is wholly in order must not
    // produce a remark.
    if (c.warning)
      EXPECT_NE(file.warning.find(c.warning), std::string::npos) << file.warning;
    else
      EXPECT_EQ(file.warning, "");
    EXPECT_EQ(file.warning.find('\n'), std::string::npos) << "one line";
    // Has to be fatal: the loop below indexes file.events by the expected count and would read
    // past the end of a shorter list.
    ASSERT_EQ(file.events.size(), c.events.size());
    for (size_t i = 0; i < c.events.size(); ++i)
    {
      EXPECT_EQ(file.events[i].tick, c.events[i].tick) << "event " << i;
      EXPECT_EQ(file.events[i].status, c.events[i].status) << "event " << i;
      EXPECT_EQ(file.events[i].data1, c.events[i].data1) << "event " << i;
      EXPECT_EQ(file.events[i].data2, c.events[i].data2) << "event " << i;
    }
  }
}

// 480 ticks per quarter: 120 bpm at first, 240 bpm from tick 480, 60 bpm from tick 1440.
// The tempo lives in track 1 of a format 1 file and times the notes of track 2.
TEST(MidiFile, TempoChangesTimeTheEventsThatFollowThem)
{
  // Delta times add up within a track: 0x83 0x60 is 480, and 0x87 0x40 is 7 x 128 + 64 = 960,
  // which leads to 1440. The three bytes after each length are microseconds per quarter, high byte
  // first: 0x03D090 is 250000.
  const Bytes tempoTrack = {0x83, 0x60, 0xFF, 0x51, 0x03, 0x03, 0xD0, 0x90,   // tick 480: 250000 us
                            0x87, 0x40, 0xFF, 0x51, 0x03, 0x0F, 0x42, 0x40};  // tick 1440: 1000000 us
  // Tick 1920 runs through all three tempos: 480 ticks at 0.5 s a quarter, 960 at 0.25 s and 480
  // at 1 s make 0.5 + 0.5 + 1 = 2 s, or 96000 samples at 48000 Hz. The last delta, 0x81 0x70, is
  // 240 ticks, half a quarter at 1 s.
  const Bytes noteTrack = {0x00, 0x90, 60,   1,                               // tick 0
                           0x83, 0x60, 0x90, 62, 1,                           // tick 480: 0.5 s
                           0x83, 0x60, 0x90, 64, 1,                           // tick 960: 0.5 + 0.25 s
                           0x87, 0x40, 0x90, 65, 1,                           // tick 1920: 0.5 + 0.5 + 1 s
                           0x81, 0x70, 0x80, 65, 0};                          // tick 2160: + 0.5 s
  const Bytes bytes = Cat({Header(1, 2, 480), Track(tempoTrack), Track(noteTrack)});
  MidiFile file;
  std::string error;
  ASSERT_TRUE(orvhost::ParseMidiFile(bytes.data(), bytes.size(), &file, &error)) << error;
  // Only the two tempo events of the file are listed; the 120 bpm that holds before the first of
  // them is not stored as an entry.
  ASSERT_EQ(file.tempos.size(), 2u);

  // The expected sample of each of the five note events, in file order, at one sample rate.
  struct Rate
  {
    double hz;
    std::vector<uint64_t> samples;
  };
  // At 22050.5 Hz, 0.75 s is 16537.875 samples and gives 16537. The 44101 for 2 s also shows that
  // only the final position is rounded: rounding each tempo's stretch down by itself would give
  // 11025 + 11025 + 22050 = 44100.
  const Rate rates[] = {
      {48000.0, {0, 24000, 36000, 96000, 120000}},
      {44100.0, {0, 22050, 33075, 88200, 110250}},
      {22050.5, {0, 11025, 16537, 44101, 55126}},  // fractions of a sample round down
  };
  for (const Rate& rate : rates)
  {
    SCOPED_TRACE(rate.hz);
    const std::vector<orvhost::TimedMidi> timed = orvhost::ToTimedMidi(file, rate.hz);
    ASSERT_EQ(timed.size(), rate.samples.size());
    for (size_t i = 0; i < timed.size(); ++i) EXPECT_EQ(timed[i].sample, rate.samples[i]) << "event " << i;
    // Tick 960 is the third note, so converting a single tick must agree with the converted event
    // list.
    EXPECT_EQ(orvhost::TickToSample(file, 960, rate.hz), rate.samples[2]);
  }
}

TEST(MidiFile, WithoutTempoEventsAQuarterIsHalfASecond)
{
  // The delta 0x60 is 96 ticks, one quarter at division 96. At the standard's default of 120 bpm
  // that is 0.5 s, or 24000 samples at 48000 Hz.
  const Bytes bytes = Cat({Header(0, 1, 96), Track({0x60, 0x90, 60, 1})});
  MidiFile file;
  std::string error;
  ASSERT_TRUE(orvhost::ParseMidiFile(bytes.data(), bytes.size(), &file, &error)) << error;
  EXPECT_EQ(orvhost::ToTimedMidi(file, 48000.0).at(0).sample, 24000u);
}

// A file cut short anywhere is refused: every declared length is checked against the data.
TEST(MidiFile, EveryTruncationIsRefused)
{
  // Holds a tempo, running status and a sysex, so that cuts fall inside each kind of event. Cuts
  // between chunks are caught by the track count: the first 33 bytes are a whole header and a
  // whole track, but the header declares two.
  const Bytes good = Cat({Header(1, 2, 480), Track({0x00, 0xFF, 0x51, 0x03, 0x07, 0xA1, 0x20}),
                          Track({0x00, 0x90, 60, 100, 0x60, 62, 90, 0x00, 0xF0, 0x02, 0x01, 0xF7, 0x10, 0x80, 60, 0})});
  // Starts at the empty input and stops one byte short of the whole file.
  for (size_t n = 0; n < good.size(); ++n)
  {
    MidiFile file;
    std::string error;
    EXPECT_FALSE(orvhost::ParseMidiFile(good.data(), n, &file, &error)) << "accepted the first " << n << " bytes";
    EXPECT_FALSE(error.empty());
  }
  // The uncut file has to be accepted; otherwise the refusals above could come from a fault in the
  // bytes rather than from the cut.
  MidiFile file;
  std::string error;
  EXPECT_TRUE(orvhost::ParseMidiFile(good.data(), good.size(), &file, &error)) << error;
}

// Every single-byte change of a good file either parses into well-formed messages or is
// refused with a message; nothing in between (the sanitizer builds also watch the reads).
TEST(MidiFile, MutatedFilesParseCleanlyOrAreRefused)
{
  const Bytes good = Cat({Header(1, 2, 96), Track({0x00, 0xFF, 0x51, 0x03, 0x07, 0xA1, 0x20}),
                          Track({0x00, 0x90, 60, 100, 0x60, 62, 90, 0x00, 0xC0, 4, 0x10, 0x80, 60, 0})});
  // Chosen around the borders the reader decides on: 0x7F is the largest data byte and 0x80 the
  // smallest status, 0xF0 and 0xF7 start sysex events and 0xFF a meta event. The file has 59
  // bytes, so nine values each make 531 variants, a few of them equal to the original.
  const uint8_t values[] = {0x00, 0x01, 0x3C, 0x7F, 0x80, 0x90, 0xF0, 0xF7, 0xFF};
  for (size_t at = 0; at < good.size(); ++at)
    for (uint8_t value : values)
    {
      // A new copy for every variant, so that exactly one position is overwritten and changes do
      // not pile up.
      Bytes bytes = good;
      bytes[at] = value;
      MidiFile file;
      std::string error;
      if (orvhost::ParseMidiFile(bytes.data(), bytes.size(), &file, &error))
      {
        for (const orvhost::MidiFileEvent& event : file.events)
        {
          // Only channel messages, 0x80 to 0xEF, may come out, with data bytes of at most 7 bits.
          // Which events a mutation yields is left open, since a changed note or delta time is
          // still a valid file.
          EXPECT_GE(event.status, 0x80);
          EXPECT_LT(event.status, 0xF0);
          EXPECT_LT(event.data1, 0x80);
          EXPECT_LT(event.data2, 0x80);
        }
        // Equal ticks are allowed, because events of different tracks can share one. Starting at 1
        // also covers a list that is empty or holds a single event.
        for (size_t i = 1; i < file.events.size(); ++i) EXPECT_LE(file.events[i - 1].tick, file.events[i].tick);
      }
      else
        EXPECT_FALSE(error.empty()) << "byte " << at << " = " << int(value);
    }
}

TEST(MidiFile, ReadsFromDiskAndRefusesWhatItCannotRead)
{
  TempDir dir;
  const std::string path = dir.Write("one.mid", OneNote());
  MidiFile file;
  std::string error;
  ASSERT_TRUE(orvhost::ReadMidiFile(path, &file, &error)) << error;
  EXPECT_EQ(file.events.size(), 2u);

  EXPECT_FALSE(orvhost::ReadMidiFile(dir / "missing.mid", &file, &error));
  EXPECT_NE(error.find("cannot open"), std::string::npos) << error;
  // A directory instead of a file. Whether the open or the first read fails depends on the
  // platform, so only the presence of a message is checked, not its wording.
  EXPECT_FALSE(orvhost::ReadMidiFile(dir.Path(), &file, &error));
  EXPECT_FALSE(error.empty());
  // The text begins with the right four letters and so gets past the tag. The next four
  // characters, read as the header length, give a number far beyond its 20 bytes.
  EXPECT_FALSE(orvhost::ReadMidiFile(dir.Write("text.mid", std::string("MThd, but not really")), &file, &error));
  // The message must name the file, which the parser cannot do from bytes alone; ReadMidiFile is
  // the one that knows the path.
  EXPECT_NE(error.find("text.mid"), std::string::npos) << error;
}

}  // namespace
