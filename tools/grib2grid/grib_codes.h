// Mapping of GRIB parameters and levels onto the grid file's codes.
//
// Parameters are matched by their ecCodes short name; values are converted
// to the units the program expects of stored fields: heights in metres,
// temperatures in kelvin, pressures in hPa, relative humidity in per cent,
// specific humidity in kg/kg, winds in m/s, precipitation in metres of water.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "gridwrite/grid_file_writer.h"

namespace zlv::grib2grid {

struct GribKey {
    std::string short_name;     // ecCodes shortName ("gh", "t", "2t", "prmsl")
    std::string type_of_level;  // ecCodes typeOfLevel ("isobaricInhPa", "surface")
    double level = 0;           // level value: hPa, metres, or sigma (0..1)
    // Layers: top and bottom in hPa above the ground for
    // "pressureFromGroundLayer", in metres for "heightAboveGroundLayer"
    // (the reader turns both GRIB editions into these units).
    double top = 0, bottom = 0;
    long start_step = 0, end_step = 0;  // hours
};

struct MappedField {
    gridwrite::Code4 parm{};
    gridwrite::Code4 level{};
    double scale = 1.0;  // stored = value * scale + offset
    double offset = 0.0;
    bool is_u = false, is_v = false;  // wind components (rotated as a pair)
};

// The code of a GRIB field, or nothing when the program has no use for it.
std::optional<MappedField> map_grib_field(const GribKey& key);

// The level code of a level word typed by a user: "500" -> " 500",
// "SFC" -> " SFC", "2M" -> "  2M" (right-justified, upper case).
std::optional<gridwrite::Code4> parse_level_word(std::string_view word);

}  // namespace zlv::grib2grid
