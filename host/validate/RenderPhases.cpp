// Conformance phases of rendering: every sample rate with every block size (finite, sane level,
// not silent, both channels the same), block-size independence, the frame limit, bypass, MIDI
// with sample offsets, and the fast-dispatch procedures against the entry.
#include <algorithm>
#include <cmath>
#include <memory>

#include "host/validate/Phases.h"

namespace orvvalidate
{

namespace
{

using orvhost::RenderResult;
using orvhost::TimedMidi;

// Sent between matrix runs. On status 0xB0, controller 123 is All Notes Off, so held notes need
// not be listed one by one.
constexpr TimedMidi kAllNotesOff{0, 0xB0, 123, 0};

// Renders and checks level and channels; returns the level.
Level RenderChecked(orvhost::Instance& instance, Phase& phase, const std::vector<TimedMidi>& events, uint64_t frames,
                    UInt32 block, const std::string& label, RenderResult* out = nullptr, bool fast = false)
{
  // A caller that passes out keeps the samples and can measure later stretches itself; otherwise
  // they go to this local and are dropped.
  RenderResult local;
  RenderResult& result = out ? *out : local;
  // A failed render returns the default Level, with peak 0 and firstNonZero at SIZE_MAX, so a
  // caller that expects sound records a second failure.
  if (!phase.Succeeds(orvhost::RenderEvents(instance, events, frames, block, &result, fast), label + ": render"))
    return Level{};
  const Level level = Measure(result);
  phase.Check(level.finite, label + ": the output is not finite");
  // A NaN does not raise the peak in Measure, so this limit cannot stand in for the finite check
  // above it.
  phase.Check(level.peak < kMaxPeak, label + ": the peak is " + Db(level.peak));
  phase.Check(level.channelsEqual, label + ": the two outputs differ");
  return level;
}

// The parameter whose name is given, or -1.
long FindParameter(orvhost::Instance& instance, const char* name)
{
  std::vector<UInt32> ids;
  if (instance.GetParameterList(&ids) != noErr) return -1;
  for (UInt32 id : ids)
  {
    AudioUnitParameterInfo info{};
    if (instance.GetParameterInfo(id, &info) == noErr && std::string(info.name) == name) return id;
  }
  return -1;
}

}  // namespace

// One instance serves the whole matrix, so each run also shows that the unit survives a rate
// change and the notes of earlier runs. context.rates must not be empty, because its first entry
// opens the instance.
void RenderMatrixPhase(Context& context, Phase& phase)
{
  UInt32 maxBlock = 0;
  // The maximum frames are fixed before initialisation, so they must cover the largest block of
  // the matrix from the start.
  for (UInt32 block : context.blocks) maxBlock = std::max(maxBlock, block);
  std::unique_ptr<orvhost::Instance> instance = OpenReady(context, phase, context.rates.front(), maxBlock);
  if (!instance) return;
  // Starts far above a sane peak, so that the first run replaces it.
  float quietest = 1e9f, loudest = 0.0f;
  int runs = 0;
  for (double rate : context.rates)
  {
    // A refused rate skips all its blocks, and runs then stays below rates times block sizes in
    // the note.
    if (!phase.Succeeds(instance->SetSampleRate(rate), "setting the sample rate " + Num(rate))) continue;
    for (UInt32 block : context.blocks)
    {
      const std::string label = Num(rate) + " Hz, blocks of " + std::to_string(block);
      // A short stretch: 20 ms or two blocks, whichever is longer.
      const uint64_t frames = std::max<uint64_t>(2ull * block, static_cast<uint64_t>(rate * 0.02));
      std::vector<TimedMidi> events = ChordOn(0);
      events.push_back({frames / 2, 0x90, 84, 90});  // a note inside the stretch, at any offset
      const Level level = RenderChecked(*instance, phase, events, frames, block, label);
      phase.Check(level.peak >= kMinAudiblePeak, label + ": a chord is silent (" + Db(level.peak) + ")");
      quietest = std::min(quietest, level.peak);
      loudest = std::max(loudest, level.peak);
      ++runs;
      // The chord has no note-offs of its own. Rendering one block with All Notes Off releases it,
      // so that held notes do not pile up from run to run.
      RenderResult ignored;
      phase.Succeeds(orvhost::RenderEvents(*instance, {kAllNotesOff}, block, block, &ignored), label + ": release");
    }
  }
  phase.Note(std::to_string(runs) + " runs (" + std::to_string(context.rates.size()) + " rates x " +
             std::to_string(context.blocks.size()) + " block sizes); peaks from " + Db(quietest) + " to " +
             Db(loudest));
}

// Plays the same events on a fresh instance for each block size and compares the samples bit for
// bit. A failure means that rendering depends on where the block borders fall.
void BlockSizeIndependencePhase(Context& context, Phase& phase)
{
  constexpr double kRate = 22050.0;
  constexpr uint64_t kFrames = 9000;
  std::vector<TimedMidi> events = ChordOn(0);
  // The sample positions land differently in each block size: 1000 is offset 40 in blocks of 64,
  // 41 in blocks of 137, 0 in blocks of 1 and 1000 in blocks of 4096.
  events.push_back({1000, 0x90, 72, 127});
  events.push_back({3001, 0xB0, 7, 40});  // volume controller
  events = Join(events, ChordOff(6000));
  events.push_back({6500, 0x80, 72, 0});

  std::vector<float> reference;
  for (UInt32 block : {64u, 1u, 137u, 4096u})
  {
    // The maximum stays at 4096 for each size, so the instances differ in the block they are asked
    // for and not in their setup.
    std::unique_ptr<orvhost::Instance> instance = OpenReady(context, phase, kRate, 4096);
    if (!instance || !MakeRepeatable(*instance, kRate, phase)) return;
    // The reset comes after the rate changes: they settle the tables, and it then reseeds the
    // generator, so that each render starts from the same state.
    phase.Succeeds(instance->Reset(), "reset");
    RenderResult result;
    RenderChecked(*instance, phase, events, kFrames, block, "blocks of " + std::to_string(block), &result);
    // Blocks of 64 come first and supply the reference. The left channel is enough, because
    // RenderChecked has already compared it with the right.
    if (reference.empty())
      reference = result.left;
    else
      phase.Check(SameBits(result.left, reference),
                  "blocks of " + std::to_string(block) + " render other samples than blocks of 64");
  }
}

// Tests the limit from both sides: one frame too many and far too many are refused, exactly the
// maximum succeeds. Then it raises the limit through the order that the unit demands.
void TooManyFramesPhase(Context& context, Phase& phase)
{
  std::unique_ptr<orvhost::Instance> instance = OpenReady(context, phase, 8000.0, 512);
  if (!instance) return;
  // Sized for the largest request below, so that a unit which renders 8192 frames instead of
  // refusing still writes inside the buffers.
  std::vector<float> left(8192, 0.25f), right(8192, 0.25f);
  phase.Succeeds(instance->MidiEvent(0x90, 60, 100, 0), "a note-on");
  phase.Refused(instance->Render(513, left.data(), right.data()), "a render of 513 frames with a maximum of 512");
  phase.Refused(instance->RenderFast(513, left.data(), right.data()),
                "a fast render of 513 frames with a maximum of 512");
  phase.Refused(instance->Render(8192, left.data(), right.data()), "a render of 8192 frames with a maximum of 512");
  // Coming after the refusals, this also shows that a refused render leaves the unit able to play.
  phase.Succeeds(instance->Render(512, left.data(), right.data()), "a render of 512 frames with a maximum of 512");
  // The exact error matters here, not just a refusal. The maximum can be changed between
  // Uninitialize and Initialize, which is the order the next calls follow.
  phase.Check(instance->SetMaxFrames(8192) == kAUErr_Initialized,
              "raising the maximum frames of an initialised unit is not refused as initialised");
  phase.Succeeds(instance->Uninitialize(), "uninitialising");
  phase.Succeeds(instance->SetMaxFrames(8192), "raising the maximum frames to 8192");
  phase.Succeeds(instance->Initialize(), "initialising again");
  phase.Succeeds(instance->Render(8192, left.data(), right.data()), "a render of 8192 frames after raising it");
  phase.Succeeds(instance->Render(0, left.data(), right.data()), "a render of 0 frames");
  phase.Succeeds(instance->Render(256, nullptr, nullptr), "a render into unconnected outputs");
}

// The chord started before bypass is never released in this phase. The last render sends no events
// and still expects sound, which shows that bypass silences the output without dropping held
// notes.
void BypassPhase(Context& context, Phase& phase)
{
  std::unique_ptr<orvhost::Instance> instance = OpenReady(context, phase);
  if (!instance) return;
  RenderResult result;
  Level level = RenderChecked(*instance, phase, ChordOn(0), 4096, 512, "before bypass");
  phase.Check(level.peak >= kMinAudiblePeak, "the chord is silent before bypass");

  if (!phase.Succeeds(instance->SetBypass(true), "switching bypass on")) return;
  // Starts at 0, so a read that succeeds without writing the value fails the comparison with 1.
  UInt32 bypass = 0, size = sizeof bypass;
  if (phase.Succeeds(instance->GetProperty(kAUProp_BypassEffect, kAUScope_Global, 0, &bypass, &size), "reading bypass"))
    phase.Check(bypass == 1, "bypass reads back as " + std::to_string(bypass));
  std::vector<float> left(512, 0.5f), right(512, 0.5f);
  bool zeros = true;
  for (int b = 0; b < 8; ++b)
  {
    // Refilled before each render: zeros left from the previous block would otherwise hide a
    // render that leaves its buffers untouched.
    std::fill(left.begin(), left.end(), 0.5f);
    std::fill(right.begin(), right.end(), 0.5f);
    if (!phase.Succeeds(instance->Render(512, left.data(), right.data()), "a bypassed render")) break;
    // Once false, zeros stays false, so one wrong sample in the eight blocks is enough to fail the
    // phase.
    for (size_t i = 0; i < left.size(); ++i) zeros = zeros && left[i] == 0.0f && right[i] == 0.0f;
  }
  phase.Check(zeros, "a bypassed render does not write zeros");

  phase.Succeeds(instance->SetBypass(false), "switching bypass off");
  level = RenderChecked(*instance, phase, {}, 4096, 512, "after bypass");
  phase.Check(level.peak >= kMinAudiblePeak, "the held chord is silent after bypass is switched off");
}

void MidiPhase(Context& context, Phase& phase)
{
  constexpr UInt32 kBlock = 512;
  // At 44100 Hz this is 88 samples, the longest delay allowed between a note's offset and its
  // first sound.
  const uint64_t twoMs = static_cast<uint64_t>(kPlayRate * 0.002);
  // A note-on at an offset inside the block, and one beyond it (held for the next block).
  for (uint64_t offset : {0ull, 100ull, 511ull, 700ull, 1500ull})
  {
    // A new instance for each offset, so that the first nonzero sample can come from no earlier
    // note.
    std::unique_ptr<orvhost::Instance> instance = OpenReady(context, phase);
    if (!instance) return;
    RenderResult result;
    const std::string label = "a note-on at offset " + std::to_string(offset);
    // The event player hands the event over in the block it falls in; hand it over early
    // instead, in the first block, with its offset beyond that block.
    phase.Succeeds(instance->MidiEvent(0x90, 69, 100, static_cast<UInt32>(offset)), label);
    const Level level = RenderChecked(*instance, phase, {}, 4096, kBlock, label, &result);
    // For offset 700, frame 188 of the second block, the first sound must lie in samples 700 to
    // 788. A silent render has firstNonZero at SIZE_MAX, which passes this check and fails the
    // next.
    phase.Check(level.firstNonZero >= offset, label + " sounds at sample " + std::to_string(level.firstNonZero));
    phase.Check(level.firstNonZero <= offset + twoMs,
                label + " does not sound within 2 ms (first sound at " + std::to_string(level.firstNonZero) + ")");
  }

  // The remaining sound tests share this instance and build on each other's state, so their order
  // matters: the chord must be sounding before the controller and All Notes Off tests.
  std::unique_ptr<orvhost::Instance> instance = OpenReady(context, phase);
  if (!instance) return;
  // Notes outside the keyboard are not played.
  Level level = RenderChecked(*instance, phase, {{0, 0x90, 20, 100}, {10, 0x90, 120, 100}}, 4096, kBlock,
                              "notes outside the keyboard");
  // Exact zero can be demanded because nothing has sounded on this instance yet, so there is no
  // tail to decay.
  phase.Check(level.peak == 0.0f, "notes 20 and 120 are heard (" + Db(level.peak) + ")");

  // A controller moves its parameter and tells the host; the chord gets quieter.
  const long volume = FindParameter(*instance, "Volume");
  // Created before the controller is sent, so that the change is not missed.
  auto notified = std::make_unique<orvhost::ParameterLog>(*instance);
  RenderResult result;
  RenderChecked(*instance, phase, ChordOn(0), 8192, kBlock, "the chord", &result);
  // Both levels come from the second half of their renders, which gives the controller at sample
  // 100 nearly 4000 frames to take effect.
  const float loud = Measure(result, 4096).peak;
  RenderChecked(*instance, phase, {{100, 0xB0, 7, 0}}, 8192, kBlock, "volume controller 7 at 0", &result);
  const float quiet = Measure(result, 4096).peak;
  // A tenth is a drop of 20 dB. If the chord itself was silent, loud is 0 and the check fails,
  // since no peak is below 0.
  phase.Check(quiet < loud * 0.1f,
              "controller 7 at 0 does not lower the level (" + Db(loud) + " -> " + Db(quiet) + ")");
  if (phase.Check(volume >= 0, "no parameter named Volume"))
  {
    phase.Check(notified->WaitFor(static_cast<UInt32>(volume)), "controller 7 sent no change notification for Volume");
    AudioUnitParameterInfo info{};
    float value = NAN;
    if (instance->GetParameterInfo(static_cast<UInt32>(volume), &info) == noErr &&
        phase.Succeeds(instance->GetParameter(static_cast<UInt32>(volume), &value), "reading Volume"))
      phase.Check(value == info.minValue, "controller 7 at 0 leaves Volume at " + Num(value));
  }
  // Brings the level back up, so that the decay checks below are not met merely because the volume
  // was down.
  phase.Succeeds(instance->SetParameter(static_cast<UInt32>(volume < 0 ? 0 : volume), -6.0f), "restoring Volume");

  // All Notes Off at an offset: the output dies away at once and reaches exact silence once
  // the DC blocker has settled (seconds, not minutes).
  const uint64_t second = static_cast<uint64_t>(kPlayRate);
  RenderChecked(*instance, phase, {{300, 0xB0, 123, 0}}, 5 * second, kBlock, "All Notes Off", &result);
  // Measured from frame 11025 onwards, where the limit of 1e-4 is -80 dBFS. The later check takes
  // the last of the five seconds and demands exact zeros.
  phase.Check(Measure(result, second / 4).peak < 1e-4f,
              "0.25 s after All Notes Off the output is at " + Db(Measure(result, second / 4).peak));
  phase.Check(Measure(result, 4 * second).peak == 0.0f, "4 s after All Notes Off the output is not silent");

  // Note-offs in any order and on any velocity release every note.
  RenderChecked(*instance, phase, Join(ChordOn(5), {{900, 0x90, 67, 0}, {901, 0x80, 60, 0}, {902, 0x80, 64, 127}}),
                5 * second, kBlock, "note-offs", &result);
  // Note 67 was released by a note-on of velocity 0, which MIDI treats as a note-off; 60 and 64 by
  // real note-offs with velocities 0 and 127.
  phase.Check(Measure(result, second / 4).peak < 1e-4f,
              "0.25 s after the note-offs the output is at " + Db(Measure(result, second / 4).peak));
  phase.Check(Measure(result, 4 * second).peak == 0.0f, "4 s after the note-offs the output is not silent");

  // A program change selects the preset, executed at its offset in the render.
  RenderChecked(*instance, phase, {{37, 0xC0, 5, 0}}, 1024, kBlock, "program change 5");
  // Starts at a number that cannot match, so a read that succeeds without filling it in is caught.
  int32_t number = -1;
  if (phase.Succeeds(instance->GetPresentPreset(&number, nullptr), "reading the present preset"))
    phase.Check(number == 5, "program change 5 leaves the present preset at " + std::to_string(number));

  // Malformed events are refused or ignored, never played.
  notified.reset();
  // Starts clean, so that exact silence can be checked again. The log was built on the old
  // instance, so it has to go before this assignment destroys that instance.
  instance = OpenReady(context, phase);
  if (!instance) return;
  // Status bytes have their top bit set, so they start at 0x80. Data bytes end at 127, which is
  // why the 200 below must be refused too.
  phase.Refused(instance->MidiEvent(0x40, 60, 100, 0), "a MIDI event without a status byte");
  phase.Refused(instance->MidiEvent(0x90, 200, 100, 0), "a note-on with data byte 200");
  // An offset lies inside the next render: one at or past the maximum frames is refused, and a
  // note that follows it is not held back.
  for (UInt32 offset : {kPlayMaxFrames, 0xFFFFFFFFu})
    phase.Refused(instance->MidiEvent(0x90, 60, 100, offset), "a note-on at offset " + std::to_string(offset));
  // These are valid messages and must be accepted. They carry the data of an audible note, 60 at
  // velocity 100, so mistaking one for a note-on would show in the next render.
  for (uint8_t status : {0xA0, 0xD0, 0xE0, 0xF0, 0xF8, 0xFF})
    phase.Succeeds(instance->MidiEvent(status, 60, 100, 0), "a MIDI event of status " + std::to_string(status));
  level = RenderChecked(*instance, phase, {}, 4096, kBlock, "after pressure, pitch bend and system messages");
  phase.Check(level.peak == 0.0f, "pressure, pitch bend or system messages made a sound");
}

// Compares the two ways into the component: first whole renders, bit for bit, then parameters
// written through one path and read through the other.
void FastDispatchPhase(Context& context, Phase& phase)
{
  constexpr double kRate = 22050.0;
  std::vector<TimedMidi> events = Join(ChordOn(3), {{2000, 0x90, 84, 70}, {2500, 0xB0, 11, 20}});
  events = Join(events, ChordOff(7000));
  std::vector<float> outputs[2];
  // Pass 0 renders through the entry and pass 1 through the fast procedure, each on its own
  // instance prepared the same way.
  for (int fast = 0; fast < 2; ++fast)
  {
    std::unique_ptr<orvhost::Instance> instance = OpenReady(context, phase, kRate, 1024);
    if (!instance || !MakeRepeatable(*instance, kRate, phase)) return;
    phase.Succeeds(instance->Reset(), "reset");
    RenderResult result;
    // With blocks of 333 the later events fall inside a block: 2000 is offset 2 of the seventh,
    // 2500 is offset 169 of the eighth.
    RenderChecked(*instance, phase, events, 11025, 333, fast ? "fast render" : "entry render", &result, fast != 0);
    outputs[fast] = result.left;
  }
  phase.Check(SameBits(outputs[0], outputs[1]), "the fast render procedure renders other samples than the entry");

  std::unique_ptr<orvhost::Instance> instance = OpenReady(context, phase, 8000.0, 512);
  if (!instance) return;
  std::vector<UInt32> ids;
  if (!phase.Succeeds(instance->GetParameterList(&ids), "reading the parameter list")) return;
  for (UInt32 id : ids)
  {
    AudioUnitParameterInfo info{};
    if (!phase.Succeeds(instance->GetParameterInfo(id, &info), "parameter info")) continue;
    const std::string label = "parameter " + std::to_string(id);
    // NaN equals nothing, itself included, so a get that reports success without writing a value
    // fails the comparison.
    float value = NAN;
    // Setting fast and reading through the entry, then the reverse below, passes only if both
    // paths work on the same stored value.
    phase.Succeeds(instance->SetParameterFast(id, info.maxValue), label + ": fast set");
    if (phase.Succeeds(instance->GetParameter(id, &value), label + ": entry get"))
      phase.Check(value == info.maxValue, label + ": a fast set of the maximum reads back " + Num(value));
    phase.Succeeds(instance->SetParameter(id, info.minValue), label + ": entry set");
    if (phase.Succeeds(instance->GetParameterFast(id, &value), label + ": fast get"))
      phase.Check(value == info.minValue, label + ": the minimum reads back through the fast get as " + Num(value));
    // The parameter sits at its minimum here, so reading the maximum back proves that this set was
    // clamped and applied. With a range of 0 to 1, setting 1001 must read back as 1.
    phase.Succeeds(instance->SetParameterFast(id, info.maxValue + 1000.0f), label + ": fast set above the range");
    if (phase.Succeeds(instance->GetParameterFast(id, &value), label + ": fast get"))
      phase.Check(value == info.maxValue, label + ": a fast set above the range reads back " + Num(value));
    // Leaves the parameter at its default, so that extremes do not add up before the last render.
    phase.Succeeds(instance->SetParameterFast(id, info.defaultValue), label + ": fast set of the default");
  }
  float value = 0.0f;
  // An id five past the count is unknown as long as ids are numbered from 0 without larger gaps:
  // with 20 parameters, 0 to 19, this asks for 25.
  phase.Refused(instance->GetParameterFast(static_cast<UInt32>(ids.size()) + 5, &value),
                "a fast get of an unknown parameter");
  phase.Refused(instance->SetParameterFast(static_cast<UInt32>(ids.size()) + 5, 0.0f),
                "a fast set of an unknown parameter");
  // Exactly the maximum frames of this instance. The samples are not examined; the render just has
  // to succeed.
  float left[512], right[512];
  phase.Succeeds(instance->RenderFast(512, left, right), "a fast render after parameter changes");
}

}  // namespace orvvalidate
