// The allocation-failure countdown of the sweep binary. Every allocation of the binary goes
// through it: malloc, calloc, realloc and free of the linked code by -Wl,--wrap, operator new and
// delete by replacement. Armed with k, the k-th allocation attempt from then on fails (null, or
// std::bad_alloc from a throwing new); every attempt is counted, on any thread. While tracking,
// it also records the blocks allocated, so that a scenario can tell whether it left any behind.
#pragma once

#include <cstddef>

namespace allocsweep
{

// Counts allocation attempts from now on; the failAt-th one fails (0: none fails).
void Arm(long failAt);
// Stops failing and counting; returns the number of attempts since Arm.
long Disarm();
// Whether the armed failure has happened.
bool Injected();

// Starts recording every block allocated from now on (forgetting it when it is freed).
void StartTracking();
// Stops recording; returns the number of recorded blocks that are still allocated.
size_t StopTracking();

}  // namespace allocsweep
