// The line is rewritten from its start with a carriage return and cleared to its end, at most
// every kRedrawSeconds of wall-clock time.
#include "tools/Progress.h"

#include <cstdio>

namespace orvtools
{

namespace
{

constexpr double kRedrawSeconds = 0.25;

}  // namespace

ProgressLine::ProgressLine(double totalSeconds, bool enabled)
    : mTotalSeconds(totalSeconds), mEnabled(enabled), mLastDraw(std::chrono::steady_clock::now())
{
}

void ProgressLine::Update(double audioSeconds, double renderCpuSeconds)
{
  if (!mEnabled) return;
  const auto now = std::chrono::steady_clock::now();
  if (std::chrono::duration<double>(now - mLastDraw).count() < kRedrawSeconds) return;
  mLastDraw = now;
  if (renderCpuSeconds > 0.0)
    std::fprintf(stderr, "\r%.1f of %.1f s of audio, %.1fx real time\033[K", audioSeconds, mTotalSeconds,
                 audioSeconds / renderCpuSeconds);
  else
    std::fprintf(stderr, "\r%.1f of %.1f s of audio\033[K", audioSeconds, mTotalSeconds);
  std::fflush(stderr);
  mDrawn = true;
}

void ProgressLine::Finish()
{
  if (!mDrawn) return;
  std::fputs("\r\033[K", stderr);
  std::fflush(stderr);
  mDrawn = false;
}

}  // namespace orvtools
