// Derived temperature and moisture fields the grid file need not store:
// the pressure of any level, the potential temperature, the moisture
// family, the equivalent potential, virtual and wet-bulb temperatures, the
// wet-bulb-zero level, the condensation pressure and the dewpoint from the
// mixing ratio. The field request layer hands a request for a code that no
// stored field answers to them.
//
// Every G argument starts at the routine's result plane (plane 1); the
// planes after it are the routine's scratch. A derived value at a point
// where an input is missing, or where the inputs admit no value (pressure
// of zero or below, a temperature at or below absolute zero), is missing
// (9.9E31).
#pragma once

#include <cstdint>
#include <span>

#include "common/text.h"

namespace zlv {

// Pressure (hPa) of LEVEL at HOUR in plane 1. A pressure level is its own
// value (nudged inwards at the ends of the level list in a cross section);
// "B" + 3 digits is that many hPa above the surface pressure, "S" + 3
// digits that sigma (thousandths) of it; a height above ground (3 digits,
// then "M" metres or "U" hundredths) is taken as a depth of one hPa per 7.5
// units; any other level from the stored potential temperature and
// temperature, 1000 (T / THTA)^3.5. IER 0, 99 for a malformed level word,
// else the reader's status.
void PRES(std::span<float> G, int32_t NX, int32_t NY, const Word& LEVEL, int32_t HOUR,
          int32_t& IER);

// Potential temperature (K) of LEVEL at HOUR in plane 1: "I" + 3 digits is
// the isentropic surface itself; otherwise a stored "THTA", else THETAK of
// the temperature and the pressure of the level. IER 0, 99 for a malformed
// isentropic level, else the status of the missing input.
void THETA(std::span<float> G, int32_t NX, int32_t NY, const Word& LEVEL, int32_t HOUR,
           int32_t& IER);

// The moisture quantity NAME of LEVEL at HOUR in plane 1 (planes 2 to 4
// scratch): a stored NAME, else derived from the temperature, the pressure
// and the stored relative humidity or dewpoint (a dewpoint 30 K below the
// temperature when neither is stored). NAME: "RELH" (%), "DWPT" (K),
// "VAPR", "SVPR" (hPa), "MIXR", "SMIX" (kg/kg), "SDEF" (saturation deficit,
// C), "SPFH" (g/kg), "LVAP" (J/kg), "DPDP" (K), "WBPT" (wet-bulb potential
// temperature, C). IER 0, else the status of the missing temperature or
// pressure (301 for a NAME outside the family).
void MIXR(std::span<float> G, int32_t NX, int32_t NY, const Word& LEVEL, int32_t HOUR,
          const Word& NAME, int32_t& IER);

// Equivalent potential temperature (K) at the current request of FLDSPEC
// into plane K (1-based) of G, planes K+1 to K+3 scratch: a stored "THTE",
// else from the dewpoint (MODE 1) or with the temperature taken as the
// dewpoint (MODE 2, saturated). Inputs are quiet GRDGET requests. IER 0 or
// the status of the failed input request.
void THETAE(std::span<float> G, int32_t NX, int32_t NY, int32_t K, int32_t MODE, int32_t& IER);

// Virtual temperature (K) in TV from temperature T (C, or K from 120 up)
// and pressure P (hPa), with the mixing ratio of the dew point TD (same
// units); without TD, with the saturation mixing ratio of T (the virtual
// temperature of saturated air). A missing input gives missing. IER 0.
void CALCVTEMP(std::span<float> TV, std::span<const float> T, std::span<const float> P,
               int32_t NX, int32_t NY, int32_t& IER, std::span<const float> TD = {});

// Condensation pressure (MODE 1) or pressure minus it (MODE 2), hPa, of
// LEVEL at HOUR in plane 1, from "PRES", "TEMP" and "RELH" fetched into
// planes 2 to 4. IER 0 or the status of the missing input.
void CONDPR(std::span<float> G, int32_t NX, int32_t NY, const Word& LEVEL, int32_t HOUR,
            int32_t MODE, int32_t& IER);

// Wet-bulb temperature of LEVEL at HOUR in plane 1 (MODE 1 K, 2 C, 3 F),
// from "PRES", "TEMP" and "RELH" fetched into planes 2 to 4. IER 0 or the
// status of the missing input.
void CALCWBT(std::span<float> G, int32_t NX, int32_t NY, const Word& LEVEL, int32_t HOUR,
             int32_t MODE, int32_t& IER);
// Wet-bulb temperature W (MODE as CALCWBT) from pressure P (hPa),
// temperature T (C) and relative humidity RH (%).
void CWBT(std::span<const float> P, std::span<const float> T, std::span<const float> RH,
          int32_t NX, int32_t NY, int32_t MODE, std::span<float> W);

// Wet-bulb-zero pressure (MODE 1, hPa), temperature (2, C) or height (3, m
// above ground, above sea level without a terrain field) in plane 1, from
// the columns of all available levels at HOUR (plane 2 on is scratch for
// the reads). IER 0, 1 when "CURRLEV.DSP" cannot be read, else the status
// of a failed terrain-free read (none: a level without all four inputs is
// left out of the columns).
void CALCWBZ(std::span<float> G, int32_t NX, int32_t NY, const Word& LEVEL, int32_t HOUR,
             int32_t MODE, int32_t& IER);
// The 0 C wet-bulb level of one column of N levels, bottom first: pressure
// P (hPa), height Z, temperature T and dewpoint TD (K); ZSFC the bottom
// height. The bottom values when the bottom is already at or below 0 C or
// no level reaches it; all missing for N below 1 or a column whose
// wet-bulb temperature has no value.
void WBZERO(float ZSFC, std::span<const float> P, std::span<const float> Z,
            std::span<const float> T, std::span<const float> TD, int32_t N, float& POUT,
            float& ZOUT, float& TOUT);

// NAME on the constant-height level LEVEL ("H" + 3 digits: 100 x that
// number, metres, or feet while heights are shown in feet) at HOUR into
// plane K (1-based) of G, interpolated linearly in height between the two
// pressure levels of "CURRLEV.DSP" whose heights bracket it at each point;
// planes K+2 to K+5 are scratch, plane K+1 is not touched. "PRES" is the
// level's pressure, "THTA" and the moisture family are derived per level,
// any other code must be stored. Points below the surface, above the top
// level or not strictly bracketed are missing. IER 0; 1 no usable
// "CURRLEV.DSP"; 99 a malformed level word; else the failing read's status.
void GETCONSTHGHT(const Word& NAME, std::span<float> G, int32_t K, int32_t NX, int32_t NY,
                  const Word& LEVEL, int32_t HOUR, int32_t& IER);

// Dewpoint (C) in TD from mixing ratio W (kg/kg) and pressure P (hPa).
// TD may be W or P.
void DPTEMP(std::span<const float> W, std::span<const float> P, int32_t NX, int32_t NY,
            std::span<float> TD);

}  // namespace zlv
