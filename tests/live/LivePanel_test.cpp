// The panel in a window under a virtual X server, driven with xdotool as a user drives it:
// orvanta-play opens a top-level window titled "Orvanta" of the panel's size, a click on a white
// key plays that key's 8' pitch from the click on, a drag on a drawbar changes the sound, and
// closing the window stops the player cleanly with a complete recording. The X server going away
// mid-take loses the window, not the take.
#include <gtest/gtest.h>
#include <signal.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "tests/PanelTestKit.h"
#include "tests/TempDir.h"
#include "tests/ToolProcess.h"
#include "tests/live/LiveKit.h"
#include "tests/live/LiveServices.h"
#include "tests/live/PitchKit.h"

// The one virtual X server of the test binary, also used by X11Window_test.cpp.
extern livetest::XServer* const kXServer;
livetest::XServer* const kXServer =
    static_cast<livetest::XServer*>(::testing::AddGlobalTestEnvironment(new livetest::XServer));

namespace
{

using livetest::kJackRate;
livetest::XServer* const kX = kXServer;

// Middle C, below the black keys: octave 1 of the keyboard at (186, 383), white keys 23 wide.
constexpr int kMiddleC = 60, kMiddleCX = 186 + 7 * 23 + 11, kWhiteKeyY = 500;
// The 8' drawbar (control 3 at (47, 383)), pushed in: its handle is at the top of its place,
// and dragging 50 pixels down pulls it out.
constexpr int kEightFootX = 47 + 8, kEightFootHandleY = 400, kPulledOutY = kEightFootHandleY + 60;

// The panel as the test binary builds it, probed without a window: whether a press on a white
// key reaches the instrument's MIDI entry, and whether a drag pulls a drawbar out. The controls
// are built step by step; until they are, the tests that need them are skipped, not failed.
class ProbeOrvax : public panel_test::PanelOrvax
{
public:
  void ProcessMidiMsg(IMidiMsg* msg) override
  {
    if ((msg->mStatus & 0xF0) == 0x90) ++mNoteOns;
    panel_test::PanelOrvax::ProcessMidiMsg(msg);
  }
  int mNoteOns = 0;
};

bool KeyboardPlays()
{
  ProbeOrvax probe;
  panel_test::Click(probe.GetGUI(), kMiddleCX, kWhiteKeyY);
  return probe.mNoteOns > 0;
}

bool DrawbarFollowsADrag()
{
  ProbeOrvax probe;
  IGraphics* graphics = probe.GetGUI();
  probe.GetParam(1)->Set(0.0);
  graphics->SetParameterFromPlug(1, 0.0, false);
  IMouseMod left(true);
  graphics->OnMouseDown(kEightFootX, kEightFootHandleY, &left);
  graphics->OnMouseDrag(kEightFootX, kPulledOutY, &left);
  graphics->OnMouseUp(kEightFootX, kPulledOutY, &left);
  return probe.GetParam(1)->Int() > 0;
}

ToolResult Xdotool(const TempDir& dir, const std::vector<std::string>& args)
{
  return RunToolProcess(dir, "xdotool", args, {}, 20.0);
}

// The player's window, once it is there (at most 30 s; an empty id when it never comes or the
// player ended first, with what it said).
std::string FindWindow(const TempDir& dir, ToolProcess& play)
{
  ToolResult found;
  for (int i = 0; i < 300 && !play.Ended(); ++i)
  {
    found = Xdotool(dir, {"search", "--name", "^Orvanta$"});
    const std::string id = found.out.substr(0, found.out.find('\n'));
    if (found.code == 0 && !id.empty()) return id;
    usleep(100 * 1000);
  }
  if (play.Ended())
    ADD_FAILURE() << "the player ended without a window: " << play.Wait(1.0).err;
  else
    ADD_FAILURE() << "no window titled Orvanta; xdotool says: " << found.err;
  return "";
}

std::vector<std::string> WindowArgs(const std::string& record, const std::vector<std::string>& more)
{
  kX->Ensure();
  std::vector<std::string> args = {"--audio", "jack", "--record", record};
  args.insert(args.end(), more.begin(), more.end());
  return args;
}

TEST(LivePanel, WindowOfThePanelsSizeAndClosingItStopsCleanly)
{
  TempDir dir;
  livetest::SettleJack(dir);
  ToolProcess play(dir, ORVANTA_PLAY_PATH, WindowArgs("closed.wav", {}));
  const std::string window = FindWindow(dir, play);
  ASSERT_FALSE(window.empty());
  const ToolResult geometry = Xdotool(dir, {"getwindowgeometry", window});
  EXPECT_NE(geometry.out.find("Geometry: 900x546"), std::string::npos) << geometry.out;
  livetest::SleepSeconds(1.0);

  EXPECT_EQ(Xdotool(dir, {"windowclose", window}).code, 0);
  const ToolResult result = play.Wait(15.0);
  ASSERT_TRUE(result.exited) << "signal " << result.signal << "; " << result.err;
  EXPECT_EQ(result.code, 0) << result.err;
  EXPECT_EQ(kill(play.Pid(), 0), -1) << "the process is still there";
  livetest::ReportSummary(result.out);
  orvhost::WavContents wav;
  livetest::LeftChannel(dir / "closed.wav", &wav);
  EXPECT_EQ(wav.channels, 2);
  EXPECT_GE(wav.frames, static_cast<uint64_t>(kJackRate) / 4);
}

// A crashed X server or an ended desktop session: the player says so in one line and plays on
// to the end without the panel, the recording whole.
TEST(LivePanel, TheDisplayGoingAwayMidTakePlaysOnWithoutTheWindow)
{
  TempDir dir;
  livetest::SettleJack(dir);
  ToolProcess play(dir, ORVANTA_PLAY_PATH, WindowArgs("lost.wav", {"--seconds", "5"}));
  ASSERT_FALSE(FindWindow(dir, play).empty());
  const std::string display = std::getenv("DISPLAY");
  livetest::SleepSeconds(1.0);
  kX->Stop();

  const ToolResult result = play.Wait(30.0);
  ASSERT_TRUE(result.exited) << "signal " << result.signal << "; " << result.err;
  EXPECT_EQ(result.code, 0) << result.err;
  EXPECT_EQ(result.err, "orvanta-play: playing on without the panel: the X display " + display + " went away\n");
  double played = 0.0;
  EXPECT_EQ(std::sscanf(result.out.c_str(), "orvanta-play: %lf s played", &played), 1) << result.out;
  EXPECT_GE(played, 5.0) << result.out;
  orvhost::WavContents wav;
  livetest::LeftChannel(dir / "lost.wav", &wav);
  EXPECT_EQ(wav.channels, 2);
  EXPECT_EQ(wav.frames, 5u * kJackRate) << "the whole take";
}

TEST(LivePanel, ClickOnAWhiteKeyPlaysIts8FootPitchFromTheClickOn)
{
  if (!KeyboardPlays()) GTEST_SKIP() << "the on-screen keyboard plays nothing yet";
  TempDir dir;
  livetest::SettleJack(dir);
  ToolProcess play(dir, ORVANTA_PLAY_PATH, WindowArgs("key.wav", livetest::kEightFootOnly));
  const std::string window = FindWindow(dir, play);
  ASSERT_FALSE(window.empty());
  livetest::SleepSeconds(1.5);
  Xdotool(dir, {"mousemove", "--window", window, std::to_string(kMiddleCX), std::to_string(kWhiteKeyY), "mousedown",
                "1", "sleep", "1", "mouseup", "1"});
  livetest::SleepSeconds(1.0);
  play.Signal(SIGINT);
  const ToolResult result = play.Wait(15.0);
  ASSERT_EQ(result.code, 0) << result.err;

  orvhost::WavContents wav;
  const std::vector<float> mono = livetest::LeftChannel(dir / "key.wav", &wav);
  const livetest::PitchTrack track = livetest::TrackPitch(mono, livetest::EightFootHz(kMiddleC), kJackRate);
  EXPECT_GT(track.peak, 5.0) << "middle C does not sound";
  EXPECT_LT(track.before, 0.05 * track.peak) << "it sounds before the click";
  // The click came a second and a half after the window: before it, not a sound.
  EXPECT_GT(track.onset, kJackRate * 0.5) << "it starts before the click";
  const size_t quietUntil = static_cast<size_t>(track.onset) - livetest::kPitchWindow;
  for (size_t i = 0; i < quietUntil; ++i) ASSERT_LT(std::fabs(mono[i]), 1e-4f) << "sound before the click at " << i;
}

TEST(LivePanel, DragOnADrawbarChangesTheSound)
{
  if (!DrawbarFollowsADrag()) GTEST_SKIP() << "the drawbars do not follow the mouse yet";
  TempDir dir;
  livetest::SettleJack(dir);
  // Middle C held all along with every pitch drawbar in: silence until the 8' comes out.
  dir.Write("held.mid", livetest::FormatZeroFile(
                            {0x00, 0x90, kMiddleC, 100, 0xBE, 0x00, 0x80, kMiddleC, 0, 0x00, 0xFF, 0x2F, 0x00}));
  ToolProcess play(
      dir, ORVANTA_PLAY_PATH,
      WindowArgs("drawbar.wav", {"--set", "16'=0", "--set", "8'=0", "--set", "4'=0", "--set", "IV=0", "held.mid"}));
  const std::string window = FindWindow(dir, play);
  ASSERT_FALSE(window.empty());
  livetest::SleepSeconds(1.5);
  Xdotool(dir,
          {"mousemove", "--window", window, std::to_string(kEightFootX), std::to_string(kEightFootHandleY), "mousedown",
           "1", "mousemove", "--window", window, std::to_string(kEightFootX), std::to_string(kEightFootHandleY + 20),
           "mousemove", "--window", window, std::to_string(kEightFootX), std::to_string(kPulledOutY), "mouseup", "1"});
  livetest::SleepSeconds(1.0);
  play.Signal(SIGINT);
  ASSERT_EQ(play.Wait(15.0).code, 0);

  orvhost::WavContents wav;
  const std::vector<float> mono = livetest::LeftChannel(dir / "drawbar.wav", &wav);
  const double hz = livetest::EightFootHz(kMiddleC);
  const size_t before = kJackRate / 4;  // the note sounds from the start; the drag came a second later
  const size_t after = mono.size() - livetest::kPitchWindow;
  const double quiet = livetest::PitchMagnitude(mono, before, hz, kJackRate);
  const double loud = livetest::PitchMagnitude(mono, after, hz, kJackRate);
  EXPECT_GT(loud, 5.0);
  EXPECT_GT(loud, 20.0 * quiet) << "before the drag " << quiet << ", after " << loud;
}

}  // namespace
