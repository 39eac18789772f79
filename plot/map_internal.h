// Pieces of the map background build shared by its source files and
// reached by the tests: the line spacing of an area, the projection of a
// point onto the displayed sub-area, the decoding of map outline points and
// the outline pass of one map file.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace zlv::mapbg {

// Spacing of the latitude and longitude lines and the outline thinning for
// an area whose latitudes span minlat..maxlat and longitudes minlon..maxlon.
struct Spacing {
    int32_t SP = 5;    // line spacing, degrees
    int32_t NT = 1;    // use every NT-th outline point
    int32_t ST = 1;    // dot step along the lines, degrees
    int32_t LSP = 10;  // label spacing, degrees
    int32_t LO = 3;    // label offset, degrees
    int32_t LAT1 = 0, LAT2 = 0, LON1 = 0, LON2 = 0;  // first and last lines
};
Spacing line_spacing(float minlat, float maxlat, float minlon, float maxlon);

// A longitude within 180 degrees of the reference.
float near_longitude(float lon, float ref);

// Projection of latitude and longitude (west positive, taken within 180
// degrees of CENLON) onto the sub-area starting at column imin, row jmin
// (nc columns, nr rows). On a grid round the earth (turn: the columns of
// 360 degrees, else 0) every column is brought into the one turn from the
// window's west edge `west` (relative to imin), so that each place is
// drawn once whichever side of the grid's first column it lies.
struct Mapper {
    int32_t imin, jmin, nc, nr;
    float turn = 0.0f, west = 0.0f;
    // Grid position relative to the sub-area; false when it is not finite.
    bool grid(float lat, float lon, float& xi, float& yj) const;
    // A grid position relative to the sub-area into the unit square.
    void unit(float xi, float yj, float& x, float& y) const;
    // Both steps; false when the point has no finite unit-square position.
    bool to_unit(float lat, float lon, float& x, float& y) const;
};

// Kinds of map outline files.
enum class MapKind { Short, Long };
inline constexpr int32_t record_length(MapKind k) { return k == MapKind::Short ? 1000 : 2000; }

// One point of a map outline file, in degrees (longitude west positive).
struct MapPoint {
    float lat = 0.0f, lon = 0.0f;
    bool penup = false;  // the point ends its line
};
// Decodes the raw latitude and longitude of one pair; false for the end
// code (the record ends before it).
bool decode_point(MapKind kind, int32_t rawlat, int32_t rawlon, MapPoint& p);

// Reads the map file `dos_path` of the kind and writes its runs into the
// outline layer (PLOTMP pens 3 and 2); once the file is open, message 227
// names it on row 2. Points are thinned by NT and projected by `m`. False
// when the file cannot be opened. A file that is not a map file (REFUSAL
// says why) writes nothing.
bool draw_map_file(std::string_view dos_path, MapKind kind, int32_t NT, const Mapper& m,
                   std::string& refusal);

// Why the points of a map file are not those of a map: empty for a sound
// file. A file without points, or one whose points lie off the earth more
// than a few in a thousand (random bytes put nearly all there; real
// outlines none), is refused.
struct MapFileCount {
    int64_t points = 0;     // points read before the end code
    int64_t off_earth = 0;  // latitude beyond 90 or longitude beyond 360 degrees
};
std::string map_file_refusal(const MapFileCount& c);

// Opens layer 0, 1 or 2 for writing when no layer is open (PLOTMP keeps
// the layer open until its end record).
void open_layer(int layer);
// True while a layer file is being written.
bool layer_open();
// Closes a layer left open and forgets it (new run, tests).
void reset_layer_state();

// Clears text row 0, shows the text there and writes it to the run log.
void console_and_log(std::string_view text);

}  // namespace zlv::mapbg
