// The field request layer: every request for a field by its parameter code
// for the current request of FLDSPEC goes through GRDGET.
//
// GRDGET applies the level operator (LVLOP: 0 CLVL, 1 CLVL1, 2 CLVL2,
// 3 layer mean, 4 CLVL2 minus CLVL1, 5 layer sum) and the time operator
// (TIMOP: 0 IFHR, 1 IFHR1, 2 IFHR2, 3 mean, 4 IFHR2 minus IFHR1,
// 5 tendency per second, 6 sum). Each single fetch either reads the stored
// field (GETLVL over GETIT) or hands it to a derivation; stored "TEMP" and
// "DWPT" come back in degrees Celsius, "TMPK" (read as "TEMP") in kelvin.
// A failure is reported on the top text row and in the run log (unless the
// request is quiet) and drops both operators; every successful request
// appends one line to the label log "ZLVLBL.GRD" (unit 698) while the
// picture identifiers stay those of its first request.
//
// GRID: plane 1 receives the result; the planes after it are scratch (the
// second time pass, the second level, derivation inputs, and the reader's
// record buffer after the plane being read). NX, NY: the grid size held in
// memory (NX, NY of GRDFILE).
#pragma once

#include <cstdint>
#include <span>
#include <string>

#include "common/text.h"
#include "diagnostics/kinematics.h"

namespace zlv {

// IER on entry to GRDGET that asks for a quiet request.
inline constexpr int32_t kQuietRequest = -999;

// IER in: -999 quiet, anything else normal. IER out: 0 success, else the
// status of the step that failed (301 absent or isentropic failure, 99 a
// malformed isentropic level, or a derivation's status).
void GRDGET(const Word& NAME, std::span<float> GRID, int32_t NX, int32_t NY, int32_t& IER);

// One stored field at LEVEL and HOUR into plane 1 of GRID, with the
// pressure and precipitation substitutes and the moisture floor; writes
// LEVEL into CLVL of FLDSPEC and sets IPCPFL of PLTWIN. IER 0 or the
// reader's status (301 absent).
void GETLVL(const Word& NAME, std::span<float> GRID, int32_t NX, int32_t NY, const Word& LEVEL,
            int32_t HOUR, int32_t& IER);

// The 24-character label-log line of a request: first hour, second hour,
// first level, second level, file number, each in four columns, one blank
// between them.
std::string label_log_line(int32_t hour1, int32_t hour2, const Word& level1, const Word& level2,
                           int32_t file);

// The report line of a failed request: " ---- CODE LEVL HHH NOT FOUND - TRY AGAIN  ----  ".
std::string not_found_line(const Word& code, const Word& level, int32_t hour);

// The grid length DXM in metres of the working grid (GRDGEO), which MPFLTN
// sets with each map grid it hands out: set for latitude-longitude and
// Mercator grids, 0 for the other projections.
float YGDIST();

// The spacing of the differences over the grid: D the map grid "DMAP" just
// fetched, with the working grid's length (YGDIST) as the y spacing.
inline GridSpacing grid_spacing(std::span<const float> d) { return {d, YGDIST()}; }

// Forgets the remembered label identifiers (as at program start).
void reset_field_request();

}  // namespace zlv
