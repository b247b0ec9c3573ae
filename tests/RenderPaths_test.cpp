// The render paths against the plain per-sample loop (PlainRenderLoop.h), bit for bit: random
// sessions (chords pressed and released at random samples, drawbars, vibrato with speed and
// depth changes, All Notes Off) at random sample rates from 22.05 to 192 kHz, rendered in
// blocks of random sizes from 1 to 700 frames, once through the plain loop and once per run
// kernel this processor has. Also: the kernel named by ORVANTA_RENDER_PATH is the one running,
// so that a suite run forced onto a path cannot fall back to another unnoticed.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "EntryHarness.h"
#include "PlainRenderLoop.h"
#include "engine/ToneRun.h"

namespace
{

constexpr int kMaxBlock = 700;

// One MIDI message at its frame of the session.
struct Event
{
  int frame;
  uint8_t status, data1, data2;
};

struct Session
{
  double rate;
  int frames;
  std::vector<Event> events;  // in frame order
  std::vector<int> blocks;    // sizes, summing to frames
};

// A random session: a registration and a vibrato setting at the start, a chord pressed over a
// few milliseconds, held (so that runs of held samples form), then notes, drawbars, vibrato and
// now and then All Notes Off at random frames, with holds between them.
Session RandomSession(uint32_t seed, double rate)
{
  std::mt19937 random(seed);
  auto uniform = [&](int low, int high) { return std::uniform_int_distribution<int>(low, high)(random); };
  Session session;
  session.rate = rate;
  session.frames = static_cast<int>(rate * 0.45);
  auto add = [&](int frame, uint8_t status, int data1, int data2) {
    session.events.push_back({frame, status, static_cast<uint8_t>(data1), static_cast<uint8_t>(data2)});
  };
  for (int cc = 12; cc <= 17; ++cc) add(0, 0xB0, cc, uniform(0, 3) == 0 ? 0 : uniform(1, 127));
  add(0, 0xB0, 1, uniform(0, 1) * 127);
  const int keys = uniform(1, 16);
  for (int i = 0; i < keys; ++i)
    add(uniform(0, static_cast<int>(rate * 0.004)), 0x90, uniform(48, 96), uniform(1, 127));
  const int changes = uniform(4, 14);
  for (int i = 0; i < changes; ++i)
  {
    const int frame = uniform(static_cast<int>(rate * 0.05), session.frames - 1);
    switch (uniform(0, 9))
    {
      case 0:
      case 1:
      case 2:
        add(frame, 0x90, uniform(48, 96), uniform(1, 127));
        break;
      case 3:
      case 4:
      case 5:
        add(frame, 0x80, uniform(48, 96), uniform(0, 127));
        break;
      case 6:
        add(frame, 0xB0, uniform(12, 17), uniform(0, 127));
        break;
      case 7:
        add(frame, 0xB0, 1, uniform(0, 1) * 127);
        break;
      case 8:
        add(frame, 0xB0, uniform(73, 74), uniform(0, 127));
        break;
      default:
        add(frame, 0xB0, 123, 0);
        break;
    }
  }
  std::stable_sort(session.events.begin(), session.events.end(),
                   [](const Event& a, const Event& b) { return a.frame < b.frame; });
  for (int done = 0; done < session.frames;)
  {
    const int n = std::min(uniform(1, kMaxBlock), session.frames - done);
    session.blocks.push_back(n);
    done += n;
  }
  return session;
}

// The instrument rendering either through its own render call or through the plain loop.
class SessionOrvax : public Orvax
{
public:
  explicit SessionOrvax(bool plain) : Orvax(entrytest::ProbeInfo()), mPlain(plain) {}
  void ProcessDoubleReplacing(double** inputs, double** outputs, int nFrames) override
  {
    if (mPlain)
      plainloop::Render(*this, outputs, nFrames);
    else
      Orvax::ProcessDoubleReplacing(inputs, outputs, nFrames);
  }

private:
  bool mPlain;
};

// Plays a session on a fresh instrument and returns channel 0 (channel 1 is checked equal).
// The tables are built twice, the second time from the seed the first reset leaves, so that
// the click table and every random draw are the same for every instrument (the first build is
// at the cheapest rate).
std::vector<double> Play(const Session& session, bool plain, std::string* why)
{
  auto plug = std::make_unique<SessionOrvax>(plain);
  plug->SetSampleRate(session.rate == 8000.0 ? 8001.0 : 8000.0);
  plug->Reset();
  plug->SetSampleRate(session.rate);
  plug->SetBlockSize(kMaxBlock);
  plug->Reset();
  if (!plug->mReady)
  {
    *why = "the instrument is not ready";
    return {};
  }
  std::vector<double> out(static_cast<size_t>(session.frames));
  std::vector<double> right(kMaxBlock);
  size_t next = 0;
  int start = 0;
  for (int n : session.blocks)
  {
    for (; next < session.events.size() && session.events[next].frame < start + n; ++next)
    {
      const Event& e = session.events[next];
      IMidiMsg msg(e.frame - start, e.status, e.data1, e.data2);
      plug->ProcessMidiMsg(&msg);
    }
    double* outputs[2] = {&out[static_cast<size_t>(start)], right.data()};
    plug->ProcessDoubleReplacing(nullptr, outputs, n);
    if (std::memcmp(outputs[0], outputs[1], sizeof(double) * static_cast<size_t>(n)) != 0)
    {
      *why = "the channels differ in the block at frame " + std::to_string(start);
      return {};
    }
    start += n;
  }
  return out;
}

// The first frame at which two renders differ in any bit, or -1.
long FirstDifference(const std::vector<double>& a, const std::vector<double>& b)
{
  if (a.size() != b.size()) return 0;
  for (size_t i = 0; i < a.size(); ++i)
    if (std::memcmp(&a[i], &b[i], sizeof(double)) != 0) return static_cast<long>(i);
  return -1;
}

// Restores the kernel in use when a test leaves.
struct KernelScope
{
  std::string name = CurrentToneKernel().mName;
  ~KernelScope() { UseToneKernel(name.c_str()); }
};

TEST(RenderPaths, RandomSessionsGiveThePlainLoopsBits)
{
  KernelScope scope;
  std::mt19937 random(20261219u);
  const double rates[] = {22050.0, 192000.0, 0.0, 0.0, 0.0, 0.0};
  int sounding = 0;
  for (double rate : rates)
  {
    if (rate == 0.0) rate = std::uniform_int_distribution<int>(22050, 192000)(random);
    const uint32_t seed = random();
    SCOPED_TRACE("rate " + std::to_string(rate) + ", seed " + std::to_string(seed));
    const Session session = RandomSession(seed, rate);
    std::string why;
    const std::vector<double> plain = Play(session, true, &why);
    ASSERT_EQ(why, "");
    for (double v : plain) sounding += v != 0.0;
    for (const char* kernel : {"portable", "avx2", "avx512"})
    {
      if (!UseToneKernel(kernel)) continue;
      SCOPED_TRACE(kernel);
      const std::vector<double> rendered = Play(session, false, &why);
      ASSERT_EQ(why, "");
      EXPECT_EQ(FirstDifference(rendered, plain), -1);
    }
  }
  EXPECT_GT(sounding, 0) << "the sessions never sound";
}

// Every value a kernel broadcasts over its lanes (frequency, length, gain, bus load, drawbar
// gain) keeps its bits, signed zeros too: a run whose taps are all zero sums to -0.0 or +0.0 by
// the signs of those factors, and the output stage carries the sign into the sample.
TEST(RenderPaths, SignedZerosKeepTheirSignOnEveryPath)
{
  struct Case
  {
    const char* what;
    double busLoad, mixGain, gain;
    int taps;  // per bus: the one generator's tap, or none
  };
  // Each product with the negative zero is -0.0 and stays so through the sums (-0 + -0).
  const Case cases[] = {
      {"negative bus load", -0.0, 1.0, 1.0, 0},
      {"negative drawbar gain", 1.0, -0.0, 1.0, 1},
      {"negative tap gain", 1.0, 1.0, -0.0, 1},
  };
  KernelScope scope;
  for (const Case& c : cases)
  {
    SCOPED_TRACE(c.what);
    auto fill = [&](ToneRun* run) {
      *run = ToneRun{};
      for (int s = 0; s < kNumSemitones; ++s)
        for (int i = 0; i < kRunLanes; ++i) run->mPhase[s][i] = 0.25 * i;
      for (int i = 0; i < kRunLanes; ++i) run->mChat[i] = 0.0;
      static const float kSilentTable[2] = {0.0f, 0.0f};
      run->mCount = 1;
      run->mSemitone[0] = 0;
      run->mFreq[0] = 1.0;
      run->mLen[0] = 1.0;
      run->mGain[0] = c.gain;
      run->mTable[0] = kSilentTable;
      for (int b = 0; b < kNumBuses; ++b)
      {
        run->mBusLoad[b] = c.busLoad;
        run->mMixGain[b] = c.mixGain;
        run->mTaps[b][0] = 0;
        run->mTapCount[b] = c.taps;
      }
    };
    auto expected = std::make_unique<ToneRun>();
    fill(expected.get());
    kPortableToneKernel.mRender(expected.get());
    for (const char* kernel : {"avx2", "avx512"})
    {
      if (!UseToneKernel(kernel)) continue;
      SCOPED_TRACE(kernel);
      auto run = std::make_unique<ToneRun>();
      fill(run.get());
      CurrentToneKernel().mRender(run.get());
      EXPECT_EQ(std::memcmp(run->mValue[0], expected->mValue[0], sizeof run->mValue[0]), 0);
      EXPECT_EQ(std::memcmp(run->mBus, expected->mBus, sizeof run->mBus), 0);
      EXPECT_EQ(std::memcmp(run->mMix, expected->mMix, sizeof run->mMix), 0);
    }
  }
}

// With no path named, AVX-512 is not taken over AVX2: it renders slower where both exist.
TEST(RenderPaths, TheDefaultPathIsAvx2WhereTheProcessorHasIt)
{
  KernelScope scope;
  const bool hasAvx2 = UseToneKernel("avx2");
  const bool hasAvx512 = UseToneKernel("avx512");
  const char* expected = hasAvx2 ? "avx2" : hasAvx512 ? "avx512" : "portable";
  EXPECT_STREQ(FastestToneKernel().mName, expected);
  const char* named = std::getenv("ORVANTA_RENDER_PATH");
  if (!named || !*named)
  {
    EXPECT_STREQ(scope.name.c_str(), expected) << "the kernel chosen at load";
  }
}

TEST(RenderPaths, TheNamedPathRuns)
{
  const char* named = std::getenv("ORVANTA_RENDER_PATH");
  if (!named || !*named) GTEST_SKIP() << "no path named";
  EXPECT_STREQ(CurrentToneKernel().mName, named);
}

TEST(RenderPaths, UnknownKernelsAreRefused)
{
  KernelScope scope;
  const std::string before = CurrentToneKernel().mName;
  EXPECT_FALSE(UseToneKernel("sse9"));
  EXPECT_FALSE(UseToneKernel(nullptr));
  EXPECT_EQ(CurrentToneKernel().mName, before);
  EXPECT_TRUE(UseToneKernel("portable"));
  EXPECT_STREQ(CurrentToneKernel().mName, "portable");
}

}  // namespace
