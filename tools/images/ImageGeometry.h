// Where every panel image sits and how big it is: the one table of sizes the image generator
// draws to. Positions are the panel coordinates the controls place the images at; sizes are
// chosen here so that each image fits the rectangle its control gives it.
#pragma once

#include "panel/Sliders.h"

namespace panelart
{

// ---- the panel ----------------------------------------------------------------------------------
constexpr int kPanelW = 900;
constexpr int kPanelH = 546;

// ---- main page: drawbars (pulled fully out: shaft of kTravel rows, handle below) ------------------
constexpr int kBarX[6] = {28, 47, 66, 85, 121, 140};
constexpr int kBarY = 383;
constexpr int kBarW = 17;
constexpr int kBarH = 90;
constexpr int kBarTravel = 50;
constexpr int kBarSteps = 9;
constexpr int kShadowX = 22;  // the shadow over the row, never hit
constexpr int kShadowW = 141;

// ---- main page: switches and lamp ---------------------------------------------------------------
constexpr int kSwitchY = 474;
constexpr int kPanicX = 49;
constexpr int kLampX = 86;
constexpr int kVibratoX = 123;
constexpr int kSwitchW = 37;
constexpr int kSwitchFrameH = 36;

// ---- main page: keyboard ------------------------------------------------------------------------
constexpr int kKeysX = 186;
constexpr int kKeysY = 383;
constexpr int kOctaves = 4;
constexpr int kWhiteW = 23;         // the white-key pitch, also the pressed-white image's width
constexpr int kKeysH = 140;         // hk: a white key's height, the whole keyboard's
constexpr int kBlackW = 14;         // bw: the black key's hit zone and drawing width
constexpr int kBlackH = 88;         // bh
constexpr int kBlackDrawShift = 1;  // a black key is drawn one pixel right of its zone

// ---- main page: bottom strip --------------------------------------------------------------------
constexpr int kStripY = 530;
constexpr int kStripH = 16;
constexpr int kSettingsBtnX = 21;
constexpr int kSettingsBtnW = 54;
constexpr int kRandomX0 = 75, kRandomX1 = 121;
constexpr int kHelpX = 121;
constexpr int kHelpW = 46;
constexpr int kAboutStripX0 = 814, kAboutStripX1 = 879;
constexpr int kBadgeX0 = 843, kBadgeY0 = 352, kBadgeX1 = 865, kBadgeY1 = 373;

// ---- settings page --------------------------------------------------------------------------------
constexpr int kPageX = 90;
constexpr int kPageY = 21;
constexpr int kPageW = 690;
constexpr int kPageH = 326;
constexpr int kCloseX0 = 742, kCloseY0 = 21, kCloseX1 = 780, kCloseY1 = 35;  // exclusive ends

constexpr int kStBarX[6] = {126, 154, 182, 210, 261, 289};
constexpr int kStBarY = 68;
constexpr int kStBarW = 25;
constexpr int kStBarH = 131;
constexpr int kStBarTravel = 73;
constexpr int kStShadowW = 188;  // 126 to 314

constexpr int kStSwitchY = 213;
constexpr int kStPanicX = 158;
constexpr int kStLampX = 212;
constexpr int kStVibratoX = 266;
constexpr int kStSwitchW = 54;
constexpr int kStSwitchFrameH = 52;

// Sliders: the track, and the rectangle the readout's text is laid out in, as the sliders
// have them (panel/Sliders.h); the handle's size is the art's.
constexpr int kTrackLen = kSliderTrackLength;
constexpr int kReadoutW = kSliderReadoutWidth;
constexpr int kHandleW = 12;
// 19 rows: the readout's 12-pixel text has its line top 10 rows below the slider's y and inks
// its digits in rows 12 to 20, which the drawing rectangle (to y + H + 2) must still hold.
constexpr int kHandleH = 19;
struct Rect
{
  int l, t, r, b;  // right and bottom exclusive
};
// The readout's text rectangle of a slider placed at (x, y).
constexpr Rect ReadoutTextRect(int x, int y)
{
  return {x + kSliderTrackLength, y + kSliderReadoutTop, x + kSliderTrackLength + kSliderReadoutWidth,
          y + kHandleH + kSliderRectMargin};
}
// The readout's box is drawn round that rectangle's text: the right-aligned 12-pixel text has
// its line 9 rows below the rectangle's top and ends its digits on the rectangle's last row, so
// the box keeps a row clear below them. Its one-pixel rim runs on the rectangle's second row
// and its left column (which the text never reaches), kReadoutPad columns right of it and one
// row below it: the boxes of sliders 20 rows apart share a rim row, and each box lies in its
// slider's rows. A readout that can show a descender ("Any") reaches kDescenderRows lower.
constexpr int kReadoutPad = 2;
constexpr int kDescenderRows = 3;
constexpr int kTuneX = 364;
constexpr int kTuneY0 = 68;
constexpr int kTuneStep = 20;
constexpr int kRightX = 609;
struct SliderRow
{
  int y;
  const char* label;
  bool readout;    // the swell slider shows no value
  bool descender;  // its readout can read "Any"
};
constexpr SliderRow kRightSliders[] = {{68, "Speed", true, false},   {88, "Depth", true, false},
                                       {141, "Volume", true, false}, {161, "Swell", false, false},
                                       {214, "Attack", true, false}, {234, "Release", true, false},
                                       {288, "Channel", true, true}};
constexpr const char* kSemitoneNames[12] = {"C", "C#", "D", "D#", "E", "F", "F#", "G", "G#", "A", "A#", "B"};

constexpr int kLearnX = 119, kLearnY = 317, kLearnW = 76, kLearnFrameH = 24;
constexpr int kInfoX = 195, kInfoY = 319, kInfoW = 130, kInfoFrameH = 20;
constexpr const char* kLearnTargets[11] = {"16'",     "8'",    "4'",    "IV",     "~",    "M",
                                           "Vibrato", "Speed", "Depth", "Volume", "Swell"};
constexpr int kQCX = 457, kQCY = 46, kQCW = 44, kQCFrameH = 18;

// ---- about box ------------------------------------------------------------------------------------
constexpr int kAboutX = 200, kAboutY = 15, kAboutW = 500, kAboutH = 232;
constexpr int kLinkDX0 = 39, kLinkDY0 = 170, kLinkDX1 = 233, kLinkDY1 = 185;  // exclusive ends
constexpr int kVersionDX0 = 125, kVersionDY0 = 90, kVersionDX1 = 452, kVersionDY1 = 112;

// ---- drawbar names and handle colours ---------------------------------------------------------------
constexpr const char* kBarNames[6] = {"16'", "8'", "4'", "IV", "~", "M"};

}  // namespace panelart
