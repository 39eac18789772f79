// The stability indices of fixed pressure levels, and GETSTAB, which the
// field request layer hands every stability parameter code to.
//
// Every GRID argument starts at the result plane; the planes after it are
// the routine's scratch (up to nine further planes). Temperatures read
// straight from the grid file are kelvin and converted to Celsius; dew
// points come through the field request layer (Celsius), or from the
// mixing ratio and the pressure when the file has none. A point where an
// input is missing is missing (9.9E31) in the result.
#pragma once

#include <cstdint>
#include <span>

#include "common/text.h"

namespace zlv {

// One grid of the stability code CODE into plane 1 of GRID: the lifted
// index ("LIFT", "LNDX"), Showalter ("SHOW"), SWEAT ("SWET"), K ("KINX"),
// Total Totals ("TOTL"), Cross Totals ("CTOT") and Vertical Totals
// ("VTOT"); the parcel codes (CAPE "CPOS", CIN "CNEG", the parcel's
// levels and their properties, cape_cin.h) and the bulk Richardson number
// ("BRCH") from the sounding of the window, which any other code only
// assembles (GRID unchanged). IRET 0 or the status of the last failing
// fetch.
void GETSTAB(const Word& CODE, std::span<float> GRID, int32_t NX, int32_t NY,
             const Word& LEVEL, int32_t HOUR, int32_t& IRET);

// Lifted index of the request's layer: the temperature at its second level
// minus that of the parcel lifted from its first level (Celsius).
void CALCLIFT(std::span<float> GRID, int32_t NX, int32_t NY, const Word& LEVEL, int32_t HOUR,
              int32_t& IRET);
// Showalter index: T500 minus the 850 hPa parcel lifted to 500 hPa.
void CALCSHOW(std::span<float> GRID, int32_t NX, int32_t NY, const Word& LEVEL, int32_t HOUR,
              int32_t& IRET);
// SWEAT index (Miller 1972).
void CALCSWET(std::span<float> GRID, int32_t NX, int32_t NY, const Word& LEVEL, int32_t HOUR,
              int32_t& IRET);
// K index: (T850 - T500) + TD850 - (T700 - TD700).
void CALCKINDX(std::span<float> GRID, int32_t NX, int32_t NY, const Word& LEVEL, int32_t HOUR,
               int32_t& IRET);
// Total Totals: (TD850 - T500) + (T850 - T500).
void CALCTOTL(std::span<float> GRID, int32_t NX, int32_t NY, const Word& LEVEL, int32_t HOUR,
              int32_t& IRET);
// Vertical Totals: T850 - T500.
void CALCVTOTL(std::span<float> GRID, int32_t NX, int32_t NY, const Word& LEVEL, int32_t HOUR,
               int32_t& IRET);
// Cross Totals: TD850 - T500.
void CALCCTOTL(std::span<float> GRID, int32_t NX, int32_t NY, const Word& LEVEL, int32_t HOUR,
               int32_t& IRET);

// The SWEAT of one point from the Celsius temperatures, the dew point, the
// winds (m/s, grid components) at 850 and 500 hPa and the latitude (the
// shear term's conditions are those of the point's hemisphere).
float sweat_index(float t850, float td850, float u850, float v850, float t500, float u500,
                  float v500, float lat);

}  // namespace zlv
