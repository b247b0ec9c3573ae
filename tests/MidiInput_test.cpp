// The MIDI input: the filter and rewrite into the queue's form as one table of cases, learning,
// the per-key note count, program changes that keep the edits of the current preset, All Notes
// Off, and a note from the host's path to the output.
#include <gtest/gtest.h>

#include <climits>
#include <ostream>

#include "shell/MidiMapEntries.h"
#include "tests/ContactTestKit.h"

using namespace contact_test;

// Found by argument-dependent lookup from the assertion messages.
static std::ostream& operator<<(std::ostream& os, const IMidiMsg& m)
{
  return os << "{" << m.mOffset << ", 0x" << std::hex << int(m.mStatus) << std::dec << ", " << int(m.mData1) << ", "
            << int(m.mData2) << "}";
}

namespace
{

enum Outcome
{
  kQueued,   // rewritten in place and queued; the instrument leaves its idle state
  kDropped,  // handed unchanged to the MIDI output
  kLearned   // taken by MIDI learn: neither queued nor dropped
};

struct FilterCase
{
  const char* name;
  int receiveChannel;  // 0..15, 16 = any
  int learnParam;      // -1: learning not armed
  IMidiMsg in;
  Outcome outcome;
  IMidiMsg queued;  // the queued form, for kQueued
};

constexpr int kAny = 16;
constexpr int kOff = -1;

const FilterCase kFilterCases[] = {
    {"note 47 below the keyboard", kAny, kOff, {7, 0x90, 47, 100}, kDropped, {}},
    {"note 48 is key 0", kAny, kOff, {7, 0x90, 48, 100}, kQueued, {7, 0x09, 0, 100}},
    {"note 96 is key 48", kAny, kOff, {7, 0x90, 96, 100}, kQueued, {7, 0x09, 48, 100}},
    {"note 97 above the keyboard", kAny, kOff, {7, 0x90, 97, 100}, kDropped, {}},
    {"note-off keeps its velocity", kAny, kOff, {7, 0x80, 60, 30}, kQueued, {7, 0x08, 12, 30}},
    {"note-off 47", kAny, kOff, {7, 0x80, 47, 30}, kDropped, {}},
    {"note-off 97", kAny, kOff, {7, 0x80, 97, 30}, kDropped, {}},
    {"velocity 0 is a note-off with 64", kAny, kOff, {7, 0x90, 60, 0}, kQueued, {7, 0x08, 12, 64}},
    {"program 31", kAny, kOff, {7, 0xC0, 31, 0}, kQueued, {7, 0x0C, 31, 0}},
    {"program 32", kAny, kOff, {7, 0xC0, 32, 0}, kDropped, {}},
    {"program change ignores its unused second byte", kAny, kOff, {7, 0xC0, 5, 200}, kQueued, {7, 0x0C, 5, 200}},
    {"channel 1 receives channel 1", 0, kOff, {7, 0x90, 60, 100}, kQueued, {7, 0x09, 12, 100}},
    {"channel 1 ignores channel 2", 0, kOff, {7, 0x91, 60, 100}, kDropped, {}},
    {"channel 16 ignores channel 1 controllers", 15, kOff, {7, 0xB0, 7, 100}, kDropped, {}},
    {"any channel takes channel 2", kAny, kOff, {7, 0x91, 60, 100}, kQueued, {7, 0x09, 12, 100}},
    {"any channel takes channel 16", kAny, kOff, {7, 0x9F, 60, 100}, kQueued, {7, 0x09, 12, 100}},
    {"controller 64 is not mapped", kAny, kOff, {7, 0xB0, 64, 127}, kDropped, {}},
    {"controller 7 (volume)", kAny, kOff, {7, 0xB3, 7, 100}, kQueued, {7, 0x0B, 7, 100}},
    {"controller 123 (All Notes Off)", kAny, kOff, {7, 0xB0, 123, 0}, kQueued, {7, 0x0B, 123, 0}},
    {"learning: controller 7 goes to learn", kAny, kVolumeParam, {7, 0xB0, 7, 100}, kLearned, {}},
    {"learning: controller 119 goes to learn", kAny, kVolumeParam, {7, 0xB0, 119, 100}, kLearned, {}},
    {"learning: controller 123 still queued", kAny, kVolumeParam, {7, 0xB0, 123, 0}, kQueued, {7, 0x0B, 123, 0}},
    {"learning: controller 120 through the map test", kAny, kVolumeParam, {7, 0xB0, 120, 0}, kDropped, {}},
    {"learning: other channel", 2, kVolumeParam, {7, 0xB0, 7, 100}, kDropped, {}},
    {"pitch bend", kAny, kOff, {7, 0xE0, 0, 64}, kDropped, {}},
    {"channel pressure", kAny, kOff, {7, 0xD0, 40, 0}, kDropped, {}},
    {"polyphonic pressure", kAny, kOff, {7, 0xA0, 60, 40}, kDropped, {}},
    {"system exclusive", kAny, kOff, {7, 0xF0, 0, 0}, kDropped, {}},
    {"timing clock", kAny, kOff, {7, 0xF8, 0, 0}, kDropped, {}},
    {"data byte as status", kAny, kOff, {7, 0x40, 60, 100}, kDropped, {}},
    // Data bytes beyond 7 bits, from a malformed host.
    {"velocity above 127", kAny, kOff, {7, 0x90, 60, 200}, kDropped, {}},
    {"release velocity above 127", kAny, kOff, {7, 0x80, 60, 128}, kDropped, {}},
    {"controller number 255", kAny, kOff, {7, 0xB0, 255, 0}, kDropped, {}},
    {"controller value above 127", kAny, kOff, {7, 0xB0, 7, 200}, kDropped, {}},
    {"learning: controller value above 127", kAny, kVibratoParam, {7, 0xB0, 20, 255}, kDropped, {}},
    {"program number above 127", kAny, kOff, {7, 0xC0, 200, 0}, kDropped, {}},
};

bool SameMsg(const IMidiMsg& a, const IMidiMsg& b)
{
  return a.mOffset == b.mOffset && a.mStatus == b.mStatus && a.mData1 == b.mData1 && a.mData2 == b.mData2;
}

TEST(MidiInput, FilterAndRewrite)
{
  for (const FilterCase& c : kFilterCases)
  {
    SCOPED_TRACE(c.name);
    TestOrvax plug;
    plug.mReady = true;
    plug.mMidiCh = static_cast<uint8_t>(c.receiveChannel);
    if (c.learnParam >= 0) plug.MidiLearn(c.learnParam);
    // An entry emptied by learning holds 255; no controller byte may ever match it.
    plug.mMidiMap[kSwellLsbEntry] = kUnassignedCc;

    IMidiMsg msg = c.in;
    plug.ProcessMidiMsg(&msg);

    IMidiMsg taken;
    const bool queued = plug.mMidiQueue.TakeDue(INT_MAX, &taken);
    EXPECT_EQ(queued, c.outcome == kQueued);
    EXPECT_EQ(plug.mDropped.size(), c.outcome == kDropped ? 1u : 0u);
    EXPECT_EQ(plug.mSilent, c.outcome != kQueued);
    if (c.outcome == kQueued)
    {
      EXPECT_TRUE(SameMsg(taken, c.queued)) << taken;
      EXPECT_TRUE(SameMsg(msg, c.queued)) << msg;  // rewritten in place
    }
    else
    {
      EXPECT_TRUE(SameMsg(msg, c.in)) << msg;
      if (c.outcome == kDropped)
      {
        EXPECT_TRUE(SameMsg(plug.mDropped[0], c.in)) << plug.mDropped[0];
      }
    }
    EXPECT_EQ(plug.mLearnParam, c.learnParam);  // none of these completes an assignment
  }
}

TEST(MidiInput, NothingPassesBeforeTheInstrumentIsReady)
{
  TestOrvax plug;
  ASSERT_FALSE(plug.mReady);
  for (IMidiMsg in : {IMidiMsg(0, 0x90, 60, 100), IMidiMsg(0, 0xB0, 123, 0), IMidiMsg(0, 0xC0, 3, 0)})
  {
    IMidiMsg msg = in;
    plug.ProcessMidiMsg(&msg);
    EXPECT_TRUE(SameMsg(msg, in)) << msg;
  }
  EXPECT_TRUE(plug.mMidiQueue.Empty());
  EXPECT_EQ(plug.mDropped.size(), 3u);
  EXPECT_TRUE(plug.mSilent);
}

TEST(MidiInput, CompletedLearningSwitchesTheLearnButtonOff)
{
  TestOrvax plug;
  plug.UseProbePanel();
  plug.mReady = true;
  plug.Probe(kLearnButtonCtrl)->SetValueFromPlug(1.0);
  plug.MidiLearn(kVibratoParam);  // one controller message completes it
  IMidiMsg msg(0, 0xB0, 20, 127);
  plug.ProcessMidiMsg(&msg);
  EXPECT_EQ(plug.mLearnParam, -1);
  EXPECT_EQ(plug.Probe(kLearnButtonCtrl)->mLastValue, 0.0);
  EXPECT_TRUE(plug.mMidiQueue.Empty());
  EXPECT_TRUE(plug.mDropped.empty());
}

TEST(MidiInput, KeySoundsUntilItsLastNoteOff)
{
  TestOrvax plug;
  plug.UseUnitEngine();
  plug.UseProbePanel();
  ScriptedRand rand;
  IMidiMsg on = QueuedNoteOn(5), off = QueuedNoteOff(5);

  plug.ProcessMidiReplacing(&on);  // e.g. from the host
  plug.ProcessMidiReplacing(&on);  // and from the on-screen keyboard
  EXPECT_EQ(plug.mNumActiveKeys, 1);
  EXPECT_EQ(plug.mActiveKeys[0], 5);
  EXPECT_EQ(plug.Probe(kKeyboardCtrl)->mDirtyCalls, 1);
  EXPECT_EQ(ScriptedRand::DrawCount(), 11);  // the second note-on only counts

  plug.ProcessMidiReplacing(&off);
  EXPECT_EQ(plug.mKeys[5].mState, 1);
  plug.ProcessMidiReplacing(&off);
  EXPECT_EQ(plug.mKeys[5].mState, 3);

  const int draws = ScriptedRand::DrawCount();
  plug.ProcessMidiReplacing(&off);  // nothing outstanding: ignored
  EXPECT_EQ(plug.mNoteCount[5], 0);
  EXPECT_EQ(ScriptedRand::DrawCount(), draws);
  EXPECT_EQ(plug.mKeys[5].mState, 3);
}

TEST(MidiInput, UnmatchedNoteOffIsIgnored)
{
  TestOrvax plug;
  plug.UseUnitEngine();
  ScriptedRand rand;
  IMidiMsg off = QueuedNoteOff(9);
  plug.ProcessMidiReplacing(&off);
  EXPECT_EQ(plug.mNoteCount[9], 0);
  EXPECT_EQ(plug.mKeys[9].mState, 0);
  EXPECT_EQ(ScriptedRand::DrawCount(), 0);
}

// A byte count that wrapped at the 256th note-on would read 0: every later note-off would be
// ignored and the key would sound until All Notes Off.
TEST(MidiInput, NoteCountSaturatesInsteadOfWrapping)
{
  TestOrvax plug;
  plug.UseUnitEngine();
  ScriptedRand rand;
  IMidiMsg on = QueuedNoteOn(7), off = QueuedNoteOff(7);
  for (int i = 0; i < 300; ++i) plug.ProcessMidiReplacing(&on);
  EXPECT_EQ(plug.mNoteCount[7], 255);
  for (int i = 0; i < 254; ++i) plug.ProcessMidiReplacing(&off);
  EXPECT_EQ(plug.mKeys[7].mState, 1);
  plug.ProcessMidiReplacing(&off);
  EXPECT_EQ(plug.mKeys[7].mState, 3);
  EXPECT_EQ(plug.mNumActiveKeys, 1);
}

TEST(MidiInput, AllNotesOffWithoutActiveKeysLeavesThePanel)
{
  TestOrvax plug;
  plug.UseProbePanel();
  plug.AllNotesOff();
  EXPECT_EQ(plug.Probe(kKeyboardCtrl)->mDirtyCalls, 0);
  EXPECT_EQ(plug.mNumActiveKeys, 0);
}

TEST(MidiInput, AllNotesOffSilencesEveryKeyAtOnce)
{
  TestOrvax plug;
  plug.UseUnitEngine();
  plug.UseProbePanel();
  ScriptedRand rand;
  for (int k : {0, 20, 48})
  {
    IMidiMsg on = QueuedNoteOn(k);
    plug.ProcessMidiReplacing(&on);
    plug.ProcessMidiReplacing(&on);
    plug.PreprocessKey(k, &plug.mKeys[k]);
  }
  ASSERT_EQ(plug.mNumActiveKeys, 3);
  ASSERT_GT(plug.mBusLoad[kContactIV], 0);
  CountingControl* keyboard = plug.Probe(kKeyboardCtrl);
  const int redraws = keyboard->mDirtyCalls;

  plug.AllNotesOff();
  EXPECT_EQ(keyboard->mDirtyCalls, redraws + 1);
  EXPECT_EQ(plug.mNumActiveKeys, 0);
  for (int b = 0; b < kNumBuses; ++b) EXPECT_EQ(plug.mBusLoad[b], 0);
  for (int g = 0; g < kNumGenerators; ++g) EXPECT_EQ(plug.mGenLoad[g], 0);
  for (int k = 0; k < kNumKeys; ++k)
  {
    const Orvax::IKeyInfo& key = plug.mKeys[k];
    EXPECT_EQ(key.mState, 0);
    EXPECT_EQ(key.mContacts | key.mOnBus, 0);
    EXPECT_EQ(plug.mNoteCount[k], 0);
  }

  // Counts start afresh: one note-off is ignored, one note-on is a fresh press again.
  IMidiMsg off = QueuedNoteOff(20), on = QueuedNoteOn(20);
  plug.ProcessMidiReplacing(&off);
  EXPECT_EQ(plug.mKeys[20].mState, 0);
  plug.ProcessMidiReplacing(&on);
  EXPECT_EQ(plug.mNumActiveKeys, 1);
}

// A program change first stores the edited values into the current preset.
TEST(MidiInput, ProgramChangeKeepsTheEditsOfThePresetItLeaves)
{
  TestOrvax plug;
  plug.OnParamReset();
  ASSERT_TRUE(plug.RestorePreset(5));
  const double atFive = plug.GetParam(kDrawbar16Param)->Value();
  ASSERT_TRUE(plug.RestorePreset(3));
  const double atThree = plug.GetParam(kDrawbar16Param)->Value();
  double edit = 0.0;
  while (edit == atFive || edit == atThree) edit += 1.0;
  plug.GetParam(kDrawbar16Param)->Set(edit);
  plug.OnParamChange(kDrawbar16Param);

  IMidiMsg toFive(0, 0x0C, 5, 0), toThree(0, 0x0C, 3, 0);
  plug.ProcessMidiReplacing(&toFive);
  EXPECT_EQ(plug.GetCurrentPresetIdx(), 5);
  EXPECT_EQ(plug.GetParam(kDrawbar16Param)->Value(), atFive);
  plug.ProcessMidiReplacing(&toThree);
  EXPECT_EQ(plug.GetCurrentPresetIdx(), 3);
  EXPECT_EQ(plug.GetParam(kDrawbar16Param)->Value(), edit);
}

// The host's road of one note: queued with an offset, started at that sample, sounding,
// released, gone from the active list, the keyboard redrawn at both ends.
TEST(MidiInput, NoteFromTheHostReachesTheOutput)
{
  constexpr int kBlock = 64;
  TestOrvax plug;
  plug.SetSampleRate(kRate);
  plug.SetBlockSize(kBlock);
  plug.OnParamReset();
  plug.Reset();
  ASSERT_TRUE(plug.mReady) << "needs the table build";
  plug.UseProbePanel();
  double left[kBlock], right[kBlock];
  double* outputs[2] = {left, right};

  IMidiMsg on(5, 0x90, 72, 100);
  plug.ProcessMidiMsg(&on);
  plug.ProcessDoubleReplacing(nullptr, outputs, kBlock);
  for (int s = 0; s < 5; ++s) EXPECT_EQ(left[s], 0.0) << "sample " << s;
  bool sounded = false;
  for (int s = 5; s < kBlock; ++s) sounded = sounded || left[s] != 0.0;
  EXPECT_TRUE(sounded);
  EXPECT_EQ(plug.mNumActiveKeys, 1);
  EXPECT_EQ(plug.mActiveKeys[0], 24);
  EXPECT_EQ(plug.Probe(kKeyboardCtrl)->mDirtyCalls, 1);

  IMidiMsg off(0, 0x80, 72, 64);
  plug.ProcessMidiMsg(&off);
  for (int block = 0; block < 100 && plug.mNumActiveKeys > 0; ++block)
    plug.ProcessDoubleReplacing(nullptr, outputs, kBlock);
  EXPECT_EQ(plug.mNumActiveKeys, 0);
  EXPECT_EQ(plug.mKeys[24].mState, 0);
  EXPECT_EQ(plug.Probe(kKeyboardCtrl)->mDirtyCalls, 2);
  for (int b = 0; b < kNumBuses; ++b) EXPECT_EQ(plug.mBusLoad[b], 0);
}

}  // namespace
