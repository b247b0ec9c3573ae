// The one process-wide random generator of the instrument: the C library's rand/srand
// (values 0..2147483647), reached through this thread-safe wrapper by the render thread (contact
// bounces, timing jitter, click starts, leakage restarts), the table build (click bursts) and
// the panel. Tests may script it.
#pragma once

#include <mutex>

// The generator's largest value, RAND_MAX of the C library the instrument is built for; the
// draws are scaled by it.
constexpr int kOrvaxRandMax = 2147483647;

// The next value, 0..kOrvaxRandMax.
int OrvaxRand();
void OrvaxSrand(unsigned int seed);

// A reseed and the draws that follow it, made under one hold of the generator's lock, so that no
// other thread's draw falls between them (the panel's random registration). Holds the lock for
// its lifetime: keep it short, and never call OrvaxRand or OrvaxSrand while it lives.
class OrvaxRandSequence
{
public:
  explicit OrvaxRandSequence(unsigned int seed);
  int Next();  // 0..2147483647

private:
  std::unique_lock<std::mutex> mLock;
};

// Tests: replace the generator with a scripted source; null returns to the C library's.
using OrvaxRandSource = int (*)();
void OrvaxSetRandSource(OrvaxRandSource source);
