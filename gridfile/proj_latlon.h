// Latitude/longitude grids: earth to grid and grid to earth.
#pragma once

#include <cstdint>

namespace zlv {

// Latitude/longitude, XI, XJ offsets from (TRULAT, ORIENT); read GRDGEO.LTLNOK.
void W3FBB4(float ALAT, float ALON, float XMESH, float ORIENT, float TRULAT, float& XI, float& XJ);
void W3FBB5(float XI, float XJ, float XMESH, float ORIENT, float TRULAT, float& ALAT, float& ALON);

}  // namespace zlv
