// Shared pieces of the display-area set-up (display_area.cpp) and the read
// window (display_window.cpp): positions on the full file grid and the plot
// window of a map centre and north-south distance.
//
// Notation: "full-grid" columns and rows are those of the file grid
// (IGRWIN bounds IS..IE, JS..JE); W3FB04 and W3FB05 work relative to the
// pole, so a full-grid position is the projection's XI, XJ plus the pole
// offset of pole_offset().
#pragma once

#include <cstdint>

namespace zlv::display_detail {

// Pole column and row added to the projection's positions. Lambert grids
// give grid positions with the first point at (1, 1) already, so their
// offset is 0 whatever POLEJF was left at by an earlier grid.
struct PoleOffset {
    float i = 0.0f, j = 0.0f;
};
PoleOffset pole_offset();

// Full-grid column XI and row YJ of a point (W3FB04 with the full-grid
// parameters, plus the pole). NaN when the projection is not known.
void earth_to_full_grid(float lat, float lon, float& xi, float& yj);

// Columns of 360 degrees of longitude on a latitude/longitude grid whose
// columns in use (IGRWIN) go all the way round the earth, 0 on any other
// grid. The plot window of such a grid spans one turn at most.
float columns_per_turn();

// The plot window of an area, in full-grid units.
struct AreaWindow {
    float xllft = 0, yllft = 0, xurht = 0, yurht = 0;  // plot window
    float yn = 0, ys = 0;   // north and south rows relative to the pole
    bool whole_grid = false;  // the area gave no usable window: whole grid used
};
// Puts in force the window of an area around the full-grid centre (XC, YC)
// for latitude LAT and distance DIST: north edge LAT + 1.35 DIST/2, south
// edge LAT - DIST/2, on the reference meridian; the width 1.33 times the
// height, but one turn at most on a grid round the earth. On grids whose
// rows run southward along the reference meridian (southern polar
// stereographic) the edges come out swapped, so that north stays up on the
// screen. A window that is not finite or has no height becomes the whole
// grid window. Sets PLTWIN and the displayed sub-area IXWST..IYNTH of
// PLTSTAT (west and south edges truncated, east and north ones rounded up,
// whichever way the edges run); returns the window.
AreaWindow set_plan_window(float lat, float dist, float xc, float yc);

// INT (truncation toward zero) into a 2-byte integer, saturating at its
// limits; NaN gives 0.
int16_t trunc_i2(double v);

}  // namespace zlv::display_detail
