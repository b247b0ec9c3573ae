// The panel's buttons, lamps and small displays: the push switch (panic and vibrato), the
// status lamp, the bottom strip's buttons and legends, the learn button and its display, the
// "QC" switch and the slider handle. Frames stack downwards, frame 1 at the top.
#include <algorithm>
#include <cmath>

#include "tools/images/ImageGeometry.h"
#include "tools/images/Painters.h"
#include "tools/images/Palette.h"

namespace panelart
{

namespace
{
// A square push button centred in a frame; raised and lit, or pressed in and dark.
void DrawPushButton(cairo_t* cr, double fx, double fy, double fw, double fh, bool lit)
{
  // Rounding down to whole pixels keeps the edges sharp: a 28 by 28 frame gives floor(20.16) = 20
  // with the corner at 4, 4, which leaves room for the ring drawn 3 outside the button.
  double side = std::floor(std::min(fw, fh) * 0.72);
  double x = std::floor(fx + (fw - side) / 2), y = std::floor(fy + (fh - side) / 2);
  double r = side * 0.14;
  FillRound(cr, x - 2, y - 2, side + 4, side + 4, r + 2, Hex(0x050403));  // the bezel's hole
  StrokeRound(cr, x - 3, y - 3, side + 6, side + 6, r + 3, 1.0, {1, 1, 1, 0.12});
  if (lit)
  {
    FillRound(cr, x, y, side, side, r, Hex(0x6a4a2a));
    // This is two pixels shorter than the fill under it, so a darker strip stays visible along the
    // bottom as the raised button's edge.
    FillRoundV(cr, x, y, side, side - 2, r, Hex(0xf6e2b8), Hex(0xd9b07a));
    double led = std::max(3.0, std::floor(side * 0.16));
    FillRound(cr, x + side * 0.2, y + side * 0.16, side * 0.6, led, led / 2, Hex(0xffb640));
    FillRound(cr, x + side * 0.2 - 1, y + side * 0.16 - 1, side * 0.6 + 2, led + 2, led / 2 + 1, {1, 0.7, 0.2, 0.25});
  }
  else
  {
    // The face starts one pixel lower than the lit one but ends at the same bottom line, and its
    // gradient runs from dark to light; with the shadow along the top it looks sunk.
    FillRoundV(cr, x, y + 1, side, side - 1, r, Hex(0x8a7050), Hex(0xb69a72));
    FillRoundV(cr, x, y + 1, side, 4, r, {0, 0, 0, 0.45}, {0, 0, 0, 0});
    double led = std::max(3.0, std::floor(side * 0.16));
    FillRound(cr, x + side * 0.2, y + side * 0.16 + 1, side * 0.6, led, led / 2, Hex(0x4a3010));
  }
}

void DrawLamp(cairo_t* cr, double fx, double fy, double fw, double fh, bool on)
{
  // The factor 0.2 keeps the glow inside its own frame: its radius, rad * 2.4, is at most 0.48 of
  // the smaller side. For 28 by 28, rad is 5 and the glow reaches 12 of the 14 pixels to the edge.
  double cx = fx + fw / 2, cy = fy + fh / 2, rad = std::floor(std::min(fw, fh) * 0.2);
  cairo_arc(cr, cx, cy, rad + 3, 0, 2 * M_PI);
  SetColour(cr, Hex(0x8a7a66));
  cairo_fill(cr);
  cairo_arc(cr, cx, cy, rad + 2, 0, 2 * M_PI);
  SetColour(cr, Hex(0x1a1410));
  cairo_fill(cr);
  if (on)
  {
    cairo_pattern_t* glow = cairo_pattern_create_radial(cx, cy, 0, cx, cy, rad * 2.4);
    cairo_pattern_add_color_stop_rgba(glow, 0, 0.5, 1, 0.4, 0.55);
    cairo_pattern_add_color_stop_rgba(glow, 1, 0.5, 1, 0.4, 0);
    cairo_arc(cr, cx, cy, rad * 2.4, 0, 2 * M_PI);
    cairo_set_source(cr, glow);
    cairo_fill(cr);
    // The context holds its own reference to the source, so the one from the create call is
    // released here; otherwise the pattern would leak.
    cairo_pattern_destroy(glow);
  }
  cairo_pattern_t* p = cairo_pattern_create_radial(cx - rad * 0.35, cy - rad * 0.35, 0, cx, cy, rad);
  Rgba core = on ? Hex(0xe8ffd8) : Hex(0x3a5a30), rim = on ? kLampGreen : Hex(0x142a10);
  cairo_pattern_add_color_stop_rgba(p, 0, core.r, core.g, core.b, 1);
  cairo_pattern_add_color_stop_rgba(p, 1, rim.r, rim.g, rim.b, 1);
  cairo_arc(cr, cx, cy, rad, 0, 2 * M_PI);
  cairo_set_source(cr, p);
  cairo_fill(cr);
  cairo_pattern_destroy(p);
}

// A flat labelled button of the bottom strip; lit shows it active, dim shows it does nothing.
enum class Look
{
  Rest,
  Lit,
  Dim
};
void DrawStripButton(cairo_t* cr, double x, double y, double w, double h, const char* label, Look look)
{
  const bool lit = look == Look::Lit;
  // The shadow has the face's shape moved down by one pixel, so a single dark row shows below it.
  FillRound(cr, x + 1, y + 2, w - 2, h - 3, 3, Hex(0x000000, 0.6));
  FillRoundV(cr, x + 1, y + 1, w - 2, h - 3, 3, lit ? Hex(0xe9c886) : Hex(0x4a3b30),
             lit ? Hex(0xb88e48) : Hex(0x2e241d));
  StrokeRound(cr, x + 1, y + 1, w - 2, h - 3, 3, 1.0, lit ? Hex(0xfff0c0, 0.5) : Hex(0xd8b46a, 0.35));
  Rgba text = lit ? Hex(0x2a1a0c) : kGold;
  if (look == Look::Dim) text.a = 0.45;
  // The text box is h - 1 high to share its middle with the face: for h = 20 the face spans 1 to
  // 18 and the box 0 to 19, both centred on 9.5.
  TextIn(cr, label, x, y, w, h - 1, 9, text);
}
}  // namespace

void PaintSwitch(Canvas& c, int frameH)
{
  DrawPushButton(c.cr(), 0, 0, c.w(), frameH, false);      // frame 1: pressed in, unlit
  DrawPushButton(c.cr(), 0, frameH, c.w(), frameH, true);  // frame 2: raised, lit
}

void PaintLamp(Canvas& c, int frameH)
{
  DrawLamp(c.cr(), 0, 0, c.w(), frameH, false);
  DrawLamp(c.cr(), 0, frameH, c.w(), frameH, true);
}

void PaintStripButton(Canvas& c, const char* label, bool dimAtRest)
{
  // Two frames share the canvas, so its height should be even; 41 would give 20 and leave the last
  // row unpainted.
  int h = c.h() / 2;
  DrawStripButton(c.cr(), 0, 0, c.w(), h, label, dimAtRest ? Look::Dim : Look::Rest);
  DrawStripButton(c.cr(), 0, h, c.w(), h, label, Look::Lit);
}

// Draws into the page background in panel coordinates, through the same DrawStripButton as the
// strip buttons' frames, so a change of look there reaches both.
void DrawStripLegend(cairo_t* cr, double x0, double x1, const char* label)
{
  DrawStripButton(cr, x0, kStripY, x1 - x0, kStripH, label, Look::Rest);
}

void PaintLearnButton(Canvas& c)
{
  cairo_t* cr = c.cr();
  for (int frame = 0; frame < 2; ++frame)
  {
    double y = frame * kLearnFrameH;
    bool on = frame == 1;
    FillRound(cr, 0, y + 1, c.w(), kLearnFrameH - 1, 4, Hex(0x000000, 0.6));
    FillRoundV(cr, 0, y, c.w(), kLearnFrameH - 1, 4, on ? Hex(0x5a4434) : Hex(0x4a3b30), Hex(0x2a201a));
    StrokeRound(cr, 0, y, c.w(), kLearnFrameH - 1, 4, 1.0, Hex(0xd8b46a, 0.4));
    // The half pixel allows for the face being one row shorter than the frame: for a frame height
    // of 24 the face is 23 high and its middle is 11.5.
    double cx = 11, cy = y + kLearnFrameH / 2.0 - 0.5;
    if (on)
    {
      cairo_arc(cr, cx, cy, 6.5, 0, 2 * M_PI);
      SetColour(cr, {1, 0.25, 0.15, 0.35});
      cairo_fill(cr);
    }
    cairo_arc(cr, cx, cy, 4, 0, 2 * M_PI);
    SetColour(cr, on ? Hex(0xff4a30) : Hex(0x4a1a14));
    cairo_fill(cr);
    // The label takes the room right of the lamp, as large as fits.
    double size = 11;
    while (size > 7 && 20 + TextWidth(cr, "MIDI Learn", size, true) > c.w() - 4) size -= 0.5;
    // The size is now between 7 and 11; shrinking stops at 7 whether or not the label fits.
    // Rounding puts the baseline on a whole pixel.
    Text(cr, "MIDI Learn", 20, std::round(cy + 4), size, on ? Hex(0xffe8c0) : kGold, Align::Left, true);
  }
}

void PaintLearnInfo(Canvas& c)
{
  cairo_t* cr = c.cr();
  // Frame i shows kLearnTargets[i], so that table's order is the frame order, and it must hold at
  // least 11 names.
  for (int i = 0; i < 11; ++i)
  {
    double y = i * kInfoFrameH;
    FillRound(cr, 0, y, c.w(), kInfoFrameH, 3, kReadout);
    StrokeRound(cr, 0, y, c.w(), kInfoFrameH, 3, 1.0, Hex(0xff4a30, 0.6));
    Text(cr, "Target", 7, y + 14, 10, Hex(0xff7a60, 0.8));
    Text(cr, kLearnTargets[i], c.w() - 8, y + 15, NameSize(kLearnTargets[i], 13), kAmber, Align::Right, true);
  }
}

void PaintQC(Canvas& c)
{
  cairo_t* cr = c.cr();
  for (int frame = 0; frame < 2; ++frame)
  {
    double y = frame * kQCFrameH, s = kQCFrameH;
    bool on = frame == 1;
    FillRound(cr, 0, y, s, s, 3, Hex(0x050403));
    FillRoundV(cr, 1, y + 1, s - 2, s - 2, 2.5, on ? Hex(0xf6e2b8) : Hex(0x5a4a3a), on ? Hex(0xd9b07a) : Hex(0x3a2e24));
    FillRound(cr, 5, y + 5, s - 10, s - 10, 1.5, on ? Hex(0xffb640) : Hex(0x2a1c10));
    Text(cr, "QC", s + 5, y + 13, 12, kGold, Align::Left, true);
  }
}

void PaintSliderHandle(Canvas& c)
{
  cairo_t* cr = c.cr();
  FillRound(cr, 0, 0, c.w(), c.h(), 2.5, Hex(0x0a0806));
  FillRoundV(cr, 1, 1, c.w() - 2, c.h() - 2, 2, Hex(0xf2e8d2), Hex(0xb8a888));
  // The two-pixel grip line starts on a whole pixel: a width of 14 puts it at 6 to 8, exactly
  // central, and 13 at 5 to 7, half a pixel left of the middle.
  FillRect(cr, std::floor(c.w() / 2.0) - 1, 2, 2, c.h() - 4, Hex(0x2a1a0c));
}

}  // namespace panelart
