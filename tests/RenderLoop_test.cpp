// Render-loop edge cases that need no sound: 0-frame blocks, the invalid-table path, queue
// offsets across blocks, active-key compaction. Each test sets up what it needs on a test-only
// subclass of the instrument: real tables when the table build exists, stand-in tables
// otherwise (so that no part of the loop reads a null table).
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <vector>

#include "EntryHarness.h"

namespace
{

using entrytest::CountingControl;
using entrytest::Event;
using entrytest::ProbeOrvax;

constexpr double kTestRate = 8000.0;  // the cheapest table build

float* FakeTable(int length)
{
  float* table = static_cast<float*>(std::calloc(static_cast<size_t>(length), sizeof(float)));
  return table;
}

// Valid tables at kTestRate: built by the reset, or stand-ins when there is no table build yet.
void MakeTablesValid(ProbeOrvax& plug)
{
  plug.SetSampleRate(kTestRate);
  plug.Reset();
  if (plug.mTablesValid) return;
  constexpr int kLength = 256;
  for (int g = 0; g < kNumGenerators; ++g)
  {
    std::free(plug.mWaveTbl[g]);
    plug.mWaveTbl[g] = FakeTable(kLength);
    plug.mWaveLen[g] = kLength;
    plug.mWaveCap[g] = kLength;
  }
  std::free(plug.mChatTbl);
  plug.mChatTbl = FakeTable(kLength);
  plug.mChatLen = kLength;
  std::free(plug.mClickTbl);
  plug.mClickTbl = FakeTable(kLength);
  plug.mClickLen = kLength;
  plug.mClickCap = kLength;
  std::free(plug.mVibTbl);
  plug.mVibTbl = FakeTable(kLength);
  plug.mVibLen = kLength;
  plug.mVibCap = kLength;
  plug.mTablesValid = true;
  plug.mTblSampleRate = kTestRate;
}

// A message kind the instrument executes as nothing: only its passage through the queue shows.
IMidiMsg Inert(int32_t offset, uint8_t tag) { return IMidiMsg(offset, 0x0E, tag, 0); }

struct Block
{
  std::vector<double> left, right;
  double* outputs[2];
  explicit Block(int n, double fill = 0.75) : left(static_cast<size_t>(n) + 1, fill), right(left)
  {
    outputs[0] = left.data();
    outputs[1] = right.data();
  }
};

void Render(ProbeOrvax& plug, int n)
{
  Block block(n);
  plug.ProcessDoubleReplacing(nullptr, block.outputs, n);
}

// The offset of the front message, found by asking at which sample it becomes due (the
// queue is changed by asking, so only for a throwaway look at the end of a test).
int32_t FrontOffset(IMidiQueue& queue, int32_t from, int32_t to)
{
  for (int32_t s = from; s <= to; ++s)
    if (queue.TakeDue(s, nullptr)) return s;
  return INT32_MIN;
}

TEST(RenderLoop, ZeroFrameBlockCountsTheBlockAndMovesNoOffset)
{
  ProbeOrvax plug;
  MakeTablesValid(plug);
  const IMidiMsg msg = Inert(10, 1);
  plug.mMidiQueue.Add(&msg, &plug.mSilent);
  ASSERT_FALSE(plug.mSilent);
  const uint32_t blocks = plug.mBlockCounter;

  Render(plug, 0);
  EXPECT_EQ(plug.mBlockCounter, blocks + 1);
  EXPECT_TRUE(plug.mAudioStarted);
  EXPECT_EQ(plug.mMidiQueue.Pending(), 1);
  EXPECT_EQ(FrontOffset(plug.mMidiQueue, 0, 100), 10);
}

TEST(RenderLoop, InvalidTablesGiveSilenceAndLeaveQueueAndPhasesAlone)
{
  ProbeOrvax plug;
  ASSERT_FALSE(plug.mTablesValid);
  const IMidiMsg first = Inert(100, 1), second = Inert(3, 2);
  plug.mMidiQueue.Add(&first, &plug.mSilent);
  plug.mMidiQueue.Add(&second, &plug.mSilent);
  plug.mPhase[0] = 0.25;
  plug.mChatPos = 7;
  const uint32_t blocks = plug.mBlockCounter;

  Block block(64);
  plug.ProcessDoubleReplacing(nullptr, block.outputs, 64);
  for (int s = 0; s < 64; ++s)
  {
    ASSERT_EQ(block.left[static_cast<size_t>(s)], 0.0);
    ASSERT_EQ(block.right[static_cast<size_t>(s)], 0.0);
  }
  EXPECT_EQ(block.left[64], 0.75);  // nothing written past the block
  EXPECT_EQ(plug.mBlockCounter, blocks + 1);
  EXPECT_TRUE(plug.mAudioStarted);
  EXPECT_EQ(plug.mPhase[0], 0.25);
  EXPECT_EQ(plug.mChatPos, 7);
  EXPECT_EQ(plug.mMidiQueue.Pending(), 2);
  EXPECT_EQ(FrontOffset(plug.mMidiQueue, 0, 200), 100);  // not lowered by 64
}

// Offset 100 in a 64-sample block: not executed; after the flush it is due at sample 36 of the
// next block, and the message queued behind it with offset 0 waits for it.
TEST(RenderLoop, QueuedOffsetCarriesIntoTheNextBlock)
{
  struct Case
  {
    int secondBlock;
    int pendingAfter;
  };
  const Case cases[] = {{36, 2}, {37, 0}};
  for (const Case& c : cases)
  {
    SCOPED_TRACE(c.secondBlock);
    ProbeOrvax plug;
    MakeTablesValid(plug);
    const IMidiMsg late = Inert(100, 1), behind = Inert(0, 2);
    plug.mMidiQueue.Add(&late, &plug.mSilent);
    plug.mMidiQueue.Add(&behind, &plug.mSilent);
    Render(plug, 64);
    ASSERT_EQ(plug.mMidiQueue.Pending(), 2);
    Render(plug, c.secondBlock);
    EXPECT_EQ(plug.mMidiQueue.Pending(), c.pendingAfter);
    if (c.pendingAfter)
    {
      IMidiMsg msg;
      ASSERT_TRUE(plug.mMidiQueue.TakeDue(0, &msg));  // 100 - 64 - 36 = 0: due at the very next sample
      EXPECT_EQ(msg.mData1, 1);
      ASSERT_TRUE(plug.mMidiQueue.TakeDue(0, &msg));
      EXPECT_EQ(msg.mData1, 2);
    }
  }
}

// Keys that finish in the same sample leave the active list; the others keep their order and
// the keyboard gets one redraw request per finished key.
TEST(RenderLoop, FinishedKeysLeaveTheListInOrder)
{
  ProbeOrvax plug;
  entrytest::Harness au(IPlugAU::IPlugAUEntry, &plug);
  plug.UseCountingPanel(51);
  ASSERT_EQ(au.Initialize(), noErr);
  ASSERT_EQ(au.SetSampleRate(kTestRate), noErr);
  if (!plug.mReady) GTEST_SKIP() << "the table build is not there yet";

  const int held[] = {10, 30, 45};
  for (int k : held) ASSERT_EQ(au.MidiEvent(0x90, static_cast<UInt32>(kLowestNote + k), 100), noErr);
  for (int block = 0; block < 200; ++block)
  {
    Render(plug, 64);
    bool allHeld = true;
    for (int k : held) allHeld = allHeld && plug.mKeys[k].mState == 2;
    if (allHeld) break;
  }
  for (int k : held)
    if (plug.mKeys[k].mState != 2) GTEST_SKIP() << "the key contacts are not there yet";
  ASSERT_EQ(plug.mNumActiveKeys, 3);

  // Keys 20 and 40 have never been pressed: their records are all off, so they finish at once.
  const int8_t list[] = {10, 20, 30, 40, 45};
  for (int i = 0; i < 5; ++i) plug.mActiveKeys[i] = list[i];
  plug.mNumActiveKeys = 5;
  auto* keyboard = static_cast<CountingControl*>(plug.GetGUI()->GetControl(kKeyboardCtrl));
  keyboard->dirtyCount = 0;

  Render(plug, 1);
  ASSERT_EQ(plug.mNumActiveKeys, 3);
  EXPECT_EQ(plug.mActiveKeys[0], 10);
  EXPECT_EQ(plug.mActiveKeys[1], 30);
  EXPECT_EQ(plug.mActiveKeys[2], 45);
  EXPECT_EQ(keyboard->dirtyCount, 2);
}

// Through the entry: the framework hands the host's float buffers to the render operation.
TEST(RenderLoop, ZeroFramesThroughTheEntry)
{
  ProbeOrvax plug;
  entrytest::Harness au(IPlugAU::IPlugAUEntry, &plug);
  ASSERT_EQ(au.Initialize(), noErr);
  float left[1] = {0.5f}, right[1] = {0.5f};
  EXPECT_EQ(au.Render(0, left, right), noErr);
  EXPECT_EQ(au.Render(0, left, right, true), noErr);
  EXPECT_EQ(plug.Indices(Event::kRender), (std::vector<int>{0, 0}));
  EXPECT_EQ(left[0], 0.5f);  // nothing written
}

}  // namespace
