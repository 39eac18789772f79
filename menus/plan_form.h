// The plan-view entry form of the Display window: the centre latitude and
// longitude of the plan view and its north-south distance, written as an
// "AREA" statement into the macro "MACROS\0000.CMD".
#pragma once

#include <cstdint>
#include <span>

#include "common/text.h"
#include "menus/form_fields.h"

namespace zlv {

// Completed (ENTER with readable fields): the command words and delimiters
// are blanked, word 1 is "000%", delimiter 1 ".", STATUS '0', and the macro
// holds "LOOP", "AREA lat lon dist", "EMAP", "ENDL". Left with F12: the
// words unchanged, STATUS '1'. Exchange lines 1 to 6 are blanked on entry.
void MENUDISPLAYPLANENTRY(FormLines& lines, std::span<Word> words, std::span<Delim> delims,
                          int32_t n, char& status);

}  // namespace zlv
