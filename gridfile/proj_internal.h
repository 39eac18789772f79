// Shared pieces of the projection files: the remembered-constant resets
// and small single-precision helpers.
#pragma once

#include <cmath>

namespace zlv::proj_detail {

void reset_polar_memory();
void reset_lambert_memory();

// Fortran MOD for reals: the remainder with the sign of a.
inline float fmodr(float a, float p) { return std::fmod(a, p); }

}  // namespace zlv::proj_detail
