// The grid dump file "GRIDS.OUT" (unit 299, text, lines ending in CR LF),
// written for the word "DUMP" and by the section set-ups. Each call appends
// one dump: the field request, the run date with the statement, the grid
// size with the names, the values seven to a line in 11 columns (0.12345E+03,
// -.12345E+03), and " ----END GRID----". The first call of a run starts
// the file afresh; the unit stays open for the run.
#pragma once

#include <cstdint>
#include <span>
#include <string>

#include "common/text.h"

namespace zlv {

inline constexpr int kUnitGridDump = 299;
inline constexpr const char* kGridDumpFile = "GRIDS.OUT";

// G: the grid of NX by NY values. WORDS, DELIMS: the statement, NWORDS its
// length; K: the position (1-based) of the dump word, so that the grid's
// name is WORDS(K+1) (four blanks when the dump word is the last).
void FILDMP(std::span<const float> G, int32_t NX, int32_t NY, std::span<const Word> WORDS,
            std::span<const Delim> DELIMS, int32_t NWORDS, int32_t K);

// One value as the dump writes it: 11 columns, five significant digits.
std::string dump_value(float v);

// Forgets that the dump file was opened in this run (the next call starts
// it afresh), as at program start.
void reset_grid_dump();

}  // namespace zlv
