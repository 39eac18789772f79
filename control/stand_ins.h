// Stand-ins for the routines that the command loop, the interpreter and
// the settings words hand work to and that are not built yet:
// animation, the menu loop, page replay, the
// station table, automatic page names, the
// section set-ups and drawing.
//
// Each stand-in writes a run-log line naming what is missing (" ... NOT
// BUILT YET") and does nothing the caller could take for the real work: no
// grid is changed, nothing is drawn, and it returns the failure status the
// caller already handles. The settings words' stand-ins also leave a note
// that take_missing_routine() hands to the caller, so that the word that
// needed the routine fails instead of pretending to succeed. Where the
// interpreter's path has a status for a refusal, the stand-in gives it (a
// section set-up refuses, so the statement returns to the plan view);
// first-word actions that are not built leave status 11, so the command
// loop drops the rest of the line.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "common/text.h"
#include "control/interpreter_internal.h"

namespace zlv {

// ---- command loop ------------------------------------------------------------
// Menu loop: returns a command line; until the menus exist it hands back "CMND".
void GRIDMENU32(std::span<Word> cmdlin, std::span<Delim> dlmlin, int32_t n,
                std::span<float> g, bool& lfilok);

// ---- settings words ------------------------------------------------------------
// Latitude and longitude (west positive) of a station of "DATA\STNID.DAT";
// IERR 0 found, 1 not found or the table unreadable (LAT = LON = 0).
void STLTLN(const Word& id, float& lat, float& lon, int32_t& ierr);

// The name of the routine whose stand-in ran last since the previous call
// (empty when none did); the note is cleared.
std::string take_missing_routine();

// ---- interpreter ---------------------------------------------------------------
// The run-log line " <what> NOT BUILT YET".
void stand_in_not_built(std::string_view what);
// Section set-ups: IERR 1 done, 2 no section (the plan view), else evaluate.
void stand_in_crssctnsetup(Statement& s, int32_t& ierr);
void stand_in_timsctnsetup(Statement& s, int32_t& ierr);
// The section drawing of the section array.
void stand_in_section_drawing(Statement& s);
// Section pass end: the top grids interpolated along the section into XSDAT.
void stand_in_xscout(Statement& s);

}  // namespace zlv
