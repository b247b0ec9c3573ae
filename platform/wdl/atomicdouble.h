// AtomicDouble: a double that one thread stores and others load without a lock, whole and never
// torn, on every machine. Used by parameter and control values and by the fields the render
// thread and the renewal worker share. Where the machine has lock-free 64-bit atomics (x86, 32-bit
// x86 included) it is std::atomic<double>; on 32-bit PowerPC, whose 64-bit atomics would take a
// lock inside libatomic, it keeps two copies of the value in 32-bit halves: a store writes the copy
// readers are not using and then publishes it, so a load never waits for a store, even one
// interrupted half way; it only tries again when a store was published while it read. Two stores
// at once take turns, the second spinning for the few instructions of the first. Loads and stores
// are relaxed: the order between fields comes from the locks around their writers.
#pragma once

#include <atomic>
#include <cstdint>
#include <cstring>

namespace orv_atomic_detail
{

// The portable form: two copies as 32-bit halves and a sequence word. Bit 0 of the sequence
// is set while a store writes; bit 1 names the copy loads read.
class SplitDouble
{
public:
  explicit SplitDouble(double value = 0.0) { Write(0, value); }

  double load() const
  {
    for (;;)
    {
      const uint32_t before = mSequence.load(std::memory_order_acquire);
      const Halves& copy = mCopies[(before >> 1) & 1];
      const uint32_t first = copy.first.load(std::memory_order_relaxed);
      const uint32_t second = copy.second.load(std::memory_order_relaxed);
      std::atomic_thread_fence(std::memory_order_acquire);
      if ((mSequence.load(std::memory_order_relaxed) >> 1) == (before >> 1)) return Join(first, second);
    }
  }

  void store(double value)
  {
    uint32_t sequence = mSequence.load(std::memory_order_relaxed);
    for (;;)
    {
      sequence &= ~1u;
      if (mSequence.compare_exchange_weak(sequence, sequence | 1u, std::memory_order_acquire,
                                          std::memory_order_relaxed))
        break;
    }
    // A load that sees any half of this store also sees the claim, and so the copy in use move.
    std::atomic_thread_fence(std::memory_order_release);
    Write(((sequence >> 1) + 1) & 1, value);
    mSequence.store(sequence + 2, std::memory_order_release);
  }

private:
  struct Halves
  {
    std::atomic<uint32_t> first{0}, second{0};
  };

  void Write(int copy, double value)
  {
    uint32_t halves[2];
    std::memcpy(halves, &value, sizeof halves);
    mCopies[copy].first.store(halves[0], std::memory_order_relaxed);
    mCopies[copy].second.store(halves[1], std::memory_order_relaxed);
  }
  static double Join(uint32_t first, uint32_t second)
  {
    const uint32_t halves[2] = {first, second};
    double value;
    std::memcpy(&value, halves, sizeof value);
    return value;
  }

  Halves mCopies[2];
  std::atomic<uint32_t> mSequence{0};
};

// The machine's own lock-free atomic.
class NativeDouble
{
public:
  explicit NativeDouble(double value = 0.0) : mValue(value) {}
  double load() const { return mValue.load(std::memory_order_relaxed); }
  void store(double value) { mValue.store(value, std::memory_order_relaxed); }

private:
  std::atomic<double> mValue;
};

}  // namespace orv_atomic_detail

#if defined(__GCC_ATOMIC_LLONG_LOCK_FREE) && __GCC_ATOMIC_LLONG_LOCK_FREE == 2
using AtomicDouble = orv_atomic_detail::NativeDouble;
#else
using AtomicDouble = orv_atomic_detail::SplitDouble;
#endif

static_assert(std::atomic<uint32_t>::is_always_lock_free, "AtomicDouble's halves are lock-free");
