// The one process-wide random generator of the instrument: the C library's rand/srand
// (values 0..2147483647), reached through this thread-safe wrapper by the render thread (contact
// bounces, timing jitter, click starts, leakage restarts), the table build (click bursts) and
// the panel. Tests may script it.
#pragma once

// The generator's largest value, RAND_MAX of the C library the instrument is built for; the
// draws are scaled by it.
constexpr int kOrvaxRandMax = 2147483647;

// The next value, 0..kOrvaxRandMax.
int OrvaxRand();
void OrvaxSrand(unsigned int seed);

// Tests: replace the generator with a scripted source; null returns to the C library's.
using OrvaxRandSource = int (*)();
void OrvaxSetRandSource(OrvaxRandSource source);
