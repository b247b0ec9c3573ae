// The phase record of the conformance run: counts checks and keeps the first failures of each
// phase (a broken component would otherwise print thousands of lines).
#include "host/validate/Check.h"

namespace orvvalidate
{

namespace
{
// Counts real messages; the line saying that more were left out comes on top, so a phase holds at
// most 13 entries.
constexpr size_t kMaxFailuresKept = 12;
}

// Counts the check whether it passes or not. With 20 failures the first 12 keep their text, the
// 13th adds the closing line, and the other 7 match neither branch because the list then holds 13
// entries. The number of entries is therefore not the number of failures, but an empty list still
// means that the phase passed.
bool Phase::Check(bool ok, const std::string& what)
{
  ++mChecks;
  if (!ok)
  {
    if (mFailures.size() < kMaxFailuresKept)
      mFailures.push_back(what);
    else if (mFailures.size() == kMaxFailuresKept)
      mFailures.push_back("... further failures not shown");
  }
  return ok;
}

bool Phase::Succeeds(OSStatus status, const std::string& what)
{
  return Check(status == noErr, what + " failed with " + StatusText(status));
}

// Any error passes, whichever code it is, so a check through here does not pin down the reason of
// a refusal.
bool Phase::Refused(OSStatus status, const std::string& what)
{
  return Check(status != noErr, what + " was accepted but must be refused");
}

std::string StatusText(OSStatus status)
{
  switch (status)
  {
    case noErr:
      return "noErr";
    case kAUErr_BadSelector:
      return "BadSelector";
    case kAUErr_BadParam:
      return "BadParam";
    case kAUErr_InvalidProperty:
      return "InvalidProperty";
    case kAUErr_InvalidScope:
      return "InvalidScope";
    case kAUErr_InvalidElement:
      return "InvalidElement";
    case kAUErr_InvalidParameter:
      return "InvalidParameter";
    case kAUErr_InvalidPropertyValue:
      return "InvalidPropertyValue";
    case kAUErr_PropertyNotWritable:
      return "PropertyNotWritable";
    case kAUErr_PropertyNotReadable:
      return "PropertyNotReadable";
    case kAUErr_FormatNotSupported:
      return "FormatNotSupported";
    case kAUErr_TooManyFrames:
      return "TooManyFrames";
    case kAUErr_Uninitialized:
      return "Uninitialized";
    case kAUErr_FailedInitialization:
      return "FailedInitialization";
    case kAUErr_NoMemory:
      return "NoMemory";
    case kAUErr_Internal:
      return "Internal";
    case kAUErr_InvalidFile:
      return "InvalidFile";
    case kAUErr_NoInstance:
      return "NoInstance";
    case kAUErr_Initialized:
      return "Initialized";
    default:
      // Codes without a name above are shown as their number, such as "status -1".
      return "status " + std::to_string(status);
  }
}

}  // namespace orvvalidate
