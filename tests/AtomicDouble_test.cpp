// AtomicDouble's portable form (the one 32-bit PowerPC uses, built and run on every machine):
// a load never sees halves of two different stores, however the stores and loads interleave,
// and the machine's own form is lock-free wherever it is chosen.
#include "wdl/atomicdouble.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <thread>
#include <type_traits>
#include <vector>

namespace
{

using orv_atomic_detail::SplitDouble;

TEST(AtomicDouble, StoresAndLoadsKeepTheValueWhole)
{
  const double values[] = {0.0, -0.0, 1.5, -36.0, 1e-310, 8.0, 7.9, 0.1};
  SplitDouble cell;
  for (double value : values)
  {
    cell.store(value);
    const double back = cell.load();
    EXPECT_EQ(std::memcmp(&back, &value, sizeof value), 0) << value;
  }
  if (std::atomic<double>::is_always_lock_free)
    EXPECT_TRUE((std::is_same_v<AtomicDouble, orv_atomic_detail::NativeDouble>));
  else
    EXPECT_TRUE((std::is_same_v<AtomicDouble, orv_atomic_detail::SplitDouble>));
}

// Two writers store values that differ in both halves; readers check each load is one of
// them. A torn load would mix the halves.
TEST(AtomicDouble, ConcurrentLoadsNeverSeeATornValue)
{
  const double a = 1.0 / 3.0, b = -2.0e300;
  SplitDouble cell(a);
  std::atomic<bool> stop{false};
  std::atomic<long> torn{0}, loads{0};
  std::vector<std::thread> threads;
  for (int w = 0; w < 2; ++w)
    threads.emplace_back([&, w] {
      for (int i = 0; i < 200000; ++i) cell.store((i + w) % 2 ? a : b);
    });
  for (int r = 0; r < 2; ++r)
    threads.emplace_back([&] {
      while (!stop.load())
      {
        const double value = cell.load();
        if (value != a && value != b) torn.fetch_add(1);
        loads.fetch_add(1);
      }
    });
  threads[0].join();
  threads[1].join();
  stop.store(true);
  threads[2].join();
  threads[3].join();
  EXPECT_EQ(torn.load(), 0) << "of " << loads.load() << " loads";
}

}  // namespace
