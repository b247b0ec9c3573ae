// The drawbars of both pages, pulled fully out (shaft above, handle below, transparent round
// it), the slots they slide in, and the shadow the panel's lip lays over them. The shaft's
// number bands follow the steps the drawbar stops at, so the number at the slot is the setting.
#include <cmath>
#include <cstdio>

#include "tools/images/ImageGeometry.h"
#include "tools/images/Painters.h"
#include "tools/images/Palette.h"

namespace panelart
{

namespace
{
struct BarStyle
{
  const int* x;
  int y, w, h, travel;
  int shaftInset;  // transparent columns each side of the shaft
  double labelSize, digitSize, radius;
  int shadowX, shadowW;
};
constexpr BarStyle kStyle[2] = {
    {kBarX, kBarY, kBarW, kBarH, kBarTravel, 2, 9.0, 6.0, 2.5, kShadowX, kShadowW},
    {kStBarX, kStBarY, kStBarW, kStBarH, kStBarTravel, 3, 12.0, 8.0, 3.5, kStBarX[0], kStShadowW},
};

// Pitches ivory (the 16' a darker amber, as the sub-octave), tone colours deep red.
struct BarColours
{
  Rgba handle, text;
};
const BarColours kBarColours[6] = {
    {Hex(0xc89a5a), Hex(0x2a1a0c)}, {Hex(0xf0e6cf), Hex(0x2a1a0c)}, {Hex(0xf0e6cf), Hex(0x2a1a0c)},
    {Hex(0xf0e6cf), Hex(0x2a1a0c)}, {Hex(0x9c2226), Hex(0xf6e8d0)}, {Hex(0x9c2226), Hex(0xf6e8d0)},
};

// The offset the drawbar is drawn moved up by at step k: where band k begins on the shaft.
int StepRow(const BarStyle& s, int k)
{
  const double maxStep = kBarSteps - 1;
  return static_cast<int>((1.0 - k / maxStep) * s.travel);
}

void DrawShaft(cairo_t* cr, const BarStyle& s, const BarColours& c)
{
  double x = s.shaftInset, w = s.w - 2 * s.shaftInset;
  Rgba body = Shade(c.handle, 0.92);
  FillRect(cr, x, 0, w, s.travel, body);
  FillRect(cr, x, 0, 1, s.travel, {1, 1, 1, 0.25});
  FillRect(cr, x + w - 1, 0, 1, s.travel, {0, 0, 0, 0.25});
  for (int n = 1; n < kBarSteps; ++n)
  {
    int top = StepRow(s, n), bottom = StepRow(s, n - 1);
    Line(cr, x, top + 0.5, x + w, top + 0.5, 1.0, {c.text.r, c.text.g, c.text.b, 0.55});
    char digit[4];
    std::snprintf(digit, sizeof digit, "%d", n);
    TextIn(cr, digit, x, top + 1, w, bottom - top - 1, s.digitSize, c.text, true);
  }
}

// The "~" drawn as one period of a wave, which reads better than the small glyph.
void DrawWave(cairo_t* cr, double cx, double cy, double w, double amplitude, double width, Rgba c)
{
  for (int i = 0; i <= 16; ++i)
  {
    double t = i / 16.0;
    double x = cx - w / 2 + t * w, y = cy - amplitude * std::sin(t * 2 * M_PI);
    if (i == 0)
      cairo_move_to(cr, x, y);
    else
      cairo_line_to(cr, x, y);
  }
  SetColour(cr, c);
  cairo_set_line_width(cr, width);
  cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
  cairo_stroke(cr);
}

void DrawHandle(cairo_t* cr, const BarStyle& s, const BarColours& c, const char* label)
{
  double y = s.travel, h = s.h - s.travel;
  FillRound(cr, 0, y, s.w, h, s.radius, Shade(c.handle, 0.55));
  FillRoundV(cr, 0, y, s.w, h - 1, s.radius, Shade(c.handle, 1.12), c.handle);
  FillRoundV(cr, 1, y + h - 6, s.w - 2, 4, s.radius / 2, {0, 0, 0, 0}, {0, 0, 0, 0.18});
  FillRect(cr, 1, y + 1, s.w - 2, 1, {1, 1, 1, 0.35});
  if (label[0] == '~')
    DrawWave(cr, s.w / 2.0, y + h * 0.67, s.w * 0.62, s.labelSize * 0.22, s.labelSize * 0.17, c.text);
  else
    TextIn(cr, label, 0, y + h * 0.42, s.w, h * 0.5, s.labelSize, c.text, true);
}
}  // namespace

void PaintDrawbar(Canvas& c, int page, int bar)
{
  const BarStyle& s = kStyle[page];
  DrawShaft(c.cr(), s, kBarColours[bar]);
  DrawHandle(c.cr(), s, kBarColours[bar], kBarNames[bar]);
}

void PaintDrawbarShadow(Canvas& c, int page)
{
  const BarStyle& s = kStyle[page];
  cairo_t* cr = c.cr();
  // The lip above the slots shades the first rows of every drawbar, softly.
  double depth = page == 0 ? 10 : 14;
  FillRoundV(cr, 0, 0, c.w(), depth, 0, {0, 0, 0, 0.55}, {0, 0, 0, 0});
  // The slot walls darken the handles' sides a little.
  for (int bar = 0; bar < 6; ++bar)
  {
    double x = s.x[bar] - s.shadowX;
    FillRect(cr, x, 0, 1, c.h(), {0, 0, 0, 0.18});
    FillRect(cr, x + s.w - 1, 0, 1, c.h(), {0, 0, 0, 0.18});
  }
}

void DrawDrawbarSlot(cairo_t* cr, int page, int bar)
{
  const BarStyle& s = kStyle[page];
  double x = s.x[bar];
  // The channel the drawbar slides in, and the slot it comes out of.
  Recess(cr, x - 1, s.y - 3, s.w + 2, s.h + 3, 2, Hex(0x0d0a08));
  FillRect(cr, x - 2, s.y - 4, s.w + 4, 3, Hex(0x000000));
  // The scale beside the travel, read against the handle's lower edge.
  for (int k = 1; k < kBarSteps; ++k)
  {
    double row = s.y + s.h - StepRow(s, k) - 0.5;
    Line(cr, x + 1, row, x + 4, row, 1.0, {kGoldDim.r, kGoldDim.g, kGoldDim.b, 0.7});
    Line(cr, x + s.w - 4, row, x + s.w - 1, row, 1.0, {kGoldDim.r, kGoldDim.g, kGoldDim.b, 0.7});
  }
}

}  // namespace panelart
