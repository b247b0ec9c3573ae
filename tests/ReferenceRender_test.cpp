// The reference render: one scripted session (single notes, chords, all 49 keys, releases and
// presses during release, vibrato with speed and depth changes, drawbars, volume and swell by
// controller, a preset, attack and release, a tuning change, All Notes Off, an idle stretch and
// a host reset), compared bit for bit with the render stored in tests/data/reference_render.txt:
// per chunk of 1024 frames one 64-bit hash of the float output of the built bundle, and one of
// the double samples the engine hands the framework (the same session through the statically
// linked dispatcher), which also shows differences that the float rounding hides. A failure
// names the first chunk that differs. Every optimisation of the render path must leave both
// unchanged.
//
// To store a new reference (only when the sound is meant to change):
//   ORVANTA_WRITE_REFERENCE=tests/data/reference_render.txt orvanta_tests --gtest_filter='ReferenceRender.*'
#include <gtest/gtest.h>

#include <algorithm>
#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <type_traits>
#include <vector>

#include "EntryHarness.h"
#include "PlainRenderLoop.h"
#include "host/Host.h"
#include "shell/OrvaxIds.h"

namespace
{

constexpr double kRate = 48000.0;
constexpr UInt32 kBlock = 256;
constexpr uint64_t kFrames = 8 * 48000;
constexpr uint64_t kChunkFrames = 1024;

// One step of the script: a MIDI message at its sample, or a host call between two blocks.
struct Step
{
  enum Kind
  {
    kMidi,
    kParam,
    kReset
  };
  uint64_t sample;
  Kind kind;
  uint8_t status = 0, data1 = 0, data2 = 0;
  UInt32 param = 0;
  float value = 0.0f;
};

uint64_t At(double seconds) { return static_cast<uint64_t>(seconds * kRate); }
// Host calls land on the block boundary at or before their time.
uint64_t BlockAt(double seconds) { return At(seconds) / kBlock * kBlock; }

class Script
{
public:
  void Midi(double t, uint8_t status, uint8_t data1, uint8_t data2, uint64_t extra = 0)
  {
    mSteps.push_back({At(t) + extra, Step::kMidi, status, data1, data2});
  }
  void NoteOn(double t, int note, int velocity, uint64_t extra = 0)
  {
    Midi(t, 0x90, static_cast<uint8_t>(note), static_cast<uint8_t>(velocity), extra);
  }
  void NoteOff(double t, int note, int velocity, uint64_t extra = 0)
  {
    Midi(t, 0x80, static_cast<uint8_t>(note), static_cast<uint8_t>(velocity), extra);
  }
  void Cc(double t, int cc, int value) { Midi(t, 0xB0, static_cast<uint8_t>(cc), static_cast<uint8_t>(value)); }
  void Param(double t, UInt32 id, float value)
  {
    Step step{BlockAt(t), Step::kParam};
    step.param = id;
    step.value = value;
    mSteps.push_back(step);
  }
  void HostReset(double t) { mSteps.push_back({BlockAt(t), Step::kReset}); }

  std::vector<Step> Sorted() const
  {
    std::vector<Step> steps = mSteps;
    std::stable_sort(steps.begin(), steps.end(), [](const Step& a, const Step& b) { return a.sample < b.sample; });
    return steps;
  }

private:
  std::vector<Step> mSteps;
};

const int kChord[] = {48, 52, 55, 60, 64, 67, 72, 76, 79, 84};

// The session. Everything in it is deterministic: "QC" is switched off before the tuning
// change, so that no table is rebuilt on the worker thread while the render runs.
std::vector<Step> ReferenceScript()
{
  Script s;
  // A single note, released.
  s.NoteOn(0.0, 60, 100);
  s.NoteOff(0.30, 60, 64);
  // A chord with spread velocities, pressed within a few samples.
  for (int i = 0; i < 10; ++i) s.NoteOn(0.35, kChord[i], 1 + i * 14, static_cast<uint64_t>(i * 3));
  // Drawbars by controller (16' in, IV half, "~" and "M" moved), vibrato on, speed and depth.
  s.Cc(0.80, 12, 0);
  s.Cc(0.90, 15, 60);
  s.Cc(0.95, 16, 30);
  s.Cc(1.00, 1, 127);
  s.Cc(1.30, 73, 20);
  s.Cc(1.40, 74, 110);
  // The chord released with spread velocities; two of its keys pressed again while releasing.
  for (int i = 0; i < 10; ++i) s.NoteOff(1.60, kChord[i], 127 - i * 14, static_cast<uint64_t>(i * 2));
  s.NoteOn(1.62, 60, 90);
  s.NoteOn(1.625, 64, 30);
  s.NoteOff(1.68, 60, 0);
  s.NoteOff(1.69, 64, 100);
  // A factory preset by program change (its registration and the initial settings).
  s.Midi(1.72, 0xC0, 5, 0);
  s.Cc(1.75, 1, 127);
  // Attack and release set by the host, then all 49 keys.
  s.Param(1.90, kAttackParam, 3.0f);
  s.Param(1.90, kReleaseParam, 30.0f);
  for (int k = 0; k < kNumKeys; ++k) s.NoteOn(2.0, kLowestNote + k, 1 + (k * 37) % 127, static_cast<uint64_t>(k));
  s.Cc(2.30, 13, 90);  // 8' by controller while all keys sound
  for (int k = 0; k < kNumKeys; ++k) s.NoteOff(2.60, kLowestNote + k, (k * 53) % 128, static_cast<uint64_t>(k / 2));
  s.NoteOn(2.62, 62, 127);
  s.NoteOn(2.62, 74, 64);
  s.Cc(2.90, 123, 0);  // All Notes Off while keys release
  // "QC" off, then A retuned while A3 and A4 sound; volume and swell by controller.
  s.Param(3.00, kQCParam, 0.0f);
  s.Param(3.05, kTuneCParam + 9, 30.0f);
  s.NoteOn(3.10, 57, 80);
  s.NoteOn(3.10, 69, 80);
  s.Cc(3.20, 7, 100);
  s.Cc(3.25, 11, 70);
  s.Cc(3.25, 43, 33);
  s.NoteOff(3.50, 57, 40);
  s.NoteOff(3.50, 69, 40);
  // The decay to idle, idle blocks, a host reset, and notes again from reset.
  s.HostReset(6.50);
  s.NoteOn(6.60, 72, 110);
  s.NoteOn(6.60, 79, 110);
  s.Cc(6.80, 16, 127);
  s.Cc(6.90, 17, 0);
  s.NoteOff(7.40, 72, 64);
  s.NoteOff(7.45, 79, 64);
  return s.Sorted();
}

// FNV-1a over the bytes of a value's bits, lowest byte first on every machine, so that the
// stored hashes compare the numbers, not the machine's byte order.
template <class Bits>
uint64_t Fnv1a(uint64_t hash, Bits bits)
{
  for (size_t i = 0; i < sizeof bits; ++i)
  {
    hash ^= static_cast<unsigned char>(bits >> (8 * i));
    hash *= 0x100000001b3ull;
  }
  return hash;
}
constexpr uint64_t kFnvBasis = 0xcbf29ce484222325ull;

template <class T>
auto BitsOf(T value)
{
  std::conditional_t<sizeof(T) == 8, uint64_t, uint32_t> bits;
  static_assert(sizeof bits == sizeof value, "floats and doubles are hashed by their bits");
  std::memcpy(&bits, &value, sizeof bits);
  return bits;
}

// Hashes of a run of frames, one per chunk of kChunkFrames and one over everything.
class ChunkHasher
{
public:
  template <class T>
  void Add(const T* frame, size_t count)
  {
    for (size_t i = 0; i < count; ++i)
    {
      mChunk = Fnv1a(mChunk, BitsOf(frame[i]));
      mTotal = Fnv1a(mTotal, BitsOf(frame[i]));
    }
    if (++mFrames % kChunkFrames == 0 || mFrames == kFrames)
    {
      mChunks.push_back(mChunk);
      mChunk = kFnvBasis;
    }
  }
  const std::vector<uint64_t>& Chunks() const { return mChunks; }
  uint64_t Total() const { return mTotal; }

private:
  uint64_t mChunk = kFnvBasis, mTotal = kFnvBasis, mFrames = 0;
  std::vector<uint64_t> mChunks;
};

// The engine with its double output hashed on the way to the framework (channel 0; channel 1
// is the same signal); rendering through its own render call or through the plain loop.
class DoubleHashingOrvax : public Orvax
{
public:
  explicit DoubleHashingOrvax(bool plain = false) : Orvax(entrytest::ProbeInfo()), mPlain(plain) {}
  void ProcessDoubleReplacing(double** inputs, double** outputs, int nFrames) override
  {
    if (mPlain)
      plainloop::Render(*this, outputs, nFrames);
    else
      Orvax::ProcessDoubleReplacing(inputs, outputs, nFrames);
    for (int i = 0; i < nFrames; ++i) mHasher.Add(&outputs[0][i], 1);
  }
  ChunkHasher mHasher;

private:
  bool mPlain;
};

// The two ways in: the bundle through the host library, the engine through the dispatcher.
struct BundleUnit
{
  orvhost::Instance& instance;
  OSStatus MidiEvent(uint8_t status, uint8_t data1, uint8_t data2, UInt32 offset)
  {
    return instance.MidiEvent(status, data1, data2, offset);
  }
  OSStatus SetParameter(UInt32 id, float value) { return instance.SetParameter(id, value); }
  OSStatus Reset() { return instance.Reset(); }
  OSStatus Render(UInt32 n, float* left, float* right) { return instance.RenderFast(n, left, right); }
};
struct EngineUnit
{
  entrytest::Harness& au;
  OSStatus MidiEvent(uint8_t status, uint8_t data1, uint8_t data2, UInt32 offset)
  {
    return au.MidiEvent(status, data1, data2, offset);
  }
  OSStatus SetParameter(UInt32 id, float value) { return au.SetParameter(id, value); }
  OSStatus Reset() { return au.Reset(); }
  OSStatus Render(UInt32 n, float* left, float* right) { return au.Render(n, left, right, true); }
};

// A fresh unit set up so that its tables and every random draw are the same in any process:
// the click table is drawn from the C library generator at the table build, and the generator
// is reseeded at every reset, so the tables are built twice (the first build at another rate
// ends with the reseed, the second draws from it).
template <class Unit>
bool SetUpDeterministic(Unit& unit)
{
  return unit.SetStreamFormat(kRate) == noErr && unit.SetSampleRate(44100.0) == noErr &&
         unit.SetSampleRate(kRate) == noErr && unit.SetMaxFrames(kBlock) == noErr && unit.Initialize() == noErr &&
         unit.Reset() == noErr;
}

// Plays the script block by block: host calls before their block, MIDI with its offset in it.
// The float output is hashed into *floats.
template <class Unit>
bool Play(Unit unit, const std::vector<Step>& steps, ChunkHasher* floats, std::string* why)
{
  std::vector<float> left(kBlock), right(kBlock);
  size_t next = 0;
  for (uint64_t start = 0; start < kFrames; start += kBlock)
  {
    for (; next < steps.size() && steps[next].sample < start + kBlock; ++next)
    {
      const Step& step = steps[next];
      OSStatus status = noErr;
      if (step.kind == Step::kMidi)
        status = unit.MidiEvent(step.status, step.data1, step.data2, static_cast<UInt32>(step.sample - start));
      else if (step.kind == Step::kParam)
        status = unit.SetParameter(step.param, step.value);
      else
        status = unit.Reset();
      if (status != noErr)
      {
        *why = "a step at sample " + std::to_string(step.sample) + " failed with " + std::to_string(status);
        return false;
      }
    }
    if (unit.Render(kBlock, left.data(), right.data()) != noErr)
    {
      *why = "the render at sample " + std::to_string(start) + " failed";
      return false;
    }
    for (UInt32 i = 0; i < kBlock; ++i)
    {
      const float frame[2] = {left[i], right[i]};
      floats->Add(frame, 2);
    }
  }
  return true;
}

std::string Hex(uint64_t value)
{
  char text[17];
  std::snprintf(text, sizeof text, "%016" PRIx64, value);
  return text;
}

std::string Header()
{
  std::ostringstream out;
  out << "# Orvanta reference render: the scripted session of tests/ReferenceRender_test.cpp. Per chunk\n"
      << "# of frames: FNV-1a 64 of the bundle's float output (left, right per frame), then of the\n"
      << "# engine's double output (channel 0).\n"
      << "rate " << static_cast<int>(kRate) << "\nblock " << kBlock << "\nframes " << kFrames << "\nchunk "
      << kChunkFrames << "\n";
  return out.str();
}

// The parameter lines of a header, without its comments.
std::string Parameters(const std::string& header) { return header.substr(header.find("rate")); }

struct Render
{
  ChunkHasher floats, doubles;
  ChunkHasher plainDoubles;  // the engine's double output through the plain loop
};

struct Reference
{
  std::string header;  // the lines before the hashes
  uint64_t floatTotal = 0, doubleTotal = 0;
  std::vector<uint64_t> floats, doubles;
};

bool ReadReference(const std::string& path, Reference* ref)
{
  std::ifstream in(path);
  if (!in) return false;
  std::string line;
  while (std::getline(in, line))
  {
    std::istringstream words(line);
    std::string key, floatHex, doubleHex;
    words >> key;
    if (key == "total")
    {
      words >> floatHex >> doubleHex;
      ref->floatTotal = std::strtoull(floatHex.c_str(), nullptr, 16);
      ref->doubleTotal = std::strtoull(doubleHex.c_str(), nullptr, 16);
    }
    else if (key == "c")
    {
      size_t index = 0;
      words >> index >> floatHex >> doubleHex;
      if (!words || index != ref->floats.size()) return false;
      ref->floats.push_back(std::strtoull(floatHex.c_str(), nullptr, 16));
      ref->doubles.push_back(std::strtoull(doubleHex.c_str(), nullptr, 16));
    }
    else
      ref->header += line + "\n";
  }
  return ref->header.find("rate") != std::string::npos;
}

bool WriteReference(const std::string& path, const Render& render)
{
  std::ofstream out(path);
  out << Header() << "total " << Hex(render.floats.Total()) << " " << Hex(render.doubles.Total()) << "\n";
  for (size_t i = 0; i < render.floats.Chunks().size(); ++i)
    out << "c " << i << " " << Hex(render.floats.Chunks()[i]) << " " << Hex(render.doubles.Chunks()[i]) << "\n";
  return out.good();
}

std::string ReferencePath()
{
  return (std::filesystem::path(__FILE__).parent_path() / "data" / "reference_render.txt").string();
}

// The first chunk in which two hash lists differ, as a message; empty when they agree.
std::string FirstDifference(const std::vector<uint64_t>& rendered, const std::vector<uint64_t>& stored)
{
  if (rendered.size() != stored.size())
    return std::to_string(rendered.size()) + " chunks rendered, " + std::to_string(stored.size()) + " stored";
  for (size_t i = 0; i < rendered.size(); ++i)
    if (rendered[i] != stored[i])
    {
      std::ostringstream out;
      out << "the output first differs in chunk " << i << ", frames " << i * kChunkFrames << " to "
          << (i + 1) * kChunkFrames - 1 << " (from " << static_cast<double>(i * kChunkFrames) / kRate << " s)";
      return out.str();
    }
  return "";
}

// The session through the bundle (float output) and through the engine (double output).
// Returns what went wrong, or an empty text.
std::string RenderBoth(Render* render)
{
  std::string error;
  std::unique_ptr<orvhost::Bundle> bundle = orvhost::Bundle::Open(orvhost::DefaultBundlePath(), &error);
  if (!bundle) return error;
  std::unique_ptr<orvhost::Instance> instance = orvhost::Instance::Open(*bundle);
  if (!instance || !SetUpDeterministic(*instance)) return "the bundle's unit could not be set up";
  if (!Play(BundleUnit{*instance}, ReferenceScript(), &render->floats, &error)) return error;

  DoubleHashingOrvax plug;
  entrytest::Harness au(IPlugAU::IPlugAUEntry, &plug);
  if (!SetUpDeterministic(au)) return "the engine's unit could not be set up";
  ChunkHasher engineFloats;
  if (!Play(EngineUnit{au}, ReferenceScript(), &engineFloats, &error)) return error;
  render->doubles = plug.mHasher;
  // The same code behind the same dispatcher: the linked engine gives the bundle's floats.
  const std::string differ = FirstDifference(engineFloats.Chunks(), render->floats.Chunks());
  if (!differ.empty()) return "the linked engine and the bundle disagree: " + differ;

  DoubleHashingOrvax plain(true);
  entrytest::Harness plainAu(IPlugAU::IPlugAUEntry, &plain);
  if (!SetUpDeterministic(plainAu)) return "the plain loop's unit could not be set up";
  ChunkHasher plainFloats;
  if (!Play(EngineUnit{plainAu}, ReferenceScript(), &plainFloats, &error)) return error;
  render->plainDoubles = plain.mHasher;
  return "";
}

// The session is rendered once for all tests here.
struct Session
{
  Render render;
  std::string error;
};
const Session& TheSession()
{
  static const Session session = [] {
    Session s;
    s.error = RenderBoth(&s.render);
    return s;
  }();
  return session;
}

class ReferenceRender : public ::testing::Test
{
protected:
  void SetUp() override
  {
    const Session& session = TheSession();
    ASSERT_EQ(session.error, "");
    mRender = &session.render;
    if (const char* target = std::getenv("ORVANTA_WRITE_REFERENCE"); target && *target)
    {
      ASSERT_TRUE(WriteReference(target, *mRender)) << "could not write " << target;
      GTEST_SKIP() << "wrote the reference to " << target;
    }
    ASSERT_TRUE(ReadReference(ReferencePath(), &mRef)) << "no readable reference at " << ReferencePath();
    ASSERT_EQ(Parameters(mRef.header), Parameters(Header())) << "the reference was made with other parameters";
  }

  const Render* mRender = nullptr;
  Reference mRef;
};

TEST_F(ReferenceRender, BundleGivesTheStoredFloatOutput)
{
  EXPECT_EQ(FirstDifference(mRender->floats.Chunks(), mRef.floats), "");
  EXPECT_EQ(Hex(mRender->floats.Total()), Hex(mRef.floatTotal));
}

TEST_F(ReferenceRender, EngineGivesTheStoredDoubleOutput)
{
  EXPECT_EQ(FirstDifference(mRender->doubles.Chunks(), mRef.doubles), "");
  EXPECT_EQ(Hex(mRender->doubles.Total()), Hex(mRef.doubleTotal));
}

// The reference the fast paths are proved against gives the stored render itself.
TEST_F(ReferenceRender, PlainLoopGivesTheStoredDoubleOutput)
{
  EXPECT_EQ(FirstDifference(mRender->plainDoubles.Chunks(), mRef.doubles), "");
}

}  // namespace
