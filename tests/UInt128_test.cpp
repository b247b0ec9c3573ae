// The tempo clock's 128-bit arithmetic, the same on 32- and 64-bit machines: products and sums
// up to 2^128 - 1 exact and larger ones reported, quotients exact; and what the clock makes of
// rates and ticks at the ends of their ranges.
#include "host/UInt128.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>

#include "host/MidiFile.h"

namespace
{

using orvhost::UInt128;

void ExpectEqual(const UInt128& got, const UInt128& want)
{
  EXPECT_EQ(got.hi, want.hi);
  EXPECT_EQ(got.lo, want.lo);
}

TEST(UInt128, ProductsAndSumsAreExactOrReportedTooLarge)
{
  UInt128 out;
  ASSERT_TRUE(orvhost::MulUInt128(UInt128(0x0123456789ABCDEFu, 0x0FEDCBA987654321u), 0xF, &out));
  ExpectEqual(out, UInt128(0x1111111111111101u, 0xEEEEEEEEEEEEEEEFu));
  ASSERT_TRUE(orvhost::MulUInt128(UInt128(UINT64_MAX), UINT64_MAX, &out));
  ExpectEqual(out, UInt128(UINT64_MAX - 1, 1));
  ASSERT_TRUE(orvhost::MulUInt128(UInt128(1, 0), UINT64_MAX, &out));
  ExpectEqual(out, UInt128(UINT64_MAX, 0));
  EXPECT_FALSE(orvhost::MulUInt128(UInt128(uint64_t{1} << 63, 0), 2, &out)) << "2^128";

  ASSERT_TRUE(orvhost::AddUInt128(UInt128(0, UINT64_MAX), UInt128(1), &out));
  ExpectEqual(out, UInt128(1, 0));
  EXPECT_FALSE(orvhost::AddUInt128(UInt128(UINT64_MAX, UINT64_MAX), UInt128(1), &out));

  ASSERT_TRUE(orvhost::ShiftLeftUInt128(UInt128(3), 65, &out));
  ExpectEqual(out, UInt128(6, 0));
  EXPECT_FALSE(orvhost::ShiftLeftUInt128(UInt128(uint64_t{1} << 63, 0), 1, &out));
}

TEST(UInt128, QuotientsRoundDown)
{
  ExpectEqual(orvhost::DivUInt128(UInt128(uint64_t{1} << 36, 12345), UInt128(1000000007)),
              UInt128(0x44, 0xB82F98895147F23Du));
  ExpectEqual(orvhost::DivUInt128(UInt128(uint64_t{1} << 63, 0xDEADBEEF), UInt128(1 << 6, 3)),
              UInt128(0, 0x1FFFFFFFFFFFFFFu));
  ExpectEqual(orvhost::DivUInt128(UInt128(7), UInt128(8)), UInt128(0));
}

// A file without tempo events: a quarter (96 ticks) lasts half a second.
orvhost::MidiFile QuarterIsHalfASecond()
{
  orvhost::MidiFile file;
  file.ticksPerQuarter = 96;
  return file;
}

TEST(UInt128, TempoClockAtTheEndsOfItsRanges)
{
  const orvhost::MidiFile file = QuarterIsHalfASecond();
  EXPECT_EQ(orvhost::TickToSample(file, 192, 44100.0), 44100u);
  EXPECT_EQ(orvhost::TickToSample(file, 192, 44100.1), 44100u) << "more binary places than the exact form takes";
  EXPECT_EQ(orvhost::TickToSample(file, 1, 0.5), 0u);
  EXPECT_EQ(orvhost::TickToSample(file, 192, 0.0), 0u);
  EXPECT_EQ(orvhost::TickToSample(file, 192, -48000.0), 0u);
  EXPECT_EQ(orvhost::TickToSample(file, 192, std::numeric_limits<double>::quiet_NaN()), 0u);
  EXPECT_EQ(orvhost::TickToSample(file, UINT64_MAX, 192000.0), UINT64_MAX) << "too late a sample saturates";
  EXPECT_EQ(orvhost::TickToSample(file, 192, std::numeric_limits<double>::infinity()), UINT64_MAX);
}

}  // namespace
