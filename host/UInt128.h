// UInt128: an unsigned 128-bit integer built from two 64-bit halves, for the MIDI tempo clock's
// exact tick-to-sample sums on every machine (32-bit compilers have no __int128). Values only:
// callers on any thread. Overflow is reported, never wrapped silently.
#pragma once

#include <cstdint>

namespace orvhost
{

struct UInt128
{
  uint64_t hi = 0, lo = 0;

  UInt128() = default;
  UInt128(uint64_t low) : lo(low) {}
  UInt128(uint64_t high, uint64_t low) : hi(high), lo(low) {}

  bool operator<(const UInt128& other) const { return hi != other.hi ? hi < other.hi : lo < other.lo; }
  bool IsZero() const { return hi == 0 && lo == 0; }
};

// a + b; false (and *sum untouched) when the sum passes 2^128 - 1.
bool AddUInt128(const UInt128& a, const UInt128& b, UInt128* sum);
// a x b; false (and *product untouched) when the product passes 2^128 - 1.
bool MulUInt128(const UInt128& a, uint64_t b, UInt128* product);
// a shifted left by 0..127 bits; false when a bit would be lost.
bool ShiftLeftUInt128(const UInt128& a, int bits, UInt128* shifted);
// The quotient of a / b rounded down; b must lie between 1 and 2^127.
UInt128 DivUInt128(const UInt128& a, const UInt128& b);
// The value as a double (each half rounded, then summed: the same bits on every machine).
double UInt128ToDouble(const UInt128& a);

}  // namespace orvhost
