// What the panel draws, pixel by pixel where it says something: the background image shows
// wherever no control draws, each page state of the transition table draws its layer and
// nothing outside it, and a page that is hidden again leaves no pixel behind. Drawn by ticks,
// as the view's timer draws, so only the dirty areas are redrawn between states.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "host/PanelView.h"
#include "tests/PanelTestKit.h"

namespace
{
using panel_test::PanelOrvax;

struct Snapshot
{
  int width = 0, height = 0;
  std::vector<uint32_t> pixels;
  uint32_t At(int x, int y) const { return pixels[static_cast<size_t>(y) * width + x]; }
};

Snapshot Take(PanelOrvax& plug)
{
  plug.Gui()->Tick();
  const AUViewFrame frame = plug.Gui()->GetFrame();
  Snapshot shot;
  shot.width = frame.width;
  shot.height = frame.height;
  for (int y = 0; y < frame.height; ++y)
    for (int x = 0; x < frame.width; ++x) shot.pixels.push_back(orvhost::FramePixel(frame, x, y));
  return shot;
}

// Whether a visible control from the range draws over (x, y).
bool CoveredBy(PanelOrvax& plug, int first, int last, int x, int y)
{
  for (int i = first; i <= last; ++i)
  {
    IControl* control = plug.Ctrl(i);
    if (!control->IsHidden() && control->GetRECT()->Contains(x, y)) return true;
  }
  return false;
}

// Pixels that differ between two snapshots, counted inside and outside a test of the point.
template <class Inside>
void CountDifferences(const Snapshot& a, const Snapshot& b, Inside inside, int* in, int* out)
{
  *in = *out = 0;
  for (int y = 0; y < a.height; ++y)
    for (int x = 0; x < a.width; ++x)
      if (a.At(x, y) != b.At(x, y)) ++*(inside(x, y) ? in : out);
}

TEST(PanelPixels, TheBackgroundShowsWhereverNoControlDraws)
{
  PanelOrvax plug;
  const Snapshot shot = Take(plug);
  orvhost::PngImage background;
  std::string error;
  ASSERT_TRUE(orvhost::ReadPng(std::string(ORVAX_BUNDLE_DIR) + "/Contents/Resources/bg.png", &background, &error))
      << error;
  ASSERT_EQ(background.width, shot.width);
  ASSERT_EQ(background.height, shot.height);
  long compared = 0, differing = 0;
  for (int y = 0; y < shot.height; ++y)
    for (int x = 0; x < shot.width; ++x)
    {
      if (CoveredBy(plug, 1, kAboutBoxCtrl, x, y)) continue;
      ++compared;
      differing += shot.At(x, y) != (background.At(x, y) | 0xFF000000u);
    }
  EXPECT_GT(compared, shot.width * shot.height / 2);
  EXPECT_EQ(differing, 0);
}

TEST(PanelPixels, EachPageStateDrawsItsLayerAndNothingElse)
{
  PanelOrvax plug;
  const Snapshot main = Take(plug);
  // The settings button (12) shows whether the page is open, also under the about box.
  auto insideSettings = [&plug](int x, int y) {
    return plug.Ctrl(kSettingsPanelCtrl)->GetRECT()->Contains(x, y) ||
           plug.Ctrl(kSettingsToggleCtrl)->GetRECT()->Contains(x, y);
  };
  auto insideAbout = [&plug](int x, int y) {
    return plug.Ctrl(kAboutBoxCtrl)->GetRECT()->Contains(x, y) ||
           plug.Ctrl(kSettingsToggleCtrl)->GetRECT()->Contains(x, y);
  };
  struct Step
  {
    const char* state;
    void (Orvax::*op)(bool);
    bool hide;
    bool aboutLayer;  // which layer the state shows over the main page
  } steps[] = {
      {"settings page", &Orvax::HideSettings, false, false},
      {"about box over the settings page", &Orvax::HideAbout, false, true},
      {"settings page again", &Orvax::HideAbout, true, false},
      {"main page", &Orvax::HideSettings, true, false},
      {"about box over the main page", &Orvax::HideAbout, false, true},
  };
  for (const Step& step : steps)
  {
    (plug.*step.op)(step.hide);
    const Snapshot shot = Take(plug);
    SCOPED_TRACE(step.state);
    int in = 0, out = 0;
    if (step.op == &Orvax::HideSettings && step.hide)
    {
      CountDifferences(main, shot, insideSettings, &in, &out);
      EXPECT_EQ(in + out, 0) << "the hidden page left pixels behind";
      continue;
    }
    if (step.aboutLayer)
      CountDifferences(main, shot, insideAbout, &in, &out);
    else
      CountDifferences(main, shot, insideSettings, &in, &out);
    EXPECT_GT(in, 1000) << "the layer is drawn";
    EXPECT_EQ(out, 0) << "nothing changes outside the layer";
  }
  plug.HideAbout(true);
  const Snapshot back = Take(plug);
  int in = 0, out = 0;
  CountDifferences(main, back, insideAbout, &in, &out);
  EXPECT_EQ(in + out, 0) << "the main page again, as it was drawn first";
}

// Drawing tick by tick gives the same frame as drawing everything at once.
TEST(PanelPixels, TicksAfterHostChangesDrawTheSameFrameAsAFullRedraw)
{
  PanelOrvax plug;
  Take(plug);
  plug.HideSettings(false);
  Take(plug);
  plug.GetGUI()->SetParameterFromPlug(kVibratoParam, 1.0, true);
  plug.GetGUI()->SetParameterFromPlug(kSwellParam, 0.25, true);
  plug.GetGUI()->SetParameterFromPlug(kTuneCParam + 3, 0.8, true);
  const Snapshot ticked = Take(plug);
  plug.GetGUI()->SetAllControlsDirty();
  const Snapshot full = Take(plug);
  int in = 0, out = 0;
  CountDifferences(
      ticked, full, [](int, int) { return true; }, &in, &out);
  EXPECT_EQ(in, 0);
}

// A readout that changes and is drawn by the next tick gives the frame a fresh panel draws in
// the same state at once: no glyph of the old text, a descender included, stays behind.
TEST(PanelPixels, ReadoutChangesDrawTheFrameOfAFreshPanel)
{
  struct Change
  {
    const char* what;
    int paramIdx;
    double from, to;  // real values, as a host sets them
  } changes[] = {
      {"channel Any to 1", kChannelParam, 0, 1},          {"channel Any to 16", kChannelParam, 0, 16},
      {"channel 16 to Any", kChannelParam, 16, 0},        {"attack to 50", kAttackParam, 11, 50},
      {"E tuned down 50 cents", kTuneCParam + 4, 0, -50}, {"speed to its top", kSpeedParam, 5.15, 8.7},
  };
  for (const Change& change : changes)
  {
    SCOPED_TRACE(change.what);
    PanelOrvax ticked;
    ticked.GetGUI()->SetParameterFromPlug(change.paramIdx, change.from, false);
    ticked.HideSettings(false);
    Take(ticked);
    Take(ticked);  // the redraw the page's controls asked for when they were shown
    ticked.GetGUI()->SetParameterFromPlug(change.paramIdx, change.to, false);
    const Snapshot after = Take(ticked);

    PanelOrvax fresh;
    fresh.GetGUI()->SetParameterFromPlug(change.paramIdx, change.to, false);
    fresh.HideSettings(false);
    const Snapshot drawn = Take(fresh);
    int in = 0, out = 0;
    CountDifferences(
        after, drawn, [](int, int) { return true; }, &in, &out);
    EXPECT_EQ(in, 0);
  }
}

}  // namespace
