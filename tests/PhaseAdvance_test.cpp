// The phase advance, the vibrato table and the leakage read position: one sample against an
// idle block, the progressive vibrato rebuild, the vibrato period for a speed, and the random
// restart of the leakage recording (the generator scripted).
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "engine/Random.h"
#include "tests/ToneTestKit.h"

using namespace tone_test;

namespace
{

constexpr double kRate = 44100.0;

// Everything the phase advance moves, for exact before/after comparisons.
struct Motion
{
  double phase[kNumSemitones];
  double vibPhase, vibStartPhase;
  int vibPos, vibLen, chatPos;
  bool vibTblValid;
  std::vector<float> vibTbl;

  static Motion Of(const Orvax* o)
  {
    Motion m;
    std::memcpy(m.phase, o->mPhase, sizeof(m.phase));
    m.vibPhase = o->mVibPhase;
    m.vibStartPhase = o->mVibStartPhase;
    m.vibPos = o->mVibPos;
    m.vibLen = o->mVibLen;
    m.chatPos = o->mChatPos;
    m.vibTblValid = o->mVibTblValid;
    m.vibTbl = Copy(o->mVibTbl, o->mVibCap);
    return m;
  }

  void ApplyTo(Orvax* o) const
  {
    std::memcpy(o->mPhase, phase, sizeof(phase));
    o->mVibPhase = vibPhase;
    o->mVibStartPhase = vibStartPhase;
    o->mVibPos = vibPos;
    o->mVibLen = vibLen;
    o->mChatPos = chatPos;
    o->mVibTblValid = vibTblValid;
    std::memcpy(o->mVibTbl, vibTbl.data(), vibTbl.size() * sizeof(float));
  }

  bool operator==(const Motion& other) const
  {
    return std::memcmp(phase, other.phase, sizeof(phase)) == 0 && vibPhase == other.vibPhase &&
           vibStartPhase == other.vibStartPhase && vibPos == other.vibPos && vibLen == other.vibLen &&
           chatPos == other.chatPos && vibTblValid == other.vibTblValid && SameBits(vibTbl, other.vibTbl);
  }
};

// A scripted random source: hands out the values in order and counts the draws.
std::vector<int> gScript;
size_t gDraws = 0;
int ScriptedRand() { return gScript[gDraws++ % gScript.size()]; }

class PhaseAdvance : public ::testing::Test
{
protected:
  void SetUp() override
  {
    ASSERT_TRUE(o->mTablesValid);
    o->mVibSpeed = 6.93;
    o->mVibDepth = 5.15 / 6.93 * 7.9 / 1200.0;
    o->mVibrato = true;
    o->GenVibTbl();
    for (int s = 0; s < kNumSemitones; ++s) o->mPhase[s] = 0.1 * s;
    o->mChatPos = 1000;
    gDraws = 0;
    gScript = {1234567};
    OrvaxSetRandSource(ScriptedRand);
  }
  void TearDown() override { OrvaxSetRandSource(nullptr); }

  static void SetUpTestSuite() { sInstrument = new Instrument(kRate); }
  static void TearDownTestSuite()
  {
    delete sInstrument;
    sInstrument = nullptr;
  }
  static Instrument* sInstrument;
  Orvax* o = sInstrument->o;
};
Instrument* PhaseAdvance::sInstrument = nullptr;

}  // namespace

TEST_F(PhaseAdvance, VibratoPeriodAtTheDefaultSpeed)
{
  o->mVibPhase = 1.25;
  o->CalcVibSpeed();
  EXPECT_EQ(o->mVibLen, 6364);
  EXPECT_EQ(o->mVibInc, (6.93 + 6.93) * 3.141592653589793 / kRate);
  EXPECT_FALSE(o->mVibTblValid);
  EXPECT_EQ(o->mVibPos, 0);
  EXPECT_EQ(o->mVibStartPhase, 1.25);
}

// A speed the parameter store would never pass still gives a period that fits the table.
TEST_F(PhaseAdvance, VibratoPeriodAlwaysFitsItsTable)
{
  struct Case
  {
    double speed;
    int len;
  };
  const Case cases[] = {{5.15, 8563}, {5.1499, 8563},       {1.0, 8563}, {0.0, 8563},
                        {-7.0, 8563}, {std::nan(""), 8563}, {1e12, 2},   {8.7, 5069}};
  ASSERT_EQ(o->mVibCap, 8563);
  for (const Case& c : cases)
  {
    SCOPED_TRACE(c.speed);
    o->mVibSpeed = c.speed;
    std::fill(o->mVibTbl, o->mVibTbl + o->mVibCap, 0.0f);
    o->GenVibTbl();
    EXPECT_EQ(o->mVibLen, c.len);
    EXPECT_TRUE(o->mVibTblValid);
    EXPECT_EQ(o->mVibPos, 0);
    EXPECT_GT(o->mVibTbl[c.len - 1], 0.0f);
    if (c.len < o->mVibCap)
    {
      EXPECT_EQ(o->mVibTbl[c.len], 0.0f);
    }
    EXPECT_TRUE(std::isfinite(o->mVibInc));
  }
}

TEST_F(PhaseAdvance, WholeVibratoTableHoldsOnePeriodOfRatios)
{
  o->mVibPhase = 0.5;
  o->GenVibTbl();
  const double inc = o->mVibInc;
  double phase = 0.5;
  double lowest = 2.0, highest = 0.0;
  for (int i = 0; i < o->mVibLen; ++i)
  {
    ASSERT_EQ(o->mVibTbl[i], static_cast<float>(std::pow(2.0, std::sin(phase) * o->mVibDepth))) << "i = " << i;
    lowest = std::min<double>(lowest, o->mVibTbl[i]);
    highest = std::max<double>(highest, o->mVibTbl[i]);
    phase = phase + inc;
    if (phase >= kTwoPi) phase = phase - kTwoPi;
  }
  EXPECT_NEAR(highest, std::pow(2.0, o->mVibDepth), 1e-6);
  EXPECT_NEAR(lowest, std::pow(2.0, -o->mVibDepth), 1e-6);
  EXPECT_NEAR(o->mVibPhase, 0.5, 2.0 * inc);  // one whole period later
}

TEST_F(PhaseAdvance, IdleBlockOfZeroSamplesChangesNothing)
{
  for (bool rebuilding : {false, true})
  {
    if (rebuilding) o->CalcVibSpeed();
    const Motion before = Motion::Of(o);
    o->IncPhaseN(0);
    EXPECT_TRUE(Motion::Of(o) == before);
    o->IncPhaseN(-5);
    EXPECT_TRUE(Motion::Of(o) == before);
  }
  EXPECT_EQ(gDraws, 0u);
}

// An idle block of one sample is exactly one sample of phase advance, with or without vibrato,
// with a whole or a half-rebuilt table, and at the end of the leakage recording.
TEST_F(PhaseAdvance, IdleBlockOfOneSampleIsOneSample)
{
  for (bool vibrato : {true, false})
    for (bool rebuilding : {false, true})
      for (bool atChatEnd : {false, true})
      {
        SCOPED_TRACE(testing::Message() << "vibrato " << vibrato << " rebuilding " << rebuilding << " end "
                                        << atChatEnd);
        SetUp();
        o->mVibrato = vibrato;
        if (rebuilding)
        {
          o->CalcVibSpeed();
          for (int i = 0; i < 100; ++i) o->IncPhase();
        }
        if (atChatEnd) o->mChatPos = o->mChatLen - 1;
        const Motion start = Motion::Of(o);
        o->IncPhase();
        const Motion single = Motion::Of(o);
        start.ApplyTo(o);
        o->IncPhaseN(1);
        EXPECT_TRUE(Motion::Of(o) == single);
      }
}

// An idle block during a progressive rebuild goes sample by sample until the table is whole,
// then takes the rest in one step; the table it completes is the one a whole build writes.
TEST_F(PhaseAdvance, IdleBlockContinuesTheVibratoRebuild)
{
  for (bool vibrato : {true, false})
  {
    SCOPED_TRACE(vibrato);
    SetUp();
    o->mVibrato = vibrato;
    o->mVibPhase = 2.0;
    const Motion start = Motion::Of(o);

    o->GenVibTbl();  // the reference: the whole table from the same phase
    const std::vector<float> whole = Copy(o->mVibTbl, o->mVibLen);
    start.ApplyTo(o);

    o->CalcVibSpeed();
    const int len = o->mVibLen;
    o->IncPhaseN(100);  // still rebuilding: every sample writes one entry
    EXPECT_FALSE(o->mVibTblValid);
    EXPECT_EQ(o->mVibPos, 100);

    o->IncPhaseN(len - 100 + 500);
    EXPECT_TRUE(o->mVibTblValid);
    EXPECT_TRUE(SameBits(Copy(o->mVibTbl, len), whole));
    EXPECT_EQ(o->mVibPos, 500);
    for (int s = 0; s < kNumSemitones; ++s) EXPECT_LT(o->mPhase[s], 1.0);  // the one step wrapped them
  }
}

// With a whole table, an idle block moves each semitone by the same total as single samples
// (the sum of the ratios times its increment), wrapped below 1.
TEST_F(PhaseAdvance, IdleBlockMovesThePhasesLikeSingleSamples)
{
  for (bool vibrato : {true, false})
  {
    SCOPED_TRACE(vibrato);
    SetUp();
    o->mVibrato = vibrato;
    const Motion start = Motion::Of(o);
    const int n = 20000;  // more than a vibrato period
    for (int i = 0; i < n; ++i) o->IncPhase();
    const Motion single = Motion::Of(o);
    start.ApplyTo(o);
    o->IncPhaseN(n);
    for (int s = 0; s < kNumSemitones; ++s)
    {
      EXPECT_LT(o->mPhase[s], 1.0);
      const double expected = single.phase[s] - std::floor(single.phase[s]);
      EXPECT_NEAR(o->mPhase[s], expected, 1e-12) << "s = " << s;
    }
    EXPECT_EQ(o->mVibPos, single.vibPos);
    EXPECT_NEAR(o->mVibPhase, single.vibPhase, 1e-9);
    EXPECT_EQ(o->mChatPos, single.chatPos);
  }
}

TEST_F(PhaseAdvance, SingleSamplesNeverWrapTheSemitonePhases)
{
  o->mVibrato = false;
  o->mPhase[3] = 5.0;
  o->IncPhase();
  EXPECT_EQ(o->mPhase[3], 5.0 + o->mPhaseInc[3]);
}

TEST_F(PhaseAdvance, VibratoPhaseWrapsOnce)
{
  o->mVibPhase = kTwoPi - 0.5 * o->mVibInc;
  o->IncPhase();
  EXPECT_EQ(o->mVibPhase, (kTwoPi - 0.5 * o->mVibInc + o->mVibInc) - kTwoPi);

  o->mVibPhase = 1.0;
  o->IncPhaseN(100000);
  const double run = 1.0 + 100000 * o->mVibInc;
  EXPECT_EQ(o->mVibPhase, run - kTwoPi * std::floor(run / kTwoPi));
  EXPECT_LT(o->mVibPhase, kTwoPi);
}

// At the end of the leakage recording the read position restarts at rand() mod its length,
// once, whether one sample or a whole idle block ran past the end.
TEST_F(PhaseAdvance, LeakageRestartsAtARandomPosition)
{
  const int len = o->mChatLen;
  gScript = {1234567, 99, 2 * len + 5};

  o->IncPhase();
  EXPECT_EQ(o->mChatPos, 1001);
  EXPECT_EQ(gDraws, 0u);

  o->mChatPos = len - 1;
  o->IncPhase();
  EXPECT_EQ(gDraws, 1u);
  EXPECT_EQ(o->mChatPos, 1234567 % len);

  o->mChatPos = len - 10;
  o->IncPhaseN(3 * len);
  EXPECT_EQ(gDraws, 2u);
  EXPECT_EQ(o->mChatPos, 99);

  o->mChatPos = len - 1;
  o->IncPhaseN(1);
  EXPECT_EQ(gDraws, 3u);
  EXPECT_EQ(o->mChatPos, 5);
}
