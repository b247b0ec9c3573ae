// The settings page's sliders: geometry and snapping, the press on and off the handle, the fine
// drag, the wheel, every readout and when it is formatted, the channel slider's positions and
// its private parameter copy, the value prompt, the learn report, and the guards against a
// handle as wide as the track and a readout longer than its buffer.
#include "panel/Sliders.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "tests/PanelControlKit.h"

namespace
{

using panel_test::HostEvent;
using panel_test::Mouse;
using panel_test::PanelOrvax;
using panel_test::RecordingGraphics;

constexpr int kSpeedCtrl = 40, kDepthCtrl = 41, kVolumeCtrl = 42, kSwellCtrl = 43, kAttackCtrl = 44, kReleaseCtrl = 45;
constexpr int kTuneCCtrl = 28;
constexpr int kChannelCtrl = kMidiChCtrl;
constexpr int kRightX = 609;

// The handle image's size, as the panel loaded it.
struct Handle
{
  int w, h;
};
Handle HandleOf(PanelOrvax& plug)
{
  const IBitmap slider = plug.GetGUI()->LoadIBitmap(115, "img/slider.png", 1);
  return {slider.W, slider.FrameHeight()};
}

// A panel with the settings page open, whose sliders take the mouse.
struct SettingsPanel
{
  SettingsPanel() { plug.HideSettings(false); }
  IControl* Ctrl(int index) { return plug.Ctrl(index); }
  ISliderControl* Slider(int index) { return dynamic_cast<ISliderControl*>(plug.Ctrl(index)); }
  // The x on the track that puts the handle's centre at value v.
  int XFor(int index, double v)
  {
    const Handle hd = HandleOf(plug);
    return Ctrl(index)->GetRECT()->L + hd.w / 2 + static_cast<int>(std::lround(v * (132 - hd.w)));
  }
  int YOf(int index) { return Ctrl(index)->GetTargetRECT()->T + 3; }
  int Changes(int paramIdx) const
  {
    int n = 0;
    for (const HostEvent& e : plug.mHost) n += e.kind == HostEvent::kChange && e.paramIdx == paramIdx;
    return n;
  }

  PanelOrvax plug;
  Mouse mouse{plug.GetGUI()};
};

// The readout a slider's Draw shows for a value pushed from the plug-in.
std::string Readout(PanelOrvax& plug, int index, double value)
{
  plug.Ctrl(index)->SetValueFromPlug(value);
  RecordingGraphics g(&plug);
  plug.Ctrl(index)->Draw(&g);
  return g.mTexts.empty() ? std::string("(none)") : g.mTexts.back().text;
}

}  // namespace

TEST(Sliders, NineteenSlidersOfTheirClassesWithTheirRectangles)
{
  PanelOrvax plug;
  const Handle hd = HandleOf(plug);
  struct Row
  {
    int index, x, y;
  };
  std::vector<Row> rows;
  for (int k = 0; k < 12; ++k) rows.push_back({kTuneCCtrl + k, 364, 68 + 20 * k});
  for (auto [index, y] :
       std::vector<std::pair<int, int>>{{40, 68}, {41, 88}, {42, 141}, {44, 214}, {45, 234}, {46, 288}})
    rows.push_back({index, kRightX, y});
  for (const Row& r : rows)
  {
    SCOPED_TRACE("control " + std::to_string(r.index));
    ASSERT_NE(dynamic_cast<ISliderControl*>(plug.Ctrl(r.index)), nullptr);
    EXPECT_EQ(*plug.Ctrl(r.index)->GetRECT(), IRECT(r.x, r.y - 2, r.x + 165, r.y + hd.h + 2));
    EXPECT_EQ(*plug.Ctrl(r.index)->GetTargetRECT(), IRECT(r.x, r.y, r.x + 132, r.y + hd.h));
  }
  for (int k = 0; k < 12; ++k) EXPECT_NE(dynamic_cast<ITuningControl*>(plug.Ctrl(kTuneCCtrl + k)), nullptr);
  EXPECT_NE(dynamic_cast<IVolumeControl*>(plug.Ctrl(kVolumeCtrl)), nullptr);
  EXPECT_NE(dynamic_cast<IMidiChControl*>(plug.Ctrl(kMidiChCtrl)), nullptr);
  auto* swell = dynamic_cast<ISwellControl*>(plug.Ctrl(kSwellCtrl));
  ASSERT_NE(swell, nullptr);
  EXPECT_EQ(*swell->GetRECT(), IRECT(kRightX, 161, kRightX + 132, 161 + hd.h));
  EXPECT_EQ(*swell->GetTargetRECT(), *swell->GetRECT());
}

// At 0 the handle touches the track's left end, at 1 its right edge is the track's right end;
// the handle is drawn there, then the readout right-aligned in its box, light grey at size 17.
TEST(Sliders, HandleAndReadoutAreDrawnWhereTheGeometrySays)
{
  PanelOrvax plug;
  const Handle hd = HandleOf(plug);
  ISliderControl* speed = dynamic_cast<ISliderControl*>(plug.Ctrl(kSpeedCtrl));
  const int travel = 132 - hd.w;
  for (double v : {0.0, 0.25, 0.5, 0.999, 1.0})
  {
    speed->SetValueFromPlug(v);
    const int d = static_cast<int>(v * travel);
    EXPECT_EQ(speed->GetHandleRECT(-1.0), IRECT(kRightX + d, 68, kRightX + hd.w + d, 68 + hd.h)) << v;
    EXPECT_EQ(speed->GetHandleRECT(0.0), IRECT(kRightX, 68, kRightX + hd.w, 68 + hd.h));
  }
  EXPECT_EQ(speed->GetHandleRECT(1.0).R, kRightX + 132);

  RecordingGraphics g(&plug);
  speed->SetValueFromPlug(0.5);
  EXPECT_TRUE(speed->Draw(&g));
  ASSERT_EQ(g.mBlits.size(), 1u);
  EXPECT_EQ(g.mBlits[0].dest, speed->GetHandleRECT(-1.0));
  EXPECT_EQ(g.mBlits[0].srcY, 0);
  ASSERT_EQ(g.mTexts.size(), 1u);
  EXPECT_EQ(g.mTexts[0].dest, IRECT(kRightX + 132, 69, kRightX + 165, 68 + hd.h + 2));
  const IText& style = g.mTexts[0].style;
  EXPECT_EQ(style.mSize, 17);
  EXPECT_EQ(style.mColor.A, 255);
  EXPECT_EQ(style.mColor.R, 160);
  EXPECT_EQ(style.mColor.G, 160);
  EXPECT_EQ(style.mColor.B, 160);
  EXPECT_EQ(style.mAlign, IText::kAlignFar);
  EXPECT_EQ(style.mStyle, IText::kStyleNormal);
  EXPECT_STREQ(style.mFont, "");

  // No handle drawn, no readout.
  g.mBitmapsDraw = false;
  g.mTexts.clear();
  EXPECT_FALSE(speed->Draw(&g));
  EXPECT_TRUE(g.mTexts.empty());

  // The swell slider draws its handle and nothing else.
  g.mBitmapsDraw = true;
  g.mBlits.clear();
  plug.Ctrl(kSwellCtrl)->Draw(&g);
  EXPECT_EQ(g.mBlits.size(), 1u);
  EXPECT_TRUE(g.mTexts.empty());
}

// Every readout of the table, from the value the control holds.
TEST(Sliders, EveryReadout)
{
  struct Case
  {
    int index;
    double value;
    const char* text;
  };
  const Case cases[] = {
      {kTuneCCtrl, 0.5, "0.0"},    {kTuneCCtrl, 0.5004, "+0.0"},     {kTuneCCtrl, 0.4996, "-0.0"},
      {kTuneCCtrl, 1.0, "+50.0"},  {kTuneCCtrl, 0.0, "-50.0"},       {kTuneCCtrl + 11, 0.625, "+12.5"},
      {kVolumeCtrl, 0.6, "0.0"},   {kVolumeCtrl, 0.5, "-6.0"},       {kVolumeCtrl, 1.0, "+24.0"},
      {kVolumeCtrl, 0.0, "-36.0"}, {kVolumeCtrl, 0.6000001, "+0.0"}, {kSpeedCtrl, 0.0, "5.15"},
      {kSpeedCtrl, 1.0, "8.70"},   {kDepthCtrl, 0.0, "7.90"},        {kDepthCtrl, 1.0, "35.00"},
      {kAttackCtrl, 0.0, "0.00"},  {kAttackCtrl, 1.0, "50.00"},      {kAttackCtrl, 0.22, "11.00"},
      {kReleaseCtrl, 0.0, "0.00"}, {kReleaseCtrl, 1.0, "50.00"},     {kMidiChCtrl, 0.0, "Any"},
      {kMidiChCtrl, 0.0625, "1"},  {kMidiChCtrl, 0.3125, "5"},       {kMidiChCtrl, 1.0, "16"},
  };
  PanelOrvax plug;
  for (const Case& c : cases)
    EXPECT_EQ(Readout(plug, c.index, c.value), c.text) << "control " << c.index << " value " << c.value;
}

// The readout is formatted at the first draw whatever the value, then only by a draw that
// finds the value changed since it was last formatted.
TEST(Sliders, TheReadoutIsFormattedOnlyWhenTheValueChanged)
{
  struct CountingTuning : ITuningControl
  {
    using ITuningControl::ITuningControl;
    void UpdateText() override
    {
      ++formats;
      ITuningControl::UpdateText();
    }
    int formats = 0;
  };
  PanelOrvax plug;
  IBitmap handle = plug.GetGUI()->LoadIBitmap(115, "img/slider.png", 1);
  CountingTuning slider(&plug, 364, 68, kTuneCParam, &handle);
  RecordingGraphics g(&plug);
  slider.Draw(&g);
  EXPECT_EQ(slider.formats, 1) << "value 0, first draw";
  slider.Draw(&g);
  EXPECT_EQ(slider.formats, 1);
  slider.SetValueFromPlug(0.7);
  slider.SetValueFromPlug(0.0);  // changed and changed back between two draws
  slider.Draw(&g);
  EXPECT_EQ(slider.formats, 1);
  EXPECT_EQ(g.mTexts.back().text, "-50.0");
  slider.SetValueFromPlug(0.75);
  slider.Draw(&g);
  slider.Draw(&g);
  EXPECT_EQ(slider.formats, 2);
  EXPECT_EQ(g.mTexts.back().text, "+25.0");
}

// The readout is written with a bounded call: a shown value too long for the 8 bytes is cut,
// never written past them. The range-less form, which the subclasses use, keeps the whole
// normalised range as its shown range.
TEST(Sliders, ReadoutsStayInsideTheirBufferAndTheRangelessFormIsDefined)
{
  PanelOrvax plug;
  IBitmap handle = plug.GetGUI()->LoadIBitmap(115, "img/slider.png", 1);
  ISliderControl huge(&plug, 609, 68, kSpeedParam, -1e12, 1e12, &handle);
  RecordingGraphics g(&plug);
  for (auto [value, text] : std::vector<std::pair<double, const char*>>{{1.0, "1000000"}, {0.0, "-100000"}})
  {
    huge.SetValueFromPlug(value);
    huge.Draw(&g);
    EXPECT_EQ(g.mTexts.back().text, text);
    EXPECT_EQ(std::string(huge.GetText()).size(), 7u);
  }
  ISliderControl plain(&plug, 609, 68, kSpeedParam, &handle);
  plain.SetValueFromPlug(0.25);
  plain.Draw(&g);
  EXPECT_EQ(g.mTexts.back().text, "0.25");
}

// The value from the mouse puts the handle's centre under it, limited to 0..1 only by SetDirty.
TEST(Sliders, APressOffTheHandleSnapsItUnderTheMouse)
{
  SettingsPanel p;
  const Handle hd = HandleOf(p.plug);
  const int y = p.YOf(kSpeedCtrl);
  struct Case
  {
    int dx;  // from the track's left end
    double value;
  };
  const int travel = 132 - hd.w;
  const Case cases[] = {
      {hd.w / 2, 0.0}, {hd.w / 2 + travel, 1.0}, {hd.w / 2 + 30, 30.0 / travel}, {0, 0.0},  // computed value below 0
      {131, 1.0},                                                                           // computed value above 1
  };
  for (const Case& c : cases)
  {
    p.plug.GetGUI()->SetParameterFromPlug(kSpeedParam, c.value < 0.5 ? 1.0 : 0.0, true);  // handle far away
    p.mouse.Press(kRightX + c.dx, y);
    p.mouse.Release(kRightX + c.dx, y);
    EXPECT_DOUBLE_EQ(p.Ctrl(kSpeedCtrl)->GetValue(), c.value) << "dx " << c.dx;
    EXPECT_NEAR(p.plug.GetParam(kSpeedParam)->GetNormalized(), c.value, kNormalizedRoundTrip);
    // Drawn again from that value, the handle sits centred on the mouse.
    const IRECT h = p.Slider(kSpeedCtrl)->GetHandleRECT(-1.0);
    if (c.dx >= hd.w / 2 && c.dx <= hd.w / 2 + travel)
    {
      EXPECT_EQ(h.L + hd.w / 2, kRightX + c.dx);
    }
  }
}

// A press on the handle changes nothing, except on the channel and swell sliders, which
// re-centre the handle on the mouse.
TEST(Sliders, APressOnTheHandleChangesNothingExceptOnChannelAndSwell)
{
  struct Case
  {
    int index, paramIdx;
    double start;
    bool snaps;
  };
  const Case cases[] = {
      {kSpeedCtrl, kSpeedParam, 0.5, false},   {kDepthCtrl, kDepthParam, 0.5, false},
      {kVolumeCtrl, kVolumeParam, 0.5, false}, {kTuneCCtrl + 3, kTuneCParam + 3, 0.5, false},
      {kAttackCtrl, kAttackParam, 0.5, false}, {kReleaseCtrl, kReleaseParam, 0.5, false},
      {kMidiChCtrl, kChannelParam, 0.5, true}, {kSwellCtrl, kSwellParam, 0.5, true},
  };
  for (const Case& c : cases)
  {
    SCOPED_TRACE("control " + std::to_string(c.index));
    SettingsPanel p;
    p.plug.GetGUI()->SetParameterFromPlug(c.paramIdx, c.start, true);
    p.plug.mHost.clear();
    const Handle hd = HandleOf(p.plug);
    const int handleL = p.Ctrl(c.index)->GetRECT()->L + static_cast<int>(c.start * (132 - hd.w));
    const int x = handleL + hd.w - 1;  // the handle's last column: 5 pixels right of its centre
    p.mouse.Press(x, p.YOf(c.index));
    if (!c.snaps)
    {
      EXPECT_EQ(p.Ctrl(c.index)->GetValue(), c.start);
      EXPECT_EQ(p.Changes(c.paramIdx), 0);
      // A following drag without modifiers snaps the handle under the mouse.
      p.mouse.Drag(x + 1, p.YOf(c.index));
      EXPECT_GT(p.Ctrl(c.index)->GetValue(), c.start);
    }
    else
    {
      EXPECT_EQ(p.Changes(c.paramIdx), 1);
      const double snapped = (x - p.Ctrl(c.index)->GetRECT()->L - hd.w / 2) / double(132 - hd.w);
      if (c.index == kSwellCtrl)
        EXPECT_DOUBLE_EQ(p.Ctrl(c.index)->GetValue(), snapped);
      else
        EXPECT_EQ(p.Ctrl(c.index)->GetValue(), std::floor((snapped - 0.03125) * 16.0 + 1.0) * 0.0625);
    }
  }
}

// With Control or Shift held a drag moves a thousandth per pixel wherever the mouse is;
// without them the next movement snaps the handle under the mouse. The channel and swell
// sliders have no fine mode.
TEST(Sliders, FineDragWithControlOrShift)
{
  for (IMouseMod fine : {panel_test::Control(), panel_test::Shift()})
  {
    SettingsPanel p;
    p.plug.GetGUI()->SetParameterFromPlug(kDepthParam, 0.5, true);
    const int y = p.YOf(kDepthCtrl);
    const int x = p.XFor(kDepthCtrl, 0.5);
    p.mouse.Press(x, y, fine);
    p.mouse.Drag(x + 10, y + 40, fine);  // far below the track: only dX counts
    EXPECT_DOUBLE_EQ(p.Ctrl(kDepthCtrl)->GetValue(), 0.51);
    p.mouse.Drag(x + 8, y + 40, fine);
    EXPECT_DOUBLE_EQ(p.Ctrl(kDepthCtrl)->GetValue(), 0.508);
    p.mouse.Drag(x + 60, y);  // the key let go
    EXPECT_DOUBLE_EQ(p.Ctrl(kDepthCtrl)->GetValue(), (x + 60 - kRightX - HandleOf(p.plug).w / 2) / 120.0);
    p.mouse.Release(x + 60, y);
  }
  for (int index : {kChannelCtrl, kSwellCtrl})
  {
    SettingsPanel p;
    const int y = p.YOf(index);
    p.mouse.Press(p.XFor(index, 0.5), y);
    p.mouse.Drag(p.XFor(index, 0.75), y, panel_test::Control());
    EXPECT_DOUBLE_EQ(p.Ctrl(index)->GetValue(), 0.75) << "control " << index << " snaps";
  }
}

// Wheel: the inherited step of a hundredth (a thousandth with Control or Shift); on the channel
// slider one channel per notch whatever the modifiers, held at the ends.
TEST(Sliders, WheelSteps)
{
  struct Case
  {
    int index;
    double start;
    int d;
    IMouseMod mod;
    double end;
  };
  const Case cases[] = {
      {kSpeedCtrl, 0.5, 1, panel_test::Left(), 0.51},     {kSpeedCtrl, 0.5, -3, panel_test::Left(), 0.47},
      {kSpeedCtrl, 0.5, 2, panel_test::Control(), 0.502}, {kSwellCtrl, 0.5, 1, panel_test::Shift(), 0.501},
      {kSwellCtrl, 1.0, 4, panel_test::Left(), 1.0},      {kMidiChCtrl, 0.0, 1, panel_test::Left(), 0.0625},
      {kMidiChCtrl, 0.0, -1, panel_test::Left(), 0.0},    {kMidiChCtrl, 1.0, 1, panel_test::Left(), 1.0},
      {kMidiChCtrl, 0.0, 3, panel_test::Left(), 0.1875},  {kMidiChCtrl, 0.5, -2, panel_test::Control(), 0.375},
  };
  for (const Case& c : cases)
  {
    SettingsPanel p;
    p.Ctrl(c.index)->SetValueFromPlug(c.start);
    p.mouse.Wheel(p.XFor(c.index, 0.2), p.YOf(c.index), c.d, c.mod);
    EXPECT_DOUBLE_EQ(p.Ctrl(c.index)->GetValue(), c.end)
        << "control " << c.index << " from " << c.start << " by " << c.d;
  }
}

// The channel slider keeps one of 17 positions, the nearest sixteenth (halfway goes up), and
// its private parameter copy at the same value; the copy was taken before the panel gave the
// parameter its display text "Any".
TEST(Sliders, ChannelPositionsAndThePrivateCopy)
{
  struct Case
  {
    double value, position;
    int channel;
  };
  const Case cases[] = {
      {0.03, 0.0, 0}, {0.03125, 0.0625, 1}, {0.96874, 0.9375, 15}, {0.96875, 1.0, 16},  {-0.4, 0.0, 0},
      {1.7, 1.0, 16}, {0.5, 0.5, 8},        {0.09375, 0.125, 2},   {0.0937, 0.0625, 1},
  };
  PanelOrvax plug;
  auto* channel = dynamic_cast<IMidiChControl*>(plug.Ctrl(kMidiChCtrl));
  ASSERT_NE(channel, nullptr);
  for (const Case& c : cases)
  {
    channel->SetValueFromPlug(c.value);
    EXPECT_EQ(channel->GetValue(), c.position) << c.value;
    EXPECT_EQ(channel->GetChannelParam().Int(), c.channel) << c.value;
    EXPECT_EQ(plug.Value(kChannelParam), 0.0) << "a value from the plug-in pushes nothing";
  }
  EXPECT_EQ(channel->GetChannelParam().GetDisplayText(0), nullptr);
  EXPECT_STREQ(plug.GetParam(kChannelParam)->GetDisplayText(0), "Any");

  // Pushed by the mouse: the parameter takes the channel.
  plug.HideSettings(false);
  Mouse mouse{plug.GetGUI()};
  const int x = kRightX + HandleOf(plug).w / 2 + static_cast<int>(0.3125 * (132 - HandleOf(plug).w));
  mouse.Press(x, 291);
  EXPECT_EQ(plug.Value(kChannelParam), 5.0);
  EXPECT_EQ(plug.mMidiCh, 4);
}

// A double click returns to the value the parameter had when the panel was attached; on the
// channel slider the result is quantised and pushed like any other change.
TEST(Sliders, DoubleClickReturnsToTheValueAtAttach)
{
  SettingsPanel p;
  p.plug.GetGUI()->SetParameterFromPlug(kAttackParam, 0.9, true);
  p.mouse.DblClick(p.XFor(kAttackCtrl, 0.3), p.YOf(kAttackCtrl));
  EXPECT_DOUBLE_EQ(p.plug.Value(kAttackParam), 11.0);
  p.plug.GetGUI()->SetParameterFromPlug(kChannelParam, 0.75, true);
  p.mouse.DblClick(p.XFor(kMidiChCtrl, 0.3), p.YOf(kMidiChCtrl));
  EXPECT_EQ(p.Ctrl(kMidiChCtrl)->GetValue(), 0.0);
  EXPECT_EQ(p.Changes(kChannelParam), 1);
}

// A Command-click prompts with the drawing rectangle on the handle and the bound parameter
// (the channel slider: its private copy), shows nothing on this platform, and changes no value;
// the rectangle is restored.
TEST(Sliders, CommandClickPromptsOverTheHandleAndChangesNothing)
{
  for (int index : {kSpeedCtrl, kTuneCCtrl, kVolumeCtrl, kChannelCtrl, kSwellCtrl})
  {
    SCOPED_TRACE("control " + std::to_string(index));
    panel_test::SwappableOrvax plug;
    RecordingGraphics watch(&plug);
    IControl* slider = plug.Ctrl(index);
    slider->SetValueFromPlug(0.25);
    const IRECT home = *slider->GetRECT();
    IMouseMod command = panel_test::Command();
    IGraphics* panel = plug.SwapGUI(&watch);
    slider->OnMouseDown(home.L + 100, home.T + 5, &command);
    plug.SwapGUI(panel);
    ASSERT_EQ(watch.mPrompts.size(), 1u);
    if (auto* channel = dynamic_cast<IMidiChControl*>(slider))
      EXPECT_EQ(watch.mPrompts[0].param, &channel->GetChannelParam());
    else
      EXPECT_EQ(watch.mPrompts[0].param, plug.GetParam(slider->ParamIdx()));
    if (ISliderControl* s = dynamic_cast<ISliderControl*>(slider))
      EXPECT_EQ(watch.mPrompts[0].rect, s->GetHandleRECT(-1.0));
    else
      EXPECT_EQ(watch.mPrompts[0].rect, home) << "the swell slider prompts over its whole rectangle";
    EXPECT_EQ(*slider->GetRECT(), home);
    EXPECT_EQ(slider->GetValue(), 0.25);
    EXPECT_TRUE(plug.mHost.empty());
  }
}

// Every visible slider that the search finds reports its parameter to the learn display; the
// readout box lies outside the hit rectangle, and a hidden slider reports nothing.
TEST(Sliders, TheSearchReportsTheSliderToTheLearnDisplay)
{
  SettingsPanel p;
  panel_test::LearnProbe* probe = panel_test::InsertLearnProbe(p.plug);
  std::vector<double> expected;
  for (int index = kTuneCCtrl; index <= kMidiChCtrl; ++index)
  {
    p.mouse.Press(p.XFor(index, 0.5), p.YOf(index));
    p.mouse.Release(p.XFor(index, 0.5), p.YOf(index));
    expected.push_back(p.Ctrl(index)->ParamIdx());
  }
  EXPECT_EQ(probe->mReports, expected);
  probe->mReports.clear();
  p.mouse.Press(kRightX + 150, p.YOf(kSpeedCtrl));  // the readout box
  EXPECT_TRUE(probe->mReports.empty());
  p.plug.HideSettings(true);
  p.mouse.Press(p.XFor(kSpeedCtrl, 0.5), p.YOf(kSpeedCtrl));
  EXPECT_TRUE(probe->mReports.empty());
}

// A handle as wide as the track, or wider, leaves no travel: the value from the mouse is still
// a number within 0..1, on the sliders and on the swell slider's fader.
TEST(Sliders, AHandleAsWideAsTheTrackDividesByNothing)
{
  PanelOrvax plug;
  for (int width : {132, 140})
  {
    IBitmap wide(nullptr, width, 18, 1);
    ISliderControl slider(&plug, 609, 68, -1, &wide);
    ISwellControl swell(&plug, 609, 161, -1, &wide);
    for (int x : {600, 609, 609 + width / 2, 700, 760})
    {
      slider.SnapToMouse(x, 70);
      swell.SnapToMouse(x, 165);
      for (const IControl* c : {static_cast<IControl*>(&slider), static_cast<IControl*>(&swell)})
      {
        EXPECT_TRUE(std::isfinite(c->GetValue())) << "width " << width << " x " << x;
        EXPECT_GE(c->GetValue(), 0.0);
        EXPECT_LE(c->GetValue(), 1.0);
      }
    }
  }
}
