// Wave tables: the build of one generator's band-limited, pre-filtered single-period table
// (GenWaveTbl: reset, tuning changes before audio starts, and the renewal worker), the
// allocation and build of every table for a sample rate (ResetSampleRate, inside Reset under the
// plug-in mutex) and their release (FreeNullTbls). Nothing here runs on the render thread.
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <mutex>

#include "engine/WaveBuild.h"
#include "shell/Orvax.h"

using namespace wavebuild;

// ---- building blocks ------------------------------------------------------------------------------

namespace wavebuild
{

int OversamplingFactor(int g)
{
  if (g < 54) return 64;
  if (g < kTopOctaveStart) return 128;
  return 256;
}

int KernelOrder(double sampleRate, double freq)
{
  return 2 * static_cast<int>(sampleRate * 0.25 / (kKernelMargin * freq)) + 2;
}

double PulseDuty(const double dutyRow[3], double cents)
{
  double c = cents;
  if (std::isnan(c)) c = 0.0;
  if (c > kMaxTuneCents) c = kMaxTuneCents;
  if (c < -kMaxTuneCents) c = -kMaxTuneCents;
  double duty = dutyRow[0];
  if (c > 0.0)
    duty = duty + (c / 50.0) * dutyRow[1];
  else if (c < 0.0)
    duty = duty + (c / -50.0) * dutyRow[2];
  return duty;
}

bool AbortTest::operator()() const { return mState.load(std::memory_order_acquire) == kRenewAbort; }

BandLimitedSquare::BandLimitedSquare(double period, int order)
    : mHalf(0.5 * period), mStep(kPi / mHalf), mPeak(order / mHalf), mOrder(order)
{
}

double BandLimitedSquare::Next()
{
  const double s = std::sin(mX) * mHalf;
  if (s != 0.0)
    mAcc = mAcc + std::sin(mX * mOrder) / s;
  else if (mX < 0.1 || mX > kTwoPiLessOneTenth)
    mAcc = mAcc + mPeak;  // the positive impulse at x = 0 (and its return at 2 pi)
  else
    mAcc = mAcc - mPeak;  // the negative impulse at x = pi
  mX = mX + mStep;
  return mAcc;
}

namespace
{

// Writes one raw sample and lets the low-pass state follow it.
inline void Put(float* table, int i, float v, double aLP, double* y)
{
  table[i] = v;
  *y = *y + (static_cast<double>(v) - *y) * aLP;
}

}  // namespace

bool GenSquarePeriod(float* table, int len, int order, double scale, double aLP, double* y, const AbortTest& aborted)
{
  BandLimitedSquare square(len, order);
  for (int i = 0; i < len; ++i)
  {
    if (aborted()) return false;
    Put(table, i, static_cast<float>(square.Next() * scale), aLP, y);
  }
  return true;
}

//   0 ........ Q ........ H ..................... len
//   computed   mirrored   negated mirror of [0, H)
bool GenSquareQuarterWave(float* table, int len, int order, double scale, double aLP, double* y,
                          const AbortTest& aborted)
{
  const int half = static_cast<int>(0.5 * len + 0.5);
  const int quarter = static_cast<int>(0.5 * half + 0.5);
  BandLimitedSquare square(len, order);
  for (int i = 0; i < quarter; ++i)
  {
    if (aborted()) return false;
    Put(table, i, static_cast<float>(square.Next() * scale), aLP, y);
  }
  const int quarterFrom = quarter - (half % 2 == 0 ? 1 : 2);
  for (int j = 0; j < half - quarter; ++j)
  {
    if (aborted()) return false;
    Put(table, quarter + j, table[quarterFrom - j], aLP, y);
  }
  const int halfFrom = half - (len % 2 == 0 ? 1 : 2);
  for (int j = 0; j < len - half; ++j)
  {
    if (aborted()) return false;
    Put(table, half + j, -table[halfFrom - j], aLP, y);
  }
  return true;
}

bool GenPulsePeriod(float* table, int len, double* step, int stepLen, int order, double duty, double aLP, double* y,
                    const AbortTest& aborted)
{
  BandLimitedSquare square(stepLen, order);
  for (int n = 0; n < stepLen; ++n)
  {
    if (aborted()) return false;
    step[n] = 2.0 * square.Next();
  }

  // Phase a covers the square's high first half over one output period; b leads it by
  // (1 - duty) / 2 of the square's period, so the product is high for the first `duty`.
  const double mean = 2.0 * duty - 1.0;
  const double inc = 0.5 / len;
  const double stepLength = stepLen;
  double a = 0.0;
  double b = 0.5 * (1.0 - duty);
  for (int i = 0; i < len; ++i)
  {
    if (aborted()) return false;
    int ia = static_cast<int>(stepLength * a + 0.5);
    int ib = static_cast<int>(stepLength * b + 0.5);
    if (ia >= stepLen) ia = stepLen - 1;
    if (ib >= stepLen) ib = stepLen - 1;
    Put(table, i, static_cast<float>(step[ia] * step[ib] - mean), aLP, y);
    a = a + inc;
    b = b + inc;
  }
  return true;
}

bool LowPassPass(float* table, int len, double aLP, double* y, const AbortTest& aborted)
{
  double state = *y;
  for (int i = 0; i < len; ++i)
  {
    if (aborted()) return false;
    state = state + (static_cast<double>(table[i]) - state) * aLP;
    table[i] = static_cast<float>(state);
  }
  *y = state;
  return true;
}

bool HighPassPasses(float* table, int len, double aHP, int settlingPasses, double* y, const AbortTest& aborted)
{
  double state = *y;
  for (int pass = 0; pass < settlingPasses; ++pass)
  {
    if (aborted()) return false;
    for (int i = 0; i < len; ++i) state = state + (static_cast<double>(table[i]) - state) * aHP;
  }
  for (int i = 0; i < len; ++i)
  {
    if (aborted()) return false;
    const double in = table[i];
    state = state + (in - state) * aHP;
    table[i] = static_cast<float>(in - state);
  }
  *y = state;
  return true;
}

}  // namespace wavebuild

// ---- one generator --------------------------------------------------------------------------------

namespace
{

// Far beyond any generator's count of high-pass settling passes; only a frequency no tuning can
// reach would need more.
constexpr double kMaxSettlingPasses = 100000.0;

// The room a table offers: the generator's own allocation or the renewal scratch table. Any other
// array is refused, so no build ever writes past an allocation.
int CapacityOf(const Orvax& plug, int g, const float* table)
{
  if (table == plug.mWaveTbl[g]) return plug.mWaveCap[g];
  if (table == plug.mRenewTbl) return plug.mRenewCap;
  return 0;
}

}  // namespace

int Orvax::GenWaveTbl(int g, float* table, double ovs)
{
  if (g < 0 || g >= kNumGenerators || !table || !(ovs >= 1.0)) return 0;
  const int capacity = CapacityOf(*this, g, table);
  const AbortTest aborted(mRenewState);

  const double sr = mTblSampleRate;
  const double T = mSamplePeriod;
  const int s = g % kNumSemitones;
  const double f = mFreq[g] * mTune[s];

  // The period and its guard sample must fit (any tuning within +-50 cents does).
  const double period = ovs * sr / f + 0.5;
  if (!(period >= 1.0 && period < capacity)) return 0;
  const int len = static_cast<int>(period);

  const bool topOctave = g >= kTopOctaveStart;
  const double scale = topOctave ? kPulseScale : kSquareScale;
  const double aLP = T / (ovs * mPreLP[g] + T);
  double y = 0.5 * scale;  // one state for the low-pass passes and then the high-pass passes
  const int order = KernelOrder(sr, f);

  bool built;
  if (topOctave)
  {
    // The duty follows the tuning in cents, read from the atomic copy that OnParamChange keeps:
    // the worker builds without the plug-in mutex and must not touch the parameter objects.
    const double duty = PulseDuty(mDutyCycle[s], mTuneCents[s]);
    const double stepLength = (std::fabs(0.5 - duty) + 0.5) * 512.0 * sr / f + 0.5;
    if (!mStepTbl || !(stepLength >= 1.0 && stepLength < mStepCap + 1.0)) return 0;
    built = GenPulsePeriod(table, len, mStepTbl, static_cast<int>(stepLength), order, duty, aLP, &y, aborted);
  }
  else if (f >= kQuarterWaveBelowHz)
    built = GenSquarePeriod(table, len, order, scale, aLP, &y, aborted);
  else
    built = GenSquareQuarterWave(table, len, order, scale, aLP, &y, aborted);
  if (!built || !LowPassPass(table, len, aLP, &y, aborted)) return 0;

  const double tau = mPreHP[mBiscuit[g]];
  const double aHP = T / (ovs * tau + T);
  const double settlingPasses = std::ceil(2.0 * tau * kPi * f);  // 6 to 210 within the tuning range
  if (!(settlingPasses < kMaxSettlingPasses)) return 0;
  if (!HighPassPasses(table, len, aHP, static_cast<int>(settlingPasses), &y, aborted)) return 0;

  table[len] = table[0];  // the guard: a read at index len returns the start of the period
  return len;
}

// ---- every table for a sample rate ------------------------------------------------------------------

namespace
{

// The allocation of every table for one sample rate. Each size is checked in double: a rate at
// which any of them would be below 1 or beyond the int range (below about 250 Hz, NaN, infinite,
// negative, absurdly high) builds nothing.
struct TableSizes
{
  int step = 0;
  int wave[kNumGenerators] = {};
  int chat = 0;
  int click = 0;
  int vib = 0;
  int renewDelay = 0;
};

constexpr double kIntLimit = 2147483647.0;

bool ToSize(double value, int* size, double limit = kIntLimit)
{
  if (!(value >= 1.0 && value < limit + 1.0)) return false;
  *size = static_cast<int>(value);
  return true;
}

bool ComputeTableSizes(double sr, TableSizes* sizes)
{
  const double lowestMaster = Orvax::mFreq[kTopOctaveStart];
  if (!ToSize(512.0 * sr / (kMinus50Cents * lowestMaster) + 0.5, &sizes->step)) return false;
  for (int g = 0; g < kNumGenerators; ++g)
  {
    const double ovs = OversamplingFactor(g);
    int period = 0;
    if (!ToSize(ovs * sr / (kMinus50Cents * Orvax::mFreq[g]) + 0.5, &period, kIntLimit - 1.0)) return false;
    sizes->wave[g] = period + 1;  // and the guard sample
  }
  if (!ToSize(kPi * sr, &sizes->chat)) return false;
  if (!ToSize(0.0004 * sr * 10.0, &sizes->click)) return false;
  if (!ToSize(sr / kMinVibSpeed + 0.5, &sizes->vib)) return false;
  return ToSize(0.1 * sr + 0.5, &sizes->renewDelay);
}

// Resizes a table to n elements unless it already has exactly that many (then it keeps its
// memory). On failure the field keeps its old block, which FreeNullTbls then releases.
template <class T>
bool Reallocate(T** table, int* capacity, int n)
{
  if (n == *capacity && *table) return true;
  void* block = std::realloc(*table, sizeof(T) * static_cast<size_t>(n));
  if (!block) return false;
  *table = static_cast<T*>(block);
  *capacity = n;
  return true;
}

}  // namespace

void Orvax::ResetSampleRate()
{
  mTablesValid = false;

  // From idling the worker to the renewal bookkeeping no renewal may start or hand over; on
  // the failure paths the lock is still held while FreeNullTbls stops the worker.
  std::unique_lock<std::recursive_mutex> renewLock(mRenewLock);
  IdleRenewThread();

  const double sr = GetSampleRate();
  mTblSampleRate = sr;
  TableSizes sizes;
  if (!ComputeTableSizes(sr, &sizes))
  {
    mSamplePeriod = 0.0;
    FreeNullTbls();
    return;
  }
  mSamplePeriod = 1.0 / sr;

  if (!Reallocate(&mStepTbl, &mStepCap, sizes.step))
  {
    FreeNullTbls();
    return;
  }

  int largest = 0;
  for (int g = kNumGenerators - 1; g >= 0; --g)
  {
    if (sizes.wave[g] > largest) largest = sizes.wave[g];
    if (!Reallocate(&mWaveTbl[g], &mWaveCap[g], sizes.wave[g]))
    {
      FreeNullTbls();
      return;
    }
    mWaveLen[g] = GenWaveTbl(g, mWaveTbl[g], OversamplingFactor(g));
    if (mWaveLen[g] == 0)  // a tuning outside +-50 cents: no period fits, nothing may play it
    {
      FreeNullTbls();
      return;
    }
  }

  if (sizes.chat > largest) largest = sizes.chat;
  if (sizes.chat != mChatLen || !mChatTbl)
  {
    if (!Reallocate(&mChatTbl, &mChatLen, sizes.chat))
    {
      FreeNullTbls();
      return;
    }
    mChatPos = 0;
  }
  if (!Reallocate(&mClickTbl, &mClickCap, sizes.click) || !Reallocate(&mVibTbl, &mVibCap, sizes.vib) ||
      !Reallocate(&mRenewTbl, &mRenewCap, largest))
  {
    FreeNullTbls();
    return;
  }

  GenChatTbl(mChatTbl);  // reads the wave tables just built
  GenClickTbl();
  GenVibTbl();

  // Every table now matches the current tuning: pending renewals are dropped.
  std::memset(mRenewQueued, 0, sizeof(mRenewQueued));
  mRenewQueueLen = 0;
  mRenewIdle.store(true, std::memory_order_relaxed);
  mRenewDelay = sizes.renewDelay;
  // The worker starts here, on the host thread of the reset, so that no render ever has to
  // start it. When it cannot, a later request from a host thread tries again.
  if (!mRenewThread) StartRenewThread();
  renewLock.unlock();

  for (int s = 0; s < kNumSemitones; ++s)
  {
    const double tune = mTune[s];
    mPhaseInc[s] = mSamplePeriod * tune;
    mTuneApplied[s] = tune;
  }

  const double T = mSamplePeriod;
  mLP1Coef = T / (T + 0.0001795);
  mLP2Coef = T / (T + 0.0005);
  mHPCoef = T / (T + 0.06260162601626017);
  mGainCoef = T / (T + 0.0033);

  mTablesValid = true;
}

void Orvax::FreeNullTbls()
{
  KillRenewThread();  // no background build may touch a table from here on

  std::free(mRenewTbl);
  mRenewTbl = nullptr;
  mRenewCap = 0;
  std::free(mVibTbl);
  mVibTbl = nullptr;
  mVibCap = 0;
  std::free(mClickTbl);
  mClickTbl = nullptr;
  mClickCap = 0;
  std::free(mChatTbl);
  mChatTbl = nullptr;
  mChatLen = 0;
  for (int g = 0; g < kNumGenerators; ++g)
  {
    std::free(mWaveTbl[g]);
    mWaveTbl[g] = nullptr;
    mWaveCap[g] = 0;
  }
  std::free(mStepTbl);
  mStepTbl = nullptr;
  mStepCap = 0;
}
