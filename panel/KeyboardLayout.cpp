// The on-screen keyboard's layout: the x offset in pixels of each semitone's key from the left
// edge of its octave image.
#include "shell/Orvax.h"

const int Orvax::mKeyCoords[kNumSemitones] = {
    0, 13, 23, 39, 46, 69, 82, 92, 107, 115, 131, 138  // C C# D D# E F F# G G# A A# B
};
