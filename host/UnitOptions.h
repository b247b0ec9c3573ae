// The command-line options that every tool driving the organ shares (sample rate, block size,
// factory preset, parameter settings, the bundle), how their values are read, and how an
// opened instance is set up from them as a host sets a unit up. Used by the tools on their
// main thread.
#pragma once

#include <string>
#include <vector>

#include "host/Host.h"

namespace orvhost
{

constexpr int kMinRate = 8000, kMaxRate = 192000, kDefaultRate = 44100;
constexpr long kMaxBlock = 8192, kDefaultBlock = 512;

struct UnitOptions
{
  int rate = kDefaultRate;
  UInt32 block = kDefaultBlock;
  bool rateGiven = false, blockGiven = false;
  long preset = -1;               // none
  std::vector<std::string> sets;  // PARAM=VALUE, in the order given
  std::string bundle = DefaultBundlePath();
};

// Whole numbers and finite reals with nothing before or after them.
bool ParseLong(const std::string& text, long* value);
bool ParseDouble(const std::string& text, double* value);

enum class OptionUse
{
  kNotShared,  // not one of the shared options: the tool's own
  kTaken,
  kRefused  // *error says why
};

// True for the shared options that take a value (--rate, --block, --preset, --set, --bundle).
bool IsUnitOption(const std::string& name);
// Stores the value of a shared option.
OptionUse ApplyUnitOption(const std::string& name, const std::string& value, UnitOptions* options, std::string* error);

// Stream format, sample rate and block size, then initialise and reset. 0, or 1 with *error.
int SetUpUnit(Instance& instance, int rate, UInt32 block, std::string* error);

// Selects the preset and applies the settings. 0; 2 for a preset or setting the organ does not
// have; 1 when the organ refuses a call. *error says why.
int ApplyPresetAndParams(Instance& instance, const UnitOptions& options, std::string* error);

}  // namespace orvhost
