// The MIDI queue on its own: growth at exact capacity, the cap, in-order execution across
// blocks, flush offsets (saturating), resize keeping every pending message, and concurrent
// producers, consumer and resizer (run under ThreadSanitizer too).
#include <gtest/gtest.h>

#include <atomic>
#include <climits>
#include <thread>
#include <vector>

#include "shell/IMidiQueue.h"

namespace
{

// A queue set up as the instrument does it: capacity 0, then a buffer of `capacity`.
struct Queue
{
  IMidiQueue q;
  explicit Queue(int capacity = 1024, int grow = 1024) { q.Setup(capacity, grow); }
  ~Queue() { q.Free(); }
};

IMidiMsg Msg(int32_t offset, int seq)
{
  return IMidiMsg(offset, 0x09, static_cast<uint8_t>(seq & 0x7F), static_cast<uint8_t>((seq >> 7) & 0x7F));
}
int Seq(const IMidiMsg& msg) { return msg.mData1 | msg.mData2 << 7; }

// Takes every message due at sample s.
std::vector<int> TakeAll(IMidiQueue& q, int s)
{
  std::vector<int> taken;
  IMidiMsg msg;
  while (q.TakeDue(s, &msg)) taken.push_back(Seq(msg));
  return taken;
}

TEST(MidiQueue, SetUpAsTheInstrumentDoes)
{
  Queue queue;
  EXPECT_EQ(queue.q.Capacity(), 1024);
  EXPECT_EQ(queue.q.Grow(), 1024);
  EXPECT_TRUE(queue.q.Empty());
  EXPECT_EQ(queue.q.Pending(), 0);
}

TEST(MidiQueue, FullAtExactCapacityGrowsByTheStepAndKeepsOrder)
{
  Queue queue;
  for (int i = 0; i < 1024; ++i)
  {
    const IMidiMsg msg = Msg(0, i);
    queue.q.Add(&msg);
  }
  EXPECT_EQ(queue.q.Capacity(), 1024);
  const IMidiMsg extra = Msg(0, 1024);
  queue.q.Add(&extra);
  EXPECT_EQ(queue.q.Capacity(), 2048);
  ASSERT_EQ(queue.q.Pending(), 1025);
  const std::vector<int> taken = TakeAll(queue.q, 0);
  ASSERT_EQ(taken.size(), 1025u);
  for (int i = 0; i < 1025; ++i) EXPECT_EQ(taken[static_cast<size_t>(i)], i);
}

TEST(MidiQueue, NoGrowthStepDropsWhenFullButStillWakesTheInstrument)
{
  Queue queue(4, 0);
  for (int i = 0; i < 4; ++i)
  {
    const IMidiMsg msg = Msg(0, i);
    queue.q.Add(&msg);
  }
  Relaxed<bool> silent{true};
  const IMidiMsg dropped = Msg(0, 99);
  queue.q.Add(&dropped, &silent);
  EXPECT_FALSE(silent);
  EXPECT_EQ(queue.q.Capacity(), 4);
  EXPECT_EQ(TakeAll(queue.q, 0), (std::vector<int>{0, 1, 2, 3}));
}

TEST(MidiQueue, GrowthStopsAtTheCapAndDropsBeyondIt)
{
  const int cap = IMidiQueue::kMaxCapacity;
  Queue queue(cap - 10, 1024);
  const IMidiMsg msg = Msg(0, 1);
  for (int i = 0; i < cap - 10; ++i) queue.q.Add(&msg);
  for (int i = 0; i < 10; ++i) queue.q.Add(&msg);
  EXPECT_EQ(queue.q.Capacity(), cap);  // grown by less than the step, to the cap exactly
  EXPECT_EQ(queue.q.Pending(), cap);
  queue.q.Add(&msg);
  EXPECT_EQ(queue.q.Capacity(), cap);
  EXPECT_EQ(queue.q.Pending(), cap);
}

// The render loop's use: at each sample take what is due; flush after the block.
TEST(MidiQueue, FarOffsetRunsInTheRightBlockAndHoldsBackLaterMessages)
{
  Queue queue;
  const IMidiMsg far = Msg(5000, 1);
  const IMidiMsg behind = Msg(0, 2);
  queue.q.Add(&far);
  queue.q.Add(&behind);
  struct Run
  {
    int block, sample, seq;
  };
  std::vector<Run> runs;
  for (int block = 0; block < 12; ++block)
  {
    for (int s = 0; s < 512; ++s)
      for (int seq : TakeAll(queue.q, s)) runs.push_back(Run{block, s, seq});
    queue.q.Flush(512);
  }
  ASSERT_EQ(runs.size(), 2u);
  EXPECT_EQ(runs[0].block, 9);  // the tenth block
  EXPECT_EQ(runs[0].sample, 392);
  EXPECT_EQ(runs[0].seq, 1);
  EXPECT_EQ(runs[1].block, 9);  // held back until then, then right after it
  EXPECT_EQ(runs[1].sample, 392);
  EXPECT_EQ(runs[1].seq, 2);
}

TEST(MidiQueue, FlushDropsTheTakenAndLowersTheRest)
{
  Queue queue;
  const int offsets[] = {0, 3, 70, 100, 64};
  for (int i = 0; i < 5; ++i)
  {
    const IMidiMsg msg = Msg(offsets[i], i);
    queue.q.Add(&msg);
  }
  EXPECT_EQ(TakeAll(queue.q, 63), (std::vector<int>{0, 1}));
  EXPECT_EQ(queue.q.Pending(), 3);
  queue.q.Flush(64);
  EXPECT_EQ(queue.q.Pending(), 3);
  EXPECT_EQ(TakeAll(queue.q, 5), (std::vector<int>{}));
  EXPECT_EQ(TakeAll(queue.q, 6), (std::vector<int>{2}));
  EXPECT_EQ(TakeAll(queue.q, 35), (std::vector<int>{}));
  EXPECT_EQ(TakeAll(queue.q, 36), (std::vector<int>{3, 4}));  // 64 - 64 = 0 waited behind 100
  queue.q.Flush(64);
  EXPECT_TRUE(queue.q.Empty());
}

// An offset pushed below INT32_MIN by repeated flushes must stay the most negative value, not
// wrap round to a huge positive one that would never be due.
TEST(MidiQueue, FlushSaturatesInsteadOfOverflowing)
{
  Queue queue;
  const IMidiMsg overdue = Msg(INT32_MIN + 10, 1);
  queue.q.Add(&overdue);
  queue.q.Flush(1000);
  queue.q.Flush(INT_MAX);
  EXPECT_EQ(TakeAll(queue.q, INT32_MIN), (std::vector<int>{1}));

  const IMidiMsg future = Msg(INT32_MAX, 2);
  queue.q.Add(&future);
  queue.q.Flush(0);
  EXPECT_EQ(TakeAll(queue.q, INT32_MAX - 1), (std::vector<int>{}));
  queue.q.Flush(0);
  EXPECT_EQ(TakeAll(queue.q, INT32_MAX), (std::vector<int>{2}));
}

TEST(MidiQueue, ResizeNeverCutsOffPendingMessages)
{
  Queue queue;
  for (int i = 0; i < 1500; ++i)
  {
    const IMidiMsg msg = Msg(0, i);
    queue.q.Add(&msg);
  }
  EXPECT_EQ(queue.q.Resize(1024), 1500);  // at least the pending count
  EXPECT_EQ(queue.q.Grow(), 1500);        // the step follows the size taken
  const std::vector<int> taken = TakeAll(queue.q, 0);
  ASSERT_EQ(taken.size(), 1500u);
  for (int i = 0; i < 1500; ++i) EXPECT_EQ(taken[static_cast<size_t>(i)], i);
}

TEST(MidiQueue, ResizeSetsCapacityAndStep)
{
  struct Case
  {
    int start, pending, request, capacity;
  };
  const Case cases[] = {
      {1024, 0, 1024, 1024},  // unchanged
      {1024, 5, 4096, 4096},  // grows
      {4096, 5, 1024, 1024},  // shrinks, keeping the five
      {1024, 0, 0, 0},        // empty queue, no buffer
      {1024, 3, 0, 3},        // never below the pending count
      {16, 0, IMidiQueue::kMaxCapacity + 1, IMidiQueue::kMaxCapacity},
  };
  for (const Case& c : cases)
  {
    SCOPED_TRACE(c.request);
    Queue queue(c.start, 7);
    for (int i = 0; i < c.pending; ++i)
    {
      const IMidiMsg msg = Msg(0, i);
      queue.q.Add(&msg);
    }
    EXPECT_EQ(queue.q.Resize(c.request), c.capacity);
    EXPECT_EQ(queue.q.Capacity(), c.capacity);
    EXPECT_EQ(queue.q.Grow(), c.capacity);  // the step is the size the queue took
    EXPECT_EQ(queue.q.Pending(), c.pending);
  }
}

// Messages already taken in the current block are dropped by a resize as a flush would; the
// pending ones move to the front.
TEST(MidiQueue, ResizeAfterTakingKeepsOnlyThePending)
{
  Queue queue;
  for (int i = 0; i < 3; ++i)
  {
    const IMidiMsg msg = Msg(i, i);
    queue.q.Add(&msg);
  }
  EXPECT_EQ(TakeAll(queue.q, 0), (std::vector<int>{0}));
  EXPECT_EQ(queue.q.Resize(2048), 2048);
  EXPECT_EQ(queue.q.Pending(), 2);
  EXPECT_EQ(TakeAll(queue.q, 2), (std::vector<int>{1, 2}));
}

TEST(MidiQueue, IdleDecisionOnlyWhenNothingIsPending)
{
  Queue queue;
  Relaxed<bool> silent{false};
  EXPECT_TRUE(queue.q.SetIfEmpty(&silent));
  EXPECT_TRUE(silent);
  const IMidiMsg msg = Msg(10, 1);
  queue.q.Add(&msg, &silent);
  EXPECT_FALSE(silent);
  EXPECT_FALSE(queue.q.SetIfEmpty(&silent));
  EXPECT_FALSE(silent);
  EXPECT_EQ(TakeAll(queue.q, 10), (std::vector<int>{1}));
  EXPECT_TRUE(queue.q.SetIfEmpty(&silent));  // taken but not yet flushed: nothing pending
  EXPECT_TRUE(silent);
}

// Two producers (host thread and GUI thread), one consumer taking and flushing, and a resizer:
// every message arrives once, each producer's messages in the order they were added.
TEST(MidiQueue, ConcurrentProducersConsumerAndResizeLoseNothing)
{
  Queue queue(8, 8);  // small, so that producers grow it while the consumer reads
  constexpr int kPerProducer = 8000;
  std::atomic<int> producersDone{0};
  auto produce = [&](uint8_t status) {
    for (int i = 0; i < kPerProducer; ++i)
    {
      IMidiMsg msg = Msg(0, i);
      msg.mStatus = status;
      queue.q.Add(&msg);
    }
    producersDone.fetch_add(1);
  };
  std::thread hostThread(produce, 0x09);
  std::thread guiThread(produce, 0x08);
  std::thread resizer([&] {
    for (int i = 0; producersDone.load() < 2; ++i) queue.q.Resize(i % 2 ? 16 : 1024);
  });

  int next[2] = {0, 0};
  bool inOrder = true;
  for (;;)
  {
    const bool finished = producersDone.load() == 2;
    IMidiMsg msg;
    for (int s = 0; s < 64; ++s)
      while (queue.q.TakeDue(s, &msg))
      {
        const int p = msg.mStatus == 0x09 ? 0 : 1;
        inOrder = inOrder && Seq(msg) == next[p];
        ++next[p];
      }
    queue.q.Flush(64);
    if (finished && queue.q.Empty()) break;
  }
  hostThread.join();
  guiThread.join();
  resizer.join();
  EXPECT_TRUE(inOrder);
  EXPECT_EQ(next[0], kPerProducer);
  EXPECT_EQ(next[1], kPerProducer);
}

}  // namespace
