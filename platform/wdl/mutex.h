// WDL_Mutex: the plug-in mutex and its scoped guard.
// Re-entrant: a thread that already holds it only counts up, which the instrument relies on
// when a parameter change made inside a render block takes the mutex again.
#pragma once

#include <mutex>

class WDL_Mutex
{
public:
  void Enter() { mMutex.lock(); }
  void Leave() { mMutex.unlock(); }
  // Takes the mutex only when it is free or already held by this thread; true when taken
  // (to be released with Leave).
  bool TryEnter() { return mMutex.try_lock(); }

private:
  std::recursive_mutex mMutex;
};

// Takes the mutex for the guard's scope; a null mutex is allowed and does nothing.
class WDL_MutexLock
{
public:
  explicit WDL_MutexLock(WDL_Mutex* mutex) : mMutex(mutex)
  {
    if (mMutex) mMutex->Enter();
  }
  ~WDL_MutexLock()
  {
    if (mMutex) mMutex->Leave();
  }
  WDL_MutexLock(const WDL_MutexLock&) = delete;
  WDL_MutexLock& operator=(const WDL_MutexLock&) = delete;

private:
  WDL_Mutex* mMutex;
};
