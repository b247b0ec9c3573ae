// Arithmetic of UInt128 (UInt128.h): 32-bit limbs for the product, shift and subtract for the
// quotient, so that every machine computes the same bits.
#include "host/UInt128.h"

#include <cmath>

namespace orvhost
{

// The high halves are checked before they are added, so nothing is stored on overflow.
bool AddUInt128(const UInt128& a, const UInt128& b, UInt128* sum)
{
  const uint64_t lo = a.lo + b.lo;
  // An unsigned sum that wrapped is smaller than either operand: UINT64_MAX + 1 gives lo 0 and
  // carry 1.
  const uint64_t carry = lo < a.lo ? 1 : 0;
  if (b.hi > UINT64_MAX - a.hi || a.hi + b.hi > UINT64_MAX - carry) return false;
  *sum = UInt128(a.hi + b.hi + carry, lo);
  return true;
}

bool MulUInt128(const UInt128& a, uint64_t b, UInt128* product)
{
  const uint64_t limbs[4] = {a.lo & 0xFFFFFFFFu, a.lo >> 32, a.hi & 0xFFFFFFFFu, a.hi >> 32};
  const uint64_t b0 = b & 0xFFFFFFFFu, b1 = b >> 32;
  uint64_t out[6] = {};
  for (int i = 0; i < 4; ++i)
  {
    uint64_t carry = 0;
    for (int j = 0; j < 2; ++j)
    {
      const uint64_t t = limbs[i] * (j == 0 ? b0 : b1) + out[i + j] + carry;  // fits: < 2^64
      out[i + j] = t & 0xFFFFFFFFu;
      carry = t >> 32;
    }
    // No earlier round has reached this limb, so it is still zero and the carry fits.
    out[i + 2] += carry;
  }
  // Limbs 4 and 5 stand for bits 128 and up, so anything there is overflow.
  if (out[4] != 0 || out[5] != 0) return false;
  *product = UInt128(out[3] << 32 | out[2], out[1] << 32 | out[0]);
  return true;
}

bool ShiftLeftUInt128(const UInt128& a, int bits, UInt128* shifted)
{
  // Zero is handled apart because the general path would shift a.lo right by 64, which is
  // undefined.
  if (bits <= 0)
  {
    *shifted = a;
    return bits == 0;
  }
  if (bits >= 128) return a.IsZero() && (*shifted = UInt128(), true);
  const UInt128 result =
      bits >= 64 ? UInt128(a.lo << (bits - 64), 0) : UInt128(a.hi << bits | a.lo >> (64 - bits), a.lo << bits);
  // Shifting back must give a again, or bits were lost.
  const UInt128 back = bits >= 64 ? UInt128(0, result.hi >> (bits - 64))
                                  : UInt128(result.hi >> bits, result.lo >> bits | result.hi << (64 - bits));
  if (back.hi != a.hi || back.lo != a.lo) return false;
  *shifted = result;
  return true;
}

// Binary long division from the top bit: 7 / 2 leaves remainder 1 at bit 2, then subtracts at bits
// 1 and 0, giving 3.
UInt128 DivUInt128(const UInt128& a, const UInt128& b)
{
  UInt128 quotient, remainder;
  for (int bit = 127; bit >= 0; --bit)
  {
    // The remainder is below b here, so with b at most 2^127 doubling it loses no bit.
    remainder = UInt128(remainder.hi << 1 | remainder.lo >> 63, remainder.lo << 1);
    const uint64_t next = bit >= 64 ? a.hi >> (bit - 64) : a.lo >> bit;
    remainder.lo |= next & 1;
    if (!(remainder < b))
    {
      const uint64_t borrow = remainder.lo < b.lo ? 1 : 0;
      remainder = UInt128(remainder.hi - b.hi - borrow, remainder.lo - b.lo);
      if (bit >= 64)
        quotient.hi |= uint64_t{1} << (bit - 64);
      else
        quotient.lo |= uint64_t{1} << bit;
    }
  }
  return quotient;
}

double UInt128ToDouble(const UInt128& a)
{
  // ldexp only changes the exponent, so rounding comes from the two conversions and the final sum.
  return std::ldexp(static_cast<double>(a.hi), 64) + static_cast<double>(a.lo);
}

}  // namespace orvhost
