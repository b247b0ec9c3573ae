// The 27 parameters as declared, what each value derives in the engine, tuning before tables,
// before audio and while audio runs with "QC" on and off, and the clamping of every value that
// reaches a parameter from outside.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "host/Host.h"
#include "shell/ParamTable.h"
#include "tests/ParamTestKit.h"

namespace
{

using namespace param_test;

// NaN stands in these tables as an input, not as an expected result. NaN compares unequal even to
// itself, so an EXPECT_EQ against it would fail whatever the code returned.
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

// One row per parameter, shared by the two declaration tests: one reads the IParam objects
// directly, the other goes through the host interface. A changed declaration therefore has to be
// changed here once, and both views are then held to it.
struct DeclCase
{
  int index;
  const char* name;
  // Also decides which unit flags the host test expects: kTypeBool the boolean flag, kTypeInt the
  // integer flag, kTypeDouble neither.
  IParam::EParamType kind;
  // The initial value serves as both the default and the current value, which holds because the
  // tests read a plug or an instance that has been initialised but not yet changed.
  double initial, minimum, maximum, step;
  const char* unit;
  const char* display;  // the initial value as a host shows it
  // Digits after the decimal point in the display text. It goes with the step: 0.1 gives 1
  // ("-6.0"), 0.01 gives 2 ("6.93") and 0.001 gives 3 ("1.000"); whole-number and switch
  // parameters have 0.
  int precision;
};

// The numbers are compared exactly with the doubles the parameters hold, so they must be written
// as the same decimal values as in the declarations. Rows are looked up by their index field, not
// by their place in the table.
const DeclCase kDeclCases[] = {
    {0, "16'", IParam::kTypeInt, 8, 0, 8, 1, "", "8", 0},
    {1, "8'", IParam::kTypeInt, 8, 0, 8, 1, "", "8", 0},
    {2, "4'", IParam::kTypeInt, 8, 0, 8, 1, "", "8", 0},
    {3, "IV", IParam::kTypeInt, 8, 0, 8, 1, "", "8", 0},
    {4, "~", IParam::kTypeInt, 8, 0, 8, 1, "", "8", 0},
    {5, "M", IParam::kTypeInt, 8, 0, 8, 1, "", "8", 0},
    {6, "Vibrato", IParam::kTypeBool, 0, 0, 1, 1, "", "off", 0},
    {7, "Speed", IParam::kTypeDouble, 6.93, 5.15, 8.7, 0.01, "Hz", "6.93", 2},
    {8, "Depth", IParam::kTypeDouble, 21.45, 7.9, 35.0, 0.01, "cent", "21.45", 2},
    {9, "Volume", IParam::kTypeDouble, -6.0, -36.0, 24.0, 0.1, "dB", "-6.0", 1},
    {10, "Swell", IParam::kTypeDouble, 1.0, 0.0, 1.0, 0.001, "", "1.000", 3},
    {11, "C", IParam::kTypeDouble, 0, -50, 50, 0.1, "cent", "0.0", 1},
    {12, "C#", IParam::kTypeDouble, 0, -50, 50, 0.1, "cent", "0.0", 1},
    {13, "D", IParam::kTypeDouble, 0, -50, 50, 0.1, "cent", "0.0", 1},
    {14, "D#", IParam::kTypeDouble, 0, -50, 50, 0.1, "cent", "0.0", 1},
    {15, "E", IParam::kTypeDouble, 0, -50, 50, 0.1, "cent", "0.0", 1},
    {16, "F", IParam::kTypeDouble, 0, -50, 50, 0.1, "cent", "0.0", 1},
    {17, "F#", IParam::kTypeDouble, 0, -50, 50, 0.1, "cent", "0.0", 1},
    {18, "G", IParam::kTypeDouble, 0, -50, 50, 0.1, "cent", "0.0", 1},
    {19, "G#", IParam::kTypeDouble, 0, -50, 50, 0.1, "cent", "0.0", 1},
    {20, "A", IParam::kTypeDouble, 0, -50, 50, 0.1, "cent", "0.0", 1},
    {21, "A#", IParam::kTypeDouble, 0, -50, 50, 0.1, "cent", "0.0", 1},
    {22, "B", IParam::kTypeDouble, 0, -50, 50, 0.1, "cent", "0.0", 1},
    {23, "QC", IParam::kTypeBool, 1, 0, 1, 1, "", "on", 0},
    {24, "Attack", IParam::kTypeDouble, 11.0, 0.0, 50.0, 0.01, "ms", "11.00", 2},
    {25, "Release", IParam::kTypeDouble, 11.0, 0.0, 50.0, 0.01, "ms", "11.00", 2},
    {26, "Channel", IParam::kTypeInt, 0, 0, 16, 1, "", "Any", 0},
};

// The initialise pass applies the parameters to the engine but must leave their stored values
// alone, which is why Value() can still be compared with the initial value here.
TEST(Parameters, DeclarationsAsTheParamsHoldThem)
{
  auto plug = NewInitializedPlug();
  ASSERT_EQ(plug->NParams(), kNumParams);
  for (const DeclCase& c : kDeclCases)
  {
    // Names the row in a failure message. The EXPECT checks below all sit in one loop, so without
    // it a failure would not tell which parameter was wrong.
    SCOPED_TRACE(c.name);
    const IParam* p = plug->GetParam(c.index);
    ASSERT_NE(p, nullptr);
    EXPECT_STREQ(p->GetNameForHost(), c.name);
    EXPECT_EQ(p->Type(), c.kind);
    EXPECT_EQ(p->Value(), c.initial);
    EXPECT_EQ(p->GetDefault(), c.initial);
    EXPECT_EQ(p->GetMin(), c.minimum);
    EXPECT_EQ(p->GetMax(), c.maximum);
    EXPECT_EQ(p->GetStep(), c.step);
    EXPECT_STREQ(p->GetLabelForHost(), c.unit);
    EXPECT_EQ(p->GetPrecision(), c.precision);
    char text[64];
    // Without a value argument the text is made from the current value, which is still the initial
    // one.
    p->GetDisplayForHost(text, sizeof text);
    EXPECT_STREQ(text, c.display);
    // Looking up the name must lead back to the same index. This also proves the names unique
    // across the table, since two rows with one name could not both get their own index.
    EXPECT_EQ(FindParam(c.name), c.index);
  }
  // An unknown name and a null name both give -1 rather than a valid index, so a caller can tell
  // them from parameter 0.
  EXPECT_EQ(FindParam("Chorus"), -1);
  EXPECT_EQ(FindParam(nullptr), -1);
}

// The same declarations as a host reads them, through the component entry.
TEST(Parameters, DeclarationsAsTheHostReadsThem)
{
  std::string error;
  // The bundle is declared before the instance opened from it. Locals are destroyed in reverse
  // order, so the instance goes first and the bundle outlives it.
  auto bundle = orvhost::Bundle::Open(orvhost::DefaultBundlePath(), &error);
  ASSERT_TRUE(bundle) << error;
  auto instance = orvhost::Instance::Open(*bundle);
  ASSERT_TRUE(instance);
  ASSERT_EQ(instance->Initialize(), noErr);

  std::vector<UInt32> ids;
  ASSERT_EQ(instance->GetParameterList(&ids), noErr);
  ASSERT_EQ(ids.size(), static_cast<size_t>(kNumParams));
  for (const DeclCase& c : kDeclCases)
  {
    SCOPED_TRACE(c.name);
    // Cleared for each parameter, so a field the call does not fill reads as zero or empty and
    // cannot carry over from the previous row.
    AudioUnitParameterInfo info{};
    ASSERT_EQ(instance->GetParameterInfo(c.index, &info), noErr);
    EXPECT_STREQ(info.name, c.name);
    EXPECT_STREQ(info.unitName, c.unit);
    // The host interface carries Float32. The expected doubles are narrowed in the same way,
    // because a value such as 8.7 or 5.15 is not the same number in the two types and a direct
    // comparison would fail.
    EXPECT_EQ(info.minValue, static_cast<Float32>(c.minimum));
    EXPECT_EQ(info.maxValue, static_cast<Float32>(c.maximum));
    EXPECT_EQ(info.defaultValue, static_cast<Float32>(c.initial));
    EXPECT_EQ(info.step, static_cast<Float32>(c.step));
    EXPECT_EQ(info.displayPrecision, static_cast<UInt32>(c.precision));
    EXPECT_EQ((info.flags & kAUParamFlag_IsBoolean) != 0, c.kind == IParam::kTypeBool);
    EXPECT_EQ((info.flags & kAUParamFlag_IsInteger) != 0, c.kind == IParam::kTypeInt);
    // Switches have the texts "off" and "on", and Channel has "Any" for 0. The drawbars are whole
    // numbers too but have no names, so the integer flag alone does not imply value names.
    const bool hasTexts = c.kind == IParam::kTypeBool || c.index == kChannelParam;
    EXPECT_EQ((info.flags & kAUParamFlag_HasValueNames) != 0, hasTexts);

    // Lies below every minimum in the table, so a call that reports noErr without writing a value
    // is caught.
    Float32 value = -999.0f;
    ASSERT_EQ(instance->GetParameter(c.index, &value), noErr);
    EXPECT_EQ(value, static_cast<Float32>(c.initial));
    std::string text;
    // The value to be named is passed in, so the text need not belong to the value currently
    // stored.
    ASSERT_EQ(instance->GetParameterValueName(c.index, static_cast<Float32>(c.initial), &text), noErr);
    EXPECT_EQ(text, c.display);
  }
  std::string text;
  // Vibrato is still 0 at this point, yet asking about 1 must give "on". Channel 12 then shows
  // that values without a name of their own are printed as plain numbers.
  ASSERT_EQ(instance->GetParameterValueName(kVibratoParam, 1.0f, &text), noErr);
  EXPECT_EQ(text, "on");
  ASSERT_EQ(instance->GetParameterValueName(kChannelParam, 12.0f, &text), noErr);
  EXPECT_EQ(text, "12");
}

// A host's wild values are stored clamped; NaN counts as the minimum.
TEST(Parameters, HostValuesAreClamped)
{
  std::string error;
  auto bundle = orvhost::Bundle::Open(orvhost::DefaultBundlePath(), &error);
  ASSERT_TRUE(bundle) << error;
  auto instance = orvhost::Instance::Open(*bundle);
  ASSERT_TRUE(instance);
  ASSERT_EQ(instance->Initialize(), noErr);
  // Volume is first driven to 24, so the following NaN must really store -36 and cannot pass by
  // leaving the old value. The 4.4 for a drawbar is inside 0 to 8 and comes back unrounded:
  // clamping limits the range but does not force whole numbers.
  const struct
  {
    int paramIdx;
    Float32 set;
    Float32 got;
  } cases[] = {
      {kVolumeParam, 100.0f, 24.0f},    {kVolumeParam, std::numeric_limits<Float32>::quiet_NaN(), -36.0f},
      {kTuneCParam + 5, 900.0f, 50.0f}, {kDrawbar8Param, 4.4f, 4.4f},
      {kChannelParam, -3.0f, 0.0f},     {kSwellParam, std::numeric_limits<Float32>::infinity(), 1.0f},
  };
  for (const auto& c : cases)
  {
    SCOPED_TRACE(testing::Message() << "param " << c.paramIdx << " set " << c.set);
    // The status is not examined here; the value read back decides whether the set was handled
    // correctly.
    instance->SetParameter(c.paramIdx, c.set);
    Float32 value = -999.0f;
    ASSERT_EQ(instance->GetParameter(c.paramIdx, &value), noErr);
    EXPECT_EQ(value, c.got);
  }
}

// The value is handed to the formatting call and not stored, so the rows do not depend on each
// other or on their order.
struct DisplayCase
{
  int paramIdx;
  double value;
  const char* text;
};

// Clamping comes before formatting: Channel 99 shows as "16" and a NaN volume as the minimum,
// "-36.0". Rounding follows the precision, so -35.96 with one decimal also becomes "-36.0".
const DisplayCase kDisplayCases[] = {
    {kVibratoParam, 0, "off"},   {kVibratoParam, 1, "on"},    {kQCParam, 0, "off"},
    {kChannelParam, 0, "Any"},   {kChannelParam, 1, "1"},     {kChannelParam, 16, "16"},
    {kDrawbar4Param, 3, "3"},    {kVolumeParam, 24, "24.0"},  {kVolumeParam, -35.96, "-36.0"},
    {kSwellParam, 0.5, "0.500"}, {kSpeedParam, 5.15, "5.15"}, {kTuneCParam + 3, -50, "-50.0"},
    {kAttackParam, 0, "0.00"},   {kChannelParam, 99, "16"},   {kVolumeParam, kNaN, "-36.0"},
};

TEST(Parameters, DisplayTextsAsHostsShowThem)
{
  auto plug = NewInitializedPlug();
  for (const DisplayCase& c : kDisplayCases)
  {
    SCOPED_TRACE(testing::Message() << "param " << c.paramIdx << " value " << c.value);
    char text[64];
    // The false says that the value is in the parameter's own units and not normalised to 0..1; 24
    // therefore means 24 dB.
    plug->GetParam(c.paramIdx)->GetDisplayForHost(c.value, false, text, sizeof text);
    EXPECT_STREQ(text, c.text);
  }
}

TEST(Parameters, ConstructionAndInitialisePass)
{
  // Made directly by the factory, because NewInitializedPlug would already have run the initialise
  // pass and hidden the construction values.
  PlugPtr plug(static_cast<Orvax*>(MakePlug()));
  // Before the host initialises: the construction values.
  EXPECT_EQ(plug->mVibSpeed, 8.7);
  // Corresponds to 5.15 / 8.7 * 7.9 / 1200: the smallest Depth at the highest Speed. The
  // initialise pass must replace it with the value from the declared defaults.
  EXPECT_EQ(plug->mVibDepth, 0.0038970306513409973);
  // Already the level that the declared defaults give, so the initialise pass leaves the gain
  // where it was.
  EXPECT_EQ(plug->mGainNow, 0.050118723362727914);
  EXPECT_EQ(plug->mMidiCh, 16);
  EXPECT_EQ(plug->mTune[0], 1.0);

  {
    WDL_MutexLock lock(&plug->mMutex);
    plug->OnParamReset();
  }
  for (int i = 0; i < kNumDrawbars; ++i)
  {
    EXPECT_EQ(plug->mDrawbarPos[i], 8);
    EXPECT_EQ(plug->mDrawbarGain[i], 1.0);
  }
  EXPECT_FALSE(plug->mVibrato);
  EXPECT_EQ(plug->mVibSpeed, 6.93);
  // 5.15 / 6.93 * 21.45 / 1200, about 0.01328. The depth is kept in octaves, scaled down as the
  // speed rises above its minimum of 5.15.
  EXPECT_EQ(plug->mVibDepth, 0.01328373015873016);
  EXPECT_EQ(plug->mVolume, 0.5011872336272791);
  EXPECT_EQ(plug->mSwell, 1.0);
  EXPECT_EQ(plug->mOutGain, 0.050118723362727914);
  // Nothing is sounding yet, so the current gain equals its target without a glide.
  EXPECT_EQ(plug->mGainNow, plug->mOutGain);
  for (int s = 0; s < kNumSemitones; ++s)
  {
    EXPECT_EQ(plug->mTune[s], 1.0);
    EXPECT_EQ(plug->mTuneCents[s], 0.0);
  }
  EXPECT_TRUE(plug->mQC);
  // 11 ms held in seconds. The base is a twelfth of it (0.011 / 12) and the span a quarter (0.011
  // / 4 = 0.00275); release follows the same rule.
  EXPECT_EQ(plug->mAttack, 0.011);
  EXPECT_EQ(plug->mRelease, 0.011);
  EXPECT_EQ(plug->mAttackBase, 0.0009166666666666666);
  EXPECT_EQ(plug->mReleaseBase, 0.0009166666666666666);
  EXPECT_EQ(plug->mAttackSpan, 0.00275);
  EXPECT_EQ(plug->mReleaseSpan, 0.00275);
  EXPECT_EQ(plug->mMidiCh, 16);
  // Volume -6 dB lies halfway through -36..24, and 0.5 * 127 = 63.5 rounds to 64. The 255 in the
  // fine byte cannot be a 7-bit value and marks that no fine byte has arrived.
  EXPECT_EQ(plug->mVolMsb, 64);
  EXPECT_EQ(plug->mVolLsb, 255);
  EXPECT_EQ(plug->mSwellMsb, 127);
  EXPECT_EQ(plug->mSwellLsb, 255);
  // Initialising derives values only. The tables wait for Reset, and no worker thread exists until
  // a renewal needs one.
  EXPECT_FALSE(plug->mTablesValid);
  EXPECT_EQ(plug->mRenewThread, nullptr);
}

// ---- derived engine state, one parameter change (or a few) at a time --------------------------

struct Setting
{
  int paramIdx;
  double value;
};

using Reader = double (*)(const Orvax&);

// A row applies its settings in order to a fresh plug, then compares one engine field, fetched by
// the reader, with the expected number.
struct DeriveCase
{
  const char* what;
  // Several entries are needed where the final value equals the initial one. Vibrato goes to 1
  // before 0, and Channel to 5 before 0, so that the last step is a real change.
  std::vector<Setting> settings;
  Reader read;
  double expected;
  bool fineBytesReceived = false;  // a fine controller byte has arrived: 14-bit mode
};

// The readers bring fields of different types to one signature so that a table row can hold a
// plain function pointer. Bools and small integers convert to double exactly, so they can still be
// compared for equality.
double DrawbarGain0(const Orvax& o) { return o.mDrawbarGain[0]; }
double DrawbarPos0(const Orvax& o) { return o.mDrawbarPos[0]; }
double DrawbarGain5(const Orvax& o) { return o.mDrawbarGain[5]; }
double Vibrato(const Orvax& o) { return o.mVibrato; }
double VibSpeed(const Orvax& o) { return o.mVibSpeed; }
// Depends on two parameters, so a change of either must recompute it from the stored value of the
// other. The rows therefore set Speed alone, and both in either order.
double VibDepth(const Orvax& o) { return o.mVibDepth; }
double Volume(const Orvax& o) { return o.mVolume; }
double Swell(const Orvax& o) { return o.mSwell; }
// Combines Volume and Swell with a fixed 20 dB reduction: +24 dB at full swell gives about
// 10^(4/20) = 1.585. Swell 0 takes off a further 80 dB and does not reach zero, so -6 dB ends at
// about 5.0e-06.
double OutGain(const Orvax& o) { return o.mOutGain; }
double GainNow(const Orvax& o) { return o.mGainNow; }
// Coarse controller byte, kept in step with the parameter. In 7-bit mode it is the normalised
// value times 127, rounded: 0 dB is 36/60 = 0.6, and 76.2 becomes 76.
double VolMsb(const Orvax& o) { return o.mVolMsb; }
// Fine controller byte, used once one has arrived. The normalised value is then scaled by 16383
// and split: 0 dB gives 9829.8, rounded to 9830 = 76 * 128 + 102.
double VolLsb(const Orvax& o) { return o.mVolLsb; }
double SwellMsb(const Orvax& o) { return o.mSwellMsb; }
double SwellLsb(const Orvax& o) { return o.mSwellLsb; }
// Index 2 is D, parameter 13, counted from C at parameter 11. The field holds the frequency ratio
// 2^(cents / 1200), so +50 cents gives about 1.0293.
double TuneD(const Orvax& o) { return o.mTune[2]; }
double TuneCentsD(const Orvax& o) { return o.mTuneCents[2]; }
double QC(const Orvax& o) { return o.mQC; }
double Attack(const Orvax& o) { return o.mAttack; }
double AttackBase(const Orvax& o) { return o.mAttackBase; }
double AttackSpan(const Orvax& o) { return o.mAttackSpan; }
double Release(const Orvax& o) { return o.mRelease; }
double ReleaseBase(const Orvax& o) { return o.mReleaseBase; }
double ReleaseSpan(const Orvax& o) { return o.mReleaseSpan; }
// Zero-based channel: parameter 1 to 16 becomes 0 to 15. Parameter 0, "Any", becomes 16, a number
// no real channel has.
double MidiCh(const Orvax& o) { return o.mMidiCh; }

// Rows compare doubles exactly, so a formula in the expected column must keep the engine's order
// of operations; a regrouped but mathematically equal one may differ in the last bit. The drawbar
// gains come from a table, not a formula, as position 1 (0.05109424) and position 5 (0.30718288)
// show.
const DeriveCase kDeriveCases[] = {
    {"drawbar 8", {{0, 8}}, DrawbarGain0, 1.0},
    {"drawbar 1", {{0, 1}}, DrawbarGain0, 0.05109424},
    {"drawbar 0", {{0, 0}}, DrawbarGain0, 0.0},
    {"drawbar 0 position", {{0, 0}}, DrawbarPos0, 0},
    {"drawbar M 5", {{5, 5}}, DrawbarGain5, 0.30718288},
    {"vibrato on", {{6, 1}}, Vibrato, 1},
    {"vibrato off", {{6, 1}, {6, 0}}, Vibrato, 0},
    {"speed", {{7, 5.15}}, VibSpeed, 5.15},
    {"depth at the lowest speed equals Depth in cents", {{7, 5.15}, {8, 35.0}}, VibDepth, 35.0 / 1200.0},
    {"depth from speed and depth", {{8, 7.9}, {7, 8.7}}, VibDepth, 0.0038970306513409973},
    {"speed change keeps depth", {{7, 8.7}}, VibDepth, 5.15 / 8.7 * 21.45 / 1200},
    {"volume 0 dB", {{9, 0}}, Volume, std::exp(0.0)},
    {"volume +24 dB", {{9, 24}}, Volume, std::exp(0.1151292546497 * 24)},
    {"swell 0 at -6 dB floors", {{10, 0}}, OutGain, 5.011872336272792e-06},
    {"swell 0.5 at 0 dB", {{9, 0}, {10, 0.5}}, OutGain, 0.028717458874925873},
    {"swell 1 at +24 dB", {{9, 24}}, OutGain, 1.5848931924610266},
    {"idle: the gain follows at once", {{9, 24}}, GainNow, 1.5848931924610266},
    {"swell value", {{10, 0.25}}, Swell, 0.25},
    {"7-bit volume -6 dB", {{9, -6}}, VolMsb, 64},
    {"7-bit volume 0 dB", {{9, 0}}, VolMsb, 76},
    {"7-bit volume keeps the fine byte unset", {{9, 0}}, VolLsb, 255},
    {"14-bit volume -6 dB coarse", {{9, -6}}, VolMsb, 64, true},
    {"14-bit volume -6 dB fine", {{9, -6}}, VolLsb, 0, true},
    {"14-bit volume 0 dB coarse", {{9, 0}}, VolMsb, 76, true},
    {"14-bit volume 0 dB fine", {{9, 0}}, VolLsb, 102, true},
    {"7-bit swell 1", {{10, 1}}, SwellMsb, 127},
    {"7-bit swell 0.5", {{10, 0.5}}, SwellMsb, 64},
    {"7-bit swell 0", {{10, 0}}, SwellMsb, 0},
    {"14-bit swell 0.5 coarse", {{10, 0.5}}, SwellMsb, 64, true},  // 8192
    {"14-bit swell 0.5 fine", {{10, 0.5}}, SwellLsb, 0, true},
    {"14-bit swell 0.3 coarse", {{10, 0.3}}, SwellMsb, 38, true},  // 4915 = 38 x 128 + 51
    {"14-bit swell 0.3 fine", {{10, 0.3}}, SwellLsb, 51, true},
    {"tuning +50 cents", {{13, 50}}, TuneD, 1.029302236643492},
    {"tuning -50 cents", {{13, -50}}, TuneD, 0.9715319411536059},
    {"tuning cents copy", {{13, -12.5}}, TuneCentsD, -12.5},
    {"QC off", {{23, 0}}, QC, 0},
    {"attack 0", {{24, 0}}, Attack, 0},
    {"attack 0 base", {{24, 0}}, AttackBase, 0},
    {"attack 0 span", {{24, 0}}, AttackSpan, 0},
    {"attack 11", {{24, 11}}, Attack, 0.011},
    {"attack 11 base", {{24, 11}}, AttackBase, 0.0009166666666666666},
    {"attack 11 span", {{24, 11}}, AttackSpan, 0.00275},
    {"attack 50", {{24, 50}}, Attack, 0.05},
    {"attack 50 base", {{24, 50}}, AttackBase, 0.004166666666666667},
    {"attack 50 span", {{24, 50}}, AttackSpan, 0.0125},
    {"release 0", {{25, 0}}, Release, 0},
    {"release 0 span", {{25, 0}}, ReleaseSpan, 0},
    {"release 50", {{25, 50}}, Release, 0.05},
    {"release 50 base", {{25, 50}}, ReleaseBase, 0.004166666666666667},
    {"release 50 span", {{25, 50}}, ReleaseSpan, 0.0125},
    {"release leaves attack", {{25, 50}}, Attack, 0.011},
    {"channel 0 is any", {{26, 5}, {26, 0}}, MidiCh, 16},
    {"channel 1", {{26, 1}}, MidiCh, 0},
    {"channel 16", {{26, 16}}, MidiCh, 15},
};

TEST(Parameters, DerivedEngineStatePerParameter)
{
  for (const DeriveCase& c : kDeriveCases)
  {
    SCOPED_TRACE(c.what);
    // A new plug for each row keeps the settings of earlier rows from leaking into this one.
    auto plug = NewInitializedPlug();
    // Replacing the 255 in both fine bytes puts the plug in 14-bit mode. This has to happen before
    // the settings are applied, since the parameter change itself decides how to split the value.
    if (c.fineBytesReceived)
    {
      plug->mVolLsb = 0;
      plug->mSwellLsb = 0;
    }
    for (const Setting& s : c.settings) SetParam(*plug, s.paramIdx, s.value);
    EXPECT_EQ(c.read(*plug), c.expected);
  }
}

TEST(Parameters, GainGlidesWhileNotesSound)
{
  auto plug = NewInitializedPlug();
  // Sets the state of sounding notes by hand. With mSilent true the same volume change moves
  // mGainNow at once, as the "idle" row of the derive table shows.
  plug->mSilent = false;
  SetParam(*plug, kVolumeParam, 24.0);
  EXPECT_EQ(plug->mOutGain, 1.5848931924610266);
  EXPECT_EQ(plug->mGainNow, 0.050118723362727914);  // the render loop glides toward it
}

// Goes through the nine positions by way of the parameter and checks three results that must
// agree: the returned position, the gain written through the pointer and the gain stored in the
// engine.
TEST(Parameters, DrawbarGainTableAndGuards)
{
  const double expected[kNumDrawbarPositions] = {0.0,        0.05109424, 0.06775344, 0.11869587, 0.19510953,
                                                 0.30718288, 0.47529292, 0.71472236, 1.0};
  auto plug = NewInitializedPlug();
  for (int pos = 0; pos < kNumDrawbarPositions; ++pos)
  {
    SetParam(*plug, kDrawbarIVParam, pos);
    // Starts at a value no position gives, so that position 0, whose gain is 0.0, still proves
    // that the pointer was written.
    double gain = -1.0;
    EXPECT_EQ(plug->SetDrawbarGain(kDrawbarIVParam, &gain), pos);
    EXPECT_EQ(gain, expected[pos]);
    EXPECT_EQ(plug->mDrawbarGain[3], expected[pos]);
  }
  double gain = -1.0;
  // An index below the drawbars gives position 0 and a written gain of 0. The index just past the
  // last drawbar is refused in the same way, and there a null gain pointer is accepted.
  EXPECT_EQ(plug->SetDrawbarGain(-1, &gain), 0);
  EXPECT_EQ(gain, 0.0);
  EXPECT_EQ(plug->SetDrawbarGain(kNumDrawbars, nullptr), 0);
}

TEST(Parameters, IndexOutsideTheListChangesNothing)
{
  auto plug = NewInitializedPlug();
  const double gain = plug->mOutGain;
  const uint8_t channel = plug->mMidiCh;
  // Just below the list, just past its end, and far beyond it.
  for (int idx : {-1, static_cast<int>(kNumParams), 1000})
  {
    WDL_MutexLock lock(&plug->mMutex);
    plug->OnParamChange(idx);
  }
  EXPECT_EQ(plug->mOutGain, gain);
  EXPECT_EQ(plug->mMidiCh, channel);
}

TEST(Parameters, SpeedAndDepthBeforeTheFirstResetLeaveTheVibratoTable)
{
  auto plug = NewInitializedPlug();
  const int len = plug->mVibLen;
  const double inc = plug->mVibInc;
  // Marker values. A restart of the table rebuild would set the position to 0 and clear the valid
  // flag, so finding both unchanged shows that none took place.
  plug->mVibPos = 17;
  plug->mVibTblValid = true;
  SetParam(*plug, kSpeedParam, 8.0);
  SetParam(*plug, kDepthParam, 30.0);
  EXPECT_EQ(plug->mVibSpeed, 8.0);
  // 5.15 / 8.0 * 30.0 / 1200.0 = 0.01609375: the derived values move even though the table does
  // not.
  EXPECT_EQ(plug->mVibDepth, 5.15 / 8.0 * 30.0 / 1200.0);
  EXPECT_EQ(plug->mVibLen, len);
  EXPECT_EQ(plug->mVibInc, inc);
  EXPECT_EQ(plug->mVibPos, 17);
  EXPECT_TRUE(plug->mVibTblValid);
}

// ---- clamping: whatever reaches a parameter stays inside its range -----------------------------

struct ClampCase
{
  int paramIdx;
  double raw;
  double stored;
};

// Infinities go to the nearer end and NaN to the minimum, also for switches and whole numbers.
// Values inside the range stay as they are, even 3.5 for a drawbar or 0.49 for Vibrato: Set limits
// but does not round.
const ClampCase kClampCases[] = {
    {kVolumeParam, 100.0, 24.0},    {kVolumeParam, -1e300, -36.0}, {kVolumeParam, kNaN, -36.0},
    {kVolumeParam, kInf, 24.0},     {kVolumeParam, -kInf, -36.0},  {kSwellParam, 1.5, 1.0},
    {kSwellParam, -0.1, 0.0},       {kTuneCParam, 1000.0, 50.0},   {kTuneBParam, -51.0, -50.0},
    {kTuneCParam + 4, kNaN, -50.0}, {kDrawbar16Param, -3.0, 0.0},  {kDrawbar8Param, 9.0, 8.0},
    {kDrawbar4Param, 3.5, 3.5},     {kDrawbarIVParam, 3.49, 3.49}, {kDrawbarMParam, kNaN, 0.0},
    {kVibratoParam, 0.5, 0.5},      {kVibratoParam, 0.49, 0.49},   {kVibratoParam, 7.0, 1.0},
    {kQCParam, -2.0, 0.0},          {kSpeedParam, 0.0, 5.15},      {kDepthParam, 99.0, 35.0},
    {kAttackParam, -5.0, 0.0},      {kReleaseParam, 1e9, 50.0},    {kChannelParam, 17.0, 16.0},
    {kChannelParam, -1.0, 0.0},     {kChannelParam, 2.5, 2.5},     {kChannelParam, kNaN, 0.0},
};

TEST(Parameters, StoredValuesAreClampedIntoTheRange)
{
  auto plug = NewInitializedPlug();
  for (const ClampCase& c : kClampCases)
  {
    SCOPED_TRACE(testing::Message() << "param " << c.paramIdx << " raw " << c.raw);
    IParam* p = plug->GetParam(c.paramIdx);
    // Only the parameter is set and OnParamChange is not called, so the engine plays no part.
    // Constrain must then give the same result for the raw value as the store did.
    p->Set(c.raw);
    EXPECT_EQ(p->Value(), c.stored);
    EXPECT_EQ(p->Constrain(c.raw), c.stored);
  }
}

// A real value stored in a whole-number parameter is kept; the engine truncates it.
TEST(Parameters, FractionalWholeNumberValuesAreTruncatedByTheEngine)
{
  auto plug = NewInitializedPlug();
  // 3.7 must give position 3, where rounding would give 4. Channel 1.7 becomes 1 and then
  // zero-based 0, where rounding would give 1.
  plug->GetParam(kDrawbar4Param)->Set(3.7);
  plug->OnParamChange(kDrawbar4Param);
  EXPECT_EQ(plug->mDrawbarPos[2], 3);
  plug->GetParam(kChannelParam)->Set(1.7);
  plug->OnParamChange(kChannelParam);
  EXPECT_EQ(plug->mMidiCh, 0);
  plug->GetParam(kVibratoParam)->Set(0.49);
  plug->OnParamChange(kVibratoParam);
  EXPECT_FALSE(plug->mVibrato);
}

struct NormalizedCase
{
  int paramIdx;
  double normalized;
  double stored;
};

// Unlike Set, the normalised path rounds whole numbers. On a 0..8 drawbar 0.0625 is 0.5 and
// becomes 1, while 0.0624 is 0.4992 and becomes 0. Volume 0.5 is -36 + 0.5 * 60 = -6.
const NormalizedCase kNormalizedCases[] = {
    {kVolumeParam, 1.5, 24.0},         {kVolumeParam, -0.5, -36.0},
    {kVolumeParam, kNaN, -36.0},       {kVolumeParam, kInf, 24.0},
    {kVolumeParam, 0.5, -6.0},         {kTuneCParam, 2.0, 50.0},
    {kDrawbar16Param, 0.0625, 1.0},    {kDrawbar16Param, 0.0624, 0.0},
    {kDrawbar16Param, 0.9375, 8.0},    {kChannelParam, 0.5 / 16.0, 1.0},
    {kChannelParam, 0.49 / 16.0, 0.0}, {kVibratoParam, 0.5, 1.0},
    {kVibratoParam, 0.4999, 0.0},      {kQCParam, -1.0, 0.0},
    {kSwellParam, 0.25, 0.25},
};

TEST(Parameters, NormalisedValuesAreClampedAndRounded)
{
  auto plug = NewInitializedPlug();
  for (const NormalizedCase& c : kNormalizedCases)
  {
    SCOPED_TRACE(testing::Message() << "param " << c.paramIdx << " normalised " << c.normalized);
    IParam* p = plug->GetParam(c.paramIdx);
    p->SetNormalized(c.normalized);
    EXPECT_EQ(p->Value(), c.stored);
    EXPECT_GE(p->GetNormalized(), 0.0);
    EXPECT_LE(p->GetNormalized(), 1.0);
  }
  // The conversion from a given value clamps as well: NaN counts as the minimum and so gives 0,
  // and a huge value gives 1.
  EXPECT_EQ(plug->GetParam(kVolumeParam)->GetNormalized(kNaN), 0.0);
  EXPECT_EQ(plug->GetParam(kVolumeParam)->GetNormalized(1e9), 1.0);
}

// The panel's path: a wild normalised value never reaches the engine raw.
TEST(Parameters, PanelValuesOutOfRangeReachTheEngineClamped)
{
  auto plug = NewInitializedPlug();
  // The panel sends normalised values, so 3.0 is clamped to 1 and becomes 24 dB. The stored value,
  // the engine gain and the controller byte must all come from that clamped number.
  plug->SetParameterFromGUI(kVolumeParam, 3.0);
  EXPECT_EQ(ValueOf(*plug, kVolumeParam), 24.0);
  EXPECT_EQ(plug->mVolume, std::exp(0.1151292546497 * 24.0));
  EXPECT_EQ(plug->mVolMsb, 127);

  // NaN becomes the minimum of -50 cents. Passed on raw it would make the ratio NaN, and with it
  // the pitch.
  plug->SetParameterFromGUI(kTuneCParam + 7, kNaN);
  EXPECT_EQ(plug->mTune[7], std::pow(2.0, -50.0 / 1200.0));
  EXPECT_EQ(plug->mTuneCents[7], -50.0);

  plug->SetParameterFromGUI(kDrawbar4Param, -7.0);
  EXPECT_EQ(plug->mDrawbarPos[2], 0);
  plug->SetParameterFromGUI(kSwellParam, kInf);
  EXPECT_EQ(plug->mSwell, 1.0);
  // Clamped to channel 16, which the engine holds as 15.
  plug->SetParameterFromGUI(kChannelParam, 1e6);
  EXPECT_EQ(plug->mMidiCh, 15);
}

TEST(Parameters, CopyOfAParameterKeepsItsValueAndTexts)
{
  auto plug = NewInitializedPlug();
  SetParam(*plug, kChannelParam, 4);
  // The copy must own its state: the later change of the original to 9 leaves it at 4, and the
  // text "Any" for value 0 comes along with it.
  IParam copy(*plug->GetParam(kChannelParam));
  EXPECT_EQ(copy.Value(), 4.0);
  EXPECT_STREQ(copy.GetNameForHost(), "Channel");
  SetParam(*plug, kChannelParam, 9);
  EXPECT_EQ(copy.Value(), 4.0);
  EXPECT_STREQ(copy.GetDisplayText(0), "Any");
}

TEST(Parameters, DecibelsToLinearGain)
{
  // A parameter on its own, without a plug. InitDouble makes the default the current value, so
  // DBToAmp can be read at once. The factor is ln(10) / 20, which turns -6 dB into about 0.501.
  IParam p;
  p.InitDouble("Volume", -6.0, -36.0, 24.0, 0.1, "dB");
  EXPECT_EQ(p.DBToAmp(), std::exp(0.1151292546497 * -6.0));
  p.Set(-36.0);
  EXPECT_EQ(p.DBToAmp(), std::exp(0.1151292546497 * -36.0));
}

// ---- tuning: before tables, before audio, while audio runs ------------------------------------

class Tuning : public testing::Test
{
protected:
  // Each test starts with an initialised plug that has no tables and no audio. ResetAt moves it to
  // tables built, and RenderBlock then to audio started; tuning behaves differently in each of the
  // three states.
  void SetUp() override { mPlug = NewInitializedPlug(); }

  // The host sets the sample rate and resets: the tables are built.
  void ResetAt(double rate)
  {
    // The rate must be set before Reset, because the tables and the phase increments are built for
    // it.
    mPlug->SetSampleRate(rate);
    WDL_MutexLock lock(&mPlug->mMutex);
    mPlug->Reset();
  }

  void RenderBlock(int n = 64)
  {
    std::vector<double> left(static_cast<size_t>(n)), right(static_cast<size_t>(n));
    double* outs[2] = {left.data(), right.data()};
    // An instrument needs no input, so null is passed for it. The tests use the call mainly to
    // bring the plug into the state where audio has started.
    mPlug->ProcessDoubleReplacing(nullptr, outs, n);
  }

  std::vector<int> Queue() const
  {
    // Copies the filled part of the queue, so it can be compared with an expected list in both
    // content and order.
    return std::vector<int>(mPlug->mRenewQueue, mPlug->mRenewQueue + mPlug->mRenewQueueLen);
  }

  // Generators are numbered by semitone and then by octave, twelve apart: semitone 2 owns 2, 14,
  // 26, 38, 50, 62 and 74.
  static std::vector<int> GeneratorsOf(int s)
  {
    std::vector<int> g;
    for (int octave = 0; octave < 7; ++octave) g.push_back(s + 12 * octave);
    return g;
  }

  void Tune(int s, double cents) { SetParam(*mPlug, kTuneCParam + s, cents); }

  PlugPtr mPlug;
};

TEST_F(Tuning, BeforeTheFirstResetOnlyTheRatioIsStored)
{
  const double incBefore = mPlug->mPhaseInc[2];
  Tune(2, 50.0);
  EXPECT_EQ(mPlug->mTune[2], 1.029302236643492);
  EXPECT_EQ(mPlug->mTuneCents[2], 50.0);
  // mTuneApplied is the tuning the tables were built or queued for, mTune the one asked for. A
  // difference between them marks the semitone as stale.
  EXPECT_EQ(mPlug->mTuneApplied[2], 1.0);
  EXPECT_EQ(mPlug->mPhaseInc[2], incBefore);
  EXPECT_EQ(mPlug->mRenewQueueLen, 0);
  EXPECT_EQ(mPlug->mRenewThread, nullptr);

  // The first table build applies it.
  ResetAt(44100.0);
  ASSERT_TRUE(mPlug->mTablesValid);
  EXPECT_EQ(mPlug->mTuneApplied[2], 1.029302236643492);
  EXPECT_EQ(mPlug->mPhaseInc[2], 1.029302236643492 * mPlug->mSamplePeriod);
}

TEST_F(Tuning, BeforeAudioRebuildsTheSemitoneAtOnce)
{
  ResetAt(44100.0);
  ASSERT_TRUE(mPlug->mTablesValid);
  ASSERT_FALSE(mPlug->mAudioStarted);
  // A copy of all lengths is needed because the rebuild happens inside Tune, before it returns.
  int lenBefore[kNumGenerators];
  std::memcpy(lenBefore, mPlug->mWaveLen, sizeof lenBefore);
  std::vector<float> lowBefore(mPlug->mWaveTbl[2], mPlug->mWaveTbl[2] + mPlug->mWaveLen[2] + 1);

  Tune(2, -50.0);
  const double r = 0.9715319411536059;
  EXPECT_EQ(mPlug->mTune[2], r);
  EXPECT_EQ(mPlug->mTuneApplied[2], r);
  EXPECT_EQ(mPlug->mPhaseInc[2], r * mPlug->mSamplePeriod);
  EXPECT_EQ(mPlug->mRenewQueueLen, 0) << "nothing for the worker before audio";
  EXPECT_TRUE(mPlug->mRenewIdle.load());
  // A lower pitch gives the generator a longer period; the other semitones keep theirs.
  EXPECT_GT(mPlug->mWaveLen[2], lenBefore[2]);
  const std::vector<float> lowAfter(mPlug->mWaveTbl[2], mPlug->mWaveTbl[2] + mPlug->mWaveLen[2] + 1);
  EXPECT_NE(lowAfter, lowBefore);
  for (int g = 0; g < kNumGenerators; ++g)
  {
    // The retuned semitone is left out; it has been checked above and is expected to differ.
    if (g % kNumSemitones == 2) continue;
    EXPECT_EQ(mPlug->mWaveLen[g], lenBefore[g]) << "generator " << g;
  }

  // The rebuilt tables are those a fresh build makes for this tuning.
  auto fresh = NewInitializedPlug();
  SetParam(*fresh, kTuneCParam + 2, -50.0);
  fresh->SetSampleRate(44100.0);
  {
    WDL_MutexLock lock(&fresh->mMutex);
    fresh->Reset();
  }
  for (int g : GeneratorsOf(2))
  {
    // The lengths must match before the contents are compared, because memcmp reads one entry more
    // than that length from both tables.
    ASSERT_EQ(mPlug->mWaveLen[g], fresh->mWaveLen[g]) << "generator " << g;
    EXPECT_EQ(std::memcmp(mPlug->mWaveTbl[g], fresh->mWaveTbl[g], sizeof(float) * (mPlug->mWaveLen[g] + 1u)), 0)
        << "generator " << g;
  }
}

TEST_F(Tuning, SameValueChangesNothing)
{
  ResetAt(44100.0);
  ASSERT_TRUE(mPlug->mTablesValid);
  RenderBlock();
  ASSERT_TRUE(mPlug->mAudioStarted);
  // A marker: queuing a renewal would replace it with mRenewDelay. C to B all start at 0 cents, so
  // tuning semitone 4 to 0.0 is no change.
  mPlug->mRenewCountdown = -123;
  Tune(4, 0.0);
  EXPECT_EQ(mPlug->mRenewCountdown, -123);
  EXPECT_EQ(mPlug->mRenewQueueLen, 0);
  EXPECT_TRUE(mPlug->mRenewIdle.load());
}

TEST_F(Tuning, WhileAudioRunsWithQCOnTheWorkerRenews)
{
  ResetAt(44100.0);
  ASSERT_TRUE(mPlug->mTablesValid);
  RenderBlock();
  ASSERT_TRUE(mPlug->mAudioStarted);
  const int lenBefore = mPlug->mWaveLen[2];

  Tune(2, 25.0);
  const double r = std::pow(2.0, 25.0 / 1200.0);
  EXPECT_EQ(mPlug->mTune[2], r);
  EXPECT_EQ(mPlug->mPhaseInc[2], r * mPlug->mSamplePeriod) << "the pitch follows at once";
  // The whole semitone is queued, lowest octave first. mTuneApplied is updated on queuing rather
  // than on completion, so the same semitone is not taken as stale again.
  EXPECT_EQ(Queue(), GeneratorsOf(2));
  EXPECT_EQ(mPlug->mRenewCountdown, mPlug->mRenewDelay);
  // A tenth of the 44100 given to ResetAt.
  EXPECT_EQ(mPlug->mRenewDelay, 4410);
  EXPECT_EQ(mPlug->mTuneApplied[2], r);
  EXPECT_FALSE(mPlug->mRenewIdle.load());
  EXPECT_NE(mPlug->mRenewThread, nullptr);
  EXPECT_EQ(mPlug->mWaveLen[2], lenBefore) << "no table is built on the calling thread";
}

TEST_F(Tuning, WhileAudioRunsWithQCOffOnlyThePitchMoves_ThenQCOnRenewsTheStaleSemitones)
{
  ResetAt(44100.0);
  ASSERT_TRUE(mPlug->mTablesValid);
  RenderBlock();
  SetParam(*mPlug, kQCParam, 0.0);
  ASSERT_FALSE(mPlug->mQC);

  // Semitone 5 is changed before 2 on purpose. The queue expected later starts with 2, so it must
  // follow semitone order and not the order of the changes.
  Tune(5, -20.0);
  Tune(2, 30.0);
  EXPECT_EQ(mPlug->mTune[2], std::pow(2.0, 30.0 / 1200.0));
  EXPECT_EQ(mPlug->mPhaseInc[2], mPlug->mTune[2] * mPlug->mSamplePeriod);
  EXPECT_EQ(mPlug->mTuneApplied[2], 1.0);
  EXPECT_EQ(mPlug->mTuneApplied[5], 1.0);
  EXPECT_EQ(mPlug->mRenewQueueLen, 0);
  EXPECT_TRUE(mPlug->mRenewIdle.load());

  // Cleared so that finding mRenewDelay afterwards proves that turning QC on started the
  // countdown.
  mPlug->mRenewCountdown = 0;
  SetParam(*mPlug, kQCParam, 1.0);
  std::vector<int> expected = GeneratorsOf(2);
  for (int g : GeneratorsOf(5)) expected.push_back(g);
  EXPECT_EQ(Queue(), expected) << "stale semitones in semitone order";
  EXPECT_EQ(mPlug->mTuneApplied[2], mPlug->mTune[2]);
  EXPECT_EQ(mPlug->mTuneApplied[5], mPlug->mTune[5]);
  EXPECT_EQ(mPlug->mRenewCountdown, mPlug->mRenewDelay);
}

// A semitone the worker could not take stays stale, so "QC" on later retries it.
TEST_F(Tuning, SemitoneNotQueuedKeepsItsAppliedTuning)
{
  ResetAt(44100.0);
  ASSERT_TRUE(mPlug->mTablesValid);
  RenderBlock();
  // Without its scratch table the renewal can queue nothing.
  float* scratch = mPlug->mRenewTbl;
  // Taken away for one call and put back straight after, so the plug keeps its own table and the
  // retry below can queue.
  mPlug->mRenewTbl = nullptr;
  Tune(9, 40.0);
  mPlug->mRenewTbl = scratch;
  EXPECT_EQ(mPlug->mTune[9], std::pow(2.0, 40.0 / 1200.0));
  EXPECT_EQ(mPlug->mTuneApplied[9], 1.0);
  EXPECT_EQ(mPlug->mRenewQueueLen, 0);

  // QC is on from the start, so it is turned off first to make the next set a real change from off
  // to on.
  SetParam(*mPlug, kQCParam, 0.0);
  SetParam(*mPlug, kQCParam, 1.0);
  EXPECT_EQ(Queue(), GeneratorsOf(9));
  EXPECT_EQ(mPlug->mTuneApplied[9], mPlug->mTune[9]);
}

TEST_F(Tuning, QCOnBeforeTablesOnlyStoresTheSwitch)
{
  SetParam(*mPlug, kQCParam, 0.0);
  // Makes semitone 3 differ from its applied tuning, so QC would have something to queue if tables
  // existed. It stays at 1.0 and is picked up by the first table build.
  Tune(3, 10.0);
  SetParam(*mPlug, kQCParam, 1.0);
  EXPECT_TRUE(mPlug->mQC);
  EXPECT_EQ(mPlug->mRenewQueueLen, 0);
  EXPECT_EQ(mPlug->mTuneApplied[3], 1.0);
}

TEST_F(Tuning, SpeedAndDepthOnceTablesExistRestartTheVibratoRebuild)
{
  ResetAt(44100.0);
  ASSERT_TRUE(mPlug->mTablesValid);
  RenderBlock(512);
  const int len = mPlug->mVibLen;
  SetParam(*mPlug, kSpeedParam, 5.15);
  EXPECT_GT(mPlug->mVibLen, len) << "a slower vibrato has a longer period";

  // Marker values for the depth change. It must invalidate the table, restart filling at position
  // 0 and take the current phase as the start phase, so that the vibrato carries on from where it
  // was.
  mPlug->mVibPhase = 0.375;
  mPlug->mVibPos = 11;
  mPlug->mVibTblValid = true;
  const int lenAfterSpeed = mPlug->mVibLen;
  SetParam(*mPlug, kDepthParam, 30.0);
  // At the lowest speed the speed factor is 1, which leaves 30 / 1200 = 0.025.
  EXPECT_EQ(mPlug->mVibDepth, 5.15 / 5.15 * 30.0 / 1200.0);
  EXPECT_FALSE(mPlug->mVibTblValid);
  EXPECT_EQ(mPlug->mVibStartPhase, 0.375);
  EXPECT_EQ(mPlug->mVibPos, 0);
  // The period depends on the speed alone, so a new depth keeps the table length.
  EXPECT_EQ(mPlug->mVibLen, lenAfterSpeed);
}

}  // namespace
