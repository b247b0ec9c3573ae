// Host calls that race a render on another thread: the maximum frames, the stream format and
// Uninitialize against the fast render. The races themselves are shown by the sanitizer builds
// (a freed render buffer under ASan, an unguarded buffer pointer under TSan); every loop here is
// bounded by a count of rounds, never by a time.
#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <thread>
#include <vector>

#include "EntryHarness.h"

namespace
{

using entrytest::Harness;

constexpr UInt32 kFrames = 64;

std::unique_ptr<orvhost::Instance> OpenInstance()
{
  orvhost::Bundle* bundle = entrytest::TheBundle();
  if (!bundle) return nullptr;
  return orvhost::Instance::Open(*bundle);
}

// While initialised, the properties that size the render buffers keep their values; the same
// value again is accepted, and an uninitialised unit takes any valid one.
TEST(HostCallsDuringRender, BufferSizingPropertiesAreRefusedWhileInitialised)
{
  std::unique_ptr<orvhost::Instance> au = OpenInstance();
  ASSERT_NE(au, nullptr);
  ASSERT_EQ(au->SetSampleRate(44100.0), noErr);
  ASSERT_EQ(au->SetMaxFrames(512), noErr);
  ASSERT_EQ(au->Initialize(), noErr);

  struct Case
  {
    const char* what;
    OSStatus (*set)(orvhost::Instance&);
    OSStatus whileInitialised;
  };
  const Case cases[] = {
      {"other maximum frames", [](orvhost::Instance& i) { return i.SetMaxFrames(1024); }, kAUErr_Initialized},
      {"the same maximum frames", [](orvhost::Instance& i) { return i.SetMaxFrames(512); }, noErr},
      {"a stream format of another rate", [](orvhost::Instance& i) { return i.SetStreamFormat(48000.0); },
       kAUErr_Initialized},
      {"the same stream format", [](orvhost::Instance& i) { return i.SetStreamFormat(44100.0); }, noErr},
  };
  for (const Case& c : cases)
  {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(c.set(*au), c.whileInitialised);
    UInt32 frames = 0;
    UInt32 size = sizeof frames;
    ASSERT_EQ(au->GetProperty(kAUProp_MaximumFramesPerSlice, kAUScope_Global, 0, &frames, &size), noErr);
    EXPECT_EQ(frames, 512u);
    Float64 rate = 0.0;
    size = sizeof rate;
    ASSERT_EQ(au->GetProperty(kAUProp_SampleRate, kAUScope_Global, 0, &rate, &size), noErr);
    EXPECT_EQ(rate, 44100.0);
  }
  std::vector<float> left(kFrames), right(kFrames);
  EXPECT_EQ(au->RenderFast(kFrames, left.data(), right.data()), noErr);

  ASSERT_EQ(au->Uninitialize(), noErr);
  EXPECT_EQ(au->SetMaxFrames(1024), noErr);
  EXPECT_EQ(au->SetStreamFormat(48000.0), noErr);
  ASSERT_EQ(au->Initialize(), noErr);
  EXPECT_EQ(au->RenderFast(1024, nullptr, nullptr), noErr);
}

// One thread renders through the fast procedure, into connected and unconnected outputs (the
// scratch buffer), as fast as it can; the other keeps raising the maximum frames (each rise
// would grow the render buffers), initialised or not, and uninitialises and initialises again.
// Every render either renders or is refused cleanly, and none touches a buffer that a host call
// has freed. Fresh instances, because a buffer only moves when it grows past its capacity.
TEST(HostCallsDuringRender, FastRenderRacingMaxFramesAndUninitialize)
{
  constexpr UInt32 kBlock = 1024;
  for (int instance = 0; instance < 6; ++instance)
  {
    std::unique_ptr<orvhost::Instance> au = OpenInstance();
    ASSERT_NE(au, nullptr);
    ASSERT_EQ(au->SetMaxFrames(kBlock), noErr);
    ASSERT_EQ(au->Initialize(), noErr);
    ASSERT_EQ(au->Reset(), noErr);

    std::atomic<bool> stop{false};
    std::atomic<int> unexpected{0};
    std::thread render([&] {
      std::vector<float> left(kBlock);
      for (int round = 0; !stop.load(); ++round)
      {
        const OSStatus status = au->RenderFast(kBlock, round % 2 ? left.data() : nullptr, nullptr);
        if (status != noErr && status != kAUErr_Uninitialized) ++unexpected;
      }
    });
    const UInt32 largest = IPlugAU::kMaxFramesPerSlice / kBlock;
    for (UInt32 step = 2; step <= largest; ++step)
    {
      au->SetMaxFrames(step * kBlock);  // refused while initialised
      if (step % 8 != 0) continue;
      EXPECT_EQ(au->Uninitialize(), noErr);
      EXPECT_EQ(au->Initialize(), noErr);
    }
    stop = true;
    render.join();
    EXPECT_EQ(unexpected.load(), 0);
  }
}

}  // namespace
