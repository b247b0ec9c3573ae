// The single-producer single-consumer ring: order, the full ring refusing (a whole batch or
// nothing), wrap-around far past the capacity, and two threads passing a long sequence through
// a small ring without loss or reordering (the case ThreadSanitizer watches).
#include "host/SpscRing.h"

#include <gtest/gtest.h>

#include <thread>
#include <vector>

namespace
{

using orvhost::SpscRing;

TEST(SpscRing, KeepsOrderAndRefusesWhenFull)
{
  SpscRing<int> ring(3);
  EXPECT_EQ(ring.Peek(), nullptr);
  EXPECT_EQ(ring.Space(), 3u);
  EXPECT_TRUE(ring.TryPush(1));
  EXPECT_TRUE(ring.TryPush(2));
  EXPECT_TRUE(ring.TryPush(3));
  EXPECT_FALSE(ring.TryPush(4));
  EXPECT_EQ(ring.Space(), 0u);
  ASSERT_NE(ring.Peek(), nullptr);
  EXPECT_EQ(*ring.Peek(), 1);
  ring.Pop();
  EXPECT_TRUE(ring.TryPush(5));
  int out[4] = {};
  EXPECT_EQ(ring.PopSome(out, 4), 3u);
  EXPECT_EQ(out[0], 2);
  EXPECT_EQ(out[1], 3);
  EXPECT_EQ(out[2], 5);
  EXPECT_EQ(ring.Peek(), nullptr);
}

TEST(SpscRing, BatchGoesInWholeOrNotAtAll)
{
  SpscRing<int> ring(4);
  const int batch[3] = {7, 8, 9};
  EXPECT_TRUE(ring.PushAll(batch, 3));
  EXPECT_FALSE(ring.PushAll(batch, 2));  // one slot left
  EXPECT_EQ(ring.Space(), 1u);
  int out[4] = {};
  EXPECT_EQ(ring.PopSome(out, 4), 3u);
  EXPECT_EQ(out[2], 9);
}

TEST(SpscRing, WrapsAroundManyTimes)
{
  SpscRing<int> ring(5);
  int expected = 0, next = 0;
  for (int round = 0; round < 1000; ++round)
  {
    while (ring.TryPush(next)) ++next;
    int out[3];
    const size_t n = ring.PopSome(out, 3);
    for (size_t i = 0; i < n; ++i) ASSERT_EQ(out[i], expected++);
  }
  for (const int* item; (item = ring.Peek()) != nullptr; ring.Pop()) ASSERT_EQ(*item, expected++);
  EXPECT_EQ(expected, next);
}

TEST(SpscRing, TwoThreadsPassEverythingInOrder)
{
  constexpr int kCount = 200000;
  SpscRing<int> ring(64);
  std::thread producer([&ring] {
    for (int i = 0; i < kCount;)
      if (ring.TryPush(i)) ++i;
  });
  int expected = 0;
  std::vector<int> out(16);
  while (expected < kCount)
  {
    const size_t n = ring.PopSome(out.data(), out.size());
    for (size_t i = 0; i < n; ++i) ASSERT_EQ(out[i], expected++);
  }
  producer.join();
  EXPECT_EQ(ring.Peek(), nullptr);
}

}  // namespace
