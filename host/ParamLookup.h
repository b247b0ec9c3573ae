// The organ's parameters and presets as the tools' options meet them: the parameter table read
// through the entry, a parameter found by index or name, a value given as a number or a display
// text, and the listings of orvanta-render's --list-params and --list-presets. Tool threads.
#pragma once

#include <string>
#include <vector>

#include "host/Host.h"

namespace orvhost
{

struct ParamEntry
{
  UInt32 id;
  AudioUnitParameterInfo info;
  std::string name;
};

// Every parameter the organ lists, with its info; a failing status when a call fails.
OSStatus ReadParams(Instance& instance, std::vector<ParamEntry>* params);

// The parameter named by an index or a name: an exact name first, else one that differs only in
// case (it must then be the only one). Null with a message (listing the valid names for an
// unknown name) otherwise.
const ParamEntry* FindParam(const std::vector<ParamEntry>& params, const std::string& key, std::string* error);

// A number in the parameter's range (compared in single precision, as the parameter's info and
// the value sent both are), or one of its display texts (exact, else ignoring case).
bool ResolveValue(Instance& instance, const ParamEntry& param, const std::string& text, Float32* value,
                  std::string* error);

// One line per parameter: index, name, range with its unit, default, display texts.
std::string ListParams(Instance& instance, const std::vector<ParamEntry>& params);
// One line per factory preset: number and name.
std::string ListPresets(const std::vector<std::string>& names);

}  // namespace orvhost
