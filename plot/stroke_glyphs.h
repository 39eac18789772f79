// Stroke glyphs: digits, markers and boxes drawn with the pen.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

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

// A number written out as TEXT (the characters "-+0123456789." and the
// longitude letters "E", "W"; others draw nothing but take a digit's
// place) with its lower left corner at
// (X, Y), in the digits of PLTDIG, always solid: a label with a decimal
// point. PLOTDT draws it in the current line style.
void PLTDTX(float X, float Y, std::string_view TEXT, float SIZE);
void PLOTDT(float X, float Y, std::string_view TEXT, float SIZE);
// Width of TEXT as PLTDTX draws it, in the window's unit square.
float digit_text_width(std::string_view TEXT, float SIZE);
// A longitude (degrees, west positive, within -180 .. 180) as a label
// reads it: "160W", "160E", "0" and "180" without a letter, with DECIMALS
// decimals ("179.5W").
std::string longitude_text(double LON, int DECIMALS);

// Marker letter CH ("L", "H", "X", "N") with its lower left corner at (X, Y),
// always solid.
void PLTMXN(float X, float Y, float SIZE, char CH);

}  // namespace zlv
