// Reading GRIB edition 1 and 2 messages with ecCodes: the grid of a message
// as a grid-file grid definition, and its values reordered to rows from the
// south, columns from the west.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "grib2grid/grib_codes.h"
#include "gridwrite/map_grid.h"

namespace zlv::grib2grid {

struct GribMessage {
    GribKey key;
    long data_date = 0, data_time = 0;  // YYYYMMDD, HHMM
    gridwrite::GridDef grid;
    bool grid_ok = false;
    std::string grid_problem;           // why the grid cannot be used
    bool uv_relative_to_grid = true;
    // Earth of the message: the sphere's radius in metres, or for an
    // ellipsoid the radius of the sphere the grid is drawn on instead.
    double earth_radius_m = 0;
    bool earth_oblate = false;
    // Largest distance, in degrees of arc, between a grid point as the
    // program places it and as ecCodes places it; -1 when not measured.
    double position_error_deg = -1;
    std::vector<float> values;          // nx * ny, rows south to north
    long missing_points = 0;            // bitmap points (set to 9.9E31)
};

// Reads every message of a file; false with a message in error when the
// file cannot be opened or a message cannot be decoded.
bool read_grib_file(const std::string& path, std::vector<GribMessage>& out, std::string& error);

// True when two grids are the same grid.
bool same_grid(const gridwrite::GridDef& a, const gridwrite::GridDef& b);

}  // namespace zlv::grib2grid
