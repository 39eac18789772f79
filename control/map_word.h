// The map-background word: BSMP with a map file name.
#pragma once

#include <cstdint>

namespace zlv {

// "BSMP": the map background named on the typed line (or asked for) becomes
// MAPPTH/MAPNAM when its file exists, and the display area is redrawn with
// it; an empty answer to the prompt leaves the background as it was.
void BSMP_WORD(int32_t& ier);

}  // namespace zlv
