// orvanta-panel run as a user runs it: the frame it writes, the lines it prints for what a
// host sees, scripts with comments, and bad events refused with the line named, exit status 2
// and nothing written.
#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "host/PanelView.h"
#include "tests/TempDir.h"
#include "tests/ToolRun.h"

namespace
{

// Relative paths in the arguments land inside dir, which is why the tests pass "x.png" to the tool
// and then look for dir / "x.png".
ToolRun RunPanel(const TempDir& dir, const std::vector<std::string>& args)
{
  return RunTool(ORVANTA_PANEL_PATH, dir, args);
}

// Opens the file for reading, so one that is there but cannot be read also counts as absent.
bool Exists(const std::string& path) { return std::ifstream(path).good(); }

TEST(PanelTool, WithoutEventsItWritesTheMainPageToTheDefaultFile)
{
  TempDir dir;
  const ToolRun run = RunPanel(dir, {});
  ASSERT_EQ(run.code, 0) << run.err;
  EXPECT_EQ(run.out, "");
  EXPECT_EQ(run.err, "") << "every image is in the bundle";
  orvhost::PngImage image;
  std::string error;
  ASSERT_TRUE(orvhost::ReadPng(dir / "out/orvanta-panel.png", &image, &error)) << error;
  EXPECT_EQ(image.width, 900);
  EXPECT_EQ(image.height, 546);
}

TEST(PanelTool, PrintsTheChangeAndTheGestureOfAClickAndTheSnapshots)
{
  TempDir dir;
  // The script mixes a whole comment line, a comment after an event and a blank line, none of
  // which may count as an event. The snapshot comes before the host's change, so on.png holds the
  // switch on and the final frame holds it off.
  dir.Write("script.txt",
            "# the vibrato switch, on and off again\n"
            "press 130 480\n"
            "release 130 480   # end of the first click\n"
            "\n"
            "snap on.png\n"
            "param 6 0\n");
  const ToolRun run = RunPanel(dir, {"-o", "final.png", "-e", "tick", "script.txt"});
  ASSERT_EQ(run.code, 0) << run.err;
  // The press toggles the switch, and its value line comes before the gesture's begin; the end
  // follows at the release. The closing "param 6 0" adds no line.
  EXPECT_EQ(run.out, "param 6 1\nbegin 6\nend 6\n") << "a host's own change is not reported back to it";
  EXPECT_TRUE(Exists(dir / "on.png"));
  EXPECT_TRUE(Exists(dir / "final.png"));
  orvhost::PngImage on, final;
  std::string error;
  ASSERT_TRUE(orvhost::ReadPng(dir / "on.png", &on, &error)) << error;
  ASSERT_TRUE(orvhost::ReadPng(dir / "final.png", &final, &error)) << error;
  EXPECT_NE(on.At(130, 480), final.At(130, 480)) << "the host's change is drawn";
}

TEST(PanelTool, ADoubleClickOnAControlThatTakesItAsAClickTogglesTwice)
{
  TempDir dir;
  const ToolRun run = RunPanel(dir, {"-e", "dblclick 130 480"});
  ASSERT_EQ(run.code, 0) << run.err;
  EXPECT_EQ(run.out, "param 6 1\nbegin 6\nend 6\nparam 6 0\n") << "the second press sends no begin, its release no end";
}

TEST(PanelTool, BadEventsAreRefusedWithTheirPlaceAndNothingIsWritten)
{
  struct Case
  {
    std::vector<std::string> args;
    std::string script;
    std::string place;
  } cases[] = {
      {{"-e", "tick", "-e", "pres 1 2"}, "", "-e 2:"},
      {{"-e", "press 1"}, "", "-e 1:"},
      {{"-e", "press 1 2 command"}, "", "-e 1:"},
      {{"-e", "midi 0x90 60 200"}, "", "-e 1:"},
      {{"-e", "midi 0x70 60 100"}, "", "-e 1:"},
      {{"-e", "param 99 1"}, "", "-e 1:"},
      {{"-e", "param 6 nan"}, "", "-e 1:"},
      {{"-e", "render -5"}, "", "-e 1:"},
      {{"-e", "snap"}, "", "-e 1:"},
      {{"s.txt"}, "tick\n# fine\nwheel 1 2 3 4\n", "s.txt:3:"},
      {{"-e", "snap a.png", "s.txt"}, "drag 1 2 3\n", "s.txt:1:"},
      {{"missing.txt"}, "", "missing.txt"},
  };
  for (const Case& c : cases)
  {
    TempDir dir;
    // The missing.txt case has an empty script, so no file is created for it.
    if (!c.script.empty()) dir.Write("s.txt", c.script);
    std::vector<std::string> args = c.args;
    // Naming the output in every case gives the check for x.png a known file to look for.
    args.insert(args.begin(), {"-o", "x.png"});
    const ToolRun run = RunPanel(dir, args);
    SCOPED_TRACE(c.place);
    EXPECT_TRUE(run.exited);
    EXPECT_EQ(run.code, 2);
    // Position 0 means the message starts with the tool's name, while the place may stand anywhere
    // after it.
    EXPECT_EQ(run.err.find("orvanta-panel: "), 0u) << run.err;
    EXPECT_NE(run.err.find(c.place), std::string::npos) << run.err;
    EXPECT_FALSE(Exists(dir / "x.png"));
    // One case puts a valid "snap a.png" ahead of a bad script line, so this fails if events run
    // before all of them have been checked.
    EXPECT_FALSE(Exists(dir / "a.png"));
    EXPECT_EQ(run.out, "");
  }
}

TEST(PanelTool, AnUnwritableOutputFailsWithAMessage)
{
  TempDir dir;
  const ToolRun run = RunPanel(dir, {"-o", "/nonexistent-dir/x.png"});
  // A failed write gives status 1, apart from the 2 for bad events.
  EXPECT_EQ(run.code, 1);
  EXPECT_NE(run.err.find("/nonexistent-dir/x.png"), std::string::npos) << run.err;
}

TEST(PanelTool, HelpDescribesEveryEvent)
{
  TempDir dir;
  const ToolRun run = RunPanel(dir, {"--help"});
  ASSERT_EQ(run.code, 0);
  // The two spaces before and one after match a whole word, so "presses" would not pass for
  // "press".
  for (const char* event : {"press", "release", "drag", "dblclick", "wheel", "param", "midi", "render", "tick", "snap"})
    EXPECT_NE(run.out.find(std::string("  ") + event + " "), std::string::npos) << event;
}

}  // namespace
