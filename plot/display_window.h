// The projection window: the read window of the display area and the
// grid-to-window coordinates.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

namespace zlv {

// A displayed area of a grid in memory: its first column and row (1-based)
// and its size.
struct PlotArea {
    int32_t i1 = 1, j1 = 1, nc = 0, nr = 0;
    std::size_t size() const { return std::size_t(nc) * std::size_t(nr); }
};

// The plan-view sub-area of PLTSTAT (IXWST..IXEST, IYSTH..IYNTH of the file
// grid) in the columns and rows of the NC by NR grid in memory, whose first
// point is IXS, IYS of GRDFILE; cut at the grid's far edges, and empty when
// it does not start inside the grid (the drawing is placed on the window
// from the area's first point, so only its far edges may be cut).
PlotArea plan_sub_area(int32_t NC, int32_t NR);

// N grid positions, counted from the first column and row of the displayed
// sub-area (0-based), to unit-square coordinates in place; NC, NR: size of
// the grid drawn (default frame only, when there is no plan window).
void CTRANS(std::span<float> XA, std::span<float> YA, int32_t N, int32_t NC, int32_t NR);
// The least height (in grid rows) of the default frame of a section of NR
// rows, so that its top row lies below the text rows of the section's label
// lines; 0 outside the section modes or without a window. The default
// frame of CTRANS is never lower than this; its width is decided before.
float section_frame_height(float nr);
// The text rows (row 0 and the label lines) the section frame is laid out
// below: one statement's two label lines unless set higher for the label
// lines in use (at most 30 rows); reset for a new section.
void set_section_text_rows(int32_t rows);
void reset_section_text_rows();
int32_t section_text_rows();
// True when the default frame of a section grid of NC by NR would lie lower
// below ROWS text rows than below those it is laid out for now.
bool section_frame_lower_below(int32_t rows, int32_t nc, int32_t nr);

// Read window and stride for the display mode, from MAPCTR in the plan view
// and from the section ends or point otherwise.
void SUBSET();

}  // namespace zlv
