// The controller map: each default controller and value to the parameter value and engine
// state it gives, the "nothing at all" cases, 7-bit and 14-bit volume and swell, and what the
// panel and the host are told.
#include <gtest/gtest.h>

#include "shell/MidiMapEntries.h"
#include "tests/RecordingOrvax.h"

namespace
{

// One row is one controller message sent to a fresh instance. The positions follow a whole-number
// division by 15: 14 gives 0, 15 gives 1, 104 gives 6 and 120 to 127 give 8. Rows sit on both
// sides of these steps, so a rounding change shows up at once.
struct DrawbarCase
{
  int cc;
  int value;
  bool inverted;
  // Used both as the parameter index and as the index into the engine's drawbar arrays, so the two
  // numberings must stay the same.
  int drawbar;
  int position;
};

// Every instance starts with all drawbars at 8 (the initial values).
const DrawbarCase kDrawbarCases[] = {
    {12, 0, false, 0, 0},
    {12, 14, false, 0, 0},
    {12, 15, false, 0, 1},
    {12, 29, false, 0, 1},
    {12, 30, false, 0, 2},
    {12, 60, false, 0, 4},
    {12, 104, false, 0, 6},
    {12, 105, false, 0, 7},
    {12, 119, false, 0, 7},
    {12, 120, false, 0, 8},
    {12, 127, false, 0, 8},
    {13, 64, false, 1, 4},
    {14, 45, false, 2, 3},
    {15, 89, false, 3, 5},
    {16, 90, false, 4, 6},
    {17, 1, false, 5, 0},
    // reversed direction: the position comes from 127 - v
    {13, 0, true, 1, 8},
    {13, 7, true, 1, 8},
    {13, 8, true, 1, 7},
    {13, 127, true, 1, 0},
    {13, 113, true, 1, 0},
    {13, 112, true, 1, 1},
    // a data byte beyond 7 bits counts as 127, also when reversed
    {12, 200, false, 0, 8},
    {13, 255, true, 1, 0},
};

TEST(ControllerMap, DrawbarPositionsFromDefaultControllers)
{
  for (const DrawbarCase& c : kDrawbarCases)
  {
    SCOPED_TRACE(testing::Message() << "cc " << c.cc << " value " << c.value << (c.inverted ? " reversed" : ""));
    // A new instance for each row, because the expected change count below relies on every drawbar
    // still standing at 8.
    auto plug = MakeInitializedPlug();
    plug->mMidiInvert[c.drawbar] = c.inverted;
    plug->Cc(c.cc, c.value);
    EXPECT_EQ(plug->Value(c.drawbar), c.position);
    EXPECT_EQ(plug->mDrawbarPos[c.drawbar], c.position);
    // The gain must move together with the position; a position stored without its gain would look
    // right on the panel but sound wrong.
    EXPECT_EQ(plug->mDrawbarGain[c.drawbar], Orvax::mDrawbar[c.position]);
    const int expectedChanges = c.position == 8 ? 0 : 1;  // 8 is where it stood
    EXPECT_EQ(plug->CountNotifications(c.drawbar), expectedChanges);
    // The total over all parameters, so a message that also changed some other parameter fails
    // here even if its own drawbar is right.
    EXPECT_EQ(static_cast<int>(plug->mParamChanges.size()), expectedChanges);
    for (int other = 0; other < kNumDrawbars; ++other)
      if (other != c.drawbar)
      {
        EXPECT_EQ(plug->mDrawbarPos[other], 8);
      }
  }
}

// Changes are judged by the resulting position, not by the controller value: 50 / 15 and 46 / 15
// both give 3, so only the first message reaches the parameter, the host and the panel.
TEST(ControllerMap, SameDrawbarValueTwiceChangesAndNotifiesOnce)
{
  auto plug = MakeInitializedPlug();
  ProbeControl* probe = AttachProbe(*plug, kDrawbar4Param);
  plug->Cc(14, 50);
  plug->Cc(14, 50);
  plug->Cc(14, 46);  // another value, same position 3
  EXPECT_EQ(plug->mDrawbarPos[2], 3);
  ASSERT_EQ(plug->mNotifications.size(), 1u);
  EXPECT_EQ(plug->mNotifications[0].paramIdx, kDrawbar4Param);
  // The host is told the normalized value, here position 3 of a range of 0 to 8, which is 0.375.
  EXPECT_DOUBLE_EQ(plug->mNotifications[0].normalized, 3.0 / 8.0);
  EXPECT_EQ(plug->mParamChanges, std::vector<int>{kDrawbar4Param});
  EXPECT_EQ(probe->mPushes, 1);
  EXPECT_DOUBLE_EQ(probe->mLast, 3.0 / 8.0);
}

// The value sets the switch and does not toggle it: 64 and above is on, 63 and below is off. A
// message that asks for the present state is dropped, so the four messages here leave two
// notifications.
TEST(ControllerMap, VibratoSwitchesAbove63AndIgnoresItsPresentState)
{
  auto plug = MakeInitializedPlug();
  ASSERT_FALSE(plug->mVibrato);
  plug->Cc(1, 63);  // already off
  EXPECT_FALSE(plug->mVibrato);
  EXPECT_TRUE(plug->mNotifications.empty());
  plug->Cc(1, 64);
  EXPECT_TRUE(plug->mVibrato);
  EXPECT_EQ(plug->Value(kVibratoParam), 1.0);
  plug->Cc(1, 127);  // already on
  plug->Cc(1, 0);
  EXPECT_FALSE(plug->mVibrato);
  EXPECT_EQ(plug->Value(kVibratoParam), 0.0);
  ASSERT_EQ(plug->mNotifications.size(), 2u);
  EXPECT_EQ(plug->mNotifications[0].normalized, 1.0);
  EXPECT_EQ(plug->mNotifications[1].normalized, 0.0);
  EXPECT_EQ(plug->mParamChanges, (std::vector<int>{kVibratoParam, kVibratoParam}));
}

// Unlike the drawbars and the vibrato switch, these continuous controllers have no check for an
// unchanged value, so a repeated message is applied and notified again.
TEST(ControllerMap, SpeedAndDepthFollowEveryMessage)
{
  auto plug = MakeInitializedPlug();
  plug->Cc(73, 127);
  EXPECT_DOUBLE_EQ(plug->Value(kSpeedParam), 8.7);
  EXPECT_DOUBLE_EQ(plug->mVibSpeed, 8.7);
  plug->Cc(73, 0);
  EXPECT_DOUBLE_EQ(plug->Value(kSpeedParam), 5.15);
  EXPECT_DOUBLE_EQ(plug->mVibSpeed, 5.15);
  plug->Cc(73, 0);  // repeated: applied again
  EXPECT_EQ(plug->CountNotifications(kSpeedParam), 3);
  EXPECT_EQ(plug->mParamChanges, (std::vector<int>{kSpeedParam, kSpeedParam, kSpeedParam}));

  plug->Cc(74, 127);
  EXPECT_DOUBLE_EQ(plug->Value(kDepthParam), 35.0);
  // The ratio is 1 because the last controller 73 message left the speed at 5.15, which leaves 35
  // / 1200, about 0.0292. Moving the speed messages below this point would change the expected
  // depth.
  EXPECT_DOUBLE_EQ(plug->mVibDepth, 5.15 / 5.15 * 35.0 / 1200);
  plug->Cc(74, 64);
  EXPECT_NEAR(plug->Normalized(kDepthParam), 64 / 127.0, kNormalizedRoundTrip);
  EXPECT_EQ(plug->CountNotifications(kDepthParam), 2);
}

// As long as no fine byte has arrived, the coarse byte alone spans the whole range: 0 gives -36
// dB, 127 gives 24 dB, and 64 gives 64 / 127, about 0.504 normalized.
TEST(ControllerMap, VolumeAloneIsSevenBit)
{
  auto plug = MakeInitializedPlug();
  ProbeControl* probe = AttachProbe(*plug, kVolumeParam);
  plug->Cc(7, 127);
  EXPECT_DOUBLE_EQ(plug->Value(kVolumeParam), 24.0);
  EXPECT_DOUBLE_EQ(plug->mVolume, plug->GetParam(kVolumeParam)->DBToAmp());
  EXPECT_DOUBLE_EQ(plug->mOutGain, 0.1 * plug->mVolume);  // swell at 1
  plug->Cc(7, 64);
  EXPECT_NEAR(plug->Normalized(kVolumeParam), 64 / 127.0, kNormalizedRoundTrip);
  plug->Cc(7, 0);
  EXPECT_DOUBLE_EQ(plug->Value(kVolumeParam), -36.0);
  EXPECT_EQ(plug->mVolMsb, 0);
  // 255 cannot be a 7-bit data byte, so it marks that no fine byte has been received. The coarse
  // messages must leave it alone, or the next one would be read on the 14-bit scale.
  EXPECT_EQ(plug->mVolLsb, 255);
  EXPECT_EQ(plug->CountNotifications(kVolumeParam), 3);
  EXPECT_EQ(probe->mPushes, 3);
  EXPECT_DOUBLE_EQ(probe->mLast, 0.0);
  // The controller derives the gain only; the full parameter change would rewrite the bytes.
  EXPECT_TRUE(plug->mParamChanges.empty());
}

// A fine byte of 0 already counts as received. Coarse 127 then gives 127 * 128 = 16256 of 16383,
// about 0.9922, where the 7-bit scale would give 1.0; full volume now needs fine 127 as well.
TEST(ControllerMap, OneFineMessageSwitchesVolumeToFourteenBits)
{
  auto plug = MakeInitializedPlug();
  plug->Cc(39, 0);
  plug->Cc(7, 127);
  EXPECT_NEAR(plug->Normalized(kVolumeParam), 127 * 128 / 16383.0, kNormalizedRoundTrip);
  EXPECT_NEAR(plug->Normalized(kVolumeParam), 0.9922, 1e-4);
  plug->Cc(39, 127);
  EXPECT_NEAR(plug->Normalized(kVolumeParam), 1.0, kNormalizedRoundTrip);
  plug->Cc(7, 0);  // a coarse message combines with the last fine byte
  EXPECT_NEAR(plug->Normalized(kVolumeParam), 127 / 16383.0, kNormalizedRoundTrip);
  EXPECT_EQ(plug->mVolMsb, 0);
  EXPECT_EQ(plug->mVolLsb, 127);
  EXPECT_EQ(plug->CountNotifications(kVolumeParam), 4);
}

// Each message takes effect by itself without waiting for its partner, hence two notifications per
// pair. Coarse 100 first reads as 100 / 127, about 0.787, and the fine 50 then moves it to 12850 /
// 16383, about 0.784.
TEST(ControllerMap, FourteenBitPairsGiveTheSameValueInBothOrders)
{
  struct Pair
  {
    int coarseCc, fineCc, param;
  };
  for (const Pair& pair : {Pair{7, 39, kVolumeParam}, Pair{11, 43, kSwellParam}})
  {
    auto coarseFirst = MakeInitializedPlug();
    coarseFirst->Cc(pair.coarseCc, 100);
    EXPECT_NEAR(coarseFirst->Normalized(pair.param), 100 / 127.0, kNormalizedRoundTrip);
    coarseFirst->Cc(pair.fineCc, 50);

    auto fineFirst = MakeInitializedPlug();
    fineFirst->Cc(pair.fineCc, 50);
    fineFirst->Cc(pair.coarseCc, 100);

    const double expected = (100 * 128 + 50) / 16383.0;
    EXPECT_NEAR(coarseFirst->Normalized(pair.param), expected, kNormalizedRoundTrip);
    EXPECT_NEAR(fineFirst->Normalized(pair.param), expected, kNormalizedRoundTrip);
    EXPECT_EQ(coarseFirst->CountNotifications(pair.param), 2);
    EXPECT_EQ(fineFirst->CountNotifications(pair.param), 2);
  }
}

TEST(ControllerMap, FineControllerWithoutCoarseCombinesWithTheInitialisedByte)
{
  // After the initialise pass the coarse bytes stand for the initial values: swell 1.0 gives
  // 127, volume -6 dB gives 64.
  auto plug = MakeInitializedPlug();
  // Fine 0 pulls the swell slightly below its initial 1.0, to 16256 / 16383, since the stored
  // coarse 127 is now read on the 14-bit scale.
  plug->Cc(43, 0);
  EXPECT_NEAR(plug->Normalized(kSwellParam), 127 * 128 / 16383.0, kNormalizedRoundTrip);
  EXPECT_DOUBLE_EQ(plug->mSwell, plug->Value(kSwellParam));
  plug->Cc(39, 5);
  EXPECT_NEAR(plug->Normalized(kVolumeParam), (64 * 128 + 5) / 16383.0, kNormalizedRoundTrip);
}

TEST(ControllerMap, FineControllerBeforeInitialiseCombinesWithZero)
{
  // Constructed directly, without the initialise pass that fills in the coarse bytes, so only the
  // fine byte contributes: 100 / 16383, about 0.006.
  RecordingOrvax plug;
  plug.Cc(43, 100);
  EXPECT_NEAR(plug.Normalized(kSwellParam), 100 / 16383.0, kNormalizedRoundTrip);
}

TEST(ControllerMap, SwellAloneIsSevenBitAndKeepsItsFloor)
{
  auto plug = MakeInitializedPlug();
  plug->Cc(11, 0);
  EXPECT_EQ(plug->Value(kSwellParam), 0.0);
  EXPECT_EQ(plug->mSwell, 0.0);
  // The parameter and the stored swell both reach 0, but the output gain uses 0.0001 in place of
  // the swell, so it does not fall to zero.
  EXPECT_DOUBLE_EQ(plug->mOutGain, 0.0001 * 0.1 * plug->mVolume);
  plug->Cc(11, 127);
  EXPECT_EQ(plug->mSwell, 1.0);
  EXPECT_EQ(plug->CountNotifications(kSwellParam), 2);
  EXPECT_TRUE(plug->mParamChanges.empty());
}

TEST(ControllerMap, ControllersOutsideTheMapDoNothing)
{
  auto plug = MakeInitializedPlug();
  for (int cc : {0, 2, 10, 18, 38, 64, 119, 120, 121, 124, 127, 200, 255})
  {
    SCOPED_TRACE(cc);
    // Both ends are needed: a stray match on a drawbar would show only with 0, since 127 leaves it
    // at 8, and one on the vibrato only with 127, since it starts off.
    plug->Cc(cc, 0);
    plug->Cc(cc, 127);
  }
  EXPECT_TRUE(plug->mNotifications.empty());
  EXPECT_TRUE(plug->mParamChanges.empty());
  for (int d = 0; d < kNumDrawbars; ++d) EXPECT_EQ(plug->mDrawbarPos[d], 8);
}

TEST(ControllerMap, UnassignedEntryMatchesNoControllerByte)
{
  auto plug = MakeInitializedPlug();
  plug->mMidiMap[kDrawbar16Entry] = kUnassignedCc;
  plug->Cc(12, 0);
  // 255 is tried as well as the old controller 12, so that a controller byte outside the 7-bit
  // range cannot be taken for the unassigned marker.
  plug->Cc(255, 0);
  EXPECT_EQ(plug->mDrawbarPos[0], 8);
  EXPECT_TRUE(plug->mNotifications.empty());
}

// The map is searched in entry order and the search ends at the first match, so a controller
// entered twice drives only the lower entry. The value 0 would move either drawbar away from 8,
// which makes a second match visible.
TEST(ControllerMap, FirstMatchingEntryDecides)
{
  auto plug = MakeInitializedPlug();
  plug->mMidiMap[kDrawbarMEntry] = 12;  // also drawbar 16' (entry 3)
  plug->Cc(12, 0);
  EXPECT_EQ(plug->mDrawbarPos[0], 0);
  EXPECT_EQ(plug->mDrawbarPos[5], 8);
}

// The dispatch drops every key at once. Key state is set up as a held key would leave it.
void HoldKey(Orvax& plug, int key)
{
  // The note count, the key record and the active list describe the same key and have to agree.
  // The list is overwritten from slot 0, so this sets up one held key per instance.
  plug.mNoteCount[key] = 1;
  plug.mKeys[key].mState = 2;
  plug.mKeys[key].mContacts = 0x0F;
  plug.mActiveKeys[0] = static_cast<int8_t>(key);
  plug.mNumActiveKeys = 1;
}

TEST(ControllerMap, Controller123StopsAllNotes)
{
  auto plug = MakeInitializedPlug();
  HoldKey(*plug, 12);
  plug->Cc(123, 0);
  EXPECT_EQ(plug->mNoteCount[12], 0);
  // No block is rendered in this test, so the key must be reset by the dispatch itself and not by
  // a release that runs later.
  EXPECT_EQ(plug->mKeys[12].mState, 0);
  EXPECT_EQ(plug->mKeys[12].mContacts, 0);
  EXPECT_EQ(plug->mNumActiveKeys, 0);
  EXPECT_TRUE(plug->mNotifications.empty());
}

// The map is consulted before the fixed meaning of 123. Once an entry holds 123, the message
// switches the vibrato and the held key keeps sounding.
TEST(ControllerMap, Controller123InALearnableEntryGoesToThatFunction)
{
  auto plug = MakeInitializedPlug();
  plug->mMidiMap[kVibratoEntry] = kAllNotesOffCc;
  HoldKey(*plug, 3);
  plug->Cc(123, 127);
  EXPECT_TRUE(plug->mVibrato);
  EXPECT_EQ(plug->mNoteCount[3], 1);
  EXPECT_EQ(plug->mNumActiveKeys, 1);
}

TEST(ControllerMap, HostIsToldEveryChangeAfterItTookEffect)
{
  auto plug = MakeInitializedPlug();
  // Twelve messages give eight notifications. The second {12, 0}, {13, 127} and {1, 100} ask for
  // what is already set, and controller 64 is not in the map.
  const int sequence[][2] = {{12, 0}, {12, 0}, {13, 127}, {1, 64}, {73, 10}, {74, 10},
                             {7, 90}, {39, 3}, {11, 20},  {43, 9}, {64, 1},  {1, 100}};
  for (const auto& m : sequence) plug->Cc(m[0], m[1]);
  const int expected[] = {kDrawbar16Param, kVibratoParam, kSpeedParam, kDepthParam,
                          kVolumeParam,    kVolumeParam,  kSwellParam, kSwellParam};
  // Stops the test on a wrong count, because the loop below indexes the notifications by the
  // expected list.
  ASSERT_EQ(plug->mNotifications.size(), std::size(expected));
  for (size_t i = 0; i < std::size(expected); ++i)
  {
    SCOPED_TRACE(i);
    EXPECT_EQ(plug->mNotifications[i].paramIdx, expected[i]);
    // The parameter already holds the value the host is told about.
    EXPECT_NEAR(plug->mNotifications[i].storedNormalized, plug->mNotifications[i].normalized, kNormalizedRoundTrip);
  }
}

}  // namespace
