// The screen-text words of the command language and the drawing of the
// label store on the window's text rows.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>

#include "common/text.h"

namespace zlv {

// Screen-text actions by their three letters (rows are those of GRFTXT,
// counted from 1 at the top):
//   "TXT" words 2..NW of the statement (each four characters and its
//         delimiter, at most 16) in white on row min(max(NUM, 1), 29) + 1;
//   "LTX" the same text kept as temporary label line max(NUM, 1), which
//         joins the labels of the next picture (LLBPND set);
//   "WRX" every block of the label store drawn: line k of a block on row
//         min(block row + k, 30), at most 80 characters, filler and empty
//         lines skipped;
//   any other ("TRX") the temporary lines moved into the open block of the
//         store, each appended to the line of its item number.
void SCRNTXT(std::string_view ACTION, int32_t NUM, std::span<const Word> WORDS,
             std::span<const Delim> DELIMS, int32_t NW);

}  // namespace zlv
