// The drawing helpers every panel image is made with: an ARGB image that owns its cairo
// surface, colours, rounded boxes, gradients and Liberation Sans text (asked for by family
// name through fontconfig). Used only by the image generator, on its one thread.
#pragma once

#include <cairo.h>

#include <string>

namespace panelart
{

struct Rgba
{
  double r, g, b, a;
};
// 0xRRGGBB with an opacity.
Rgba Hex(unsigned rgb, double a = 1.0);
Rgba Mix(Rgba x, Rgba y, double t);
Rgba Shade(Rgba c, double f);  // f < 1 darkens, f > 1 lightens towards white

enum class Align
{
  Left,
  Centre,
  Right
};

class Canvas
{
public:
  Canvas(int w, int h);
  ~Canvas();
  Canvas(const Canvas&) = delete;
  Canvas& operator=(const Canvas&) = delete;

  cairo_t* cr() const { return mCr; }
  int w() const { return mW; }
  int h() const { return mH; }
  bool Save(const std::string& path);

private:
  int mW, mH;
  cairo_surface_t* mSurface;
  cairo_t* mCr;
};

void SetColour(cairo_t* cr, Rgba c);
void RoundRectPath(cairo_t* cr, double x, double y, double w, double h, double r);
void FillRect(cairo_t* cr, double x, double y, double w, double h, Rgba c);
void FillRound(cairo_t* cr, double x, double y, double w, double h, double r, Rgba c);
// A vertical gradient from top to bottom over the box.
void FillRoundV(cairo_t* cr, double x, double y, double w, double h, double r, Rgba top, Rgba bottom);
void StrokeRound(cairo_t* cr, double x, double y, double w, double h, double r, double width, Rgba c);
void Line(cairo_t* cr, double x0, double y0, double x1, double y1, double width, Rgba c);
// A box pressed into the surface: dark inside, a light lower edge.
void Recess(cairo_t* cr, double x, double y, double w, double h, double r, Rgba inside);
// Text with its baseline at y, aligned on x.
void Text(cairo_t* cr, const char* text, double x, double y, double size, Rgba c, Align align = Align::Left,
          bool bold = false);
// Text centred in a box, vertically by its capital height.
void TextIn(cairo_t* cr, const char* text, double x, double y, double w, double h, double size, Rgba c,
            bool bold = false);
double TextWidth(cairo_t* cr, const char* text, double size, bool bold = false);
// The fine lengthwise grain of a wooden surface over the box.
void WoodGrain(cairo_t* cr, double x, double y, double w, double h, Rgba base, unsigned seed);

}  // namespace panelart
