// A realloc that fails on demand, for the allocation-failure tests: the test binary is linked with
// -Wl,--wrap=realloc -Wl,--wrap=free, so every realloc and free of the instrument's code passes
// through here. Only calls made while armed are counted; tracked blocks show what was released.
#pragma once

#include <cstddef>
#include <set>

namespace failing_realloc
{

// Counts the reallocs from now on; the one with index failAt (0-based) returns null. A negative
// failAt only counts.
void Arm(int failAt);
// Stops counting and failing; returns the number of reallocs seen while armed.
int Disarm();

// Blocks to watch: a watched block that is reallocated moves to its new address, one that is
// freed leaves the set, and every new block made while armed joins it. What remains afterwards
// was neither freed nor handed on.
void Watch(const std::set<void*>& blocks);
std::set<void*> Watched();

}  // namespace failing_realloc
