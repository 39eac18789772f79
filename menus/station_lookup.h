// The station identifier lookup window of the Display forms: one
// identifier (mode 1) or a left and a right one (mode 2) typed in a small
// entry window, looked up in the station table "DATA\STNID.DAT" (unit 60),
// and handed back as position texts in the form exchange lines.
#pragma once

#include <cstdint>

#include "common/text.h"
#include "menus/form_fields.h"

namespace zlv {

// Exchange lines on success, per station: latitude text (5 characters),
// its hemisphere letter, longitude text (6 characters, west positive as the
// program counts), its letter; the left or only station in lines 1 to 4,
// the right one in lines 5 to 8. All eight lines are blank when the window
// was left, a station was not found or the table could not be read. KEY is
// set to two blanks.
void STNIDLKUP(int32_t& mode, FormLines& lines, Text<2>& key);

}  // namespace zlv
