// The 32 factory presets: "Default" and 31 drawbar registrations. Stored once by the
// constructor, right after the parameters, on the thread that opens the component.
#include "shell/Orvax.h"

namespace
{

constexpr int kNumRegistrations = kNumPresets - 1;

// Slots 1..31. Each name is the six drawbar positions 16', 8', 4', IV, "~", "M" with a space
// after the fourth; the preset sets exactly those drawbars, every other parameter keeps its
// initial value.
// clang-format off
constexpr const char* kRegistrations[kNumRegistrations] = {
  "8808 88", "5080 88", "0800 80", "0821 80", "8001 08", "8003 08", "8020 08", "4884 80",  //  1..8
  "4804 88", "8008 80", "8008 88", "0880 80", "0880 88", "2468 88", "8088 88", "8888 88",  //  9..16
  "8642 80", "8080 88", "8000 80", "8408 85", "8885 85", "8585 85", "8585 83", "8685 46",  // 17..24
  "8085 80", "8682 82", "0783 65", "8783 65", "8080 81", "8080 84", "8086 82",             // 25..31
};
// clang-format on

// Where the digit of drawbar i stands in a registration's name.
constexpr int kDigitPos[kNumDrawbars] = {0, 1, 2, 3, 5, 6};

constexpr bool IsRegistrationName(const char* name)
{
  for (int i = 0; i < kNumDrawbars; ++i)
    if (name[kDigitPos[i]] < '0' || name[kDigitPos[i]] > '8') return false;
  return name[4] == ' ' && name[7] == '\0';
}

constexpr bool AllRegistrationNamesValid()
{
  for (const char* name : kRegistrations)
    if (!IsRegistrationName(name)) return false;
  return true;
}
static_assert(AllRegistrationNamesValid(), "a registration is six drawbar digits 0..8, \"dddd dd\"");

int DrawbarDigit(const char* name, int drawbar) { return name[kDigitPos[drawbar]] - '0'; }

}  // namespace

void Orvax::MakePresets()
{
  MakeDefaultPreset(nullptr, 1);
  for (const char* name : kRegistrations)
    MakePresetFromNamedParams(name, kNumDrawbars,  //
                              kDrawbar16Param, DrawbarDigit(name, 0), kDrawbar8Param, DrawbarDigit(name, 1),
                              kDrawbar4Param, DrawbarDigit(name, 2), kDrawbarIVParam, DrawbarDigit(name, 3),
                              kDrawbarTildeParam, DrawbarDigit(name, 4), kDrawbarMParam, DrawbarDigit(name, 5));
}
