// The platform layer of the graphics object: text through cairo and fontconfig ("Arial" is
// asked for by name; fontconfig gives the metric-compatible Liberation Sans), the address
// opener (the desktop's, once the view is in a window on a display) and the value prompt,
// headless here. GUI thread.
#include <cairo.h>

#include <algorithm>
#include <cmath>

#include "iplug/IGraphics.h"
#include "lice/UrlOpener.h"

namespace
{
constexpr const char* kDefaultFont = "Arial";
constexpr int kLastAliasedPoints = 11;  // antialiasing only above this size

double Channel(int value) { return (value < 0 ? 0 : value > 255 ? 255 : value) / 255.0; }
}  // namespace

bool IGraphicsMac::DrawIText(IText* text, char* str, IRECT* dest)
{
  if (!text || !str || !dest) return false;
  cairo_t* cr = static_cast<cairo_t*>(Context());
  const int points = static_cast<int>(0.75 * text->mSize);
  if (points <= 0) return false;
  cairo_save(cr);
  cairo_select_font_face(cr, text->mFont[0] ? text->mFont : kDefaultFont,
                         text->mStyle == IText::kStyleItalic ? CAIRO_FONT_SLANT_ITALIC : CAIRO_FONT_SLANT_NORMAL,
                         text->mStyle == IText::kStyleBold ? CAIRO_FONT_WEIGHT_BOLD : CAIRO_FONT_WEIGHT_NORMAL);
  cairo_set_font_size(cr, points);
  cairo_font_options_t* options = cairo_font_options_create();
  cairo_font_options_set_antialias(options, points > kLastAliasedPoints ? CAIRO_ANTIALIAS_GRAY : CAIRO_ANTIALIAS_NONE);
  cairo_font_options_set_hint_metrics(options, CAIRO_HINT_METRICS_ON);
  cairo_set_font_options(cr, options);
  cairo_font_options_destroy(options);

  cairo_font_extents_t font;
  cairo_font_extents(cr, &font);
  cairo_text_extents_t extents;
  cairo_text_extents(cr, str, &extents);
  double x = dest->L;
  if (text->mAlign == IText::kAlignCenter) x = dest->L + (dest->W() - extents.x_advance) / 2.0;
  if (text->mAlign == IText::kAlignFar) x = dest->R - extents.x_advance;
  const int lineTop = dest->T + points / 4 + 6;
  const int baseline = lineTop + static_cast<int>(font.ascent + 0.5);
  // The text's line: the rectangle's columns, from the line's top down to its descent or to
  // the lowest glyph, whichever is lower. Nothing is drawn outside it, and the redraw learns it.
  const int lineBottom =
      baseline + static_cast<int>(std::ceil(std::max(font.descent, extents.y_bearing + extents.height)));
  const IRECT line(dest->L, std::min(lineTop, baseline + static_cast<int>(std::floor(extents.y_bearing))), dest->R,
                   lineBottom);
  if (line.NoArea())
  {
    cairo_restore(cr);
    return true;
  }
  NoteTextLine(line);
  cairo_rectangle(cr, line.L, line.T, line.W(), line.H());
  cairo_clip(cr);
  const IColor& c = text->mColor;
  cairo_set_source_rgba(cr, Channel(c.R), Channel(c.G), Channel(c.B), Channel(c.A));
  cairo_move_to(cr, static_cast<int>(x), baseline);
  cairo_show_text(cr, str);
  const bool drawn = cairo_status(cr) == CAIRO_STATUS_SUCCESS;
  cairo_restore(cr);
  return drawn;
}

bool IGraphicsMac::OpenURL(const char* url, const char* /*windowTitle*/, const char* /*confirmText*/,
                           const char* /*errorText*/)
{
  if (!IsPlainHttpsUrl(url)) return false;
  mLastURL.Set(url);
  if (AUViewObserver* observer = Observer()) observer->OnOpenURL(url);
  return OnDisplay() ? LaunchUrlOpener(url) : true;
}

void IGraphicsMac::PromptUserInput(IControl* control, IParam* /*param*/)
{
  if (AUViewObserver* observer = Observer()) observer->OnPromptUserInput(control ? control->ParamIdx() : -1);
}
