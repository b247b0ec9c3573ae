// The key contacts: the key-to-generator map against the wiring counts, the delay and bounce
// draws and their order, the closing and opening timelines sample by sample, the generator and
// bus loads, the summing into the buses, and the repeat of every draw after a reset.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "engine/KeyMap.h"
#include "tests/ContactTestKit.h"

using namespace contact_test;

namespace
{

constexpr int kNoSample = -1;

// What one key did, sample by sample from the sample of its note message (sample 0).
struct Timeline
{
  int closed[kNumBuses] = {kNoSample, kNoSample, kNoSample, kNoSample};  // first sample closed
  int opened[kNumBuses] = {kNoSample, kNoSample, kNoSample, kNoSample};  // first sample open
  int clicks[kNumBuses] = {};                                            // samples closed and bouncing
  int held = kNoSample;                                                  // first sample in the held state
  int off = kNoSample;                                                   // sample whose step turned the key off
};

// Steps key k as the render loop does, for at most `samples` samples.
Timeline StepKey(TestOrvax& plug, int k, int samples)
{
  Timeline t;
  Orvax::IKeyInfo* key = &plug.mKeys[k];
  for (int s = 0; s < samples; ++s)
  {
    const bool sounding = plug.PreprocessKey(k, key);
    for (int c = 0; c < kNumBuses; ++c)
    {
      const bool closed = key->mContacts & (1 << c);
      if (closed && t.closed[c] == kNoSample) t.closed[c] = s;
      if (!closed && t.opened[c] == kNoSample) t.opened[c] = s;
      if (closed && (key->mContacts & (1 << (c + 4)))) ++t.clicks[c];
    }
    if (key->mState == 2 && t.held == kNoSample) t.held = s;
    if (!sounding)
    {
      t.off = s;
      break;
    }
  }
  return t;
}

// The draws of a fresh press, in their order: IV click start and bounce, then per contact
// 4', 8', 16' the delay after the one before, its click start and its bounce.
// clang-format off
std::vector<int> PressDraws(const int delay[3], const int bounce[4])
{
  return {7, BounceDraw(bounce[kContactIV]),
          AttackDraw(delay[0]), 7, BounceDraw(bounce[kContact4]),
          AttackDraw(delay[1]), 7, BounceDraw(bounce[kContact8]),
          AttackDraw(delay[2]), 7, BounceDraw(bounce[kContact16])};
}
// clang-format on

// The draws of a release: 16' click start and bounce, then per contact 8', 4', IV its delay,
// click start and bounce.
// clang-format off
std::vector<int> ReleaseDraws(int bounce16, const int delay[3], const int bounce[3])
{
  return {7, BounceDraw(bounce16),
          ReleaseDraw(delay[0]), 7, BounceDraw(bounce[0]),
          ReleaseDraw(delay[1]), 7, BounceDraw(bounce[1]),
          ReleaseDraw(delay[2]), 7, BounceDraw(bounce[2])};
}
// clang-format on

// A held key: all four contacts closed in the press's own sample, none bouncing.
void HoldKey(TestOrvax& plug, int k)
{
  ScriptedRand zeros;
  IMidiMsg on = QueuedNoteOn(k);
  ASSERT_TRUE(plug.ProcessMidiNoteOn(&on));
  ASSERT_TRUE(plug.PreprocessKey(k, &plug.mKeys[k]));
  ASSERT_EQ(plug.mKeys[k].mState, 2);
}

TEST(KeyMap, TapsPerGeneratorGiveTheWiringCounts)
{
  int taps[kNumGenerators] = {};
  for (int k = 0; k < kNumKeys; ++k)
    for (int c = 0; c < kNumBuses; ++c)
      for (int t = 0; t < kKeyMap[k][c].mCount; ++t) ++taps[kKeyMap[k][c].mTap[t].mGen];
  for (int g = 0; g < kNumGenerators; ++g) EXPECT_EQ(taps[g], Orvax::mBiscuit[g]) << "generator " << g;
}

TEST(KeyMap, EveryTapReadsItsGeneratorsSemitone)
{
  for (int k = 0; k < kNumKeys; ++k)
  {
    const int semitone[3] = {k % 12, (k + 7) % 12, (k + 4) % 12};
    for (int c = 0; c < kNumBuses; ++c)
    {
      const ContactTaps& contact = kKeyMap[k][c];
      ASSERT_GE(contact.mCount, 1);
      ASSERT_LE(contact.mCount, kMaxContactTaps);
      for (int t = 0; t < contact.mCount; ++t)
      {
        const KeyTap& tap = contact.mTap[t];
        ASSERT_LT(tap.mGen, kNumGenerators);
        ASSERT_LE(tap.mSlot, kSemi4);
        EXPECT_EQ(tap.mGen % 12, semitone[tap.mSlot]) << "key " << k << " contact " << c << " tap " << t;
      }
    }
  }
}

TEST(KeyMap, MixtureBreaksOverTheTopOctave)
{
  struct Range
  {
    int first, last, ranks;
  };
  for (const Range& r : {Range{0, 35, 4}, Range{36, 43, 3}, Range{44, 47, 2}, Range{48, 48, 2}})
    for (int k = r.first; k <= r.last; ++k) EXPECT_EQ(kKeyMap[k][kContactIV].mCount, r.ranks) << "key " << k;
  // The top key's mixture sounds its own 4' generator as its second rank.
  EXPECT_EQ(kKeyMap[48][kContactIV].mTap[1].mGen, kKeyMap[48][kContact4].mTap[0].mGen);
}

struct DelayCase
{
  bool release;
  int velocity;
  int draw;
  int samples;
};

// 44.1 kHz, base 1.2 ms, span 11 ms. Attack: velocity 1 is 0.9 of the span, 127 chance alone
// (divisor 126); release: velocity 0 is 0.75 of the span. A velocity beyond 7 bits would give
// a negative delay: never before 0.
const DelayCase kDelayCases[] = {
    {false, 1, 0, 489},             // (0.0012 + 0.9 x 0.011) x 44100 = 489.51
    {false, 64, 0, 271},            // 63 x 0.9 / 126 = 0.45: 271.215
    {false, 127, 0, 52},            // base alone: 52.92
    {false, 127, 2147483647, 101},  // chance at its top, 0.1: 101.43
    {false, 255, 0, 0},
    {true, 0, 0, 416},  // (0.0012 + 0.75 x 0.011) x 44100 = 416.745
    {true, 127, 0, 52},
    {true, 127, 2147483647, 174},  // chance at its top, 0.25: 174.195
    {true, 200, 0, 0},
};

TEST(KeyContacts, DelaysFromVelocityAndChance)
{
  TestOrvax plug;
  plug.mTblSampleRate = kRate;
  plug.mAttackBase = plug.mReleaseBase = 0.0012;
  plug.mAttackSpan = plug.mReleaseSpan = 0.011;
  for (const DelayCase& c : kDelayCases)
  {
    SCOPED_TRACE(testing::Message() << (c.release ? "release" : "attack") << " velocity " << c.velocity);
    ScriptedRand rand({c.draw});
    const auto v = static_cast<unsigned char>(c.velocity);
    EXPECT_EQ(c.release ? plug.NoteOffRelease(v) : plug.NoteOnAttack(v), c.samples);
    EXPECT_EQ(ScriptedRand::DrawCount(), 1);
  }
}

TEST(KeyContacts, BounceDrawsClickStartThenLength)
{
  TestOrvax plug;
  plug.mTblSampleRate = kRate;
  plug.mClickLen = 176;
  struct Case
  {
    int clickDraw, lengthDraw;
    unsigned int clickPos;
    int bounce;
  };
  for (const Case& c : {Case{1000, 2147483647, 1000 % 176, 17}, Case{175, 0, 175, 0}, Case{176, BounceDraw(9), 0, 9}})
  {
    ScriptedRand rand({c.clickDraw, c.lengthDraw});
    unsigned int make = 12345u, brk = 12345u;
    EXPECT_EQ(plug.MakeContactBounce(&make), c.bounce);
    EXPECT_EQ(make, c.clickPos);
    rand.Append({c.clickDraw, c.lengthDraw});
    EXPECT_EQ(plug.BreakContactBounce(&brk), c.bounce);
    EXPECT_EQ(brk, c.clickPos);
  }
}

TEST(KeyContacts, FreshPressDrawsInContactOrder)
{
  TestOrvax plug;
  plug.UseUnitEngine(1000);
  // Click starts 11, 22, 33, 44; bounces 3, 5, 7, 9; delays 10, 20, 30.
  ScriptedRand rand({11, BounceDraw(3), AttackDraw(10), 22, BounceDraw(5), AttackDraw(20), 33, BounceDraw(7),
                     AttackDraw(30), 44, BounceDraw(9)});
  IMidiMsg on = QueuedNoteOn(5);
  EXPECT_TRUE(plug.ProcessMidiNoteOn(&on));
  EXPECT_EQ(ScriptedRand::DrawCount(), 11);

  const Orvax::IKeyInfo& key = plug.mKeys[5];
  EXPECT_EQ(key.mState, 1);
  // Timers in the order 16', 8', 4', IV; click positions in the order IV, 4', 8', 16'.
  EXPECT_EQ(key.mSwitchTime[kContactIV], 0);
  EXPECT_EQ(key.mBounceTime[kContactIV], 3);
  EXPECT_EQ(key.mSwitchTime[kContact4], 10);
  EXPECT_EQ(key.mBounceTime[kContact4], 15);
  EXPECT_EQ(key.mSwitchTime[kContact8], 30);
  EXPECT_EQ(key.mBounceTime[kContact8], 37);
  EXPECT_EQ(key.mSwitchTime[kContact16], 60);
  EXPECT_EQ(key.mBounceTime[kContact16], 69);
  EXPECT_EQ(key.mClickPos[0], 11u);
  EXPECT_EQ(key.mClickPos[1], 22u);
  EXPECT_EQ(key.mClickPos[2], 33u);
  EXPECT_EQ(key.mClickPos[3], 44u);
  EXPECT_EQ(key.mSemi0, 5);
  EXPECT_EQ(key.mSemi7, 0);
  EXPECT_EQ(key.mSemi4, 9);
}

struct PressCase
{
  const char* name;
  int delay[3];   // 4' after IV, 8' after 4', 16' after 8'
  int bounce[4];  // order 16', 8', 4', IV
  int closed[4];  // expected, order 16', 8', 4', IV
  int clicks[4];
  int held;
};

// IV closes in the note-on's sample and clicks B - 1 samples; a contact due d >= 1 samples
// later closes d - 1 samples after it and clicks B samples; a bounce of 0 never clicks.
const PressCase kPressCases[] = {
    {"spread", {10, 1, 20}, {17, 0, 5, 3}, {30, 10, 9, 0}, {17, 0, 5, 2}, 47},
    {"attack 0", {0, 0, 0}, {4, 0, 2, 1}, {0, 0, 0, 0}, {3, 0, 1, 0}, 3},
    {"one sample", {1, 0, 2}, {2, 1, 4, 0}, {2, 0, 0, 0}, {2, 1, 4, 0}, 4},
};

TEST(KeyContacts, ClosingTimeline)
{
  for (const PressCase& c : kPressCases)
  {
    SCOPED_TRACE(c.name);
    TestOrvax plug;
    plug.UseUnitEngine();
    ScriptedRand rand(PressDraws(c.delay, c.bounce));
    IMidiMsg on = QueuedNoteOn(20);
    ASSERT_TRUE(plug.ProcessMidiNoteOn(&on));
    const Timeline t = StepKey(plug, 20, 200);
    for (int contact = 0; contact < kNumBuses; ++contact)
    {
      EXPECT_EQ(t.closed[contact], c.closed[contact]) << "contact " << contact;
      EXPECT_EQ(t.clicks[contact], c.clicks[contact]) << "contact " << contact;
    }
    EXPECT_EQ(t.held, c.held);
    EXPECT_EQ(t.off, kNoSample);
    EXPECT_EQ(plug.mKeys[20].mContacts, 0x0F);
  }
}

struct ReleaseCase
{
  const char* name;
  int bounce16;
  int delay[3];   // 8' from the note-off, 4' after 8', IV after 4'
  int bounce[3];  // 8', 4', IV
  int opened[4];  // expected, order 16', 8', 4', IV
  int clicks[4];
  int off;
};

// The 16' clicks from the note-off's sample and opens B - 1 samples later (at once for B 0 or
// 1); the others click during the last B samples before they open, or, when their timer d lies
// within 1..B, for the d - 1 samples from the note-off on.
const ReleaseCase kReleaseCases[] = {
    {"spread", 5, {20, 10, 0}, {3, 15, 17}, {4, 19, 29, 29}, {4, 3, 15, 17}, 29},
    {"bounce longer than the delay", 1, {3, 0, 2}, {10, 0, 5}, {0, 2, 2, 4}, {0, 2, 0, 4}, 4},
    {"everything at once", 0, {0, 0, 0}, {4, 4, 4}, {0, 0, 0, 0}, {0, 0, 0, 0}, 0},
};

TEST(KeyContacts, OpeningTimelineFromHeld)
{
  for (const ReleaseCase& c : kReleaseCases)
  {
    SCOPED_TRACE(c.name);
    TestOrvax plug;
    plug.UseUnitEngine();
    HoldKey(plug, 30);
    ScriptedRand rand(ReleaseDraws(c.bounce16, c.delay, c.bounce));
    IMidiMsg off = QueuedNoteOff(30);
    plug.ProcessMidiNoteOff(&off);
    EXPECT_EQ(ScriptedRand::DrawCount(), 11);
    EXPECT_EQ(plug.mKeys[30].mState, 3);
    const Timeline t = StepKey(plug, 30, 200);
    for (int contact = 0; contact < kNumBuses; ++contact)
    {
      EXPECT_EQ(t.opened[contact], c.opened[contact]) << "contact " << contact;
      EXPECT_EQ(t.clicks[contact], c.clicks[contact]) << "contact " << contact;
    }
    EXPECT_EQ(t.off, c.off);
    EXPECT_EQ(plug.mKeys[30].mState, 0);
    for (int b = 0; b < kNumBuses; ++b) EXPECT_EQ(plug.mBusLoad[b], 0);
  }
}

TEST(KeyContacts, ReleaseBeforeAllContactsClosed)
{
  TestOrvax plug;
  plug.UseUnitEngine();
  const int delay[3] = {10, 10, 10};
  const int bounce[4] = {0, 0, 0, 0};
  ScriptedRand rand(PressDraws(delay, bounce));
  IMidiMsg on = QueuedNoteOn(0);
  ASSERT_TRUE(plug.ProcessMidiNoteOn(&on));
  StepKey(plug, 0, 4);  // the IV closed in sample 0; the 4' has 6 samples to go
  ASSERT_EQ(plug.mKeys[0].mContacts & 0x0F, 0x08);
  ASSERT_EQ(plug.mBusLoad[kContactIV], 4);

  // Only the closed IV is rescheduled: its delay, click start and bounce.
  rand.Append({ReleaseDraw(5), 7, BounceDraw(0)});
  const int drawsBefore = ScriptedRand::DrawCount();
  IMidiMsg off = QueuedNoteOff(0);
  plug.ProcessMidiNoteOff(&off);
  EXPECT_EQ(ScriptedRand::DrawCount() - drawsBefore, 3);
  EXPECT_EQ(plug.mKeys[0].mSwitchTime[kContactIV], 6 + 5);  // chained from the 4' countdown
  EXPECT_EQ(plug.mKeys[0].mSwitchTime[kContact4], 6);

  // The unclosed contacts now count as closed until their countdown runs out, but never join
  // the loads, so their taps sound at the load of other keys: none here, silent.
  for (int b = 0; b < kNumBuses; ++b) plug.mBus[b] = 0.0;
  ASSERT_TRUE(plug.PreprocessKey(0, &plug.mKeys[0]));
  EXPECT_EQ(plug.mKeys[0].mContacts & 0x0F, 0x0F);
  plug.ProcessKey(0, &plug.mKeys[0]);
  EXPECT_EQ(plug.mBus[kContact4], 0.0);
  EXPECT_EQ(plug.mGenLoad[24], 0);
  EXPECT_EQ(plug.mBusLoad[kContact4], 0);

  const Timeline t = StepKey(plug, 0, 100);  // from the sample after the note-off
  EXPECT_EQ(t.opened[kContact4], 4);
  EXPECT_EQ(t.opened[kContactIV], 9);
  EXPECT_EQ(t.opened[kContact8], 14);
  EXPECT_EQ(t.opened[kContact16], 24);
  EXPECT_EQ(t.off, 24);
  for (int g = 0; g < kNumGenerators; ++g) EXPECT_EQ(plug.mGenLoad[g], 0) << "generator " << g;
}

TEST(KeyContacts, PressAgainWhileReleasing)
{
  TestOrvax plug;
  plug.UseUnitEngine();
  HoldKey(plug, 0);
  const int delay[3] = {5, 5, 5};
  const int bounce[3] = {0, 0, 0};
  ScriptedRand rand(ReleaseDraws(0, delay, bounce));
  IMidiMsg off = QueuedNoteOff(0);
  plug.ProcessMidiNoteOff(&off);
  StepKey(plug, 0, 2);  // 16' open; 8', 4', IV still closed with 3, 8, 13 to go
  ASSERT_EQ(plug.mGenLoad[0], 0);
  ASSERT_EQ(plug.mKeys[0].mSwitchTime[kContact8], 3);

  // Only the open 16' is rescheduled, chained from the 8' countdown.
  rand.Append({AttackDraw(2), 7, BounceDraw(0)});
  const int drawsBefore = ScriptedRand::DrawCount();
  IMidiMsg on = QueuedNoteOn(0);
  EXPECT_FALSE(plug.ProcessMidiNoteOn(&on));  // not a fresh press: the key is already listed
  EXPECT_EQ(ScriptedRand::DrawCount() - drawsBefore, 3);
  EXPECT_EQ(plug.mKeys[0].mSwitchTime[kContact16], 3 + 2);

  // The still-closed contacts stay counted once; they sound again when their countdown ends.
  const Timeline t = StepKey(plug, 0, 100);
  EXPECT_EQ(t.closed[kContact8], 2);
  EXPECT_EQ(t.closed[kContact16], 4);
  EXPECT_EQ(t.closed[kContact4], 7);
  EXPECT_EQ(t.closed[kContactIV], 12);
  EXPECT_EQ(t.held, 12);
  const int busLoad[kNumBuses] = {1, 1, 1, 4};
  for (int b = 0; b < kNumBuses; ++b) EXPECT_EQ(plug.mBusLoad[b], busLoad[b]);
  for (int g : {0, 12, 24, 31, 36, 40, 48}) EXPECT_EQ(plug.mGenLoad[g], 1) << "generator " << g;
}

TEST(KeyContacts, LowestKeyLoadsEachGeneratorOnce)
{
  TestOrvax plug;
  plug.UseUnitEngine();
  HoldKey(plug, 0);
  for (int g = 0; g < kNumGenerators; ++g)
  {
    const bool tapped = g == 0 || g == 12 || g == 24 || g == 31 || g == 36 || g == 40 || g == 48;
    EXPECT_EQ(plug.mGenLoad[g], tapped ? 1 : 0) << "generator " << g;
  }
  const int busLoad[kNumBuses] = {1, 1, 1, 4};
  for (int b = 0; b < kNumBuses; ++b) EXPECT_EQ(plug.mBusLoad[b], busLoad[b]);

  ScriptedRand zeros;
  IMidiMsg off = QueuedNoteOff(0);
  plug.ProcessMidiNoteOff(&off);
  EXPECT_FALSE(plug.PreprocessKey(0, &plug.mKeys[0]));
  for (int g = 0; g < kNumGenerators; ++g) EXPECT_EQ(plug.mGenLoad[g], 0);
  for (int b = 0; b < kNumBuses; ++b) EXPECT_EQ(plug.mBusLoad[b], 0);
}

TEST(KeyContacts, TopKeyLoadsItsFourFootGeneratorTwice)
{
  TestOrvax plug;
  plug.UseUnitEngine();
  const int delay[3] = {1, 100, 100};  // 4' closes with the IV, 8' and 16' much later
  const int bounce[4] = {0, 0, 0, 0};
  ScriptedRand rand(PressDraws(delay, bounce));
  IMidiMsg on = QueuedNoteOn(48);
  ASSERT_TRUE(plug.ProcessMidiNoteOn(&on));
  ASSERT_TRUE(plug.PreprocessKey(48, &plug.mKeys[48]));
  EXPECT_EQ(plug.mKeys[48].mContacts & 0x0F, 0x0C);
  EXPECT_EQ(plug.mGenLoad[72], 2);
  EXPECT_EQ(plug.mGenLoad[79], 1);
  const int busLoad[kNumBuses] = {0, 0, 1, 2};
  for (int b = 0; b < kNumBuses; ++b) EXPECT_EQ(plug.mBusLoad[b], busLoad[b]);
}

// With every key held the mixture bus carries 178 taps: a byte-wide count would wrap negative
// and turn the leakage on that bus upside down.
TEST(KeyContacts, MixtureBusLoadOfTheWholeKeyboardKeepsItsSign)
{
  TestOrvax plug;
  plug.UseUnitEngine();
  for (int k = 0; k < kNumKeys; ++k) HoldKey(plug, k);
  const int busLoad[kNumBuses] = {49, 49, 49, 36 * 4 + 8 * 3 + 4 * 2 + 2};
  for (int b = 0; b < kNumBuses; ++b) EXPECT_EQ(plug.mBusLoad[b], busLoad[b]);

  float chat = 0.001f;
  plug.mChatTbl = &chat;
  plug.mChatPos = 0;
  plug.mNumActiveKeys = 1;
  plug.BeginProcessKeys();
  plug.mChatTbl = nullptr;
  EXPECT_DOUBLE_EQ(plug.mBus[kContactIV], double(chat) * 178);
}

// Generator g's wave table reads g + 1 everywhere, so each bus is a sum of tap gains.
TEST(KeyContacts, SumsEveryTapAtItsLoad)
{
  TestOrvax plug;
  plug.UseUnitEngine();
  HoldKey(plug, 0);
  const double(&gain)[8][8] = Orvax::mBiscuitGain;
  plug.ProcessKey(0, &plug.mKeys[0]);
  EXPECT_DOUBLE_EQ(plug.mBus[kContact16], 1 * gain[1][1]);
  EXPECT_DOUBLE_EQ(plug.mBus[kContact8], 13 * gain[2][1]);
  EXPECT_DOUBLE_EQ(plug.mBus[kContact4], 25 * gain[3][1]);
  EXPECT_DOUBLE_EQ(plug.mBus[kContactIV], 32 * gain[4][1] + 37 * gain[5][1] + 41 * gain[6][1] + 49 * gain[7][1]);

  // Key 12's 16' shares generator 12 with key 0's 8': both taps now sound at load 2.
  HoldKey(plug, 12);
  ASSERT_EQ(plug.mGenLoad[12], 2);
  for (double& bus : plug.mBus) bus = 0.0;
  plug.ProcessKey(0, &plug.mKeys[0]);
  EXPECT_DOUBLE_EQ(plug.mBus[kContact8], 13 * gain[2][2]);
}

TEST(KeyContacts, ReadsTheNearestWaveSampleUpToTheGuard)
{
  TestOrvax plug;
  plug.UseUnitEngine();
  ASSERT_GT(Orvax::mFreq[0], 0.0) << "needs the generator frequencies";
  std::free(plug.mWaveTbl[0]);
  plug.mWaveTbl[0] = static_cast<float*>(std::malloc(9 * sizeof(float)));
  for (int i = 0; i < 8; ++i) plug.mWaveTbl[0][i] = static_cast<float>(i);
  plug.mWaveTbl[0][8] = 100.0f;  // marks the guard sample
  plug.mWaveLen[0] = 8;
  HoldKey(plug, 0);
  struct Case
  {
    double periods;
    float sample;
  };
  for (const Case& c : {Case{0.01, 0.0f}, Case{0.06, 0.0f}, Case{0.07, 1.0f}, Case{0.5, 4.0f}, Case{0.99, 100.0f}})
  {
    plug.mPhase[0] = (3.0 + c.periods) / Orvax::mFreq[0];
    plug.mBus[kContact16] = 0.0;
    plug.ProcessKey(0, &plug.mKeys[0]);
    EXPECT_DOUBLE_EQ(plug.mBus[kContact16], c.sample * Orvax::mBiscuitGain[1][1]) << c.periods << " periods";
  }
}

TEST(KeyContacts, DrawbarAtZeroSilencesButStillLoads)
{
  TestOrvax plug;
  plug.UseUnitEngine(4);
  for (int i = 0; i < 4; ++i) plug.mClickTbl[i] = 0.5f;
  for (int d = 0; d < kNumBuses; ++d) plug.mDrawbarPos[d] = 0;
  const int delay[3] = {0, 0, 0};
  const int bounce[4] = {5, 5, 5, 5};
  ScriptedRand rand(PressDraws(delay, bounce));
  IMidiMsg on = QueuedNoteOn(0);
  ASSERT_TRUE(plug.ProcessMidiNoteOn(&on));
  ASSERT_TRUE(plug.PreprocessKey(0, &plug.mKeys[0]));
  ASSERT_EQ(plug.mKeys[0].mContacts, 0xFF);  // all closed and bouncing
  const Orvax::IKeyInfo before = plug.mKeys[0];
  plug.ProcessKey(0, &plug.mKeys[0]);
  for (int b = 0; b < kNumBuses; ++b) EXPECT_EQ(plug.mBus[b], 0.0);
  for (int i = 0; i < 4; ++i) EXPECT_EQ(plug.mKeys[0].mClickPos[i], before.mClickPos[i]);
  const int busLoad[kNumBuses] = {1, 1, 1, 4};
  for (int b = 0; b < kNumBuses; ++b) EXPECT_EQ(plug.mBusLoad[b], busLoad[b]);

  plug.mDrawbarPos[kContact8] = 1;
  plug.ProcessKey(0, &plug.mKeys[0]);
  EXPECT_EQ(plug.mBus[kContact16], 0.0);
  EXPECT_DOUBLE_EQ(plug.mBus[kContact8], 0.5 + 13 * Orvax::mBiscuitGain[2][1]);
  EXPECT_EQ(plug.mKeys[0].mClickPos[2], before.mClickPos[2] + 1);  // the 8' position only
  EXPECT_EQ(plug.mKeys[0].mClickPos[3], before.mClickPos[3]);
}

TEST(KeyContacts, ClickWrapsAtTheTableEndAndSoundsOncePerContact)
{
  TestOrvax plug;
  plug.UseUnitEngine(4);
  for (int g = 0; g < kNumGenerators; ++g)
    for (int i = 0; i < 5; ++i) plug.mWaveTbl[g][i] = 0.0f;
  const float click[4] = {1.0f, 2.0f, 3.0f, 4.0f};
  for (int i = 0; i < 4; ++i) plug.mClickTbl[i] = click[i];
  for (int d = 0; d < kContactIV; ++d) plug.mDrawbarPos[d] = 0;
  // IV: click start 3, bounce 3 (clicks in samples 0 and 1); the rest far later.
  ScriptedRand rand({3, BounceDraw(3), AttackDraw(100)});
  IMidiMsg on = QueuedNoteOn(0);
  ASSERT_TRUE(plug.ProcessMidiNoteOn(&on));
  const double expected[3] = {4.0, 1.0, 0.0};  // four ranks, one click each sample
  for (double sample : expected)
  {
    plug.mBus[kContactIV] = 0.0;
    ASSERT_TRUE(plug.PreprocessKey(0, &plug.mKeys[0]));
    plug.ProcessKey(0, &plug.mKeys[0]);
    EXPECT_EQ(plug.mBus[kContactIV], sample);
  }
  EXPECT_EQ(plug.mKeys[0].mClickPos[0], 5u);
}

// A fixed performance rendered through the host path: notes with sample offsets over several
// blocks, through release into idle.
std::vector<double> RenderPerformance(TestOrvax& plug)
{
  constexpr int kBlock = 256;
  std::vector<double> rendered;
  std::vector<double> left(kBlock), right(kBlock);
  double* outputs[2] = {left.data(), right.data()};
  const IMidiMsg performance[][2] = {
      {IMidiMsg(3, 0x90, 60, 100), IMidiMsg(17, 0x90, 64, 40)},
      {IMidiMsg(100, 0x80, 60, 0), IMidiMsg(200, 0x90, 67, 127)},
      {IMidiMsg(0, 0x80, 64, 90), IMidiMsg(50, 0x80, 67, 10)},
  };
  for (int block = 0; block < 40; ++block)
  {
    if (block < 3)
      for (IMidiMsg msg : performance[block]) plug.ProcessMidiMsg(&msg);
    plug.ProcessDoubleReplacing(nullptr, outputs, kBlock);
    rendered.insert(rendered.end(), left.begin(), left.end());
  }
  return rendered;
}

TEST(KeyContacts, EveryDrawRepeatsAfterAReset)
{
  TestOrvax plug;
  plug.SetSampleRate(kRate);
  plug.SetBlockSize(256);
  plug.OnParamReset();
  plug.Reset();
  ASSERT_TRUE(plug.mReady) << "needs the table build";
  const double lp1 = plug.mLP1, lp2 = plug.mLP2, hp = plug.mHP, gain = plug.mGainNow;

  const std::vector<double> first = RenderPerformance(plug);
  ASSERT_EQ(plug.mNumActiveKeys, 0);
  // The output stage keeps the last tiny filter values when it goes idle; put them back so
  // that only the reset decides what repeats.
  plug.mLP1 = lp1;
  plug.mLP2 = lp2;
  plug.mHP = hp;
  plug.mGainNow = gain;
  plug.Reset();
  const std::vector<double> second = RenderPerformance(plug);

  ASSERT_EQ(first.size(), second.size());
  bool sounded = false;
  for (size_t i = 0; i < first.size(); ++i)
  {
    sounded = sounded || first[i] != 0.0;
    ASSERT_EQ(std::memcmp(&first[i], &second[i], sizeof(double)), 0) << "sample " << i;
  }
  EXPECT_TRUE(sounded);
}

}  // namespace
