// The projection window: the read window of the display area and the
// grid-to-window coordinates.
#pragma once

#include <cstdint>
#include <span>

namespace zlv {

// N grid positions, counted from the first column and row of the displayed
// sub-area (0-based), to unit-square coordinates in place; NC, NR: size of
// the grid drawn (default frame only, when there is no plan window).
void CTRANS(std::span<float> XA, std::span<float> YA, int32_t N, int32_t NC, int32_t NR);

// Read window and stride for the display mode, from MAPCTR in the plan view
// and from the section ends or point otherwise.
void SUBSET();

}  // namespace zlv
