// Controllers on their whole road: through the input filter into the queue, executed at their
// sample inside a render block, the parameter changed and the host told. First on an instance
// driven directly (the test thread plays host and render thread), then through the built bundle
// and the host library, counting what the host's parameter listener sees.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <vector>

#include "host/Host.h"
#include "shell/MidiMapEntries.h"
#include "tests/RecordingOrvax.h"

namespace
{

constexpr int kBlock = 64;

// An instance set up as a host would: initialised, a block size, the first reset.
std::unique_ptr<RecordingOrvax> MakeRunningPlug()
{
  auto plug = MakeInitializedPlug();
  plug->SetBlockSize(kBlock);
  plug->Reset();
  plug->mNotifications.clear();
  plug->mParamChanges.clear();
  return plug;
}

void Midi(Orvax& plug, uint8_t status, uint8_t data1, uint8_t data2, int offset = 0)
{
  IMidiMsg msg(offset, status, data1, data2);
  WDL_MutexLock lock(&plug.mMutex);  // the framework holds it around every host MIDI event
  plug.ProcessMidiMsg(&msg);
}

void RenderBlock(Orvax& plug)
{
  std::vector<double> left(kBlock), right(kBlock);
  double* outputs[2] = {left.data(), right.data()};
  plug.ProcessDoubleReplacing(nullptr, outputs, kBlock);
}

TEST(ControllerPath, ControllerActsInTheBlockAndTellsTheHostOnce)
{
  auto plug = MakeRunningPlug();
  ASSERT_TRUE(plug->mReady);
  Midi(*plug, 0xB0, 12, 0, 5);
  Midi(*plug, 0xB0, 12, 0, 6);
  Midi(*plug, 0xB0, 7, 127, 7);
  Midi(*plug, 0xB5, 1, 127, 8);        // any channel
  Midi(*plug, 0xB0, 64, 127, 9);       // not in the map
  EXPECT_EQ(plug->mDrawbarPos[0], 8);  // queued, not yet executed
  RenderBlock(*plug);
  EXPECT_EQ(plug->mDrawbarPos[0], 0);
  EXPECT_DOUBLE_EQ(plug->Value(kVolumeParam), 24.0);
  EXPECT_TRUE(plug->mVibrato);
  ASSERT_EQ(plug->mNotifications.size(), 3u);
  EXPECT_EQ(plug->mNotifications[0].paramIdx, kDrawbar16Param);
  EXPECT_EQ(plug->mNotifications[1].paramIdx, kVolumeParam);
  EXPECT_EQ(plug->mNotifications[2].paramIdx, kVibratoParam);
}

TEST(ControllerPath, ArmedLearningConsumesControllersButNotAllNotesOff)
{
  auto plug = MakeRunningPlug();
  Midi(*plug, 0x90, 60, 100);
  RenderBlock(*plug);
  ASSERT_EQ(plug->mNoteCount[60 - kLowestNote], 1);

  plug->MidiLearn(kVolumeParam);
  Midi(*plug, 0xB0, 7, 127);  // mapped to volume, but learning takes it
  Midi(*plug, 0xB0, 12, 0);
  Midi(*plug, 0xB0, 123, 0);
  RenderBlock(*plug);
  EXPECT_EQ(plug->mDrawbarPos[0], 8);
  EXPECT_TRUE(plug->mNotifications.empty());
  EXPECT_EQ(plug->mNoteCount[60 - kLowestNote], 0);  // 123 still stops all notes
  EXPECT_EQ(plug->mNumActiveKeys, 0);
  EXPECT_EQ(plug->mLearnParam, kVolumeParam);  // 7 then 12: neither the same nor a pair

  plug->MidiLearn(kVolumeParam);
  Midi(*plug, 0xB0, 20, 0);
  Midi(*plug, 0xB0, 20, 0);
  EXPECT_EQ(plug->mLearnParam, -1);
  EXPECT_EQ(plug->Entry(kVolMsbEntry), 20);
  EXPECT_EQ(plug->Entry(kVolLsbEntry), kUnassignedCc);
  if (IControl* learnButton = plug->GetGUI()->GetControl(kLearnButtonCtrl))
  {
    EXPECT_EQ(learnButton->GetValue(), 0.0);
  }

  // Learning is off again: the new controller goes to the map.
  Midi(*plug, 0xB0, 20, 127);
  Midi(*plug, 0xB0, 7, 0);
  RenderBlock(*plug);
  EXPECT_DOUBLE_EQ(plug->Value(kVolumeParam), 24.0);
  EXPECT_EQ(plug->CountNotifications(kVolumeParam), 1);
}

// The built component in the host library: every change a controller makes reaches the
// parameter listener, and the value the host reads back is the one in effect.
class HostedControllers : public testing::Test
{
protected:
  void SetUp() override
  {
    std::string error;
    mBundle = orvhost::Bundle::Open(orvhost::DefaultBundlePath(), &error);
    ASSERT_TRUE(mBundle) << error;
    OSStatus status = noErr;
    mInstance = orvhost::Instance::Open(*mBundle, &status);
    ASSERT_TRUE(mInstance) << status;
    mSeen = std::make_unique<orvhost::ParameterLog>(*mInstance);
    ASSERT_EQ(mInstance->SetMaxFrames(kBlock), noErr);
    ASSERT_EQ(mInstance->Initialize(), noErr);
    ASSERT_EQ(mInstance->Reset(), noErr);
    mSeen->Clear();
  }

  void TearDown() override
  {
    mSeen.reset();
    mInstance.reset();
    mBundle.reset();
  }

  // A change the host hears of after everything before it: the listener is told in order, so
  // once the marker (the vibrato depth, which no other controller here moves) has arrived,
  // everything sent before it has too. Returns what came before the marker.
  std::vector<UInt32> SeenBeforeMarker()
  {
    EXPECT_EQ(mInstance->MidiEvent(0xB0, 74, 1, 0), noErr);
    Render();
    EXPECT_TRUE(mSeen->WaitFor(kDepthParam));
    std::vector<UInt32> seen = mSeen->Seen();
    seen.erase(std::find(seen.begin(), seen.end(), static_cast<UInt32>(kDepthParam)), seen.end());
    return seen;
  }

  void Render()
  {
    std::vector<float> left(kBlock), right(kBlock);
    ASSERT_EQ(mInstance->Render(kBlock, left.data(), right.data()), noErr);
  }

  float Param(UInt32 id)
  {
    Float32 value = -1000.0f;
    EXPECT_EQ(mInstance->GetParameter(id, &value), noErr);
    return value;
  }

  std::unique_ptr<orvhost::Bundle> mBundle;
  std::unique_ptr<orvhost::Instance> mInstance;
  std::unique_ptr<orvhost::ParameterLog> mSeen;
};

TEST_F(HostedControllers, ListenerSeesEveryChangeAControllerMakes)
{
  ASSERT_EQ(mInstance->MidiEvent(0xB0, 12, 14, 0), noErr);
  ASSERT_EQ(mInstance->MidiEvent(0xB0, 12, 14, 1), noErr);  // same position: nothing
  ASSERT_EQ(mInstance->MidiEvent(0xB0, 13, 64, 2), noErr);
  ASSERT_EQ(mInstance->MidiEvent(0xB0, 1, 127, 3), noErr);
  ASSERT_EQ(mInstance->MidiEvent(0xB0, 73, 127, 4), noErr);
  ASSERT_EQ(mInstance->MidiEvent(0xB0, 73, 127, 5), noErr);  // speed: applied again
  ASSERT_EQ(mInstance->MidiEvent(0xB0, 7, 0, 6), noErr);
  ASSERT_EQ(mInstance->MidiEvent(0xB0, 39, 0, 7), noErr);
  ASSERT_EQ(mInstance->MidiEvent(0xB0, 11, 0, 8), noErr);
  ASSERT_EQ(mInstance->MidiEvent(0xB0, 64, 127, 9), noErr);  // not in the map
  EXPECT_TRUE(mSeen->Seen().empty());                        // nothing happens before the block that executes them
  Render();
  // Each changed parameter is told, in the order of the changes; a second change of the same
  // parameter while the first is still waiting to be told is folded into it.
  std::vector<UInt32> seen = SeenBeforeMarker();
  seen.erase(std::unique(seen.begin(), seen.end()), seen.end());
  const std::vector<UInt32> expected = {kDrawbar16Param, kDrawbar8Param, kVibratoParam,
                                        kSpeedParam,     kVolumeParam,   kSwellParam};
  EXPECT_EQ(seen, expected);
  EXPECT_EQ(Param(kDrawbar16Param), 0.0f);
  EXPECT_EQ(Param(kDrawbar8Param), 4.0f);
  EXPECT_EQ(Param(kVibratoParam), 1.0f);
  EXPECT_FLOAT_EQ(Param(kSpeedParam), 8.7f);
  EXPECT_FLOAT_EQ(Param(kVolumeParam), -36.0f);
  EXPECT_FLOAT_EQ(Param(kSwellParam), 0.0f);
}

TEST_F(HostedControllers, AllNotesOffTellsTheHostNothing)
{
  ASSERT_EQ(mInstance->MidiEvent(0x90, 60, 100, 0), noErr);
  ASSERT_EQ(mInstance->MidiEvent(0xB0, 123, 0, 10), noErr);
  Render();
  EXPECT_TRUE(SeenBeforeMarker().empty());
}

}  // namespace
