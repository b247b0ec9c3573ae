// orvanta-make-images: draws the panel's 29 images into a folder (the committed ones live in
// img/). Run by hand after changing the art:  orvanta-make-images img   (--help: the usage)
// Every file, its size and its frames come from the table below; the painters draw the frames.
#include <sys/stat.h>

#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "tools/images/ImageGeometry.h"
#include "tools/images/Painters.h"

namespace panelart
{
namespace
{
// One row of the table: the file to write, the size of one frame, and the painter that fills the
// canvas. Frames are stacked top to bottom in a single image, so the image is w wide and frameH *
// frames high.
struct ImageJob
{
  const char* file;
  int w, frameH, frames;
  // Called once per image with the whole canvas, not once per frame, so a painter with several
  // frames must place each one itself.
  std::function<void(Canvas&)> paint;
};

// Makes the painter for one drawbar. In the table, page 0 goes with the main panel's bar size and
// page 1 with the settings page's, and bar runs from 0 to 5.
std::function<void(Canvas&)> Bar(int page, int bar)
{
  // Captured by value, because the table calls the painter long after page and bar have gone out
  // of scope.
  return [=](Canvas& c) { PaintDrawbar(c, page, bar); };
}

// The frame count in a row must match what its painter draws, as the canvas height comes from
// here. The usage text states the number of rows by hand, so adding or removing one means changing
// it there too.
const ImageJob kJobs[] = {
    {"bg.png", kPanelW, kPanelH, 1, PaintMainBackground},
    {"settings.png", kSettingsBtnW, kStripH, 2, [](Canvas& c) { PaintStripButton(c, "Settings", false); }},
    {"help.png", kHelpW, kStripH, 2, [](Canvas& c) { PaintStripButton(c, "Help", true); }},
    {"ft16.png", kBarW, kBarH, 1, Bar(0, 0)},
    {"ft8.png", kBarW, kBarH, 1, Bar(0, 1)},
    {"ft4.png", kBarW, kBarH, 1, Bar(0, 2)},
    {"ftIV.png", kBarW, kBarH, 1, Bar(0, 3)},
    {"flute.png", kBarW, kBarH, 1, Bar(0, 4)},
    {"reed.png", kBarW, kBarH, 1, Bar(0, 5)},
    {"shadow.png", kShadowW, kBarH, 1, [](Canvas& c) { PaintDrawbarShadow(c, 0); }},
    {"switch.png", kSwitchW, kSwitchFrameH, 2, [](Canvas& c) { PaintSwitch(c, kSwitchFrameH); }},
    {"lite.png", kSwitchW, kSwitchFrameH, 2, [](Canvas& c) { PaintLamp(c, kSwitchFrameH); }},
    {"black_keys.png", kWhiteW, kKeysH, 6, PaintWhiteKeysDown},  // the pressed white key
    {"white_key.png", kBlackW, kBlackH, 1, PaintBlackKeyDown},   // the pressed black key
    {"st_bg.png", kPageW, kPageH, 1, PaintSettingsPage},
    {"slider.png", kHandleW, kHandleH, 1, PaintSliderHandle},
    {"learn.png", kLearnW, kLearnFrameH, 2, PaintLearnButton},
    {"info.png", kInfoW, kInfoFrameH, 11, PaintLearnInfo},
    {"qc.png", kQCW, kQCFrameH, 2, PaintQC},
    {"st_ft16.png", kStBarW, kStBarH, 1, Bar(1, 0)},
    {"st_ft8.png", kStBarW, kStBarH, 1, Bar(1, 1)},
    {"st_ft4.png", kStBarW, kStBarH, 1, Bar(1, 2)},
    {"st_ftIV.png", kStBarW, kStBarH, 1, Bar(1, 3)},
    {"st_flute.png", kStBarW, kStBarH, 1, Bar(1, 4)},
    {"st_reed.png", kStBarW, kStBarH, 1, Bar(1, 5)},
    {"st_shadow.png", kStShadowW, kStBarH, 1, [](Canvas& c) { PaintDrawbarShadow(c, 1); }},
    {"st_switch.png", kStSwitchW, kStSwitchFrameH, 2, [](Canvas& c) { PaintSwitch(c, kStSwitchFrameH); }},
    {"st_lite.png", kStSwitchW, kStSwitchFrameH, 2, [](Canvas& c) { PaintLamp(c, kStSwitchFrameH); }},
    {"about_au.png", kAboutW, kAboutH, 1, PaintAboutBox},
};
}  // namespace
}  // namespace panelart

namespace
{
constexpr const char* kUsage =
    "usage: orvanta-make-images OUTPUT_FOLDER\n"
    "\n"
    "Draws the panel's 29 images into OUTPUT_FOLDER, which must exist (the committed images are\n"
    "img/: orvanta-make-images img).\n"
    "\n"
    "  -h, --help   prints this and exits\n";

// One line on stderr and the status of a bad command line.
int Refuse(const std::string& why)
{
  std::fprintf(stderr, "orvanta-make-images: %s (--help shows the usage)\n", why.c_str());
  return 2;
}

// False for a plain file and also when stat fails, for example on a path that can't be reached.
// stat follows links, so a link to a folder counts as one.
bool IsFolder(const std::string& path)
{
  struct stat info;
  return stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}
}  // namespace

int main(int argc, char** argv)
{
  // Names are collected first and counted after the loop, so "a b --help" still prints the usage.
  std::vector<std::string> folders;
  for (int i = 1; i < argc; ++i)
  {
    const std::string arg = argv[i];
    if (arg == "-h" || arg == "--help")
    {
      std::fputs(kUsage, stdout);
      return 0;
    }
    // A lone "-" passes as a folder name, because only longer arguments are taken for options.
    if (arg.size() > 1 && arg[0] == '-') return Refuse("unknown option " + arg);
    folders.push_back(arg);
  }
  if (folders.size() != 1) return Refuse(folders.empty() ? "no output folder given" : "give one output folder");
  const std::string& folder = folders[0];
  // Checked before drawing, so a missing folder gives one message instead of a failed save for
  // every image.
  if (!IsFolder(folder))
  {
    std::fprintf(stderr, "orvanta-make-images: no folder %s\n", folder.c_str());
    return 1;
  }
  int failures = 0;
  for (const panelart::ImageJob& job : panelart::kJobs)
  {
    panelart::Canvas canvas(job.w, job.frameH * job.frames);
    job.paint(canvas);
    // A failed save is counted and the loop goes on, so one bad file doesn't keep the others from
    // being written.
    if (!canvas.Save(folder + "/" + job.file)) ++failures;
  }
  // Cairo allows this only when none of its objects are alive; each canvas ended with its pass
  // through the loop.
  cairo_debug_reset_static_data();  // let leak checkers see a clean exit
  return failures == 0 ? 0 : 1;
}
