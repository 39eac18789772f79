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

// Marker letter CH ("L", "H", "X", "N") with its lower left corner at (X, Y),
// always solid.
void PLTMXN(float X, float Y, float SIZE, char CH);

}  // namespace zlv
