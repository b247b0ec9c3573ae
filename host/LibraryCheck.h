// A look at a component library before it is loaded: the dynamic loader maps whatever the file's
// headers claim, and a truncated or foreign file makes it fault inside the loader. Called by
// Bundle::Open on the opening thread; reads the file only.
#pragma once

#include <string>

namespace orvhost
{

// True when the file is an ELF shared object for the machine this program runs on whose
// loadable segments lie within the file; false with the reason otherwise.
bool CheckSharedLibrary(const std::string& path, std::string* why);

}  // namespace orvhost
