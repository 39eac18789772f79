// Height of an isentropic surface from the grid file's levels.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "common/text.h"

namespace zlv {

// ZOUT (NX*NY values) := the height in metres above sea level of the
// surface theta = THT (kelvin) at every point, linear in theta between the
// two levels of CORD(1..NORD) (in vertical order, surface first) whose
// theta encloses THT; the surface's height where THT lies below the
// lowest level, 9.9E31 where it lies above the top or the column has no
// data. NXY := NX*NY. BUF is the fetch buffer (a plane plus the reader's
// record after it). The fields are read for IFHR of FLDSPEC, the terrain
// for hour 0. False when no level of the column held both a pressure and a
// temperature at that hour (ZOUT then holds 9.9E31 everywhere).
bool THTAHGHT(std::span<float> ZOUT, const std::vector<Word>& CORD, int32_t NORD, int32_t THT,
              int32_t& NXY, int32_t NX, int32_t NY, std::span<float> BUF);

// The terrain height ("HGHT" at " SFC") into OUT (N values): the field of
// hour 0, else the one of HOUR (a file may store it with its forecasts
// only). BUF is the fetch buffer. False when neither is stored.
bool terrain_height(std::span<float> BUF, std::size_t N, int32_t HOUR, std::vector<float>& OUT);

}  // namespace zlv
