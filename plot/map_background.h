// Map backgrounds: the outlines of the map files, the latitude and longitude
// lines with their degree labels and the section marks are projected once
// per display area into three layer files; the layers are drawn on a cleared
// window and saved as the background bitmap of the display mode, and every
// new frame starts from that bitmap.
//
// Layer files (working folder, unformatted sequential, records X, Y in the
// unit square; X + 1000 moves, X + 4000 a dot, (9.9E20, 9.9E20) ends):
//   1 "QCONTEMP.OUT" outlines   0 "QCONLTLN.OUT" lines and labels
//   2 "QCONTEMP.XST" section marks
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

#include "common/text.h"

namespace zlv {

// Builds the layers for the sub-area rows JMIN..JMAX, columns IMIN..IMAX
// (skipped when area, map, sub-area and grid are unchanged; restored from
// the map cache when it holds the area; the section layer is always
// rewritten), transfers them when MAPRDR or AREACH asks, clears the window.
void QCNMP1(int32_t JMIN, int32_t JMAX, int32_t IMIN, int32_t IMAX);

// Forgets the last build and the map cache's notes (new run, tests).
void reset_map_background_state();

}  // namespace zlv
