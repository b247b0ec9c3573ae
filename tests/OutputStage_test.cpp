// The output stage: the drawbar mix, the "~" and "M" tone colours, the DC blocking, the gain
// smoothing, the subnormal flushes and the idle decision. The stage is driven one sample at a
// time with the buses and states set directly.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "tests/ToneTestKit.h"

using namespace tone_test;

namespace
{

constexpr double kSilenceLevel = 2.220446049250313e-16;
constexpr double kDirectShare = 0.7708333333333334;

class OutputStage : public ::testing::Test
{
protected:
  void SetUp() override
  {
    ASSERT_TRUE(o->mTablesValid);
    o->mSilent = false;
    o->mLP1 = o->mLP2 = o->mHP = 0.0;
    o->mGainNow = o->mOutGain = 1.0;
    for (int b = 0; b < kNumBuses; ++b) o->mBus[b] = 0.0;
  }

  void SetDrawbars(double g0, double g1, double g2, double g3, double tilde, double m)
  {
    const double gains[kNumDrawbars] = {g0, g1, g2, g3, tilde, m};
    for (int d = 0; d < kNumDrawbars; ++d) o->mDrawbarGain[d] = gains[d];
  }

  void SetBuses(double b0, double b1, double b2, double b3)
  {
    o->mBus[0] = b0;
    o->mBus[1] = b1;
    o->mBus[2] = b2;
    o->mBus[3] = b3;
  }

  double Step()
  {
    double out = std::nan("");
    o->EndProcessKeys(&out);
    return out;
  }

  static void SetUpTestSuite() { sInstrument = new Instrument(44100.0); }
  static void TearDownTestSuite()
  {
    delete sInstrument;
    sInstrument = nullptr;
  }
  static Instrument* sInstrument;
  Orvax* o = sInstrument->o;
};
Instrument* OutputStage::sInstrument = nullptr;

bool IsSubnormal(double v) { return v != 0.0 && std::fabs(v) < std::numeric_limits<double>::min(); }

}  // namespace

// With both tone colours at 0 nothing reaches the output, whatever the four bus drawbars say.
TEST_F(OutputStage, ToneColoursAtZeroGiveSilence)
{
  SetDrawbars(1.0, 0.8, 0.6, 1.0, 0.0, 0.0);
  o->mNumActiveKeys = 1;
  SetBuses(0.3, -0.2, 0.5, 0.1);
  for (int i = 0; i < 1000; ++i) ASSERT_EQ(Step(), 0.0) << "sample " << i;

  // What the filters still held decays all the way to exact zeros, never through subnormals.
  o->mLP1 = 0.5;
  o->mLP2 = 0.3;
  o->mHP = 0.2;
  double last = std::fabs(Step());
  bool reachedZero = false;
  for (int i = 0; i < 3000000 && !reachedZero; ++i)
  {
    const double out = Step();
    ASSERT_FALSE(IsSubnormal(o->mLP1) || IsSubnormal(o->mLP2) || IsSubnormal(o->mHP)) << "sample " << i;
    reachedZero = out == 0.0 && o->mLP1 == 0.0 && o->mLP2 == 0.0 && o->mHP == 0.0;
    if (i > 1000)  // past the "~" stages the decay is monotone
    {
      ASSERT_LE(std::fabs(out), last) << "sample " << i;
    }
    last = std::fabs(out);
  }
  EXPECT_TRUE(reachedZero);
  o->mNumActiveKeys = 0;
}

// With only "M" out, the signal before the DC blocking is 0.7708333333333334 x g5 x mix, the
// mix summed in bus order.
TEST_F(OutputStage, DirectPathPassesTheMixBeforeDcBlocking)
{
  struct Case
  {
    double g[4], m, bus[4];
  };
  const Case cases[] = {{{1.0, 1.0, 1.0, 1.0}, 1.0, {0.25, 0.5, -0.125, 1.0}},
                        {{0.3, 0.5, 0.7, 0.9}, 0.6, {0.1, -0.7, 0.33, 1e-3}},
                        {{1e16, 1.0, -1e16, 1.0}, 1.0, {1.0, 1.0, 1.0, 1.0}}};  // the order shows
  o->mNumActiveKeys = 1;
  const double savedHPCoef = o->mHPCoef;
  for (const Case& c : cases)
  {
    SetUp();
    SetDrawbars(c.g[0], c.g[1], c.g[2], c.g[3], 0.0, c.m);
    SetBuses(c.bus[0], c.bus[1], c.bus[2], c.bus[3]);
    const double mix = ((c.g[0] * c.bus[0] + c.g[1] * c.bus[1]) + c.g[2] * c.bus[2]) + c.g[3] * c.bus[3];
    const double x = kDirectShare * c.m * mix;

    o->mHPCoef = 0.0;  // hold the DC blocker: the output is the signal before it
    EXPECT_EQ(Step(), x);

    o->mHPCoef = savedHPCoef;
    o->mHP = 0.0;
    EXPECT_EQ(Step(), x - (0.0 + (x - 0.0) * savedHPCoef));
  }
  o->mNumActiveKeys = 0;
}

// Every state that would turn subnormal is set to exactly 0; a normal one is kept.
TEST_F(OutputStage, SubnormalStatesAreFlushed)
{
  struct Case
  {
    const char* state;
    double value;
    bool flushed;
  };
  const Case cases[] = {{"LP1", 3e-308, true},  {"LP1", -3e-308, true}, {"LP1", 1e-300, false}, {"LP2", 3e-308, true},
                        {"LP2", 1e-300, false}, {"HP", 3e-308, true},   {"HP", -3e-308, true},  {"HP", 1e-300, false},
                        {"Gain", 3e-308, true}, {"Gain", 1e-300, false}};
  const double saved[4] = {o->mLP1Coef, o->mLP2Coef, o->mHPCoef, o->mGainCoef};
  SetDrawbars(0.0, 0.0, 0.0, 0.0, 0.0, 0.0);
  o->mNumActiveKeys = 1;
  for (const Case& c : cases)
  {
    SCOPED_TRACE(testing::Message() << c.state << " " << c.value);
    SetUp();
    o->mLP1Coef = o->mLP2Coef = o->mHPCoef = o->mGainCoef = 0.5;  // each step halves its state
    o->mOutGain = 0.0;
    const std::string state = c.state;
    double* field = state == "LP1" ? &o->mLP1 : state == "LP2" ? &o->mLP2 : state == "HP" ? &o->mHP : &o->mGainNow;
    if (field != &o->mGainNow) o->mGainNow = 0.0;
    *field = c.value;
    Step();
    EXPECT_EQ(*field, c.flushed ? 0.0 : 0.5 * c.value);
  }
  o->mLP1Coef = saved[0];
  o->mLP2Coef = saved[1];
  o->mHPCoef = saved[2];
  o->mGainCoef = saved[3];
  o->mNumActiveKeys = 0;
}

// No key, nothing queued, output at most 2.220446049250313e-16: idle, and the smoothed gain
// jumps to its target.
TEST_F(OutputStage, IdleDecisionAtTheSilenceLevel)
{
  struct Case
  {
    double output;
    bool idle;
  };
  const Case cases[] = {{0.0, true},
                        {kSilenceLevel, true},
                        {-kSilenceLevel, true},
                        {std::nextafter(kSilenceLevel, 1.0), false},
                        {-std::nextafter(kSilenceLevel, 1.0), false},
                        {1e-3, false}};
  SetDrawbars(1.0, 1.0, 1.0, 1.0, 1.0, 1.0);
  o->mNumActiveKeys = 0;
  const double savedLP2Coef = o->mLP2Coef, savedHPCoef = o->mHPCoef;
  for (const Case& c : cases)
  {
    SCOPED_TRACE(c.output);
    SetUp();
    o->mLP2Coef = o->mHPCoef = 0.0;  // hold mLP2 as the output; the DC blocker passes it
    o->mLP2 = c.output;
    o->mGainNow = 1.0;
    o->mOutGain = 1.0;
    EXPECT_EQ(Step(), c.output);
    EXPECT_EQ(o->mSilent, c.idle);
  }
  o->mLP2Coef = savedLP2Coef;
  o->mHPCoef = savedHPCoef;

  // The gain does not glide into the next note: it is at its target once idle.
  SetUp();
  o->mGainNow = 0.2;
  o->mOutGain = 0.9;
  EXPECT_EQ(Step(), 0.0);
  EXPECT_TRUE(o->mSilent);
  EXPECT_EQ(o->mGainNow, 0.9);
}

// A sounding key, or a message waiting in the queue, keeps the instrument busy even when the
// output is exactly 0.
TEST_F(OutputStage, ActiveKeyOrQueuedMessageKeepsItBusy)
{
  SetDrawbars(1.0, 1.0, 1.0, 1.0, 1.0, 1.0);
  o->mNumActiveKeys = 1;
  o->mGainNow = 0.2;
  o->mOutGain = 0.9;
  EXPECT_EQ(Step(), 0.0);
  EXPECT_FALSE(o->mSilent);
  EXPECT_NE(o->mGainNow, 0.9);

  SetUp();
  o->mNumActiveKeys = 0;
  IMidiMsg msg(0, 0x90, 60, 100);
  o->mMidiQueue.Add(&msg, &o->mSilent);
  ASSERT_FALSE(o->mMidiQueue.Empty());
  EXPECT_EQ(Step(), 0.0);
  EXPECT_FALSE(o->mSilent);

  // Once the message is taken, the same silence lets it go idle.
  IMidiMsg taken;
  ASSERT_TRUE(o->mMidiQueue.TakeDue(0, &taken));
  o->mMidiQueue.Flush(1);
  EXPECT_EQ(Step(), 0.0);
  EXPECT_TRUE(o->mSilent);
}
