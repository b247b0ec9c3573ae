// The conformance run's bookkeeping: a Phase collects the checks of one phase (what failed, with
// a short reason), notes printed along the way (times, counts) and its verdict. The validator
// runs on one thread, so nothing here is shared.
#pragma once

#include <string>
#include <vector>

#include "au/AUComponent.h"

namespace orvvalidate
{

class Phase
{
public:
  explicit Phase(std::string name) : mName(std::move(name)) {}

  // Records a failure when ok is false; returns ok so that a caller may stop early.
  bool Check(bool ok, const std::string& what);
  // A call that must succeed.
  bool Succeeds(OSStatus status, const std::string& what);
  // A call that must be refused (any status other than noErr).
  bool Refused(OSStatus status, const std::string& what);
  // An informational line printed under the phase (never a verdict).
  void Note(const std::string& text) { mNotes.push_back(text); }
  void CountCheck() { ++mChecks; }

  const std::string& Name() const { return mName; }
  bool Passed() const { return mFailures.empty(); }
  int Checks() const { return mChecks; }
  const std::vector<std::string>& Failures() const { return mFailures; }
  const std::vector<std::string>& Notes() const { return mNotes; }

private:
  std::string mName;
  int mChecks = 0;
  std::vector<std::string> mFailures;
  std::vector<std::string> mNotes;
};

std::string StatusText(OSStatus status);

}  // namespace orvvalidate
