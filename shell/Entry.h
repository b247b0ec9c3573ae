// The component's exported entry points and its factories.
#pragma once

#include "au/AUComponent.h"

class IGraphics;
class IPlugAU;

extern "C" {
__attribute__((visibility("default"))) ComponentResult Orvax_Entry(ComponentParameters* params, void* storage);
__attribute__((visibility("default"))) ComponentResult Orvax_ViewEntry(ComponentParameters* params, void* storage);
}

// Creates the panel's graphics object for the plug-in, with the bundle identifier set so that
// the panel finds its images.
IGraphics* MakeGraphics(IPlugAU* plug, int width, int height, int fps);
