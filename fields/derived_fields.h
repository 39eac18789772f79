// Derived temperature fields the grid file need not store: the pressure of
// any level and the potential temperature. The field request layer hands a
// request for "PRES" or "THTA" that no stored field answers to them.
//
// Every G argument starts at the routine's result plane (plane 1); the
// plane after it is the routine's scratch. A derived value at a point where
// an input is missing is missing (9.9E31).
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

}  // namespace zlv
