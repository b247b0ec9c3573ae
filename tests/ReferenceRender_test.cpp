// The reference render: one scripted session through the built bundle (single notes, chords,
// all 49 keys, releases and presses during release, vibrato with speed and depth changes,
// drawbars, volume and swell by controller, a preset, attack and release, a tuning change, All
// Notes Off, an idle stretch and a host reset), compared bit for bit with the render stored in
// tests/data/reference_render.txt: one 64-bit hash per chunk of 1024 frames of the float output,
// so that a change says where the output first differs. Every optimisation of the render path
// must leave it unchanged.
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
#include <vector>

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

uint64_t Fnv1a(uint64_t hash, const void* data, size_t size)
{
  const unsigned char* bytes = static_cast<const unsigned char*>(data);
  for (size_t i = 0; i < size; ++i)
  {
    hash ^= bytes[i];
    hash *= 0x100000001b3ull;
  }
  return hash;
}
constexpr uint64_t kFnvBasis = 0xcbf29ce484222325ull;

struct Hashes
{
  std::vector<uint64_t> chunks;  // per kChunkFrames frames, left and right interleaved
  uint64_t total = kFnvBasis;
};

// A fresh instance set up so that its tables and every random draw are the same in any process:
// the click table is drawn from the C library generator at the table build, and the generator
// is reseeded at every reset, so the tables are built twice (the first build at another rate
// ends with the reseed, the second draws from it).
std::unique_ptr<orvhost::Instance> OpenDeterministic(const orvhost::Bundle& bundle)
{
  OSStatus status = noErr;
  std::unique_ptr<orvhost::Instance> instance = orvhost::Instance::Open(bundle, &status);
  if (!instance) return nullptr;
  if (instance->SetStreamFormat(kRate) != noErr || instance->SetSampleRate(44100.0) != noErr ||
      instance->SetSampleRate(kRate) != noErr || instance->SetMaxFrames(kBlock) != noErr ||
      instance->Initialize() != noErr || instance->Reset() != noErr)
    return nullptr;
  return instance;
}

// Plays the script block by block: host calls before their block, MIDI with its offset in it.
bool Play(orvhost::Instance& instance, const std::vector<Step>& steps, Hashes* hashes, std::string* why)
{
  std::vector<float> left(kBlock), right(kBlock);
  std::vector<float> chunk;
  size_t next = 0;
  uint64_t chunkHash = kFnvBasis;
  for (uint64_t start = 0; start < kFrames; start += kBlock)
  {
    for (; next < steps.size() && steps[next].sample < start + kBlock; ++next)
    {
      const Step& step = steps[next];
      OSStatus status = noErr;
      if (step.kind == Step::kMidi)
        status = instance.MidiEvent(step.status, step.data1, step.data2, static_cast<UInt32>(step.sample - start));
      else if (step.kind == Step::kParam)
        status = instance.SetParameter(step.param, step.value);
      else
        status = instance.Reset();
      if (status != noErr)
      {
        *why = "a step at sample " + std::to_string(step.sample) + " failed with " + std::to_string(status);
        return false;
      }
    }
    if (instance.RenderFast(kBlock, left.data(), right.data()) != noErr)
    {
      *why = "the render at sample " + std::to_string(start) + " failed";
      return false;
    }
    for (UInt32 i = 0; i < kBlock; ++i)
    {
      const float frame[2] = {left[i], right[i]};
      chunkHash = Fnv1a(chunkHash, frame, sizeof frame);
      hashes->total = Fnv1a(hashes->total, frame, sizeof frame);
      const uint64_t done = start + i + 1;
      if (done % kChunkFrames == 0 || done == kFrames)
      {
        hashes->chunks.push_back(chunkHash);
        chunkHash = kFnvBasis;
      }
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
  out << "# Orvanta reference render: the scripted session of tests/ReferenceRender_test.cpp through\n"
      << "# the bundle, FNV-1a 64 of the float output bits (left, right per frame) per chunk.\n"
      << "rate " << static_cast<int>(kRate) << "\nblock " << kBlock << "\nframes " << kFrames << "\nchunk "
      << kChunkFrames << "\n";
  return out.str();
}

struct Reference
{
  std::string header;  // the parameter lines, as Header() writes them
  uint64_t total = 0;
  std::vector<uint64_t> chunks;
};

bool ReadReference(const std::string& path, Reference* ref)
{
  std::ifstream in(path);
  if (!in) return false;
  std::string line;
  while (std::getline(in, line))
  {
    std::istringstream words(line);
    std::string key;
    words >> key;
    if (key == "total")
    {
      std::string hex;
      words >> hex;
      ref->total = std::strtoull(hex.c_str(), nullptr, 16);
    }
    else if (key == "c")
    {
      size_t index = 0;
      std::string hex;
      words >> index >> hex;
      if (index != ref->chunks.size()) return false;
      ref->chunks.push_back(std::strtoull(hex.c_str(), nullptr, 16));
    }
    else
      ref->header += line + "\n";
  }
  return true;
}

std::string ReferencePath()
{
  return (std::filesystem::path(__FILE__).parent_path() / "data" / "reference_render.txt").string();
}

TEST(ReferenceRender, ScriptedSessionRendersTheStoredBits)
{
  std::string error;
  std::unique_ptr<orvhost::Bundle> bundle = orvhost::Bundle::Open(orvhost::DefaultBundlePath(), &error);
  ASSERT_TRUE(bundle) << error;
  std::unique_ptr<orvhost::Instance> instance = OpenDeterministic(*bundle);
  ASSERT_TRUE(instance) << "the unit could not be set up";
  Hashes hashes;
  ASSERT_TRUE(Play(*instance, ReferenceScript(), &hashes, &error)) << error;
  ASSERT_EQ(hashes.chunks.size(), (kFrames + kChunkFrames - 1) / kChunkFrames);

  if (const char* target = std::getenv("ORVANTA_WRITE_REFERENCE"); target && *target)
  {
    std::ofstream out(target);
    out << Header() << "total " << Hex(hashes.total) << "\n";
    for (size_t i = 0; i < hashes.chunks.size(); ++i) out << "c " << i << " " << Hex(hashes.chunks[i]) << "\n";
    ASSERT_TRUE(out.good()) << "could not write " << target;
    GTEST_SKIP() << "wrote the reference to " << target;
  }

  Reference ref;
  ASSERT_TRUE(ReadReference(ReferencePath(), &ref)) << "no readable reference at " << ReferencePath();
  ASSERT_EQ(ref.header.substr(ref.header.find("rate")), Header().substr(Header().find("rate")))
      << "the reference was made with other render parameters";
  ASSERT_EQ(ref.chunks.size(), hashes.chunks.size());
  for (size_t i = 0; i < hashes.chunks.size(); ++i)
    ASSERT_EQ(Hex(hashes.chunks[i]), Hex(ref.chunks[i]))
        << "the output first differs in frames " << i * kChunkFrames << " to " << (i + 1) * kChunkFrames - 1
        << " (from " << static_cast<double>(i * kChunkFrames) / kRate << " s)";
  EXPECT_EQ(Hex(hashes.total), Hex(ref.total));
}

}  // namespace
