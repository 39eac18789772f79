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
// (skipped when area, map and sub-area are unchanged; the section layer is
// always rewritten), transfers them when MAPRDR or AREACH asks, clears the
// window.
void QCNMP1(int32_t JMIN, int32_t JMAX, int32_t IMIN, int32_t IMAX);
// One record into the layer being written; IPEN > 0 outline layer, 0 line
// layer, < 0 section layer (when it opens a layer); |IPEN| 3 move, 4 dot,
// 999 end the layer, other draw.
void PLOTMP(float X, float Y, int32_t IPEN);
// A degree label centred on X at height Y; MODE 2 longitude (W, E), other
// latitude (N, S); SIZE the character advance (at least 0.005).
void PLDGMP(float X, float Y, float DEG, float SIZE, int32_t MODE);
// Reads "USER\MAPFILE.DAT": each line becomes "DATA\" + the trimmed line;
// IERR 0 read, 1 the list could not be opened.
void MAPFILEREAD(std::array<Text<80>, 20>& NAMES, int32_t& N, int32_t& IERR);
// Draws layer file LAYER (0, 1, 2) with palette index COLOR.
void DMPMAP(int32_t LAYER, int16_t COLOR);
// Draws the layers and saves the window as the bitmap of the display mode.
void XFERMAP();
// Loads the bitmap of the display mode at pixel (0, 0); a failure is ignored.
void DMPXYMAP();
// New frame on the background: frame marker, bitmap, colour strip.
void DUMPMP();

// Forgets the last build (new run, tests).
void reset_map_background_state();

}  // namespace zlv
