// Finding a bundle by its identifier, as the system's bundle services do: the graphics object
// looks for the panel's images among the resources of the bundle it names. A loaded bundle is
// found among the process's shared objects (a library at <bundle>/Contents/MacOS/<name> whose
// <bundle>/Contents/Info.plist names the identifier). A process that links a bundle's code
// statically (tests, benchmarks) tells where its bundle lies with RegisterBundlePath.
#pragma once

#include <string>

// Any thread. A registered path takes precedence over the loaded libraries.
void RegisterBundlePath(const char* bundleID, const char* bundlePath);
// The bundle's directory (the one holding Contents/); false when no bundle has the identifier.
bool FindBundlePath(const char* bundleID, std::string* bundlePath);
