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

// Polar stereographic, XI, XJ offsets from the pole.
void W3FBA4(float ALAT, float ALON, float XMESH, float ORIENT, float TRULAT, float& XI, float& XJ);
void W3FBA5(float XI, float XJ, float XMESH, float ORIENT, float TRULAT, float& ALAT, float& ALON);

// Latitude/longitude, XI, XJ offsets from (TRULAT, ORIENT); read GRDGEO.LTLNOK.
void W3FBB4(float ALAT, float ALON, float XMESH, float ORIENT, float TRULAT, float& XI, float& XJ);
void W3FBB5(float XI, float XJ, float XMESH, float ORIENT, float TRULAT, float& ALAT, float& ALON);

// Lambert conformal tangent cone; the first grid point (ALAT1, ALON1) is (1, 1).
void W3FBC4(float ALAT, float ALON, float ALAT1, float ALON1, float XMESH, float ORIENT,
            float TRULAT, float& XI, float& XJ);
// STATUS 0, or 11 (2 on a call that recomputed its constants) for a point
// outside the cone's opening, with ALAT = ALON = 999.
void W3FBC5(float XI, float XJ, float ALAT1, float ALON1, float XMESH, float ORIENT,
            float TRULAT, float& ALAT, float& ALON, int32_t& STATUS);

// Mercator from KGDS (word 1 must be 1). IOPT 0 or 1 grid to earth, -1
// earth to grid (RLON west positive both ways); other options write nothing.
void GDSWIZ01(const Kgds& KGDS, int32_t IOPT, float& X, float& Y, float& RLAT, float& RLON);

// Polar stereographic from KGDS (word 1 must be 5), NPTS points. IOPT 0 or
// 1: grid to earth (RLON out west positive), NRET the points converted;
// -1: earth to grid (RLON in EAST positive). 9999 marks points that cannot
// be converted. The spans hold at least NPTS values.
void GDSWIZ05(const Kgds& KGDS, int32_t IOPT, int32_t NPTS, std::span<float> XPTS,
              std::span<float> YPTS, int32_t& NRET, std::span<float> RLAT, std::span<float> RLON);

// Fills KGDS from the built-in catalogue of GRIB grid numbers. IER 0, or 1
// for a number not in the catalogue (words 1 to 18 then zero).
void W3FI71(int32_t GRIDNUM, Kgds& KGDS, int32_t& IER);

// Gaussian latitudes: SLAT the sines of latitude at the zeros of the
// Legendre polynomial of order JMAX (north to south), WLAT the weights.
void GAUSSLAT(int32_t JMAX, std::span<float> SLAT, std::span<float> WLAT);

// ---- for tests and the geometry step ---------------------------------------

// Number of grid numbers in the catalogue and the grid number of entry k.
int grid_catalogue_size();
int32_t grid_catalogue_number(int k);

// Forgets the values W3FBA4, W3FBC4 and W3FBC5 keep between calls (tests).
void reset_projection_memory();

}  // namespace zlv
