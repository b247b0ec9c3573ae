// The 32 factory presets: names, the 27 values every one of them sets, program-change style
// store and restore, and the framework's preset store itself (named values passed as ints or
// doubles, never-filled slots, pruning, clamping, refusal of a short chunk).
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "host/Host.h"
#include "shell/ParamTable.h"
#include "tests/ParamTestKit.h"

namespace
{

using namespace param_test;

// Indexed by preset number, and also the source of the expected drawbar values: ExpectedPreset
// parses every name but slot 0's, so each of those must stay four digits, a space and two digits.
// Changing a name here changes the registration the tests demand.
const char* const kPresetNames[kNumPresets] = {
    "Default", "8808 88", "5080 88", "0800 80", "0821 80", "8001 08", "8003 08", "8020 08",
    "4884 80", "4804 88", "8008 80", "8008 88", "0880 80", "0880 88", "2468 88", "8088 88",
    "8888 88", "8642 80", "8080 88", "8000 80", "8408 85", "8885 85", "8585 85", "8585 83",
    "8685 46", "8085 80", "8682 82", "0783 65", "8783 65", "8080 81", "8080 84", "8086 82",
};

// The 27 values preset n holds: the initial values, and for a registration its six digits.
Values ExpectedPreset(int n)
{
  // Whatever the name does not encode stays at the parameter table's initial value, so a preset is
  // expected to reset tuning, channel and the rest as well as the drawbars.
  Values v{};
  for (int i = 0; i < kNumParams; ++i) v[i] = kParamTable[i].initial;
  if (n == 0) return v;
  const std::string name = kPresetNames[n];
  // Position 4 is skipped because it holds the space: "0783 65" gives 0, 7, 8, 3, 6, 5. The digits
  // go to v[0] to v[5], which relies on the drawbars being the first parameters in the table.
  const int digitPos[kNumDrawbars] = {0, 1, 2, 3, 5, 6};
  for (int d = 0; d < kNumDrawbars; ++d) v[d] = name[digitPos[d]] - '0';
  return v;
}

TEST(Presets, ThirtyTwoNamedSlots)
{
  auto plug = NewInitializedPlug();
  ASSERT_EQ(plug->NPresets(), kNumPresets);
  for (int n = 0; n < kNumPresets; ++n) EXPECT_STREQ(plug->GetPresetName(n), kPresetNames[n]) << "slot " << n;
}

TEST(Presets, EveryPresetRestoredSetsExactlyItsValues)
{
  auto plug = NewInitializedPlug();
  for (int n = 0; n < kNumPresets; ++n)
  {
    SCOPED_TRACE(testing::Message() << "preset " << n << " \"" << kPresetNames[n] << "\"");
    // Moves the parameters off their initial values before every restore, so a preset that failed
    // to set one of them would leave a visible difference rather than pass by luck.
    SetAll(*plug, NonInitialValues());
    ASSERT_TRUE(plug->RestorePreset(n));
    const Values expected = ExpectedPreset(n);
    EXPECT_EQ(Snapshot(*plug), expected);
    EXPECT_EQ(plug->GetCurrentPresetIdx(), n);
    // ...and the engine follows all of them.
    for (int d = 0; d < kNumDrawbars; ++d)
    {
      EXPECT_EQ(plug->mDrawbarPos[d], expected[d]);
      // The gain is looked up by position in the engine's own table, so this checks that the gain
      // was refreshed along with the position, not the table's contents.
      EXPECT_EQ(plug->mDrawbarGain[d], Orvax::mDrawbar[static_cast<int>(expected[d])]);
    }
    EXPECT_FALSE(plug->mVibrato);
    // These engine values are compared exactly, without a tolerance, so even a last-bit change in
    // how a setting is converted fails here.
    EXPECT_EQ(plug->mVibSpeed, 6.93);
    EXPECT_EQ(plug->mVibDepth, 0.01328373015873016);
    EXPECT_EQ(plug->mOutGain, 0.050118723362727914);
    for (int s = 0; s < kNumSemitones; ++s) EXPECT_EQ(plug->mTune[s], 1.0);
    EXPECT_TRUE(plug->mQC);
    EXPECT_EQ(plug->mAttack, 0.011);
    EXPECT_EQ(plug->mRelease, 0.011);
    EXPECT_EQ(plug->mMidiCh, 16);
  }
}

TEST(Presets, Preset3SetsItsDrawbarsAndReturnsTheRestToInitial)
{
  auto plug = NewInitializedPlug();
  // Three settings that no preset name mentions are changed first; the restore has to bring them
  // back as well.
  SetParam(*plug, kChannelParam, 7);
  SetParam(*plug, kTuneCParam + 6, 33.0);
  SetParam(*plug, kQCParam, 0);
  ASSERT_TRUE(plug->RestorePreset(3));
  // Slot 3 is "0800 80", written out by hand so that this test does not depend on ExpectedPreset's
  // parsing.
  const int drawbars[kNumDrawbars] = {0, 8, 0, 0, 8, 0};
  for (int d = 0; d < kNumDrawbars; ++d) EXPECT_EQ(plug->mDrawbarPos[d], drawbars[d]);
  EXPECT_EQ(plug->mMidiCh, 16);
  EXPECT_EQ(ValueOf(*plug, kTuneCParam + 6), 0.0);
  EXPECT_EQ(plug->mTune[6], 1.0);
  EXPECT_TRUE(plug->mQC);
}

TEST(Presets, DefaultAndFullRegistrationHoldTheSameValues)
{
  auto plug = NewInitializedPlug();
  // Slot 16 is "8888 88", so equality with slot 0 means that all six drawbars start at 8. The
  // values are scrambled between the two restores so that the second one has to do real work.
  ASSERT_TRUE(plug->RestorePreset(16));
  const Values full = Snapshot(*plug);
  SetAll(*plug, NonInitialValues());
  ASSERT_TRUE(plug->RestorePreset(0));
  EXPECT_EQ(Snapshot(*plug), full);
}

TEST(Presets, IndexOutsideTheSlotsDoesNothing)
{
  auto plug = NewInitializedPlug();
  SetAll(*plug, NonInitialValues());
  ASSERT_TRUE(plug->RestorePreset(5));
  // The live volume now differs from what slot 5 holds. A refused restore that reloaded the
  // current slot would therefore show up in the snapshot, not only one that moved to another slot.
  SetParam(*plug, kVolumeParam, 12.0);
  const Values before = Snapshot(*plug);
  // Covers just below the first slot, the first index past the last one, and one far beyond.
  for (int n : {-1, static_cast<int>(kNumPresets), 1000})
  {
    EXPECT_FALSE(plug->RestorePreset(n));
    EXPECT_EQ(Snapshot(*plug), before);
    EXPECT_EQ(plug->GetCurrentPresetIdx(), 5);
  }
  EXPECT_FALSE(plug->RestorePreset("no such preset"));
  EXPECT_FALSE(plug->RestorePreset(static_cast<const char*>(nullptr)));
  EXPECT_EQ(Snapshot(*plug), before);
}

TEST(Presets, RestoreByName)
{
  auto plug = NewInitializedPlug();
  ASSERT_TRUE(plug->RestorePreset("0783 65"));
  EXPECT_EQ(plug->GetCurrentPresetIdx(), 27);
  EXPECT_EQ(Snapshot(*plug), ExpectedPreset(27));
}

// What a program change does: the current values go into the current slot first.
TEST(Presets, ModifiedSlotKeepsWhatWasStoredInIt)
{
  auto plug = NewInitializedPlug();
  ASSERT_TRUE(plug->RestorePreset(2));
  SetAll(*plug, NonInitialValues());
  // Without a name, this stores the live values in the current slot, here 2, and leaves its name
  // alone.
  plug->ModifyCurrentPreset();
  EXPECT_STREQ(plug->GetPresetName(2), "5080 88");
  // Going through another slot replaces the live values, so what comes back for slot 2 can only
  // have come from the slot itself.
  ASSERT_TRUE(plug->RestorePreset(9));
  EXPECT_EQ(Snapshot(*plug), ExpectedPreset(9));
  ASSERT_TRUE(plug->RestorePreset(2));
  EXPECT_EQ(Snapshot(*plug), NonInitialValues());
  EXPECT_EQ(plug->mMidiCh, 8);
  EXPECT_FALSE(plug->mQC);

  plug->ModifyCurrentPreset("Mine");
  EXPECT_STREQ(plug->GetPresetName(2), "Mine");
}

TEST(Presets, PruningKeepsAllThirtyTwo)
{
  auto plug = NewInitializedPlug();
  // Pruning drops slots that were never filled, so an unchanged count shows that construction
  // fills all 32.
  plug->PruneUninitializedPresets();
  EXPECT_EQ(plug->NPresets(), kNumPresets);
  EXPECT_STREQ(plug->GetPresetName(31), "8086 82");
}

// As a host sees them: the list of names, and selecting each one sets its 27 values.
TEST(Presets, ListedAndSelectedThroughTheHost)
{
  std::string error;
  auto bundle = orvhost::Bundle::Open(orvhost::DefaultBundlePath(), &error);
  ASSERT_TRUE(bundle) << error;
  auto instance = orvhost::Instance::Open(*bundle);
  ASSERT_TRUE(instance);
  ASSERT_EQ(instance->Initialize(), noErr);

  std::vector<std::string> names;
  ASSERT_EQ(instance->GetFactoryPresets(&names), noErr);
  ASSERT_EQ(names.size(), static_cast<size_t>(kNumPresets));
  for (int n = 0; n < kNumPresets; ++n) EXPECT_EQ(names[n], kPresetNames[n]) << "slot " << n;

  const Values wild = NonInitialValues();
  // Counts down so that the loop ends on preset 0; the check after the refused selections below
  // relies on that.
  for (int n = kNumPresets - 1; n >= 0; --n)
  {
    SCOPED_TRACE(testing::Message() << "preset " << n);
    for (int i = 0; i < kNumParams; ++i) instance->SetParameter(i, static_cast<Float32>(wild[i]));
    ASSERT_EQ(instance->SelectPreset(n), noErr);
    const Values expected = ExpectedPreset(n);
    for (int i = 0; i < kNumParams; ++i)
    {
      Float32 value = -999.0f;
      ASSERT_EQ(instance->GetParameter(i, &value), noErr);
      // The host interface carries 32-bit floats, so the expected double is rounded the same way
      // before the exact comparison.
      EXPECT_EQ(value, static_cast<Float32>(expected[i])) << "param " << i;
    }
    int32_t number = -1;
    std::string name;
    ASSERT_EQ(instance->GetPresentPreset(&number, &name), noErr);
    EXPECT_EQ(number, n);
    EXPECT_EQ(name, kPresetNames[n]);
  }
  // Both refused selections must leave the present preset at 0, the last one the loop selected.
  EXPECT_NE(instance->SelectPreset(kNumPresets), noErr);
  EXPECT_NE(instance->SelectPreset(-1), noErr);
  int32_t number = -1;
  ASSERT_EQ(instance->GetPresentPreset(&number, nullptr), noErr);
  EXPECT_EQ(number, 0);
}

// ---- the framework's preset store, on a plug-in of three parameters and four slots ----------

class TinyPlug : public IPlugBase
{
public:
  TinyPlug()
      : IPlugBase(IPlugInstanceInfo(), 3, "0-2", 4, "Tiny", "", "Maker", 0x00010000, 0x54696e79, 0x4d616b72, 0, false,
                  true, false)
  {
    // One parameter of each kind, with defaults 2, 0.5 and false; the tests below count on these
    // defaults and ranges.
    GetParam(0)->InitInt("Steps", 2, 0, 4);
    GetParam(1)->InitDouble("Level", 0.5, 0.0, 1.0, 0.01);
    GetParam(2)->InitBool("Switch", false);
  }
  void BeginInformHostOfParamChange(int) override {}
  void InformHostOfParamChange(int, double) override {}
  void EndInformHostOfParamChange(int) override {}
  bool SendMidiMsg(IMidiMsg*) override { return false; }
  // Only logs the index, so a test can check which parameters were reported and in what order.
  void OnParamChange(int paramIdx) override { mChanges.push_back(paramIdx); }

  double V(int i) const { return GetParam(i)->Value(); }
  // Gives direct access to the slot's stored bytes, letting a test plant values that the normal
  // setters would not produce. The preset still owns the chunk.
  ByteChunk* SlotChunk(int n) { return &GetPreset(n)->mChunk; }
  std::vector<int> mChanges;
};

TEST(PresetStore, NamedValuesPassedAsIntOrDoubleByKind)
{
  TinyPlug plug;
  plug.MakeDefaultPreset(nullptr, 1);
  // After the name comes the number of pairs, then index and value pairs: an int for the int and
  // bool parameters, a double for the double one. Keep the literals in that form, 1 for Switch but
  // 0.75 for Level. Each call fills the next free slot, here 1, after "Default" took 0.
  plug.MakePresetFromNamedParams("two", 3, 0, 3, 1, 0.75, 2, 1);
  plug.MakePresetFromNamedParams("one", 1, 1, 0.125);  // the others take the current values
  plug.MakePresetFromNamedParams("wild", 2, 0, 99, 1, -4.0);
  EXPECT_STREQ(plug.GetPresetName(0), "Default");

  ASSERT_TRUE(plug.RestorePreset(1));
  EXPECT_EQ(plug.V(0), 3.0);
  EXPECT_EQ(plug.V(1), 0.75);
  EXPECT_EQ(plug.V(2), 1.0);
  // The log is never cleared, so this also shows that building the presets reported no changes;
  // the restore reported each parameter once, in index order.
  EXPECT_EQ(plug.mChanges, (std::vector<int>{0, 1, 2}));

  ASSERT_TRUE(plug.RestorePreset(2));
  EXPECT_EQ(plug.V(0), 2.0);
  EXPECT_EQ(plug.V(1), 0.125);
  EXPECT_EQ(plug.V(2), 0.0);

  ASSERT_TRUE(plug.RestorePreset(3));
  // 99 is cut to the upper limit 4 of Steps, and -4.0 to the lower limit 0 of Level.
  EXPECT_EQ(plug.V(0), 4.0) << "clamped";
  EXPECT_EQ(plug.V(1), 0.0) << "clamped";
}

TEST(PresetStore, NeverFilledSlotTakesTheCurrentValues)
{
  TinyPlug plug;
  plug.MakeDefaultPreset(nullptr, 1);
  plug.GetParam(0)->Set(1);
  plug.GetParam(1)->Set(0.3);
  // Slot 2 was never filled, so restoring it succeeds and stores the current 1 and 0.3 in it. That
  // is why the same values return below, after slot 0 has put Steps back to 2.
  ASSERT_TRUE(plug.RestorePreset(2));
  EXPECT_EQ(plug.GetCurrentPresetIdx(), 2);
  EXPECT_EQ(plug.V(0), 1.0);
  ASSERT_TRUE(plug.RestorePreset(0));
  EXPECT_EQ(plug.V(0), 2.0);
  ASSERT_TRUE(plug.RestorePreset(2));
  EXPECT_EQ(plug.V(0), 1.0);
  EXPECT_EQ(plug.V(1), 0.3);
}

TEST(PresetStore, PruningDropsSlotsNeverFilled)
{
  TinyPlug plug;
  plug.MakeDefaultPreset("First", 1);
  plug.MakePresetFromNamedParams("Second", 1, 0, 4);
  plug.PruneUninitializedPresets();
  // Two of the four slots were filled, so index 2, valid before the pruning, is refused
  // afterwards.
  ASSERT_EQ(plug.NPresets(), 2);
  EXPECT_STREQ(plug.GetPresetName(1), "Second");
  EXPECT_FALSE(plug.RestorePreset(2));
  EXPECT_TRUE(plug.RestorePreset(1));
  EXPECT_EQ(plug.V(0), 4.0);
}

TEST(PresetStore, StoredValuesAreClampedOnRestore)
{
  TinyPlug plug;
  plug.MakeDefaultPreset(nullptr, 1);
  ByteChunk* chunk = plug.SlotChunk(0);
  chunk->Clear();
  const double values[3] = {std::numeric_limits<double>::quiet_NaN(), 1e300, 0.5};
  // A slot holds one raw double per parameter, in index order. NaN ends up at the lower limit of
  // Steps, and 1e300 at the upper limit of Level.
  for (double v : values) chunk->Put(&v);
  ASSERT_TRUE(plug.RestorePreset(0));
  EXPECT_EQ(plug.V(0), 0.0);
  EXPECT_EQ(plug.V(1), 1.0);
  EXPECT_EQ(plug.V(2), 0.5) << "a stored value is kept, only clamped";
}

TEST(PresetStore, ShortChunkIsRefusedWholly)
{
  TinyPlug plug;
  // 3 is neither the default 2 nor the chunk's 0.0, so both a partial load and a reset to defaults
  // would be noticed.
  plug.GetParam(0)->Set(3);
  ByteChunk chunk;
  const double v = 0.0;
  chunk.Put(&v);
  chunk.Put(&v);  // two of three values
  // The chunk holds 16 of the 24 bytes needed. A negative start position and a null chunk get the
  // same -1.
  EXPECT_EQ(plug.UnserializeParams(&chunk, 0), -1);
  EXPECT_EQ(plug.V(0), 3.0) << "nothing stored from a refused chunk";
  EXPECT_EQ(plug.UnserializeParams(&chunk, -8), -1);
  EXPECT_EQ(plug.UnserializeParams(nullptr, 0), -1);
}

TEST(PresetStore, ParamsRoundTripAcrossTwoInstances)
{
  TinyPlug a, b;
  // All three values differ from the defaults, so b can match a only by reading the chunk.
  a.GetParam(0)->Set(1);
  a.GetParam(1)->Set(0.37);
  a.GetParam(2)->Set(1);
  ByteChunk chunk;
  ASSERT_TRUE(a.SerializeParams(&chunk));
  EXPECT_EQ(chunk.Size(), 3 * 8);
  // Starting from 0, success returns 24, the full three doubles.
  EXPECT_EQ(b.UnserializeParams(&chunk, 0), 24);
  for (int i = 0; i < 3; ++i) EXPECT_EQ(b.V(i), a.V(i));
}

}  // namespace
