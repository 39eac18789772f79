// The grid-stack calculator: one four-character word on the grid stack.
#pragma once

#include <cstdint>
#include <span>

#include "common/grid_stack.h"
#include "common/text.h"

namespace zlv {

// Results of GCMDS.
inline constexpr int32_t kCalcDone = 1000;     // the word was executed
inline constexpr int32_t kCalcListing = 998;   // a listing was shown
inline constexpr int32_t kCalcTooFew = 1900;   // too few grids, no statistic, or no room
inline constexpr int32_t kCalcNotMine = 0;     // not a calculator word

// Executes the word CMD on the stack G (slot k of NX*NY values starting at
// (k-1)*NX*NY, NSTK grids on it). IER as above. A word that needs more grids
// than the stack holds, or that would push the stack past its 20 named
// slots or past the end of G (with the scratch slots it uses), changes
// nothing, writes a line to the console and the run log, and gives 1900.
// The words that name slots name them in NAMES.
void GCMDS(std::span<float> g, int32_t nx, int32_t ny, int32_t& nstk, const Word& cmd, int32_t& ier,
           StackNames names);

}  // namespace zlv
