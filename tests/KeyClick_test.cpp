// The key-click table: the layout of bursts and gaps for scripted draws, the ends of the build
// (a burst that does not fit, a table with nothing written), and the real generator's tables
// at a rate that allows bursts and at one where every burst frequency lies above half the rate.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <vector>

#include "tests/ContactTestKit.h"

using namespace contact_test;

namespace
{

constexpr int kMid = 1073741824;   // f = 11 kHz: a period of 4 samples at 44.1 kHz
constexpr int kLow = 0;            // f = 9249.9 Hz: 5 samples
constexpr int kHigh = 2147483647;  // f = 13081.3 Hz: 3 samples
constexpr int kBurst = 1;          // any second draw not divisible by 11
constexpr int kGap = 22;

struct Segment
{
  bool burst;
  int length;
  double frequency;
};

struct LayoutCase
{
  const char* name;
  int capacity;
  std::vector<int> draws;
  std::vector<Segment> segments;  // what the table holds, in order
  int drawCount;
};

const double kFreqMid = std::pow(2.0, (kMid / kRandMax - 0.5) * 0.5) * 11000.0;
const double kFreqLow = std::pow(2.0, -0.25) * 11000.0;
const double kFreqHigh = std::pow(2.0, 0.25) * 11000.0;

const LayoutCase kLayoutCases[] = {
    {"burst that does not fit ends the build",
     10,
     {kMid, kBurst, kMid, kGap, kMid, kBurst},
     {{true, 4, kFreqMid}, {false, 4, 0.0}},
     6},
    {"gap cut short at the end",
     10,
     {kMid, kBurst, kMid, kBurst, kMid, kGap},
     {{true, 4, kFreqMid}, {true, 4, kFreqMid}, {false, 2, 0.0}},
     6},
    {"lowest and highest pitch; a second draw of 0 is a gap",
     12,
     {kLow, kBurst, kHigh, kBurst, kMid, 0},
     {{true, 5, kFreqLow}, {true, 3, kFreqHigh}, {false, 4, 0.0}},
     6},
};

TEST(KeyClick, BurstsAndGapsFromTheDraws)
{
  for (const LayoutCase& c : kLayoutCases)
  {
    SCOPED_TRACE(c.name);
    TestOrvax plug;
    plug.mTblSampleRate = kRate;
    plug.mClickCap = c.capacity;
    plug.mClickTbl = static_cast<float*>(std::malloc(static_cast<size_t>(c.capacity) * sizeof(float)));
    for (int i = 0; i < c.capacity; ++i) plug.mClickTbl[i] = 9.0f;
    ScriptedRand rand(c.draws);
    plug.GenClickTbl();
    EXPECT_EQ(ScriptedRand::DrawCount(), c.drawCount);

    int pos = 0;
    for (const Segment& segment : c.segments)
    {
      for (int j = 0; j < segment.length; ++j, ++pos)
      {
        const double expected =
            segment.burst ? std::sin(j * segment.frequency * 6.283185307179586 / kRate) * 0.155 : 0.0;
        EXPECT_NEAR(plug.mClickTbl[pos], expected, 1e-7) << "sample " << pos;
      }
    }
    EXPECT_EQ(plug.mClickLen, pos);
  }
}

TEST(KeyClick, NothingWrittenLeavesOneSilentSample)
{
  TestOrvax plug;
  plug.mTblSampleRate = kRate;
  plug.mClickCap = 3;
  plug.mClickTbl = static_cast<float*>(std::malloc(3 * sizeof(float)));
  for (int i = 0; i < 3; ++i) plug.mClickTbl[i] = 9.0f;
  ScriptedRand rand({kMid, kBurst});  // a burst of 4 in a table of 3
  plug.GenClickTbl();
  EXPECT_EQ(plug.mClickLen, 1);
  EXPECT_EQ(plug.mClickTbl[0], 0.0f);
}

TEST(KeyClick, RateThatIsNotAPositiveNumberWritesNothing)
{
  for (double rate : {0.0, -44100.0, std::nan("")})
  {
    TestOrvax plug;
    plug.mTblSampleRate = rate;
    plug.mClickCap = 8;
    plug.mClickTbl = static_cast<float*>(std::malloc(8 * sizeof(float)));
    plug.mClickTbl[0] = 9.0f;
    plug.GenClickTbl();
    EXPECT_EQ(plug.mClickLen, 1) << rate;
    EXPECT_EQ(plug.mClickTbl[0], 0.0f) << rate;
  }
}

// Every burst frequency (9249.9 Hz and up) lies above half of 8 and 16 kHz: only gaps.
TEST(KeyClick, AllGapsWhenEveryPitchLiesAboveHalfTheRate)
{
  for (double rate : {8000.0, 16000.0})
  {
    TestOrvax plug;
    plug.mTblSampleRate = rate;
    plug.mClickCap = static_cast<int>(0.0004 * rate * 10);
    plug.mClickTbl = static_cast<float*>(std::malloc(static_cast<size_t>(plug.mClickCap) * sizeof(float)));
    for (int i = 0; i < plug.mClickCap; ++i) plug.mClickTbl[i] = 9.0f;
    plug.GenClickTbl();
    EXPECT_EQ(plug.mClickLen, plug.mClickCap) << rate;
    for (int i = 0; i < plug.mClickCap; ++i) EXPECT_EQ(plug.mClickTbl[i], 0.0f) << rate << " Hz, sample " << i;
  }
}

// With the real generator at 44.1 kHz: 176 samples of room, filled up to the last burst that
// fits (bursts are 3 to 5 samples), never louder than the burst level.
TEST(KeyClick, RealTableAtCdRate)
{
  TestOrvax plug;
  plug.mTblSampleRate = kRate;
  plug.mClickCap = 176;
  plug.mClickTbl = static_cast<float*>(std::malloc(176 * sizeof(float)));
  plug.GenClickTbl();
  EXPECT_GT(plug.mClickLen, 176 - 5);
  EXPECT_LE(plug.mClickLen, 176);
  bool sounds = false;
  for (int i = 0; i < plug.mClickLen; ++i)
  {
    EXPECT_LE(std::fabs(plug.mClickTbl[i]), 0.155f);
    sounds = sounds || plug.mClickTbl[i] != 0.0f;
  }
  EXPECT_TRUE(sounds);
}

}  // namespace
