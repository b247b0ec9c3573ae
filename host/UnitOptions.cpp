// The shared tool options: reading their values, and the unit's set-up, preset and parameter
// settings through the instance's entry calls. Parameters are named by index or by name (exact,
// else ignoring case), values by number or by one of the parameter's display texts.
#include "host/UnitOptions.h"

#include <cctype>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "host/ParamLookup.h"

namespace orvhost
{

namespace
{

bool Refuse(std::string* error, const std::string& message)
{
  *error = message;
  return false;
}

// Checks one value and stores it; a refused value leaves the options as they were. The last branch
// takes any remaining name for --bundle, so a new option needs its own branch here as well as a
// place in IsUnitOption.
bool ApplyValue(const std::string& name, const std::string& value, UnitOptions* options, std::string* error)
{
  long number = 0;
  if (name == "--rate")
  {
    if (!ParseLong(value, &number) || number < kMinRate || number > kMaxRate)
      return Refuse(error, "--rate: \"" + value + "\" is not a whole number of Hz from 8000 to 192000");
    options->rate = static_cast<int>(number);
    options->rateGiven = true;
  }
  else if (name == "--block")
  {
    if (!ParseLong(value, &number) || number < 1 || number > kMaxBlock)
      return Refuse(error, "--block: \"" + value + "\" is not a frame count from 1 to 8192");
    options->block = static_cast<UInt32>(number);
    options->blockGiven = true;
  }
  else if (name == "--preset")
  {
    // Negative numbers are refused because ApplyPresetAndParams reads a negative preset as none
    // chosen. Whether the instance has such a preset is checked only in SelectPreset.
    if (!ParseLong(value, &number) || number < 0 || number > 100000)
      return Refuse(error, "--preset: \"" + value + "\" is not a preset number");
    options->preset = number;
  }
  else if (name == "--set")
  {
    // An empty value has no equals sign and stops at the first test. "=5" is refused for lack of a
    // name, while "x=" passes and leaves its empty value to ResolveValue.
    if (value.find('=') == std::string::npos || value[0] == '=')
      return Refuse(error, "--set: \"" + value + "\" is not PARAM=VALUE");
    options->sets.push_back(value);
  }
  else
  {
    if (value.empty()) return Refuse(error, "--bundle needs a path");
    options->bundle = value;
  }
  return true;
}

// Code 1 stands for a failed call on the instance; a setting that doesn't match the instance gives
// 2 instead.
int Failed(std::string* error, const char* what, OSStatus status)
{
  *error = std::string(what) + " failed (status " + std::to_string(status) + ")";
  return 1;
}

int SelectPreset(Instance& instance, long preset, std::string* error)
{
  std::vector<std::string> presets;
  const OSStatus status = instance.GetFactoryPresets(&presets);
  if (status != noErr) return Failed(error, "reading the factory presets", status);
  // Numbers start at 0, so with 3 presets number 3 is already refused.
  if (preset >= static_cast<long>(presets.size()))
  {
    *error = "--preset " + std::to_string(preset) + ": the organ has presets 0 to " +
             std::to_string(static_cast<long>(presets.size()) - 1);
    return 2;
  }
  const OSStatus selected = instance.SelectPreset(static_cast<int32_t>(preset));
  return selected == noErr ? 0 : Failed(error, "selecting the preset", selected);
}

}  // namespace

// Accepts only text that strtol consumes to the end: "12" passes, "12x" and "-" do not. *value may
// be overwritten even when the result is false, so callers must test the result first.
bool ParseLong(const std::string& text, long* value)
{
  // strtol would skip leading white space, so it is refused beforehand.
  if (text.empty() || std::isspace(static_cast<unsigned char>(text[0]))) return false;
  char* end = nullptr;
  // strtol sets errno on overflow but does not clear it on success, so a stale error would look
  // like a new one.
  errno = 0;
  *value = std::strtol(text.c_str(), &end, 10);
  return errno == 0 && *end == '\0';
}

bool ParseDouble(const std::string& text, double* value)
{
  if (text.empty() || std::isspace(static_cast<unsigned char>(text[0]))) return false;
  char* end = nullptr;
  errno = 0;
  *value = std::strtod(text.c_str(), &end);
  // strtod also reads "inf" and "nan", which isfinite turns away.
  return errno == 0 && *end == '\0' && std::isfinite(*value);
}

bool IsUnitOption(const std::string& name)
{
  return name == "--rate" || name == "--block" || name == "--preset" || name == "--set" || name == "--bundle";
}

// kNotShared leaves *error alone, so the caller can go on to try the name as an option of its own.
OptionUse ApplyUnitOption(const std::string& name, const std::string& value, UnitOptions* options, std::string* error)
{
  if (!IsUnitOption(name)) return OptionUse::kNotShared;
  return ApplyValue(name, value, options, error) ? OptionUse::kTaken : OptionUse::kRefused;
}

// Format, rate and block size go in before Initialize, and Reset comes after it. The first failure
// ends the sequence with code 1, and the earlier settings are not undone.
int SetUpUnit(Instance& instance, int rate, UInt32 block, std::string* error)
{
  OSStatus status = instance.SetStreamFormat(rate);
  if (status != noErr) return Failed(error, "setting the stream format", status);
  if ((status = instance.SetSampleRate(rate)) != noErr) return Failed(error, "setting the sample rate", status);
  if ((status = instance.SetMaxFrames(block)) != noErr) return Failed(error, "setting the block size", status);
  if ((status = instance.Initialize()) != noErr) return Failed(error, "initialising the unit", status);
  if ((status = instance.Reset()) != noErr) return Failed(error, "resetting the unit", status);
  return 0;
}

int ApplyPresetAndParams(Instance& instance, const UnitOptions& options, std::string* error)
{
  // The preset goes first, so the --set values are applied on top of it.
  if (options.preset >= 0)
    if (int code = SelectPreset(instance, options.preset, error)) return code;
  if (options.sets.empty()) return 0;

  std::vector<ParamEntry> params;
  OSStatus status = ReadParams(instance, &params);
  if (status != noErr) return Failed(error, "reading the parameters", status);
  for (const std::string& set : options.sets)
  {
    // Only the first equals sign splits: "a=b=c" names parameter "a" with value "b=c". ApplyValue
    // has already made sure that there is one and that a name precedes it.
    const size_t equals = set.find('=');
    std::string why;
    const ParamEntry* param = FindParam(params, set.substr(0, equals), &why);
    Float32 value = 0.0f;
    // A null param ends the test before it is dereferenced. Settings applied in earlier rounds
    // stay in place when a later one is refused.
    if (!param || !ResolveValue(instance, *param, set.substr(equals + 1), &value, &why))
    {
      *error = "--set " + set + ": " + why;
      return 2;
    }
    if ((status = instance.SetParameter(param->id, value)) != noErr)
    {
      *error = "setting parameter \"" + param->name + "\" failed (status " + std::to_string(status) + ")";
      return 1;
    }
  }
  return 0;
}

}  // namespace orvhost
