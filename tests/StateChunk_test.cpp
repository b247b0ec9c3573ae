// The 220-byte state chunk: its layout byte by byte, the round trip across two instances, the
// older 205-, 218- and 219-byte forms, the refused ones, and hostile chunks (any bytes, any
// length, any start) that must be refused or clamped, never read past their end.
#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <cstring>
#include <limits>
#include <random>
#include <vector>

#include "host/Host.h"
#include "tests/ParamTestKit.h"

namespace
{

using namespace param_test;

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();
// Controllers the map must hold after a chunk under 218 bytes is read. The table covers the 13
// learnable entries; entry 13 is not in the chunk and is checked apart against 123.
const uint8_t kDefaultMap[kNumLearnableEntries] = {11, 43, 1, 12, 13, 14, 15, 16, 17, 7, 39, 73, 74};

// The parameters stored as doubles, in chunk order (QC and Channel travel as bytes).
const int kDoubleParams[25] = {0,  1,  2,  3,  4,  5,  6,  7,  8,  9,  10, 11, 12,
                               13, 14, 15, 16, 17, 18, 19, 20, 21, 22, 24, 25};

// Copies the bytes out rather than casting the pointer, because the doubles start at offset 5 and
// need not be aligned for a double. The value is read in this machine's byte order.
double DoubleAt(const ByteChunk& chunk, int offset)
{
  double value = 0.0;
  std::memcpy(&value, chunk.GetBytes() + offset, sizeof value);
  return value;
}

// Overwrites eight bytes in place and does not grow the chunk, so offset + 8 must lie within its
// size.
void PutDoubleAt(ByteChunk* chunk, int offset, double value)
{
  std::memcpy(chunk->GetBytes() + offset, &value, sizeof value);
}

ByteChunk Serialized(Orvax& plug)
{
  ByteChunk chunk;
  // A gtest ASSERT needs a function returning void, so this is an EXPECT: a failed save is
  // reported and the chunk is returned all the same.
  EXPECT_TRUE(plug.SerializeState(&chunk));
  return chunk;
}

// Copies the first size bytes, so size must not exceed what the chunk holds.
ByteChunk Truncated(const ByteChunk& chunk, int size)
{
  ByteChunk out;
  out.PutBytes(chunk.GetBytes(), size);
  return out;
}

// An instance whose state differs from the initial one everywhere the chunk looks.
PlugPtr NewCustomisedPlug()
{
  auto plug = NewInitializedPlug();
  SetAll(*plug, NonInitialValues());
  // Each entry differs from kDefaultMap at the same index. The length test relies on this to tell
  // a map read from the chunk from the default one.
  const uint8_t map[kNumLearnableEntries] = {20, 52, 2, 255, 30, 31, 32, 33, 34, 8, 255, 90, 91};
  for (int i = 0; i < kNumLearnableEntries; ++i) plug->mMidiMap[i] = map[i];
  const bool invert[kNumDrawbars] = {true, false, true, false, false, true};
  for (int i = 0; i < kNumDrawbars; ++i) plug->mMidiInvert[i] = invert[i];
  return plug;
}

// Counted from where the chunk starts: the flags in bytes 0 to 3, the channel in 4, 25 doubles in
// 5 to 204, 13 map entries in 205 to 217, the inversion bits in 218 and QC in 219. That is 4 + 1 +
// 200 + 13 + 1 + 1 = 220.
TEST(StateChunk, LayoutOfTheTwoHundredTwentyBytes)
{
  auto plug = NewCustomisedPlug();
  ControlAt(*plug, kSettingsToggleCtrl)->SetValueFromPlug(1.0);
  ByteChunk chunk;
  const int preexisting = 3;  // the chunk is appended at the end of what is there
  chunk.Resize(preexisting);
  ASSERT_TRUE(plug->SerializeState(&chunk));
  ASSERT_EQ(chunk.Size(), preexisting + 220);
  const uint8_t* b = chunk.GetBytes() + preexisting;

  int32_t flags = 0;
  std::memcpy(&flags, b, 4);
  EXPECT_EQ(flags, 2);
  EXPECT_EQ(b[4], 8) << "channel 9 is stored as mMidiCh 8";
  const Values expected = NonInitialValues();
  // Double i lies at 5 + 8 * i, so the last one, i = 24, starts at 197 and ends just before the
  // map at 205.
  for (int i = 0; i < 25; ++i)
    EXPECT_EQ(DoubleAt(chunk, preexisting + 5 + 8 * i), expected[kDoubleParams[i]]) << "param " << kDoubleParams[i];
  for (int i = 0; i < kNumLearnableEntries; ++i) EXPECT_EQ(b[205 + i], plug->mMidiMap[i]) << "map entry " << i;
  // Bit i belongs to drawbar i: 1 + 4 + 32 = 37 = 0x25.
  EXPECT_EQ(b[218], 0x25) << "inversion bits 0, 2, 5";
  EXPECT_EQ(b[219], 0) << "QC off";

  // A toggle value below one half counts as shut, so the flags go back to 0.
  ControlAt(*plug, kSettingsToggleCtrl)->SetValueFromPlug(0.49);
  SetParam(*plug, kQCParam, 0.5);  // a switch rounds halves up: on
  SetParam(*plug, kChannelParam, 0);
  const ByteChunk second = Serialized(*plug);
  std::memcpy(&flags, second.GetBytes(), 4);
  EXPECT_EQ(flags, 0);
  EXPECT_EQ(second.GetBytes()[4], 16) << "any channel";
  EXPECT_EQ(second.GetBytes()[219], 1);
}

TEST(StateChunk, RoundTripAcrossTwoInstances)
{
  auto a = NewCustomisedPlug();
  const ByteChunk chunk = Serialized(*a);
  auto b = NewInitializedPlug();
  // UnserializeState takes a non-const chunk. It gets a copy, so the original stays as the
  // reference for the byte comparison at the end.
  ByteChunk copy = chunk;
  EXPECT_EQ(b->UnserializeState(&copy, 0), 220);
  EXPECT_EQ(Snapshot(*b), Snapshot(*a));
  for (int i = 0; i < kNumMidiMapEntries; ++i) EXPECT_EQ(b->mMidiMap[i], a->mMidiMap[i]) << "map entry " << i;
  for (int i = 0; i < kNumDrawbars; ++i) EXPECT_EQ(b->mMidiInvert[i], a->mMidiInvert[i]);
  // The engine state is derived from the restored values.
  EXPECT_EQ(b->mMidiCh, 8);
  EXPECT_FALSE(b->mQC);
  // Exact comparison is right here: the chunk carries full doubles, so both instances derive these
  // figures from identical inputs.
  for (int d = 0; d < kNumDrawbars; ++d) EXPECT_EQ(b->mDrawbarPos[d], a->mDrawbarPos[d]);
  EXPECT_EQ(b->mOutGain, a->mOutGain);
  EXPECT_EQ(b->mVibDepth, a->mVibDepth);
  EXPECT_EQ(b->mReleaseSpan, a->mReleaseSpan);
  for (int s = 0; s < kNumSemitones; ++s) EXPECT_EQ(b->mTune[s], a->mTune[s]);
  // ...and saving it again gives the same bytes.
  const ByteChunk again = Serialized(*b);
  ASSERT_EQ(again.Size(), 220);
  EXPECT_EQ(std::memcmp(again.GetBytes(), chunk.GetBytes(), 220), 0);
}

// Through the host: the class-info dictionary saved from one instance restores another.
TEST(StateChunk, RoundTripThroughTheHost)
{
  std::string error;
  auto bundle = orvhost::Bundle::Open(orvhost::DefaultBundlePath(), &error);
  ASSERT_TRUE(bundle) << error;
  auto a = orvhost::Instance::Open(*bundle);
  auto b = orvhost::Instance::Open(*bundle);
  ASSERT_TRUE(a && b);
  ASSERT_EQ(a->Initialize(), noErr);
  ASSERT_EQ(b->Initialize(), noErr);
  const Values values = NonInitialValues();
  for (int i = 0; i < kNumParams; ++i) ASSERT_EQ(a->SetParameter(i, static_cast<Float32>(values[i])), noErr);

  std::vector<uint8_t> dictionary;
  ASSERT_EQ(a->GetClassInfo(&dictionary), noErr);
  ASSERT_EQ(b->SetClassInfo(dictionary), noErr);
  for (int i = 0; i < kNumParams; ++i)
  {
    // The reference is what the first instance reports, not values[i], since the values were
    // narrowed to Float32 on their way in.
    Float32 got = -999.0f, want = -999.0f;
    ASSERT_EQ(a->GetParameter(i, &want), noErr);
    ASSERT_EQ(b->GetParameter(i, &got), noErr);
    EXPECT_EQ(got, want) << "param " << i;
  }
}

// What a chunk of the given size must yield: the result of UnserializeState (-1 for a refusal,
// otherwise the position where reading ended) and which of the optional tail fields were taken
// from it.
struct LengthCase
{
  int size;
  int result;
  bool mapRead;
  bool invertRead;
  bool qcRead;
};

// The sizes sit on both sides of each threshold. 205 is the smallest accepted form; 217 is one
// byte short of the whole map, which is then not read in part, though the result is still 217. At
// 300 the result stays 220.
const LengthCase kLengthCases[] = {
    {204, -1, false, false, false},  {205, 205, false, false, false}, {210, 210, false, false, false},
    {217, 217, false, false, false}, {218, 218, true, false, false},  {219, 219, true, true, false},
    {220, 220, true, true, true},    {300, 220, true, true, true},
};

TEST(StateChunk, OlderShorterFormsAndTheirFallbacks)
{
  auto source = NewCustomisedPlug();
  ByteChunk full = Serialized(*source);
  // Lengthened so that the 300-byte case can be cut from it as well.
  full.Resize(300);
  for (const LengthCase& c : kLengthCases)
  {
    SCOPED_TRACE(testing::Message() << c.size << " bytes");
    auto plug = NewCustomisedPlug();
    // Clears the parameters the new instance shares with the source, so that equal values
    // afterwards can only have come from the chunk.
    SetAll(*plug, Values{});  // every parameter at 0 or its minimum
    const Values before = Snapshot(*plug);
    // 99 is neither the source's entry (30) nor the default (13), and drawbar 1 is not inverted in
    // the source. Both markers therefore change on any accepted chunk and stay on a refused one.
    plug->mMidiMap[4] = 99;
    plug->mMidiInvert[1] = true;
    ByteChunk chunk = Truncated(full, c.size);
    EXPECT_EQ(plug->UnserializeState(&chunk, 0), c.result);
    if (c.result < 0)
    {
      EXPECT_EQ(Snapshot(*plug), before) << "a refused chunk changes nothing";
      EXPECT_EQ(plug->mMidiMap[4], 99);
      EXPECT_TRUE(plug->mMidiInvert[1]);
      continue;
    }
    for (int i : kDoubleParams) EXPECT_EQ(ValueOf(*plug, i), ValueOf(*source, i)) << "param " << i;
    EXPECT_EQ(ValueOf(*plug, kChannelParam), 9.0);
    // Without a map in the chunk the instance does not keep its own: entry 4 goes from 99 to the
    // default 13. From 218 bytes on it becomes 30.
    for (int i = 0; i < kNumLearnableEntries; ++i)
      EXPECT_EQ(plug->mMidiMap[i], c.mapRead ? source->mMidiMap[i].load() : kDefaultMap[i]) << "map entry " << i;
    EXPECT_EQ(plug->mMidiMap[13], 123);
    // Below 219 bytes every inversion is cleared, including the one set on drawbar 1 above.
    for (int i = 0; i < kNumDrawbars; ++i)
      EXPECT_EQ(plug->mMidiInvert[i], c.invertRead && source->mMidiInvert[i]) << "drawbar " << i;
    // The source has QC off and this instance was set to off too, so finding it on after a shorter
    // chunk shows that the fallback was applied.
    EXPECT_EQ(plug->mQC, !c.qcRead) << "QC is on unless the chunk says off";
  }
}

TEST(StateChunk, StartPosition)
{
  auto source = NewCustomisedPlug();
  ByteChunk chunk;
  chunk.Resize(7);
  ASSERT_TRUE(source->SerializeState(&chunk));
  auto plug = NewInitializedPlug();
  // The result is a position in the whole chunk, not a byte count: 7 + 220 = 227.
  EXPECT_EQ(plug->UnserializeState(&chunk, 7), 227);
  EXPECT_EQ(Snapshot(*plug), Snapshot(*source));
  EXPECT_EQ(plug->UnserializeState(&chunk, 22), 227) << "205 bytes from the start: read, map defaulted";
  // Reading from 22 took the doubles 15 bytes away from their places, so the parameters are put
  // back to known values before the refusals.
  SetAll(*plug, Snapshot(*source));

  const Values before = Snapshot(*plug);
  // 23 leaves 227 - 23 = 204 bytes, one too few, and 228 lies past the end. The two extremes would
  // overflow an int in a careless start + 205 or size - start.
  for (int start : {-1, -220, 23, 228, 1000, INT_MAX, INT_MIN})
  {
    SCOPED_TRACE(testing::Message() << "start " << start);
    EXPECT_EQ(plug->UnserializeState(&chunk, start), -1);
    EXPECT_EQ(Snapshot(*plug), before);
  }
  EXPECT_EQ(plug->UnserializeState(nullptr, 0), -1);
  EXPECT_FALSE(plug->SerializeState(nullptr));
}

struct ValueCase
{
  int paramIdx;
  double stored;
  double restored;
};

// Infinities and finite values out of range go to the nearer limit, NaN to the minimum. The
// drawbar at 3.6 and the vibrato at 0.7 are in range and must come back unrounded.
const ValueCase kValueCases[] = {
    {kVolumeParam, 100.0, 24.0}, {kVolumeParam, kNaN, -36.0}, {kVolumeParam, -kInf, -36.0},
    {kSwellParam, kInf, 1.0},    {kSwellParam, kNaN, 0.0},    {kDrawbar16Param, -3.0, 0.0},
    {kDrawbarMParam, 3.6, 3.6},  {kDrawbar4Param, kNaN, 0.0}, {kVibratoParam, 0.7, 0.7},
    {kSpeedParam, 0.0, 5.15},    {kDepthParam, 1e308, 35.0},  {kTuneCParam, 73.0, 50.0},
    {kTuneBParam, kNaN, -50.0},  {kAttackParam, -1.0, 0.0},   {kReleaseParam, kNaN, 0.0},
};

TEST(StateChunk, ValuesAreClampedAndNaNIsTheMinimum)
{
  auto source = NewInitializedPlug();
  const ByteChunk clean = Serialized(*source);
  for (const ValueCase& c : kValueCases)
  {
    SCOPED_TRACE(testing::Message() << "param " << c.paramIdx << " stored " << c.stored);
    ByteChunk chunk = clean;
    // The slot is searched for because index 23 is not among the doubles: parameter 24 sits in
    // slot 23, at offset 189. The search has no bound, so kValueCases may name only parameters
    // listed in kDoubleParams.
    int slot = 0;
    while (kDoubleParams[slot] != c.paramIdx) ++slot;
    PutDoubleAt(&chunk, 5 + 8 * slot, c.stored);
    auto plug = NewInitializedPlug();
    ASSERT_EQ(plug->UnserializeState(&chunk, 0), 220);
    EXPECT_EQ(ValueOf(*plug, c.paramIdx), c.restored);
  }
}

TEST(StateChunk, NaNVolumeNeverReachesTheEngine)
{
  auto plug = NewInitializedPlug();
  ByteChunk chunk = Serialized(*plug);
  // Slot and parameter index agree from 0 to 22, so the index serves directly here.
  PutDoubleAt(&chunk, 5 + 8 * kVolumeParam, kNaN);
  PutDoubleAt(&chunk, 5 + 8 * (kTuneCParam + 1), kInf);
  ASSERT_EQ(plug->UnserializeState(&chunk, 0), 220);
  // NaN becomes the minimum of -36, which gives a gain of about 0.0158.
  EXPECT_EQ(plug->mVolume, std::exp(0.1151292546497 * -36.0));
  EXPECT_FALSE(std::isnan(plug->mOutGain));
  // The infinite tuning is clamped to 50, a factor of about 1.0293.
  EXPECT_EQ(plug->mTune[1], std::pow(2.0, 50.0 / 1200.0));
}

struct ByteCase
{
  int offset;
  uint8_t byte;
  int paramIdx;
  double value;
};

// Channel bytes 0 to 15 mean channels 1 to 16, and anything from 16 up reads as 0, any channel.
// Every QC byte but 0 means on.
const ByteCase kByteCases[] = {
    {4, 0, kChannelParam, 1.0}, {4, 15, kChannelParam, 16.0}, {4, 16, kChannelParam, 0.0}, {4, 200, kChannelParam, 0.0},
    {219, 0, kQCParam, 0.0},    {219, 1, kQCParam, 1.0},      {219, 7, kQCParam, 1.0},     {219, 255, kQCParam, 1.0},
};

TEST(StateChunk, ChannelAndQCBytes)
{
  auto source = NewInitializedPlug();
  const ByteChunk clean = Serialized(*source);
  for (const ByteCase& c : kByteCases)
  {
    SCOPED_TRACE(testing::Message() << "byte " << int(c.byte) << " at " << c.offset);
    ByteChunk chunk = clean;
    chunk.GetBytes()[c.offset] = c.byte;
    auto plug = NewInitializedPlug();
    ASSERT_EQ(plug->UnserializeState(&chunk, 0), 220);
    EXPECT_EQ(ValueOf(*plug, c.paramIdx), c.value);
  }
}

TEST(StateChunk, InversionByteAndFixedAllNotesOffEntry)
{
  auto plug = NewInitializedPlug();
  ByteChunk chunk = Serialized(*plug);
  // Eight bits for six drawbars: the upper two have no drawbar to act on.
  chunk.GetBytes()[218] = 0xFF;
  for (int i = 0; i < kNumLearnableEntries; ++i) chunk.GetBytes()[205 + i] = 123;
  ASSERT_EQ(plug->UnserializeState(&chunk, 0), 220);
  for (int i = 0; i < kNumDrawbars; ++i) EXPECT_TRUE(plug->mMidiInvert[i]) << "drawbar " << i;
  for (int i = 0; i < kNumLearnableEntries; ++i) EXPECT_EQ(plug->mMidiMap[i], 123);
  EXPECT_EQ(plug->mMidiMap[13], 123);

  // 0x12 is 16 + 2, bits 1 and 4. Read into the same instance, it must also clear the four
  // inversions that the previous chunk set.
  chunk.GetBytes()[218] = 0x12;
  ASSERT_EQ(plug->UnserializeState(&chunk, 0), 220);
  const bool expected[kNumDrawbars] = {false, true, false, false, true, false};
  for (int i = 0; i < kNumDrawbars; ++i) EXPECT_EQ(plug->mMidiInvert[i], expected[i]) << "drawbar " << i;
}

// Opening the settings page switches MIDI learn off: flags 2 open it, anything else leaves it.
TEST(StateChunk, FlagsTwoOpenTheSettingsPage)
{
  auto plug = NewInitializedPlug();
  ByteChunk chunk = Serialized(*plug);
  // 3, -2 and 0x200 would pass a test of bit 1 or of a single byte, so they show that the whole
  // number is compared with 2.
  for (int32_t flags : {0, 1, 3, -2, 0x200})
  {
    std::memcpy(chunk.GetBytes(), &flags, 4);
    plug->mLearnParam = 3;
    ASSERT_EQ(plug->UnserializeState(&chunk, 0), 220);
    EXPECT_EQ(plug->mLearnParam, 3) << "flags " << flags;
  }
  const int32_t open = 2;
  std::memcpy(chunk.GetBytes(), &open, 4);
  ASSERT_EQ(plug->UnserializeState(&chunk, 0), 220);
  EXPECT_EQ(plug->mLearnParam, -1);
}

// Any bytes, any length: refused or clamped, every parameter inside its range afterwards.
TEST(StateChunk, HostileChunksAreRefusedOrClamped)
{
  // The fixed seed makes every run try the same chunks.
  std::mt19937 random(519);
  auto plug = NewInitializedPlug();
  for (int trial = 0; trial < 600; ++trial)
  {
    // 600 trials take each length from 0 to 299 twice.
    const int size = trial % 300;
    ByteChunk chunk;
    chunk.Resize(size);
    for (int i = 0; i < size; ++i) chunk.GetBytes()[i] = static_cast<uint8_t>(random());
    // Every fourth chunk carries special doubles where parameters lie.
    if (trial % 4 == 0 && size >= 205)
      for (int slot = 0; slot < 25; ++slot)
      {
        const double special[4] = {kNaN, kInf, -kInf, -0.0};
        PutDoubleAt(&chunk, 5 + 8 * slot, special[(slot + trial) % 4]);
      }
    // Every seventh trial starts somewhere from -20 to 19, the others at 0.
    const int start = trial % 7 == 0 ? static_cast<int>(random() % 40) - 20 : 0;
    const int result = plug->UnserializeState(&chunk, start);
    // The rule for acceptance: a start that is not negative with at least 205 bytes after it. With
    // 210 bytes, start 5 is read and start 6, leaving 204, is refused.
    if (start < 0 || size - start < 205)
      EXPECT_EQ(result, -1) << "size " << size << " start " << start;
    else
      EXPECT_TRUE(result >= start + 205 && result <= start + 220 && result <= size) << "size " << size;
    // Checked after refusals too. The instance is shared by all trials, so each chunk meets the
    // state left by the ones before.
    for (int i = 0; i < kNumParams; ++i)
    {
      const IParam* p = plug->GetParam(i);
      ASSERT_FALSE(std::isnan(p->Value())) << "param " << i;
      ASSERT_GE(p->Value(), p->GetMin()) << "param " << i;
      ASSERT_LE(p->Value(), p->GetMax()) << "param " << i;
    }
    ASSERT_FALSE(std::isnan(plug->mOutGain));
    ASSERT_LE(plug->mMidiCh, 16);
    ASSERT_EQ(plug->mMidiMap[13], 123);
  }
}

}  // namespace
