// The command-line grammar the tools share: options with a value (as the next argument or
// after an equals sign, --rate=48000), flags, -h/--help, and at most one file name. What each
// option means is the tool's; this only walks the arguments. Main thread.
#pragma once

#include <functional>
#include <string>

namespace orvhost
{

struct CommandLineSyntax
{
  std::function<bool(const std::string& name)> takesValue;
  std::function<bool(const std::string& name)> isFlag;  // may be empty: no flags
  // Stores an option (flags get an empty value); false with a message for an unusable value
  // or an unknown name.
  std::function<bool(const std::string& name, const std::string& value, std::string* error)> apply;
};

// False with a message for anything that cannot be used. Stops at -h or --help (*help set);
// the one file name goes to *file.
bool ReadCommandLine(int argc, char** argv, const CommandLineSyntax& syntax, std::string* file, bool* help,
                     std::string* error);

}  // namespace orvhost
