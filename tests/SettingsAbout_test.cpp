// The page buttons, the settings page, the about box and help, driven by presses on the real
// panel: the press table across the four page states, double clicks, the edges of the close box
// and the link zone, the URL, and the version text as drawn.
#include "panel/SettingsAbout.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "shell/OrvaxIdentity.h"
#include "tests/PanelTestKit.h"

namespace
{
using panel_test::Click;
using panel_test::PanelOrvax;

struct Point
{
  int x, y;
};
// Points are panel pixels as {x, y}. The edge points below sit just outside a zone, so moving a
// zone in the panel means moving them too.
constexpr Point kSettingsButton = {30, 538};
constexpr Point kCloseBox = {760, 28};
constexpr Point kCloseBoxLeftOfEdge = {741, 28}, kCloseBoxBelowEdge = {760, 35};
constexpr Point kAboutZoneLogo = {850, 360}, kAboutZoneName = {840, 538};
constexpr Point kAboutBoxPlain = {300, 100};
constexpr Point kLink = {300, 190};
// One pixel out from the zone's first column (239) and last row (199), so an off-by-one in either
// edge changes the result of a press.
constexpr Point kLinkLeftOfEdge = {238, 190}, kLinkBelowEdge = {300, 200};
constexpr Point kLinkFirst = {239, 185}, kLinkLast = {432, 199};

// Two independent facts, whether the settings page is open and whether the about box shows, give
// four combinations. The enum is unscoped, so a failure message prints a number: 2 means
// kAboutOverMain.
enum PageState
{
  kMain,
  kSettings,
  kAboutOverMain,
  kAboutOverSettings
};

// Reads the state back from the controls themselves: the page counts as open when the toggle's
// value is at least 0.5, the box as showing when its control is not hidden.
PageState StateOf(PanelOrvax& plug)
{
  const bool open = plug.Ctrl(kSettingsToggleCtrl)->GetValue() >= 0.5;
  const bool about = !plug.Ctrl(kAboutBoxCtrl)->IsHidden();
  if (about) return open ? kAboutOverSettings : kAboutOverMain;
  return open ? kSettings : kMain;
}

// Both setters take a hide flag, so the conditions are the reverse of what the state shows:
// kAboutOverSettings passes false to both. The closing check proves the setters moved the controls
// that StateOf reads. ASSERT_EQ needs a void function and leaves only this helper when it fails.
void Enter(PanelOrvax& plug, PageState state)
{
  plug.HideSettings(state == kMain || state == kAboutOverMain);
  plug.HideAbout(!(state == kAboutOverMain || state == kAboutOverSettings));
  ASSERT_EQ(StateOf(plug), state);
}

// Stands in as the panel's observer and records each URL in order. The text is copied into a
// string, so the pointer need not outlive the call.
class Urls : public AUViewObserver
{
public:
  void OnOpenURL(const char* url) override { mOpened.push_back(url); }
  void OnPromptUserInput(int) override {}
  void OnPanelMidi(uint8_t, uint8_t, uint8_t) override {}
  std::vector<std::string> mOpened;
};

// Down and up at the same point, with no drag between. The modifier is taken by value so that its
// address can be passed on to the handlers.
void Press(PanelOrvax& plug, Point p, IMouseMod mod = IMouseMod(true))
{
  plug.GetGUI()->OnMouseDown(p.x, p.y, &mod);
  plug.GetGUI()->OnMouseUp(p.x, p.y, &mod);
}

// The second press of a double click arrives as OnMouseDblClick, not as another OnMouseDown, so a
// control that should act twice has to handle both.
void DoubleClick(PanelOrvax& plug, Point p)
{
  IMouseMod mod(true);
  plug.GetGUI()->OnMouseDown(p.x, p.y, &mod);
  plug.GetGUI()->OnMouseUp(p.x, p.y, &mod);
  plug.GetGUI()->OnMouseDblClick(p.x, p.y, &mod);
  plug.GetGUI()->OnMouseUp(p.x, p.y, &mod);
}

// With the box showing, the settings button does not simply toggle: from either about state it
// ends at the settings page with the box closed. Only without the box does it switch between page
// and main.
TEST(PagePresses, TheWholePressTable)
{
  struct Case
  {
    const char* what;
    Point at;
    PageState from, to;
    int urls;
  } cases[] = {
      {"settings button", kSettingsButton, kMain, kSettings, 0},
      {"settings button", kSettingsButton, kSettings, kMain, 0},
      {"settings button", kSettingsButton, kAboutOverMain, kSettings, 0},
      {"settings button", kSettingsButton, kAboutOverSettings, kSettings, 0},
      {"close box", kCloseBox, kSettings, kMain, 0},
      {"left of the close box", kCloseBoxLeftOfEdge, kSettings, kSettings, 0},
      {"below the close box", kCloseBoxBelowEdge, kSettings, kSettings, 0},
      {"about zone (logo)", kAboutZoneLogo, kMain, kAboutOverMain, 0},
      {"about zone (logo)", kAboutZoneLogo, kSettings, kAboutOverSettings, 0},
      {"about zone (logo)", kAboutZoneLogo, kAboutOverMain, kMain, 0},
      {"about zone (logo)", kAboutZoneLogo, kAboutOverSettings, kSettings, 0},
      {"about zone (name)", kAboutZoneName, kMain, kAboutOverMain, 0},
      {"about zone (name)", kAboutZoneName, kAboutOverSettings, kSettings, 0},
      {"about box", kAboutBoxPlain, kAboutOverMain, kMain, 0},
      {"about box", kAboutBoxPlain, kAboutOverSettings, kSettings, 0},
      {"link", kLink, kAboutOverMain, kAboutOverMain, 1},
      {"link", kLink, kAboutOverSettings, kAboutOverSettings, 1},
      {"link's first pixel", kLinkFirst, kAboutOverMain, kAboutOverMain, 1},
      {"link's last pixel", kLinkLast, kAboutOverMain, kAboutOverMain, 1},
      {"left of the link", kLinkLeftOfEdge, kAboutOverMain, kMain, 0},
      {"below the link", kLinkBelowEdge, kAboutOverMain, kMain, 0},
  };
  for (const Case& c : cases)
  {
    // A new panel for each row, so no row depends on what an earlier press left behind.
    PanelOrvax plug;
    Urls urls;
    plug.GetGUI()->SetObserver(&urls);
    Enter(plug, c.from);
    Press(plug, c.at);
    EXPECT_EQ(StateOf(plug), c.to) << c.what << " from state " << c.from;
    EXPECT_EQ(static_cast<int>(urls.mOpened.size()), c.urls) << c.what;
    for (const std::string& url : urls.mOpened) EXPECT_EQ(url, kProductWebPage);

    // The first press may have moved the panel on, so the starting state is set again before the
    // modified press.
    Enter(plug, c.from);
    Press(plug, c.at, IMouseMod(true, true));
    EXPECT_EQ(StateOf(plug), c.from) << "a Command-click on the " << c.what << " changes nothing";
    // urls is declared after plug and so is destroyed first; the panel must let go of it before
    // then.
    plug.GetGUI()->SetObserver(nullptr);
  }
}

TEST(PagePresses, ShowingTheBoxOverTheOpenPageEndsLearningButOverTheMainPageLeavesItAlone)
{
  PanelOrvax plug;
  plug.MidiLearn(kSwellParam);
  Press(plug, kAboutZoneLogo);
  EXPECT_EQ(plug.LearnParam(), kSwellParam) << "box over the main page";
  // This press closes the box again. Learning is then armed anew once the page is open, so the
  // last check does not depend on what these steps did to the earlier learning.
  Press(plug, kAboutZoneLogo);
  Enter(plug, kSettings);
  plug.MidiLearn(kSwellParam);
  Press(plug, kAboutZoneLogo);
  EXPECT_EQ(plug.LearnParam(), -1) << "box over the settings page";
}

// Rows that end where they began show both presses acting: the settings button goes from kMain to
// kSettings and back to kMain.
TEST(PagePresses, DoubleClicks)
{
  struct Case
  {
    const char* what;
    Point at;
    PageState from, to;
    int urls;
  } cases[] = {
      {"settings button", kSettingsButton, kMain, kMain, 0},
      {"settings button", kSettingsButton, kSettings, kSettings, 0},
      {"about zone", kAboutZoneLogo, kMain, kMain, 0},
      // The first press closes the box, the second reaches the background beneath.
      {"about box", kAboutBoxPlain, kAboutOverMain, kMain, 0},
      // The second press reaches the box's own double-click handler, which has no default.
      {"link", kLink, kAboutOverMain, kAboutOverMain, 1},
  };
  for (const Case& c : cases)
  {
    PanelOrvax plug;
    Urls urls;
    plug.GetGUI()->SetObserver(&urls);
    Enter(plug, c.from);
    DoubleClick(plug, c.at);
    EXPECT_EQ(StateOf(plug), c.to) << c.what;
    EXPECT_EQ(static_cast<int>(urls.mOpened.size()), c.urls) << c.what;
    plug.GetGUI()->SetObserver(nullptr);
  }
}

TEST(PagePresses, ThePageTakesPressesOnlyInsideItsHitRectangle)
{
  PanelOrvax plug;
  Enter(plug, kSettings);
  EXPECT_EQ(plug.GetGUI()->FindControl(400, 320), kSettingsPanelCtrl) << "page background, no control";
  // Right and bottom edges are exclusive, so a last pixel of (779, 330) means the rectangle ends
  // at 780 and 331.
  EXPECT_EQ(plug.GetGUI()->FindControl(779, 330), kSettingsPanelCtrl) << "its last pixel";
  EXPECT_EQ(plug.GetGUI()->FindControl(105, 200), 0) << "left of x 120: the main page's background";
  EXPECT_EQ(plug.GetGUI()->FindControl(400, 335), 0) << "below y 331";
  // A press on the bare page is absorbed and does not close it.
  Press(plug, {400, 320});
  EXPECT_EQ(StateOf(plug), kSettings);
}

TEST(PagePresses, HelpStandsGrayedAndPassesPressesThrough)
{
  PanelOrvax plug;
  EXPECT_TRUE(plug.Ctrl(14)->IsGrayed());
  // Grayed, yet at full blend weight: the graying must not come with a fainter blend.
  EXPECT_EQ(plug.Ctrl(14)->GetBlend()->mWeight, 1.0f);
  EXPECT_NE(plug.GetGUI()->FindControl(130, 538), 14);
}

TEST(PagePresses, TheWheelChangesNothing)
{
  PanelOrvax plug;
  for (const Point p : {kSettingsButton, kAboutZoneLogo, kAboutZoneName})
  {
    IMouseMod mod(true);
    plug.GetGUI()->OnMouseWheel(p.x, p.y, &mod, 5);
    EXPECT_EQ(StateOf(plug), kMain);
    // StateOf switches only at 0.5, so a small wheel step in the toggle's value would slip past
    // it; comparing with exactly 0 catches that.
    EXPECT_EQ(plug.Ctrl(kSettingsToggleCtrl)->GetValue(), 0.0);
  }
  Enter(plug, kAboutOverSettings);
  for (const Point p : {kAboutBoxPlain, kLink})
  {
    IMouseMod mod(true);
    plug.GetGUI()->OnMouseWheel(p.x, p.y, &mod, 5);
    EXPECT_EQ(StateOf(plug), kAboutOverSettings);
    EXPECT_EQ(plug.Ctrl(kAboutBoxCtrl)->GetValue(), 0.0);
  }
}

// ---- the about box as drawn ----------------------------------------------------------------------

// Whether the frame pixel at (x, y) is the version's dark grey (or antialiased towards it).
bool IsVersionInk(const IGraphicsLice& graphics, int x, int y)
{
  // The stride is added before the cast, so it counts in FrameData's own units, while x counts
  // whole 32-bit pixels.
  const auto* row = reinterpret_cast<const uint32_t*>(graphics.FrameData() + y * graphics.FrameStride());
  const uint32_t pixel = row[x];
  const int r = (pixel >> 16) & 0xFF, g = (pixel >> 8) & 0xFF, b = pixel & 0xFF;
  // Equal channels mean a pure grey, and the limit of 150 leaves out the lighter ones.
  return r < 150 && g < 150 && b < 150 && r == g && g == b;
}

TEST(AboutBox, TheVersionIsDrawnLeftAlignedAtX325InDarkGrey)
{
  PanelOrvax plug;
  IGraphicsMac* graphics = plug.Gui();
  Enter(plug, kAboutOverMain);
  // Marks everything for redraw, so the frame read below holds the whole panel with the box on it.
  graphics->SetAllControlsDirty();
  ASSERT_TRUE(graphics->Tick());
  int firstInk = -1;
  // Scans column by column from five pixels left of the expected edge, so text drawn too early is
  // found as well. The first ink ends both loops. If there is none, firstInk stays -1 and the
  // lower bound fails.
  for (int x = 320; x < 360 && firstInk < 0; ++x)
    for (int y = 105; y < 130; ++y)
      if (IsVersionInk(*graphics, x, y))
      {
        firstInk = x;
        break;
      }
  EXPECT_GE(firstInk, 325) << "nothing left of the version rectangle";
  EXPECT_LE(firstInk, 329) << "the text starts at its left edge (the digit's side bearing aside)";
}

// The box writes out the version the host is told, however it is packed.
TEST(AboutBox, TheVersionTextIsTheReportedVersionWrittenOut)
{
  const struct
  {
    // The upper 16 bits are the first number, then 8 bits for each of the other two: 0x0064FF09
    // gives 0x64 = 100, 0xFF = 255 and 9. The all-ones row is negative as an int, so the top part
    // must not be sign-extended; it also gives the longest text, 13 characters.
    int packed;
    const char* text;
  } cases[] = {
      {0x00010002, "1.0.2"},
      {0x00000000, "0.0.0"},
      {0x000A0B0C, "10.11.12"},
      {0x00FF00FF, "255.0.255"},
      {0x00020100, "2.1.0"},
      {0x0064FF09, "100.255.9"},
      {static_cast<int>(0xFFFFFFFFu), "65535.255.255"},
  };
  for (const auto& c : cases) EXPECT_STREQ(MakeVersionText(c.packed).text, c.text) << std::hex << c.packed;
  // Ties the string the box holds to the version constant, so the two cannot drift apart.
  EXPECT_STREQ(IAboutControl::mVersionStr, MakeVersionText(kVendorVersion).text);
}

}  // namespace

namespace
{
// Only a plain https address is handed on, never one a shell or the opener could misread.
TEST(OpenURL, OnlyPlainHttpsAddressesAreAccepted)
{
  // The second row keeps the filter from being too strict: the query and fragment characters ?, &,
  // = and # must pass. The refused rows each break one thing, such as the scheme, an empty
  // remainder, a space or a leading dash.
  const struct
  {
    const char* url;
    bool accepted;
  } cases[] = {
      {kProductWebPage, true},
      {"https://example.org/a?b=c&d=e#f", true},
      {"http://example.org/", false},
      {"file:///etc/passwd", false},
      {"https://", false},
      {"https://example.org/a b", false},
      {"https://example.org/$(reboot)", false},
      {"https://example.org/`id`", false},
      {"https://example.org/\"x", false},
      {"https://example.org/\nx", false},
      {"-https://example.org/", false},
      {"", false},
      {nullptr, false},
  };
  for (const auto& c : cases)
  {
    PanelOrvax plug;
    Urls urls;
    plug.GetGUI()->SetObserver(&urls);
    // A null char pointer must not be streamed, hence the substitute text for the last row.
    EXPECT_EQ(plug.GetGUI()->OpenURL(c.url), c.accepted) << (c.url ? c.url : "(null)");
    // The return value alone is not enough: an accepted address must reach the observer exactly
    // once, and a refused one not at all.
    EXPECT_EQ(urls.mOpened.size(), c.accepted ? 1u : 0u) << (c.url ? c.url : "(null)");
    plug.GetGUI()->SetObserver(nullptr);
  }
}
}  // namespace
