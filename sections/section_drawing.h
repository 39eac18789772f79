// Drawing the section grid: one grid as contours or values, a pair as
// vectors, after the axis-label rewrite that the statement's first word
// asks for ("XLBL" the left axis, "XLBB" the bottom axis).
#pragma once

#include <cstdint>
#include <span>

#include "common/text.h"

namespace zlv {

// The numbers of the section grid that the drawing needs (section_grid.h).
struct SectionGridSize {
    int32_t xsnpt = 0;   // points along the section
    int32_t xsnuse = 0;  // columns that hold points
    int32_t xsncol = 0;  // columns of the grid
    int32_t xsnrow = 0;  // rows (levels + 1)
};

// Draws XSDAT for a cross section (MODE 'X') or a time section (MODE 'T'),
// both in the drawing routines' section mode "X" (the kinds differ only in
// where the latitude of a column comes from): with one
// grid (NGRIDS 1) the first half through DOQCON, after XLFTCL or XBTMRW
// when FIRST is "XLBL" or "XLBB" (a value option CDOPT still "MXN "
// becoming "DATA" or "DATO"); with two or more the halves as u and v
// through VECTOR, the v values marked with the hemisphere of each column.
// The halves hold the same values afterwards (the label rewrite stays).
// SCRATCH: room for one model grid of NX by NY values (the latitudes).
void draw_section_grid(int32_t ngrids, const Word& first, Word& cdopt, const Word& cvopt,
                       const SectionGridSize& n, char mode, std::span<float> scratch, int32_t nx,
                       int32_t ny);

}  // namespace zlv
