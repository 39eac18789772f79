// Fields on isentropic surfaces: MAKTHT interpolates pressure, winds,
// mixing ratio and the Montgomery stream function from the levels of the
// open grid file to the surface theta = nnn K; the temperature follows
// from theta and the pressure, the height comes from THTAHGHT
// (fields/isentropic_height.h).
#pragma once

#include <cstdint>
#include <span>

#include "common/text.h"

namespace zlv {

// NAME ("PRES" hPa, "TEMP" K, "UGRD", "VGRD" m/s, "MIXR" as MIXR gives it,
// "PSYM" metres, "HGHT" metres above sea level) on the isentropic surface
// THETA (three digits, kelvin) at HOUR into plane K of GRID; plane 1 and
// the storage after it are the buffer of every fetch. Points where the
// surface cannot be placed hold 9.9E31. ISTAT 0 success; 1 nothing
// calculated (no level list, or theta outside 220..420 K); 2 fewer than
// three usable levels ("HGHT": no level with a pressure and a temperature
// at the hour); 3 no bottom pressure. CLVL of FLDSPEC is kept.
void MAKTHT(const Word& NAME, std::span<float> GRID, int32_t K, const Text<3>& THETA,
            int32_t HOUR, int32_t NX, int32_t NY, int32_t& ISTAT);

}  // namespace zlv
