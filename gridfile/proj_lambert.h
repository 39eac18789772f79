// Lambert conformal grids: earth to grid and grid to earth.
#pragma once

#include <cstdint>

namespace zlv {

// Lambert conformal tangent cone; the first grid point (ALAT1, ALON1) is (1, 1).
void W3FBC4(float ALAT, float ALON, float ALAT1, float ALON1, float XMESH, float ORIENT,
            float TRULAT, float& XI, float& XJ);

// STATUS 0, or 11 (2 on a call that recomputed its constants) for a point
// outside the cone's opening, with ALAT = ALON = 999.
void W3FBC5(float XI, float XJ, float ALAT1, float ALON1, float XMESH, float ORIENT,
            float TRULAT, float& ALAT, float& ALON, int32_t& STATUS);

}  // namespace zlv
