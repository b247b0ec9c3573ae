// Removal of a half-written file when the tool is stopped by SIGINT or SIGTERM: the handler
// removes the registered file and then ends the process with the same signal, so that the
// caller sees the usual status. Installed and updated on the tool's main thread.
#pragma once

#include <string>

namespace orvtools
{

// Removes the file (when not empty) if SIGINT or SIGTERM arrives; installs the handlers on first
// use. Paths longer than PATH_MAX are not registered.
void RemoveOnSignal(const std::string& path);
// Nothing is removed any more (the file has been renamed into place or removed already).
void ForgetOnSignal();

}  // namespace orvtools
