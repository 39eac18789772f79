// The two forms of the Specs window: the forecast hour and hour pair, and
// the level and layer, of the current field request FLDSPEC. A completed
// form writes FLDSPEC directly and redraws the status line.
#pragma once

#include <array>

#include "common/text.h"

namespace zlv {

// The hour form's lines: the forecast hour, the first and the last hour of
// the time range, each an integer right-justified in three characters.
using HourFormLines = std::array<Text<72>, 3>;
// The level form's lines: the forecast hour (three characters, shown only),
// the level, the bottom and the top level of the layer (level codes).
using LevelFormLines = std::array<Text<72>, 4>;

// The hour form. The lines are written from IFHR, IFHR1, IFHR2 when it
// opens. ENTER stores the non-blank fields into IFHR, IFHR1, IFHR2 and their
// label copies IFHR0, IFHR10, IFHR20; a changed hour rewrites the lists of
// available hours and levels (SAVLVTM with MNUSTA). Refused: negative hours
// other than -6, -3, -1 (message 62), equal first and last hours (69), a
// field that is not a number (9). MNUSTA is '1' whenever the form draws
// itself.
void MENUSPECSFORCASTENTRY(HourFormLines& lines, char& MNUSTA);

// The level form. The lines are written from IFHR, CLVL, CLVL1, CLVL2 when
// it opens. ENTER puts each field in the level-code form (right-justified,
// blanks and zeros " SFC", no leading zero) and stores the non-blank ones
// into CLVL, CLVL1, CLVL2; equal bottom and top levels are refused
// (message 70).
void MENUSPECSVERTICALENTRY(LevelFormLines& lines, char& MNUSTA);

// A level field as the form stores it (for tests).
Text<4> level_field_code(const Text<4>& typed);

}  // namespace zlv
