// The colours of the panel art, shared by every painter so the images read as one instrument.
#pragma once

#include "tools/images/Canvas.h"

namespace panelart
{

inline const Rgba kWalnut = Hex(0x5a321c);
inline const Rgba kWalnutDark = Hex(0x3b1f10);
inline const Rgba kDeck = Hex(0x231a15);  // the control deck's face
inline const Rgba kDeckDark = Hex(0x15100d);
inline const Rgba kGold = Hex(0xd8b46a);
inline const Rgba kGoldDim = Hex(0xa88a52);
inline const Rgba kIvory = Hex(0xf4ecd9);
inline const Rgba kIvoryShade = Hex(0xd9ccb0);
inline const Rgba kEbony = Hex(0x141110);
inline const Rgba kPressed = Hex(0xe6b661);  // the warm tint of a sounding key
inline const Rgba kLampGreen = Hex(0x7dff6a);
inline const Rgba kAmber = Hex(0xffb640);
inline const Rgba kPage = Hex(0x2c231d);  // the settings page
inline const Rgba kReadout = Hex(0x0b0a09);
inline const Rgba kReadoutRim = Hex(0x6b5a3e);  // a readout box's thin frame

}  // namespace panelart
