// Host MIDI in time: the sample offset of a host MIDI event lies inside the next render, and the
// MIDI that arrives while the unit is bypassed is played out of earshot, so that neither a
// hostile offset nor a long bypass can hold notes back, pile messages up or leave a note
// sounding that no key holds. Driven through the statically linked entry.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "EntryHarness.h"

namespace
{

using entrytest::Harness;
using entrytest::ProbeOrvax;

constexpr UInt32 kBlock = 256;
constexpr UInt32 kMaxFrames = 1024;  // the framework's block size until the host sets one

// An initialised, reset instrument at 8 kHz, driven through the entry.
class HostMidiTiming : public ::testing::Test
{
protected:
  void SetUp() override
  {
    ASSERT_EQ(au.Initialize(), noErr);
    ASSERT_EQ(au.SetSampleRate(8000.0), noErr);
    ASSERT_TRUE(plug.mReady);
  }

  // The peak of `blocks` rendered blocks, as the host hears them.
  float RenderPeak(int blocks)
  {
    float peak = 0.0f;
    std::vector<float> left(kBlock), right(kBlock);
    for (int b = 0; b < blocks; ++b)
    {
      EXPECT_EQ(au.Render(kBlock, left.data(), right.data()), noErr);
      for (UInt32 s = 0; s < kBlock; ++s) peak = std::max(peak, std::fabs(left[s]));
    }
    return peak;
  }

  ProbeOrvax plug;
  Harness au{IPlugAU::IPlugAUEntry, &plug};
};

TEST_F(HostMidiTiming, AnOffsetPastTheNextRenderIsRefusedAndQueuesNothing)
{
  auto midiFast = au.FastProc<MusicDeviceMIDIEventProc>(kMusicDeviceMIDIEventSelect);
  ASSERT_NE(midiFast, nullptr);
  struct Case
  {
    UInt32 offset;
    OSStatus result;
  };
  const Case cases[] = {{0, noErr},
                        {kMaxFrames - 1, noErr},
                        {kMaxFrames, kAUErr_BadParam},
                        {0x80000000u, kAUErr_BadParam},
                        {0xFFFFFFFFu, kAUErr_BadParam}};
  for (const Case& c : cases)
  {
    SCOPED_TRACE(c.offset);
    const int pending = plug.mMidiQueue.Pending();
    EXPECT_EQ(au.MidiEvent(0x90, 60, 100, c.offset), c.result);
    EXPECT_EQ(plug.mMidiQueue.Pending(), pending + (c.result == noErr ? 1 : 0));
    EXPECT_EQ(midiFast(&plug, 0x80, 60, 64, c.offset), c.result);
    EXPECT_EQ(plug.mMidiQueue.Pending(), pending + (c.result == noErr ? 2 : 0));
  }
  RenderPeak(8);
  EXPECT_TRUE(plug.mMidiQueue.Empty());
}

// The reproducer: one event at offset 0xFFFFFFFF used to hold back every later one for hours.
TEST_F(HostMidiTiming, AHostileOffsetHoldsNoLaterNoteBack)
{
  EXPECT_EQ(au.MidiEvent(0x90, 72, 100, 0xFFFFFFFFu), kAUErr_BadParam);
  ASSERT_EQ(au.MidiEvent(0x90, 60, 100, 0), noErr);
  EXPECT_GT(RenderPeak(4), 1e-3f) << "the note after the hostile offset does not sound";
}

// While bypassed, the messages of every block are played (silently) as they come: the queue
// stays empty however long the bypass lasts, and once it ends exactly the held keys sound.
TEST_F(HostMidiTiming, BypassKeepsTheQueueShortAndLeavesNoNoteThatIsNotHeld)
{
  ASSERT_EQ(au.SetBypass(1), noErr);
  for (int b = 0; b < 200; ++b)
  {
    const UInt32 note = 48 + static_cast<UInt32>(b % 49);
    ASSERT_EQ(au.MidiEvent(0x90, note, 100, 10), noErr);
    ASSERT_EQ(au.MidiEvent(0x80, note, 64, 200), noErr);
    EXPECT_EQ(RenderPeak(1), 0.0f) << "a bypassed render is heard";
    ASSERT_LE(plug.mMidiQueue.Pending(), 0) << "block " << b;
  }
  // Long enough for every released key to die away.
  RenderPeak(200);
  ASSERT_EQ(au.SetBypass(0), noErr);
  EXPECT_EQ(RenderPeak(8), 0.0f) << "a note played and released during bypass sounds after it";

  ASSERT_EQ(au.SetBypass(1), noErr);
  ASSERT_EQ(au.MidiEvent(0x90, 60, 100, 0), noErr);
  RenderPeak(4);
  ASSERT_EQ(au.SetBypass(0), noErr);
  EXPECT_GT(RenderPeak(4), 1e-3f) << "a key pressed during bypass and still held is silent after it";
  ASSERT_EQ(au.MidiEvent(0x80, 60, 64, 0), noErr);
  RenderPeak(200);
  EXPECT_EQ(RenderPeak(8), 0.0f) << "the key released after bypass keeps sounding";
}

}  // namespace
