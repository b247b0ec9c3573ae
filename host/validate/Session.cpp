// Opening ready instances, the test chord and render measurements for the conformance phases.
#include "host/validate/Session.h"

#include <cmath>
#include <cstdio>
#include <cstring>

namespace orvvalidate
{

std::unique_ptr<orvhost::Instance> OpenInstance(const Context& context, Phase& phase)
{
  OSStatus status = noErr;
  // context.bundle must already be loaded, since it is dereferenced here.
  std::unique_ptr<orvhost::Instance> instance = orvhost::Instance::Open(*context.bundle, &status);
  phase.Check(instance != nullptr, "open failed with " + StatusText(status));
  return instance;
}

std::unique_ptr<orvhost::Instance> OpenReady(const Context& context, Phase& phase, double rate, UInt32 maxFrames)
{
  std::unique_ptr<orvhost::Instance> instance = OpenInstance(context, phase);
  if (!instance) return nullptr;
  // The maximum frames come before Initialize because an initialised unit refuses to change them.
  // The chain stops at the first failure, so one cause is recorded once.
  const bool ok = phase.Succeeds(instance->SetMaxFrames(maxFrames), "setting the maximum frames") &&
                  phase.Succeeds(instance->SetSampleRate(rate), "setting the sample rate " + Num(rate)) &&
                  phase.Succeeds(instance->Initialize(), "initialize") &&
                  phase.Succeeds(instance->SetOfflineRender(true), "setting offline render");
  // The move must be written out, because a local inside a conditional expression is not moved
  // implicitly. On failure the instance is destroyed here.
  return ok ? std::move(instance) : nullptr;
}

bool MakeRepeatable(orvhost::Instance& instance, double rate, Phase& phase)
{
  // The detour must differ from rate for both calls to be real changes: 44100 goes by way of
  // 22050, and 22050 by way of 11025.
  const double other = rate == 22050.0 ? 11025.0 : 22050.0;
  return phase.Succeeds(instance.SetSampleRate(other), "setting the sample rate " + Num(other)) &&
         phase.Succeeds(instance.SetSampleRate(rate), "setting the sample rate " + Num(rate));
}

std::vector<orvhost::TimedMidi> ChordOn(uint64_t sample)
{
  return {{sample, 0x90, 60, 100}, {sample, 0x90, 64, 100}, {sample, 0x90, 67, 100}};
}

std::vector<orvhost::TimedMidi> ChordOff(uint64_t sample)
{
  return {{sample, 0x80, 60, 64}, {sample, 0x80, 64, 64}, {sample, 0x80, 67, 64}};
}

std::vector<orvhost::TimedMidi> Join(std::vector<orvhost::TimedMidi> a, const std::vector<orvhost::TimedMidi>& b)
{
  // Appends without sorting, so callers pass the earlier events first.
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

Level Measure(const orvhost::RenderResult& result, size_t from)
{
  Level level;
  // Compares the whole render, even when from skips its beginning. A from past the end leaves peak
  // at 0.
  level.channelsEqual = SameBits(result.left, result.right);
  for (size_t i = from; i < result.left.size(); ++i)
  {
    for (float v : {result.left[i], i < result.right.size() ? result.right[i] : 0.0f})
    {
      if (!std::isfinite(v)) level.finite = false;
      const float magnitude = std::fabs(v);
      // False for a NaN, which therefore shows in finite alone; an infinity shows in both.
      if (magnitude > level.peak) level.peak = magnitude;
    }
    // The index counts from the start of the render, not from from.
    if (level.firstNonZero == SIZE_MAX && result.left[i] != 0.0f) level.firstNonZero = i;
  }
  return level;
}

bool SameBits(const std::vector<float>& a, const std::vector<float>& b)
{
  // Bits are stricter than ==: 0.0 and -0.0 differ. Empty vectors are kept away from memcmp, as
  // their data pointer may be null.
  return a.size() == b.size() && (a.empty() || std::memcmp(a.data(), b.data(), a.size() * sizeof(float)) == 0);
}

std::string Db(float peak)
{
  // Written as a negation so that NaN lands here as well as 0, whose logarithm is minus infinity.
  // A peak of 0.5 gives "-6.0 dBFS".
  if (!(peak > 0.0f)) return "silent";
  char text[32];
  std::snprintf(text, sizeof text, "%.1f dBFS", 20.0 * std::log10(static_cast<double>(peak)));
  return text;
}

std::string Num(double value)
{
  char text[40];
  // Keeps six significant digits and drops trailing zeros: 44100.0 becomes "44100".
  std::snprintf(text, sizeof text, "%g", value);
  return text;
}

}  // namespace orvvalidate
