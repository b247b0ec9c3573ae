// Parameters by index or name, values by number or display text, and the two listings. The
// display texts are found by asking the organ for the text of every step of the parameter's
// range (a few hundred steps at most for the parameters that have texts).
#include "host/ParamLookup.h"

#include <cctype>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <utility>

#include "host/UnitOptions.h"

namespace orvhost
{

namespace
{

// Resolves the text a user types to a parameter and a value, and prints the tables to choose from.
// ReadParams fills the table that the other functions take; FindParam returns a pointer into it,
// so the table must stay alive and unchanged while that pointer is used. StepTexts is the shared
// source of display texts: ResolveValue searches all of them, while ListParams shows those that
// DisplayTexts keeps.
constexpr double kMaxValueSteps = 100000.0;

// Compares byte by byte. The casts are needed because tolower is undefined for negative char
// values.
bool EqualsIgnoringCase(const std::string& a, const std::string& b)
{
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i]))) return false;
  return true;
}

std::string Number(double value)
{
  char text[32];
  std::snprintf(text, sizeof text, "%g", value);
  return text;
}

std::string AllNames(const std::vector<ParamEntry>& params)
{
  std::string names;
  for (const ParamEntry& entry : params) names += (names.empty() ? "" : ", ") + entry.name;
  return names;
}

// The text the organ shows at every step of the parameter's range, when it has display texts.
std::vector<std::pair<Float32, std::string>> StepTexts(Instance& instance, const ParamEntry& param)
{
  std::vector<std::pair<Float32, std::string>> texts;
  const AudioUnitParameterInfo& info = param.info;
  if (!(info.flags & kAUParamFlag_HasValueNames)) return texts;
  // A step of 0 or less counts as 1, which also avoids dividing by zero.
  const double step = info.step > 0.0f ? info.step : 1.0;
  const double span = static_cast<double>(info.maxValue) - info.minValue;
  // Written as a negation so that a NaN span is refused along with a negative one or too many
  // steps.
  if (!(span >= 0.0 && span / step < kMaxValueSteps)) return texts;
  // Rounded, not truncated: a range of 0 to 1 in single-precision steps of 0.1 divides to just
  // under 10, and truncating would lose the last position.
  const long positions = std::lround(span / step);
  for (long i = 0; i <= positions; ++i)
  {
    const Float32 value = static_cast<Float32>(info.minValue + i * step);
    std::string text;
    // A step whose text cannot be had is left out without failing the rest.
    if (instance.GetParameterValueName(param.id, value, &text) == noErr) texts.emplace_back(value, text);
  }
  return texts;
}

// The texts that are words rather than the number itself ("Any" for 0, "off" and "on").
std::vector<std::pair<Float32, std::string>> DisplayTexts(Instance& instance, const ParamEntry& param)
{
  std::vector<std::pair<Float32, std::string>> words;
  const double halfStep = (param.info.step > 0.0f ? param.info.step : 1.0) / 2.0;
  for (const auto& [value, text] : StepTexts(instance, param))
  {
    double number = 0.0;
    // With a step of 1, the text "8" at value 8 is dropped as the number itself, while "16" at
    // value 2 is kept, being 14 away.
    if (!ParseDouble(text, &number) || std::fabs(number - value) > halfStep) words.emplace_back(value, text);
  }
  return words;
}

}  // namespace

// On failure the table keeps the entries read before the failing call.
OSStatus ReadParams(Instance& instance, std::vector<ParamEntry>* params)
{
  params->clear();
  std::vector<UInt32> ids;
  OSStatus status = instance.GetParameterList(&ids);
  if (status != noErr) return status;
  for (UInt32 id : ids)
  {
    ParamEntry entry{id, {}, {}};
    if ((status = instance.GetParameterInfo(id, &entry.info)) != noErr) return status;
    // The length is bounded because a name may fill its array without a terminator.
    entry.name.assign(entry.info.name, strnlen(entry.info.name, sizeof entry.info.name));
    params->push_back(entry);
  }
  return noErr;
}

const ParamEntry* FindParam(const std::vector<ParamEntry>& params, const std::string& key, std::string* error)
{
  bool digits = !key.empty();
  for (char c : key) digits = digits && c >= '0' && c <= '9';
  // A key of digits alone is an index and is not tried as a name. It is matched against the id,
  // not the position in the table.
  if (digits)
  {
    long index = -1;
    if (ParseLong(key, &index))
      for (const ParamEntry& entry : params)
        if (static_cast<long>(entry.id) == index) return &entry;
    *error = "no parameter with index " + key + " (0 to " + std::to_string(params.size() - 1) + ")";
    return nullptr;
  }
  for (const ParamEntry& entry : params)
    if (entry.name == key) return &entry;
  const ParamEntry* found = nullptr;
  for (const ParamEntry& entry : params)
    if (EqualsIgnoringCase(entry.name, key))
    {
      // A second match that differs only in case is refused rather than settled by table order.
      if (found)
      {
        *error = "parameter name \"" + key + "\" is ambiguous";
        return nullptr;
      }
      found = &entry;
    }
  if (!found) *error = "no parameter named \"" + key + "\"; the names are " + AllNames(params);
  return found;
}

bool ResolveValue(Instance& instance, const ParamEntry& param, const std::string& text, Float32* value,
                  std::string* error)
{
  const AudioUnitParameterInfo& info = param.info;
  double number = 0.0;
  // A number wins over a display text: "16" means the value 16 even if some step is shown as "16".
  if (ParseDouble(text, &number))
  {
    // Narrowed before the comparison: 0.1 as a double lies below a minimum stored as a Float32
    // 0.1, but equals it once narrowed.
    const Float32 stored = static_cast<Float32>(number);
    if (!(stored >= info.minValue && stored <= info.maxValue))
    {
      *error = "value " + text + " out of range " + Number(info.minValue) + " to " + Number(info.maxValue) +
               " for parameter \"" + param.name + "\"";
      return false;
    }
    *value = stored;
    return true;
  }
  const std::vector<std::pair<Float32, std::string>> texts = StepTexts(instance, param);
  // The exact pass covers all steps before case is ignored, and within a pass the lowest step
  // wins.
  for (int pass = 0; pass < 2; ++pass)
    for (const auto& [candidate, name] : texts)
      if (pass == 0 ? name == text : EqualsIgnoringCase(name, text))
      {
        *value = candidate;
        return true;
      }
  *error = "\"" + text + "\" is neither a number nor a display text of parameter \"" + param.name + "\"";
  return false;
}

std::string ListParams(Instance& instance, const std::vector<ParamEntry>& params)
{
  std::string list;
  for (const ParamEntry& param : params)
  {
    const AudioUnitParameterInfo& info = param.info;
    const std::string unit(info.unitName, strnlen(info.unitName, sizeof info.unitName));
    const std::vector<std::pair<Float32, std::string>> words = DisplayTexts(instance, param);
    std::string range = Number(info.minValue) + " to " + Number(info.maxValue) + (unit.empty() ? "" : " " + unit);
    std::string defaultText = Number(info.defaultValue);
    std::string texts;
    for (const auto& [value, word] : words)
    {
      texts += (texts.empty() ? "  display texts: " : ", ") + Number(value) + " \"" + word + "\"";
      // The default gets its word only when it equals a step's value exactly.
      if (value == info.defaultValue) defaultText += " (" + word + ")";
    }
    char line[256];
    // snprintf cuts the fixed columns at 255 characters; the display texts are added outside the
    // buffer and can be any length.
    std::snprintf(line, sizeof line, "%3u  %-8s %-20s default %s", static_cast<unsigned>(param.id), param.name.c_str(),
                  range.c_str(), defaultText.c_str());
    list += line + texts + "\n";
  }
  return list;
}

std::string ListPresets(const std::vector<std::string>& names)
{
  std::string list;
  for (size_t i = 0; i < names.size(); ++i)
  {
    // Holds the number alone; the name is appended to the string, so its length does not matter.
    char line[64];
    std::snprintf(line, sizeof line, "%3zu  ", i);
    list += line + names[i] + "\n";
  }
  return list;
}

}  // namespace orvhost
