// Serialises every use of the C library generator: rand's state is process-wide.
#include "engine/Random.h"

#include <atomic>
#include <cstdlib>
#include <mutex>

static_assert(RAND_MAX == kOrvaxRandMax, "the instrument's random draws expect the full 31-bit range");

namespace
{
std::mutex gRandLock;
std::atomic<OrvaxRandSource> gSource{nullptr};
}  // namespace

int OrvaxRand()
{
  // A scripted source runs outside gRandLock, so it has to cope by itself with draws from several
  // threads.
  if (OrvaxRandSource source = gSource.load(std::memory_order_acquire)) return source();
  std::lock_guard<std::mutex> lock(gRandLock);
  return std::rand();
}

void OrvaxSrand(unsigned int seed)
{
  std::lock_guard<std::mutex> lock(gRandLock);
  // Reseeds only the C library; a scripted source carries on unaffected.
  std::srand(seed);
}

// mLock is acquired before the body reseeds.
OrvaxRandSequence::OrvaxRandSequence(unsigned int seed) : mLock(gRandLock) { std::srand(seed); }

// Takes no lock, since the constructor's is still held and std::mutex must not be locked twice by
// one thread.
int OrvaxRandSequence::Next()
{
  if (OrvaxRandSource source = gSource.load(std::memory_order_acquire)) return source();
  return std::rand();
}

void OrvaxSetRandSource(OrvaxRandSource source) { gSource.store(source, std::memory_order_release); }
