// The building blocks of one generator's wave table: the band-limited square, the top-octave
// pulse, and the low-pass and high-pass pre-filter passes. Orvax::GenWaveTbl strings them
// together (engine/WaveTables.cpp); they run on whichever thread builds the table (a reset, a
// tuning change before audio starts, or the renewal worker), never on the render thread.
#pragma once

#include <atomic>
#include <cstdint>

#include "engine/Numbers.h"

namespace wavebuild
{

constexpr double kTwoPiLessOneTenth = 6.183185307179587;  // 2 pi - 0.1
// The ratio of -50 cents, 2^(-1/24): the longest period any tuning can ask for.
constexpr double kMinus50Cents = 0.9715319411536059;
// 2^(35/1200): the kernel keeps its partials 35 cents clear of a quarter of the sample rate.
constexpr double kKernelMargin = 1.0204225362734822;
constexpr double kSquareScale = 1.067777357061719;  // below the top octave
constexpr double kPulseScale = 2.0;                 // the top octave
constexpr int kTopOctaveStart = 72;
constexpr double kQuarterWaveBelowHz = 3000.0;
constexpr double kMaxTuneCents = 50.0;

// Samples per period at the sample rate: 64 for generators 0..53, 128 for 54..71, 256 for the
// top octave.
int OversamplingFactor(int g);

// The even kernel order M = 2 x int(sr / 4 / (2^(35/1200) x f)) + 2: the square holds the odd
// partials 1, 3, ..., M - 1 of its period.
int KernelOrder(double sampleRate, double freq);

// The duty of a top-octave pulse from its master's row of Orvax::mDutyCycle and the tuning in
// cents (clamped to +-50; a NaN counts as 0).
double PulseDuty(const double dutyRow[3], double cents);

// A build on the renewal worker gives up as soon as a requester asks it to (state word at
// kRenewAbort); every loop below asks before each sample.
class AbortTest
{
public:
  explicit AbortTest(const std::atomic<int32_t>& state) : mState(state) {}
  bool operator()() const;

private:
  const std::atomic<int32_t>& mState;
};

// The running sum of a bipolar Dirichlet kernel sin(Mx) / sin(x) over a period of P samples:
// a zero-mean square of amplitude about 0.5, rising through 0 at sample 0 and falling at
// mid-period, with only the odd partials below M. x is accumulated, not recomputed.
class BandLimitedSquare
{
public:
  BandLimitedSquare(double period, int order);
  double Next();  // the running sum at the current sample; then x moves on by one sample

private:
  double mHalf;   // h = P / 2
  double mStep;   // dx = pi / h
  double mPeak;   // k = M / h, the kernel's value where sin(x) vanishes
  double mOrder;  // M
  double mX = 0.0;
  double mAcc = 0.0;
};

// The generation passes write the raw period into table[0..len) and run the low-pass state y
// over it (y settles; the table keeps the unfiltered values). Each returns false when aborted.
bool GenSquarePeriod(float* table, int len, int order, double scale, double aLP, double* y, const AbortTest& aborted);
// The same square below 3000 Hz: a quarter computed, the rest mirrored.
bool GenSquareQuarterWave(float* table, int len, int order, double scale, double aLP, double* y,
                          const AbortTest& aborted);
// The top-octave pulse: one band-limited square of stepLen samples in `step`, read at two phases
// whose product is high for the first `duty` of the period; its mean is removed.
bool GenPulsePeriod(float* table, int len, double* step, int stepLen, int order, double duty, double aLP, double* y,
                    const AbortTest& aborted);

// The low-pass writing pass: table[i] = y after y has followed table[i].
bool LowPassPass(float* table, int len, double aLP, double* y, const AbortTest& aborted);
// The high-pass: settlingPasses passes that only move y, then table[i] = table[i] - y.
bool HighPassPasses(float* table, int len, double aHP, int settlingPasses, double* y, const AbortTest& aborted);

}  // namespace wavebuild
