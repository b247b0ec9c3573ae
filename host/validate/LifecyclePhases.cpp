// Conformance phases of the component's life: the registration against what it reports, open
// times, repeated open and close, initialize and uninitialize.
#include <chrono>

#include "host/validate/Phases.h"

namespace orvvalidate
{

namespace
{

using Clock = std::chrono::steady_clock;

// The steady clock does not jump when the system time is changed, so a duration cannot come out
// negative.
double MsSince(Clock::time_point start)
{
  return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

}  // namespace

// Has to run before the other phases: it fills context.bundle, which they open their instances
// from, and context.coldOpenMs, which OpenTimesPhase prints.
void RegistrationPhase(Context& context, Phase& phase)
{
  std::string error;
  const Clock::time_point loadStart = Clock::now();
  context.bundle = orvhost::Bundle::Open(context.options.bundlePath, &error);
  // Without a bundle there is no registration to read and nothing to open, so the phase ends here
  // with the loader's message.
  if (!phase.Check(context.bundle != nullptr, "the bundle does not open: " + error)) return;
  const double loadMs = MsSince(loadStart);

  const orvhost::Registration& reg = context.bundle->GetRegistration();
  phase.Check(reg.type == kAUType_MusicDevice, "the registration does not name a music device");
  phase.Check(!reg.factoryFunction.empty(), "the registration names no factory function");

  // Times the first open this phase makes after loading the bundle, which is the figure taken as
  // the cold one. No other instance may be opened before it, or that one would bear the first-time
  // costs.
  const Clock::time_point openStart = Clock::now();
  std::unique_ptr<orvhost::Instance> instance = OpenInstance(context, phase);
  context.coldOpenMs = MsSince(openStart);
  if (!instance) return;
  std::string why;
  // Check takes its text by reference, so it sees what CheckRegistration has written into why,
  // although both are arguments of the same call. Passing a text built from why here could copy it
  // before it is filled.
  phase.Check(orvhost::CheckRegistration(*context.bundle, *instance, &why), why);

  AUComponentIdentity identity{};
  if (phase.Succeeds(instance->GetIdentity(&identity), "reading the component identity"))
    phase.Note("\"" + reg.name + "\", bundle " + reg.bundleID + ", library loaded in " + Num(loadMs) + " ms");
}

void OpenTimesPhase(Context& context, Phase& phase)
{
  constexpr int kWarmOpens = 10;
  double totalMs = 0.0, worstMs = 0.0;
  for (int i = 0; i < kWarmOpens; ++i)
  {
    // Only the open lies between start and ms. The instance is closed at the end of each pass,
    // outside the measured time and before the next open.
    const Clock::time_point start = Clock::now();
    std::unique_ptr<orvhost::Instance> instance = OpenInstance(context, phase);
    const double ms = MsSince(start);
    // A failed open ends the phase without a note, since an average over fewer opens would be
    // divided by the wrong count.
    if (!instance) return;
    totalMs += ms;
    if (ms > worstMs) worstMs = ms;
  }
  phase.Note("cold open " + Num(context.coldOpenMs) + " ms; warm open " + Num(totalMs / kWarmOpens) +
             " ms on average, " + Num(worstMs) + " ms at worst (" + std::to_string(kWarmOpens) + " opens)");
}

void OpenCloseCyclesPhase(Context& context, Phase& phase)
{
  constexpr int kCycles = 100;
  int opened = 0;
  for (int i = 0; i < kCycles; ++i)
  {
    std::unique_ptr<orvhost::Instance> instance = OpenInstance(context, phase);
    // Leaves the loop but not the phase: the two-instance test below still runs, and the note
    // gives the number of opens reached.
    if (!instance) break;
    ++opened;
    // Every tenth instance does a little work before it closes, so closing a used one is covered.
    if (i % 10 == 9)
    {
      phase.Succeeds(instance->SetSampleRate(8000.0), "setting the sample rate 8000");
      phase.Succeeds(instance->Initialize(), "initialize");
      phase.Succeeds(instance->MidiEvent(0x90, 60, 100, 0), "a note-on");
      float left[64], right[64];
      phase.Succeeds(instance->Render(64, left, right), "a render");
    }
  }
  // Two open at once: closing one leaves the other working.
  std::unique_ptr<orvhost::Instance> first = OpenReady(context, phase, 8000.0, 512);
  std::unique_ptr<orvhost::Instance> second = OpenReady(context, phase, 8000.0, 512);
  if (first && second)
  {
    // Shared storage would let notes and settings of one instance reach the other, and closing the
    // first would pull the memory from under the second.
    phase.Check(first->Storage() != second->Storage(), "two instances share their storage");
    first.reset();
    float left[512], right[512];
    // The note makes the render that follows work on a sounding voice request rather than on an
    // idle instance only.
    phase.Succeeds(second->MidiEvent(0x90, 72, 100, 0), "a note-on after another instance closed");
    phase.Succeeds(second->Render(512, left, right), "a render after another instance closed");
  }
  phase.Note(std::to_string(opened) + " opens and closes");
}

void InitializePhase(Context& context, Phase& phase)
{
  std::unique_ptr<orvhost::Instance> instance = OpenInstance(context, phase);
  if (!instance) return;
  float left[256], right[256];
  // Must come before the first Initialize, as this is the one render of an instance that was never
  // initialised.
  phase.Refused(instance->Render(256, left, right), "a render before initialize");
  // Set once, ahead of the loop, with the block size that the renders use. Later cycles run
  // without setting it again, so they also cover a unit that is initialised anew after an
  // uninitialize.
  phase.Succeeds(instance->SetMaxFrames(256), "setting the maximum frames");
  phase.Succeeds(instance->SetSampleRate(8000.0), "setting the sample rate 8000");
  for (int cycle = 0; cycle < 5; ++cycle)
  {
    // Without an initialised unit the renders below would only add failures that follow from this
    // one.
    if (!phase.Succeeds(instance->Initialize(), "initialize")) return;
    phase.Succeeds(instance->Render(256, left, right), "a render after initialize");
    phase.Succeeds(instance->Uninitialize(), "uninitialize");
    phase.Refused(instance->Render(256, left, right), "a render after uninitialize");
  }
  phase.Succeeds(instance->Initialize(), "initialize after five cycles");
  // Repeated calls must be accepted in both directions: a second initialize leaves the unit able
  // to render, and a second uninitialize is no error.
  phase.Succeeds(instance->Initialize(), "a second initialize of an initialised unit");
  phase.Succeeds(instance->Render(256, left, right), "a render after a second initialize");
  phase.Succeeds(instance->Uninitialize(), "uninitialize");
  phase.Succeeds(instance->Uninitialize(), "a second uninitialize");

  // A stereo host fits "0-2"; a host that asks for another output count is refused.
  std::unique_ptr<orvhost::Instance> mono = OpenInstance(context, phase);
  if (!mono) return;
  AudioStreamBasicDescription format{8000.0, kAUFormat_LinearPCM, kAUFormatFlags_Float32NonInterleaved, 4, 1, 32};
  // The component may refuse the one-channel format at either of two points. If it already does so
  // here, nothing is left to test; if it takes the format, Initialize has to refuse.
  if (mono->SetProperty(kAUProp_StreamFormat, kAUScope_Output, 0, &format, sizeof format) == noErr)
    phase.Refused(mono->Initialize(), "initialize with a one-channel output format");
}

}  // namespace orvvalidate
