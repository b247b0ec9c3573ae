// The key-click table: short sine bursts of random pitch around 11 kHz with random gaps, which a
// bouncing contact adds to its bus from a random start. Built by the full table build
// (ResetSampleRate, on the thread that resets, plug-in mutex held, while no block renders),
// before Reset reseeds the random generator, so its contents differ from build to build.
#include <climits>
#include <cmath>

#include "engine/Numbers.h"
#include "engine/Random.h"
#include "shell/Orvax.h"

namespace
{

constexpr double kClickCentre = 11000.0;  // Hz; each burst lies within a quarter octave of it
constexpr double kClickLevel = 0.155;

// One period of frequency f in whole samples, rounded; saturates instead of overflowing.
int PeriodSamples(double sampleRate, double f)
{
  const double period = sampleRate / f + 0.5;
  if (!(period >= 0.0)) return 0;
  if (period >= static_cast<double>(INT_MAX)) return INT_MAX;
  return static_cast<int>(period);
}

}  // namespace

void Orvax::GenClickTbl()
{
  if (!mClickTbl || mClickCap < 1)
  {
    mClickLen = 0;
    return;
  }

  const double sr = mTblSampleRate;
  int written = 0;
  // A rate that is not a positive number writes nothing.
  while (sr > 0.0 && written < mClickCap)
  {
    const int r1 = OrvaxRand();
    const double f = std::pow(2.0, (r1 / static_cast<double>(kOrvaxRandMax) - 0.5) * 0.5) * kClickCentre;
    const int n = PeriodSamples(sr, f);
    const int r2 = OrvaxRand();
    const int remaining = mClickCap - written;

    int segment;
    if (r2 % 11 == 0 || f > 0.5 * sr)
    {
      // A gap: one period of silence, cut short at the end of the table.
      segment = n < remaining ? n : remaining;
      for (int i = 0; i < segment; ++i) mClickTbl[written + i] = 0.0f;
    }
    else
    {
      // A burst: one whole period of sine or nothing.
      if (remaining < n || n == 0) break;
      segment = n;
      const double step = f * kTwoPi / sr;
      double x = 0.0;
      for (int i = 0; i < segment; ++i)
      {
        mClickTbl[written + i] = static_cast<float>(std::sin(x) * kClickLevel);
        x += step;
      }
    }
    if (segment == 0) break;
    written += segment;
  }

  mClickLen = written;
  if (mClickLen == 0)
  {
    mClickLen = 1;
    mClickTbl[0] = 0.0f;
  }
}
