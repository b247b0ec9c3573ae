// The drawing helpers of the image generator: surfaces, shapes, gradients, text, wood grain.
// Text is Liberation Sans by family name; fontconfig finds the file.
#include "tools/images/Canvas.h"

#include <cmath>
#include <cstdio>

namespace panelart
{

namespace
{
// Everything draws through a cairo context that Canvas creates over its own ARGB32 image and
// releases with it. The fill and stroke helpers lay a path, set a source and paint, which uses the
// path up. Source, line width and font stay set on the context afterwards, except where WoodGrain
// restores them. Text is measured only after its font is selected, because alignment depends on
// those extents.
constexpr const char* kFontFamily = "Liberation Sans";

void SelectFont(cairo_t* cr, double size, bool bold)
{
  cairo_select_font_face(cr, kFontFamily, CAIRO_FONT_SLANT_NORMAL,
                         bold ? CAIRO_FONT_WEIGHT_BOLD : CAIRO_FONT_WEIGHT_NORMAL);
  cairo_set_font_size(cr, size);
  cairo_font_options_t* options = cairo_font_options_create();
  cairo_font_options_set_antialias(options, CAIRO_ANTIALIAS_GRAY);
  cairo_font_options_set_hint_style(options, CAIRO_HINT_STYLE_SLIGHT);
  cairo_font_options_set_hint_metrics(options, CAIRO_HINT_METRICS_ON);
  cairo_set_font_options(cr, options);
  // The context has taken its own copy of the options, so this object must be released here or
  // each text call would leak one.
  cairo_font_options_destroy(options);
}

// A small deterministic generator, so that every run draws the same grain.
double Noise(unsigned& state)
{
  state = state * 1664525u + 1013904223u;
  // Dropping the low eight bits, the least random of such a generator, leaves at most 16777215, so
  // the result stays below 1.
  return (state >> 8) / 16777216.0;
}
}  // namespace

Rgba Hex(unsigned rgb, double a)
{
  return {((rgb >> 16) & 255) / 255.0, ((rgb >> 8) & 255) / 255.0, (rgb & 255) / 255.0, a};
}

Rgba Mix(Rgba x, Rgba y, double t)
{
  return {x.r + (y.r - x.r) * t, x.g + (y.g - x.g) * t, x.b + (y.b - x.b) * t, x.a + (y.a - x.a) * t};
}

// Alpha is kept either way. With f = 1.12 a component of 0.5 moves 12% of the way to white, giving
// 0.56; f = 2 is full white.
Rgba Shade(Rgba c, double f)
{
  if (f <= 1.0) return {c.r * f, c.g * f, c.b * f, c.a};
  return Mix(c, {1, 1, 1, c.a}, f - 1.0);
}

// The surface must be initialised before the context made from it, which holds because mSurface is
// declared before mCr.
Canvas::Canvas(int w, int h)
    : mW(w), mH(h), mSurface(cairo_image_surface_create(CAIRO_FORMAT_ARGB32, w, h)), mCr(cairo_create(mSurface))
{
}

Canvas::~Canvas()
{
  cairo_destroy(mCr);
  cairo_surface_destroy(mSurface);
}

bool Canvas::Save(const std::string& path)
{
  cairo_surface_flush(mSurface);
  if (cairo_surface_write_to_png(mSurface, path.c_str()) != CAIRO_STATUS_SUCCESS)
  {
    std::fprintf(stderr, "cannot write %s\n", path.c_str());
    return false;
  }
  return true;
}

void SetColour(cairo_t* cr, Rgba c) { cairo_set_source_rgba(cr, c.r, c.g, c.b, c.a); }

void RoundRectPath(cairo_t* cr, double x, double y, double w, double h, double r)
{
  // Arcs larger than half the shorter side would cross: a box 4 high asked for radius 3 gets 2.
  r = std::fmin(r, std::fmin(w, h) / 2.0);
  // Without this, a current point left by earlier text would be joined to the first arc by a line.
  cairo_new_sub_path(cr);
  cairo_arc(cr, x + w - r, y + r, r, -M_PI / 2, 0);
  cairo_arc(cr, x + w - r, y + h - r, r, 0, M_PI / 2);
  cairo_arc(cr, x + r, y + h - r, r, M_PI / 2, M_PI);
  cairo_arc(cr, x + r, y + r, r, M_PI, 3 * M_PI / 2);
  cairo_close_path(cr);
}

void FillRect(cairo_t* cr, double x, double y, double w, double h, Rgba c)
{
  cairo_rectangle(cr, x, y, w, h);
  SetColour(cr, c);
  cairo_fill(cr);
}

void FillRound(cairo_t* cr, double x, double y, double w, double h, double r, Rgba c)
{
  RoundRectPath(cr, x, y, w, h, r);
  SetColour(cr, c);
  cairo_fill(cr);
}

void FillRoundV(cairo_t* cr, double x, double y, double w, double h, double r, Rgba top, Rgba bottom)
{
  cairo_pattern_t* p = cairo_pattern_create_linear(0, y, 0, y + h);
  cairo_pattern_add_color_stop_rgba(p, 0, top.r, top.g, top.b, top.a);
  cairo_pattern_add_color_stop_rgba(p, 1, bottom.r, bottom.g, bottom.b, bottom.a);
  RoundRectPath(cr, x, y, w, h, r);
  cairo_set_source(cr, p);
  cairo_fill(cr);
  cairo_pattern_destroy(p);
}

void StrokeRound(cairo_t* cr, double x, double y, double w, double h, double r, double width, Rgba c)
{
  // A stroke straddles its path, so the half-width inset keeps it inside the box: at x = 10 and
  // width 1 the path runs at 10.5 and inks column 10.
  RoundRectPath(cr, x + width / 2, y + width / 2, w - width, h - width, r);
  SetColour(cr, c);
  cairo_set_line_width(cr, width);
  cairo_stroke(cr);
}

void Line(cairo_t* cr, double x0, double y0, double x1, double y1, double width, Rgba c)
{
  cairo_move_to(cr, x0, y0);
  cairo_line_to(cr, x1, y1);
  SetColour(cr, c);
  cairo_set_line_width(cr, width);
  cairo_stroke(cr);
}

void Recess(cairo_t* cr, double x, double y, double w, double h, double r, Rgba inside)
{
  FillRound(cr, x, y, w, h + 1, r, {1, 1, 1, 0.10});  // the lit lower lip
  FillRound(cr, x, y, w, h, r, inside);
  FillRoundV(cr, x, y, w, std::fmin(h, 4.0), r, {0, 0, 0, 0.45}, {0, 0, 0, 0});
}

void Text(cairo_t* cr, const char* text, double x, double y, double size, Rgba c, Align align, bool bold)
{
  SelectFont(cr, size, bold);
  cairo_text_extents_t e;
  cairo_text_extents(cr, text, &e);
  double left = x;
  if (align == Align::Centre) left = x - e.x_advance / 2.0;
  if (align == Align::Right) left = x - e.x_advance;
  cairo_move_to(cr, std::round(left), y);
  SetColour(cr, c);
  cairo_show_text(cr, text);
}

void TextIn(cairo_t* cr, const char* text, double x, double y, double w, double h, double size, Rgba c, bool bold)
{
  SelectFont(cr, size, bold);
  cairo_text_extents_t capital;
  cairo_text_extents(cr, "H", &capital);
  // Measuring "H" instead of the text gives every label the same baseline. With y = 10, h = 20 and
  // capitals 8 high it is 24, leaving 6 clear above and below.
  double baseline = std::round(y + (h + capital.height) / 2.0);
  Text(cr, text, x + w / 2.0, baseline, size, c, Align::Centre, bold);
}

double TextWidth(cairo_t* cr, const char* text, double size, bool bold)
{
  SelectFont(cr, size, bold);
  cairo_text_extents_t e;
  cairo_text_extents(cr, text, &e);
  return e.x_advance;
}

void WoodGrain(cairo_t* cr, double x, double y, double w, double h, Rgba base, unsigned seed)
{
  cairo_save(cr);
  cairo_rectangle(cr, x, y, w, h);
  cairo_clip(cr);
  FillRect(cr, x, y, w, h, base);
  unsigned state = seed;
  for (double row = y; row < y + h; row += 1.0)
  {
    // A skipped row takes one number and a drawn row four, so adding or reordering draws changes
    // all the grain after it for the same seed.
    double n = Noise(state);
    if (n < 0.55) continue;
    double phase = Noise(state) * 6.28;
    double depth = 0.04 + 0.08 * Noise(state);
    bool dark = Noise(state) < 0.6;
    cairo_move_to(cr, x, row + 0.5);
    // Points 24 apart are enough because the wave's period is about 609 (97 times 2 pi).
    for (double col = x; col <= x + w; col += 24.0)
      cairo_line_to(cr, col, row + 0.5 + 0.8 * std::sin(phase + col / 97.0));
    SetColour(cr, dark ? Rgba{0.12, 0.05, 0.02, depth} : Rgba{1.0, 0.85, 0.6, depth * 0.5});
    cairo_set_line_width(cr, 1.0);
    cairo_stroke(cr);
  }
  cairo_restore(cr);
}

}  // namespace panelart
