// Point interpolation between two levels, shared by the isentropic
// surfaces and the vertical fill of section grids.
#pragma once

#include <cstdint>
#include <span>

namespace zlv {

// For each of N points where X > 0 and |OUT| <= 1E-20:
//   OUT := A1 + (X - X2) / (X - X1) * (A2 - A1)
// A1, A2 the values at the lower and upper level, X and X1 their
// coordinates, X2 the target coordinate. Other points are left alone, and
// so is a point whose two level coordinates are equal (no layer to
// interpolate in). N is cut to the shortest array.
void VINTRP(std::span<const float> A1, std::span<const float> A2, std::span<const float> X,
            std::span<const float> X1, std::span<const float> X2, std::span<float> OUT,
            int32_t N);

}  // namespace zlv
