// The about box: product and maker names, the product web page in the link zone, and a clear
// light area where the box draws its version text in dark grey. Transparent round its corners.
#include <cstring>

#include "shell/OrvaxIdentity.h"
#include "tools/images/ImageGeometry.h"
#include "tools/images/Legends.h"
#include "tools/images/Painters.h"
#include "tools/images/Palette.h"

namespace panelart
{

namespace
{
// The address as shown: the web page without its scheme.
const char* ShownAddress()
{
  const char* scheme = std::strstr(kProductWebPage, "://");
  return scheme ? scheme + 3 : kProductWebPage;
}
}  // namespace

void PaintAboutBox(Canvas& c)
{
  cairo_t* cr = c.cr();
  const double w = c.w(), h = c.h();
  FillRound(cr, 0, 0, w, h, 8, Hex(0x000000, 0.35));  // a soft rim
  FillRoundV(cr, 2, 2, w - 4, h - 4, 7, Hex(0xfbf5e8), Hex(0xeee3cc));
  StrokeRound(cr, 2, 2, w - 4, h - 4, 7, 1.5, kGoldDim);
  // The title band.
  cairo_save(cr);
  RoundRectPath(cr, 2, 2, w - 4, h - 4, 7);
  cairo_clip(cr);
  FillRoundV(cr, 2, 2, w - 4, 70, 0, Hex(0x3a2516), Hex(0x24170e));
  FillRect(cr, 2, 72, w - 4, 2, kGoldDim);
  cairo_restore(cr);
  Text(cr, kEffectName, kLinkDX0, 48, 34, kGold, Align::Left, true);
  Text(cr, "drawbar organ", kLinkDX0 + 2, 64, 11, kGoldDim);
  Text(cr, kMfrName, w - kLinkDX0, 48, 14, kGoldDim, Align::Right, true);
  // Left of the version area, its label; the area itself stays clear.
  Text(cr, "Version", kVersionDX0 - 8, 110, 12, Hex(0x505050), Align::Right);
  Text(cr, "An instrument by", kLinkDX0, 140, 11, Hex(0x6a5a48));
  Text(cr, kMfrName, kLinkDX0 + 1 + TextWidth(cr, "An instrument by ", 11), 140, 11, Hex(0x3a2a1a), Align::Left, true);
  // The link zone.
  const char* address = ShownAddress();
  double base = kLinkDY0 + 11;
  Text(cr, address, kLinkDX0 + 1, base, 11, Hex(0x1f4f8f));
  Line(cr, kLinkDX0 + 1, base + 2.5, kLinkDX0 + 1 + TextWidth(cr, address, 11), base + 2.5, 1.0, Hex(0x1f4f8f));
  Text(cr, kAboutCloseHint, w - 14, h - 12, 9, Hex(0x8a7a66), Align::Right);
}

}  // namespace panelart
