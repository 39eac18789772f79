// The Specs window of the menu bar: a drop-down with the forecast-hour
// form and the level form of the current field request.
#pragma once

#include <cstdint>

#include "menus/specs_forms.h"

namespace zlv {

// The forms' lines, kept from one opening to the next (each form writes
// them anew from FLDSPEC when it opens).
inline HourFormLines SPECS_HOUR_LINES{};
inline LevelFormLines SPECS_LEVEL_LINES{};

// The window (window protocol of the menu bar). MNUSEL and MNUREO change
// only when Left (2, Products) or Right (4, Display) hands over; MNUSTA is
// what the forms left.
void MENUSPECSWIN(int16_t& MNUSEL, bool& MNUREO, char& MNUSTA);

// The drop-down with ITEM (1 hour, 2 level) highlighted; -1 only erases it,
// any other item leaves the box without lines.
void DRAWSPECSWIN(int16_t item);

}  // namespace zlv
