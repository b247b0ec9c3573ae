// The painters of the image generator, one per kind of image. Each draws into a canvas sized by
// the generator's table (ImageGeometry.h); frames are stacked top to bottom.
#pragma once

#include "tools/images/Canvas.h"

namespace panelart
{

// The tilde is a small glyph: a name made of it is drawn larger to read as well as the others.
inline double NameSize(const char* name, double size) { return name[0] == '~' ? size * 1.6 : size; }

// Drawbars and their shadows (Drawbars.cpp). page 0 is the main page, 1 the settings page.
void PaintDrawbar(Canvas& c, int page, int bar);
void PaintDrawbarShadow(Canvas& c, int page);
// The panel's slot for drawbar `bar` of `page`, drawn in panel coordinates on a background.
void DrawDrawbarSlot(cairo_t* cr, int page, int bar);

// Keyboard (Keys.cpp): the unpressed keyboard on the background, the pressed white key frames,
// the pressed black key.
void DrawKeyboard(cairo_t* cr);
void PaintWhiteKeysDown(Canvas& c);
void PaintBlackKeyDown(Canvas& c);

// Buttons, lamps and small displays (Buttons.cpp).
void PaintSwitch(Canvas& c, int frameH);
void PaintLamp(Canvas& c, int frameH);
// dimAtRest: frame 1 looks inactive (the help button, which has no document to show).
void PaintStripButton(Canvas& c, const char* label, bool dimAtRest);
void PaintLearnButton(Canvas& c);
void PaintLearnInfo(Canvas& c);
void PaintQC(Canvas& c);
void PaintSliderHandle(Canvas& c);
// A flat legend plate of the bottom strip, in panel coordinates (the random zone, "About").
void DrawStripLegend(cairo_t* cr, double x0, double x1, const char* label);

// The two page backgrounds (Backgrounds.cpp) and the about box (AboutBox.cpp).
void PaintMainBackground(Canvas& c);
void PaintSettingsPage(Canvas& c);
void PaintAboutBox(Canvas& c);

}  // namespace panelart
