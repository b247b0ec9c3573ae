// The Cocoa view-factory protocol as a C++ interface, and the class registry a bundle's
// factory classes are found through by name (the stand-in for the Objective-C runtime).
#pragma once

#include "au/AUComponent.h"

class AUCocoaUIBase
{
public:
  virtual ~AUCocoaUIBase() = default;
  // The view for the Audio Unit, or null when it has none. The size is a hint.
  virtual void* uiViewForAudioUnit(AudioUnit audioUnit, int width, int height) = 0;
  virtual unsigned interfaceVersion() = 0;
  // The factory's description; the string lives as long as the factory.
  virtual const char* description() = 0;
};

// Registers a factory class under its name; an instance of a static registrar does it at load.
typedef AUCocoaUIBase* (*AUCocoaClassFactory)();
bool AUCocoaRegisterClass(const char* className, AUCocoaClassFactory factory);
// Allocates and initialises an instance of the named class, or null for an unknown name.
extern "C" AUCocoaUIBase* AUCocoaAllocClass(const char* className);
