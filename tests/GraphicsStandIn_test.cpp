// The framework's control base, stock controls, mouse dispatch and redraw tick, on a small
// graphics object of probe controls: what every panel control relies on.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "host/PanelView.h"
#include "iplug/IGraphics.h"
#include "iplug/IStockControls.h"
#include "tests/PanelTestKit.h"

namespace
{
using panel_test::HostEvent;
using panel_test::PanelOrvax;

// A control that records which handlers the dispatch called.
class ProbeControl : public IControl
{
public:
  // An index of -1 leaves the control bound to no parameter. Tests of the control base alone also
  // pass a null plug-in, so such a control has nobody to push its value to.
  ProbeControl(IPlugBase* plug, IRECT rect, int paramIdx = -1) : IControl(plug, rect, paramIdx) {}
  void OnMouseDown(int x, int y, IMouseMod* mod) override
  {
    mLog += "down ";
    IControl::OnMouseDown(x, y, mod);
  }
  void OnMouseUp(int, int, IMouseMod*) override { mLog += "up "; }
  void OnMouseDrag(int, int, int dX, int dY, IMouseMod*) override
  {
    // Logs the movement, not the position: a drag from (890,10) to (895,12) adds "drag5,2 ". The
    // base handler is not called, so dragging a probe changes no value.
    mLog += "drag" + std::to_string(dX) + "," + std::to_string(dY) + " ";
  }
  void OnMouseDblClick(int x, int y, IMouseMod* mod) override
  {
    mLog += "dbl ";
    IControl::OnMouseDblClick(x, y, mod);
  }
  bool IsHit(int x, int y) override
  {
    ++mHitTests;
    return IControl::IsHit(x, y);
  }
  void SetDirty(bool push) override
  {
    // Counted before the base call, so the count tells how often a redraw or push was asked for,
    // whatever the base makes of the value.
    ++mDirtyCalls;
    IControl::SetDirty(push);
  }
  bool Draw(IGraphics*) override
  {
    ++mDraws;
    return true;
  }
  void SetDefault(double value) { mDefaultValue = value; }
  // Writes the value without SetDirty, so a test can plant one outside 0 to 1, and neither the
  // clamp nor the call count is touched.
  void SetRawValue(double value) { mValue = value; }

  std::string mLog;
  int mHitTests = 0, mDirtyCalls = 0, mDraws = 0;
};

// ---- IRECT -------------------------------------------------------------------------------------

TEST(IRECT, ContainsHalfOpenAndTheEmptyRectangleContainsNothing)
{
  const IRECT r(10, 20, 30, 40);
  struct Case
  {
    int x, y;
    bool inside;
  } cases[] = {{10, 20, true}, {29, 39, true}, {30, 20, false}, {10, 40, false}, {9, 25, false}, {15, 19, false}};
  // The right and bottom edges are outside: columns 10 to 29 and rows 20 to 39 belong to the
  // rectangle, so (29,39) is in while (30,20) and (10,40) are out.
  for (const Case& c : cases) EXPECT_EQ(r.Contains(c.x, c.y), c.inside) << c.x << "," << c.y;
  EXPECT_FALSE(IRECT().Contains(0, 0));
}

TEST(IRECT, UnionAndIntersectLeaveOutRectanglesWithoutArea)
{
  const IRECT a(0, 0, 10, 10), b(5, 5, 20, 15);
  EXPECT_EQ(a.Union(b), IRECT(0, 0, 20, 15));
  EXPECT_EQ(a.Union(IRECT()), a);
  EXPECT_EQ(IRECT().Union(b), b);
  // If the empty rectangle's position counted, the union would grow to (0,0,50,50) and a redraw
  // area would cover pixels nobody touched.
  EXPECT_EQ(a.Union(IRECT(50, 50, 50, 50)), a) << "a rectangle of no area adds nothing";
  EXPECT_EQ(a.Intersect(b), IRECT(5, 5, 10, 10));
  EXPECT_TRUE(a.Intersect(IRECT(10, 0, 20, 10)).Empty()) << "touching edges share no pixel";
  EXPECT_FALSE(a.Intersects(IRECT(10, 0, 20, 10)));
  EXPECT_TRUE(a.Intersects(b));
}

// ---- IControl defaults -------------------------------------------------------------------------

TEST(IControlDefaults, FirstValueFromPlugBecomesTheDefaultAndAnEqualOneDoesNothing)
{
  ProbeControl control(nullptr, IRECT(0, 0, 10, 10));
  EXPECT_EQ(control.GetDefaultValue(), -1.0);
  // The default of -1 lies outside the value range and marks that no value has arrived yet. That
  // is why this 0.0 must not be dropped as equal to the present value.
  control.SetValueFromPlug(0.0);  // equal to the value it has, but the first: it counts
  EXPECT_EQ(control.GetDefaultValue(), 0.0);
  EXPECT_EQ(control.mDirtyCalls, 1);
  EXPECT_TRUE(control.RedrawRequested());
  control.SetValueFromPlug(0.0);
  EXPECT_EQ(control.mDirtyCalls, 1) << "an equal value calls no SetDirty";
  control.SetValueFromPlug(0.5);
  EXPECT_EQ(control.mDirtyCalls, 2);
  EXPECT_EQ(control.GetValue(), 0.5);
  EXPECT_EQ(control.GetDefaultValue(), 0.0) << "only the first value sets the default";
}

TEST(IControlDefaults, SetDirtyClampsIntoZeroToOne)
{
  ProbeControl control(nullptr, IRECT());
  struct Case
  {
    // NaN compares false with everything, so a clamp made only of "below 0" and "above 1" tests
    // would let it through. The expected 0.0 catches that, since NaN is equal to no number.
    double in, out;
  } cases[] = {{-0.5, 0.0}, {1.7, 1.0}, {0.25, 0.25}, {std::nan(""), 0.0}};
  for (const Case& c : cases)
  {
    control.SetRawValue(c.in);
    control.SetDirty(false);
    EXPECT_EQ(control.GetValue(), c.out) << c.in;
  }
}

TEST(IControlDefaults, WheelMovesOneHundredthOrOneThousandthWithControlOrShift)
{
  struct Case
  {
    IMouseMod mod;
    int notches;
    // Every row starts from 0.5. Three notches down give 0.5 - 3 * 0.01 = 0.47, and two notches
    // with a modifier give 0.5 + 2 * 0.001 = 0.502.
    double expected;
  } cases[] = {
      {IMouseMod(true), 1, 0.51},
      {IMouseMod(true), -3, 0.47},
      {IMouseMod(true, false, false, true), 1, 0.501},
      {IMouseMod(true, false, true), 2, 0.502},
  };
  for (Case& c : cases)
  {
    ProbeControl control(nullptr, IRECT());
    control.SetRawValue(0.5);
    control.OnMouseWheel(0, 0, &c.mod, c.notches);
    // Hundredths and thousandths have no exact binary form, so the sum is compared with a
    // tolerance.
    EXPECT_NEAR(control.GetValue(), c.expected, 1e-12);
  }
}

TEST(IControlDefaults, DoubleClickReturnsToTheDefaultOnlyWhenOneIsSet)
{
  ProbeControl control(nullptr, IRECT());
  // The raw write leaves the default unset, where SetValueFromPlug would have made 0.3 the default
  // and hidden the case under test.
  control.SetRawValue(0.3);
  IMouseMod mod(true);
  control.OnMouseDblClick(0, 0, &mod);
  EXPECT_EQ(control.GetValue(), 0.3) << "no default yet";
  control.SetDefault(0.75);
  control.OnMouseDblClick(0, 0, &mod);
  EXPECT_EQ(control.GetValue(), 0.75);
}

TEST(IControlDefaults, HiddenAndGrayedControlsAreSkippedByTheSearch)
{
  IGraphics graphics(nullptr, 100, 100);
  auto* below = new ProbeControl(nullptr, IRECT(0, 0, 50, 50));
  auto* above = new ProbeControl(nullptr, IRECT(0, 0, 50, 50));
  graphics.AttachControl(below);
  graphics.AttachControl(above);
  // Indices follow the order of attachment, so below is 0 and above is 1. Both rectangles hold the
  // point, and the search must prefer the higher index.
  EXPECT_EQ(graphics.FindControl(10, 10), 1) << "the later control lies above";
  above->Hide(true);
  EXPECT_EQ(graphics.FindControl(10, 10), 0);
  above->Hide(false);
  above->GrayOut(true);
  EXPECT_EQ(above->GetBlend()->mWeight, 0.25f);
  EXPECT_EQ(graphics.FindControl(10, 10), 0);
  // above is still grayed here, so hiding below leaves no control to find and the search answers
  // -1.
  below->Hide(true);
  EXPECT_EQ(graphics.FindControl(10, 10), -1);
  EXPECT_EQ(graphics.FindControl(60, 60), -1);
}

// ---- the lost redraw -----------------------------------------------------------------------------

// A dirty mark set while the control draws (another thread's value change) must survive the
// tick's clean, so that the next tick draws the new value.
TEST(RedrawTick, AMarkSetWhileDrawingIsNotLost)
{
  class MarkingControl : public ProbeControl
  {
  public:
    using ProbeControl::ProbeControl;
    bool Draw(IGraphics* g) override
    {
      // mDraws grows only in the base Draw called afterwards, so the mark is set during the first
      // draw alone. Marking at every draw would keep the control dirty and the last Tick could
      // never return false.
      if (mDraws == 0) IControl::SetDirty(false);  // stands in for the render thread's mark
      return ProbeControl::Draw(g);
    }
  };
  IGraphics graphics(nullptr, 100, 100);
  auto* control = new MarkingControl(nullptr, IRECT(0, 0, 10, 10));
  graphics.AttachControl(control);
  EXPECT_TRUE(graphics.Tick());
  EXPECT_EQ(control->mDraws, 1);
  // The mark must be cleared before drawing starts. Clearing it after the draw would also wipe the
  // mark set meanwhile, and this tick would find nothing to do.
  EXPECT_TRUE(graphics.Tick()) << "the mark set during the first draw";
  EXPECT_EQ(control->mDraws, 2);
  EXPECT_FALSE(graphics.Tick());
}

TEST(RedrawTick, DrawsOnlyAtATickAndOnlyWhatMeetsTheUnionOfDirtyRectangles)
{
  IGraphics graphics(nullptr, 100, 100);
  auto* a = new ProbeControl(nullptr, IRECT(0, 0, 10, 10));
  auto* b = new ProbeControl(nullptr, IRECT(20, 0, 30, 10));
  auto* c = new ProbeControl(nullptr, IRECT(60, 60, 70, 70));  // outside the union of a and b
  // This rectangle lies between a and b and overlaps both, so it is inside their union and only
  // its hidden state keeps it from being drawn.
  auto* hidden = new ProbeControl(nullptr, IRECT(5, 0, 25, 10));
  for (ProbeControl* p : {a, b, c, hidden}) graphics.AttachControl(p);
  hidden->Hide(true);
  graphics.Tick();
  graphics.Tick();  // Hide asked for one more redraw
  // The setup ticks have already drawn the controls, so the counters start again from zero here.
  for (ProbeControl* p : {a, b, c, hidden}) p->mDraws = 0;

  a->SetDirty(false);
  b->SetDirty(false);
  EXPECT_EQ(a->mDraws, 0) << "nothing draws before the tick";
  IRECT area;
  EXPECT_TRUE(graphics.Tick(&area));
  // The area is the box around both dirty rectangles, gap included: a's left edge 0 and b's right
  // edge 30 give (0,0,30,10). c starts at column 60 and stays out.
  EXPECT_EQ(area, IRECT(0, 0, 30, 10));
  EXPECT_EQ(a->mDraws, 1);
  EXPECT_EQ(b->mDraws, 1);
  EXPECT_EQ(c->mDraws, 0);
  EXPECT_EQ(hidden->mDraws, 0) << "a hidden control is not drawn";
  EXPECT_FALSE(graphics.Tick());

  hidden->SetDirty(false);  // a hidden control's rectangle still counts
  EXPECT_TRUE(graphics.Tick(&area));
  EXPECT_EQ(area, IRECT(5, 0, 25, 10));
  // The hidden control's area spans columns 5 to 24, which meets a in columns 5 to 9, so a is
  // drawn a second time although it was not dirty itself.
  EXPECT_EQ(a->mDraws, 2);
  EXPECT_EQ(hidden->mDraws, 0);
}

// A control whose text hangs below its rectangle (a 12-point line starting 9 rows below the
// rectangle's top, in a rectangle 12 rows high), over an opaque background.
class HangingTextControl : public IControl
{
public:
  HangingTextControl() : IControl(nullptr, IRECT(40, 10, 160, 22)) {}
  bool Draw(IGraphics* g) override
  {
    // Size 17 gives 12 points (0.75 * 17 = 12.75, cut off). The line's top lies 12 / 4 + 6 = 9
    // rows down, at row 19, while the rectangle ends before row 22, so most of the line hangs
    // below it.
    IText style(17, &mColour, nullptr, IText::kStyleNormal, IText::kAlignFar);
    // DrawIText takes a pointer to a rectangle it may write to, so it gets a copy and the
    // control's own rectangle stays as it is.
    IRECT box = *GetRECT();
    return g->DrawIText(&style, mText.data(), &box);
  }
  std::string mText = "Any";

private:
  IColor mColour{255, 255, 255, 255};
};

// Copies the frame row by row, so pixel (x, y) stands at index y * width + x and two snapshots of
// the same graphics object can be compared as whole vectors.
std::vector<uint32_t> Pixels(const IGraphicsMac& graphics)
{
  const AUViewFrame frame = graphics.GetFrame();
  std::vector<uint32_t> pixels;
  for (int y = 0; y < frame.height; ++y)
    for (int x = 0; x < frame.width; ++x) pixels.push_back(orvhost::FramePixel(frame, x, y));
  return pixels;
}

// What a tick draws equals a redraw of everything, whether the text is shown for the first time
// (its line is not known before it is drawn) or changes to one without a descender.
TEST(RedrawTick, ATextHangingBelowItsControlIsRedrawnWithIt)
{
  IGraphicsMac graphics(nullptr, 200, 60);
  graphics.SetBundleID(kBundleID);
  // Attached before the text, the background lies beneath it, and redrawing it is what wipes old
  // ink from the frame.
  graphics.AttachBackground(100, "img/bg.png");
  auto* text = new HangingTextControl;
  graphics.AttachControl(text);
  text->Hide(true);
  // Ticks until nothing is dirty, since Hide can ask for more than one redraw. The snapshot taken
  // next then holds the background alone and serves as the picture without text.
  while (graphics.Tick())
  {
  }
  const std::vector<uint32_t> bare = Pixels(graphics);

  struct Step
  {
    const char* what;
    bool hide;
    // Going from "Any" to "16" is the hard step: the new text has no descender, yet the tail of
    // the old y below the rectangle has to disappear.
    const char* text;
  } steps[] = {{"shown", false, "Any"}, {"changed", false, "16"}, {"back", false, "Any"}, {"hidden", true, "Any"}};
  for (const Step& step : steps)
  {
    SCOPED_TRACE(step.what);
    text->mText = step.text;
    text->Hide(step.hide);
    // mText is a plain field, so changing it marks nothing; this call is what makes the next tick
    // draw the new text.
    text->SetDirty(false);
    graphics.Tick();
    // The snapshot has to come before SetAllControlsDirty, because the full redraw would repair
    // the very pixels the tick may have left behind.
    const std::vector<uint32_t> ticked = Pixels(graphics);
    graphics.SetAllControlsDirty();
    graphics.Tick();
    EXPECT_TRUE(ticked == Pixels(graphics)) << "the tick left pixels a full redraw does not";
    // Without this check a text that never appeared would pass, since both pictures would be
    // equally empty. Only the hidden step may match the bare background.
    EXPECT_EQ(ticked == bare, step.hide);
  }
}

// ---- stock controls --------------------------------------------------------------------------------

TEST(StockControls, BitmapControlFrameForValue)
{
  IBitmap image(nullptr, 20, 60, 3);
  IBitmapControl control(nullptr, 5, 7, -1, &image);
  // The three frames are stacked, so the 60 rows make 20 per frame and the control at (5,7) takes
  // a single frame's size: 20 by 20.
  EXPECT_EQ(*control.GetRECT(), IRECT(5, 7, 25, 27));
  struct Case
  {
    double value;
    int frame;
  } cases[] = {{0.0, 1}, {0.24, 1}, {0.25, 2}, {0.74, 2}, {0.75, 3}, {1.0, 3}};
  for (const Case& c : cases)
  {
    control.SetValueFromPlug(c.value);
    EXPECT_EQ(control.Frame(), c.frame) << c.value;
  }
}

TEST(StockControls, SwitchStepsThroughItsFramesAndWraps)
{
  IBitmap three(nullptr, 10, 30, 3), one(nullptr, 10, 10, 1);
  ISwitchControl switch3(nullptr, 0, 0, -1, &three), switch1(nullptr, 0, 0, -1, &one);
  IMouseMod mod(true);
  // Three frames are 1 / (3 - 1) = 0.5 apart, and a step past 1.0 wraps to 0.0. With one frame
  // that division has no result, so switch1 is expected to toggle between 0 and 1 instead.
  const double expected3[] = {0.5, 1.0, 0.0, 0.5};
  for (double e : expected3)
  {
    switch3.OnMouseDown(0, 0, &mod);
    EXPECT_EQ(switch3.GetValue(), e);
  }
  switch1.OnMouseDown(0, 0, &mod);
  EXPECT_EQ(switch1.GetValue(), 1.0);
  switch1.OnMouseDown(0, 0, &mod);
  EXPECT_EQ(switch1.GetValue(), 0.0);
}

TEST(StockControls, ContactSpringsBackAndTheInvisibleSwitchToggles)
{
  IBitmap two(nullptr, 10, 20, 2);
  IContactControl contact(nullptr, 0, 0, -1, &two);
  IMouseMod mod(true);
  contact.OnMouseDown(0, 0, &mod);
  EXPECT_EQ(contact.GetValue(), 1.0);
  contact.OnMouseUp(0, 0, &mod);
  EXPECT_EQ(contact.GetValue(), 0.0);

  IRECT zone(1, 2, 3, 4);
  IInvisibleSwitchControl invisible(nullptr, &zone, -1);
  EXPECT_EQ(*invisible.GetTargetRECT(), zone);
  EXPECT_TRUE(invisible.PromptDisabled());
  // This switch flips on the press alone: two presses without a release between them go to 1 and
  // back to 0, unlike the contact, which needs the release to fall back.
  invisible.OnMouseDown(0, 0, &mod);
  EXPECT_EQ(invisible.GetValue(), 1.0);
  invisible.OnMouseDown(0, 0, &mod);
  EXPECT_EQ(invisible.GetValue(), 0.0);
}

TEST(StockControls, HorizontalFaderPutsTheHandleCentreUnderTheMouse)
{
  IBitmap handle(nullptr, 11, 18, 1);
  // The track is 132 long and the handle 11 wide, so the handle can travel 132 - 11 = 121 pixels.
  // That is the divisor in the values below.
  IFaderControl fader(nullptr, 100, 50, 132, -1, &handle, IFaderControl::kHorizontal);
  EXPECT_EQ(*fader.GetRECT(), IRECT(100, 50, 232, 68));
  IMouseMod mod(true);
  fader.OnMouseDown(100 + 5, 55, &mod);  // headroom / 2 = 5
  EXPECT_EQ(fader.GetValue(), 0.0);
  fader.OnMouseDrag(100 + 5 + 121, 55, 121, 0, &mod);
  EXPECT_EQ(fader.GetValue(), 1.0);
  // At the value 1.0 the handle's left edge is 100 + 121 = 221, and its right edge meets the end
  // of the track at 232.
  EXPECT_EQ(fader.GetHandleRECT(), IRECT(221, 50, 232, 68));
  fader.OnMouseDrag(500, 55, 1, 0, &mod);
  EXPECT_EQ(fader.GetValue(), 1.0) << "clamped";
  // The movement passed is 1 while the mouse really jumps back from 500 to 165. The result of 60 /
  // 121 shows that the position sets the value, not the movement.
  fader.OnMouseDrag(100 + 5 + 60, 55, 1, 0, &mod);
  EXPECT_DOUBLE_EQ(fader.GetValue(), 60.0 / 121.0);

  IFaderControl vertical(nullptr, 0, 0, 100, -1, &handle, IFaderControl::kVertical);
  EXPECT_EQ(*vertical.GetRECT(), IRECT(0, 0, 11, 100));
  // The handle is 18 high, so row 9 puts its centre at the highest place it can reach. Rows grow
  // downwards, so the vertical fader has to turn the value round.
  vertical.OnMouseDown(0, 9, &mod);
  EXPECT_EQ(vertical.GetValue(), 1.0) << "the top is the high end";
}

// ---- mouse dispatch with a plug-in -------------------------------------------------------------------

class Dispatch : public ::testing::Test
{
protected:
  void SetUp() override
  {
    graphics = plug.GetGUI();
    // Attached last, the two probes lie above whatever the panel has at these places, so presses
    // at (890,10) and (870,10) reach them first.
    bound = new ProbeControl(&plug, IRECT(880, 0, 900, 20), kSwellParam);
    unbound = new ProbeControl(&plug, IRECT(860, 0, 880, 20));
    graphics->AttachControl(bound);
    graphics->AttachControl(unbound);
    // The two newest controls hold the last two indices, so bound is at the count minus 2 however
    // many controls the panel has.
    boundIdx = graphics->GetNControls() - 2;
    // Forgets what the host was told during setup, so each test compares only the events it causes
    // itself.
    plug.mHost.clear();
  }
  PanelOrvax plug;
  IGraphics* graphics = nullptr;
  ProbeControl* bound = nullptr;
  ProbeControl* unbound = nullptr;
  int boundIdx = -1;
  IMouseMod left{true};
};

TEST_F(Dispatch, BeginAndEndSurroundAPressAndReleaseOnABoundControl)
{
  graphics->OnMouseDown(890, 10, &left);
  EXPECT_EQ(graphics->CapturedControl(), boundIdx);
  graphics->OnMouseDrag(895, 12, &left);
  graphics->OnMouseDrag(895, 12, &left);  // no movement: no drag
  graphics->OnMouseUp(870, 10, &left);    // released over another control: still the captured one
  EXPECT_EQ(bound->mLog, "down drag5,2 up ");
  EXPECT_EQ(unbound->mLog, "");
  EXPECT_EQ(graphics->CapturedControl(), -1);
  EXPECT_EQ(plug.mHost, (std::vector<HostEvent>{{HostEvent::kBegin, kSwellParam}, {HostEvent::kEnd, kSwellParam}}));

  panel_test::Click(graphics, 870, 10);
  EXPECT_EQ(unbound->mLog, "down up ");
  EXPECT_EQ(plug.mHost.size(), 2u) << "an unbound control tells the host nothing";
}

TEST_F(Dispatch, DragWithoutCaptureReachesNoControl)
{
  // The point lies over the bound control, but no press came before. A drag goes to the captured
  // control, not to the one under the mouse.
  EXPECT_FALSE(graphics->OnMouseDrag(890, 10, &left));
  EXPECT_EQ(bound->mLog, "");
}

// The second press of a double click sends no begin, so its release must send no end.
TEST_F(Dispatch, EndGoesOnlyToTheControlThatReceivedTheBegin)
{
  graphics->OnMouseDown(890, 10, &left);
  graphics->OnMouseUp(890, 10, &left);
  graphics->OnMouseDblClick(890, 10, &left);
  graphics->OnMouseUp(890, 10, &left);
  // The second release still reaches the control, because the double click captured it. The host
  // list below holds a single pair all the same, so delivering a release and sending an end are
  // separate decisions.
  EXPECT_EQ(bound->mLog, "down up dbl up ");
  EXPECT_EQ(plug.mHost, (std::vector<HostEvent>{{HostEvent::kBegin, kSwellParam}, {HostEvent::kEnd, kSwellParam}}));
}

TEST_F(Dispatch, DoubleClickAsClickIsAPressWithCapture)
{
  bound->SetMouseDblAsSingleClick(true);
  graphics->OnMouseDblClick(890, 10, &left);
  // With this setting the press arrives as "down" instead of "dbl", so the control can be dragged
  // or held from the second press of a quick pair.
  EXPECT_EQ(bound->mLog, "down ");
  EXPECT_EQ(graphics->CapturedControl(), boundIdx);
  EXPECT_TRUE(plug.mHost.empty()) << "no begin for the press of a double click";
  graphics->OnMouseUp(890, 10, &left);
  EXPECT_TRUE(plug.mHost.empty());
}

TEST_F(Dispatch, DoubleClickRestoresTheValuePushedAtAttachAndPushesIt)
{
  bound->SetValueFromPlug(0.2);  // the first push, as AttachGraphics makes it
  bound->SetValueFromPlug(0.9);
  graphics->OnMouseDblClick(890, 10, &left);
  EXPECT_EQ(bound->GetValue(), 0.2);
  // Reads the parameter as well as the control: a double click that reset only the shown value
  // would leave the sound at the old setting.
  EXPECT_DOUBLE_EQ(plug.GetParam(kSwellParam)->GetNormalized(), 0.2);
}

TEST_F(Dispatch, CommandClickPromptsAndChangesNothing)
{
  const double before = plug.GetParam(kSwellParam)->Value();
  IMouseMod command(true, true);
  graphics->OnMouseDown(890, 10, &command);
  graphics->OnMouseUp(890, 10, &command);
  EXPECT_EQ(plug.GetParam(kSwellParam)->Value(), before);
  // The press still sends its begin and the release its end, so the host sees a closed gesture
  // even though no value moved.
  EXPECT_EQ(plug.mHost, (std::vector<HostEvent>{{HostEvent::kBegin, kSwellParam}, {HostEvent::kEnd, kSwellParam}}));
}

TEST_F(Dispatch, WheelReachesTheControlUnderTheMouse)
{
  bound->SetValueFromPlug(0.5);
  graphics->OnMouseWheel(890, 10, &left, 2);
  EXPECT_NEAR(bound->GetValue(), 0.52, 1e-12);
}

TEST_F(Dispatch, ClosingTheViewEndsAHeldPress)
{
  AUView* view = static_cast<AUView*>(graphics->OpenWindow(nullptr));
  view->MouseDown(890, 10, 0, 1);
  // No mouse-up follows the press, so Close has to deliver the release itself. Otherwise the host
  // would wait for an end that never comes and the capture would outlive the view.
  view->Close();
  EXPECT_EQ(bound->mLog, "down up ");
  EXPECT_EQ(graphics->CapturedControl(), -1);
  EXPECT_EQ(plug.mHost.back(), (HostEvent{HostEvent::kEnd, kSwellParam}));
}

// ---- images ------------------------------------------------------------------------------------------

TEST(Images, AMissingImageIsEmptyDrawsNothingAndIsNeverHit)
{
  IGraphicsMac graphics(nullptr, 100, 100);
  graphics.SetBundleID("org.example.no-such-bundle");
  IBitmap missing = graphics.LoadIBitmap(9001, "img/none.png", 2);
  EXPECT_EQ(missing.mData, nullptr);
  EXPECT_EQ(missing.W, 0);
  EXPECT_EQ(missing.N, 2) << "the caller's frame count is kept";
  EXPECT_NE(graphics.MissingImages().find("img/none.png"), std::string::npos) << graphics.MissingImages();
  IBitmapControl control(nullptr, 10, 10, -1, &missing);
  EXPECT_FALSE(control.Draw(&graphics));
  // The control takes its size from the image, and a width of 0 makes a rectangle that holds no
  // point, not even its own corner (10,10), and adds nothing to a redraw area.
  graphics.AttachControl(new IBitmapControl(nullptr, 10, 10, -1, &missing));
  EXPECT_EQ(graphics.FindControl(10, 10), -1);
  EXPECT_FALSE(graphics.Tick()) << "a control without area makes no redraw";
}

TEST(Images, TheCacheIsSafeFromSeveralThreads)
{
  std::vector<std::thread> threads;
  // Each thread writes its own element of a vector that never grows meanwhile, and the results are
  // read only after the joins, so no lock is needed here.
  std::vector<void*> data(4);
  for (int t = 0; t < 4; ++t)
    threads.emplace_back([t, &data] {
      // Every thread has its own graphics object, which leaves the image cache as the thing they
      // share.
      IGraphicsMac graphics(nullptr, 10, 10);
      graphics.SetBundleID(kBundleID);
      data[t] = graphics.LoadIBitmap(100, "img/bg.png").mData;
    });
  for (auto& thread : threads) thread.join();
  for (int t = 1; t < 4; ++t) EXPECT_EQ(data[t], data[0]) << "one decode, shared";
}

// ---- text --------------------------------------------------------------------------------------------

// Where the ink of a text lies in the frame: its columns and rows, or an empty box.
IRECT InkOf(IGraphicsMac& graphics)
{
  const AUViewFrame frame = graphics.GetFrame();
  IRECT ink;
  for (int y = 0; y < frame.height; ++y)
    for (int x = 0; x < frame.width; ++x)
    {
      const uint32_t p = reinterpret_cast<const uint32_t*>(frame.pixels + y * frame.stride)[x];
      // The mask drops the top byte and keeps the three colour bytes, so black counts as no ink
      // whatever its alpha.
      if ((p & 0xFFFFFFu) == 0) continue;  // the frame starts black
      // Each inked pixel joins as a rectangle of one by one. Union leaves out the empty start
      // value, so the box is not dragged to (0,0): pixels (3,4) and (7,5) give (3,4,8,6).
      ink = ink.Union(IRECT(x, y, x + 1, y + 1));
    }
  return ink;
}

TEST(Text, AlignedInTheBoxWithItsLineTopBelowTheTop)
{
  const IColor white(255, 255, 255, 255);
  struct Case
  {
    IText::EAlign align;
    int size;
  } cases[] = {{IText::kAlignNear, 17}, {IText::kAlignCenter, 16}, {IText::kAlignFar, 17}, {IText::kAlignFar, 12}};
  for (const Case& c : cases)
  {
    IGraphicsMac graphics(nullptr, 200, 60);
    IText style(c.size, &white, nullptr, IText::kStyleNormal, c.align);
    IRECT box(40, 10, 160, 50);
    char text[] = "Any 16";
    EXPECT_TRUE(graphics.DrawIText(&style, text, &box));
    const IRECT ink = InkOf(graphics);
    // Sizes 17 and 16 both come to 12 points, and 12 comes to 9. The line then starts 12 / 4 + 6 =
    // 9 rows or 9 / 4 + 6 = 8 rows below the box's top, as the division drops the remainder.
    const int points = static_cast<int>(0.75 * c.size);
    SCOPED_TRACE(c.size);
    ASSERT_FALSE(ink.Empty());
    EXPECT_GE(ink.T, box.T + points / 4 + 6) << "nothing above the line's top";
    EXPECT_LT(ink.T, box.T + points / 4 + 6 + points) << "the capitals start within the line";
    const int left = ink.L - box.L, right = box.R - ink.R;
    const int offCentre = std::abs(left - right);
    // Near and far text may stand 2 pixels off its edge, as a glyph's ink need not fill its
    // advance width. For centred text the two margins may differ by 2.
    EXPECT_LE(c.align == IText::kAlignNear ? left : c.align == IText::kAlignFar ? right : offCentre, 2);
  }
}

TEST(Text, ClippedToTheRectanglesColumnsButNotToItsHeight)
{
  const IColor white(255, 255, 255, 255);
  struct Case
  {
    IText::EAlign align;
    IRECT box;
    const char* text;
  } cases[] = {
      {IText::kAlignNear, IRECT(40, 10, 70, 50), "WWWWWWWW"},  // far wider than its box
      {IText::kAlignFar, IRECT(120, 10, 150, 50), "WWWWWWWW"},
      {IText::kAlignCenter, IRECT(80, 10, 110, 50), "WWWWWWWW"},
      {IText::kAlignFar, IRECT(40, 10, 160, 20), "Any"},  // its line reaches below the box
  };
  for (const Case& c : cases)
  {
    SCOPED_TRACE(c.text);
    IGraphicsMac graphics(nullptr, 200, 60);
    IText style(17, &white, nullptr, IText::kStyleNormal, c.align);
    IRECT box = c.box;
    // DrawIText takes writable characters, so the literal is copied into a string first.
    std::string text = c.text;
    EXPECT_TRUE(graphics.DrawIText(&style, text.data(), &box));
    const IRECT ink = InkOf(graphics);
    ASSERT_FALSE(ink.Empty());
    EXPECT_GE(ink.L, box.L);
    EXPECT_LE(ink.R, box.R);
    if (text == "Any")
    {
      // The line starts 9 rows below the box's top and the ink must reach 13 rows further: to 10 +
      // 9 + 13 = 32, although this box ends at row 20.
      EXPECT_GE(ink.B, box.T + 9 + 13) << "the descender of the y is drawn whole";
    }
  }
}

TEST(Text, WithoutARasterOrTextNothingIsDrawn)
{
  // The base class has no frame to draw into and answers false even for a valid text; the second
  // object has one and must refuse the null text instead of reading it.
  IGraphics plain(nullptr, 10, 10);
  IText style;
  IRECT box(0, 0, 10, 10);
  char text[] = "x";
  EXPECT_FALSE(plain.DrawIText(&style, text, &box));
  IGraphicsMac graphics(nullptr, 10, 10);
  EXPECT_FALSE(graphics.DrawIText(&style, nullptr, &box));
}

}  // namespace
