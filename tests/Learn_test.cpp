// MIDI learn on the panel: the learn button, the learn display and the learn targets the hit
// tests report, through presses on the real panel and controllers through the MIDI path.
#include "panel/Learn.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <thread>
#include <vector>

#include "tests/PanelTestKit.h"

namespace
{
using panel_test::Click;
using panel_test::PanelOrvax;

// Presses find their control by position on the panel, so these points have to move with the
// layout; a stale pair would press a neighbour or nothing at all.
constexpr int kLearnX = 150, kLearnY = 328;                      // control 47
constexpr int kSettingsX = 30, kSettingsY = 538;                 // control 12
constexpr int kSettings8X = 166, kSettings8Y = 100;              // control 20, the settings page's 8'
constexpr int kSettingsVibratoX = 280, kSettingsVibratoY = 230;  // control 27
constexpr int kSwellX = 640, kSwellY = 170;                      // control 43
constexpr int kSpeedX = 640, kSpeedY = 77;                       // control 40
constexpr int kTuningX = 400, kTuningY = 77;                     // control 28
constexpr int kBlock = 64;

ILearnInfoControl* Display(PanelOrvax& plug) { return static_cast<ILearnInfoControl*>(plug.Ctrl(kLearnInfoCtrl)); }
int DisplayFrame(PanelOrvax& plug) { return static_cast<IBitmapControl*>(plug.Ctrl(kLearnInfoCtrl))->Frame(); }

void OpenSettings(PanelOrvax& plug)
{
  // The ASSERT below leaves only this helper when it fails: the calling test runs on with the page
  // closed, and its later failures then follow from this one.
  Click(plug.GetGUI(), kSettingsX, kSettingsY);
  ASSERT_EQ(plug.Ctrl(kSettingsToggleCtrl)->GetValue(), 1.0);
}

// Sends one message at sample offset 0 on the caller's thread. ProcessMidiMsg can rewrite the
// message in place, so each call builds its own.
void HostMidi(PanelOrvax& plug, uint8_t status, uint8_t data1, uint8_t data2)
{
  IMidiMsg msg(0, status, data1, data2);
  WDL_MutexLock lock(&plug.mMutex);  // the framework holds it around every host MIDI event
  plug.ProcessMidiMsg(&msg);
}

// Renders 64 frames and discards the sound. The block takes queued messages out of the MIDI queue,
// so a test renders between sending a controller and checking the parameter it moves.
void RenderBlock(PanelOrvax& plug)
{
  std::vector<double> left(kBlock), right(kBlock);
  double* outputs[2] = {left.data(), right.data()};
  plug.ProcessDoubleReplacing(nullptr, outputs, kBlock);
}

class PanelLearn : public ::testing::Test
{
protected:
  void SetUp() override
  {
    mPlug.Initialize();
    OpenSettings(mPlug);
  }
  PanelOrvax mPlug;
};

TEST_F(PanelLearn, TheButtonWithoutATargetShowsNothingAndArmsNothing)
{
  Click(mPlug.GetGUI(), kLearnX, kLearnY);
  EXPECT_EQ(mPlug.Ctrl(kLearnButtonCtrl)->GetValue(), 1.0);
  EXPECT_TRUE(Display(mPlug)->IsHidden());
  EXPECT_EQ(mPlug.LearnParam(), -1);
}

TEST_F(PanelLearn, ATargetPointedAtWhileTheButtonIsOnShowsItsFrameAndArmsIt)
{
  Click(mPlug.GetGUI(), kLearnX, kLearnY);
  Click(mPlug.GetGUI(), kSettings8X, kSettings8Y);
  EXPECT_FALSE(Display(mPlug)->IsHidden());
  EXPECT_EQ(DisplayFrame(mPlug), 2);
  EXPECT_EQ(mPlug.LearnParam(), kDrawbar8Param);

  // The button is not touched again: the latest press replaces the frame and the armed parameter
  // together, 2 to 7 and 8' to vibrato.
  Click(mPlug.GetGUI(), kSettingsVibratoX, kSettingsVibratoY);
  EXPECT_EQ(DisplayFrame(mPlug), 7);
  EXPECT_EQ(mPlug.LearnParam(), kVibratoParam) << "re-armed for the new target";
}

TEST_F(PanelLearn, ATargetRememberedWhileTheButtonIsOffIsArmedWhenItGoesOn)
{
  // A press with the button off leaves no visible trace; the remembered target shows only in what
  // the next press of the button arms.
  Click(mPlug.GetGUI(), kSwellX, kSwellY);
  EXPECT_TRUE(Display(mPlug)->IsHidden());
  EXPECT_EQ(mPlug.LearnParam(), -1);
  Click(mPlug.GetGUI(), kLearnX, kLearnY);
  EXPECT_FALSE(Display(mPlug)->IsHidden());
  EXPECT_EQ(DisplayFrame(mPlug), 11);
  EXPECT_EQ(mPlug.LearnParam(), kSwellParam);
}

TEST_F(PanelLearn, SlidersThatAreNoLearnTargetLeaveTheTargetAlone)
{
  Click(mPlug.GetGUI(), kSpeedX, kSpeedY);
  Click(mPlug.GetGUI(), kLearnX, kLearnY);
  ASSERT_EQ(mPlug.LearnParam(), kSpeedParam);
  // The tuning slider is pressed while speed is armed. If that press cleared or replaced the
  // target, the next controller would be learned for the wrong parameter or not at all.
  Click(mPlug.GetGUI(), kTuningX, kTuningY);
  EXPECT_EQ(DisplayFrame(mPlug), 8);
  EXPECT_EQ(mPlug.LearnParam(), kSpeedParam);
}

TEST_F(PanelLearn, ACommandClickOnTheButtonChangesNothing)
{
  // The first two flags of IMouseMod are the left and right buttons, so this press carries both.
  const IMouseMod command(true, true);
  // With a target already remembered, a command click that did switch the button on would also arm
  // kDrawbar8Param, and the checks below would see it.
  Click(mPlug.GetGUI(), kSettings8X, kSettings8Y);
  Click(mPlug.GetGUI(), kLearnX, kLearnY, command);
  EXPECT_EQ(mPlug.Ctrl(kLearnButtonCtrl)->GetValue(), 0.0) << "off stays off";
  EXPECT_TRUE(Display(mPlug)->IsHidden());
  EXPECT_EQ(mPlug.LearnParam(), -1);

  Click(mPlug.GetGUI(), kLearnX, kLearnY);
  ASSERT_EQ(mPlug.LearnParam(), kDrawbar8Param);
  Click(mPlug.GetGUI(), kLearnX, kLearnY, command);
  EXPECT_EQ(mPlug.Ctrl(kLearnButtonCtrl)->GetValue(), 1.0) << "on stays on";
  EXPECT_FALSE(Display(mPlug)->IsHidden());
  EXPECT_EQ(mPlug.LearnParam(), kDrawbar8Param) << "still armed";
}

TEST_F(PanelLearn, TheWheelOverTheShownDisplayChangesNothing)
{
  Click(mPlug.GetGUI(), kLearnX, kLearnY);
  Click(mPlug.GetGUI(), kSwellX, kSwellY);
  ASSERT_FALSE(Display(mPlug)->IsHidden());
  const IRECT r = *Display(mPlug)->GetTargetRECT();
  // Makes sure the point two pixels inside the display's corner really hits the display; otherwise
  // the wheel would turn over another control and the test would pass without testing anything.
  ASSERT_EQ(mPlug.GetGUI()->FindControl(r.L + 2, r.T + 2), kLearnInfoCtrl);
  const double value = Display(mPlug)->GetValue();
  mPlug.MidiLearn(-1);  // a push from the display would arm learning again
  IMouseMod mod(true);
  mPlug.GetGUI()->OnMouseWheel(r.L + 2, r.T + 2, &mod, -3);
  EXPECT_EQ(Display(mPlug)->GetValue(), value);
  EXPECT_EQ(DisplayFrame(mPlug), 11);
  EXPECT_EQ(mPlug.LearnParam(), -1);
}

TEST_F(PanelLearn, IndicesOutsideTheDisplayAreIgnored)
{
  Click(mPlug.GetGUI(), kLearnX, kLearnY);
  // The button is on but no target was pressed, so the display starts hidden. 11.0 is refused
  // although the swell shows frame 11: index and frame number are not the same. 1e12 does not fit
  // an int, and NaN compares false with every bound, so a check that only looks for too small or
  // too large would let it through.
  for (const double index : {-1.0, 11.0, 26.0, 1e12, -1e12, std::nan("")})
  {
    Display(mPlug)->SetValueFromPlug(index);
    EXPECT_TRUE(Display(mPlug)->IsHidden()) << index;
    EXPECT_EQ(Display(mPlug)->LearnIndex(), -1) << index;
    EXPECT_EQ(mPlug.LearnParam(), -1) << index;
  }
}

TEST_F(PanelLearn, EveryWayOfEndingLearningHidesTheDisplayAndDisarms)
{
  // The enum is unscoped so that it prints as a number in the failure messages: "ending 2" is
  // kCloseThePage.
  enum Ending
  {
    kClickTheButton,
    kLearnAController,
    kCloseThePage,
    kShowTheAboutBox
  };
  for (const Ending ending : {kClickTheButton, kLearnAController, kCloseThePage, kShowTheAboutBox})
  {
    // Each ending gets a fresh instrument instead of the fixture's, so that no armed target or
    // learned controller carries over from the ending before.
    PanelOrvax plug;
    plug.Initialize();
    plug.SetBlockSize(kBlock);
    plug.Reset();
    OpenSettings(plug);
    Click(plug.GetGUI(), kLearnX, kLearnY);
    Click(plug.GetGUI(), kSettings8X, kSettings8Y);
    ASSERT_EQ(plug.LearnParam(), kDrawbar8Param);
    switch (ending)
    {
      case kClickTheButton:
        Click(plug.GetGUI(), kLearnX, kLearnY);
        break;
      case kLearnAController:
        // Control change 20 on channel 1, with value 10 and then 64. No block is rendered here:
        // learning ends inside ProcessMidiMsg, before the queue is involved.
        HostMidi(plug, 0xB0, 20, 10);  // a drawbar learns a controller that moves
        HostMidi(plug, 0xB0, 20, 64);
        break;
      case kCloseThePage:
        Click(plug.GetGUI(), kSettingsX, kSettingsY);
        break;
      case kShowTheAboutBox:
        Click(plug.GetGUI(), 850, 360);
        break;
    }
    EXPECT_EQ(plug.Ctrl(kLearnButtonCtrl)->GetValue(), 0.0) << "ending " << ending;
    EXPECT_TRUE(Display(plug)->IsHidden()) << "ending " << ending;
    EXPECT_EQ(plug.LearnParam(), -1) << "ending " << ending;
  }
}

TEST(PanelLearnEndToEnd, AControllerLearnedThroughThePanelMovesItsParameter)
{
  PanelOrvax plug;
  plug.Initialize();
  plug.SetBlockSize(kBlock);
  plug.Reset();
  OpenSettings(plug);
  Click(plug.GetGUI(), kSettings8X, kSettings8Y);  // the target, chosen with the button off
  Click(plug.GetGUI(), kLearnX, kLearnY);
  ASSERT_EQ(plug.LearnParam(), kDrawbar8Param);

  HostMidi(plug, 0xB0, 20, 10);  // moving up: the controller's direction is the drawbar's
  HostMidi(plug, 0xB0, 20, 64);
  RenderBlock(plug);
  EXPECT_EQ(plug.LearnParam(), -1);
  EXPECT_EQ(plug.Ctrl(kLearnButtonCtrl)->GetValue(), 0.0);
  // Both ends of the travel are checked because they show the direction too: 0 must give 0 and 127
  // the full 8, where a reversed assignment would swap them.
  HostMidi(plug, 0xB0, 20, 0);
  RenderBlock(plug);
  EXPECT_EQ(plug.Value(kDrawbar8Param), 0.0);
  HostMidi(plug, 0xB0, 20, 127);
  RenderBlock(plug);
  EXPECT_EQ(plug.Value(kDrawbar8Param), 8.0);
  EXPECT_DOUBLE_EQ(plug.Ctrl(3)->GetValue(), 1.0) << "the main page's 8' follows";
}

// The panel arms learning while the MIDI path learns controllers and switches the button off:
// whatever the interleaving, learning is never left armed with the button off.
TEST(PanelLearnConcurrency, LearningIsNeverArmedWithTheButtonOff)
{
  PanelOrvax plug;
  plug.Initialize();
  plug.SetBlockSize(kBlock);
  plug.Reset();
  OpenSettings(plug);
  std::atomic<bool> stop{false};
  // Each controller is sent twice, 10 and then 64, so that a drawbar sees it move: i = 0 and 1
  // send controller 20, 2 and 3 send 21, up to 59, and i = 80 starts again at 20.
  std::thread midi([&] {
    for (int i = 0; !stop.load(); ++i) HostMidi(plug, 0xB0, static_cast<uint8_t>(20 + (i / 2) % 40), i % 2 ? 64 : 10);
  });
  for (int i = 0; i < 2000; ++i)
  {
    // A click toggles, so it is sent only when the button reads off. That reading stays true until
    // the click, since the MIDI thread only ever switches the button off.
    if (plug.Ctrl(kLearnButtonCtrl)->GetValue() < 0.5) Click(plug.GetGUI(), kLearnX, kLearnY);
    // Alternates a target that one message completes (vibrato, even i) with one that needs a
    // moving controller (the 8' drawbar, odd i), so that learning ends at different points of the
    // panel's work.
    Click(plug.GetGUI(), i % 2 ? kSettings8X : kSettingsVibratoX, i % 2 ? kSettings8Y : kSettingsVibratoY);
  }
  stop = true;
  // The state is read only after the MIDI thread has ended, so the check below sees a settled
  // result rather than a moment between two steps.
  midi.join();
  WDL_MutexLock lock(&plug.mMutex);
  // With the button on, learning may rightly still be armed, so only the off state says anything.
  if (plug.Ctrl(kLearnButtonCtrl)->GetValue() < 0.5)
  {
    EXPECT_EQ(plug.LearnParam(), -1);
  }
}

}  // namespace
