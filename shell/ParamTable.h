// The instrument's 27 parameters, declared once as data: the constructor declares them from
// this table, the presets take their initial values from it, and the renderer's tools and the
// panel find a parameter by its name here. Constant data only; safe on every thread.
#pragma once

#include <cstring>

#include "engine/Numbers.h"
#include "iplug/IParam.h"
#include "shell/OrvaxIds.h"

struct ParamSpec
{
  int index;                // position in the plug-in's parameter list
  const char* name;         // the name hosts and the panel show
  IParam::EParamType kind;  // kTypeBool, kTypeInt or kTypeDouble
  double initial;
  double minimum;
  double maximum;
  double step;           // 1 for the int and bool kinds
  const char* unit;      // unit label, "" for none
  const char* zeroText;  // display text of the value 0, or null; the panel list sets it
};

// clang-format off
inline constexpr ParamSpec kParamTable[kNumParams] = {
  //  index               name       kind                initial min    max   step   unit    zero
  {kDrawbar16Param,     "16'",     IParam::kTypeInt,     8.0,   0.0,   8.0,  1.0,   "",     nullptr},
  {kDrawbar8Param,      "8'",      IParam::kTypeInt,     8.0,   0.0,   8.0,  1.0,   "",     nullptr},
  {kDrawbar4Param,      "4'",      IParam::kTypeInt,     8.0,   0.0,   8.0,  1.0,   "",     nullptr},
  {kDrawbarIVParam,     "IV",      IParam::kTypeInt,     8.0,   0.0,   8.0,  1.0,   "",     nullptr},
  {kDrawbarTildeParam,  "~",       IParam::kTypeInt,     8.0,   0.0,   8.0,  1.0,   "",     nullptr},
  {kDrawbarMParam,      "M",       IParam::kTypeInt,     8.0,   0.0,   8.0,  1.0,   "",     nullptr},
  {kVibratoParam,       "Vibrato", IParam::kTypeBool,    0.0,   0.0,   1.0,  1.0,   "",     nullptr},
  {kSpeedParam,         "Speed",   IParam::kTypeDouble,  6.93,  kMinVibSpeed, 8.7, 0.01, "Hz", nullptr},
  {kDepthParam,         "Depth",   IParam::kTypeDouble, 21.45,  7.9,  35.0,  0.01,  "cent", nullptr},
  {kVolumeParam,        "Volume",  IParam::kTypeDouble, -6.0, -36.0,  24.0,  0.1,   "dB",   nullptr},
  {kSwellParam,         "Swell",   IParam::kTypeDouble,  1.0,   0.0,   1.0,  0.001, "",     nullptr},
  {kTuneCParam + 0,     "C",       IParam::kTypeDouble,  0.0, -50.0,  50.0,  0.1,   "cent", nullptr},
  {kTuneCParam + 1,     "C#",      IParam::kTypeDouble,  0.0, -50.0,  50.0,  0.1,   "cent", nullptr},
  {kTuneCParam + 2,     "D",       IParam::kTypeDouble,  0.0, -50.0,  50.0,  0.1,   "cent", nullptr},
  {kTuneCParam + 3,     "D#",      IParam::kTypeDouble,  0.0, -50.0,  50.0,  0.1,   "cent", nullptr},
  {kTuneCParam + 4,     "E",       IParam::kTypeDouble,  0.0, -50.0,  50.0,  0.1,   "cent", nullptr},
  {kTuneCParam + 5,     "F",       IParam::kTypeDouble,  0.0, -50.0,  50.0,  0.1,   "cent", nullptr},
  {kTuneCParam + 6,     "F#",      IParam::kTypeDouble,  0.0, -50.0,  50.0,  0.1,   "cent", nullptr},
  {kTuneCParam + 7,     "G",       IParam::kTypeDouble,  0.0, -50.0,  50.0,  0.1,   "cent", nullptr},
  {kTuneCParam + 8,     "G#",      IParam::kTypeDouble,  0.0, -50.0,  50.0,  0.1,   "cent", nullptr},
  {kTuneCParam + 9,     "A",       IParam::kTypeDouble,  0.0, -50.0,  50.0,  0.1,   "cent", nullptr},
  {kTuneCParam + 10,    "A#",      IParam::kTypeDouble,  0.0, -50.0,  50.0,  0.1,   "cent", nullptr},
  {kTuneCParam + 11,    "B",       IParam::kTypeDouble,  0.0, -50.0,  50.0,  0.1,   "cent", nullptr},
  {kQCParam,            "QC",      IParam::kTypeBool,    1.0,   0.0,   1.0,  1.0,   "",     nullptr},
  {kAttackParam,        "Attack",  IParam::kTypeDouble, 11.0,   0.0,  50.0,  0.01,  "ms",   nullptr},
  {kReleaseParam,       "Release", IParam::kTypeDouble, 11.0,   0.0,  50.0,  0.01,  "ms",   nullptr},
  {kChannelParam,       "Channel", IParam::kTypeInt,     0.0,   0.0,  16.0,  1.0,   "",     "Any"},
};
// clang-format on

// The constructor declares the parameters in this order. Volume comes after Swell, and the
// initial output gain is set right after Volume (kGainNowAfter): the order the instrument has
// always declared them in, kept so that construction is reproducible step by step.
inline constexpr int kParamDeclareOrder[kNumParams] = {
    kDrawbar16Param, kDrawbar8Param,  kDrawbar4Param,  kDrawbarIVParam,  kDrawbarTildeParam, kDrawbarMParam,
    kVibratoParam,   kSpeedParam,     kDepthParam,     kSwellParam,      kVolumeParam,       kTuneCParam + 0,
    kTuneCParam + 1, kTuneCParam + 2, kTuneCParam + 3, kTuneCParam + 4,  kTuneCParam + 5,    kTuneCParam + 6,
    kTuneCParam + 7, kTuneCParam + 8, kTuneCParam + 9, kTuneCParam + 10, kTuneCParam + 11,   kQCParam,
    kAttackParam,    kReleaseParam,   kChannelParam};
inline constexpr int kGainNowAfter = kVolumeParam;

// The index of the parameter with this name, or -1.
inline int FindParam(const char* name)
{
  if (!name) return -1;
  for (const ParamSpec& entry : kParamTable)
    if (std::strcmp(entry.name, name) == 0) return entry.index;
  return -1;
}

namespace param_table_check
{
constexpr bool RowsInIndexOrder()
{
  for (int i = 0; i < kNumParams; ++i)
    if (kParamTable[i].index != i) return false;
  return true;
}
constexpr bool DeclaresEachOnce()
{
  for (int i = 0; i < kNumParams; ++i)
  {
    int seen = 0;
    for (int order : kParamDeclareOrder) seen += order == i ? 1 : 0;
    if (seen != 1) return false;
  }
  return true;
}
static_assert(RowsInIndexOrder(), "the table's rows must follow the parameter indices");
static_assert(DeclaresEachOnce(), "every parameter is declared exactly once");
}  // namespace param_table_check
