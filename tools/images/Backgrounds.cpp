// The two page backgrounds: the main page (walnut cabinet, nameplate, drawbar deck, the
// unpressed keyboard, the bottom strip with its legends) and the settings page (drawbar slots,
// the switch row, slider tracks with their readout boxes and labels, the learn area).
#include <cmath>

#include "shell/OrvaxIdentity.h"
#include "tools/images/ImageGeometry.h"
#include "tools/images/Painters.h"
#include "tools/images/Palette.h"

namespace panelart
{

namespace
{
constexpr double kLegendSize = 9.5;
constexpr double kLabelSize = 11.0;

constexpr int kDeckY = 348;  // where the control deck begins, below the cabinet's upper front

// One panel of grille cloth, sunk into the cabinet's front.
void DrawGrille(cairo_t* cr, double x, double y, double w, double h)
{
  FillRound(cr, x - 2, y - 2, w + 4, h + 4, 5, Hex(0x000000, 0.5));
  FillRound(cr, x - 2, y + 1, w + 4, h + 2, 5, {1, 0.85, 0.6, 0.10});  // the lit lower edge
  cairo_save(cr);
  RoundRectPath(cr, x, y, w, h, 4);
  cairo_clip(cr);
  FillRect(cr, x, y, w, h, Hex(0x3a2a20));
  for (double row = y + 0.5; row < y + h; row += 2.0) Line(cr, x, row, x + w, row, 1.0, {0, 0, 0, 0.18});
  for (double col = x + 0.5; col < x + w; col += 2.0) Line(cr, col, y, col, y + h, 1.0, {1, 0.85, 0.6, 0.04});
  cairo_pattern_t* shade = cairo_pattern_create_radial(x + w / 2, y + h / 2, 20, x + w / 2, y + h / 2, w * 0.75);
  cairo_pattern_add_color_stop_rgba(shade, 0, 0, 0, 0, 0);
  cairo_pattern_add_color_stop_rgba(shade, 1, 0, 0, 0, 0.5);
  cairo_rectangle(cr, x, y, w, h);
  cairo_set_source(cr, shade);
  cairo_fill(cr);
  cairo_pattern_destroy(shade);
  FillRoundV(cr, x, y, w, 8, 0, {0, 0, 0, 0.45}, {0, 0, 0, 0});
  cairo_restore(cr);
}

// The cabinet's upper front: two grille panels either side of the brass nameplate.
void DrawNameplate(cairo_t* cr)
{
  const double y = 18, h = kDeckY - 34;
  DrawGrille(cr, 18, y, 300, h);
  DrawGrille(cr, kPanelW - 18 - 300, y, 300, h);
  const double px = 330, py = 136, pw = 240, ph = 72;
  FillRound(cr, px - 1, py + 1, pw + 2, ph + 2, 6, Hex(0x000000, 0.6));
  FillRoundV(cr, px, py, pw, ph, 6, Hex(0xe6c98a), Hex(0xa9823f));
  StrokeRound(cr, px, py, pw, ph, 6, 1.0, Hex(0xfff0c8, 0.6));
  StrokeRound(cr, px + 5, py + 5, pw - 10, ph - 10, 3, 1.0, Hex(0x5a3e18, 0.5));
  Text(cr, kEffectName, 450, py + 46, 34, Hex(0xfff2d0, 0.6), Align::Centre, true);
  Text(cr, kEffectName, 450, py + 45, 34, Hex(0x3a2410), Align::Centre, true);
  Text(cr, kMfrName, 450, py + 61, 11, Hex(0x4a3016), Align::Centre, true);
}

void DrawDeck(cairo_t* cr)
{
  FillRoundV(cr, 0, kDeckY, kPanelW, kStripY - kDeckY, 0, Hex(0x2c211a), kDeck);
  FillRect(cr, 0, kDeckY, kPanelW, 1, {1, 0.9, 0.7, 0.22});
  FillRect(cr, 0, kDeckY - 4, kPanelW, 4, Hex(0x000000, 0.3));
  // The right cheek block beside the keyboard.
  WoodGrain(cr, 862, kDeckY, kPanelW - 862, kStripY - kDeckY, kWalnut, 7);
  FillRect(cr, 862, kDeckY, 1, kStripY - kDeckY, Hex(0x000000, 0.5));
}

// The plate that holds one page's drawbars, lamp, panic and vibrato switches, with their legends.
struct DrawbarPlate
{
  int page;
  double x, y, w, h;
  const int* barX;
  int barW;
  double captionBase, legendSize, legendGap;
  int switchY, switchFrameH, switchW, panicX, lampX, vibratoX;
  Rgba top, bottom;
};
const DrawbarPlate kPlates[2] = {
    {0, 12, 354, 162, 172, kBarX, kBarW, 374, kLegendSize, 11, kSwitchY, kSwitchFrameH, kSwitchW, kPanicX, kLampX,
     kVibratoX, Hex(0x33271f), Hex(0x281e18)},
    {1, 110, 44, 222, 248, kStBarX, kStBarW, 60, kLabelSize, 13, kStSwitchY, kStSwitchFrameH, kStSwitchW, kStPanicX,
     kStLampX, kStVibratoX, Hex(0x3d3027), Hex(0x30251e)},
};

void DrawDrawbarPlate(cairo_t* cr, const DrawbarPlate& p)
{
  FillRoundV(cr, p.x, p.y, p.w, p.h, 4, p.top, p.bottom);
  StrokeRound(cr, p.x, p.y, p.w, p.h, 4, 1.0, {kGoldDim.r, kGoldDim.g, kGoldDim.b, 0.45});
  Text(cr, "Pitch", (p.barX[0] + p.barX[3] + p.barW) / 2.0, p.captionBase, p.legendSize, kGold, Align::Centre, true);
  Text(cr, "Tone", (p.barX[4] + p.barX[5] + p.barW) / 2.0, p.captionBase, p.legendSize, kGold, Align::Centre, true);
  for (int bar = 0; bar < 6; ++bar) DrawDrawbarSlot(cr, p.page, bar);
  double base = p.switchY + p.switchFrameH + p.legendGap;
  Text(cr, "Panic", p.panicX + p.switchW / 2.0, base, p.legendSize, kGold, Align::Centre);
  Text(cr, "Ready", p.lampX + p.switchW / 2.0, base, p.legendSize, kGold, Align::Centre);
  Text(cr, "Vibrato", p.vibratoX + p.switchW / 2.0, base, p.legendSize, kGold, Align::Centre);
}

void DrawBadge(cairo_t* cr)
{
  double cx = (kBadgeX0 + kBadgeX1) / 2.0, cy = (kBadgeY0 + kBadgeY1) / 2.0;
  cairo_arc(cr, cx, cy, 10, 0, 2 * M_PI);
  SetColour(cr, Hex(0x000000, 0.5));
  cairo_fill(cr);
  cairo_arc(cr, cx, cy - 0.5, 9.5, 0, 2 * M_PI);
  SetColour(cr, kGoldDim);
  cairo_fill(cr);
  cairo_arc(cr, cx, cy - 0.5, 8, 0, 2 * M_PI);
  SetColour(cr, Hex(0x2a1e16));
  cairo_fill(cr);
  TextIn(cr, "i", kBadgeX0, kBadgeY0, kBadgeX1 - kBadgeX0, kBadgeY1 - kBadgeY0 - 1, 13, kGold, true);
}

void DrawBottomStrip(cairo_t* cr)
{
  FillRect(cr, 0, kStripY, kPanelW, kStripH, kDeckDark);
  FillRect(cr, 0, kStripY, kPanelW, 1, Hex(0x000000));
  DrawStripLegend(cr, kRandomX0, kRandomX1, "Random");
  DrawStripLegend(cr, kAboutStripX0, kAboutStripX1, "About");
}

// ---- settings page, drawn in panel coordinates ----------------------------------------------------
void DrawPageFrame(cairo_t* cr)
{
  FillRoundV(cr, kPageX, kPageY, kPageW, kPageH, 6, Hex(0x352a22), kPage);
  StrokeRound(cr, kPageX, kPageY, kPageW, kPageH, 6, 1.0, kGoldDim);
  // The title strip with the close box at its right end.
  cairo_save(cr);
  RoundRectPath(cr, kPageX, kPageY, kPageW, kPageH, 6);
  cairo_clip(cr);
  FillRect(cr, kPageX, kPageY, kPageW, kCloseY1 - kCloseY0, Hex(0x1a130f));
  FillRect(cr, kPageX, kCloseY1, kPageW, 1, {kGoldDim.r, kGoldDim.g, kGoldDim.b, 0.6});
  FillRect(cr, kCloseX0, kCloseY0, kCloseX1 - kCloseX0, kCloseY1 - kCloseY0, Hex(0x5a2a22));
  FillRect(cr, kCloseX0, kCloseY0, 1, kCloseY1 - kCloseY0, {kGoldDim.r, kGoldDim.g, kGoldDim.b, 0.6});
  cairo_restore(cr);
  Text(cr, "Settings", kPageX + 12, kPageY + 11, 10, kGold, Align::Left, true);
  TextIn(cr, "Close", kCloseX0, kCloseY0, kCloseX1 - kCloseX0, kCloseY1 - kCloseY0, 10, Hex(0xf6e8d0), true);
}

// A slider's readout box: a flat dark face round the text inside a thin rim.
void DrawReadoutBox(cairo_t* cr, int x, int y, bool descender)
{
  const Rect text = ReadoutTextRect(x, y);
  const int left = text.l, top = text.t + 1;  // the rim's rows and columns
  const int right = text.r + kReadoutPad, bottom = text.b + 1 + (descender ? kDescenderRows : 0);
  FillRect(cr, left, top, right + 1 - left, bottom + 1 - top, kReadoutRim);
  FillRect(cr, left + 1, top + 1, right - left - 1, bottom - top - 1, kReadout);
}

// One slider's track at its control's position.
void DrawTrack(cairo_t* cr, int x, int y, bool centreMark)
{
  double mid = y + kHandleH / 2;                           // whole pixels, so the groove stays sharp
  Recess(cr, x, mid - 2, kTrackLen, 4, 2, Hex(0x050403));  // the whole track, end to end
  if (centreMark)
  {
    double cx = x + (kTrackLen - kHandleW) / 2 + kHandleW / 2.0;
    Line(cr, cx, y, cx, y + 4, 1.0, kGoldDim);
    Line(cr, cx, y + kHandleH - 4, cx, y + kHandleH, 1.0, kGoldDim);
  }
}

void DrawSliders(cairo_t* cr)
{
  Text(cr, "Tuning", kTuneX, 60, kLabelSize, kGold, Align::Left, true);
  for (int k = 0; k < 12; ++k)
  {
    int y = kTuneY0 + kTuneStep * k;
    Text(cr, kSemitoneNames[k], kTuneX - 6, y + 13, kLabelSize, kGold, Align::Right);
    DrawTrack(cr, kTuneX, y, true);
    DrawReadoutBox(cr, kTuneX, y, false);
  }
  Text(cr, "Vibrato", kRightX, 60, kLabelSize, kGold, Align::Left, true);
  Text(cr, "Output", kRightX, 133, kLabelSize, kGold, Align::Left, true);
  Text(cr, "Keys", kRightX, 206, kLabelSize, kGold, Align::Left, true);
  Text(cr, "MIDI", kRightX, 280, kLabelSize, kGold, Align::Left, true);
  for (const SliderRow& row : kRightSliders)
  {
    Text(cr, row.label, kRightX - 6, row.y + 13, kLabelSize, kGold, Align::Right);
    DrawTrack(cr, kRightX, row.y, false);
    if (row.readout) DrawReadoutBox(cr, kRightX, row.y, row.descender);
  }
}

void DrawLearnArea(cairo_t* cr) { Recess(cr, kInfoX, kInfoY, kInfoW, kInfoFrameH, 3, kReadout); }
}  // namespace

void PaintMainBackground(Canvas& c)
{
  cairo_t* cr = c.cr();
  WoodGrain(cr, 0, 0, kPanelW, kPanelH, kWalnut, 1);
  DrawNameplate(cr);
  DrawDeck(cr);
  DrawDrawbarPlate(cr, kPlates[0]);
  DrawKeyboard(cr);
  DrawBadge(cr);
  DrawBottomStrip(cr);
}

void PaintSettingsPage(Canvas& c)
{
  cairo_t* cr = c.cr();
  cairo_translate(cr, -kPageX, -kPageY);
  DrawPageFrame(cr);
  DrawDrawbarPlate(cr, kPlates[1]);
  DrawSliders(cr);
  DrawLearnArea(cr);
}

}  // namespace panelart
