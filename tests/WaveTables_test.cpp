// The wave tables and their build: the constant tables, the period lengths and allocations at a
// sample rate, the square and pulse generators, the capacity and abort checks, the reuse of the
// allocations and the refusal of sample rates that leave no room for a table.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <complex>
#include <cstring>
#include <limits>
#include <vector>

#include "engine/WaveBuild.h"
#include "tests/ToneTestKit.h"

using namespace tone_test;
using wavebuild::AbortTest;
using wavebuild::BandLimitedSquare;

namespace
{

constexpr double kRate = 44100.0;
constexpr double kMinus50 = 0.9715319411536059;  // 2^(-1/24)

// One built instrument at 44100 Hz and 0 cents, shared by the tests that only read it.
class BuiltAt44100 : public ::testing::Test
{
protected:
  static void SetUpTestSuite() { sInstrument = new Instrument(kRate); }
  static void TearDownTestSuite()
  {
    delete sInstrument;
    sInstrument = nullptr;
  }
  static Orvax* O() { return sInstrument->o; }
  static Instrument* sInstrument;
};
Instrument* BuiltAt44100::sInstrument = nullptr;

// Magnitude of harmonic n of one period (a plain DFT bin, the angle reduced exactly).
double Harmonic(const float* table, int len, int n)
{
  std::complex<double> sum = 0.0;
  for (int i = 0; i < len; ++i)
  {
    const long long k = (static_cast<long long>(n) * i) % len;
    sum += static_cast<double>(table[i]) * std::polar(1.0, -2.0 * kPi * static_cast<double>(k) / len);
  }
  return 2.0 * std::abs(sum) / len;
}

}  // namespace

// ---- constant tables --------------------------------------------------------------------------------

TEST(ToneTables, FrequenciesFollowTheDividerChainExactly)
{
  EXPECT_EQ(Orvax::mFreq[0], 65.42421875);
  EXPECT_EQ(Orvax::mFreq[72], 4187.15);
  EXPECT_EQ(Orvax::mFreq[83], 7901.83);
  for (int g = 0; g < kNumGenerators; ++g)
    EXPECT_EQ(Orvax::mFreq[g], std::ldexp(Orvax::mFreq[72 + g % 12], -(6 - g / 12))) << "g = " << g;
}

TEST(ToneTables, LeakageLevelsKeepTheirStoredDigits)
{
  EXPECT_EQ(Orvax::mChatAmp[0], 5.2145477999999995e-06);
  EXPECT_EQ(Orvax::mChatAmp[71], 0.000315);
  EXPECT_EQ(Orvax::mChatAmp[72], 0.00033373087650000004);
  EXPECT_EQ(Orvax::mChatAmp[83], 0.00063);
  for (int g = 0; g < kNumGenerators; ++g)
    EXPECT_NEAR(Orvax::mChatAmp[g] / (0.00063 * std::pow(2.0, (g - 83) / 12.0)), 1.0, 1e-6) << "g = " << g;
}

TEST(ToneTables, LowPassTimeConstantsByGroupAndMaster)
{
  struct Case
  {
    int g;
    double tau;
  };
  const Case cases[] = {{0, 0.001},
                        {7, 0.001},
                        {8, 0.0006799999999999999},
                        {12, 0.00047},
                        {23, 0.00033},
                        {35, 0.00015},
                        {39, 0.00015},
                        {40, 9.999999999999999e-05},
                        {47, 6.8e-05},
                        {48, 6.8e-05},
                        {59, 3.2999999999999996e-05},
                        {71, 1.4999999999999999e-05},
                        {72, 3.2595354e-05},
                        {78, 1.5368687999999998e-05},
                        {83, 1.516725e-05}};
  for (const Case& c : cases) EXPECT_EQ(Orvax::mPreLP[c.g], c.tau) << "g = " << c.g;
}

// The high-pass pre-filter settles over as many periods as its time constant spans: 6 for the
// lowest C and 210 for the top B, at any sample rate.
TEST(ToneTables, HighPassSettlingPassesAtTheEnds)
{
  auto passes = [](int g) { return std::ceil(2.0 * Orvax::mPreHP[Orvax::mBiscuit[g]] * kPi * Orvax::mFreq[g]); };
  EXPECT_EQ(passes(0), 6.0);
  EXPECT_EQ(passes(83), 210.0);
  for (int g = 0; g < kNumGenerators; ++g)
  {
    EXPECT_GE(Orvax::mBiscuit[g], 1) << "g = " << g;
    EXPECT_LE(Orvax::mBiscuit[g], 7) << "g = " << g;
  }
}

TEST(ToneTables, PulseDutyAtTheEndsOfTheTuningRange)
{
  struct Case
  {
    double atPlus50, atMinus50;
  };
  const Case ends[kNumSemitones] = {{0.636, 0.662}, {0.661, 0.686}, {0.647, 0.671}, {0.671, 0.697},
                                    {0.654, 0.678}, {0.677, 0.704}, {0.605, 0.643}, {0.642, 0.674},
                                    {0.616, 0.65},  {0.65, 0.681},  {0.624, 0.656}, {0.623, 0.564}};
  for (int s = 0; s < kNumSemitones; ++s)
  {
    const double* row = Orvax::mDutyCycle[s];
    EXPECT_EQ(wavebuild::PulseDuty(row, 0.0), row[0]) << "s = " << s;
    EXPECT_NEAR(wavebuild::PulseDuty(row, 50.0), ends[s].atPlus50, 1e-12) << "s = " << s;
    EXPECT_NEAR(wavebuild::PulseDuty(row, -50.0), ends[s].atMinus50, 1e-12) << "s = " << s;
    EXPECT_EQ(wavebuild::PulseDuty(row, 25.0), row[0] + 0.5 * row[1]) << "s = " << s;
    // Garbage never leaves the range of the table.
    EXPECT_EQ(wavebuild::PulseDuty(row, 900.0), wavebuild::PulseDuty(row, 50.0)) << "s = " << s;
    EXPECT_EQ(wavebuild::PulseDuty(row, -1e300), wavebuild::PulseDuty(row, -50.0)) << "s = " << s;
    EXPECT_EQ(wavebuild::PulseDuty(row, std::nan("")), row[0]) << "s = " << s;
  }
}

TEST(ToneTables, BuildConstantsAreTheirPowersOfTwo)
{
  EXPECT_EQ(wavebuild::kMinus50Cents, std::pow(2.0, -1.0 / 24.0));
  EXPECT_EQ(wavebuild::kKernelMargin, std::pow(2.0, 35.0 / 1200.0));
}

// ---- the building blocks ----------------------------------------------------------------------------

TEST(WaveBuild, KernelOrderAt44100)
{
  EXPECT_EQ(wavebuild::KernelOrder(kRate, Orvax::mFreq[0]), 332);
  EXPECT_EQ(wavebuild::KernelOrder(kRate, Orvax::mFreq[83]), 4);
}

// The quarter-wave fill computes the first quarter exactly as the full square and mirrors the
// rest: the result is the same square, its offset of M / P turned into amplitude (the mirrored
// halves both sit at 0.5 + M / P), and with an even period it is exactly half-wave antisymmetric,
// so it has no even harmonics at all.
TEST(WaveBuild, QuarterWaveFillIsTheSameSquare)
{
  const std::atomic<int32_t> idle{kRenewIdle};
  const AbortTest aborted(idle);
  for (int len : {6400, 6401, 6402, 6403})  // half period even or odd, period even or odd
  {
    SCOPED_TRACE(len);
    const int order = 50;
    std::vector<float> full(static_cast<size_t>(len)), quarter(static_cast<size_t>(len));
    double yFull = 0.0, yQuarter = 0.0;
    ASSERT_TRUE(wavebuild::GenSquarePeriod(full.data(), len, order, 1.0, 0.01, &yFull, aborted));
    ASSERT_TRUE(wavebuild::GenSquareQuarterWave(quarter.data(), len, order, 1.0, 0.01, &yQuarter, aborted));
    const int half = static_cast<int>(0.5 * len + 0.5);
    const int computed = static_cast<int>(0.5 * half + 0.5);
    for (int i = 0; i < computed; ++i) ASSERT_EQ(quarter[i], full[i]) << "i = " << i;
    if (len % 2 == 0)
    {
      for (int i = 0; i < half; ++i) ASSERT_EQ(quarter[i + half], -quarter[i]) << "i = " << i;
    }
    const double fundamental = Harmonic(full.data(), len, 1);
    const double gain = 1.0 + 2.0 * order / len;
    for (int n = 1; n < order; n += 2)
      EXPECT_NEAR(Harmonic(quarter.data(), len, n), gain * Harmonic(full.data(), len, n), 1e-3 * fundamental)
          << "n = " << n;
    for (int n = 2; n <= 10; n += 2) EXPECT_LT(Harmonic(quarter.data(), len, n), 1e-3 * fundamental) << "n = " << n;
  }
}

// The running sum rises at sample 0 and falls at mid-period, between levels about +-0.5 (offset
// by half the kernel's peak, M / P).
TEST(WaveBuild, SquareRisesAtTheStartAndFallsAtMidPeriod)
{
  const int period = 6400, order = 50;
  BandLimitedSquare square(period, order);
  std::vector<double> v;
  for (int i = 0; i < period; ++i) v.push_back(square.Next());
  const double offset = static_cast<double>(order) / period;
  EXPECT_NEAR(v[period / 4], 0.5 + offset, 0.02);
  EXPECT_NEAR(v[3 * period / 4], -0.5 + offset, 0.02);
  EXPECT_GT(v[0], 0.0);
  EXPECT_LT(v[period - 1], v[0]);
  EXPECT_GT(v[period / 2 - 1], v[period / 2 + 1]);
  EXPECT_NEAR(v[period / 2], 0.0, 2.0 * offset);
}

// Before the pre-filters the pulse is high for the first `duty` of its period: it crosses the
// midpoint 1 - 2 duty between its levels 2 - 2 duty and -2 duty upward at sample 0 and downward
// at duty x len, and its mean is removed.
TEST(WaveBuild, PulseIsHighForItsDutyBeforeFiltering)
{
  struct Case
  {
    int s;
    double cents, duty;
  };
  const Case cases[] = {{0, 0.0, 0.649},   {0, 50.0, 0.636},   {0, -50.0, 0.662}, {6, 0.0, 0.624},
                        {11, 50.0, 0.623}, {11, -50.0, 0.564}, {5, -50.0, 0.704}};
  const std::atomic<int32_t> idle{kRenewIdle};
  const AbortTest aborted(idle);
  for (const Case& c : cases)
  {
    SCOPED_TRACE(testing::Message() << "s = " << c.s << ", cents = " << c.cents);
    const int g = 72 + c.s;
    const double f = Orvax::mFreq[g] * std::pow(2.0, c.cents / 1200.0);
    const double duty = wavebuild::PulseDuty(Orvax::mDutyCycle[c.s], c.cents);
    ASSERT_NEAR(duty, c.duty, 1e-12);
    const int len = static_cast<int>(256 * kRate / f + 0.5);
    const int stepLen = static_cast<int>((std::fabs(0.5 - duty) + 0.5) * 512.0 * kRate / f + 0.5);
    std::vector<double> step(static_cast<size_t>(stepLen));
    std::vector<float> table(static_cast<size_t>(len));
    double y = 1.0;
    ASSERT_TRUE(wavebuild::GenPulsePeriod(table.data(), len, step.data(), stepLen, wavebuild::KernelOrder(kRate, f),
                                          duty, 0.1, &y, aborted));
    const double mid = 1.0 - 2.0 * duty;
    std::vector<int> crossings;
    for (int i = 0; i < len; ++i)
      if ((table[i] > mid) != (table[(i + 1) % len] > mid)) crossings.push_back(i);
    ASSERT_EQ(crossings.size(), 2u);
    const bool risesAtStart = crossings[1] == len - 1 || crossings[0] == 0;
    EXPECT_TRUE(risesAtStart) << crossings[0] << " " << crossings[1];
    const int fall = crossings[1] == len - 1 ? crossings[0] : crossings[1];
    EXPECT_NEAR(static_cast<double>(fall) / len, duty, 0.005);
    double mean = 0.0, highMean = 0.0, lowMean = 0.0;
    int highCount = 0;
    for (int i = 0; i < len; ++i)
    {
      mean += table[i];
      if (table[i] > mid)
      {
        highMean += table[i];
        ++highCount;
      }
      else
        lowMean += table[i];
    }
    EXPECT_NEAR(mean / len, 0.0, 0.02);
    // The levels are reached only where the kernel has partials enough (M = 4 stays soft).
    EXPECT_GT(highMean / highCount, mid + 0.5);
    EXPECT_LT(lowMean / (len - highCount), mid - 0.5);
    EXPECT_LE(highMean / highCount, 2.0 - 2.0 * duty + 0.1);
    EXPECT_GE(lowMean / (len - highCount), -2.0 * duty - 0.1);
  }
}

// ---- a build at 44100 Hz ----------------------------------------------------------------------------

TEST_F(BuiltAt44100, PeriodLengthsAndAllocations)
{
  struct Case
  {
    int g, len, cap;
  };
  const Case cases[] = {{0, 43140, 44405}, {53, 2020, 2080}, {54, 3812, 3924},
                        {71, 1429, 1472},  {72, 2696, 2776}, {83, 1429, 1472}};
  ASSERT_TRUE(O()->mTablesValid);
  for (const Case& c : cases)
  {
    EXPECT_EQ(O()->mWaveLen[c.g], c.len) << "g = " << c.g;
    EXPECT_EQ(O()->mWaveCap[c.g], c.cap) << "g = " << c.g;
  }
}

TEST_F(BuiltAt44100, OtherTableSizes)
{
  EXPECT_EQ(O()->mTblSampleRate, kRate);
  EXPECT_EQ(O()->mSamplePeriod, 1.0 / kRate);
  EXPECT_EQ(O()->mStepCap, 5551);
  EXPECT_EQ(O()->mChatLen, 138544);
  EXPECT_EQ(O()->mClickCap, 176);
  EXPECT_EQ(O()->mVibCap, 8563);
  EXPECT_EQ(O()->mRenewCap, 138544);
  EXPECT_EQ(O()->mRenewDelay, 4410);
  EXPECT_TRUE(O()->mRenewIdle);
  EXPECT_EQ(O()->mRenewQueueLen, 0);
}

TEST_F(BuiltAt44100, EveryGuardIsTheFirstSample)
{
  for (int g = 0; g < kNumGenerators; ++g)
  {
    ASSERT_GT(O()->mWaveLen[g], 0);
    EXPECT_EQ(O()->mWaveTbl[g][O()->mWaveLen[g]], O()->mWaveTbl[g][0]) << "g = " << g;
  }
}

TEST_F(BuiltAt44100, CoefficientsAndPhaseIncrements)
{
  const double T = 1.0 / kRate;
  EXPECT_EQ(O()->mLP1Coef, T / (T + 0.0001795));
  EXPECT_EQ(O()->mLP2Coef, T / (T + 0.0005));
  EXPECT_EQ(O()->mHPCoef, T / (T + 0.06260162601626017));
  EXPECT_EQ(O()->mGainCoef, T / (T + 0.0033));
  for (int s = 0; s < kNumSemitones; ++s)
  {
    EXPECT_EQ(O()->mPhaseInc[s], T * O()->mTune[s]);
    EXPECT_EQ(O()->mTuneApplied[s], O()->mTune[s]);
  }
}

// A square below the top octave: odd harmonics, no even ones, nothing above the kernel's last
// partial M - 1.
TEST_F(BuiltAt44100, SquareHasOddHarmonicsUpToItsBandLimit)
{
  for (int g : {24, 40})
  {
    SCOPED_TRACE(testing::Message() << "g = " << g);
    const float* table = O()->mWaveTbl[g];
    const int len = O()->mWaveLen[g];
    const int order = wavebuild::KernelOrder(kRate, Orvax::mFreq[g]);
    const double fundamental = Harmonic(table, len, 1);
    EXPECT_GT(fundamental, 0.3);
    EXPECT_GT(Harmonic(table, len, 3), 0.1 * fundamental);
    EXPECT_GT(Harmonic(table, len, 5), 0.03 * fundamental);
    for (int n = 2; n <= 20; n += 2) EXPECT_LT(Harmonic(table, len, n), 1e-3 * fundamental) << "n = " << n;
    const double lastPartial = Harmonic(table, len, order - 1);
    EXPECT_GT(lastPartial, 2e-5 * fundamental);
    for (int n = order + 1; n <= order + 41; n += 2)
      EXPECT_LT(Harmonic(table, len, n), 0.1 * lastPartial) << "n = " << n;
  }
}

// The pre-filters are one low-pass and one high-pass one-pole filter run to their steady state
// over the period: every harmonic of the built table is the raw period's harmonic times the two
// filters' responses. With the raw pulse's duty above, this pins the duty of the built table.
TEST_F(BuiltAt44100, PreFiltersShapeTheRawPeriodAsOnePoleFilters)
{
  const std::atomic<int32_t> idle{kRenewIdle};
  const AbortTest aborted(idle);
  const double T = 1.0 / kRate;
  for (int g : {10, 40, 60, 72, 77, 83})
  {
    SCOPED_TRACE(testing::Message() << "g = " << g);
    const int s = g % 12;
    const double f = Orvax::mFreq[g];
    const int ovs = Ovs(g);
    const int len = O()->mWaveLen[g];
    const int order = wavebuild::KernelOrder(kRate, f);
    const double aLP = T / (ovs * Orvax::mPreLP[g] + T);
    const double aHP = T / (ovs * Orvax::mPreHP[Orvax::mBiscuit[g]] + T);
    std::vector<float> raw(static_cast<size_t>(len));
    double y = 0.0;
    if (g >= 72)
    {
      const double duty = Orvax::mDutyCycle[s][0];
      const int stepLen = static_cast<int>((std::fabs(0.5 - duty) + 0.5) * 512.0 * kRate / f + 0.5);
      std::vector<double> step(static_cast<size_t>(stepLen));
      ASSERT_TRUE(wavebuild::GenPulsePeriod(raw.data(), len, step.data(), stepLen, order, duty, aLP, &y, aborted));
    }
    else
    {
      ASSERT_TRUE(wavebuild::GenSquareQuarterWave(raw.data(), len, order, wavebuild::kSquareScale, aLP, &y, aborted));
    }
    const double fundamental = Harmonic(O()->mWaveTbl[g], len, 1);
    for (int n = 1; n <= 4; ++n)
    {
      const std::complex<double> z = std::polar(1.0, -2.0 * kPi * n / len);
      const std::complex<double> lowPass = aLP / (1.0 - (1.0 - aLP) * z);
      const std::complex<double> highPass = 1.0 - aHP / (1.0 - (1.0 - aHP) * z);
      const double expected = Harmonic(raw.data(), len, n) * std::abs(lowPass * highPass);
      EXPECT_NEAR(Harmonic(O()->mWaveTbl[g], len, n), expected, 0.01 * expected + 1e-3 * fundamental) << "n = " << n;
    }
  }
}

// The worker's paths (building into the scratch table) give the installed tables bit for bit.
TEST_F(BuiltAt44100, ScratchBuildsEqualTheInstalledTables)
{
  Orvax* o = O();
  for (int g : {0, 30, 67, 72, 83})
  {
    const int len = o->GenWaveTbl(g, o->mRenewTbl, Ovs(g));
    ASSERT_EQ(len, o->mWaveLen[g]) << "g = " << g;
    EXPECT_TRUE(SameBits(Copy(o->mRenewTbl, len + 1), Copy(o->mWaveTbl[g], len + 1))) << "g = " << g;
  }
  o->GenChatTbl(o->mRenewTbl);
  EXPECT_TRUE(SameBits(Copy(o->mRenewTbl, o->mChatLen), Copy(o->mChatTbl, o->mChatLen)));
}

// The leakage recording, computed here sample by sample as its definition reads: sample i is the
// float sum, generators 0 to 83 in order, of every generator read at t = 1/3 + i x T (nearest
// table sample, the guard included, T accumulated). The build must give it bit for bit, at a
// tuning other than 0 cents too.
TEST(LeakageTable, EqualsTheSampleBySampleSum)
{
  Instrument inst(kRate);
  Orvax* o = inst.o;
  for (bool detuned : {false, true})
  {
    SCOPED_TRACE(detuned);
    if (detuned)
    {
      for (int s = 0; s < kNumSemitones; ++s) o->mTune[s] = std::pow(2.0, (4.0 * s - 22.0) / 1200.0);
      o->GenChatTbl(o->mChatTbl);
    }
    double t = 0.3333333333333333;
    int mismatches = 0;
    for (int i = 0; i < o->mChatLen; ++i)
    {
      float sum = 0.0f;
      for (int g = 0; g < kNumGenerators; ++g)
      {
        const double p = t * Orvax::mFreq[g] * o->mTune[g % 12];
        const int index = static_cast<int>((p - std::floor(p)) * o->mWaveLen[g] + 0.5);
        sum = sum + static_cast<float>(o->mWaveTbl[g][index] * Orvax::mChatAmp[g]);
      }
      if (std::memcmp(&sum, &o->mChatTbl[i], sizeof(float)) != 0 && ++mismatches <= 5)
        ADD_FAILURE() << "sample " << i << ": " << o->mChatTbl[i] << " instead of " << sum;
      t = t + o->mSamplePeriod;
    }
    EXPECT_EQ(mismatches, 0);
  }
}

// A tuning ratio no parameter can set leaves the leakage table as it was.
TEST(LeakageTable, RefusesAnUnusableTuning)
{
  Instrument inst(kRate);
  Orvax* o = inst.o;
  const std::vector<float> before = Copy(o->mChatTbl, o->mChatLen);
  for (double ratio : {0.0, -1.0, std::nan(""), std::numeric_limits<double>::infinity()})
  {
    o->mTune[5] = ratio;
    o->GenChatTbl(o->mChatTbl);
    EXPECT_TRUE(SameBits(Copy(o->mChatTbl, o->mChatLen), before)) << ratio;
  }
  o->mTune[5] = 1.0;
}

// ---- capacity and abort -----------------------------------------------------------------------------

// -50 cents is the longest period of every generator: period and guard fill the allocation.
TEST(WaveTblBuild, Minus50CentsFillsTheAllocationExactly)
{
  Instrument inst(kRate);
  Orvax* o = inst.o;
  for (int s = 0; s < kNumSemitones; ++s)
  {
    o->mTune[s] = kMinus50;
    o->mTuneCents[s] = -50.0;
  }
  for (int g = 0; g < kNumGenerators; ++g)
  {
    const int len = o->GenWaveTbl(g, o->mWaveTbl[g], Ovs(g));
    EXPECT_EQ(len + 1, o->mWaveCap[g]) << "g = " << g;
    EXPECT_EQ(o->mWaveTbl[g][len], o->mWaveTbl[g][0]) << "g = " << g;
  }
}

// A top-octave build is the pulse for the duty of the tuning in cents (mTuneCents, the copy the
// worker may read), pre-filtered by the low-pass and high-pass passes with one filter state, and
// closed by its guard. The frequency comes from mTune, the duty from the cents.
TEST(WaveTblBuild, TopOctaveDutyFollowsTheTuningInCents)
{
  Instrument inst(kRate);
  Orvax* o = inst.o;
  const std::atomic<int32_t> idle{kRenewIdle};
  const AbortTest aborted(idle);
  const double T = o->mSamplePeriod;
  for (double cents : {-50.0, -20.0, 0.0, 35.0, 50.0})
  {
    SCOPED_TRACE(cents);
    const int g = 72 + 6, s = 6;
    o->mTune[s] = std::pow(2.0, cents / 1200.0);
    o->mTuneCents[s] = cents;
    const int len = o->GenWaveTbl(g, o->mRenewTbl, 256);
    ASSERT_GT(len, 0);

    const double f = Orvax::mFreq[g] * o->mTune[s];
    ASSERT_EQ(len, static_cast<int>(256 * kRate / f + 0.5));
    const double duty = wavebuild::PulseDuty(Orvax::mDutyCycle[s], cents);
    const int stepLen = static_cast<int>((std::fabs(0.5 - duty) + 0.5) * 512.0 * kRate / f + 0.5);
    const double aLP = T / (256 * Orvax::mPreLP[g] + T);
    const double tau = Orvax::mPreHP[Orvax::mBiscuit[g]];
    const double aHP = T / (256 * tau + T);
    std::vector<double> step(static_cast<size_t>(stepLen));
    std::vector<float> expected(static_cast<size_t>(len) + 1);
    double y = 1.0;
    ASSERT_TRUE(wavebuild::GenPulsePeriod(expected.data(), len, step.data(), stepLen, wavebuild::KernelOrder(kRate, f),
                                          duty, aLP, &y, aborted));
    ASSERT_TRUE(wavebuild::LowPassPass(expected.data(), len, aLP, &y, aborted));
    const int passes = static_cast<int>(std::ceil(2.0 * tau * kPi * f));
    ASSERT_TRUE(wavebuild::HighPassPasses(expected.data(), len, aHP, passes, &y, aborted));
    expected[len] = expected[0];
    EXPECT_TRUE(SameBits(Copy(o->mRenewTbl, len + 1), expected));
  }

  // The same frequency with another duty gives another table.
  o->mTune[6] = 1.0;
  o->mTuneCents[6] = 0.0;
  const int len = o->GenWaveTbl(78, o->mRenewTbl, 256);
  const std::vector<float> atZero = Copy(o->mRenewTbl, len + 1);
  o->mTuneCents[6] = 50.0;
  ASSERT_EQ(o->GenWaveTbl(78, o->mRenewTbl, 256), len);
  EXPECT_FALSE(SameBits(Copy(o->mRenewTbl, len + 1), atZero));
}

// A tuning the parameter store would never pass, or a table too small for the period, is
// refused without writing a sample.
TEST(WaveTblBuild, PeriodThatDoesNotFitIsRefusedUntouched)
{
  Instrument inst(kRate);
  Orvax* o = inst.o;
  struct Case
  {
    const char* what;
    double tune;
  };
  const Case cases[] = {{"-60 cents", std::pow(2.0, -60.0 / 1200.0)},
                        {"zero ratio", 0.0},
                        {"NaN ratio", std::nan("")},
                        {"negative ratio", -1.0}};
  for (const Case& c : cases)
  {
    SCOPED_TRACE(c.what);
    for (int g : {0, 40, 60, 72, 83})
    {
      const int s = g % 12;
      const double saved = o->mTune[s];
      o->mTune[s] = c.tune;
      const std::vector<float> before = Copy(o->mWaveTbl[g], o->mWaveCap[g]);
      EXPECT_EQ(o->GenWaveTbl(g, o->mWaveTbl[g], Ovs(g)), 0) << "g = " << g;
      EXPECT_TRUE(SameBits(Copy(o->mWaveTbl[g], o->mWaveCap[g]), before)) << "g = " << g;
      o->mTune[s] = saved;
    }
  }

  // The scratch table is checked against its own allocation.
  const int savedCap = o->mRenewCap;
  o->mRenewCap = o->mWaveLen[0];  // one short of period and guard
  std::fill(o->mRenewTbl, o->mRenewTbl + savedCap, 7.0f);
  EXPECT_EQ(o->GenWaveTbl(0, o->mRenewTbl, 64), 0);
  EXPECT_EQ(o->mRenewTbl[0], 7.0f);
  o->mRenewCap = o->mWaveLen[0] + 1;
  EXPECT_EQ(o->GenWaveTbl(0, o->mRenewTbl, 64), o->mWaveLen[0]);
  o->mRenewCap = savedCap;

  // An array the instrument does not know, and a generator out of range, are refused.
  std::vector<float> foreign(100000, 7.0f);
  EXPECT_EQ(o->GenWaveTbl(10, foreign.data(), 64), 0);
  EXPECT_EQ(foreign[0], 7.0f);
  EXPECT_EQ(o->GenWaveTbl(-1, o->mRenewTbl, 64), 0);
  EXPECT_EQ(o->GenWaveTbl(84, o->mRenewTbl, 64), 0);
}

// A build that finds the abort request returns 0 and leaves the guard (here: everything)
// untouched; the leakage build stops likewise.
TEST(WaveTblBuild, AbortRequestStopsTheBuild)
{
  Instrument inst(kRate);
  Orvax* o = inst.o;
  o->KillRenewThread();  // the reset started the worker, which would acknowledge the request
  o->mRenewState.store(kRenewAbort);
  for (int g : {0, 67, 72})
  {
    std::fill(o->mRenewTbl, o->mRenewTbl + o->mRenewCap, 7.0f);
    EXPECT_EQ(o->GenWaveTbl(g, o->mRenewTbl, Ovs(g)), 0) << "g = " << g;
    EXPECT_EQ(o->mRenewTbl[0], 7.0f) << "g = " << g;
    EXPECT_EQ(o->mRenewTbl[o->mWaveLen[g]], 7.0f) << "g = " << g;
  }
  std::fill(o->mRenewTbl, o->mRenewTbl + o->mRenewCap, 7.0f);
  o->GenChatTbl(o->mRenewTbl);
  int summed = 0;  // samples to which a generator was added
  for (int i = 0; i < o->mChatLen; ++i) summed += o->mRenewTbl[i] != 0.0f && o->mRenewTbl[i] != 7.0f;
  EXPECT_EQ(summed, 0);
  o->mRenewState.store(kRenewIdle);
}

// ---- allocation reuse and new rates -----------------------------------------------------------------

TEST(TableAllocation, ResetAtTheSameRateKeepsMemoryAndContents)
{
  Instrument inst(kRate);
  Orvax* o = inst.o;
  const float* wave0 = o->mWaveTbl[0];
  const float* chat = o->mChatTbl;
  const double* step = o->mStepTbl;
  const float* renew = o->mRenewTbl;
  const std::vector<float> wave0Before = Copy(o->mWaveTbl[0], o->mWaveCap[0]);
  const std::vector<float> wave83Before = Copy(o->mWaveTbl[83], o->mWaveLen[83] + 1);
  const std::vector<float> chatBefore = Copy(o->mChatTbl, o->mChatLen);

  o->Reset();  // the same rate: nothing is rebuilt
  EXPECT_TRUE(o->mTablesValid);
  EXPECT_EQ(o->mWaveTbl[0], wave0);
  EXPECT_TRUE(SameBits(Copy(o->mWaveTbl[0], o->mWaveCap[0]), wave0Before));

  // A full rebuild at unchanged sizes keeps every block and rebuilds the same contents.
  o->mChatPos = 17;
  o->ResetSampleRate();
  EXPECT_TRUE(o->mTablesValid);
  EXPECT_EQ(o->mWaveTbl[0], wave0);
  EXPECT_EQ(o->mChatTbl, chat);
  EXPECT_EQ(o->mStepTbl, step);
  EXPECT_EQ(o->mRenewTbl, renew);
  EXPECT_EQ(o->mChatPos, 17);  // the leakage length did not change
  EXPECT_TRUE(SameBits(Copy(o->mWaveTbl[0], o->mWaveLen[0] + 1), Copy(wave0Before.data(), o->mWaveLen[0] + 1)));
  EXPECT_TRUE(SameBits(Copy(o->mWaveTbl[83], o->mWaveLen[83] + 1), wave83Before));
  EXPECT_TRUE(SameBits(Copy(o->mChatTbl, o->mChatLen), chatBefore));
}

TEST(TableAllocation, NewRateFollowsTheNewSizes)
{
  Instrument inst(kRate);
  Orvax* o = inst.o;
  for (double sr : {48000.0, 22050.0, 96000.0})
  {
    SCOPED_TRACE(sr);
    o->mChatPos = 17;
    inst.ResetAt(sr);
    ASSERT_TRUE(o->mTablesValid);
    int largest = 0;
    for (int g = 0; g < kNumGenerators; ++g)
    {
      const double f = Orvax::mFreq[g];
      EXPECT_EQ(o->mWaveCap[g], static_cast<int>(Ovs(g) * sr / (kMinus50 * f) + 0.5) + 1) << "g = " << g;
      EXPECT_EQ(o->mWaveLen[g], static_cast<int>(Ovs(g) * sr / f + 0.5)) << "g = " << g;
      largest = std::max(largest, o->mWaveCap[g]);
    }
    EXPECT_EQ(o->mStepCap, static_cast<int>(512 * sr / (kMinus50 * 4187.15) + 0.5));
    EXPECT_EQ(o->mChatLen, static_cast<int>(kPi * sr));
    EXPECT_EQ(o->mChatPos, 0);
    EXPECT_EQ(o->mClickCap, static_cast<int>(0.0004 * sr * 10.0));
    EXPECT_EQ(o->mVibCap, static_cast<int>(sr / 5.15 + 0.5));
    EXPECT_EQ(o->mRenewCap, std::max(largest, o->mChatLen));
    EXPECT_EQ(o->mRenewDelay, static_cast<int>(0.1 * sr + 0.5));
    EXPECT_EQ(o->mSamplePeriod, 1.0 / sr);
  }
}

// A rate that leaves some table without room (below 250 Hz the click table has none), or whose
// sizes leave the int range, builds nothing: the instrument stays not ready and silent.
TEST(TableAllocation, RateWithoutRoomForEveryTableBuildsNothing)
{
  const double rates[] = {0.0,
                          100.0,
                          249.9,
                          -44100.0,
                          std::nan(""),
                          std::numeric_limits<double>::infinity(),
                          -std::numeric_limits<double>::infinity(),
                          7e8,
                          1e300};
  for (double sr : rates)
  {
    SCOPED_TRACE(sr);
    Instrument fresh(sr);
    ExpectAllTablesReleased(fresh.o);
    EXPECT_FALSE(fresh.o->mReady);
    for (double v : fresh.Render(64)) ASSERT_EQ(v, 0.0);
  }

  // Built tables are released when such a rate comes, and a usable rate builds them again.
  Instrument inst(kRate);
  ASSERT_TRUE(inst.o->mTablesValid);
  inst.ResetAt(std::nan(""));
  ExpectAllTablesReleased(inst.o);
  EXPECT_FALSE(inst.o->mReady);
  inst.ResetAt(48000.0);
  EXPECT_TRUE(inst.o->mTablesValid);
  EXPECT_EQ(inst.o->mChatLen, static_cast<int>(kPi * 48000.0));
}

TEST(TableAllocation, LowestUsableRateBuilds)
{
  Instrument inst(250.0);
  EXPECT_TRUE(inst.o->mTablesValid);
  EXPECT_EQ(inst.o->mClickCap, 1);
  for (int g = 0; g < kNumGenerators; ++g)
  {
    ASSERT_GE(inst.o->mWaveLen[g], 1) << "g = " << g;
    ASSERT_LT(inst.o->mWaveLen[g], inst.o->mWaveCap[g]) << "g = " << g;
  }
}
