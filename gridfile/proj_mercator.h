// Mercator grids: earth to grid and grid to earth.
#pragma once

#include <cstdint>

#include "gridfile/projections.h"

namespace zlv {

// Mercator from KGDS (word 1 must be 1). IOPT 0 or 1 grid to earth, -1
// earth to grid (RLON west positive both ways); other options write nothing.
void GDSWIZ01(const Kgds& KGDS, int32_t IOPT, float& X, float& Y, float& RLAT, float& RLON);

}  // namespace zlv
