// The settings words of the command language (FLGSET): contour interval and
// value limits, display area and thinning, plot style and label format,
// level, layer and hour of the field request with their operators, the
// level and hour lists of the sections, parcel and shear choices, plot
// pages and bitmaps, waits and the keyboard prompts.
#pragma once

#include <cstdint>
#include <span>

#include "common/text.h"

namespace zlv {

// CMDSTAT values of a word handler.
inline constexpr int32_t kCmdNotMine = 0;   // not a settings word: the caller goes on
inline constexpr int32_t kCmdTaken = 1000;  // taken
inline constexpr int32_t kCmdEnds = 999;    // taken and the statement ends
inline constexpr int32_t kCmdError = 900;   // error: the statement is abandoned

// Examines word I (1-based) of the statement WORDS/DELIMS. G holds the grid
// stack with NSTK grids of NX*NY values. NSKIP (out) is the number of words
// to the left of I that the word used as operands (0, 1 or 2); CMDSTAT (out)
// one of the statuses above. A level or hour given by a word is staged and
// written into FLDSPEC when the call returns (except for 0 and 900).
// Words beyond the spans count as blank.
void FLGSET(std::span<float> g, int32_t nx, int32_t ny, int32_t nstk,
            std::span<const Word> words, std::span<const Delim> delims, int32_t i,
            int32_t& nskip, int32_t& cmdstat);

// FLGSET's own run state back to its start: the level-name table of
// "GRIB\GRIBLEVL.DAT" not yet read, the station-area distance "  30", no
// kept level or layer (tests; a run starts this way).
void reset_flgset_state();

}  // namespace zlv
