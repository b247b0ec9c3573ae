// MIDI learn: each kind of target, the messages that wait, restart or are ignored, an
// assignment replacing earlier ones, and what a learned controller then does.
#include <gtest/gtest.h>

#include <initializer_list>

#include "shell/MidiMapEntries.h"
#include "tests/RecordingOrvax.h"

namespace
{

// One incoming controller message together with the result expected at once, so a table row checks
// every step of a sequence and not only the final map.
struct LearnMsg
{
  int cc;
  int value;
  bool assigns;  // what ProcessMidiLearn returns for it
};

// Rows where learning never completes expect entry4 to be 13, the default controller of drawbar
// 8', and the direction to stay normal.
struct DrawbarLearnCase
{
  const char* name;
  std::initializer_list<LearnMsg> messages;
  int entry4;     // drawbar 8' afterwards
  bool inverted;  // its direction afterwards
};

// The first message is remembered as controller and value. A later message from the same
// controller assigns it once the value differs, and the drawbar is reversed if that value is
// lower: 30, 30, 29 waits at the repeat, then 29 < 30 gives reversed. A message from another
// controller replaces what was remembered, so 20 at 10, 21 at 30, 21 at 20 compares 20 with 30 and
// assigns 21 reversed.
const DrawbarLearnCase kDrawbarLearnCases[] = {
    {"rising value: normal", {{20, 10, false}, {20, 30, true}}, 20, false},
    {"falling value: reversed", {{20, 30, false}, {20, 10, true}}, 20, true},
    {"same value twice waits", {{20, 30, false}, {20, 30, false}}, 13, false},
    {"the remembered value stays", {{20, 30, false}, {20, 30, false}, {20, 29, true}}, 20, true},
    {"another controller restarts the wait", {{20, 10, false}, {21, 30, false}}, 13, false},
    {"the wait moves to the other one", {{20, 10, false}, {21, 30, false}, {21, 20, true}}, 21, true},
    {"value 0 then 127", {{0, 0, false}, {0, 127, true}}, 0, false},
    {"a learnable default controller", {{7, 127, false}, {7, 0, true}}, 7, true},
};

TEST(MidiLearn, DrawbarNeedsTwoMessagesAndTheirDirection)
{
  for (const DrawbarLearnCase& c : kDrawbarLearnCases)
  {
    SCOPED_TRACE(c.name);
    // A fresh instrument per row, because an assignment or a half-finished wait would otherwise
    // carry over into the next sequence.
    auto plug = MakeInitializedPlug();
    plug->MidiLearn(kDrawbar8Param);
    for (const LearnMsg& m : c.messages) EXPECT_EQ(plug->Learn(m.cc, m.value), m.assigns) << "cc " << m.cc;
    EXPECT_EQ(plug->Entry(kDrawbar16Entry + 1), c.entry4);
    EXPECT_EQ(plug->mMidiInvert[1], c.inverted);
    // Directions are stored per drawbar, so learning the one at index 1 must leave the others
    // normal.
    for (int d = 0; d < kNumDrawbars; ++d)
      if (d != 1)
      {
        EXPECT_FALSE(plug->mMidiInvert[d]);
      }
    EXPECT_TRUE(plug->mNotifications.empty());  // learning applies no value
  }
}

// The fall from 100 to 20 assigns controller 30 reversed, so afterwards 127 gives position 0 and 0
// gives position 8.
TEST(MidiLearn, ReversedDrawbarAnswersItsNewController)
{
  auto plug = MakeInitializedPlug();
  plug->MidiLearn(kDrawbarIVParam);
  plug->Learn(30, 100);
  ASSERT_TRUE(plug->Learn(30, 20));
  plug->Cc(15, 0);  // the old controller no longer reaches it
  EXPECT_EQ(plug->mDrawbarPos[3], 8);
  plug->Cc(30, 127);
  EXPECT_EQ(plug->mDrawbarPos[3], 0);
  plug->Cc(30, 0);
  EXPECT_EQ(plug->mDrawbarPos[3], 8);
}

// These targets have no direction to detect, so the first message completes the assignment.
TEST(MidiLearn, OneMessageLearnsVibratoSpeedAndDepth)
{
  struct Target
  {
    int param, entry, oldCc;
  };
  for (const Target& t : {Target{kVibratoParam, kVibratoEntry, 1}, Target{kSpeedParam, kSpeedEntry, 73},
                          Target{kDepthParam, kDepthEntry, 74}})
  {
    SCOPED_TRACE(t.param);
    auto plug = MakeInitializedPlug();
    // Taken before arming, so that the later comparisons show whether learning itself or the old
    // controller moved the parameter.
    const double before = plug->Value(t.param);
    plug->MidiLearn(t.param);
    EXPECT_TRUE(plug->Learn(80, 127));
    EXPECT_EQ(plug->Entry(t.entry), 80);
    EXPECT_EQ(plug->Value(t.param), before);  // the learning message's value is not applied
    EXPECT_TRUE(plug->mNotifications.empty());
    plug->Cc(t.oldCc, 127);
    EXPECT_EQ(plug->Value(t.param), before);
    // Sends the same value as the learning message did. That it changes the parameter now proves
    // that the unchanged value after learning was not just a value of 127 having no effect.
    plug->Cc(80, 127);
    EXPECT_NE(plug->Value(t.param), before);
  }
}

// A controller drives one learnable entry at a time: taking 12 for the vibrato leaves drawbar 16'
// unassigned, so its position stays at 8 whatever 12 sends.
TEST(MidiLearn, VibratoOnADrawbarControllerTakesItAway)
{
  auto plug = MakeInitializedPlug();
  plug->MidiLearn(kVibratoParam);
  ASSERT_TRUE(plug->Learn(12));
  EXPECT_EQ(plug->Entry(kVibratoEntry), 12);
  EXPECT_EQ(plug->Entry(kDrawbar16Entry), kUnassignedCc);
  plug->Cc(12, 0);
  EXPECT_FALSE(plug->mVibrato);
  EXPECT_EQ(plug->mDrawbarPos[0], 8);
  plug->Cc(12, 127);
  EXPECT_TRUE(plug->mVibrato);
  EXPECT_EQ(plug->mDrawbarPos[0], 8);
  // The vibrato was switched on just before, so a 0 that still reached it would switch it off.
  plug->Cc(1, 0);  // the old vibrato controller is gone too
  EXPECT_TRUE(plug->mVibrato);
}

struct PairLearnCase
{
  const char* name;
  int param;
  std::initializer_list<LearnMsg> messages;
  // A fine entry of kUnassignedCc means a 7-bit assignment. Rows that are still waiting expect the
  // defaults, 7 and 39 for volume or 11 and 43 for swell.
  int coarseEntry, fineEntry;  // expected map entries afterwards
};

// The first controller fixes its only partner: 32 higher if it is below 32, otherwise 32 lower,
// and the lower number becomes the coarse one. So 70 waits for 38 and ignores 102, although 102
// first does pair with 70. The first controller repeated gives a 7-bit assignment, even with an
// equal value. Unlike for a drawbar, an unrelated controller does not restart the wait.
const PairLearnCase kPairLearnCases[] = {
    {"volume coarse then fine", kVolumeParam, {{18, 0, false}, {50, 0, true}}, 18, 50},
    {"volume fine then coarse", kVolumeParam, {{50, 0, false}, {18, 0, true}}, 18, 50},
    {"volume 7-bit", kVolumeParam, {{18, 0, false}, {18, 99, true}}, 18, kUnassignedCc},
    {"volume 70 then 102 waits", kVolumeParam, {{70, 0, false}, {102, 0, false}}, 7, 39},
    {"volume 70 waits for 38", kVolumeParam, {{70, 0, false}, {102, 0, false}, {38, 0, true}}, 38, 70},
    {"volume 102 then 70", kVolumeParam, {{102, 0, false}, {70, 0, true}}, 70, 102},
    {"volume unrelated second ignored",
     kVolumeParam,
     {{5, 0, false}, {40, 0, false}, {6, 0, false}, {37, 0, true}},
     5,
     37},
    {"volume first stays remembered", kVolumeParam, {{5, 0, false}, {6, 0, false}, {5, 0, true}}, 5, kUnassignedCc},
    {"volume 0 and 32", kVolumeParam, {{32, 0, false}, {0, 0, true}}, 0, 32},
    {"volume 31 and 63", kVolumeParam, {{31, 0, false}, {63, 0, true}}, 31, 63},
    {"volume 119 then 87", kVolumeParam, {{119, 0, false}, {87, 0, true}}, 87, 119},
    {"swell coarse then fine", kSwellParam, {{2, 0, false}, {34, 0, true}}, 2, 34},
    {"swell fine then coarse", kSwellParam, {{34, 0, false}, {2, 0, true}}, 2, 34},
    {"swell 7-bit", kSwellParam, {{64, 0, false}, {64, 0, true}}, 64, kUnassignedCc},
    {"swell 40 then 72 waits", kSwellParam, {{40, 0, false}, {72, 0, false}}, 11, 43},
};

TEST(MidiLearn, VolumeAndSwellLearnSevenBitOrFourteenBitPairs)
{
  for (const PairLearnCase& c : kPairLearnCases)
  {
    SCOPED_TRACE(c.name);
    auto plug = MakeInitializedPlug();
    plug->MidiLearn(c.param);
    for (const LearnMsg& m : c.messages) EXPECT_EQ(plug->Learn(m.cc, m.value), m.assigns) << "cc " << m.cc;
    const bool volume = c.param == kVolumeParam;
    EXPECT_EQ(plug->Entry(volume ? kVolMsbEntry : kSwellMsbEntry), c.coarseEntry);
    EXPECT_EQ(plug->Entry(volume ? kVolLsbEntry : kSwellLsbEntry), c.fineEntry);
    // The other pair keeps its defaults.
    EXPECT_EQ(plug->Entry(volume ? kSwellMsbEntry : kVolMsbEntry), volume ? 11 : 7);
    EXPECT_EQ(plug->Entry(volume ? kSwellLsbEntry : kVolLsbEntry), volume ? 43 : 39);
    EXPECT_TRUE(plug->mNotifications.empty());
  }
}

// Both old numbers must vanish from the learnable entries, not just from the volume pair, so that
// they no longer change anything.
TEST(MidiLearn, LearnedVolumePairDropsTheOldControllers)
{
  auto plug = MakeInitializedPlug();
  plug->MidiLearn(kVolumeParam);
  plug->Learn(18);
  ASSERT_TRUE(plug->Learn(50));
  for (int e = 0; e < kNumLearnableEntries; ++e)
  {
    EXPECT_NE(plug->Entry(e), 7);
    EXPECT_NE(plug->Entry(e), 39);
  }
  plug->Cc(7, 0);
  plug->Cc(39, 0);
  EXPECT_TRUE(plug->mNotifications.empty());
  plug->Cc(18, 127);
  EXPECT_NEAR(plug->Normalized(kVolumeParam), 1.0, kNormalizedRoundTrip);  // no fine byte yet: 7 bits
  // Even a fine byte of 0 switches to the 14-bit formula, so the result drops from 1.0 to 16256 /
  // 16383, about 0.992.
  plug->Cc(50, 0);
  EXPECT_NEAR(plug->Normalized(kVolumeParam), 127 * 128 / 16383.0, kNormalizedRoundTrip);
}

TEST(MidiLearn, PairTakesBothControllersFromOtherEntries)
{
  auto plug = MakeInitializedPlug();
  // Puts the coming fine controller into an entry outside the pair, so that both halves have an
  // earlier owner to be removed from.
  plug->mMidiMap[kDepthEntry] = 44;
  plug->MidiLearn(kSwellParam);
  plug->Learn(44);
  ASSERT_TRUE(plug->Learn(12));  // 12 was drawbar 16'
  EXPECT_EQ(plug->Entry(kSwellMsbEntry), 12);
  EXPECT_EQ(plug->Entry(kSwellLsbEntry), 44);
  EXPECT_EQ(plug->Entry(kDrawbar16Entry), kUnassignedCc);
  EXPECT_EQ(plug->Entry(kDepthEntry), kUnassignedCc);
}

// Only the entry holding the learned number is cleared: volume loses its coarse controller 7 but
// keeps the fine controller 39.
TEST(MidiLearn, DrawbarOnTheVolumeControllerTakesItAway)
{
  auto plug = MakeInitializedPlug();
  plug->MidiLearn(kDrawbar8Param);
  plug->Learn(7, 0);
  ASSERT_TRUE(plug->Learn(7, 1));
  EXPECT_EQ(plug->Entry(kVolMsbEntry), kUnassignedCc);
  EXPECT_EQ(plug->Entry(kVolLsbEntry), 39);
  EXPECT_EQ(plug->Entry(kDrawbar16Entry + 1), 7);
  EXPECT_EQ(plug->Entry(kDrawbar16Entry + 2), 14);  // the old 8' controller 13 is gone
  EXPECT_EQ(plug->Entry(kDrawbar16Entry), 12);
  for (int e = 0; e < kNumLearnableEntries; ++e) EXPECT_NE(plug->Entry(e), 13);
}

// Regression: a 7-bit assignment made after a fine byte had arrived kept the coarse controller
// on the 14-bit formula with that frozen low byte, so full volume (1.0) was out of reach.
TEST(MidiLearn, SevenBitAssignmentForgetsAnEarlierFineByte)
{
  // Each function is paired with its default fine controller, which delivers the byte that the
  // 7-bit assignment must discard.
  struct Function
  {
    int param, fineCc;
  };
  for (const Function& f : {Function{kVolumeParam, 39}, Function{kSwellParam, 43}})
  {
    SCOPED_TRACE(f.param);
    auto plug = MakeInitializedPlug();
    plug->Cc(f.fineCc, 0);
    plug->MidiLearn(f.param);
    plug->Learn(20);
    ASSERT_TRUE(plug->Learn(20));
    // In these fields kUnassignedCc marks that no fine byte has arrived, which selects the 7-bit
    // formula.
    EXPECT_EQ(f.param == kVolumeParam ? plug->mVolLsb : plug->mSwellLsb, kUnassignedCc);
    plug->Cc(20, 127);
    EXPECT_NEAR(plug->Normalized(f.param), 1.0, kNormalizedRoundTrip);
    // A middle value tells the formulas apart as well: 64 / 127 is about 0.504, while 64 * 128 /
    // 16383 would be about 0.500.
    plug->Cc(20, 64);
    EXPECT_NEAR(plug->Normalized(f.param), 64 / 127.0, kNormalizedRoundTrip);
  }
}

// Controllers 2 and 34 form a pair, so the 9 received through the old fine controller stays as the
// low byte until the new one sends.
TEST(MidiLearn, FourteenBitAssignmentKeepsTheFineByte)
{
  auto plug = MakeInitializedPlug();
  plug->Cc(39, 9);
  plug->MidiLearn(kVolumeParam);
  plug->Learn(2);
  ASSERT_TRUE(plug->Learn(34));
  EXPECT_EQ(plug->mVolLsb, 9);
}

// Controllers 120 to 127 are channel mode messages in MIDI, and 255 is no valid controller number.
// They must not even be remembered as a first message, or they would disturb a wait.
TEST(MidiLearn, ChannelModeControllersAreNeverLearned)
{
  auto plug = MakeInitializedPlug();
  for (int param : {kDrawbar16Param, kVibratoParam, kVolumeParam})
  {
    plug->MidiLearn(param);
    for (int cc : {120, 123, 127, 255})
    {
      // Two different values are sent, because that would complete a learnable controller for a
      // drawbar too.
      EXPECT_FALSE(plug->Learn(cc, 0));
      EXPECT_FALSE(plug->Learn(cc, 127));
    }
    EXPECT_EQ(plug->mLearnCc, kUnassignedCc);
  }
  for (int e = 0; e < kNumMidiMapEntries; ++e) EXPECT_EQ(plug->Entry(e), Orvax::mDefaultMidiMap[e]);
}

// This entry lies outside the search for earlier owners, so 100 may stand both here and in the
// vibrato entry.
TEST(MidiLearn, AllNotesOffEntryIsNeverTouched)
{
  auto plug = MakeInitializedPlug();
  plug->mMidiMap[kAllNotesOffEntry] = 100;  // stands for any byte entry 13 might hold
  plug->MidiLearn(kVibratoParam);
  ASSERT_TRUE(plug->Learn(100));
  EXPECT_EQ(plug->Entry(kVibratoEntry), 100);
  EXPECT_EQ(plug->Entry(kAllNotesOffEntry), 100);
}

TEST(MidiLearn, ArmingAgainStartsAfresh)
{
  auto plug = MakeInitializedPlug();
  plug->MidiLearn(kDrawbar16Param);
  EXPECT_FALSE(plug->Learn(20, 10));
  plug->MidiLearn(kDrawbar16Param);
  EXPECT_EQ(plug->mLearnCc, kUnassignedCc);
  EXPECT_EQ(plug->mLearnValue, kUnassignedCc);
  // Had the earlier value 10 survived, this 30 would have completed the assignment as a rising
  // one. Instead it becomes the reference, and the following 10 makes the drawbar reversed.
  EXPECT_FALSE(plug->Learn(20, 30));  // first message again
  EXPECT_TRUE(plug->Learn(20, 10));
  EXPECT_TRUE(plug->mMidiInvert[0]);

  plug->MidiLearn(kVolumeParam);
  EXPECT_FALSE(plug->Learn(5));
  plug->MidiLearn(kSwellParam);  // a new target forgets the volume's first controller
  // 37 would complete a pair with a remembered 5. As that was forgotten, 37 is now the first
  // message and waits for 5.
  EXPECT_FALSE(plug->Learn(37));
  EXPECT_TRUE(plug->Learn(5));
  EXPECT_EQ(plug->Entry(kSwellMsbEntry), 5);
  EXPECT_EQ(plug->Entry(kSwellLsbEntry), 37);
  EXPECT_EQ(plug->Entry(kVolMsbEntry), 7);

  // A negative target is stored as it is and leaves no parameter armed.
  plug->MidiLearn(-1);
  EXPECT_EQ(plug->mLearnParam, -1);
}

// The three messages would complete any kind of target, by one message, by a changed value or by a
// repeated controller, so an unchanged map shows that the target itself was refused.
TEST(MidiLearn, TargetsOutsideTheLearnableParametersAssignNothing)
{
  auto plug = MakeInitializedPlug();
  for (int param : {-1, 11, 22, 26, 27, 1000})
  {
    SCOPED_TRACE(param);
    plug->MidiLearn(param);
    EXPECT_FALSE(plug->Learn(20, 10));
    EXPECT_FALSE(plug->Learn(20, 30));
    EXPECT_FALSE(plug->Learn(20, 30));
  }
  for (int e = 0; e < kNumMidiMapEntries; ++e) EXPECT_EQ(plug->Entry(e), Orvax::mDefaultMidiMap[e]);
  EXPECT_TRUE(plug->mNotifications.empty());
}

}  // namespace
