// Reading orvanta-play's options. Values follow the option as the next argument or after an
// equals sign (--audio=none); one MIDI file may be given.
#include "tools/PlayOptions.h"

#include "host/CommandLine.h"

namespace orvtools
{

namespace
{

// Fills a PlayOptions from argc and argv by giving orvhost::ReadCommandLine a syntax made of three
// functions. TakesValue names the options that come with a value, isFlag the one that does not,
// and apply stores what was read: it clears window for --no-window itself and sends the rest to
// ApplyOption. ApplyOption offers an option to orvhost::ApplyUnitOption first and compares it with
// the player's own names after that. A value refused here leaves its message in error and returns
// false.
constexpr double kMaxSeconds = 86400.0;

bool Refuse(std::string* error, const std::string& message)
{
  *error = message;
  return false;
}

// An option that ApplyOption handles by name must be listed here as well; the shared ones are
// recognised by IsUnitOption.
bool TakesValue(const std::string& name)
{
  return orvhost::IsUnitOption(name) || name == "--audio" || name == "--device" || name == "--midi-in" ||
         name == "--record" || name == "--seconds";
}

bool ApplyOption(const std::string& name, const std::string& value, PlayOptions* options, std::string* error)
{
  const orvhost::OptionUse shared = orvhost::ApplyUnitOption(name, value, &options->unit, error);
  // kNotShared alone goes on to the names below; kTaken is success, and another result ends here
  // as false.
  if (shared != orvhost::OptionUse::kNotShared) return shared == orvhost::OptionUse::kTaken;
  if (name == "--audio")
  {
    if (value != "jack" && value != "alsa" && value != "pulse" && value != "none")
      return Refuse(error, "--audio: \"" + value + "\" is not jack, alsa, pulse or none");
    options->audio = value;
  }
  else if (name == "--device")
  {
    // An empty device is also what PlayOptions starts with, so an empty value would pass for the
    // option not being given.
    if (value.empty()) return Refuse(error, "--device needs a name");
    options->device = value;
  }
  else if (name == "--midi-in")
  {
    if (value.empty()) return Refuse(error, "--midi-in needs a port name");
    // Ports are appended, so applying the option again adds one, while --device, --record and
    // --seconds replace the earlier value.
    options->midiIn.push_back(value);
  }
  else if (name == "--record")
  {
    if (value.empty()) return Refuse(error, "--record needs a file name");
    options->record = value;
  }
  else if (name == "--seconds")
  {
    double seconds = 0.0;
    // The test is written as !(seconds > 0.0) so that a NaN is refused too; 0 is refused because
    // the field uses it for "until stopped". 86400 itself passes. The message spells the limit
    // out, so it has to change together with kMaxSeconds.
    if (!orvhost::ParseDouble(value, &seconds) || !(seconds > 0.0) || seconds > kMaxSeconds)
      return Refuse(error, "--seconds: \"" + value + "\" is not a number of seconds above 0, at most 86400");
    options->seconds = seconds;
  }
  else
    return Refuse(error, "unknown option " + name);
  return true;
}

}  // namespace

const char* const kPlayUsage =
    "usage: orvanta-play [options] [IN.mid]\n"
    "\n"
    "Plays the Orvanta organ live: the panel in a window, audio through the sound system, MIDI\n"
    "from the player's own input port \"Orvanta MIDI In\" and from the ports named with\n"
    "--midi-in. IN.mid, when given, plays along in real time. Ctrl-C or closing the window stops;\n"
    "when the display goes away the player plays on without the window.\n"
    "\n"
    "options:\n"
    "  --audio jack|alsa|pulse|none  the sound system (default jack); none plays at real-time\n"
    "                     pace without a device\n"
    "  --device NAME      the output device whose name contains NAME (default: the default one)\n"
    "  --rate HZ          sample rate, 8000 to 192000 (default: the device's; 44100 for none)\n"
    "  --block N          frames per block, 1 to 8192 (default: the device's, else 512; JACK\n"
    "                     always uses the server's)\n"
    "  --midi-in PORT     also take MIDI from the existing port whose name contains PORT; may\n"
    "                     be given many times (JACK MIDI with --audio jack, else ALSA)\n"
    "  --no-window        play without the panel window\n"
    "  --record OUT.wav   write what is played to a 32-bit float WAV file\n"
    "  --seconds S        stop after S seconds\n"
    "  --preset N         select factory preset N (0 is \"Default\") first\n"
    "  --set PARAM=VALUE  set a parameter after the preset; PARAM is its index or its name,\n"
    "                     VALUE a number in its range or one of its display texts; repeatable\n"
    "  --bundle PATH      the component bundle to load (default: the one this build made)\n"
    "  -h, --help         show this text\n";

bool ParsePlayOptions(int argc, char** argv, PlayOptions* options, std::string* error)
{
  orvhost::CommandLineSyntax syntax;
  syntax.takesValue = TakesValue;
  syntax.isFlag = [](const std::string& name) { return name == "--no-window"; };
  syntax.apply = [options](const std::string& name, const std::string& value, std::string* why) {
    // ApplyOption has no branch for --no-window, so the flag is dealt with before its call.
    if (name != "--no-window") return ApplyOption(name, value, options, why);
    options->window = false;
    return true;
  };
  return orvhost::ReadCommandLine(argc, argv, syntax, &options->midiPath, &options->help, error);
}

}  // namespace orvtools
