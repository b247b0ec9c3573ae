// orvanta-render: plays a standard MIDI file (or the built-in demo) through the organ bundle,
// as a host would, and writes the stereo result to a WAV file. One thread: it loads the bundle,
// sets the unit up, renders block by block into the file and prints one summary line.
// Exit status: 0 done, 1 the render or the output failed, 2 bad command line, input or bundle.
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "host/CommandLine.h"
#include "host/Host.h"
#include "host/MidiFile.h"
#include "host/ParamLookup.h"
#include "host/UnitOptions.h"
#include "host/WavFile.h"
#include "tools/Demo.h"
#include "tools/OutputCheck.h"
#include "tools/PlayedNotes.h"
#include "tools/Progress.h"
#include "tools/SignalCleanup.h"

namespace
{

constexpr const char* kDefaultOutput = "out/orvanta-demo.wav";
constexpr double kMaxTailSeconds = 60.0, kDefaultTailSeconds = 2.0;
constexpr double kMaxRenderSeconds = 3600.0;
constexpr double kMinGainDb = -96.0, kMaxGainDb = 24.0;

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
    "  --gain DB          output gain applied after the organ, as a host's channel fader,\n"
    "                     -96 to 24 dB (default 0); the peak is measured after it\n"
    "  --bits 16|24|32f   sample format of the WAV file (default 32f: 32-bit float)\n"
    "  -o OUT.wav         output file (default out/orvanta-demo.wav)\n"
    "  --bundle PATH      the component bundle to load (default: the one this build made)\n"
    "  --list-presets     print the organ's factory presets (number and name) and stop\n"
    "  --list-params      print the organ's parameters (index, name, range, default, display\n"
    "                     texts) and stop\n"
    "  -h, --help         show this text\n"
    "\n"
    "The MIDI file's own program changes and controllers act as the organ receives them; a\n"
    "--preset or --set that one of them replaces is named on stderr. When the output clips,\n"
    "stderr names the option that keeps it within full scale. The render may last an hour at\n"
    "most (plus the tail); files over 4 GiB are written as RF64.\n"
    "\n"
    "examples:\n"
    "  orvanta-render                                 the demo into out/orvanta-demo.wav\n"
    "  orvanta-render --preset 5 -o song.wav song.mid\n"
    "  orvanta-render --set 0=4 --set volume=-12 --set Channel=Any song.mid\n";

struct Options
{
  orvhost::UnitOptions unit;  // --rate, --block, --preset, --set, --bundle
  double tail = kDefaultTailSeconds;
  double gainDb = 0.0;  // after the organ
  orvhost::WavSampleFormat bits = orvhost::WavSampleFormat::kFloat32;
  std::string output = kDefaultOutput;
  bool outputGiven = false;
  std::string midiPath;
  bool help = false;
  bool listPresets = false, listParams = false;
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
  else if (name == "--gain")
  {
    if (!orvhost::ParseDouble(value, &real) || real < kMinGainDb || real > kMaxGainDb)
      return Refuse(error, "--gain: \"" + value + "\" is not a number of dB from -96 to 24");
    options->gainDb = real;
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
  else if (name == "--list-presets")
    options->listPresets = true;
  else if (name == "--list-params")
    options->listParams = true;
  else
    return Refuse(error, "unknown option " + name);
  return true;
}

// Reads the command line; false with a message for anything it cannot use.
bool ParseOptions(int argc, char** argv, Options* options, std::string* error)
{
  orvhost::CommandLineSyntax syntax;
  syntax.takesValue = [](const std::string& name) {
    return orvhost::IsUnitOption(name) || name == "--tail" || name == "--gain" || name == "--bits" || name == "-o";
  };
  syntax.isFlag = [](const std::string& name) { return name == "--list-presets" || name == "--list-params"; };
  syntax.apply = [options](const std::string& name, const std::string& value, std::string* why) {
    return ApplyOption(name, value, options, why);
  };
  return orvhost::ReadCommandLine(argc, argv, syntax, &options->midiPath, &options->help, error);
}

std::string Status(const char* what, OSStatus status)
{
  return std::string(what) + " failed (status " + std::to_string(status) + ")";
}

// The value the organ holds for the named parameter; false when it has no such parameter.
bool CurrentValue(orvhost::Instance& instance, const std::vector<orvhost::ParamEntry>& params, const char* name,
                  Float32* value)
{
  for (const orvhost::ParamEntry& param : params)
    if (param.name == name) return instance.GetParameter(param.id, value) == noErr;
  return false;
}

void Warn(const std::string& message) { std::fprintf(stderr, "orvanta-render: warning: %s\n", message.c_str()); }

void WarnIfNoNoteReachesOrgan(orvhost::Instance& instance, const Options& options,
                              const std::vector<orvhost::ParamEntry>& params,
                              const std::vector<orvhost::TimedMidi>& events)
{
  Float32 channel = 0.0f;
  if (!CurrentValue(instance, params, "Channel", &channel)) return;
  const int receive = static_cast<int>(channel);
  if (orvtools::AnyNoteReachesOrgan(events, receive,
                                    options.unit.preset >= 0 ? static_cast<int>(options.unit.preset) : 0))
    return;
  Warn("no note reached the organ: it plays notes 48 to 96 received on " +
       (receive == 0 ? std::string("any channel")
                     : "channel " + std::to_string(receive) + " (--set Channel=Any takes all)"));
}

// The organ's parameters that its default controller map drives (every render starts from the
// default map: nothing is learnt), and how a controller value acts on them.
constexpr UInt32 kVibratoParam = 6, kSpeedParam = 7, kDepthParam = 8, kVolumeParam = 9, kSwellParam = 10;
constexpr int kDrawbars = 6, kPresets = 32;

enum class ControllerAction
{
  kAlways,   // applied on every message (volume, swell, speed, depth)
  kSwitch,   // only when it turns the switch over (on above 63)
  kDrawbar,  // only when it moves the drawbar to another of its nine positions
};

struct MappedController
{
  int controller;
  UInt32 param;
  ControllerAction action;
};

constexpr MappedController kControllerMap[] = {
    {11, kSwellParam, ControllerAction::kAlways},  {43, kSwellParam, ControllerAction::kAlways},
    {1, kVibratoParam, ControllerAction::kSwitch}, {12, 0, ControllerAction::kDrawbar},
    {13, 1, ControllerAction::kDrawbar},           {14, 2, ControllerAction::kDrawbar},
    {15, 3, ControllerAction::kDrawbar},           {16, 4, ControllerAction::kDrawbar},
    {17, 5, ControllerAction::kDrawbar},           {7, kVolumeParam, ControllerAction::kAlways},
    {39, kVolumeParam, ControllerAction::kAlways}, {73, kSpeedParam, ControllerAction::kAlways},
    {74, kDepthParam, ControllerAction::kAlways},
};

// A message of the file that changed a setting.
struct FileChange
{
  uint64_t sample = 0;
  int number = -1;  // the controller or program number; -1: none
};

// What the file's messages do to the settings the command line made, as the organ receives
// them: the controllers that change a parameter, up to the first program change that loads
// another preset. That program change replaces the preset and all 27 parameters, so nothing
// after it can override an option any more. A program change to the preset already selected
// stores the current values into it and loads them back: it changes nothing.
struct FileChanges
{
  FileChange program;                        // number -1: none loads another preset
  std::map<UInt32, FileChange> controllers;  // by parameter: the first controller that changed it
};

FileChanges FollowFile(orvhost::Instance& instance, const Options& options,
                       const std::vector<orvhost::ParamEntry>& params, const std::vector<orvhost::TimedMidi>& events)
{
  FileChanges changes;
  Float32 value = 0.0f;
  int drawbar[kDrawbars] = {};
  for (int i = 0; i < kDrawbars; ++i)
    drawbar[i] = instance.GetParameter(static_cast<UInt32>(i), &value) == noErr ? static_cast<int>(value) : -1;
  bool vibrato = instance.GetParameter(kVibratoParam, &value) == noErr && value >= 0.5f;
  const int channel = CurrentValue(instance, params, "Channel", &value) ? static_cast<int>(value) : 0;  // 0: any
  const int preset = options.unit.preset >= 0 ? static_cast<int>(options.unit.preset) : 0;
  for (const orvhost::TimedMidi& event : events)
  {
    if (channel != 0 && (event.status & 0x0F) != channel - 1) continue;
    const int kind = event.status & 0xF0;
    if (kind == 0xC0 && event.data1 < kPresets && event.data1 != preset)
    {
      changes.program = {event.sample, event.data1};
      break;
    }
    if (kind != 0xB0) continue;
    for (const MappedController& mapped : kControllerMap)
    {
      if (mapped.controller != event.data1) continue;
      if (mapped.action == ControllerAction::kSwitch)
      {
        const bool on = event.data2 > 63;
        if (on == vibrato) break;
        vibrato = on;
      }
      else if (mapped.action == ControllerAction::kDrawbar)
      {
        const int position = (event.data2 * 137) >> 11;
        if (position == drawbar[mapped.param]) break;
        drawbar[mapped.param] = position;
      }
      changes.controllers.emplace(mapped.param, FileChange{event.sample, event.data1});
      break;
    }
  }
  return changes;
}

std::string At(uint64_t sample, int rate)
{
  char text[48];
  std::snprintf(text, sizeof text, "at %.3f s", static_cast<double>(sample) / rate);
  return text;
}

std::string ParamName(const std::vector<orvhost::ParamEntry>& params, UInt32 id)
{
  for (const orvhost::ParamEntry& param : params)
    if (param.id == id) return param.name;
  return std::to_string(id);
}

std::string Whose(const Options& options) { return options.midiPath.empty() ? "the demo's" : "the file's"; }

// the file's program change 5 ("8001 08")
std::string ProgramChange(const Options& options, const std::vector<std::string>& presets, int program)
{
  std::string text = Whose(options) + " program change " + std::to_string(program);
  if (program < static_cast<int>(presets.size())) text += " (\"" + presets[program] + "\")";
  return text;
}

// One line for each option that the file's messages replace, so that none is lost unsaid: the
// preset for the first program change that loads another, each parameter setting (the last one
// given for its parameter) for the first controller that changes it or else that program change.
void SayWhatTheFileOverrides(const Options& options, const std::vector<orvhost::ParamEntry>& params,
                             const std::vector<std::string>& presets, const FileChanges& changes)
{
  auto say = [](const std::string& line) { std::fprintf(stderr, "orvanta-render: %s\n", line.c_str()); };
  const FileChange& program = changes.program;
  const int rate = options.unit.rate;
  if (options.unit.preset >= 0 && program.number >= 0)
    say("--preset " + std::to_string(options.unit.preset) + " is replaced " + At(program.sample, rate) + " by " +
        ProgramChange(options, presets, program.number));
  // The parameter of each --set (already checked when they were applied), the last one winning.
  std::vector<std::pair<std::string, UInt32>> sets;
  for (const std::string& set : options.unit.sets)
  {
    std::string why;
    const orvhost::ParamEntry* param = orvhost::FindParam(params, set.substr(0, set.find('=')), &why);
    if (!param) continue;
    for (auto it = sets.begin(); it != sets.end();) it = it->second == param->id ? sets.erase(it) : it + 1;
    sets.emplace_back(set, param->id);
  }
  for (const auto& [set, id] : sets)
  {
    const auto controller = changes.controllers.find(id);
    if (controller != changes.controllers.end())
      say("--set " + set + " is overridden " + At(controller->second.sample, rate) + " by " + Whose(options) +
          " controller " + std::to_string(controller->second.number) + " (" + ParamName(params, id) + ")");
    else if (program.number >= 0)
      say("--set " + set + " is overridden " + At(program.sample, rate) + " by " +
          ProgramChange(options, presets, program.number));
  }
}

std::string Decibels(double peak)
{
  if (!(peak > 0.0)) return "-inf";
  char text[32];
  std::snprintf(text, sizeof text, "%+.1f", 20.0 * std::log10(peak));
  return text;
}

// What the render reached: the largest magnitude and the samples beyond full scale.
struct Levels
{
  double peak = 0.0;
  uint64_t overFullScale = 0;
};

// What in the file sets Volume itself, undoing any --set Volume: the first controller 7 or 39
// that reaches the organ, or a program change that loads another preset's Volume. Empty when
// nothing does.
std::string WhatSetsVolume(const Options& options, const std::vector<std::string>& presets, const FileChanges& changes)
{
  const int rate = options.unit.rate;
  const auto controller = changes.controllers.find(kVolumeParam);
  if (controller != changes.controllers.end())
    return Whose(options) + " controller " + std::to_string(controller->second.number) + " sets Volume " +
           At(controller->second.sample, rate);
  if (changes.program.number >= 0)
    return ProgramChange(options, presets, changes.program.number) + " loads that preset's Volume " +
           At(changes.program.sample, rate);
  return "";
}

void WarnAboutClipping(orvhost::Instance& instance, const Options& options,
                       const std::vector<orvhost::ParamEntry>& params, const std::string& volumeSetBy,
                       const Levels& levels)
{
  if (levels.overFullScale == 0) return;
  orvtools::LevelSettings settings;
  settings.peak = levels.peak;
  settings.gainDb = options.gainDb;
  settings.volumeSetBy = volumeSetBy;
  Float32 volume = 0.0f;
  for (const orvhost::ParamEntry& param : params)
    if (param.id == kVolumeParam && instance.GetParameter(param.id, &volume) == noErr)
    {
      settings.volumeKnown = true;
      settings.volumeDb = volume;
      settings.minVolumeDb = param.info.minValue;
    }
  const std::string remedy = orvtools::ClippingRemedy(settings);
  const std::string count = std::to_string(levels.overFullScale);
  if (options.bits == orvhost::WavSampleFormat::kFloat32)
    Warn("the peak is " + Decibels(levels.peak) + " dBFS: " + count +
         " samples above full scale clip when played or converted to 16 or 24 bits; " + remedy);
  else
    Warn(count + " samples clipped at full scale (peak " + Decibels(levels.peak) + " dBFS); " + remedy);
}

int Render(orvhost::Instance& instance, const Options& options, const std::vector<orvhost::ParamEntry>& params,
           const std::vector<orvhost::TimedMidi>& events, uint64_t totalFrames, const std::string& volumeSetBy)
{
  std::string error;
  std::unique_ptr<orvhost::WavWriter> writer =
      orvhost::WavWriter::Create(options.output, options.unit.rate, options.bits, &error);
  if (!writer) return Fail(1, error);
  orvtools::RemoveOnSignal(writer->TemporaryPath());

  const double seconds = static_cast<double>(totalFrames) / options.unit.rate;
  orvtools::ProgressLine progress(seconds, isatty(STDERR_FILENO) == 1);
  Levels levels;
  uint64_t framesDone = 0;
  double cpuSeconds = 0.0;
  // The output gain scales the samples before they are measured and written. The player hands
  // over at most a few thousand frames at a time (a whole block when blocks are longer), so the
  // buffers are made big enough here and grow only for a longer run.
  const double gain = std::pow(10.0, options.gainDb / 20.0);
  std::vector<float> gained[2];
  for (std::vector<float>& buffer : gained) buffer.resize(std::max<size_t>(8192, options.unit.block));
  auto sink = [&](const float* left, const float* right, UInt32 nFrames) {
    if (options.gainDb != 0.0)
    {
      const float* in[2] = {left, right};
      for (int c = 0; c < 2; ++c)
      {
        if (gained[c].size() < nFrames) gained[c].resize(nFrames);
        for (UInt32 i = 0; i < nFrames; ++i) gained[c][i] = static_cast<float>(static_cast<double>(in[c][i]) * gain);
      }
      left = gained[0].data();
      right = gained[1].data();
    }
    for (const float* channel : {left, right})
      for (UInt32 i = 0; i < nFrames; ++i)
      {
        const double magnitude = std::fabs(static_cast<double>(channel[i]));
        levels.peak = std::fmax(levels.peak, magnitude);
        levels.overFullScale += magnitude > 1.0;
      }
    framesDone += nFrames;
    progress.Update(static_cast<double>(framesDone) / options.unit.rate, cpuSeconds);
    return writer->Write(left, right, nFrames);
  };
  const OSStatus status =
      orvhost::StreamEvents(instance, events, totalFrames, options.unit.block, sink, &cpuSeconds, true);
  progress.Finish();
  // A failed write leaves its reason in the writer, which Close reports.
  bool written = false;
  if (status == noErr || status == orvhost::kHostErr_SinkFailed) written = writer->Close(&error) && status == noErr;
  writer.reset();  // removes the temporary file unless it was renamed into place
  orvtools::ForgetOnSignal();
  if (!written)
  {
    if (status != noErr && status != orvhost::kHostErr_SinkFailed) return Fail(1, Status("rendering", status));
    return Fail(1, error.empty() ? "error writing " + options.output : error);
  }
  char factor[32];
  if (cpuSeconds > 0.0)
    std::snprintf(factor, sizeof factor, "%.1f", seconds / cpuSeconds);
  else
    std::snprintf(factor, sizeof factor, "inf");
  char* fullPath = realpath(options.output.c_str(), nullptr);
  const std::string shown = fullPath ? fullPath : options.output;
  std::free(fullPath);
  const bool pcm = options.bits != orvhost::WavSampleFormat::kFloat32;
  std::printf("%s: %.3f s of audio, %.3f s CPU rendering, real-time factor %s, peak %s dBFS, %llu samples %s\n",
              shown.c_str(), seconds, cpuSeconds, factor, Decibels(levels.peak).c_str(),
              static_cast<unsigned long long>(levels.overFullScale), pcm ? "clipped" : "above full scale");
  WarnAboutClipping(instance, options, params, volumeSetBy, levels);
  return 0;
}

// The events to play and the frames to render: the MIDI file's or the demo's, plus the tail.
int LoadSong(const Options& options, std::vector<orvhost::TimedMidi>* events, uint64_t* totalFrames)
{
  orvhost::MidiFile song;
  std::string error;
  if (options.midiPath.empty())
    song = orvtools::DemoSong();
  else if (!orvhost::ReadMidiFile(options.midiPath, &song, &error))
    return Fail(2, "bad MIDI file: " + error);
  if (!song.warning.empty()) Warn(options.midiPath + ": " + song.warning);
  *events = orvhost::ToTimedMidi(song, options.unit.rate);
  const uint64_t lastEvent = events->empty() ? 0 : events->back().sample;
  const uint64_t tailFrames = static_cast<uint64_t>(std::llround(options.tail * options.unit.rate));
  if (static_cast<double>(lastEvent) > kMaxRenderSeconds * options.unit.rate)
    return Fail(2, "the MIDI file lasts longer than an hour");
  *totalFrames = lastEvent + tailFrames;
  return 0;
}

int List(orvhost::Instance& instance, const Options& options, const std::vector<orvhost::ParamEntry>& params)
{
  if (options.listPresets)
  {
    std::vector<std::string> presets;
    const OSStatus status = instance.GetFactoryPresets(&presets);
    if (status != noErr) return Fail(1, Status("reading the factory presets", status));
    std::fputs(orvhost::ListPresets(presets).c_str(), stdout);
  }
  if (options.listParams) std::fputs(orvhost::ListParams(instance, params).c_str(), stdout);
  return 0;
}

int Run(const Options& options)
{
  std::string error;
  const bool listing = options.listPresets || options.listParams;
  std::vector<orvhost::TimedMidi> events;
  uint64_t totalFrames = 0;
  if (!listing)
    if (int code = LoadSong(options, &events, &totalFrames)) return code;

  std::unique_ptr<orvhost::Bundle> bundle = orvhost::Bundle::Open(options.unit.bundle, &error);
  if (!bundle) return Fail(2, error);
  if (!listing && !orvtools::CheckOutputPath(options.output, options.midiPath, options.unit.bundle, &error))
    return Fail(2, error);
  OSStatus status = noErr;
  std::unique_ptr<orvhost::Instance> instance = orvhost::Instance::Open(*bundle, &status);
  if (!instance) return Fail(1, Status("opening the component", status));
  if (!orvhost::CheckRegistration(*bundle, *instance, &error))
    return Fail(2, "the bundle's registration disagrees with the component: " + error);
  std::vector<orvhost::ParamEntry> params;
  if ((status = orvhost::ReadParams(*instance, &params)) != noErr)
    return Fail(1, Status("reading the parameters", status));
  if (listing) return List(*instance, options, params);

  if (int code = orvhost::SetUpUnit(*instance, options.unit.rate, options.unit.block, &error)) return Fail(code, error);
  // Renewed tables then arrive at the same block in every run: the same input, the same bytes.
  if ((status = instance->SetOfflineRender(true)) != noErr) return Fail(1, Status("setting offline render", status));
  if (int code = orvhost::ApplyPresetAndParams(*instance, options.unit, &error)) return Fail(code, error);
  std::vector<std::string> presets;
  if ((status = instance->GetFactoryPresets(&presets)) != noErr)
    return Fail(1, Status("reading the factory presets", status));
  const FileChanges changes = FollowFile(*instance, options, params, events);
  SayWhatTheFileOverrides(options, params, presets, changes);
  WarnIfNoNoteReachesOrgan(*instance, options, params, events);

  if (!options.outputGiven) mkdir("out", 0777);
  return Render(*instance, options, params, events, totalFrames, WhatSetsVolume(options, presets, changes));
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
