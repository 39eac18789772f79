// Routines the settings words call that later parts of the system provide
// (bitmaps, automatic page names, the contour-interval prompt,
// grid minimum and maximum, help paging, the station table). Until each is
// built, its stand-in in settings_seams.cpp does nothing the caller could
// mistake for the work: it writes a run-log line saying that the routine
// is not built yet, returns its failure status where it has one, and
// leaves a note that take_missing_routine() hands to the caller, so that
// the word that needed it can fail instead of pretending to succeed.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "common/text.h"
#include "plot/colours.h"  // CLRSCRN, BLKWHT, CLRNUM, SETCOLR
#include "plot/display_area.h"  // SETQCV
#include "plot/grid_values.h"   // PRTMXN

namespace zlv {

// Pages through "HELP\" + FILE.
void HELPX(std::string_view file);
// Latitude and longitude (west positive) of a station of "DATA\STNID.DAT";
// IERR 0 found, 1 not found or the table unreadable (LAT = LON = 0).
void STLTLN(const Word& id, float& lat, float& lon, int32_t& ierr);
// Writes the window as CBMPDR + NAME + ".BMP".
void SAVEBMP(const Word& name);
// The next free automatic page name; IERR 0 found, 1 failed.
void AUTONAM(Word& name, int16_t& ierr);

// The name of the routine whose stand-in ran last since the previous call
// (empty when none did); the note is cleared.
std::string take_missing_routine();

}  // namespace zlv
