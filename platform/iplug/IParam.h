// IParam: one parameter of the plug-in: kind, value, range, step, names and display texts.
// Every store clamps into the range and takes NaN as the minimum, so no caller can push a
// value outside what the instrument was declared with. Declared on the constructing thread;
// the value is then stored under the plug-in mutex and read whole from any thread.
#pragma once

#include <atomic>
#include <string>
#include <utility>
#include <vector>

#include "wdl/atomicdouble.h"

class IParam
{
public:
  IParam() = default;
  // A copy (a control's private copy of its parameter) takes the value as it stands.
  IParam(const IParam& other);
  IParam& operator=(const IParam& other);

  enum EParamType
  {
    kTypeNone,
    kTypeBool,
    kTypeInt,
    kTypeDouble
  };

  void InitBool(const char* name, bool defaultVal, const char* label = "");
  void InitInt(const char* name, int defaultVal, int minVal, int maxVal, const char* label = "");
  void InitDouble(const char* name, double defaultVal, double minVal, double maxVal, double step,
                  const char* label = "");

  // Stores a real value, clamped (NaN as the minimum); readers of int and bool kinds truncate.
  void Set(double value);
  // Stores from 0..1 (clamped; NaN counts as 0); int and bool kinds round, halves up.
  void SetNormalized(double normalizedValue);
  double GetNormalized() const;
  double GetNormalized(double nonNormalizedValue) const;
  double GetNonNormalized(double normalizedValue) const;
  // Clamps a value into the range (NaN gives the minimum) without storing it.
  double Constrain(double value) const;

  double Value() const { return mValue.load(); }
  bool Bool() const { return Value() >= 0.5; }
  int Int() const { return static_cast<int>(Value()); }
  // The value read as decibels, converted to a linear gain.
  double DBToAmp() const;

  void SetDisplayText(int value, const char* text);
  int GetNDisplayTexts() const { return static_cast<int>(mDisplayTexts.size()); }
  // The display text of a whole value, or null.
  const char* GetDisplayText(int value) const;
  // The value as a host shows it: a display text when one is set for it, else the number with
  // the precision derived from the step.
  void GetDisplayForHost(char* buf, int size) const { GetDisplayForHost(Value(), false, buf, size); }
  void GetDisplayForHost(double value, bool normalized, char* buf, int size) const;

  const char* GetNameForHost() const { return mName.c_str(); }
  const char* GetLabelForHost() const { return mLabel.c_str(); }
  EParamType Type() const { return mType; }
  double GetMin() const { return mMin; }
  double GetMax() const { return mMax; }
  double GetStep() const { return mStep; }
  double GetDefault() const { return mDefault; }
  int GetPrecision() const { return mDisplayPrecision; }

private:
  void Init(EParamType type, const char* name, double defaultVal, double minVal, double maxVal, double step,
            const char* label);

  EParamType mType = kTypeNone;
  AtomicDouble mValue{0.0};
  double mMin = 0.0;
  double mMax = 1.0;
  double mStep = 1.0;
  double mDefault = 0.0;
  int mDisplayPrecision = 0;
  std::string mName;
  std::string mLabel;
  std::vector<std::pair<int, std::string>> mDisplayTexts;
};
