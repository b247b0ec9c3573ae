// The panel list and the page switching: the 51 controls in their order with their
// rectangles and parameters, the state after construction, the whole transition table, and
// the mouse reaching what lies beneath shadows and hidden pages.
#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <thread>

#include "iplug/IStockControls.h"
#include "panel/PageButtons.h"
#include "panel/PanelImages.h"
#include "shell/ParamTable.h"
#include "tests/PanelTestKit.h"

namespace
{
using panel_test::Click;
using panel_test::PanelOrvax;

constexpr int kNumControls = 51;

// Every control's bound parameter, by index.
int ExpectedParam(int index)
{
  // The six drawbars appear twice, as controls 2 to 7 on the main page and 19 to 24 on the
  // settings page, both bound to parameters 0 to 5. Control 22, for example, gives 22 - 19 = 3, as
  // control 5 does.
  if (index >= 2 && index <= 7) return index - 2;
  if (index >= 19 && index <= 24) return index - 19;
  if (index == 10 || index == 27) return kVibratoParam;
  // Twelve tuning sliders follow the order of their parameters, so control 30 belongs to the third
  // one, kTuneCParam + 2.
  if (index >= 28 && index <= 39) return kTuneCParam + (index - 28);
  // These seven parameters are listed in control order, from 40 to 46; swapping two sliders on the
  // panel means swapping them here.
  static const int kRight[] = {kSpeedParam,  kDepthParam,   kVolumeParam, kSwellParam,
                               kAttackParam, kReleaseParam, kChannelParam};
  if (index >= 40 && index <= 46) return kRight[index - 40];
  // The QC control is found by its named index; whatever remains is bound to no parameter and
  // reports -1.
  if (index == kQCCtrl) return kQCParam;
  return -1;
}

TEST(PanelList, FiftyOneControlsEachBoundToItsParameter)
{
  PanelOrvax plug;
  // Fatal, because the loop below fetches controls by index and depends on the count.
  ASSERT_EQ(plug.GetGUI()->GetNControls(), kNumControls);
  for (int i = 0; i < kNumControls; ++i) EXPECT_EQ(plug.Ctrl(i)->ParamIdx(), ExpectedParam(i)) << "control " << i;
  EXPECT_EQ(plug.GetGUI()->FPS(), 24) << "frame rate 0 selects the default";
  EXPECT_EQ(plug.GetGUI()->Width(), 900);
  EXPECT_EQ(plug.GetGUI()->Height(), 546);
}

TEST(PanelList, ZonesWithoutImagesHaveTheirGivenRectangles)
{
  PanelOrvax plug;
  EXPECT_EQ(*plug.Ctrl(13)->GetTargetRECT(), IRECT(75, 530, 121, 546));
  EXPECT_EQ(*plug.Ctrl(15)->GetTargetRECT(), IRECT(843, 352, 865, 373));
  EXPECT_EQ(*plug.Ctrl(16)->GetTargetRECT(), IRECT(814, 530, 879, 546));
  // The mouse rectangle is empty although the shadow has a drawing rectangle, which lets a press
  // pass through to the drawbar.
  EXPECT_TRUE(plug.Ctrl(8)->GetTargetRECT()->Empty()) << "main shadow";
  EXPECT_TRUE(plug.Ctrl(25)->GetTargetRECT()->Empty()) << "settings shadow";
  EXPECT_TRUE(plug.Ctrl(14)->IsGrayed()) << "help without a document";
  // The control is grayed but keeps its full blend weight, so graying must not make it paler.
  EXPECT_EQ(plug.Ctrl(14)->GetBlend()->mWeight, 1.0f);
}

// Controls placed at (x, y) cover their image: x to x + W and y to y + H / N.
TEST(PanelList, ImageControlsCoverTheirImageFrame)
{
  PanelOrvax plug;
  const IBitmap bg = plug.GetGUI()->LoadIBitmap(100, "img/bg.png");
  // Stops here when the images didn't load, since every rectangle compared below is derived from
  // an image's size.
  ASSERT_NE(bg.mData, nullptr) << "the panel images are not in the bundle";
  // One control, the position of its top left corner and the image it shows. The rows are a
  // selection from both pages, with the about box last.
  struct Case
  {
    int index, x, y;
    EPanelImage image;
  } cases[] = {{0, 0, 0, kBgImage},           {1, 86, 474, kLiteImage},
               {2, 28, 383, kFt16Image},      {7, 140, 383, kReedImage},
               {9, 49, 474, kSwitchImage},    {10, 123, 474, kSwitchImage},
               {12, 21, 530, kSettingsImage}, {18, 212, 213, kStLiteImage},
               {19, 126, 68, kStFt16Image},   {26, 158, 213, kStSwitchImage},
               {47, 119, 317, kLearnImage},   {48, 195, 319, kInfoImage},
               {50, 200, 15, kAboutImage}};
  for (const Case& c : cases)
  {
    // The image constants serve as positions in kPanelImages, so that table and the enumeration
    // have to keep the same order.
    const PanelImage& row = kPanelImages[c.image];
    const IBitmap image = plug.GetGUI()->LoadIBitmap(row.id, row.name, row.frames);
    // The height is that of one frame, not of the strip: an image with two frames covers half its
    // file height on the panel.
    EXPECT_EQ(*plug.Ctrl(c.index)->GetRECT(), IRECT(c.x, c.y, c.x + image.W, c.y + image.H / row.frames))
        << "control " << c.index;
  }
  EXPECT_EQ(*plug.Ctrl(0)->GetRECT(), IRECT(0, 0, 900, 546));
}

TEST(PanelList, ChannelParameterShowsAnyForZero)
{
  PanelOrvax plug;
  // A null text is ruled out first, so a missing label gives a clear failure before the strings
  // are compared.
  ASSERT_NE(plug.GetParam(kChannelParam)->GetDisplayText(0), nullptr);
  EXPECT_STREQ(plug.GetParam(kChannelParam)->GetDisplayText(0), "Any");
}

TEST(PanelList, BoundControlsShowTheirParameterAndKeepItAsDefault)
{
  PanelOrvax plug;
  for (int i = 0; i < kNumControls; ++i)
  {
    const int paramIdx = plug.Ctrl(i)->ParamIdx();
    if (paramIdx < 0) continue;
    const double normalized = plug.GetParam(paramIdx)->GetNormalized();
    // Value and default are compared exactly with the parameter's normalized value, right after
    // construction and before anything has moved.
    EXPECT_EQ(plug.Ctrl(i)->GetValue(), normalized) << "control " << i;
    EXPECT_EQ(plug.Ctrl(i)->GetDefaultValue(), normalized) << "control " << i;
  }
}

TEST(PanelList, AHostValueReachesBothTwins)
{
  PanelOrvax plug;
  // With false as the last argument the value is in the parameter's own range, so 3 of 8 arrives
  // as 0.375. With true, as in the vibrato call below, it is already normalized.
  plug.GetGUI()->SetParameterFromPlug(kDrawbarIVParam, 3.0, false);
  EXPECT_DOUBLE_EQ(plug.Ctrl(5)->GetValue(), 3.0 / 8.0);
  EXPECT_DOUBLE_EQ(plug.Ctrl(22)->GetValue(), 3.0 / 8.0);
  plug.GetGUI()->SetParameterFromPlug(kVibratoParam, 1.0, true);
  EXPECT_EQ(plug.Ctrl(10)->GetValue(), 1.0);
  EXPECT_EQ(plug.Ctrl(27)->GetValue(), 1.0);
}

// ---- page states -------------------------------------------------------------------------------------

enum PageState
{
  // The order matters: the values index kStateNames and the four-element arrays of the transition
  // table, and the test loops run from the first to the last.
  kMainPage,
  kSettingsPage,
  kAboutOverMain,
  kAboutOverSettings
};
const char* const kStateNames[] = {"main page", "settings page", "about over main", "about over settings"};

// True only if every settings control and the QC control have the requested flag. With mixed flags
// it is false for both values of hidden. The range ends at the learn button, so the learn display
// is not looked at.
bool SettingsControlsHidden(PanelOrvax& plug, bool hidden)
{
  for (int i = kSettingsPanelCtrl; i <= kLearnButtonCtrl; ++i)
    if (plug.Ctrl(i)->IsHidden() != hidden) return false;
  return plug.Ctrl(kQCCtrl)->IsHidden() == hidden;
}

// The state the value of control 12 and the hidden flags describe, or -1 for none of the four.
int StateOf(PanelOrvax& plug)
{
  const double toggle = plug.Ctrl(kSettingsToggleCtrl)->GetValue();
  const bool about = !plug.Ctrl(kAboutBoxCtrl)->IsHidden();
  // A toggle value between 0 and 1 belongs to no page state, so it is reported as inconsistent.
  if (toggle != 0.0 && toggle != 1.0) return -1;
  const bool open = toggle == 1.0;
  // The about box covers the settings page by hiding its controls, while the toggle keeps saying
  // open. That is how the two about states are told apart.
  const bool pageShown = open && !about;
  // Catches a half-finished switch: if some settings controls are hidden and others aren't, this
  // fails whichever way the page should be.
  if (!SettingsControlsHidden(plug, !pageShown)) return -1;
  if (about) return open ? kAboutOverSettings : kAboutOverMain;
  return open ? kSettingsPage : kMainPage;
}

// Brings a panel into one of the four states by the public calls alone. The settings step comes
// first because HideSettings(false) closes the about box and would undo the second step.
void Enter(PanelOrvax& plug, PageState state)
{
  plug.HideSettings(state == kMainPage || state == kAboutOverMain);
  if (state == kAboutOverMain || state == kAboutOverSettings) plug.HideAbout(false);
  // A fatal failure here leaves only this helper; the calling test is marked as failed but
  // continues.
  ASSERT_EQ(StateOf(plug), state);
}

TEST(PageSwitching, ConstructionEndsOnTheMainPage)
{
  PanelOrvax plug;
  EXPECT_EQ(StateOf(plug), kMainPage);
  EXPECT_EQ(plug.Ctrl(kSettingsToggleCtrl)->GetDefaultValue(), 0.0);
  // The learn display has its own check because StateOf doesn't cover it.
  EXPECT_TRUE(plug.Ctrl(kLearnInfoCtrl)->IsHidden());
  EXPECT_EQ(plug.LearnParam(), -1);
}

TEST(PageSwitching, TheWholeTransitionTable)
{
  // One call with its expected results, indexed by the state it starts from. HideSettings(true)
  // from about over settings, for example, has index 3 and ends in about over main: the page
  // closes underneath and the box stays.
  struct Call
  {
    const char* name;
    void (Orvax::*op)(bool);
    bool hide;
    PageState after[4];
    bool cancelsLearn[4];  // whether the call passes through HideSettingsControls
  } calls[] = {
      {"HideSettings(false)",
       &Orvax::HideSettings,
       false,
       {kSettingsPage, kSettingsPage, kSettingsPage, kSettingsPage},
       {true, true, true, true}},
      {"HideSettings(true)",
       &Orvax::HideSettings,
       true,
       {kMainPage, kMainPage, kAboutOverMain, kAboutOverMain},
       {true, true, true, true}},
      {"HideAbout(false)",
       &Orvax::HideAbout,
       false,
       {kAboutOverMain, kAboutOverSettings, kAboutOverMain, kAboutOverSettings},
       {false, true, false, true}},
      {"HideAbout(true)",
       &Orvax::HideAbout,
       true,
       {kMainPage, kSettingsPage, kMainPage, kSettingsPage},
       {false, true, false, true}},
  };
  for (const Call& call : calls)
    for (int from = kMainPage; from <= kAboutOverSettings; ++from)
    {
      // A new instance for each of the 16 combinations, so nothing is carried over from the
      // previous one.
      PanelOrvax plug;
      Enter(plug, static_cast<PageState>(from));
      // Learning has to start after Enter, whose HideSettings call would cancel it.
      plug.MidiLearn(kSwellParam);
      // Lights the learn button by hand, so that both its reset to 0 and its being left alone can
      // be seen afterwards.
      plug.Ctrl(kLearnButtonCtrl)->SetValueFromPlug(1.0);
      (plug.*call.op)(call.hide);
      SCOPED_TRACE(std::string(call.name) + " from " + kStateNames[from]);
      EXPECT_EQ(StateOf(plug), call.after[from]);
      if (call.cancelsLearn[from])
      {
        EXPECT_EQ(plug.LearnParam(), -1);
        EXPECT_EQ(plug.Ctrl(kLearnButtonCtrl)->GetValue(), 0.0);
      }
      else
      {
        // Going between the main page and the about box over it doesn't touch the settings
        // controls, so a running learn survives.
        EXPECT_EQ(plug.LearnParam(), kSwellParam) << "learning is left alone over the closed page";
        EXPECT_EQ(plug.Ctrl(kLearnButtonCtrl)->GetValue(), 1.0);
      }
    }
}

TEST(PageSwitching, RestoringAStateThatSaysOpenOpensTheSettingsPage)
{
  PanelOrvax source;
  source.HideSettings(false);
  // Two saved states that differ in the page flag: the first is taken with the settings page open,
  // the second after closing it.
  ByteChunk open, closed;
  ASSERT_TRUE(source.SerializeState(&open));
  source.HideSettings(true);
  ASSERT_TRUE(source.SerializeState(&closed));

  PanelOrvax plug;
  // The receiving panel begins with learning active and the about box shown, so the restore has
  // both to undo.
  plug.MidiLearn(kSwellParam);
  plug.HideAbout(false);
  ASSERT_GT(plug.UnserializeState(&open, 0), 0);
  EXPECT_EQ(StateOf(plug), kSettingsPage) << "opening closes the about box";
  EXPECT_EQ(plug.LearnParam(), -1);
  // Restoring is one-sided: the page is open at this point, and a state saved with it closed
  // doesn't close it.
  ASSERT_GT(plug.UnserializeState(&closed, 0), 0);
  EXPECT_EQ(StateOf(plug), kSettingsPage) << "a closed flag leaves the page as it was";
}

// A page button's switch on the GUI thread and a state restore's on a host thread never
// interleave: between them the panel is always in one of the four page states.
TEST(PageSwitching, APanelSwitchAndAStateRestoreNeverOverlap)
{
  PanelOrvax plug;
  ByteChunk open;
  {
    plug.HideSettings(false);
    ASSERT_TRUE(plug.SerializeState(&open));  // says the page is open
    plug.HideSettings(true);
  }
  // Set by the host thread after its 1000 restores. It is atomic because the loop on this thread
  // reads it while the other runs.
  std::atomic<bool> stop{false};
  std::thread host([&] {
    for (int i = 0; i < 1000; ++i)
    {
      WDL_MutexLock lock(&plug.mMutex);  // as the wrapper holds it around a restore
      plug.UnserializeState(&open, 0);
    }
    stop.store(true);
  });
  // Failures are counted instead of asserted in the loop: a fatal assertion would return while the
  // thread is still joinable, and destroying such a thread ends the program.
  int inconsistent = 0;
  void (Orvax::*const ops[])(bool) = {&Orvax::HideSettings, &Orvax::HideAbout};
  for (int i = 0; !stop.load(); ++i)
  {
    // Four rounds run through the combinations: HideSettings(true), HideAbout(true),
    // HideSettings(false), HideAbout(false). The remainder picks the call, and every second round
    // the argument flips.
    SwitchPage(&plug, ops[i % 2], (i / 2) % 2 == 0);
    // Taken only for the check, after SwitchPage has returned, so that StateOf reads all flags
    // without a restore changing them halfway. It is released at the end of each round, which lets
    // the host thread in.
    WDL_MutexLock lock(&plug.mMutex);
    inconsistent += StateOf(plug) < 0;
  }
  host.join();
  EXPECT_EQ(inconsistent, 0);
}

// ---- where presses land ----------------------------------------------------------------------------

TEST(PanelMouse, APressOnTheShadowReachesTheDrawbarBeneath)
{
  PanelOrvax plug;
  ASSERT_FALSE(plug.Ctrl(8)->GetRECT()->NoArea()) << "the panel images are not in the bundle";
  const IRECT drawbar = *plug.Ctrl(2)->GetTargetRECT();
  // One pixel inside the drawbar's corner, a spot the shadow covers too. The shadow comes later in
  // the list, so only its empty mouse rectangle lets control 2 be found.
  EXPECT_EQ(plug.GetGUI()->FindControl(drawbar.L + 1, drawbar.T + 1), 2);
  plug.HideSettings(false);
  const IRECT settingsDrawbar = *plug.Ctrl(19)->GetTargetRECT();
  EXPECT_EQ(plug.GetGUI()->FindControl(settingsDrawbar.L + 1, settingsDrawbar.T + 1), 19);
}

TEST(PanelMouse, APressOverAHiddenPageReachesWhatLiesBeneath)
{
  PanelOrvax plug;
  ASSERT_FALSE(plug.Ctrl(0)->GetRECT()->NoArea()) << "the panel images are not in the bundle";
  // (550, 250) lies on the settings page between its slider columns, and on the main page on the
  // background only.
  EXPECT_EQ(plug.GetGUI()->FindControl(550, 250), 0);
  plug.HideSettings(false);
  // The same point now finds the page, so the result depends on the hidden flags and not on the
  // position.
  EXPECT_EQ(plug.GetGUI()->FindControl(550, 250), kSettingsPanelCtrl);
  plug.HideAbout(false);
  // The box starts at (200, 15) and is at least 452 by 185 pixels, so (300, 100) lies inside it.
  EXPECT_EQ(plug.GetGUI()->FindControl(300, 100), kAboutBoxCtrl);
}

TEST(PanelMouse, AVibratoClickSetsTheParameterInsideAGesture)
{
  PanelOrvax plug;
  ASSERT_FALSE(plug.Ctrl(10)->GetRECT()->NoArea()) << "the panel images are not in the bundle";
  const IRECT r = *plug.Ctrl(10)->GetTargetRECT();
  // Drops what was recorded during construction, leaving only the events of the click.
  plug.mHost.clear();
  Click(plug.GetGUI(), r.L + 1, r.T + 1);
  // One click flips the switch, so the expected value is the opposite of the parameter table's
  // initial one.
  EXPECT_EQ(plug.GetParam(kVibratoParam)->Bool(), !kParamTable[kVibratoParam].initial);
  using panel_test::HostEvent;
  // The whole list is compared, so a missing, repeated or additional event fails, as does a
  // different order.
  EXPECT_EQ(plug.mHost, (std::vector<HostEvent>{{HostEvent::kChange, kVibratoParam},
                                                {HostEvent::kBegin, kVibratoParam},
                                                {HostEvent::kEnd, kVibratoParam}}));
}

}  // namespace
