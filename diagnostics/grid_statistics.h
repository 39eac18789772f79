// Grid statistics, the five-point smoother and the four-point row filter.
#pragma once

#include <cstdint>
#include <span>

namespace zlv {

// Statistics of the NX by NY grid G. A value at or above the threshold is
// excluded and counted in nmiss; a value of exactly 0 enters as 1E-30.
// Status 0; 998 for a flat field (range below 1E-4 of the largest magnitude:
// gsdev 0); 999 for fewer than two valid values (gmean and gsdev 0). Sums are
// single precision. A grid shorter than NX*NY values counts as no values.
void GDSTAT(std::span<const float> g, int32_t nx, int32_t ny, float threshold, int32_t& nmiss,
            float& gmin, float& gmax, float& gmean, float& gsdev, int32_t& status);

// Five-point smoother over the window, in place, with W as work grid:
// A := (A + weight * (sum of the four neighbours)) / (4 * weight + 1), a
// neighbour outside the (clipped) window replaced by the nearest point in it.
void SMOOTH(std::span<float> a, std::span<float> w, int32_t nx, int32_t ny, int16_t i1,
            int16_t i2, int16_t j1, int16_t j2, float weight);

// Row filter: every column, rows 4 to NY-3, becomes BIQUAD of the rows
// t-3, t-1, t+1, t+3 of a copy. G starts at the grid to filter within the
// stack; the copy goes to the grid right above it (NSTK <= 1) or the one
// above that. Nothing happens when the copy would not fit in G.
void QUAD(std::span<float> g, int32_t nx, int32_t ny, int32_t nstk);

// out := (5 * (p2 + p3) - p1 - p4) * 0.125.
void BIQUAD(float p1, float p2, float p3, float p4, float& out);

}  // namespace zlv
