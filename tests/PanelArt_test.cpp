// The panel art against what the panel does with it: the settings page frames every slider's
// readout where the slider draws its text, with room for every value it can show; the about
// box's hint says what a press does; and the image generator's command line.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <string>

#include "host/PanelView.h"
#include "tests/PanelControlKit.h"
#include "tests/ToolRun.h"
#include "tools/images/Legends.h"

namespace
{
using panel_test::PanelOrvax;
using panel_test::RecordingGraphics;
using panel_test::SwappableOrvax;

constexpr int kFirstSlider = 28;  // controls 28 to 46: the sliders
constexpr int kLastSlider = kMidiChCtrl;
constexpr int kSwellCtrl = 43;
constexpr int kReadoutPad = 2;  // the box's face reaches this far right of the text's rectangle

// The rectangles the sliders draw their readouts into, by control index, as their Draw asks.
std::map<int, IRECT> ReadoutRects()
{
  SwappableOrvax plug;
  RecordingGraphics recording(&plug);
  IGraphics* real = plug.SwapGUI(&recording);
  std::map<int, IRECT> rects;
  for (int i = kFirstSlider; i <= kLastSlider; ++i)
  {
    recording.mTexts.clear();
    real->GetControl(i)->Draw(&recording);
    if (!recording.mTexts.empty()) rects[i] = recording.mTexts.back().dest;
  }
  plug.SwapGUI(real);
  return rects;
}

// The settings page's image in panel coordinates.
struct PageArt
{
  orvhost::PngImage png;
  int x = 0, y = 0;
  uint32_t At(int px, int py) const { return png.At(px - x, py - y) | 0xFF000000u; }
};

PageArt LoadPage(PanelOrvax& plug)
{
  PageArt page;
  std::string error;
  EXPECT_TRUE(orvhost::ReadPng(std::string(ORVAX_BUNDLE_DIR) + "/Contents/Resources/st_bg.png", &page.png, &error))
      << error;
  page.x = plug.Ctrl(kSettingsPanelCtrl)->GetRECT()->L;
  page.y = plug.Ctrl(kSettingsPanelCtrl)->GetRECT()->T;
  return page;
}

int Luma(uint32_t p) { return (299 * ((p >> 16) & 255) + 587 * ((p >> 8) & 255) + 114 * (p & 255)) / 1000; }

// The box's face: the colour just inside the text rectangle's bottom right corner.
uint32_t FaceOf(const PageArt& page, const IRECT& text) { return page.At(text.R - 1, text.B - 1); }

TEST(ReadoutBoxes, EveryReadoutIsFramedWhereItsTextIsDrawnAndSwellHasNone)
{
  PanelOrvax plug;
  const PageArt page = LoadPage(plug);
  const std::map<int, IRECT> rects = ReadoutRects();
  ASSERT_EQ(rects.size(), 18u) << "every slider but the swell pedal shows a readout";
  ASSERT_EQ(rects.count(kSwellCtrl), 0u);
  for (const auto& [index, text] : rects)
  {
    SCOPED_TRACE("control " + std::to_string(index));
    const uint32_t face = FaceOf(page, text);
    EXPECT_LT(Luma(face), 40) << "a dark face the grey text reads on";
    // The face covers the rectangle from its second column and its third row (where the rim
    // runs, above the text's line) to one row below it and kReadoutPad columns right of it.
    int off = 0;
    for (int y = text.T + 2; y <= text.B; ++y)
      for (int x = text.L + 1; x < text.R + kReadoutPad; ++x) off += page.At(x, y) != face;
    EXPECT_EQ(off, 0) << "pixels of the face in another colour";
    // A rim closes it on the left, above and on the right.
    for (int y = text.T + 2; y <= text.B; ++y)
    {
      EXPECT_NE(page.At(text.L, y), face) << "left rim, row " << y;
      EXPECT_NE(page.At(text.R + kReadoutPad, y), face) << "right rim, row " << y;
    }
    for (int x = text.L + 1; x < text.R + kReadoutPad; ++x) EXPECT_NE(page.At(x, text.T + 1), face) << "top rim";
  }
  // Where the swell pedal would have its readout, the page shows no box (below the rows the
  // volume's box shares with it).
  const IRECT swell = *plug.Ctrl(kSwellCtrl)->GetRECT();
  const uint32_t face = FaceOf(page, rects.begin()->second);
  int boxed = 0;
  for (int y = swell.T + 3; y < swell.B + 2; ++y)
    for (int x = swell.R; x < swell.R + 33; ++x) boxed += page.At(x, y) == face;
  EXPECT_EQ(boxed, 0);
}

// Every value a readout can show, drawn by the panel, inks only its box's face: the widest
// (+50.0, -36.0, 35.00, 50.00) fit, and the tail of the y of "Any" stays inside.
TEST(ReadoutBoxes, EveryValueOfEveryReadoutInksOnlyItsBox)
{
  PanelOrvax plug;
  const PageArt page = LoadPage(plug);
  const std::map<int, IRECT> rects = ReadoutRects();
  plug.HideSettings(false);
  for (int ticks = 0; plug.Gui()->Tick() && ticks < 10; ++ticks)
  {
  }
  for (const auto& [index, text] : rects)
  {
    IControl* slider = plug.Ctrl(index);
    const uint32_t face = FaceOf(page, text);
    for (int step = 0; step <= 64; ++step)
    {
      const double value = step / 64.0;
      plug.GetGUI()->SetParameterFromPlug(slider->ParamIdx(), value, true);
      plug.Gui()->Tick();
      const AUViewFrame frame = plug.Gui()->GetFrame();
      int ink = 0, outside = 0;
      for (int y = text.T - 2; y < text.B + 6; ++y)
        for (int x = text.L; x < text.R + kReadoutPad + 2; ++x)
        {
          if (orvhost::FramePixel(frame, x, y) == page.At(x, y)) continue;
          ++ink;
          outside += page.At(x, y) != face;
        }
      SCOPED_TRACE("control " + std::to_string(index) + " at " + std::to_string(value));
      EXPECT_GT(ink, 10) << "the readout is drawn";
      ASSERT_EQ(outside, 0) << "ink off the box's face";
    }
  }
}

// A press outside the about box goes to what lies beneath it (here a key, which plays) and
// leaves the box open; a press on the box closes it. The hint must not promise otherwise.
TEST(AboutBoxArt, TheHintSaysWhatAPressDoes)
{
  PanelOrvax plug;
  plug.HideAbout(false);
  IGraphics* g = plug.GetGUI();
  const IRECT box = *plug.Ctrl(kAboutBoxCtrl)->GetRECT();
  const IRECT keys = *plug.Ctrl(kKeyboardCtrl)->GetRECT();
  ASSERT_FALSE(keys.Intersects(box));
  IMouseMod left(true);
  g->OnMouseDown(keys.L + 5, keys.B - 5, &left);
  EXPECT_EQ(g->CapturedControl(), kKeyboardCtrl) << "the key beneath takes the press";
  g->OnMouseUp(keys.L + 5, keys.B - 5, &left);
  EXPECT_FALSE(plug.Ctrl(kAboutBoxCtrl)->IsHidden()) << "a press outside leaves the box open";
  panel_test::Click(g, box.R - 20, box.B - 10);
  EXPECT_TRUE(plug.Ctrl(kAboutBoxCtrl)->IsHidden()) << "a press on the box closes it";

  const std::string hint = panelart::kAboutCloseHint;
  EXPECT_NE(hint.find("lick"), std::string::npos) << hint;
  for (const char* promise : {"anywhere", "else", "outside", "elsewhere"})
    EXPECT_EQ(hint.find(promise), std::string::npos) << hint;
}

// ---- orvanta-make-images -------------------------------------------------------------------------

TEST(ImageGenerator, HelpAndBadCommandLines)
{
  struct Case
  {
    std::vector<std::string> args;
    int code;
    bool usage;  // the usage on stdout
  } cases[] = {
      {{"--help"}, 0, true},   {{"-h"}, 0, true},           {{"out", "--help"}, 0, true},
      {{"--bogus"}, 2, false}, {{"-x", "out"}, 2, false},   {{"out", "--verbose"}, 2, false},
      {{}, 2, false},          {{"out", "more"}, 2, false}, {{"missing-folder"}, 1, false},
  };
  for (const Case& c : cases)
  {
    TempDir dir;
    std::filesystem::create_directory(dir / "out");
    std::string line;
    for (const std::string& arg : c.args) line += arg + " ";
    SCOPED_TRACE(line);
    const ToolRun run = RunTool(ORVANTA_MAKE_IMAGES_PATH, dir, c.args);
    EXPECT_TRUE(run.exited);
    EXPECT_EQ(run.code, c.code);
    if (c.usage)
    {
      EXPECT_EQ(run.out.rfind("usage: orvanta-make-images OUTPUT_FOLDER", 0), 0u) << run.out;
      EXPECT_EQ(run.err, "");
    }
    else
    {
      EXPECT_EQ(run.out, "");
      EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 1) << "one line: " << run.err;
    }
    EXPECT_TRUE(std::filesystem::is_empty(dir / "out")) << "nothing written";
    EXPECT_FALSE(std::filesystem::exists(dir / "--help"));
  }
}

TEST(ImageGenerator, DrawsThe29ImagesIntoTheFolder)
{
  TempDir dir;
  std::filesystem::create_directory(dir / "out");
  const ToolRun run = RunTool(ORVANTA_MAKE_IMAGES_PATH, dir, {"out"});
  ASSERT_EQ(run.code, 0) << run.err;
  EXPECT_EQ(run.err, "");
  int files = 0;
  for (const auto& entry : std::filesystem::directory_iterator(dir / "out"))
  {
    ++files;
    const std::string name = entry.path().filename().string();
    orvhost::PngImage made, committed;
    std::string error;
    ASSERT_TRUE(orvhost::ReadPng(entry.path().string(), &made, &error)) << error;
    ASSERT_TRUE(orvhost::ReadPng(std::string(ORVANTA_IMG_DIR) + "/" + name, &committed, &error)) << error;
    EXPECT_EQ(made.width, committed.width) << name;
    EXPECT_EQ(made.height, committed.height) << name;
  }
  EXPECT_EQ(files, 29);
}

}  // namespace
