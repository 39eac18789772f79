// Gaussian latitudes of a global grid.
#pragma once

#include <cstdint>
#include <span>

namespace zlv {

// Gaussian latitudes: SLAT the sines of latitude at the zeros of the
// Legendre polynomial of order JMAX (north to south), WLAT the weights.
void GAUSSLAT(int32_t JMAX, std::span<float> SLAT, std::span<float> WLAT);

}  // namespace zlv
