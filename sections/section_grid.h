// The section grid: the small two-dimensional grid a cross or time section
// is drawn from, and the routines that fill it from model-grid fields and
// turn it into axis-label grids.
//
// Notation: each half of XSDAT (XSCOM, fields/display_state.h) holds XSNCOL by
// XSNROW values, first index along the columns: cell (c, r) is value
// c + (r - 1) * XSNCOL of the half, 1-based (index (c-1) + (r-1)*XSNCOL
// here). Row 1 is the bottom axis row; level k lies in row k + 1. Points are
// centred: with off = max(0, (XSNCOL - XSNUSE) / 2), point p lies in column
// off + 1 + p and column off + 1 is the left axis column.
//
// The six section-grid numbers (XSNPT, XSNUSE, XSNCOL, XSPT1, XSPT2,
// XSNROW) belong to the interpreter, which keeps them between statements;
// the set-ups set them and every routine here takes them as arguments.
#pragma once

#include <cstdint>
#include <span>

#include "common/blocks.h"
#include "fields/display_state.h"

namespace zlv {

// Limits of the section grid.
inline constexpr int32_t kSectionHalf = 1000;      // values in each half of XSDAT
inline constexpr int32_t kMaxSectionPoints = 50;   // XSPTX, XSPTY
inline constexpr int32_t kMaxSectionLevels = 25;   // rows 2 .. 26
inline constexpr float kSectionMissing = 9.9e31f;  // missing value of the section grid
inline constexpr float kSectionLabelTest = 1.0e25f;  // above: missing for the label grids
inline constexpr float kSectionInterpTest = 1.0e20f; // above: missing for the interpolation

// MPFLTN for the display mode shown: while a cross section is shown (SECTN:
// defined, NLEV levels, no time section) the longitudes "ALON" are taken
// along it (longitudes_along_section, gridfile/map_aux_grids.h).
void section_map_grid(std::span<float> G, int32_t& N, const Word& NAME, int32_t& IER);

// The first (half 1) or second (half 2) half of XSDAT.
std::span<float> section_half(int half);
// Both halves of XSDAT filled with the missing value.
void clear_section_grid();
// Column of the left axis, off + 1 (1-based), for a grid of XSNCOL columns
// holding XSNUSE points.
int32_t section_axis_column(int32_t xsncol, int32_t xsnuse);

// V = the value of field A (NX by NY) at the fractional grid position
// (X, Y), 1-based with x along the columns, by 4 x 4 cubic convolution
// (Catmull-Rom) with one missing neighbour on either side replaced by
// linear extrapolation; 9.9E31 when that cannot be formed.
void BILIN(std::span<const float> a, int32_t nx, int32_t ny, float x, float y, float& v);

// The number of columns in which the grid in memory (NX columns) goes
// once round the globe: a latitude/longitude grid whose window holds every
// longitude; 0 for any other grid. XSCOUT takes positions and neighbours
// round the seam of such a grid, so that a section may cross it.
int32_t section_x_period(int32_t nx);

// How far, in grid steps, a point may lie beyond the grid's or the window's
// edge row and still be inside: the projection puts a point on the edge row
// (a pole row of a global grid) a thousandth of a step off now and then.
constexpr float kEdgeRowSlack = 1.0e-3f;

// V = A (NX by NY) at the section point (X, Y): BILIN, or on a grid that
// goes round the globe (section_x_period) with the position and the
// neighbours taken round the seam.
void section_point_value(std::span<const float> a, int32_t nx, int32_t ny, float x, float y,
                         float& v);

// Does a section point at (X, Y) of the grid in memory (NX by NY) take a
// value from a field that has one everywhere (XSCOUT's own rule: up to
// one step beyond the edge is extrapolated, round the seam of a grid that
// goes round the globe)?
bool section_point_has_value(int32_t nx, int32_t ny, float x, float y);

// Interpolates A to the section points XSPT1 .. XSPT2 of the point lists
// into row K + 1 of OUT (one half of XSDAT). Points whose column would lie
// beyond XSNCOL (or outside the half) are skipped. On a grid that goes
// round the globe (section_x_period) positions are taken modulo it.
void XSCOUT(std::span<const float> a, int32_t nx, int32_t ny, std::span<const float> xpts,
            std::span<const float> ypts, int32_t xsncol, int32_t xsnuse, int32_t xspt1,
            int32_t xspt2, int32_t k, std::span<float> out);

// Rewrites one half G into a left-axis label grid: in rows 2 .. XSNROW the
// first valid value right of the axis column is moved into it and the rest
// of the row becomes missing; row 1 and rows without a valid value stay.
void XLFTCL(std::span<float> g, int32_t xsncol, int32_t xsnuse, int32_t xsnrow);

// Rewrites G into a bottom-axis label grid: row 1 of each column from 2 on
// gets the lowest valid level value of the column, cell (1, 1) and rows
// 2 .. XSNROW become missing. XSNUSE is not used.
void XBTMRW(std::span<float> g, int32_t xsncol, int32_t xsnuse, int32_t xsnrow);

}  // namespace zlv
