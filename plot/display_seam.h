// The display set-up that opening a grid file calls, in the least form the
// program needs before the drawing side exists: SUBSET chooses the read
// window as the whole file grid thinned to at most 5000 points; SETQCN and
// MPFLTN1 say in the run log that they are not built yet
// (SETQCN then lets SUBSET choose the read window, as the full set-up does).
// PLOTS is the pen's (plot/pen.h).
#pragma once

#include <cstdint>

#include "plot/pen.h"  // PLOTS, the start of a new frame

namespace zlv {

// Display area from latitude, longitude and north-south distance (999: the
// last area of the run); ISTAT handed on to MPFLTN1.
void SETQCN(float FLAT, float FLON, float BLOWUP, int32_t& ISTAT);
// Read window and stride of the field reader (GRDGEO.IRDWIN, ISTRID) and
// the grid size in memory (GRDFILE.NX, NY, IXS..IYE) for the display mode.
void SUBSET();
// Map auxiliary grids for the display window ("MPFLTN.DAT"); IER 0.
void MPFLTN1(int32_t& IER);

}  // namespace zlv
