// Concurrency soak: several instances, each rendering on its own thread (mostly through the
// fast-dispatch render procedure, which takes no lock of the framework's) while other threads
// send host MIDI through the entry, hand MIDI to Orvax::ProcessMidiMsg as the panel's keyboard
// does (GUI thread, no plug-in mutex), move parameters, select presets and reset. Meant for the
// ThreadSanitizer build, where every data race is an error; it runs in the others too.
//
// Afterwards every instance must have lost and kept nothing (each producer sent matching
// note-offs: no key may still count a note, none may sound), and it must render, bit for bit,
// what a fresh instance renders for the same input.
//
// ORVANTA_SOAK_SECONDS sets the length of the soak (default 2 s); the figures go to the test's
// properties (soak_seconds, messages, ...).
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "au/AUComponent.h"
#include "au/ComponentCall.h"
#include "engine/Random.h"
#include "shell/Entry.h"
#include "shell/Orvax.h"

namespace
{

constexpr double kRate = 8000.0;
constexpr UInt32 kMaxFrames = 512;
constexpr int kNumInstances = 3;
// Every instance builds its tables once, right after this seed, so that their key-click tables
// (drawn from the process-wide generator before the reset reseeds it) are the same.
constexpr unsigned kBuildSeed = 4711;

double SoakSeconds()
{
  const char* text = std::getenv("ORVANTA_SOAK_SECONDS");
  const double seconds = text ? std::atof(text) : 2.0;
  return seconds > 0.0 && seconds < 3600.0 ? seconds : 2.0;
}

// One instance driven through the statically linked component entry.
class SoakUnit
{
public:
  SoakUnit()
  {
    EXPECT_EQ(Call(kComponentOpenSelect, {reinterpret_cast<intptr_t>(&mRecord)}), noErr);
    void* proc = nullptr;
    UInt32 size = sizeof proc;
    Call(kAudioUnitGetPropertySelect, {kAUProp_FastDispatch, kAUScope_Global, kAudioUnitRenderSelect,
                                       reinterpret_cast<intptr_t>(&proc), reinterpret_cast<intptr_t>(&size)});
    mFastRender = reinterpret_cast<AURenderProc>(proc);
    proc = nullptr;
    Call(kAudioUnitGetPropertySelect, {kAUProp_FastDispatch, kAUScope_Global, kAudioUnitSetParameterSelect,
                                       reinterpret_cast<intptr_t>(&proc), reinterpret_cast<intptr_t>(&size)});
    mFastSetParameter = reinterpret_cast<AUSetParameterProc>(proc);
    EXPECT_TRUE(mFastRender && mFastSetParameter);

    Set<UInt32>(kAUProp_MaximumFramesPerSlice, kMaxFrames);
    OrvaxSrand(kBuildSeed);
    Set<Float64>(kAUProp_SampleRate, kRate);
    EXPECT_EQ(Call(kAudioUnitInitializeSelect), noErr);
  }
  ~SoakUnit() { Call(kComponentCloseSelect, {reinterpret_cast<intptr_t>(&mRecord)}); }
  SoakUnit(const SoakUnit&) = delete;
  SoakUnit& operator=(const SoakUnit&) = delete;

  Orvax* Plug() { return static_cast<Orvax*>(static_cast<IPlugAU*>(mRecord.storage)); }

  OSStatus Call(int16_t what, std::initializer_list<ComponentArg> args = {})
  {
    return CallComponent(Orvax_Entry, mRecord.storage, what, args);
  }
  template <class T>
  OSStatus Set(UInt32 prop, const T& value)
  {
    return Call(kAudioUnitSetPropertySelect,
                {prop, kAUScope_Global, 0, reinterpret_cast<intptr_t>(&value), static_cast<intptr_t>(sizeof(T))});
  }
  OSStatus Midi(UInt32 status, UInt32 data1, UInt32 data2, UInt32 offset)
  {
    return Call(kMusicDeviceMIDIEventSelect, {status, data1, data2, offset});
  }
  OSStatus SetParameter(UInt32 id, float value, bool fast)
  {
    if (fast) return mFastSetParameter(mRecord.storage, id, kAUScope_Global, 0, value, 0);
    uint32_t bits;
    std::memcpy(&bits, &value, sizeof bits);
    return Call(kAudioUnitSetParameterSelect, {id, kAUScope_Global, 0, static_cast<intptr_t>(bits), 0});
  }
  OSStatus SelectPreset(int32_t number)
  {
    AUPreset preset{};
    preset.presetNumber = number;
    return Set(kAUProp_CurrentPreset, preset);
  }

  // Renders n frames into left and right; false when the render fails or the output is not
  // finite or differs between the channels.
  bool Render(UInt32 n, float* left, float* right, bool fast)
  {
    AudioBufferList list{};
    list.mNumberBuffers = 2;
    list.mBuffers[0] = AudioBuffer{1, n * 4u, left};
    list.mBuffers[1] = AudioBuffer{1, n * 4u, right};
    AudioTimeStamp stamp{0.0};
    UInt32 flags = 0;
    const OSStatus status =
        fast ? mFastRender(mRecord.storage, &flags, &stamp, 0, n, &list)
             : Call(kAudioUnitRenderSelect, {reinterpret_cast<intptr_t>(&flags), reinterpret_cast<intptr_t>(&stamp), 0,
                                             n, reinterpret_cast<intptr_t>(&list)});
    if (status != noErr) return false;
    for (UInt32 i = 0; i < n; ++i)
      if (!std::isfinite(left[i]) || std::memcmp(&left[i], &right[i], sizeof(float)) != 0) return false;
    return true;
  }

private:
  ComponentInstanceRecord mRecord{};
  AURenderProc mFastRender = nullptr;
  AUSetParameterProc mFastSetParameter = nullptr;
};

struct Counts
{
  std::atomic<long> blocks{0}, badBlocks{0}, hostMidi{0}, panelMidi{0}, params{0}, presets{0}, resets{0};
};

// ---- the soak's threads ---------------------------------------------------------------------------

void RenderThread(SoakUnit* unit, const std::atomic<bool>* stop, Counts* counts, unsigned seed)
{
  std::mt19937 random(seed);
  std::vector<float> left(kMaxFrames), right(kMaxFrames);
  while (!stop->load())
  {
    const UInt32 n = 1 + random() % kMaxFrames;
    if (!unit->Render(n, left.data(), right.data(), random() % 8 != 0)) ++counts->badBlocks;
    ++counts->blocks;
  }
}

// Host MIDI through the entry: notes (every note-on followed, some messages later, by its
// note-off), mapped controllers, now and then All Notes Off or a program change.
void HostMidiThread(SoakUnit* unit, const std::atomic<bool>* stop, Counts* counts, unsigned seed)
{
  static constexpr UInt32 kControllers[] = {1, 7, 11, 12, 13, 14, 15, 16, 17, 39, 43, 73, 74, 64};
  std::mt19937 random(seed);
  std::vector<UInt32> held;
  while (!stop->load() || !held.empty())
  {
    const UInt32 offset = random() % kMaxFrames;
    const unsigned kind = random() % 16;
    if (stop->load() || (kind < 6 && !held.empty()))
    {
      unit->Midi(0x80 | (random() % 16), held.back(), random() % 128, offset);
      held.pop_back();
    }
    else if (kind < 12)
    {
      const UInt32 note = 48 + random() % 49;
      unit->Midi(0x90 | (random() % 16), note, 1 + random() % 127, offset);
      held.push_back(note);
    }
    else if (kind < 15)
      unit->Midi(0xB0, kControllers[random() % (sizeof kControllers / sizeof kControllers[0])], random() % 128, offset);
    else if (random() % 8 == 0)
      unit->Midi(0xB0, 123, 0, offset);
    else
      unit->Midi(0xC0, random() % 32, 0, offset);
    ++counts->hostMidi;
    if (random() % 4 == 0) std::this_thread::yield();
  }
}

// The panel's keyboard and panic button: straight into ProcessMidiMsg, without the mutex.
void PanelThread(SoakUnit* unit, const std::atomic<bool>* stop, Counts* counts, unsigned seed)
{
  std::mt19937 random(seed);
  std::vector<uint8_t> held;
  while (!stop->load() || !held.empty())
  {
    IMidiMsg msg;
    if (stop->load() || (random() % 2 == 0 && !held.empty()))
    {
      msg = IMidiMsg(0, 0x80, held.back(), 64);
      held.pop_back();
    }
    else if (random() % 64 == 0)
      msg = IMidiMsg(0, 0xB0, 123, 0);
    else
    {
      const uint8_t note = static_cast<uint8_t>(48 + random() % 49);
      msg = IMidiMsg(0, 0x90, note, 127);
      held.push_back(note);
    }
    unit->Plug()->ProcessMidiMsg(&msg);
    ++counts->panelMidi;
    std::this_thread::sleep_for(std::chrono::microseconds(random() % 200));
  }
}

// Parameters through the entry and the fast procedure (every parameter but the receive channel,
// so that no note-off is filtered away), presets and resets.
void ParameterThread(SoakUnit* unit, const std::atomic<bool>* stop, Counts* counts, unsigned seed)
{
  std::mt19937 random(seed);
  std::uniform_real_distribution<float> fraction(-0.1f, 1.1f);  // a little beyond the ranges too
  while (!stop->load())
  {
    const unsigned kind = random() % 32;
    if (kind == 0)
    {
      unit->SelectPreset(static_cast<int32_t>(random() % 32));
      ++counts->presets;
    }
    else if (kind == 1)
    {
      unit->Call(kAudioUnitResetSelect, {kAUScope_Global, 0});
      ++counts->resets;
    }
    else
    {
      const UInt32 id = random() % kChannelParam;
      IParam* param = unit->Plug()->GetParam(static_cast<int>(id));
      const float value = static_cast<float>(param->GetMin() + fraction(random) * (param->GetMax() - param->GetMin()));
      unit->SetParameter(id, value, random() % 2 == 0);
      ++counts->params;
    }
    std::this_thread::sleep_for(std::chrono::microseconds(random() % 500));
  }
}

// ---- after the soak -------------------------------------------------------------------------------

// The parameters both instances are compared with: registration "8765 43", no vibrato (its
// phase is free-running and so carries the instance's history), default tunings and timing.
const float kCompareParams[kNumParams] = {8, 7, 6, 5, 4, 3, 0, 6.93f, 21.45f, -6.0f, 1.0f, 0,  0, 0,
                                          0, 0, 0, 0, 0, 0, 0, 0,     0,      1,     11,   11, 0};

// Renders until the queue is empty, no key sounds and no table renewal is pending (bounded).
void Settle(SoakUnit& unit)
{
  std::vector<float> left(kMaxFrames), right(kMaxFrames);
  Orvax* plug = unit.Plug();
  for (int b = 0; b < 4000; ++b)
  {
    if (plug->mMidiQueue.Empty() && plug->mNumActiveKeys == 0 && plug->mRenewIdle) return;
    unit.Render(kMaxFrames, left.data(), right.data(), false);
    if (!plug->mRenewIdle) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
}

// Brings the output stage to exact rest: one key held with every drawbar pushed in feeds exact
// zeros through the filters until their states reach 0, then the key is released and the
// instrument goes idle. Run on both instances, so both see the same sequence.
void Drain(SoakUnit& unit)
{
  for (UInt32 id = 0; id < kNumParams; ++id) unit.SetParameter(id, kCompareParams[id], false);
  Settle(unit);
  for (UInt32 drawbar = kDrawbar16Param; drawbar <= kDrawbarMParam; ++drawbar) unit.SetParameter(drawbar, 0, false);
  std::vector<float> left(kMaxFrames), right(kMaxFrames);
  unit.Midi(0x90, 60, 100, 0);
  for (int b = 0; b < static_cast<int>(60.0 * kRate / kMaxFrames); ++b)
    unit.Render(kMaxFrames, left.data(), right.data(), false);
  unit.Midi(0x80, 60, 64, 0);
  for (int b = 0; b < 100; ++b) unit.Render(kMaxFrames, left.data(), right.data(), false);
  for (UInt32 drawbar = kDrawbar16Param; drawbar <= kDrawbarMParam; ++drawbar)
    unit.SetParameter(drawbar, kCompareParams[drawbar], false);
}

// The same input for both: reset (which reseeds the random generator), a chord with drawbar
// controllers and its release, in blocks of 64.
std::vector<float> Play(SoakUnit& unit)
{
  struct Event
  {
    int sample;
    UInt32 status, data1, data2;
  };
  static constexpr Event kEvents[] = {
      {0, 0x90, 60, 100},    {3, 0x90, 64, 90},   {70, 0x90, 67, 127},  {900, 0xB0, 13, 40}, {1500, 0x90, 96, 5},
      {2100, 0xB0, 16, 127}, {3000, 0x80, 60, 0}, {3001, 0x80, 64, 64}, {3100, 0x90, 67, 0}, {3333, 0x80, 96, 127}};
  constexpr int kFrames = 8000, kBlock = 64;
  unit.Call(kAudioUnitResetSelect, {kAUScope_Global, 0});
  std::vector<float> out(kFrames), right(kBlock);
  size_t next = 0;
  for (int start = 0; start < kFrames; start += kBlock)
  {
    for (; next < sizeof kEvents / sizeof kEvents[0] && kEvents[next].sample < start + kBlock; ++next)
      unit.Midi(kEvents[next].status, kEvents[next].data1, kEvents[next].data2,
                static_cast<UInt32>(kEvents[next].sample - start));
    unit.Render(kBlock, &out[static_cast<size_t>(start)], right.data(), false);
  }
  return out;
}

// The first engine state that differs between two instances at rest, for the failure message.
std::string StateDifference(const Orvax* a, const Orvax* b)
{
  auto same = [](const void* x, const void* y, size_t bytes) { return std::memcmp(x, y, bytes) == 0; };
  for (int g = 0; g < kNumGenerators; ++g)
  {
    if (a->mWaveLen[g] != b->mWaveLen[g])
      return "the length of wave table " + std::to_string(g) + " (" + std::to_string(a->mWaveLen[g]) + " against " +
             std::to_string(b->mWaveLen[g]) + "; tuning " + std::to_string(a->mTune[g % kNumSemitones]) + ", applied " +
             std::to_string(a->mTuneApplied[g % kNumSemitones]) + ", queued " + std::to_string(a->mRenewQueued[g]) +
             ", renewal idle " + std::to_string(a->mRenewIdle.load()) + ")";
    if (!same(a->mWaveTbl[g], b->mWaveTbl[g], sizeof(float) * static_cast<size_t>(a->mWaveLen[g] + 1)))
      return "wave table " + std::to_string(g);
  }
  if (a->mChatLen != b->mChatLen || !same(a->mChatTbl, b->mChatTbl, sizeof(float) * static_cast<size_t>(a->mChatLen)))
    return "the leakage table";
  if (a->mClickLen != b->mClickLen ||
      !same(a->mClickTbl, b->mClickTbl, sizeof(float) * static_cast<size_t>(a->mClickLen)))
    return "the key-click table";
  if (!same(a->mPhaseInc, b->mPhaseInc, sizeof a->mPhaseInc)) return "the phase increments";
  if (!same(a->mDrawbarGain, b->mDrawbarGain, sizeof a->mDrawbarGain)) return "the drawbar gains";
  if (a->mOutGain != b->mOutGain || a->mGainNow != b->mGainNow) return "the output gain";
  if (a->mAttackBase != b->mAttackBase || a->mAttackSpan != b->mAttackSpan || a->mReleaseBase != b->mReleaseBase ||
      a->mReleaseSpan != b->mReleaseSpan)
    return "the contact timing";
  if (!same(a->mGenLoad, b->mGenLoad, sizeof a->mGenLoad) || !same(a->mBusLoad, b->mBusLoad, sizeof a->mBusLoad))
    return "the generator or bus loads";
  if (!same(a->mKeys, b->mKeys, sizeof a->mKeys)) return "the key records";
  if (a->mVibPos != b->mVibPos || a->mVibLen != b->mVibLen) return "the vibrato position";
  return "no engine state compared here";
}

bool OutputStageAtRest(Orvax* plug)
{
  return plug->mLP1 == 0.0 && plug->mLP2 == 0.0 && plug->mHP == 0.0 && plug->mSilent && plug->mVibTblValid;
}

}  // namespace

TEST(Soak, InstancesStayConsistentUnderConcurrentUse)
{
  const double seconds = SoakSeconds();
  std::vector<std::unique_ptr<SoakUnit>> units;
  for (int i = 0; i < kNumInstances; ++i) units.emplace_back(new SoakUnit);

  Counts counts;
  std::atomic<bool> stop{false};
  std::vector<std::thread> threads;
  for (int i = 0; i < kNumInstances; ++i)
  {
    SoakUnit* unit = units[static_cast<size_t>(i)].get();
    const unsigned seed = 1000u * static_cast<unsigned>(i);
    threads.emplace_back(RenderThread, unit, &stop, &counts, seed + 1);
    threads.emplace_back(HostMidiThread, unit, &stop, &counts, seed + 2);
    threads.emplace_back(PanelThread, unit, &stop, &counts, seed + 3);
    threads.emplace_back(ParameterThread, unit, &stop, &counts, seed + 4);
  }
  std::this_thread::sleep_for(std::chrono::duration<double>(seconds));
  stop = true;
  for (std::thread& thread : threads) thread.join();

  EXPECT_EQ(counts.badBlocks.load(), 0) << "renders failed or gave non-finite or unequal outputs";
  EXPECT_GT(counts.blocks.load(), 0);
  const long messages = counts.hostMidi + counts.panelMidi;
  RecordProperty("soak_seconds", std::to_string(seconds));
  RecordProperty("instances", kNumInstances);
  RecordProperty("blocks", static_cast<int>(counts.blocks));
  RecordProperty("midi_messages", static_cast<int>(messages));
  RecordProperty("parameter_changes", static_cast<int>(counts.params));
  RecordProperty("presets", static_cast<int>(counts.presets));
  RecordProperty("resets", static_cast<int>(counts.resets));
  std::printf(
      "soak: %.1f s, %d instances, %ld blocks, %ld MIDI messages (%ld host, %ld panel), %ld parameter "
      "changes, %ld presets, %ld resets\n",
      seconds, kNumInstances, counts.blocks.load(), messages, counts.hostMidi.load(), counts.panelMidi.load(),
      counts.params.load(), counts.presets.load(), counts.resets.load());

  for (int i = 0; i < kNumInstances; ++i)
  {
    SCOPED_TRACE("instance " + std::to_string(i));
    SoakUnit& soaked = *units[static_cast<size_t>(i)];
    Orvax* plug = soaked.Plug();
    Settle(soaked);
    EXPECT_TRUE(plug->mMidiQueue.Empty()) << "messages stuck in the queue";
    EXPECT_EQ(plug->mNumActiveKeys, 0) << "keys still sounding";
    int counted = 0;
    for (uint8_t count : plug->mNoteCount) counted += count;
    EXPECT_EQ(counted, 0) << "note-ons without their note-offs: a message was lost";

    SoakUnit fresh;
    Drain(soaked);
    Drain(fresh);
    EXPECT_TRUE(OutputStageAtRest(plug)) << "the soaked instance's output stage did not come to rest";
    EXPECT_TRUE(OutputStageAtRest(fresh.Plug()));
    const std::string difference = StateDifference(plug, fresh.Plug());
    const std::vector<float> soakedOut = Play(soaked);
    const std::vector<float> freshOut = Play(fresh);
    float peak = 0.0f;
    for (float v : freshOut) peak = std::fmax(peak, std::fabs(v));
    EXPECT_GT(peak, 1e-3f) << "the comparison input is silent";
    size_t firstDiff = 0;
    while (firstDiff < freshOut.size() && std::memcmp(&soakedOut[firstDiff], &freshOut[firstDiff], 4) == 0) ++firstDiff;
    EXPECT_EQ(firstDiff, freshOut.size()) << "the soaked instance renders other samples than a fresh one, from sample "
                                          << firstDiff << " (first state that differs: " << difference << ")";
  }
}
