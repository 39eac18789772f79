// The time-section entry form of the Display window: the point of the time
// section, the kind of level set and the kind of forecast-time list,
// written as the time-section statement and its list words into the macro
// "MACROS\0000.CMD".
#pragma once

#include <cstdint>
#include <span>

#include "common/text.h"
#include "menus/form_fields.h"

namespace zlv {

// As the plan-view form. Opening sets ILVSRC and ITMSRC to 1, then takes
// the last definition of "TSCT.INF" (its time kind straight into ITMSRC);
// kind letters set ILVSRC and ITMSRC at once. The four point fields blank
// write the cancelling point 99.99, 99.99.
void MENUDISPLAYTIMEENTRY(FormLines& lines, std::span<Word> words, std::span<Delim> delims,
                          int32_t n, char& status);

}  // namespace zlv
