// Sounding helpers of the thermodynamic library: linear interpolation,
// interpolation in ln p, refinement of a profile by halving its layers, and
// the height at which a lifted parcel's energy is used up (EMPL).
//
// Profiles are parallel arrays from the ground up, with a level count;
// indices in comments are 1-based as the level counts are.
#pragma once

#include <cstdint>
#include <span>

namespace zlv {

// Linear interpolation Y1 + (Y2 - Y1) (X - X1)/(X2 - X1); kMissingField
// when an argument is missing or X1 equals X2.
float INTERP(float y1, float y2, float x1, float x, float x2);

// The same as INTERP.
float INTERP1(float y1, float y2, float x1, float x, float x2);

// V at pressure PX (hPa), linear in ln p between the first pair of levels
// i, i+1 (of N, P decreasing) with P(i) >= PX > P(i+1). -999.9 when PX <= 0
// or no pair brackets it (so PX equal to P(N) is not found); a bracketing
// pair with a non-positive pressure gives -999.9 too. N is limited to the
// array lengths.
float HCOUNT(std::span<const float> p, std::span<const float> v, int32_t n, float px);

// HCOUNT's value at PX from the pair of levels I, I+1 that brackets it
// (P(I) >= PX > P(I+1), I 0-based here), for a caller that found the pair
// itself; -999.9 when P(I+1) is not positive.
float HCOUNT_between(std::span<const float> p, std::span<const float> v, int32_t i, float px);

// Inserts levels into the profile Z (m), A, B (N levels, bottom up) until no
// layer is deeper than DZ (m): a layer deeper than DZ gets a level at its
// middle, with A and B interpolated linearly in height, and the lower half
// is tested again. Leaves the profile unchanged for DZ <= 0 or missing; when
// the arrays are full, it stops inserting (layers may stay deeper than DZ).
void INTPOS(float dz, std::span<float> z, std::span<float> a, std::span<float> b, int32_t& n);

// Height (m) at which a parcel lifted from (P0 hPa, Z0 m, T0 Celsius) with
// energy E0 (J/kg) along the saturated adiabat OS (Celsius, as OS gives it)
// through the sounding P (hPa), Z (m), T (Celsius), N levels from the ground
// up, has used its energy up: the mid-height of the first layer where the
// accumulated buoyant energy plus E0 is zero or less. kMissingField
// (9.9E31) when it never is, or for an empty sounding or missing OS.
// Keeps the index of the first level above P0 between calls (one per
// thread): when no level has P <= P0 it writes a warning line to unit 99
// and uses that index.
// The working profile holds 200 levels (see INTPOS for what happens when
// it is full).
float EMPL(std::span<const float> p, std::span<const float> z, std::span<const float> t,
           int32_t n, float os, float p0, float t0, float z0, float e0);

}  // namespace zlv
