// orvanta-panel: opens the organ's editor panel as a host does, applies mouse, parameter, MIDI
// and render events to it, prints what a host would see as it happens, and writes the final
// frame to a PNG file. One thread plays the host's GUI thread.
// Exit status: 0 done, 1 the component or an output failed, 2 bad command line or event.
#include <sys/stat.h>

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <mutex>
#include <string>
#include <vector>

#include "host/Host.h"
#include "host/PanelView.h"
#include "host/UnitOptions.h"
#include "host/WavFile.h"
#include "tools/PanelScript.h"

namespace
{

constexpr const char* kDefaultOutput = "out/orvanta-panel.png";

constexpr const char* kUsage =
    "usage: orvanta-panel [options] [-e EVENT]... [SCRIPT]\n"
    "\n"
    "Opens, initialises and resets a fresh Orvanta instance, opens its editor panel, applies the\n"
    "events in order (the -e events, then one per line of SCRIPT; # starts a comment), runs a\n"
    "redraw tick after each, and writes the final frame to a PNG file.\n"
    "\n"
    "events (X Y in panel pixels from the top left; MOD one of right, shift, control, alt):\n"
    "  press X Y [MOD...]          the mouse button goes down (right: a Command-click)\n"
    "  release X Y [MOD...]        the mouse button comes up\n"
    "  drag X Y DX DY [MOD...]     with the button held, the mouse moves from (X, Y) by (DX, DY)\n"
    "  dblclick X Y [MOD...]       a double click: press, release, second press, release\n"
    "  wheel X Y D [MOD...]        D notches of the mouse wheel\n"
    "  param INDEX VALUE           the host sets a parameter to a real value\n"
    "  midi STATUS DATA1 DATA2     the host sends MIDI (decimal or 0x hex)\n"
    "  render FRAMES               the host renders that many frames\n"
    "  tick                        one more redraw tick\n"
    "  snap FILE.png               writes the frame as it stands\n"
    "\n"
    "printed, one line each, as it happens: param INDEX VALUE, begin INDEX, end INDEX,\n"
    "note-on NOTE VELOCITY CHANNEL, note-off NOTE VELOCITY CHANNEL, midi STATUS DATA1 DATA2\n"
    "(for what the panel sends the instrument; channels 1 to 16), url ADDRESS, prompt INDEX.\n"
    "\n"
    "options:\n"
    "  --bundle PATH      the component bundle to load (default: the one this build made)\n"
    "  --rate HZ          sample rate, 8000 to 192000 (default 44100)\n"
    "  --block N          frames per render call of the render events, 1 to 8192 (default 512)\n"
    "  --preset N         select factory preset N before the events\n"
    "  --set PARAM=VALUE  set a parameter after the preset (index or name); may repeat\n"
    "  -o OUT.png         the final frame (default out/orvanta-panel.png)\n"
    "  -w OUT.wav         the audio of the render events, one after the other (32-bit float)\n"
    "  -e EVENT           one event; may repeat\n"
    "  -h, --help         show this text\n"
    "\n"
    "example:\n"
    "  orvanta-panel -e 'press 25 535' -e 'release 25 535' -o settings.png\n";

// What the command line asked for. The defaults stand for a run without options: no events, no
// script, no audio file.
struct Options
{
  orvhost::UnitOptions unit;
  std::string output = kDefaultOutput;
  // Set by -o even when the path equals the default. Run creates the out folder only while this is
  // false.
  bool outputGiven = false;
  std::string wav;  // empty: the rendered audio is not kept
  std::vector<std::string> events;
  std::string script;
  bool help = false;
};

int Fail(int code, const std::string& message)
{
  std::fprintf(stderr, "orvanta-panel: %s\n", message.c_str());
  return code;
}

// Reads the arguments from left to right and stops at the first one it can't use, with the reason
// in *error. One argument that isn't an option is taken as the script; a lone "-" counts as an
// unknown option.
bool ParseOptions(int argc, char** argv, Options* options, std::string* error)
{
  for (int i = 1; i < argc; ++i)
  {
    const std::string arg = argv[i];
    if (arg == "-h" || arg == "--help")
    {
      options->help = true;
      // Returns at once, so nothing after --help is checked, while a mistake before it is still
      // reported.
      return true;
    }
    const bool takesValue = orvhost::IsUnitOption(arg) || arg == "-o" || arg == "-e" || arg == "-w";
    if (takesValue)
    {
      if (i + 1 >= argc)
      {
        *error = arg + " needs a value";
        return false;
      }
      // The next argument is taken as it stands, even when it starts with a dash: "-o --help"
      // names a file.
      const std::string value = argv[++i];
      if (arg == "-e")
        options->events.push_back(value);
      else if (arg == "-w")
        options->wav = value;
      else if (arg == "-o")
      {
        options->output = value;
        options->outputGiven = true;
      }
      else if (orvhost::ApplyUnitOption(arg, value, &options->unit, error) != orvhost::OptionUse::kTaken)
        return false;
    }
    else if (!arg.empty() && arg[0] == '-')
    {
      *error = "unknown option " + arg;
      return false;
    }
    else if (!options->script.empty())
    {
      *error = "more than one script given";
      return false;
    }
    else
      options->script = arg;
  }
  // Only an explicit empty -o value gets here, since the default isn't empty.
  if (options->output.empty())
  {
    *error = "-o needs a file name";
    return false;
  }
  return true;
}

// Prints what the host is told and what the panel sends, one line each. The component tells
// the host on a delivery thread of its own, so the lock keeps lines whole, and Settle lets the
// notifications of one event arrive before the next event is applied.
class HostReport : public AUViewObserver
{
public:
  explicit HostReport(orvhost::Instance& instance) : mInstance(instance) {}

  // Waits until no notification has come for a short quiet time (a healthy component delivers
  // within microseconds; the bound only guards against one that never falls quiet).
  void Settle(std::chrono::milliseconds quiet = std::chrono::milliseconds(40))
  {
    // The limit is tested only after a notification has arrived, so the longest wait is about two
    // seconds plus one quiet time.
    const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(2);
    std::unique_lock<std::mutex> lock(mLock);
    for (;;)
    {
      // Read under the lock, which wait_for releases while it sleeps, so a notification can't slip
      // in between this reading and the wait.
      const long seen = mNotifications;
      // False means the quiet time passed with the count unchanged. A new notification wakes the
      // wait early, and the loop starts a full quiet time again from the new count.
      if (!mTold.wait_for(lock, quiet, [&] { return mNotifications != seen; })) return;
      if (std::chrono::steady_clock::now() > giveUp) return;
    }
  }

  // Event types other than these three are neither printed nor counted, so they don't prolong
  // Settle.
  void OnEvent(UInt32 type, UInt32 paramID)
  {
    if (type == kAUEvent_ParameterValueChange)
    {
      Float32 value = 0.0f;
      // The event carries only the parameter's number, so the value is asked for here. That
      // happens before Print takes the lock, so the lock isn't held during a call into the
      // component.
      mInstance.GetParameter(paramID, &value);
      Print("param %u %g\n", paramID, static_cast<double>(value));
    }
    else if (type == kAUEvent_BeginParameterChangeGesture)
      Print("begin %u\n", paramID);
    else if (type == kAUEvent_EndParameterChangeGesture)
      Print("end %u\n", paramID);
  }
  void OnOpenURL(const char* url) override { Print("url %s\n", url); }
  void OnPromptUserInput(int paramIdx) override { Print("prompt %d\n", paramIdx); }
  void OnPanelMidi(uint8_t status, uint8_t data1, uint8_t data2) override
  {
    // The low four bits hold the channel from 0 to 15, printed as 1 to 16: status 0x91 is a
    // note-on on channel 2.
    const int channel = (status & 0x0F) + 1;
    if ((status & 0xF0) == 0x90)
      Print("note-on %d %d %d\n", data1, data2, channel);
    else if ((status & 0xF0) == 0x80)
      Print("note-off %d %d %d\n", data1, data2, channel);
    else
      Print("midi 0x%02X %d %d\n", status, data1, data2);
  }

private:
  // The one way out for every line: it prints, counts and wakes Settle under the same lock. A line
  // printed around it could be mixed with another and would not extend the wait.
  template <class... Args>
  void Print(const char* format, Args... args)
  {
    std::lock_guard<std::mutex> lock(mLock);
    std::printf(format, args...);
    // Flushed line by line, so a reader on a pipe sees each line as it happens.
    std::fflush(stdout);
    ++mNotifications;
    mTold.notify_all();
  }
  orvhost::Instance& mInstance;
  std::mutex mLock;
  std::condition_variable mTold;
  // Guarded by mLock. Settle only compares it with an earlier reading, so its absolute value
  // doesn't matter.
  long mNotifications = 0;
};

std::string Status(const char* what, OSStatus status)
{
  return std::string(what) + " failed (status " + std::to_string(status) + ")";
}

// A host's parameter index must name one of the organ's parameters.
bool CheckParameters(orvhost::Instance& instance, const std::vector<orvtools::PanelEvent>& events, std::string* error)
{
  std::vector<UInt32> ids;
  // Without the list there is nothing to check against, so the events pass and SetParameter has to
  // answer for a bad index.
  if (instance.GetParameterList(&ids) != noErr) return true;
  for (const orvtools::PanelEvent& event : events)
    if (event.kind == orvtools::PanelEvent::kParam && static_cast<size_t>(event.args[0]) >= ids.size())
    {
      *error = event.where + ": the organ has parameters 0 to " + std::to_string(ids.size() - 1);
      return false;
    }
  return true;
}

// Renders in blocks; with a writer, the audio goes into it. *written is false when it fails.
OSStatus RenderFrames(orvhost::Instance& instance, long frames, UInt32 block, orvhost::WavWriter* wav, bool* written)
{
  // Sized for one full block; every pass reuses them from the start.
  std::vector<float> left(block), right(block);
  for (long done = 0; done < frames;)
  {
    // The last block may be shorter: 1000 frames in blocks of 512 are rendered as 512 and then
    // 488. Zero frames render nothing and succeed.
    const UInt32 n = static_cast<UInt32>(std::min<long>(block, frames - done));
    if (OSStatus status = instance.Render(n, left.data(), right.data())) return status;
    // A failed write doesn't stop the render. It clears the flag, which later successful writes
    // leave cleared, so the caller must set it to true beforehand.
    if (wav && !wav->Write(left.data(), right.data(), n)) *written = false;
    done += n;
  }
  return noErr;
}

// Applies one event; 0, or 1 with *error when the component or an output fails.
int Apply(const orvtools::PanelEvent& e, orvhost::Instance& instance, orvhost::PanelView& view, HostReport& report,
          UInt32 block, orvhost::WavWriter* wav, std::string* error)
{
  // Only the mouse events use these as a position; in the other kinds the same slots hold an
  // index, a MIDI status or a frame count.
  const int x = static_cast<int>(e.args[0]), y = static_cast<int>(e.args[1]);
  OSStatus status = noErr;
  switch (e.kind)
  {
    case orvtools::PanelEvent::kPress:
      view.Press(x, y, e.modifiers);
      break;
    case orvtools::PanelEvent::kRelease:
      view.Release(x, y, e.modifiers);
      break;
    case orvtools::PanelEvent::kDrag:
      // Two moves, one at the starting point and one at the end: "drag 100 200 0 -30" sends (100,
      // 200) and then (100, 170). Press and release are events of their own, so the script must
      // hold the button around it.
      view.Drag(x, y, e.modifiers);
      view.Drag(x + static_cast<int>(e.args[2]), y + static_cast<int>(e.args[3]), e.modifiers);
      break;
    case orvtools::PanelEvent::kDblClick:
      view.Press(x, y, e.modifiers);
      view.Release(x, y, e.modifiers);
      report.Settle();  // a user's second press comes a moment later: the host hears the first
      view.DoubleClick(x, y, e.modifiers);
      view.Release(x, y, e.modifiers);
      break;
    case orvtools::PanelEvent::kWheel:
      view.Wheel(x, y, static_cast<float>(e.args[2]), e.modifiers);
      break;
    case orvtools::PanelEvent::kParam:
      // The index comes from args, but the setting comes from the separate value field, which
      // keeps its fraction.
      status = instance.SetParameter(static_cast<UInt32>(e.args[0]), static_cast<Float32>(e.value));
      break;
    case orvtools::PanelEvent::kMidi:
      status = instance.MidiEvent(static_cast<uint8_t>(e.args[0]), static_cast<uint8_t>(e.args[1]),
                                  static_cast<uint8_t>(e.args[2]));
      break;
    case orvtools::PanelEvent::kRender:
    {
      bool written = true;
      status = RenderFrames(instance, e.args[0], block, wav, &written);
      // Tested before the status, so when both the write and the render failed, the message names
      // the write.
      if (!written)
      {
        *error = e.where + ": the audio could not be written";
        return 1;
      }
      break;
    }
    // Nothing to do here, as the tick after the switch is the event.
    case orvtools::PanelEvent::kTick:
      break;
    case orvtools::PanelEvent::kSnap:
      // Notifications may have arrived while Run settled after the last event's tick, so the panel
      // gets another tick before its frame is written.
      view.Tick();
      if (!orvhost::WriteFramePng(view.Frame(), e.file, error)) return 1;
      break;
  }
  if (status != noErr)
  {
    *error = e.where + ": " + Status("the component call", status);
    return 1;
  }
  // Reached by each event that succeeded, so the next event meets a panel that has had its redraw
  // tick.
  view.Tick();
  return 0;
}

// Sets everything up, applies the events in order and writes the outputs. The steps that can
// refuse bad input come first, and the return value is the exit status.
int Run(const Options& options)
{
  std::vector<orvtools::PanelEvent> events;
  std::string error;
  // All events are parsed before the bundle is loaded, so a mistake in the last line of a script
  // is found before anything has been played.
  if (!orvtools::ReadPanelEvents(options.events, options.script, &events, &error)) return Fail(2, error);

  std::unique_ptr<orvhost::Bundle> bundle = orvhost::Bundle::Open(options.unit.bundle, &error);
  if (!bundle) return Fail(2, error);
  OSStatus status = noErr;
  std::unique_ptr<orvhost::Instance> instance = orvhost::Instance::Open(*bundle, &status);
  if (!instance) return Fail(1, Status("opening the component", status));
  // Needs the open instance, because the number of parameters comes from the component.
  if (!CheckParameters(*instance, events, &error)) return Fail(2, error);
  // The block size given here is also the one the render events use, so no render call asks for
  // more frames than the unit was set up for.
  if (int code = orvhost::SetUpUnit(*instance, options.unit.rate, options.unit.block, &error)) return Fail(code, error);
  if (int code = orvhost::ApplyPresetAndParams(*instance, options.unit, &error)) return Fail(code, error);

  std::unique_ptr<orvhost::WavWriter> wav;
  if (!options.wav.empty())
  {
    // Created before the first event, so an unusable path ends the run early. One writer serves
    // all render events, which is how their audio ends up joined in one file.
    wav = orvhost::WavWriter::Create(options.wav, options.unit.rate, orvhost::WavSampleFormat::kFloat32, &error);
    if (!wav) return Fail(1, error);
  }

  HostReport report(*instance);
  // Installed after the preset and the --set values, so no listener is in place while those calls
  // are made.
  instance->SetEventListener([&report](UInt32 type, UInt32 paramID) { report.OnEvent(type, paramID); });
  int code = 0;
  {
    // The view lives only in this block. It holds a pointer to the report, so it has to be gone
    // before the report is.
    std::unique_ptr<orvhost::PanelView> view = orvhost::PanelView::Open(*instance, &error);
    if (!view) return Fail(1, error);
    view->SetObserver(&report);
    // A first tick before any event, so that a run without events still ticks the panel once
    // before its frame is written.
    view->Tick();
    for (const orvtools::PanelEvent& event : events)
    {
      // The first failure ends the loop; the remaining events, the final frame and the closing of
      // the audio file are then skipped.
      if ((code = Apply(event, *instance, *view, report, options.unit.block, wav.get(), &error)) != 0) break;
      report.Settle();
    }
    if (code == 0)
    {
      // The result is ignored because the folder usually exists already; if it can't be made,
      // writing the frame has to report it. A folder named with -o isn't created.
      if (!options.outputGiven) mkdir("out", 0777);
      if (!orvhost::WriteFramePng(view->Frame(), options.output, &error)) code = 1;
      // Closing can fail too, and that turns an otherwise good run into status 1.
      if (code == 0 && wav && !wav->Close(&error)) code = 1;
    }
  }
  report.Settle();  // what closing the view ended
  // The listener refers to the report, which is destroyed before the instance because it was
  // declared later, so it's taken out first.
  instance->SetEventListener(nullptr);
  return code ? Fail(code, error) : 0;
}

}  // namespace

int main(int argc, char** argv)
{
  Options options;
  std::string error;
  // Only command line mistakes get the hint about --help; errors found later, in Run, are printed
  // without it.
  if (!ParseOptions(argc, argv, &options, &error)) return Fail(2, error + " (see --help)");
  if (options.help)
  {
    std::fputs(kUsage, stdout);
    return 0;
  }
  return Run(options);
}
