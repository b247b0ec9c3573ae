// The offline-render property as a host meets it (a global UInt32 flag, 0 or 1, readable and
// writable at any time, also while initialised) and what it buys: the built bundle, told that
// it renders offline through the host library, renders a retuning session to the same bytes
// every time, at several rates and block sizes and through both render paths.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>
#include <tuple>
#include <vector>

#include "EntryHarness.h"
#include "host/Host.h"
#include "shell/OrvaxIds.h"

namespace
{

using entrytest::Harness;
using entrytest::ProbeOrvax;

UInt32 ReadOffline(Harness& au)
{
  UInt32 value = 99;
  EXPECT_EQ(au.Get(kAUProp_OfflineRender, &value), noErr);
  return value;
}

TEST(OfflineRenderProperty, ReadsAndWritesAtAnyTimeAndReachesTheInstrument)
{
  ProbeOrvax plug;
  Harness au(IPlugAU::IPlugAUEntry, &plug);
  UInt32 size = 0;
  bool writable = false;
  ASSERT_EQ(au.GetPropertyInfo(kAUProp_OfflineRender, kAUScope_Global, 0, &size, &writable), noErr);
  EXPECT_EQ(size, sizeof(UInt32));
  EXPECT_TRUE(writable);
  EXPECT_EQ(ReadOffline(au), 0u) << "a unit starts live";
  EXPECT_FALSE(plug.IsRenderingOffline());

  ASSERT_EQ(au.Set<UInt32>(kAUProp_OfflineRender, 1), noErr);
  EXPECT_EQ(ReadOffline(au), 1u);
  EXPECT_TRUE(plug.IsRenderingOffline());

  // While initialised, between renders, both ways.
  ASSERT_EQ(au.SetMaxFrames(512), noErr);
  ASSERT_EQ(au.Initialize(), noErr);
  ASSERT_EQ(au.Reset(), noErr);
  std::vector<float> left(512), right(512);
  for (UInt32 value : {0u, 1u, 0u})
  {
    SCOPED_TRACE(value);
    ASSERT_EQ(au.Render(512, left.data(), right.data()), noErr);
    EXPECT_EQ(au.Set<UInt32>(kAUProp_OfflineRender, value), noErr);
    EXPECT_EQ(ReadOffline(au), value);
    EXPECT_EQ(plug.IsRenderingOffline(), value == 1);
  }
}

TEST(OfflineRenderProperty, WrongScopeElementSizeOrValueIsRefusedAndChangesNothing)
{
  ProbeOrvax plug;
  Harness au(IPlugAU::IPlugAUEntry, &plug);
  ASSERT_EQ(au.Set<UInt32>(kAUProp_OfflineRender, 1), noErr);
  struct Case
  {
    UInt32 scope, element;
    OSStatus status;
  };
  const Case shapes[] = {
      {kAUScope_Input, 0, kAUErr_InvalidScope},
      {kAUScope_Output, 0, kAUErr_InvalidScope},
      {7, 0, kAUErr_InvalidScope},
      {kAUScope_Global, 1, kAUErr_InvalidElement},
  };
  for (const Case& c : shapes)
  {
    SCOPED_TRACE(testing::Message() << "scope " << c.scope << " element " << c.element);
    UInt32 size = 0;
    bool writable = false;
    EXPECT_EQ(au.GetPropertyInfo(kAUProp_OfflineRender, c.scope, c.element, &size, &writable), c.status);
    UInt32 value = 0;
    size = sizeof value;
    EXPECT_EQ(au.GetProperty(kAUProp_OfflineRender, c.scope, c.element, &value, &size), c.status);
    EXPECT_EQ(au.Set<UInt32>(kAUProp_OfflineRender, 0, c.scope, c.element), c.status);
  }

  UInt32 value = 0, small = 2;
  EXPECT_EQ(au.GetProperty(kAUProp_OfflineRender, kAUScope_Global, 0, &value, &small), kAUErr_BadParam);
  EXPECT_EQ(small, sizeof(UInt32)) << "the size needed is reported";
  const uint64_t wide = 0;
  EXPECT_EQ(au.SetProperty(kAUProp_OfflineRender, kAUScope_Global, 0, &wide, sizeof wide), kAUErr_BadParam);
  EXPECT_EQ(au.SetProperty(kAUProp_OfflineRender, kAUScope_Global, 0, &wide, 2), kAUErr_BadParam);
  EXPECT_EQ(au.SetProperty(kAUProp_OfflineRender, kAUScope_Global, 0, nullptr, 4), kAUErr_BadParam);
  for (UInt32 bad : {2u, 0xFFFFFFFFu})
    EXPECT_EQ(au.Set<UInt32>(kAUProp_OfflineRender, bad), kAUErr_InvalidPropertyValue) << bad;
  EXPECT_EQ(ReadOffline(au), 1u);
  EXPECT_TRUE(plug.IsRenderingOffline());
}

// ---- repeatable renders --------------------------------------------------------------------------

// A host call or MIDI message of the session, at a sample. Parameter sets land on the block
// boundary at or before their sample; MIDI plays at its offset inside its block.
struct Step
{
  double seconds;
  bool midi;
  UInt32 param;  // for a parameter set
  float value;
  uint8_t status, data1, data2;  // for MIDI
};

Step SetAt(double seconds, UInt32 param, float value) { return {seconds, false, param, value, 0, 0, 0}; }
Step MidiAt(double seconds, uint8_t status, uint8_t data1, uint8_t data2 = 0)
{
  return {seconds, true, 0, 0.0f, status, data1, data2};
}
UInt32 Tuning(int semitone) { return static_cast<UInt32>(kTuneCParam + semitone); }

// Chords held while the host retunes semitones and program changes (which set every tuning to
// 0 cents) retune them from inside the render, with "QC" on: renewal cycles start, are extended
// and have builds thrown away. "QC" goes off and on once, which renews what changed meanwhile.
std::vector<Step> RetuningSession()
{
  return {
      MidiAt(0.0, 0x90, 60, 100),    MidiAt(0.0, 0x90, 64, 100),    MidiAt(0.0, 0x90, 67, 100),
      SetAt(0.4, Tuning(0), -50.0f), SetAt(0.45, Tuning(7), 25.0f), MidiAt(1.6, 0xC0, 5),
      SetAt(1.64, Tuning(4), 33.3f), MidiAt(2.0, 0x90, 72, 80),     SetAt(2.8, kQCParam, 0.0f),
      SetAt(2.84, Tuning(2), 15.0f), SetAt(3.6, kQCParam, 1.0f),    MidiAt(4.4, 0xC0, 9),
      SetAt(4.6, Tuning(11), -7.0f), MidiAt(5.2, 0x80, 64, 0),      SetAt(5.24, Tuning(0), 41.0f),
      MidiAt(6.0, 0xB0, 123, 0),     MidiAt(6.08, 0x90, 60, 127),   SetAt(6.4, Tuning(0), 0.0f),
  };
}
constexpr double kSessionSeconds = 8.0;

struct Take
{
  std::vector<float> left, right;
};

// Opens the bundle's component as an offline host does, builds its tables right after a reset
// (the table build draws from the random generator a reset reseeds, so the tables are the same
// in every instance) and renders the session.
Take RenderSession(double rate, UInt32 block, bool fast, const std::vector<Step>& steps)
{
  Take take;
  std::string error;
  orvhost::Bundle* bundle = entrytest::TheBundle();
  EXPECT_NE(bundle, nullptr) << "the bundle did not load";
  if (!bundle) return take;
  OSStatus status = noErr;
  std::unique_ptr<orvhost::Instance> au = orvhost::Instance::Open(*bundle, &status);
  EXPECT_NE(au, nullptr) << "open failed: " << status;
  if (!au) return take;
  EXPECT_EQ(au->SetMaxFrames(block), noErr);
  EXPECT_EQ(au->SetSampleRate(rate == 22050.0 ? 11025.0 : 22050.0), noErr);
  EXPECT_EQ(au->Initialize(), noErr);
  EXPECT_EQ(au->SetSampleRate(rate), noErr);
  EXPECT_EQ(au->SetOfflineRender(true), noErr);
  EXPECT_EQ(au->Reset(), noErr);

  const uint64_t frames = static_cast<uint64_t>(kSessionSeconds * rate);
  take.left.resize(frames);
  take.right.resize(frames);
  size_t next = 0;
  for (uint64_t start = 0; start < frames; start += block)
  {
    const UInt32 n = static_cast<UInt32>(std::min<uint64_t>(block, frames - start));
    for (; next < steps.size() && static_cast<uint64_t>(steps[next].seconds * rate) < start + n; ++next)
    {
      const Step& s = steps[next];
      const uint64_t at = static_cast<uint64_t>(s.seconds * rate);
      const UInt32 offset = at > start ? static_cast<UInt32>(at - start) : 0;
      EXPECT_EQ(s.midi ? au->MidiEvent(s.status, s.data1, s.data2, offset) : au->SetParameter(s.param, s.value), noErr);
    }
    float* left = &take.left[start];
    float* right = &take.right[start];
    EXPECT_EQ(fast ? au->RenderFast(n, left, right) : au->Render(n, left, right), noErr);
  }
  return take;
}

bool SameBits(const std::vector<float>& a, const std::vector<float>& b)
{
  return a.size() == b.size() && std::memcmp(a.data(), b.data(), a.size() * sizeof(float)) == 0;
}

size_t FirstDifference(const std::vector<float>& a, const std::vector<float>& b)
{
  const size_t n = std::min(a.size(), b.size());
  for (size_t i = 0; i < n; ++i)
    if (std::memcmp(&a[i], &b[i], sizeof(float)) != 0) return i;
  return n;
}

class RenewalOfflineRender : public ::testing::TestWithParam<std::tuple<double, UInt32, bool>>
{
};

TEST_P(RenewalOfflineRender, RetuningSessionGivesTheSameBytesEveryTime)
{
  const double rate = std::get<0>(GetParam());
  const UInt32 block = std::get<1>(GetParam());
  const bool fast = std::get<2>(GetParam());
  const std::vector<Step> session = RetuningSession();
  const Take first = RenderSession(rate, block, fast, session);
  ASSERT_FALSE(first.left.empty());
  EXPECT_TRUE(SameBits(first.left, first.right)) << "the two outputs differ";
  for (int run = 1; run < 3; ++run)
  {
    const Take again = RenderSession(rate, block, fast, session);
    const size_t at = FirstDifference(again.left, first.left);
    EXPECT_TRUE(SameBits(again.left, first.left) && SameBits(again.right, first.right))
        << "run " << run << " differs from the first from sample " << at << " (" << at / rate << " s)";
  }
}

INSTANTIATE_TEST_SUITE_P(RatesBlocksPaths, RenewalOfflineRender,
                         ::testing::Values(std::make_tuple(44100.0, 512u, false), std::make_tuple(22050.0, 64u, true),
                                           std::make_tuple(48000.0, 137u, false),
                                           std::make_tuple(32000.0, 4096u, true)));

}  // namespace
