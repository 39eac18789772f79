// The bulk Richardson number: CAPE over the shear term, half the squared
// difference between the pressure-weighted mean winds of the lowest 6000 m
// and of the lowest 500 m above the ground (Weisman and Klemp 1982).
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "common/text.h"

namespace zlv {

inline constexpr float kBrnCap = 200.0f;      // numbers above this are shown as 200.1
inline constexpr float kBrnCapped = 200.1f;

// The bulk Richardson number into grid 1 of G (five grids of NX x NY; the
// shear term goes to grid 5 on the way) from the CAPE of the parcel sounding
// SNDARR and the shear term of the pressure-level sounding, which it
// assembles itself. IOPT is 1 afterwards. Points without CAPE give 0.
void CALCBRCH(std::span<float> G, std::span<const float> SNDARR, int32_t NSND, int32_t NX,
              int32_t NY, int32_t& IOPT, int32_t& IRET);

// The shear term (m2/s2) into grid K (1-based) of OUT at every point, from
// the sounding levels 2 to NSND of SNDARR (sounding_assembly.h) above the
// terrain TERHGT. Missing where the column has no two usable levels above
// the ground, does not reach 6000 m above it, or the terrain is unknown.
// SNDLVL is not consulted; IRET is left as it is.
void CALCBRSH(std::span<float> OUT, std::span<const float> SNDARR, int32_t NSND,
              std::span<const Word> SNDLVL, std::span<const float> TERHGT, int32_t K, int32_t NX,
              int32_t NY, int32_t& IRET);

// The shear term of one column: P (hPa, decreasing), Z (m above sea
// level), U, V (m/s), N entries, over the ground at ZSFC (m).
float bulk_shear_term(std::span<const float> p, std::span<const float> z,
                      std::span<const float> u, std::span<const float> v, int32_t n, float zsfc);

// The number of one point from its CAPE (kNoCape where none) and term.
float bulk_richardson(float cape, float brsh);

}  // namespace zlv
