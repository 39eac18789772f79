// Stroke glyphs: digits, markers and boxes drawn with the pen.
#pragma once

#include <cstdint>

namespace zlv {

// The stroke drawing behind PLTDIG; ISGN the sign rule (1 plus signs only,
// 0 minus signs only).
void PLOTDG(float X, float Y, float V, float SIZE, int16_t ISGN);

void PLOTXN(float X, float Y, float SIZE, char CH);

// Box centred on (X, Y) of size S.
void PLTBOX(float X, float Y, float S);

// The number V with its lower left corner at (X, Y), always solid; the
// fifth argument is not used.
void PLTDIG(float X, float Y, float V, float SIZE, int16_t UNUSED = 0);

// Pixels from one digit of PLTDIG to the next at SIZE: the size's share of
// the window width, but never less than a digit's own width and a gap, so
// that small labels stay apart instead of running into one another.
int digit_advance_pixels(float SIZE);
// Width of PLTDIG's label of V at SIZE, in the window's unit square
// (the characters as the sign rule ISGN writes them).
float digit_label_width(float V, float SIZE, int16_t ISGN);

// Marker letter CH ("L", "H", "X", "N") with its lower left corner at (X, Y),
// always solid.
void PLTMXN(float X, float Y, float SIZE, char CH);

}  // namespace zlv
