// The map fields of a grid file (latitude, longitude, Coriolis parameter,
// map factor, ...) for the grid window in memory, and their copy for the
// display window in "MPFLTN.DAT" (unit 23), written when the window or the
// projection of a display mode changed. The program never reads that file.
#pragma once

#include <cstdint>
#include <span>

#include "common/text.h"

namespace zlv {

// Map field NAME ("ALAT", "ALON", "FFFF", "EDIR", "GRDX", "GRDY", "DMAP",
// "CSLT", "MSG0", "MSG1") into G (NX by NY of GRDFILE). IER: 0 found, the
// reader's status otherwise; an unknown code leaves G and IER untouched.
// Sets DXM of GRDGEO. N is not changed.
void MPFLTN(std::span<float> G, int32_t& N, const Word& NAME, int32_t& IER);
// The longitudes "ALON" in G, as MPFLTN hands them out (west positive, one
// turn), taken within half a turn of the middle of a cross section from
// XLON1 to XLON2, the short way between its ends: interpolated to the
// section points they then run on smoothly also where the section crosses
// the seam of the field. Missing values (beyond 1000) stay.
void longitudes_along_section(std::span<float> G, float XLON1, float XLON2);
// The record slot of a display mode: 3 while a time section of NTIMES
// times is shown, 2 while a cross section of NLEV levels is, else 1 (the
// plan view).
int32_t map_record_slot(int32_t nlev, int32_t ntimes);
// Writes the record slot SLOT (map_record_slot) when its geometry changed;
// IER 0.
void MPFLTN1(int32_t slot, int32_t& IER);

// Forgets the geometry copies of the three slots (new run, tests).
void reset_map_aux_state();

}  // namespace zlv
