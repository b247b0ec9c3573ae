// orvanta-render: plays a standard MIDI file (or the built-in demo) through the organ bundle,
// as a host would, and writes the stereo result to a WAV file. One thread: it loads the bundle,
// sets the unit up, renders block by block into the file and prints one summary line.
// Exit status: 0 done, 1 the render or the output failed, 2 bad command line or input.
#include <sys/stat.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "host/CommandLine.h"
#include "host/Host.h"
#include "host/MidiFile.h"
#include "host/UnitOptions.h"
#include "host/WavFile.h"
#include "tools/Demo.h"

namespace
{

constexpr const char* kDefaultOutput = "out/orvanta-demo.wav";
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
  orvhost::UnitOptions unit;  // --rate, --block, --preset, --set, --bundle
  double tail = kDefaultTailSeconds;
  orvhost::WavSampleFormat bits = orvhost::WavSampleFormat::kFloat32;
  std::string output = kDefaultOutput;
  bool outputGiven = false;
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

// Stores one option's value; false with a message when the value is not usable.
bool ApplyOption(const std::string& name, const std::string& value, Options* options, std::string* error)
{
  double real = 0.0;
  const orvhost::OptionUse shared = orvhost::ApplyUnitOption(name, value, &options->unit, error);
  if (shared != orvhost::OptionUse::kNotShared) return shared == orvhost::OptionUse::kTaken;
  if (name == "--tail")
  {
    if (!orvhost::ParseDouble(value, &real) || real < 0.0 || real > kMaxTailSeconds)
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
  else
    return Refuse(error, "unknown option " + name);
  return true;
}

// Reads the command line; false with a message for anything it cannot use.
bool ParseOptions(int argc, char** argv, Options* options, std::string* error)
{
  orvhost::CommandLineSyntax syntax;
  syntax.takesValue = [](const std::string& name) {
    return orvhost::IsUnitOption(name) || name == "--tail" || name == "--bits" || name == "-o";
  };
  syntax.apply = [options](const std::string& name, const std::string& value, std::string* why) {
    return ApplyOption(name, value, options, why);
  };
  return orvhost::ReadCommandLine(argc, argv, syntax, &options->midiPath, &options->help, error);
}

std::string Status(const char* what, OSStatus status)
{
  return std::string(what) + " failed (status " + std::to_string(status) + ")";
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
      orvhost::WavWriter::Create(options.output, options.unit.rate, options.bits, &error);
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
  const OSStatus status =
      orvhost::StreamEvents(instance, events, totalFrames, options.unit.block, sink, &cpuSeconds, true);
  const bool closed = writer->Close(&error);
  if (status != noErr || !closed)
  {
    std::remove(options.output.c_str());
    if (status == orvhost::kHostErr_SinkFailed || !closed)
      return Fail(1, error.empty() ? "error writing " + options.output : error);
    return Fail(1, Status("rendering", status));
  }
  const double seconds = static_cast<double>(totalFrames) / options.unit.rate;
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
  const std::vector<orvhost::TimedMidi> events = orvhost::ToTimedMidi(song, options.unit.rate);
  const uint64_t lastEvent = events.empty() ? 0 : events.back().sample;
  const uint64_t tailFrames = static_cast<uint64_t>(std::llround(options.tail * options.unit.rate));
  if (static_cast<double>(lastEvent) > kMaxRenderSeconds * options.unit.rate)
    return Fail(2, "the MIDI file lasts longer than an hour");
  const uint64_t totalFrames = lastEvent + tailFrames;

  std::unique_ptr<orvhost::Bundle> bundle = orvhost::Bundle::Open(options.unit.bundle, &error);
  if (!bundle) return Fail(2, error);
  OSStatus status = noErr;
  std::unique_ptr<orvhost::Instance> instance = orvhost::Instance::Open(*bundle, &status);
  if (!instance) return Fail(1, Status("opening the component", status));
  if (!orvhost::CheckRegistration(*bundle, *instance, &error))
    return Fail(1, "the bundle's registration disagrees with the component: " + error);
  if (int code = orvhost::SetUpUnit(*instance, options.unit.rate, options.unit.block, &error)) return Fail(code, error);
  if (int code = orvhost::ApplyPresetAndParams(*instance, options.unit, &error)) return Fail(code, error);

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
