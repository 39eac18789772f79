// The display set-up called by the grid-file opening: the display area and
// the map auxiliary grids. PLOTS is the pen's (plot/pen.h).
#pragma once

#include "gridfile/map_aux_grids.h"
#include "plot/display_area.h"
#include "plot/pen.h"  // PLOTS, the start of a new frame
