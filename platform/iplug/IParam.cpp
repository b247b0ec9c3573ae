// Parameter declaration, clamping, normalisation and the texts a host shows.
#include "iplug/IParam.h"

#include <cmath>
#include <cstdio>

namespace
{
// Bounds the search below and the decimals printed: a step such as 1/3, which no power of ten
// makes whole, ends here.
constexpr int kMaxPrecision = 6;

// Decimals shown for a step: the fewest that write the step exactly (1 -> 0, 0.1 -> 1,
// 0.01 -> 2, 0.001 -> 3, 0.25 -> 2).
int PrecisionOfStep(double step)
{
  // The negated test also catches NaN; without this line a negative, NaN or infinite step would
  // fall through to six decimals.
  if (!(step > 0.0) || std::isinf(step)) return 0;
  double scaled = step;
  // The tolerance grows with the scaled step because multiplying by ten leaves rounding errors. A
  // step of 0.25 goes 0.25, 2.5, 25 and stops at 2.
  for (int precision = 0; precision < kMaxPrecision; ++precision, scaled *= 10.0)
    if (std::fabs(scaled - std::round(scaled)) <= 1e-9 * scaled) return precision;
  return kMaxPrecision;
}
}  // namespace

IParam::IParam(const IParam& other)
    : mType(other.mType),
      mValue(other.Value()),
      mMin(other.mMin),
      mMax(other.mMax),
      mStep(other.mStep),
      mDefault(other.mDefault),
      mDisplayPrecision(other.mDisplayPrecision),
      mName(other.mName),
      mLabel(other.mLabel),
      mDisplayTexts(other.mDisplayTexts)
{
}

IParam& IParam::operator=(const IParam& other)
{
  if (this == &other) return *this;
  mType = other.mType;
  mValue.store(other.Value());
  mMin = other.mMin;
  mMax = other.mMax;
  mStep = other.mStep;
  mDefault = other.mDefault;
  mDisplayPrecision = other.mDisplayPrecision;
  mName = other.mName;
  mLabel = other.mLabel;
  mDisplayTexts = other.mDisplayTexts;
  return *this;
}

// The range must be stored before the default, since Constrain reads mMin and mMax. Display texts
// are left as they were.
void IParam::Init(EParamType type, const char* name, double defaultVal, double minVal, double maxVal, double step,
                  const char* label)
{
  mType = type;
  mName = name ? name : "";
  mLabel = label ? label : "";
  mMin = minVal;
  // A maximum below the minimum collapses the range to one point: 5 to 3 becomes 5 to 5.
  mMax = maxVal > minVal ? maxVal : minVal;
  mStep = step;
  mDisplayPrecision = PrecisionOfStep(step);
  mDefault = Constrain(defaultVal);
  mValue.store(mDefault);
}

void IParam::InitBool(const char* name, bool defaultVal, const char* label)
{
  Init(kTypeBool, name, defaultVal ? 1.0 : 0.0, 0.0, 1.0, 1.0, label);
  // Init keeps earlier texts, so they are dropped here before the two states get theirs.
  mDisplayTexts.clear();
  SetDisplayText(0, "off");
  SetDisplayText(1, "on");
}

void IParam::InitInt(const char* name, int defaultVal, int minVal, int maxVal, const char* label)
{
  Init(kTypeInt, name, defaultVal, minVal, maxVal, 1.0, label);
}

void IParam::InitDouble(const char* name, double defaultVal, double minVal, double maxVal, double step,
                        const char* label)
{
  Init(kTypeDouble, name, defaultVal, minVal, maxVal, step, label);
}

double IParam::Constrain(double value) const
{
  // NaN fails every comparison and would pass both limits, so it is sent to the minimum
  // explicitly.
  if (std::isnan(value) || value < mMin) value = mMin;
  if (value > mMax) value = mMax;
  return value;
}

void IParam::Set(double value) { mValue.store(Constrain(value)); }

// A control's position lands on a whole position of an int or bool parameter, halves upward; a
// real value stored with Set is kept as given (clamped), and its readers truncate it.
void IParam::SetNormalized(double normalizedValue)
{
  double value = GetNonNormalized(normalizedValue);
  if (mType == kTypeInt || mType == kTypeBool) value = std::floor(value + 0.5);
  // Rounding can step past a fractional limit: with a range of 0 to 2.5, position 1 rounds to 3
  // and is brought back to 2.5.
  mValue.store(Constrain(value));
}

double IParam::GetNonNormalized(double normalizedValue) const
{
  if (std::isnan(normalizedValue) || normalizedValue < 0.0) normalizedValue = 0.0;
  if (normalizedValue > 1.0) normalizedValue = 1.0;
  return mMin + normalizedValue * (mMax - mMin);
}

double IParam::GetNormalized() const { return GetNormalized(Value()); }

double IParam::GetNormalized(double nonNormalizedValue) const
{
  // A range of one point has no width to divide by; every value then sits at position 0.
  if (mMax <= mMin) return 0.0;
  double value = nonNormalizedValue;
  if (std::isnan(value) || value < mMin) value = mMin;
  if (value > mMax) value = mMax;
  return (value - mMin) / (mMax - mMin);
}

// Reads the value as decibels: 0 gives 1, 20 gives about 10, -6 about 0.5.
double IParam::DBToAmp() const { return std::exp(0.1151292546497 * Value()); }

// Replaces the text of a value already listed, so each value has one entry; a null text is stored
// as empty.
void IParam::SetDisplayText(int value, const char* text)
{
  for (auto& entry : mDisplayTexts)
    if (entry.first == value)
    {
      entry.second = text ? text : "";
      return;
    }
  mDisplayTexts.emplace_back(value, text ? text : "");
}

// Null means no entry, which makes GetDisplayForHost print the number. The pointer belongs to the
// entry and must not outlive a change to the texts.
const char* IParam::GetDisplayText(int value) const
{
  for (const auto& entry : mDisplayTexts)
    if (entry.first == value) return entry.second.c_str();
  return nullptr;
}

void IParam::GetDisplayForHost(double value, bool normalized, char* buf, int size) const
{
  // A negative size would turn into a huge size_t in the snprintf calls.
  if (!buf || size <= 0) return;
  if (normalized) value = GetNonNormalized(value);
  value = Constrain(value);
  const double whole = std::floor(value + 0.5);
  // Texts stand for whole values only: 1 can show its text, while 1.4 is printed as a number.
  if (!mDisplayTexts.empty() && std::fabs(value - whole) < 1e-9)
    if (const char* text = GetDisplayText(static_cast<int>(whole)))
    {
      std::snprintf(buf, static_cast<size_t>(size), "%s", text);
      return;
    }
  std::snprintf(buf, static_cast<size_t>(size), "%.*f", mDisplayPrecision, value);
}
