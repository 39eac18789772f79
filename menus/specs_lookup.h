// The list of the forecast hours or levels available in the open grid
// file, shown at the right edge of the screen beside the Specs forms, and
// picked from on F9. The lists are the files "CURRTIM.DSP" and
// "CURRLEV.DSP" of the grid-file layer (4-byte records on unit 60).
#pragma once

#include <cstdint>
#include <string_view>

#include "common/text.h"

namespace zlv {

// NAME: "ZLVTIME" in its first seven characters shows the hours (title
// "TIMES "), anything else the levels ("LEVELS"). MODE 0 draws the list
// and returns; any other mode lets the user pick: ENTER puts the
// highlighted entry into RESULT, F12 leaves RESULT as it was.
void MENUSPECSLOOKUPWIN(std::string_view name, Text<4>& result, int16_t mode);

}  // namespace zlv
