// A bounded lock-free ring for one producer thread and one consumer thread: live MIDI from an
// input thread to the audio thread, and recorded audio from the audio thread to the file
// writer. The slots are allocated once, at construction; pushing and popping never allocate,
// lock or wait. A full ring refuses the push and the producer decides what to count.
#pragma once

#include <atomic>
#include <cstddef>
#include <vector>

namespace orvhost
{

template <typename T>
class SpscRing
{
public:
  explicit SpscRing(size_t capacity) : mSlots(capacity > 0 ? capacity : 1) {}
  SpscRing(const SpscRing&) = delete;
  SpscRing& operator=(const SpscRing&) = delete;

  size_t Capacity() const { return mSlots.size(); }

  // Producer: the free slots; only the consumer changes it meanwhile, and only upward.
  size_t Space() const
  {
    return mSlots.size() - (mTail.load(std::memory_order_relaxed) - mHead.load(std::memory_order_acquire));
  }

  // Producer: appends the item, or returns false when the ring is full.
  bool TryPush(const T& item) { return PushAll(&item, 1); }

  // Producer: appends all n items, or none of them when they do not all fit.
  bool PushAll(const T* items, size_t n)
  {
    const size_t tail = mTail.load(std::memory_order_relaxed);
    const size_t head = mHead.load(std::memory_order_acquire);
    if (n > mSlots.size() - (tail - head)) return false;
    for (size_t i = 0; i < n; ++i) mSlots[(tail + i) % mSlots.size()] = items[i];
    mTail.store(tail + n, std::memory_order_release);
    return true;
  }

  // Consumer: the oldest item, or null when the ring is empty. Valid until Pop.
  const T* Peek() const
  {
    const size_t head = mHead.load(std::memory_order_relaxed);
    if (head == mTail.load(std::memory_order_acquire)) return nullptr;
    return &mSlots[head % mSlots.size()];
  }

  // Consumer: drops the oldest item (the ring must not be empty).
  void Pop() { mHead.store(mHead.load(std::memory_order_relaxed) + 1, std::memory_order_release); }

  // Consumer: moves up to max of the oldest items to out; returns how many.
  size_t PopSome(T* out, size_t max)
  {
    const size_t head = mHead.load(std::memory_order_relaxed);
    const size_t available = mTail.load(std::memory_order_acquire) - head;
    const size_t n = available < max ? available : max;
    for (size_t i = 0; i < n; ++i) out[i] = mSlots[(head + i) % mSlots.size()];
    mHead.store(head + n, std::memory_order_release);
    return n;
  }

private:
  std::vector<T> mSlots;
  // The counters only grow (wrapping as unsigned numbers); their difference is the fill.
  alignas(64) std::atomic<size_t> mHead{0};  // written by the consumer
  alignas(64) std::atomic<size_t> mTail{0};  // written by the producer
};

}  // namespace orvhost
