// Walking the arguments: an option that takes a value may carry it after '=', a flag may not
// (its value would go unread), a lone "-" is a file name, anything else that starts with '-'
// and is not known is refused.
#include "host/CommandLine.h"

namespace orvhost
{

bool ReadCommandLine(int argc, char** argv, const CommandLineSyntax& syntax, std::string* file, bool* help,
                     std::string* error)
{
  for (int i = 1; i < argc; ++i)
  {
    std::string arg = argv[i], value;
    if (arg == "-h" || arg == "--help")
    {
      *help = true;
      return true;
    }
    const bool takesValue = syntax.takesValue(arg);
    const size_t equals = arg.find('=');
    if (syntax.isFlag && syntax.isFlag(arg))
    {
      // a flag: applied with no value
    }
    else if (!takesValue && arg.rfind("--", 0) == 0 && equals != std::string::npos)
    {
      value = arg.substr(equals + 1);
      arg = arg.substr(0, equals);
      if (arg == "--help" || (syntax.isFlag && syntax.isFlag(arg)))
      {
        *error = arg + " takes no value";
        return false;
      }
    }
    else if (takesValue)
    {
      if (i + 1 >= argc)
      {
        *error = arg + " needs a value";
        return false;
      }
      value = argv[++i];
    }
    else if (!arg.empty() && arg[0] == '-' && arg != "-")
    {
      *error = "unknown option " + arg;
      return false;
    }
    else
    {
      if (!file->empty())
      {
        *error = "more than one MIDI file given";
        return false;
      }
      *file = arg;
      continue;
    }
    if (!syntax.apply(arg, value, error)) return false;
  }
  return true;
}

}  // namespace orvhost
