// Geometry of the active grid file, resolved once during the directory
// walk: the projection code and projection parameters of GRDGEO, from the
// world-area table "DATA\MAPTYPE.DAT", from a GRIB grid number found
// through "GRIB\GRID.DAT" and the built-in catalogue (version 1), or from
// the file's own grid description words (version 2).
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "common/text.h"

namespace zlv {

// Status values of the geometry step (the walk returns them as its IER).
inline constexpr int32_t kGeoOk = 0;
inline constexpr int32_t kGeoNotListedV1 = 999;   // version 1: in neither table
inline constexpr int32_t kGeoLetterNotListed = 2;  // version 2: letter not in GRID.DAT
inline constexpr int32_t kGeoNoGridTable = 3;      // version 2: GRID.DAT cannot be opened
inline constexpr int32_t kGeoBadDescription = 4;   // version 2: a description word out of range

// The geometry step of the walk (GRDDRX1 / GRDDRX2). VERSION is the format
// version (1 or 2) of the file being walked. Reads GRDFILE.IGRDID and
// GRDFILE.FNAME, and for version 2 GDSCOM.KGDS as read from the directory.
// Writes the working members of GRDGEO (PROJ, NXW, NYW, ORIENW, POLEIW,
// POLEJW, XMESHW, TRULTW, ALAT1, ALON1, DXM, LTLNOK) and, for version 1,
// KGDS of GDSCOM. IER: kGeoOk, or one of the failures above, after the
// console message and the wait; the walk then ends and writes no cache.
// The caller sets DXM = 0 at the start of its walk; the full-grid copies
// (ORIENF .., IGRWIN, IRDWIN, KGDSC) are the walk's own step after this.
void resolve_grid_geometry(int16_t VERSION, int32_t& IER);

// Pole column and row of the polar stereographic GRIB grids; a grid number
// not in the table leaves POLEI and POLEJ as they were.
void GETPOLE(int16_t GRIDNUM, float& POLEI, float& POLEJ);

// Forgets the pole values the version-1 step keeps between walks (tests).
void reset_geometry_memory();

// ---- the grid tables, for the geometry step and for tests ------------------

// One line of "DATA\MAPTYPE.DAT".
struct MapTypeLine {
    Text<4> id;            // grid identifier, columns 1-4
    float orient = 0;      // reference longitude, columns 6-15
    float polei = 0;       // pole column, 16-25
    float polej = 0;       // pole row, 26-35
    float xmesh = 0;       // mesh length (km; degrees for LTLN), 36-45
    float trulat = 0;      // true latitude, 46-55
    int32_t nx = 0;        // columns, 56-60
    int32_t ny = 0;        // rows, 61-65
    Text<4> proj;          // projection code, columns 67-70
};

// Parses one line of "DATA\MAPTYPE.DAT" in its fixed columns; a short line
// reads its missing columns as blanks. Empty when a number field does not
// convert.
std::optional<MapTypeLine> parse_maptype_line(std::string_view line);

// The values of a line against their ranges, as the version-1 geometry
// takes them into the grid description words: empty when usable, else the
// reason. Columns and rows 1..32767, reference longitude -360..360, true
// latitude -90..90, mesh length -20000..20000 (km, degrees for LTLN), pole
// position -1000000..1000000.
std::string maptype_line_refusal(const MapTypeLine& m);

// Looks the four-byte grid identifier up in "DATA\MAPTYPE.DAT" (unit 27).
// Empty when the file is missing or has no such line; a line out of range
// is passed over with a run-log line.
std::optional<MapTypeLine> find_maptype(const Text<4>& id);

// Looks the grid letter up in "GRIB\GRID.DAT" (unit 27): the GRIB grid
// number of the first line whose column 5 is the letter. opened is false
// when the table cannot be opened (the status of the open in *status).
std::optional<int16_t> find_grid_letter(char letter, bool& opened, int* status = nullptr);

// The four bytes of a grid identifier as stored (little-endian I4).
Text<4> grid_id_text(int32_t igrdid);

}  // namespace zlv
