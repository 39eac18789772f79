// Polar stereographic grids: earth to grid and grid to earth.
#pragma once

#include <cstdint>
#include <span>

#include "gridfile/projections.h"

namespace zlv {

// Polar stereographic from KGDS (word 1 must be 5), NPTS points. IOPT 0 or
// 1: grid to earth (RLON out west positive), NRET the points converted;
// -1: earth to grid (RLON in EAST positive). 9999 marks points that cannot
// be converted. The spans hold at least NPTS values.
void GDSWIZ05(const Kgds& KGDS, int32_t IOPT, int32_t NPTS, std::span<float> XPTS,
              std::span<float> YPTS, int32_t& NRET, std::span<float> RLAT, std::span<float> RLON);

// Polar stereographic, XI, XJ offsets from the pole.
void W3FBA4(float ALAT, float ALON, float XMESH, float ORIENT, float TRULAT, float& XI, float& XJ);
void W3FBA5(float XI, float XJ, float XMESH, float ORIENT, float TRULAT, float& ALAT, float& ALON);

}  // namespace zlv
