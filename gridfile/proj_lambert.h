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

// Whether the cone of TRULAT (degrees, not 0) and XMESH (km, above 0) maps
// a grid of NX by NY points whose first point is (ALAT1, ALON1) both ways
// in single precision: the corners and the middle go to the earth and back
// to within a tenth of a grid length. Near the equator the cone's
// constants under- or overflow and every position is lost.
bool lambert_cone_sound(float ALAT1, float ALON1, float XMESH, float ORIENT, float TRULAT,
                        int32_t NX, int32_t NY);

}  // namespace zlv
