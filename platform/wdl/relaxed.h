// Relaxed<T>: a field that another thread reads (or writes) without the plug-in mutex.
// Every access is one whole load or store, so no reader sees a torn value; ordering comes
// from the locks around the writers, not from this wrapper. Doubles are AtomicDouble, lock-free
// on 32-bit machines too.
#pragma once

#include <atomic>
#include <type_traits>

#include "wdl/atomicdouble.h"

template <class T>
class Relaxed
{
public:
  Relaxed(T value = T()) : mValue(value) {}
  Relaxed(const Relaxed& other) : mValue(other.load()) {}
  Relaxed& operator=(const Relaxed& other)
  {
    store(other.load());
    return *this;
  }
  Relaxed& operator=(T value)
  {
    store(value);
    return *this;
  }
  // Read-modify-write as one load and one store: for fields with a single writer at a time.
  Relaxed& operator+=(T delta)
  {
    store(load() + delta);
    return *this;
  }
  Relaxed& operator-=(T delta)
  {
    store(load() - delta);
    return *this;
  }
  operator T() const { return load(); }
  T load() const
  {
    if constexpr (kIsDouble)
      return mValue.load();
    else
      return mValue.load(std::memory_order_relaxed);
  }
  void store(T value)
  {
    if constexpr (kIsDouble)
      mValue.store(value);
    else
      mValue.store(value, std::memory_order_relaxed);
  }

private:
  static constexpr bool kIsDouble = std::is_same_v<T, double>;
  static_assert(kIsDouble || std::atomic<T>::is_always_lock_free, "a Relaxed field never takes a lock");
  std::conditional_t<kIsDouble, AtomicDouble, std::atomic<T>> mValue;
};
