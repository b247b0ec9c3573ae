// Standard MIDI files built byte by byte for the reader's and the tools' tests: a header chunk,
// track chunks (closed by an end-of-track event unless told not to), and concatenation.
// Pure functions.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <vector>

using Bytes = std::vector<uint8_t>;

inline Bytes Be32(uint32_t v) { return {uint8_t(v >> 24), uint8_t(v >> 16), uint8_t(v >> 8), uint8_t(v)}; }

inline Bytes Cat(std::initializer_list<Bytes> parts)
{
  Bytes all;
  for (const Bytes& part : parts) all.insert(all.end(), part.begin(), part.end());
  return all;
}

inline Bytes Header(uint16_t format, uint16_t tracks, uint16_t division)
{
  return Cat({{'M', 'T', 'h', 'd'},
              Be32(6),
              {uint8_t(format >> 8), uint8_t(format), uint8_t(tracks >> 8), uint8_t(tracks), uint8_t(division >> 8),
               uint8_t(division)}});
}

// A track chunk around the event bytes; the end-of-track event is added unless told not to.
inline Bytes Track(const Bytes& events, bool endOfTrack = true)
{
  Bytes body = events;
  if (endOfTrack) body.insert(body.end(), {0x00, 0xFF, 0x2F, 0x00});
  return Cat({{'M', 'T', 'r', 'k'}, Be32(static_cast<uint32_t>(body.size())), body});
}
