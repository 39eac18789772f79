// Grid geometry for the grid-file tools: the grid description words a
// version-2 file carries, the position of every grid point, and the map
// fields every file holds at " SFC", hour 0 ("ALAT", "ALON", "FFFF",
// "DMAP", "EDIR").
//
// Notation: points (i, j), i = 1..nx west to east, j = 1..ny south to north
// (row 1 is stored first); on a southern polar grid, which the program
// turns half a turn (below), j runs towards the pole instead. Longitudes in
// GridDef are degrees east; the "ALON" field is written west positive, as
// the program's projection interfaces take longitudes, and continuous along
// the rows (a global grid has part of its values beyond 180, the same
// meridians modulo 360). Sphere of radius 6371.2 km, as the program's
// projection arithmetic uses.
//
// Polar grids are laid out as the program's projection lays them: the
// orientation meridian runs straight down from the pole, in the south as in
// the north. A southern grid is thus turned half a turn against the usual
// view of a south polar stereographic grid (GRIB's, PROJ's: the orientation
// meridian up from the pole): the program's columns run along GRIB's -x and
// its rows along GRIB's -y.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace zlv::gridwrite {

enum class Projection { LatLon, Mercator, Lambert, Polar };

struct GridDef {
    Projection proj = Projection::LatLon;
    int nx = 0, ny = 0;
    double lat1 = 0, lon1 = 0;  // point (1, 1), stored first, degrees east
    double dx = 0, dy = 0;      // metres: Lambert, Mercator (at latin1), polar (at 60 N or 60 S)
    double lov = 0;             // orientation longitude (Lambert, polar), degrees east
    double latin1 = 0, latin2 = 0;  // Lambert cone latitudes; Mercator true latitude
    double dlon = 0, dlat = 0;  // degrees (latitude/longitude grids)
    bool uv_grid_relative = true;   // winds in the file are along the grid axes
    bool south_pole = false;    // polar grid centred on the south pole
};

inline constexpr double kEarthRadiusM = 6371200.0;
inline constexpr double kOmega = 7.292116e-5;  // earth rotation, 1/s

// Checks that the definition is one the program can use; empty when good.
std::string check_grid(const GridDef& g);

// The 100 grid description words (millidegrees east positive, metres).
// Latitude/longitude grids are described as scanned from the north (first
// latitude the northern row, word 7 the southern row), the way the GRIB
// grid catalogue holds them; the stored rows run from the south.
std::array<int32_t, 100> gds_words(const GridDef& g);

// Latitude (degrees north) and longitude (degrees east) of point (x, y),
// grid coordinates counted from 1.
void grid_to_earth(const GridDef& g, double x, double y, double& lat, double& lon);

// Map scale factor at latitude lat (1 on the true latitude).
double map_factor(const GridDef& g, double lat);

// Angle in degrees, clockwise from true north, of the grid's +y direction at
// longitude lon (degrees east): added to a grid-relative wind direction it
// gives the true direction.
double grid_rotation(const GridDef& g, double lon);

struct MapFields {
    std::vector<float> alat, alon, ffff, dmap, edir;  // nx * ny each
};
MapFields map_fields(const GridDef& g);

// NCEP grid 211: Lambert conformal 93 x 65 at 81.271 km over North
// America, the grid of the regional runs the tests and benchmarks write.
GridDef ncep_grid_211();

// Turns earth-relative winds into grid-relative ones in place.
void rotate_winds_to_grid(const GridDef& g, std::vector<float>& u, std::vector<float>& v);

}  // namespace zlv::gridwrite
