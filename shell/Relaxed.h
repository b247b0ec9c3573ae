// Relaxed<T>, the whole-value field the engine and the panel share across threads, lives with
// the platform's containers so that the framework's controls use the same one.
#pragma once

#include "wdl/relaxed.h"
