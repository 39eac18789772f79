// Projection arithmetic of the grid files and the built-in GRIB grid
// catalogue.
//
// Conventions at every entry point: latitudes in degrees, north positive;
// longitudes in degrees, WEST positive (100 = 100 W, -20 = 20 E), except
// the earth-to-grid direction of GDSWIZ05, which takes east-positive
// longitudes. Grid positions XI/X along the columns, XJ/Y along the rows,
// in grid lengths. XMESH is the mesh length in km; a negative XMESH marks a
// polar stereographic grid centred on the south pole. KGDS holds the 100
// grid description words (millidegrees east positive, metres).
// All arithmetic is single precision.
#pragma once

#include <array>
#include <cstdint>
#include <span>

namespace zlv {

using Kgds = std::array<int32_t, 100>;

// Earth to grid / grid to earth for the active grid, chosen by GRDGEO.PROJ
// ("NPST" or blanks, "LTLN", "NLCC", "MERC"; anything else leaves the
// outputs unchanged). Read GRDGEO (PROJ, LTLNOK, ALAT1, ALON1) and
// GDSCOM.KGDS.
void W3FB04(float ALAT, float ALON, float XMESH, float ORIENT, float TRULAT, float& XI, float& XJ);
void W3FB05(float XI, float XJ, float XMESH, float ORIENT, float TRULAT, float& ALAT, float& ALON);

// ---- for tests and the geometry step ---------------------------------------

// Forgets the values W3FBA4, W3FBC4 and W3FBC5 keep between calls (tests).
void reset_projection_memory();

}  // namespace zlv
