// The cross-section entry form of the Display window: the two ends of the
// section line and the kind of level set, written as a cross-section
// statement into the macro "MACROS\0000.CMD".
#pragma once

#include <cstdint>
#include <span>

#include "common/text.h"
#include "fields/display_state.h"
#include "menus/form_fields.h"

namespace zlv {

// As the plan-view form. The fields open on the last definition of
// "XSCT.INF" (whose ends also go into XLAT1 .. XLON2 of SECTN); a level-kind
// letter sets ILVSRC at once. All eight end-point fields blank write the
// cancelling ends 99.99, 99.99, 0, 0.
void MENUDISPLAYCROSSENTRY(FormLines& lines, std::span<Word> words, std::span<Delim> delims,
                           int32_t n, char& status);

}  // namespace zlv
