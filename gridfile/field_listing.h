// The field listing of the open grid file.
#pragma once

#include <cstdint>
#include <span>

#include "common/text.h"

namespace zlv {

// Lists the fields of the active file at the hour of the current picture
// (IFHRP): on the screen page by page, or while the menu screen is shown
// into "TEMP.DAT" for the paged viewer; always into the run log. Then
// rewrites the two lists (SAVLVTM). NAMES/LEVELS receive the (parameter,
// level) pairs, at most NMAX; LVLS and PRMS are work arrays of NLIM codes
// for the file's level and parameter lists; WORK a 2-byte work array for
// the hour list and one pointer record. IER 0 done, 1 the lists could not
// be written, 999 "TEMP.DAT" could not be opened.
void MGRDLST(std::span<Word> names, std::span<Word> levels, int32_t nmax,
             std::span<Word> lvls, std::span<Word> prms, int32_t nlim,
             std::span<int16_t> work, int32_t& ier);

// The command loop's call: the grid stack's slices G(1), G(1501), 1500,
// G(3001), G(3201), 200, G(3401); the pairs are left there as 4-byte codes.
void MGRDLST(std::span<float> g, int32_t& ier);

}  // namespace zlv
