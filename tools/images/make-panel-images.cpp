// orvanta-make-images: draws the panel's 29 images into a folder (the committed ones live in
// img/). Run by hand after changing the art:  orvanta-make-images img
// Every file, its size and its frames come from the table below; the painters draw the frames.
#include <cstdio>
#include <functional>
#include <string>

#include "tools/images/ImageGeometry.h"
#include "tools/images/Painters.h"

namespace panelart
{
namespace
{
struct ImageJob
{
  const char* file;
  int w, frameH, frames;
  std::function<void(Canvas&)> paint;
};

std::function<void(Canvas&)> Bar(int page, int bar)
{
  return [=](Canvas& c) { PaintDrawbar(c, page, bar); };
}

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

int main(int argc, char** argv)
{
  if (argc != 2)
  {
    std::fprintf(stderr, "usage: orvanta-make-images OUTPUT_FOLDER\n");
    return 2;
  }
  const std::string folder = argv[1];
  int failures = 0;
  for (const panelart::ImageJob& job : panelart::kJobs)
  {
    panelart::Canvas canvas(job.w, job.frameH * job.frames);
    job.paint(canvas);
    if (!canvas.Save(folder + "/" + job.file)) ++failures;
  }
  cairo_debug_reset_static_data();  // let leak checkers see a clean exit
  return failures == 0 ? 0 : 1;
}
