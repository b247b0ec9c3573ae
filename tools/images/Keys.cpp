// The keyboard's art: the 49 unpressed keys on the background, the six pressed white key shapes
// (notched where the neighbouring black keys stand) and the pressed black key. The notches come
// from the instrument's own key offsets, so art and hit zones cannot disagree.
#include <algorithm>

#include "shell/Orvax.h"
#include "tools/images/ImageGeometry.h"
#include "tools/images/Painters.h"
#include "tools/images/Palette.h"

namespace panelart
{

namespace
{
constexpr int kOctaveW = 7 * kWhiteW;
constexpr int kBlackSemitones[5] = {1, 3, 6, 8, 10};
// The white key shape of each pressed-key frame, by semitone: C (and F), D, E (and B), G, A;
// -1 is the top C, which has no black key beside it.
constexpr int kFrameSemitone[6] = {0, 2, 4, 7, 9, -1};

struct Span
{
  int x0, x1;  // columns within the white key, end exclusive
};

// The columns of a white key (semitone s) that its neighbouring black keys cover.
void Notches(int s, Span out[2], int& count)
{
  count = 0;
  if (s < 0) return;
  int left = Orvax::mKeyCoords[s];
  for (int b : kBlackSemitones)
  {
    int x0 = Orvax::mKeyCoords[b] + kBlackDrawShift - left;
    int x1 = x0 + kBlackW;
    x0 = std::max(x0, 0);
    x1 = std::min(x1, kWhiteW);
    if (x0 < x1 && count < 2) out[count++] = {x0, x1};
  }
}

// One white key at (x, y), the full key pitch wide; its right column is the gap to the next key.
void DrawWhiteKey(cairo_t* cr, double x, double y, int semitone, bool pressed)
{
  cairo_save(cr);
  Span notch[2];
  int count = 0;
  Notches(semitone, notch, count);
  // The key's outline: its rectangle (less the gap column) with the notches cut out of its top.
  cairo_rectangle(cr, x, y, kWhiteW - 1, kKeysH - 1);
  for (int i = 0; i < count; ++i)
    cairo_rectangle(cr, x + notch[i].x0, y, std::min(notch[i].x1, kWhiteW - 1) - notch[i].x0, kBlackH);
  cairo_set_fill_rule(cr, CAIRO_FILL_RULE_EVEN_ODD);
  cairo_clip(cr);

  Rgba top = pressed ? Shade(kPressed, 0.78) : kIvoryShade;
  Rgba body = pressed ? kPressed : kIvory;
  cairo_pattern_t* p = cairo_pattern_create_linear(0, y, 0, y + kKeysH);
  cairo_pattern_add_color_stop_rgba(p, 0.0, top.r, top.g, top.b, 1);
  cairo_pattern_add_color_stop_rgba(p, pressed ? 0.22 : 0.08, body.r, body.g, body.b, 1);
  cairo_pattern_add_color_stop_rgba(p, 1.0, body.r * 0.97, body.g * 0.96, body.b * 0.93, 1);
  cairo_rectangle(cr, x, y, kWhiteW, kKeysH);
  cairo_set_source(cr, p);
  cairo_fill(cr);
  cairo_pattern_destroy(p);
  // The front edge: a pressed key has sunk, so less of its front shows.
  int front = pressed ? 3 : 7;
  FillRect(cr, x, y + kKeysH - 1 - front, kWhiteW - 1, front, Shade(body, 0.86));
  FillRect(cr, x, y + kKeysH - 1 - front, kWhiteW - 1, 1, Shade(body, 1.25));
  // Soft edges towards the neighbours.
  FillRect(cr, x, y, 1, kKeysH, {1, 1, 1, 0.45});
  FillRect(cr, x + kWhiteW - 2, y, 1, kKeysH, {0, 0, 0, 0.10});
  cairo_restore(cr);
  // The gap to the next key, in both the key's own colours' dark.
  if (!pressed) FillRect(cr, x + kWhiteW - 1, y, 1, kKeysH, Hex(0x3a2e26));
}

void DrawBlackKey(cairo_t* cr, double x, double y, bool pressed)
{
  Rgba body = pressed ? Hex(0x5e3c1c) : kEbony;
  Rgba lit = pressed ? Hex(0xd49440) : Hex(0x4a4440);
  FillRect(cr, x, y, kBlackW, kBlackH, pressed ? Hex(0x2a1c10) : Hex(0x050404));
  // The top face, narrower than the body, with a sheen down its middle.
  int cap = pressed ? 4 : 9;  // the front bevel; shorter once the key is down
  cairo_pattern_t* p = cairo_pattern_create_linear(x + 1, 0, x + kBlackW - 1, 0);
  cairo_pattern_add_color_stop_rgba(p, 0.0, body.r, body.g, body.b, 1);
  cairo_pattern_add_color_stop_rgba(p, 0.45, lit.r, lit.g, lit.b, 1);
  cairo_pattern_add_color_stop_rgba(p, 1.0, body.r, body.g, body.b, 1);
  cairo_rectangle(cr, x + 1.5, y, kBlackW - 3, kBlackH - cap - 1);
  cairo_set_source(cr, p);
  cairo_fill(cr);
  cairo_pattern_destroy(p);
  FillRoundV(cr, x + 1, y + kBlackH - cap - 1, kBlackW - 2, cap, 1.5, Shade(lit, 1.15), body);
  if (pressed) FillRect(cr, x + 3, y + 3, kBlackW - 6, 2, Hex(0xffc060, 0.85));
}
}  // namespace

void DrawKeyboard(cairo_t* cr)
{
  // The key bed: a dark gap behind and under the keys.
  FillRect(cr, kKeysX - 3, kKeysY - 4, (7 * kOctaves + 1) * kWhiteW + 6, kKeysH + 7, Hex(0x0c0908));
  FillRect(cr, kKeysX - 3, kKeysY - 4, (7 * kOctaves + 1) * kWhiteW + 6, 3, Hex(0x7a1a1e));  // felt strip
  for (int i = 0; i < 7 * kOctaves + 1; ++i)
  {
    static constexpr int kWhiteSemitone[7] = {0, 2, 4, 5, 7, 9, 11};
    int semitone = i == 7 * kOctaves ? -1 : kWhiteSemitone[i % 7];
    DrawWhiteKey(cr, kKeysX + i * kWhiteW, kKeysY, semitone, false);
  }
  for (int octave = 0; octave < kOctaves; ++octave)
    for (int b : kBlackSemitones)
      DrawBlackKey(cr, kKeysX + octave * kOctaveW + Orvax::mKeyCoords[b] + kBlackDrawShift, kKeysY, false);
}

void PaintWhiteKeysDown(Canvas& c)
{
  for (int frame = 0; frame < 6; ++frame) DrawWhiteKey(c.cr(), 0, frame * kKeysH, kFrameSemitone[frame], true);
}

void PaintBlackKeyDown(Canvas& c) { DrawBlackKey(c.cr(), 0, 0, true); }

}  // namespace panelart
