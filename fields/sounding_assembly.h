// The parcel sounding of the display window: the grid file's levels in
// vertical order (ORDERLEVEL), and pressure, height, temperature, dew point
// and wind at every level and point (GETPARCEL), with the near-surface
// substitutions and the filling of missing levels.
//
// SNDARR notation: value (i, j, plane q, level l), all 0-based, at
// i + NX (j + NY (q + 10 l)); planes 0..5 pressure (hPa), height (m above
// sea level), temperature and dew point (Celsius), wind along x and y
// (m/s); plane 9 holds the near-surface dew point of the surface level.
// Missing values are kMissingField (9.9E31).
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "common/text.h"
#include "diagnostics/parcel_settings.h"

namespace zlv {

inline constexpr int32_t kMaxSndLevels = 100;  // levels assembled at most

// The levels of CLIST(1..NLIST) in vertical order into CORD (blanked
// first): " SFC" entries, boundary layers "Bnnn" from depth 1 to 200
// (written back with three digits), pressure levels from 1000 hPa upward.
// NORD the number placed; NSFCB the " SFC" entries plus every entry that
// begins with "B".
void ORDERLEVEL(std::span<const Word> CLIST, int32_t NLIST, std::span<Word> CORD, int32_t& NORD,
                int32_t& NSFCB);

// The sounding of the open grid file's levels ("CURRLEV.DSP") at the hour
// of FLDSPEC: IORDER 1 orders them with ORDERLEVEL, any other value keeps
// the pressure levels only. SNDARR is sized to NX x NY x 10 x NSND values;
// SNDLVL (1000 codes) receives the ordered level codes; TERHGT the surface
// height at hour 0, or at the request's hour when hour 0 has none (sized
// NX x NY). Sets IAGL, IESTIM and PLVLST of DIAGSET.
// IRET 0; 1 when the level list cannot be read, which leaves NSND and the
// arrays as they were (with a message); 2 when no level of the hour holds
// any of the sounding's quantities (the arrays are made, every value
// missing).
void GETPARCEL(std::vector<float>& SNDARR, int32_t& NSND, std::span<Word> SNDLVL,
               std::vector<float>& TERHGT, int32_t NX, int32_t NY, int32_t IORDER,
               int32_t& IRET);

// The settings of a parcel request on the sounding GETPARCEL last made with
// NSND levels: the parcel choice and VTMP of DIAGSET, the sounding's state
// (IESTIM, IAGL), feet from RUNSET, the debug trace from DBGCOM, and the
// user's parcel level: the last of the sounding's first NSND levels
// (PLVLST) named as the request's level (CLVL of FLDSPEC).
ParcelSettings parcel_settings(int32_t NSND);

}  // namespace zlv
