// The drawbars on the panel, driven by the mouse as the graphics object dispatches it: the step
// and offset tables, the source-offset draw, drag with clamping, the wheel, the press rule on
// the exposed shaft, the value prompt over the handle, the twins on the other page, host
// pushes, the double click and the learn report.
#include "panel/Drawbars.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/PanelControlKit.h"

namespace
{

using panel_test::HostEvent;
using panel_test::Mouse;
using panel_test::PanelOrvax;
using panel_test::RecordingGraphics;

// The main page's 16' drawbar (control 2, parameter 0) at (28, 383), and its twin, 19.
constexpr int kBar = 2;
constexpr int kTwin = 19;
constexpr int kBarX = 36;  // inside the drawbar's width
constexpr int kBarTop = 383;

double StepValue(int k) { return k / 8.0; }

IDrawbarControl* Drawbar(PanelOrvax& plug, int index) { return dynamic_cast<IDrawbarControl*>(plug.Ctrl(index)); }

// The host sets a drawbar parameter to a position, as a host call does: stored, applied, and
// pushed to both drawbars.
void HostSetPosition(PanelOrvax& plug, int paramIdx, int position)
{
  WDL_MutexLock lock(&plug.mMutex);
  plug.GetParam(paramIdx)->Set(position);
  plug.OnParamChange(paramIdx);
  plug.GetGUI()->SetParameterFromPlug(paramIdx, position, false);
  plug.mHost.clear();
  plug.mParamChanges.clear();
}

int Changes(const PanelOrvax& plug, int paramIdx)
{
  int n = 0;
  for (const HostEvent& e : plug.mHost) n += e.kind == HostEvent::kChange && e.paramIdx == paramIdx;
  return n;
}

}  // namespace

TEST(Drawbars, TwelveSynchDrawbarsBoundToTheSixParameters)
{
  PanelOrvax plug;
  for (int d = 0; d < kNumDrawbars; ++d)
    for (int index : {kFirstMainDrawbarCtrl + d, kFirstSettingsDrawbarCtrl + d})
    {
      auto* bar = dynamic_cast<ISynchDrawbarControl*>(plug.Ctrl(index));
      ASSERT_NE(bar, nullptr) << "control " << index;
      EXPECT_EQ(bar->ParamIdx(), d);
      EXPECT_EQ(bar->GetValue(), 1.0) << "the initial position 8, pushed when the panel was attached";
      EXPECT_EQ(bar->GetDefaultValue(), 1.0);
    }
}

TEST(Drawbars, HandleOffsetOfEveryStepForBothTravels)
{
  struct Case
  {
    int index;
    int offsets[9];
  };
  const Case cases[] = {
      {kBar, {50, 43, 37, 31, 25, 18, 12, 6, 0}},
      {kTwin, {73, 63, 54, 45, 36, 27, 18, 9, 0}},
  };
  PanelOrvax plug;
  for (const Case& c : cases)
    for (int k = 0; k <= 8; ++k)
    {
      plug.Ctrl(c.index)->SetValueFromPlug(StepValue(k));
      EXPECT_EQ(Drawbar(plug, c.index)->GetHandleOffs(-1.0), c.offsets[k]) << "control " << c.index << " step " << k;
    }
}

// The image is drawn moved up by the offset, from the image's row `offset`, into the
// drawbar's own rectangle; the argument of GetHandleOffs plays no part.
TEST(Drawbars, DrawCopiesTheImageFromTheHandleOffset)
{
  PanelOrvax plug;
  RecordingGraphics g(&plug);
  IDrawbarControl* bar = Drawbar(plug, kBar);
  for (int k : {8, 3, 0})
  {
    bar->SetValueFromPlug(StepValue(k));
    g.mBlits.clear();
    EXPECT_TRUE(bar->Draw(&g));
    ASSERT_EQ(g.mBlits.size(), 1u);
    EXPECT_EQ(g.mBlits[0].dest, *bar->GetRECT());
    EXPECT_EQ(g.mBlits[0].srcX, 0);
    EXPECT_EQ(g.mBlits[0].srcY, bar->GetHandleOffs(0.75)) << "step " << k;
  }
  EXPECT_EQ(g.mBlits[0].srcY, 50) << "step 0: only the handle shows";
  g.mBitmapsDraw = false;
  EXPECT_FALSE(bar->Draw(&g)) << "Draw returns what the drawing call returns";
}

// Halfway between two steps shows, and sets the parameter to, the upper step.
TEST(Drawbars, HalfwayValueShowsAndSetsTheUpperStep)
{
  PanelOrvax plug;
  IDrawbarControl* bar = Drawbar(plug, kBar);
  bar->SetValueFromPlug(1.0 / 16.0);
  EXPECT_EQ(bar->GetHandleOffs(-1.0), 43);
  bar->SetDirty(true);
  EXPECT_EQ(plug.Value(0), 1.0);
}

// 200 pixels down from step 0 end at step 8 (the value is clamped at every event), and
// dragging back up moves the drawbar at once.
TEST(Drawbars, DragFollowsTheMouseAndClampsAtEveryEvent)
{
  PanelOrvax plug;
  Mouse mouse{plug.GetGUI()};
  HostSetPosition(plug, 0, 0);
  int y = kBarTop + 10;
  mouse.Press(kBarX, y);
  EXPECT_EQ(plug.Ctrl(kBar)->GetValue(), 0.0) << "a press on a pushed-in drawbar only starts a drag";
  EXPECT_EQ(Changes(plug, 0), 0);
  for (int i = 0; i < 20; ++i) mouse.Drag(kBarX, y += 10);
  EXPECT_EQ(plug.Ctrl(kBar)->GetValue(), 1.0);
  EXPECT_EQ(plug.Value(0), 8.0);
  mouse.Drag(kBarX, y -= 25);
  EXPECT_EQ(plug.Ctrl(kBar)->GetValue(), 0.5) << "no extra 150 pixels to make up";
  EXPECT_EQ(plug.Value(0), 4.0);
  mouse.Drag(kBarX, y -= 3);  // between steps: the value follows, the parameter takes the nearest
  EXPECT_DOUBLE_EQ(plug.Ctrl(kBar)->GetValue(), 0.44);
  EXPECT_EQ(plug.Value(0), 4.0);
  mouse.Release(kBarX, y);
  EXPECT_EQ(plug.mHost.front(), (HostEvent{HostEvent::kBegin, 0}));
  EXPECT_EQ(plug.mHost.back(), (HostEvent{HostEvent::kEnd, 0}));
}

// One unit of the wheel is one step, a positive one pushes the drawbar in, the modifiers change
// nothing, and beyond an end the drawbar holds.
TEST(Drawbars, WheelMovesWholeStepsAndHoldsAtTheEnds)
{
  struct Case
  {
    int from, d;
    IMouseMod mod;
    int to;
  };
  const Case cases[] = {
      {8, 1, panel_test::Left(), 7},   {8, -1, panel_test::Left(), 8}, {5, 3, panel_test::Left(), 2},
      {2, 5, panel_test::Left(), 0},   {0, -2, panel_test::Left(), 2}, {4, 1, panel_test::Control(), 3},
      {4, -1, panel_test::Shift(), 5},
  };
  for (const Case& c : cases)
  {
    PanelOrvax plug;
    Mouse mouse{plug.GetGUI()};
    HostSetPosition(plug, 0, c.from);
    mouse.Wheel(kBarX, kBarTop + 80, c.d, c.mod);
    EXPECT_DOUBLE_EQ(plug.Ctrl(kBar)->GetValue(), StepValue(c.to)) << "from " << c.from << " by " << c.d;
    EXPECT_EQ(plug.Value(0), c.to);
  }
}

// A press on the exposed shaft pushes the drawbar in by the pressed depth below the top, in
// whole steps rounded down; on the handle or below it nothing changes.
TEST(Drawbars, PressOnTheShaftPushesInByWholeSteps)
{
  struct Case
  {
    int index, from, dy, to;
    bool pushed;  // the parameter is set (also when the position stays)
  };
  const Case cases[] = {
      {kBar, 8, 30, 4, true},                            // floor(30 / 50 x 8) = 4 steps in
      {kBar, 8, 49, 1, true},   {kBar, 8, 5, 8, true},   // less than one step: unchanged, but pushed
      {kBar, 8, 50, 8, false},                           // the handle's top row
      {kBar, 8, 89, 8, false},  {kBar, 4, 24, 1, true},  // shaft of 25 pixels: 24 / 50 x 8 = 3.84
      {kBar, 4, 25, 4, false},                           // on the handle
      {kBar, 0, 0, 0, false},                            // no exposed shaft at all
      {kTwin, 8, 72, 1, true},                           // travel 73: 72 / 73 x 8 = 7.89
      {kTwin, 8, 37, 4, true},                           // 4.05 steps in
      {kTwin, 3, 26, 1, true},                           // shaft of trunc(3 / 8 x 73) = 27: 26 gives 2.85 steps
      {kTwin, 3, 27, 3, false},
  };
  for (const Case& c : cases)
  {
    SCOPED_TRACE("control " + std::to_string(c.index) + " from " + std::to_string(c.from) + " dy " +
                 std::to_string(c.dy));
    PanelOrvax plug;
    plug.HideSettings(false);
    Mouse mouse{plug.GetGUI()};
    HostSetPosition(plug, 0, c.from);
    const IRECT* r = plug.Ctrl(c.index)->GetRECT();
    mouse.Press(r->L + 3, r->T + c.dy);
    EXPECT_DOUBLE_EQ(plug.Ctrl(c.index)->GetValue(), StepValue(c.to));
    EXPECT_EQ(plug.Value(0), c.to);
    EXPECT_EQ(Changes(plug, 0), c.pushed ? 1 : 0);
  }
}

// From a step k >= 1, no press on the shaft leaves step 0.
TEST(Drawbars, PressOnTheShaftNeverReachesStepZero)
{
  PanelOrvax plug;
  plug.HideSettings(false);
  Mouse mouse{plug.GetGUI()};
  for (int index : {kBar, kTwin})
    for (int k = 1; k <= 8; ++k)
    {
      const IRECT* r = plug.Ctrl(index)->GetRECT();
      const double travel = index == kBar ? 50.0 : 73.0;
      for (int dy = 0; dy < static_cast<int>(StepValue(k) * travel); ++dy)
      {
        HostSetPosition(plug, 0, k);
        mouse.Press(r->L + 3, r->T + dy);
        mouse.Release(r->L + 3, r->T + dy);
        EXPECT_GE(plug.Value(0), 1.0) << "control " << index << " step " << k << " dy " << dy;
        EXPECT_LE(plug.Value(0), k);
      }
    }
}

// A Command-click prompts over the handle as drawn, with the drawbar's parameter, and changes
// nothing; the rectangle is restored afterwards.
TEST(Drawbars, CommandClickPromptsOverTheHandleAndChangesNothing)
{
  panel_test::SwappableOrvax plug;
  RecordingGraphics watch(&plug);
  IControl* bar = plug.Ctrl(kBar);
  const IRECT home = *bar->GetRECT();  // (28, 383) to (45, 473)
  IMouseMod command = panel_test::Command();
  IGraphics* panel = plug.SwapGUI(&watch);
  bar->OnMouseDown(kBarX, kBarTop + 30, &command);
  bar->SetValueFromPlug(0.0);
  bar->OnMouseDown(kBarX, kBarTop + 30, &command);
  plug.SwapGUI(panel);
  ASSERT_EQ(watch.mPrompts.size(), 2u);
  EXPECT_EQ(watch.mPrompts[0].rect, IRECT(home.L, home.T + 50, home.R, home.B)) << "step 8: the handle below the shaft";
  EXPECT_EQ(watch.mPrompts[1].rect, IRECT(home.L, home.T, home.R, home.B - 50)) << "step 0: the handle at the top";
  EXPECT_EQ(watch.mPrompts[0].param, plug.GetParam(0));
  EXPECT_EQ(*bar->GetRECT(), home);
  EXPECT_EQ(bar->GetValue(), 0.0);
  EXPECT_EQ(plug.Value(0), 8.0);
  EXPECT_EQ(Changes(plug, 0), 0);
}

// Only the moved drawbar sets the parameter, once; its twin follows without pushing.
TEST(Drawbars, TheTwinFollowsAndOnlyTheMovedDrawbarPushes)
{
  PanelOrvax plug;
  plug.HideSettings(false);
  Mouse mouse{plug.GetGUI()};
  mouse.Wheel(kBarX, kBarTop + 80, 3);
  EXPECT_EQ(Changes(plug, 0), 1);
  EXPECT_EQ(plug.mParamChanges, (std::vector<int>{0}));
  EXPECT_DOUBLE_EQ(plug.Ctrl(kTwin)->GetValue(), StepValue(5));

  // And the other way round, from the settings page.
  plug.mHost.clear();
  const IRECT* twin = plug.Ctrl(kTwin)->GetRECT();
  mouse.Wheel(twin->L + 3, twin->B - 5, -2);
  EXPECT_EQ(Changes(plug, 0), 1);
  EXPECT_DOUBLE_EQ(plug.Ctrl(kBar)->GetValue(), StepValue(7));
  EXPECT_EQ(plug.Value(0), 7.0);
}

// A host change of a drawbar parameter moves both twins and pushes nothing back.
TEST(Drawbars, AHostChangeMovesBothTwins)
{
  PanelOrvax plug;
  HostSetPosition(plug, kDrawbarIVParam, 3);
  EXPECT_DOUBLE_EQ(plug.Ctrl(5)->GetValue(), StepValue(3));
  EXPECT_DOUBLE_EQ(plug.Ctrl(22)->GetValue(), StepValue(3));
  EXPECT_TRUE(plug.Ctrl(5)->IsDirty());
  EXPECT_TRUE(plug.Ctrl(22)->IsDirty());
  // A value pushed to one drawbar alone (a mirroring step) reaches the other.
  plug.Ctrl(22)->SetValueFromPlug(StepValue(6));
  EXPECT_DOUBLE_EQ(plug.Ctrl(5)->GetValue(), StepValue(6));
  EXPECT_TRUE(plug.mHost.empty());
  EXPECT_EQ(plug.Value(kDrawbarIVParam), 3.0);
}

// A double click returns both twins to the position pushed when the panel was attached, 8,
// also after the host has moved the parameter since.
TEST(Drawbars, DoubleClickReturnsBothTwinsToPositionEight)
{
  PanelOrvax plug;
  Mouse mouse{plug.GetGUI()};
  HostSetPosition(plug, 0, 2);
  mouse.DblClick(kBarX, kBarTop + 80);
  EXPECT_EQ(plug.Ctrl(kBar)->GetValue(), 1.0);
  EXPECT_EQ(plug.Ctrl(kTwin)->GetValue(), 1.0);
  EXPECT_EQ(plug.Value(0), 8.0);
  EXPECT_EQ(Changes(plug, 0), 1);
}

// The mouse search reports the drawbar it finds to the learn display, even when the press
// changes nothing; drags and releases of a captured press report nothing.
TEST(Drawbars, TheSearchReportsTheDrawbarToTheLearnDisplay)
{
  PanelOrvax plug;
  panel_test::LearnProbe* probe = panel_test::InsertLearnProbe(plug);
  Mouse mouse{plug.GetGUI()};
  const int xs[kNumDrawbars] = {36, 55, 74, 93, 129, 148};
  for (int d = 0; d < kNumDrawbars; ++d)
  {
    mouse.Press(xs[d], kBarTop + 80);  // on the handle: no change
    mouse.Drag(xs[d], kBarTop + 85);
    mouse.Release(xs[d], kBarTop + 85);
  }
  EXPECT_EQ(probe->mReports, (std::vector<double>{0, 1, 2, 3, 4, 5}));
  mouse.Wheel(xs[3], kBarTop + 80, 1);
  EXPECT_EQ(probe->mReports.back(), 3.0);
  probe->mReports.clear();
  mouse.Press(30, 300);  // the background
  EXPECT_TRUE(probe->mReports.empty());
}
