// orvanta-play's command line: the options it shares with the renderer (rate, block, preset,
// parameter settings, bundle) and its own (audio system and device, MIDI inputs, window,
// recording, duration). A pure function of the arguments, run on the main thread.
#pragma once

#include <string>
#include <vector>

#include "host/UnitOptions.h"

namespace orvtools
{

struct PlayOptions
{
  orvhost::UnitOptions unit;  // rate and block apply only when given: else the device's own
  std::string audio = "jack";
  std::string device;
  std::vector<std::string> midiIn;
  bool window = true;
  std::string record;
  double seconds = 0.0;  // 0: until stopped
  std::string midiPath;
  bool help = false;
};

extern const char* const kPlayUsage;

// False with a message for anything on the command line that cannot be used.
bool ParsePlayOptions(int argc, char** argv, PlayOptions* options, std::string* error);

}  // namespace orvtools
