// The MIDI file reader: a header chunk, then track chunks of delta-timed events. Unknown chunk
// kinds are skipped by their length; every track must close with its end-of-track event. Bytes
// after a track's end-of-track event, and anything after the last declared track that is not a
// well-formed chunk of another kind, are ignored with a warning, as players do.
// Tick times become sample times by summing, segment by segment of the tempo map, ticks times
// microseconds per quarter, in exact integers, and dividing once at the end.
#include "host/MidiFile.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "host/UInt128.h"

namespace orvhost
{

namespace
{

// Turns the bytes of a MIDI file into channel messages and tempo changes sorted by tick, then
// turns ticks into sample positions. MidiReader moves a cursor through the chunks, collecting each
// track's messages separately and the tempo changes of all tracks in one list; both are sorted
// once the last chunk is read. TempoClock then walks that list in step with the events, so it
// relies on the sorted order and on a positive ticksPerQuarter. Parsing stops at the first error
// and leaves the caller an empty MidiFile.
constexpr size_t kMaxFileBytes = 64u << 20;

std::string Hex(unsigned value)
{
  char text[8];
  std::snprintf(text, sizeof text, "0x%02X", value & 0xFFu);
  return text;
}

std::string ByteCount(size_t count) { return std::to_string(count) + (count == 1 ? " byte" : " bytes"); }

// One reader serves one parse, as its cursor, error and warning are not reset. The data is
// borrowed and must outlive it. mPos never passes mSize, which keeps the mSize - mPos subtractions
// from wrapping.
class MidiReader
{
public:
  MidiReader(const uint8_t* data, size_t size) : mData(data), mSize(size) {}

  bool Read(MidiFile* file, std::string* error)
  {
    std::vector<std::vector<MidiFileEvent>> tracks;
    // The header must come first: it sets mPos to the first chunk and fills numTracks, which
    // ReadChunks counts against.
    const bool ok = ReadHeader(file) && ReadChunks(file, &tracks);
    if (!ok)
    {
      if (error) *error = mError;
      return false;
    }
    MergeTracks(tracks, file);
    file->warning = mWarning;
    return true;
  }

private:
  bool Fail(const std::string& message)
  {
    if (mError.empty()) mError = message;
    return false;
  }
  // Keeps the first warning; later ones only add a note that there was more.
  void Warn(const std::string& message)
  {
    if (mWarning.empty())
      mWarning = message;
    else if (!mMoreWarnings)
    {
      mWarning += " (and more data ignored elsewhere)";
      mMoreWarnings = true;
    }
  }
  // Big-endian, with no bounds check: callers first make sure that four bytes are there. The casts
  // keep the shift by 24 out of signed int.
  uint32_t Be32(size_t at) const
  {
    return uint32_t(mData[at]) << 24 | uint32_t(mData[at + 1]) << 16 | uint32_t(mData[at + 2]) << 8 | mData[at + 3];
  }
  uint16_t Be16(size_t at) const { return static_cast<uint16_t>(mData[at] << 8 | mData[at + 1]); }

  bool ReadHeader(MidiFile* file)
  {
    if (mSize < 8 || std::memcmp(mData, "MThd", 4) != 0) return Fail("not a standard MIDI file (no MThd header)");
    const uint32_t length = Be32(4);
    // These two checks make the reads of bytes 8 to 13 below valid. A header longer than 6 bytes
    // is accepted, and mPos skips its extra bytes.
    if (length < 6) return Fail("header chunk too short");
    if (length > mSize - 8) return Fail("header chunk length beyond the end of the data");
    file->format = Be16(8);
    file->numTracks = Be16(10);
    const uint16_t division = Be16(12);
    if (file->format == 2) return Fail("MIDI file format 2 (independent sequences) is not supported");
    if (file->format > 2) return Fail("unknown MIDI file format " + std::to_string(file->format));
    if (file->numTracks == 0) return Fail("the file declares no tracks");
    if (file->format == 0 && file->numTracks != 1) return Fail("a format 0 file must hold exactly one track");
    if (division & 0x8000) return Fail("SMPTE time division is not supported");
    if (division == 0) return Fail("time division of 0 ticks per quarter note");
    file->ticksPerQuarter = division;
    mPos = 8 + size_t(length);
    return true;
  }

  bool ReadChunks(MidiFile* file, std::vector<std::vector<MidiFileEvent>>* tracks)
  {
    while (mPos < mSize)
    {
      // Until the declared tracks are read, an incomplete chunk is an error; afterwards it only
      // ends the loop with a warning. So does an MTrk chunk beyond the declared count.
      const bool allTracksRead = static_cast<int>(tracks->size()) == file->numTracks;
      if (allTracksRead && !AtForeignChunk())
      {
        Warn("ignored " + ByteCount(mSize - mPos) + " after the last track");
        break;
      }
      if (mSize - mPos < 8) return Fail("truncated chunk header at byte " + std::to_string(mPos));
      const bool isTrack = std::memcmp(mData + mPos, "MTrk", 4) == 0;
      const uint32_t length = Be32(mPos + 4);
      mPos += 8;
      if (length > mSize - mPos)
        return Fail("chunk length " + std::to_string(length) + " beyond the end of the data at byte " +
                    std::to_string(mPos - 8));
      if (isTrack)
      {
        // Added before parsing, so that the new size is the track number, counted from 1, used in
        // messages.
        tracks->emplace_back();
        if (!ReadTrack(mPos, mPos + length, static_cast<int>(tracks->size()), &tracks->back(), &file->tempos))
          return false;
      }
      // Moves by the declared length, not to where ReadTrack stopped, so bytes after an
      // end-of-track event are passed over.
      mPos += length;
    }
    if (static_cast<int>(tracks->size()) != file->numTracks)
      return Fail("the file declares " + std::to_string(file->numTracks) + " tracks but holds " +
                  std::to_string(tracks->size()));
    return true;
  }

  // A whole chunk of a kind other than a track starts at mPos: four printable characters and
  // a length within the data.
  bool AtForeignChunk() const
  {
    if (mSize - mPos < 8 || std::memcmp(mData + mPos, "MTrk", 4) == 0) return false;
    for (size_t i = 0; i < 4; ++i)
      if (mData[mPos + i] < 0x20 || mData[mPos + i] > 0x7E) return false;
    return Be32(mPos + 4) <= mSize - mPos - 8;
  }

  // A variable-length quantity of at most four bytes, inside [*at, end).
  bool ReadVlq(size_t* at, size_t end, uint32_t* value, int track)
  {
    *value = 0;
    // Each byte gives seven bits, highest group first, and a set top bit means another byte
    // follows: 0x81 0x48 is 1 x 128 + 72 = 200. Four bytes hold 28 bits, so the shift cannot
    // overflow.
    for (int i = 0; i < 4; ++i)
    {
      if (*at >= end) return Fail("track " + std::to_string(track) + ": truncated variable-length number");
      const uint8_t byte = mData[(*at)++];
      *value = *value << 7 | (byte & 0x7Fu);
      if (!(byte & 0x80)) return true;
    }
    return Fail("track " + std::to_string(track) + ": variable-length number longer than four bytes");
  }

  bool ReadTrack(size_t at, size_t end, int track, std::vector<MidiFileEvent>* events, std::vector<MidiTempo>* tempos)
  {
    const std::string where = "track " + std::to_string(track) + ": ";
    uint64_t tick = 0;
    uint8_t runningStatus = 0;
    while (at < end)
    {
      uint32_t delta = 0;
      if (!ReadVlq(&at, end, &delta, track)) return false;
      tick += delta;
      if (at >= end) return Fail(where + "event missing after its delta time");
      uint8_t status = mData[at];
      // A byte below 0x80 is already the first data byte of a message that reuses the last status,
      // so the cursor stays on it. After 90 3C 40, a delta of 00 and then 3E 40 make a second 0x90
      // message. Zero can stand for no running status because a stored one is at least 0x80.
      if (status < 0x80)
      {
        if (!runningStatus) return Fail(where + "data byte " + Hex(status) + " without a status (no running status)");
        status = runningStatus;
      }
      else
        ++at;

      if (status == 0xFF)
      {
        runningStatus = 0;
        bool endOfTrack = false;
        if (!ReadMeta(&at, end, tick, track, tempos, &endOfTrack)) return false;
        if (endOfTrack)
        {
          if (at < end) Warn(where + "ignored " + ByteCount(end - at) + " after the end-of-track event");
          return true;
        }
      }
      else if (status == 0xF0 || status == 0xF7)
      {
        runningStatus = 0;
        uint32_t length = 0;
        if (!ReadVlq(&at, end, &length, track)) return false;
        // Compared with the bytes left rather than by adding to the cursor, so a huge length
        // cannot overflow the sum.
        if (length > end - at) return Fail(where + "sysex length beyond the end of the track");
        at += length;
      }
      else if (status >= 0xF0)
        return Fail(where + "status byte " + Hex(status) + " is not allowed in a MIDI file");
      else
      {
        runningStatus = status;
        const int kind = status & 0xF0;
        const size_t dataBytes = (kind == 0xC0 || kind == 0xD0) ? 1 : 2;
        if (dataBytes > end - at) return Fail(where + "truncated channel message");
        MidiFileEvent event{tick, status, mData[at], dataBytes == 2 ? mData[at + 1] : uint8_t(0)};
        if (event.data1 >= 0x80 || event.data2 >= 0x80)
          return Fail(where + "data byte out of range in a message with status " + Hex(status));
        at += dataBytes;
        events->push_back(event);
      }
    }
    // A track chunk of length 0 also ends here, as the loop does not run.
    return Fail(where + "ends without an end-of-track event");
  }

  bool ReadMeta(size_t* at, size_t end, uint64_t tick, int track, std::vector<MidiTempo>* tempos, bool* endOfTrack)
  {
    const std::string where = "track " + std::to_string(track) + ": ";
    if (*at >= end) return Fail(where + "truncated meta event");
    const uint8_t type = mData[(*at)++];
    uint32_t length = 0;
    if (!ReadVlq(at, end, &length, track)) return false;
    if (length > end - *at) return Fail(where + "meta event length beyond the end of the track");
    if (type == 0x51)
    {
      if (length != 3) return Fail(where + "tempo event of length " + std::to_string(length) + " (must be 3)");
      // High byte first: 07 A1 20 is 500000 microseconds.
      const uint32_t micros = uint32_t(mData[*at]) << 16 | uint32_t(mData[*at + 1]) << 8 | mData[*at + 2];
      if (micros == 0) return Fail(where + "tempo of 0 microseconds per quarter note");
      tempos->push_back({tick, micros});
    }
    else if (type == 0x2F)
    {
      if (length != 0) return Fail(where + "end-of-track event with data");
      *endOfTrack = true;
    }
    *at += length;
    return true;
  }

  static void MergeTracks(const std::vector<std::vector<MidiFileEvent>>& tracks, MidiFile* file)
  {
    file->events.clear();
    for (const auto& track : tracks) file->events.insert(file->events.end(), track.begin(), track.end());
    // Stability matters: at one tick, messages stay in track order and, within a track, in file
    // order, so a note-off written before a note-on still precedes it. Likewise, of several tempos
    // at one tick, the last one read takes effect.
    std::stable_sort(file->events.begin(), file->events.end(),
                     [](const MidiFileEvent& a, const MidiFileEvent& b) { return a.tick < b.tick; });
    std::stable_sort(file->tempos.begin(), file->tempos.end(),
                     [](const MidiTempo& a, const MidiTempo& b) { return a.tick < b.tick; });
  }

  const uint8_t* mData;
  size_t mSize;
  size_t mPos = 0;
  std::string mError, mWarning;
  bool mMoreWarnings = false;
};

// Walks the tempo map alongside ticks that only grow, summing ticks x microseconds per quarter.
class TempoClock
{
public:
  TempoClock(const MidiFile& file, double sampleRate) : mFile(file), mSampleRate(sampleRate) {}

  // Ticks must not decrease from call to call, because Advance takes an unsigned difference that
  // would wrap.
  uint64_t SampleAt(uint64_t tick)
  {
    // The time up to each change is summed at the old tempo before the new one is taken. At 480
    // ticks per quarter, 480 ticks at 500000 and 480 at 250000 sum to 360,000,000, which at 48000
    // Hz is sample 36000.
    while (mNext < mFile.tempos.size() && mFile.tempos[mNext].tick <= tick)
    {
      Advance(mFile.tempos[mNext].tick);
      mMicrosPerQuarter = mFile.tempos[mNext].microsPerQuarter;
      ++mNext;
    }
    Advance(tick);
    return ToSample();
  }

private:
  void Advance(uint64_t tick)
  {
    UInt128 step;
    // Saturation is lasting: once a product or sum overflows 128 bits the total means nothing, and
    // later calls skip the arithmetic.
    if (mSaturated || !MulUInt128(UInt128(tick - mTick), mMicrosPerQuarter, &step) ||
        !AddUInt128(mScaled, step, &mScaled))
      mSaturated = true;
    mTick = tick;
  }
  // scaled / (ticksPerQuarter x 1e6) seconds, times the rate, rounded down. Exact whenever the
  // rate is a whole number, or has at most 32 binary places, as every rate a host sets has.
  uint64_t ToSample() const
  {
    // The negated comparison makes a NaN rate give 0 as well.
    if (!(mSampleRate > 0.0) || mScaled.IsZero()) return 0;
    if (mSaturated) return UINT64_MAX;
    const uint64_t denominator = static_cast<uint64_t>(mFile.ticksPerQuarter) * 1000000u;
    // Finds the smallest power of two that makes the rate whole and scales the denominator alike:
    // 44100 needs none, while 44100.5 becomes 88201 over a doubled denominator. One quarter of 480
    // ticks at the default tempo and 44100 Hz is 240,000,000 x 44100 / 480,000,000 = 22050.
    for (int places = 0; places <= kMaxRatePlaces; ++places)
    {
      const double units = std::ldexp(mSampleRate, places);
      if (units != std::floor(units)) continue;
      if (units >= 18446744073709551616.0) break;
      UInt128 product, scaledDenominator;
      if (!MulUInt128(mScaled, static_cast<uint64_t>(units), &product)) return UINT64_MAX;
      ShiftLeftUInt128(UInt128(denominator), places, &scaledDenominator);  // below 2^69: never loses a bit
      const UInt128 samples = DivUInt128(product, scaledDenominator);
      return samples.hi != 0 ? UINT64_MAX : samples.lo;
    }
    const double samples = std::floor(UInt128ToDouble(mScaled) / static_cast<double>(denominator) * mSampleRate);
    // As a double the literal rounds to 2^64, so a value below it fits the cast.
    return samples >= 18446744073709551615.0 ? UINT64_MAX : static_cast<uint64_t>(samples);
  }

  static constexpr int kMaxRatePlaces = 32;
  const MidiFile& mFile;
  double mSampleRate;
  size_t mNext = 0;
  // The tick up to which mScaled has been summed.
  uint64_t mTick = 0;
  uint32_t mMicrosPerQuarter = kDefaultMicrosPerQuarter;
  UInt128 mScaled;
  bool mSaturated = false;
};

}  // namespace

// The output is cleared again on failure because the reader fills fields as it goes. Null data
// with size 0 is let through and then refused for its missing header.
bool ParseMidiFile(const uint8_t* data, size_t size, MidiFile* file, std::string* error)
{
  *file = MidiFile();
  if (!data && size > 0)
  {
    if (error) *error = "no data";
    return false;
  }
  MidiReader reader(data, size);
  if (reader.Read(file, error)) return true;
  *file = MidiFile();
  return false;
}

bool ReadMidiFile(const std::string& path, MidiFile* file, std::string* error)
{
  *file = MidiFile();
  FILE* stream = std::fopen(path.c_str(), "rb");
  if (!stream)
  {
    if (error) *error = "cannot open " + path + ": " + std::strerror(errno);
    return false;
  }
  std::vector<uint8_t> bytes;
  uint8_t buffer[65536];
  size_t n = 0;
  bool tooLarge = false;
  while ((n = std::fread(buffer, 1, sizeof buffer, stream)) > 0)
  {
    // Tested before appending, so bytes never outgrows the cap; a file of exactly 64 MiB passes.
    if (bytes.size() + n > kMaxFileBytes)
    {
      tooLarge = true;
      break;
    }
    bytes.insert(bytes.end(), buffer, buffer + n);
  }
  // fread returns 0 both at the end and on an error; ferror tells them apart and must be asked
  // before the stream is closed.
  const bool readError = std::ferror(stream) != 0;
  std::fclose(stream);
  if (readError || tooLarge)
  {
    if (error) *error = path + (readError ? ": read error (is it a directory?)" : ": file larger than 64 MiB");
    return false;
  }
  std::string why;
  if (ParseMidiFile(bytes.data(), bytes.size(), file, &why)) return true;
  if (error) *error = path + ": " + why;
  return false;
}

// Walks the tempo map from its start on each call, so for many ticks one shared clock, as in
// ToTimedMidi, is cheaper. The check avoids dividing by the zero ticksPerQuarter of a cleared
// MidiFile.
uint64_t TickToSample(const MidiFile& file, uint64_t tick, double sampleRate)
{
  if (file.ticksPerQuarter <= 0) return 0;
  TempoClock clock(file, sampleRate);
  return clock.SampleAt(tick);
}

std::vector<TimedMidi> ToTimedMidi(const MidiFile& file, double sampleRate)
{
  std::vector<TimedMidi> timed;
  if (file.ticksPerQuarter <= 0) return timed;
  timed.reserve(file.events.size());
  // One clock serves the whole list, which works because the events are sorted by tick.
  TempoClock clock(file, sampleRate);
  for (const MidiFileEvent& event : file.events)
    timed.push_back({clock.SampleAt(event.tick), event.status, event.data1, event.data2});
  return timed;
}

}  // namespace orvhost
