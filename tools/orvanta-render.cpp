// orvanta-render: plays a standard MIDI file (or the built-in demo) through the organ bundle,
// as a host would, and writes the stereo result to a WAV file. One thread: it loads the bundle,
// sets the unit up, renders block by block into the file and prints one summary line.
// Exit status: 0 done, 1 the render or the output failed, 2 bad command line or input.
#include <sys/stat.h>

#include <cctype>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "host/Host.h"
#include "host/MidiFile.h"
#include "host/WavFile.h"
#include "tools/Demo.h"

namespace
{

constexpr const char* kDefaultOutput = "out/orvanta-demo.wav";
constexpr int kMinRate = 8000, kMaxRate = 192000, kDefaultRate = 44100;
constexpr long kMaxBlock = 8192, kDefaultBlock = 512;
constexpr double kMaxTailSeconds = 60.0, kDefaultTailSeconds = 2.0;
constexpr double kMaxRenderSeconds = 3600.0;

constexpr const char* kUsage =
    "usage: orvanta-render [options] [IN.mid]\n"
    "\n"
    "Plays a standard MIDI file (format 0 or 1) through the Orvanta organ and writes a stereo\n"
    "WAV file. Without IN.mid it plays the built-in demo. The render lasts until the last MIDI\n"
    "event plus the tail.\n"
    "\n"
    "options:\n"
    "  --rate HZ          sample rate, 8000 to 192000 (default 44100)\n"
    "  --block N          frames per render call, 1 to 8192 (default 512)\n"
    "  --preset N         select factory preset N (0 is \"Default\") before rendering\n"
    "  --set PARAM=VALUE  set a parameter after the preset; PARAM is its index or its name\n"
    "                     (exact, or else ignoring case), VALUE a number in the parameter's\n"
    "                     range or one of its display texts; may be given many times\n"
    "  --tail SECONDS     seconds rendered after the last event, 0 to 60 (default 2)\n"
    "  --bits 16|24|32f   sample format of the WAV file (default 32f: 32-bit float)\n"
    "  -o OUT.wav         output file (default out/orvanta-demo.wav)\n"
    "  --bundle PATH      the component bundle to load (default: the one this build made)\n"
    "  -h, --help         show this text\n"
    "\n"
    "examples:\n"
    "  orvanta-render                                 the demo into out/orvanta-demo.wav\n"
    "  orvanta-render --preset 5 -o song.wav song.mid\n"
    "  orvanta-render --set 0=4 --set volume=-12 --set Channel=Any song.mid\n";

struct Options
{
  int rate = kDefaultRate;
  UInt32 block = kDefaultBlock;
  long preset = -1;
  std::vector<std::string> sets;
  double tail = kDefaultTailSeconds;
  orvhost::WavSampleFormat bits = orvhost::WavSampleFormat::kFloat32;
  std::string output = kDefaultOutput;
  bool outputGiven = false;
  std::string bundle = orvhost::DefaultBundlePath();
  std::string midiPath;
  bool help = false;
};

int Fail(int code, const std::string& message)
{
  std::fprintf(stderr, "orvanta-render: %s\n", message.c_str());
  return code;
}

bool Refuse(std::string* error, const std::string& message)
{
  *error = message;
  return false;
}

bool ParseLong(const std::string& text, long* value)
{
  if (text.empty() || std::isspace(static_cast<unsigned char>(text[0]))) return false;
  char* end = nullptr;
  errno = 0;
  *value = std::strtol(text.c_str(), &end, 10);
  return errno == 0 && *end == '\0';
}

bool ParseDouble(const std::string& text, double* value)
{
  if (text.empty() || std::isspace(static_cast<unsigned char>(text[0]))) return false;
  char* end = nullptr;
  errno = 0;
  *value = std::strtod(text.c_str(), &end);
  return errno == 0 && *end == '\0' && std::isfinite(*value);
}

// Stores one option's value; false with a message when the value is not usable.
bool ApplyOption(const std::string& name, const std::string& value, Options* options, std::string* error)
{
  long number = 0;
  double real = 0.0;
  if (name == "--rate")
  {
    if (!ParseLong(value, &number) || number < kMinRate || number > kMaxRate)
      return Refuse(error, "--rate: \"" + value + "\" is not a whole number of Hz from 8000 to 192000");
    options->rate = static_cast<int>(number);
  }
  else if (name == "--block")
  {
    if (!ParseLong(value, &number) || number < 1 || number > kMaxBlock)
      return Refuse(error, "--block: \"" + value + "\" is not a frame count from 1 to 8192");
    options->block = static_cast<UInt32>(number);
  }
  else if (name == "--preset")
  {
    if (!ParseLong(value, &number) || number < 0 || number > 100000)
      return Refuse(error, "--preset: \"" + value + "\" is not a preset number");
    options->preset = number;
  }
  else if (name == "--set")
  {
    if (value.find('=') == std::string::npos || value[0] == '=')
      return Refuse(error, "--set: \"" + value + "\" is not PARAM=VALUE");
    options->sets.push_back(value);
  }
  else if (name == "--tail")
  {
    if (!ParseDouble(value, &real) || real < 0.0 || real > kMaxTailSeconds)
      return Refuse(error, "--tail: \"" + value + "\" is not a number of seconds from 0 to 60");
    options->tail = real;
  }
  else if (name == "--bits")
  {
    if (value == "16")
      options->bits = orvhost::WavSampleFormat::kPcm16;
    else if (value == "24")
      options->bits = orvhost::WavSampleFormat::kPcm24;
    else if (value == "32f")
      options->bits = orvhost::WavSampleFormat::kFloat32;
    else
      return Refuse(error, "--bits: \"" + value + "\" is not 16, 24 or 32f");
  }
  else if (name == "-o")
  {
    if (value.empty()) return Refuse(error, "-o needs a file name");
    options->output = value;
    options->outputGiven = true;
  }
  else if (name == "--bundle")
  {
    if (value.empty()) return Refuse(error, "--bundle needs a path");
    options->bundle = value;
  }
  else
    return Refuse(error, "unknown option " + name);
  return true;
}

// Reads the command line; false with a message for anything it cannot use.
bool ParseOptions(int argc, char** argv, Options* options, std::string* error)
{
  for (int i = 1; i < argc; ++i)
  {
    std::string arg = argv[i], value;
    if (arg == "-h" || arg == "--help")
    {
      options->help = true;
      return true;
    }
    const bool takesValue = arg == "--rate" || arg == "--block" || arg == "--preset" || arg == "--set" ||
                            arg == "--tail" || arg == "--bits" || arg == "-o" || arg == "--bundle";
    const size_t equals = arg.find('=');
    if (!takesValue && arg.rfind("--", 0) == 0 && equals != std::string::npos)
    {
      value = arg.substr(equals + 1);
      arg = arg.substr(0, equals);
    }
    else if (takesValue)
    {
      if (i + 1 >= argc) return Refuse(error, arg + " needs a value");
      value = argv[++i];
    }
    else if (!arg.empty() && arg[0] == '-' && arg != "-")
      return Refuse(error, "unknown option " + arg);
    else
    {
      if (!options->midiPath.empty()) return Refuse(error, "more than one MIDI file given");
      options->midiPath = arg;
      continue;
    }
    if (!ApplyOption(arg, value, options, error)) return false;
  }
  return true;
}

bool EqualsIgnoringCase(const std::string& a, const std::string& b)
{
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i]))) return false;
  return true;
}

struct ParamEntry
{
  UInt32 id;
  AudioUnitParameterInfo info;
  std::string name;
};

// The parameter named by an index or a name: an exact name first, else one that differs only
// in case (it must then be the only one).
const ParamEntry* FindParam(const std::vector<ParamEntry>& params, const std::string& key, std::string* error)
{
  long index = 0;
  bool digits = !key.empty();
  for (char c : key) digits = digits && c >= '0' && c <= '9';
  if (digits && ParseLong(key, &index))
  {
    for (const ParamEntry& entry : params)
      if (entry.id == static_cast<UInt32>(index)) return &entry;
    *error = "no parameter with index " + key + " (0 to " + std::to_string(params.size() - 1) + ")";
    return nullptr;
  }
  for (const ParamEntry& entry : params)
    if (entry.name == key) return &entry;
  const ParamEntry* found = nullptr;
  for (const ParamEntry& entry : params)
    if (EqualsIgnoringCase(entry.name, key))
    {
      if (found)
      {
        *error = "parameter name \"" + key + "\" is ambiguous";
        return nullptr;
      }
      found = &entry;
    }
  if (!found) *error = "no parameter named \"" + key + "\"";
  return found;
}

// A number in the parameter's range, or one of its display texts (exact, else ignoring case).
bool ResolveValue(orvhost::Instance& instance, const ParamEntry& param, const std::string& text, Float32* value,
                  std::string* error)
{
  const AudioUnitParameterInfo& info = param.info;
  double number = 0.0;
  if (ParseDouble(text, &number))
  {
    if (number < info.minValue || number > info.maxValue)
    {
      char range[96];
      std::snprintf(range, sizeof range, "%g to %g", static_cast<double>(info.minValue),
                    static_cast<double>(info.maxValue));
      *error = "value " + text + " out of range " + range + " for parameter \"" + param.name + "\"";
      return false;
    }
    *value = static_cast<Float32>(number);
    return true;
  }
  if (info.flags & kAUParamFlag_HasValueNames)
  {
    const double step = info.step > 0.0f ? info.step : 1.0;
    const double span = static_cast<double>(info.maxValue) - info.minValue;
    const long positions = span >= 0.0 && span / step < 100000.0 ? std::lround(span / step) : -1;
    for (int pass = 0; pass < 2; ++pass)
      for (long i = 0; i <= positions; ++i)
      {
        const Float32 candidate = static_cast<Float32>(info.minValue + i * step);
        std::string name;
        if (instance.GetParameterValueName(param.id, candidate, &name) != noErr) continue;
        if (pass == 0 ? name == text : EqualsIgnoringCase(name, text))
        {
          *value = candidate;
          return true;
        }
      }
  }
  *error = "\"" + text + "\" is neither a number nor a display text of parameter \"" + param.name + "\"";
  return false;
}

std::string Status(const char* what, OSStatus status)
{
  return std::string(what) + " failed (status " + std::to_string(status) + ")";
}

// The unit set up as the tool plays it: format, rate and block size, initialised and reset.
int SetUpUnit(orvhost::Instance& instance, const Options& options)
{
  OSStatus status = instance.SetStreamFormat(options.rate);
  if (status != noErr) return Fail(1, Status("setting the stream format", status));
  if ((status = instance.SetSampleRate(options.rate)) != noErr)
    return Fail(1, Status("setting the sample rate", status));
  if ((status = instance.SetMaxFrames(options.block)) != noErr)
    return Fail(1, Status("setting the block size", status));
  if ((status = instance.Initialize()) != noErr) return Fail(1, Status("initialising the unit", status));
  if ((status = instance.Reset()) != noErr) return Fail(1, Status("resetting the unit", status));
  return 0;
}

int ApplyPresetAndParams(orvhost::Instance& instance, const Options& options)
{
  if (options.preset >= 0)
  {
    std::vector<std::string> presets;
    const OSStatus status = instance.GetFactoryPresets(&presets);
    if (status != noErr) return Fail(1, Status("reading the factory presets", status));
    if (options.preset >= static_cast<long>(presets.size()))
      return Fail(2, "--preset " + std::to_string(options.preset) + ": the organ has presets 0 to " +
                         std::to_string(static_cast<long>(presets.size()) - 1));
    const OSStatus selected = instance.SelectPreset(static_cast<int32_t>(options.preset));
    if (selected != noErr) return Fail(1, Status("selecting the preset", selected));
  }
  if (options.sets.empty()) return 0;

  std::vector<UInt32> ids;
  OSStatus status = instance.GetParameterList(&ids);
  if (status != noErr) return Fail(1, Status("reading the parameter list", status));
  std::vector<ParamEntry> params;
  for (UInt32 id : ids)
  {
    ParamEntry entry{id, {}, {}};
    if ((status = instance.GetParameterInfo(id, &entry.info)) != noErr)
      return Fail(1, Status("reading a parameter's info", status));
    entry.name.assign(entry.info.name, strnlen(entry.info.name, sizeof entry.info.name));
    params.push_back(entry);
  }
  for (const std::string& set : options.sets)
  {
    const size_t equals = set.find('=');
    std::string error;
    const ParamEntry* param = FindParam(params, set.substr(0, equals), &error);
    Float32 value = 0.0f;
    if (!param || !ResolveValue(instance, *param, set.substr(equals + 1), &value, &error))
      return Fail(2, "--set " + set + ": " + error);
    if ((status = instance.SetParameter(param->id, value)) != noErr)
      return Fail(1, Status(("setting parameter \"" + param->name + "\"").c_str(), status));
  }
  return 0;
}

std::string Decibels(double peak)
{
  if (!(peak > 0.0)) return "-inf";
  char text[32];
  std::snprintf(text, sizeof text, "%.1f", 20.0 * std::log10(peak));
  return text;
}

int Render(orvhost::Instance& instance, const Options& options, const std::vector<orvhost::TimedMidi>& events,
           uint64_t totalFrames)
{
  std::string error;
  std::unique_ptr<orvhost::WavWriter> writer =
      orvhost::WavWriter::Create(options.output, options.rate, options.bits, &error);
  if (!writer) return Fail(1, error);
  double peak = 0.0;
  auto sink = [&writer, &peak](const float* left, const float* right, UInt32 nFrames) {
    for (UInt32 i = 0; i < nFrames; ++i)
    {
      peak = std::fmax(peak, std::fabs(static_cast<double>(left[i])));
      peak = std::fmax(peak, std::fabs(static_cast<double>(right[i])));
    }
    return writer->Write(left, right, nFrames);
  };
  double cpuSeconds = 0.0;
  const OSStatus status = orvhost::StreamEvents(instance, events, totalFrames, options.block, sink, &cpuSeconds, true);
  const bool closed = writer->Close(&error);
  if (status != noErr || !closed)
  {
    std::remove(options.output.c_str());
    if (status == orvhost::kHostErr_SinkFailed || !closed)
      return Fail(1, error.empty() ? "error writing " + options.output : error);
    return Fail(1, Status("rendering", status));
  }
  const double seconds = static_cast<double>(totalFrames) / options.rate;
  char factor[32];
  if (cpuSeconds > 0.0)
    std::snprintf(factor, sizeof factor, "%.1f", seconds / cpuSeconds);
  else
    std::snprintf(factor, sizeof factor, "inf");
  char* fullPath = realpath(options.output.c_str(), nullptr);
  const std::string shown = fullPath ? fullPath : options.output;
  std::free(fullPath);
  std::printf("%s: %.3f s of audio, %.3f s CPU rendering, real-time factor %s, peak %s dBFS\n", shown.c_str(), seconds,
              cpuSeconds, factor, Decibels(peak).c_str());
  return 0;
}

int Run(const Options& options)
{
  orvhost::MidiFile song;
  std::string error;
  if (options.midiPath.empty())
    song = orvtools::DemoSong();
  else if (!orvhost::ReadMidiFile(options.midiPath, &song, &error))
    return Fail(2, "bad MIDI file: " + error);
  const std::vector<orvhost::TimedMidi> events = orvhost::ToTimedMidi(song, options.rate);
  const uint64_t lastEvent = events.empty() ? 0 : events.back().sample;
  const uint64_t tailFrames = static_cast<uint64_t>(std::llround(options.tail * options.rate));
  if (static_cast<double>(lastEvent) > kMaxRenderSeconds * options.rate)
    return Fail(2, "the MIDI file lasts longer than an hour");
  const uint64_t totalFrames = lastEvent + tailFrames;

  std::unique_ptr<orvhost::Bundle> bundle = orvhost::Bundle::Open(options.bundle, &error);
  if (!bundle) return Fail(2, error);
  OSStatus status = noErr;
  std::unique_ptr<orvhost::Instance> instance = orvhost::Instance::Open(*bundle, &status);
  if (!instance) return Fail(1, Status("opening the component", status));
  if (!orvhost::CheckRegistration(*bundle, *instance, &error))
    return Fail(1, "the bundle's registration disagrees with the component: " + error);
  if (int code = SetUpUnit(*instance, options)) return code;
  if (int code = ApplyPresetAndParams(*instance, options)) return code;

  if (!options.outputGiven) mkdir("out", 0777);
  return Render(*instance, options, events, totalFrames);
}

}  // namespace

int main(int argc, char** argv)
{
  Options options;
  std::string error;
  if (!ParseOptions(argc, argv, &options, &error)) return Fail(2, error + " (see --help)");
  if (options.help)
  {
    std::fputs(kUsage, stdout);
    return 0;
  }
  return Run(options);
}
