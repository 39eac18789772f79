// The display area of the plan view and the projection window: the map
// centre and north-south distance become the plot window in grid units
// (PLTWIN), the displayed sub-area (IXWST..IYNTH of PLTSTAT), the read window
// and stride of the field reader (IRDWIN, ISTRID of GRDGEO; NX, NY, IXS..IYE
// of GRDFILE), and the mapping of grid positions to the unit square (CTRANS).
// The last plan-view area is carried into the next run by "INITMAP.CRD".
#pragma once

#include <cstdint>
#include <span>

namespace zlv {

// Area set-up: keeps the window picture, lets STQCN1 choose the area and
// build the map background, puts the picture back, then SUBSET and MPFLTN1
// (ISTAT handed on to it). Codes: 990 in all three = the previous area;
// FLAT 999 = the area of "INITMAP.CRD"; FLAT above 90 with a distance of at
// least 0.001 = ask the user on text row 0.
void SETQCN(float FLAT, float FLON, float BLOWUP, int32_t& ISTAT);
// The area set-up proper (ISTAT untouched).
void STQCN1(float FLAT, float FLON, float BLOWUP, int32_t& ISTAT);
// Shows the contour interval on row 0 and reads a new one into CINTU;
// ISTAT 0.
void SETQCV(int32_t& ISTAT);
// Longitude (west positive) brought into the range of the projection's
// reference meridian; values above 989 (codes) pass unchanged.
void ADJLON(float LONIN, float& LONOUT);
// Longitude into -180..180; 988 and above pass unchanged.
void LONGLIM(float LONIN, float& LONOUT);

// Forgets the previous area and the last grid centre (new run, tests).
void reset_display_area_state();

}  // namespace zlv
