// Pieces the overlay evaluators of the cross sections and the time sections
// share: the overlay file and the built-in sets put into the statement
// arrays, the run-log record of a statement, the reuse word "LST" + digit,
// and the ends of a statement (the settings reset, the error end).
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "common/text.h"

namespace zlv {

inline constexpr int32_t kOverlayWords = 16;      // words of one statement (CMDREC)
inline constexpr int32_t kOverlayFailed = 11;     // status after a statement error end

// The lines of the overlay file FILE, read whole before any of them is
// evaluated: its unit is the one the drawing and area routines open for
// their own short files while a statement runs. A read error other than
// the end of the file keeps the line as far as it was read and ends there.
// False when the file cannot be opened.
bool read_overlay_lines(const char* file, std::vector<std::string>& lines);

// One line of the overlay file into the statement arrays: 16 words in fixed
// columns, each of the first 15 followed by its delimiter. Returns the
// position of the last non-blank word, 0 for a line without any.
int32_t split_overlay_line(std::string_view line, std::span<Word> words, std::span<Delim> delims);

// A built-in set into the statement arrays, its last word followed by "&".
// Returns the position of its last word.
int32_t load_built_in_set(std::span<const char* const> set, std::span<Word> words,
                          std::span<Delim> delims);

// The start of a statement (words 1 .. NW): the layer and time operators
// and the stack labels cleared, COLOUR_ENTRY the colour number at the
// start; a first word "OLAY" makes the last delimiter "&", and without a
// final "&" the colours start again at 0. A first word "SLIN" sets the
// single-contour mode (the value in word 2) and ends the whole set-up:
// false then.
bool begin_overlay_statement(std::span<Word> words, std::span<Delim> delims, int32_t nw,
                             int16_t& colour_entry);

// " WRITE COMMAND SET" and the statement (after one blank, each word
// followed by its delimiter) to the run log.
void log_overlay_statement(std::span<const Word> words, std::span<const Delim> delims);

// "LST" followed by a digit 1 to 9: the grids of the last statement reused.
bool is_lst_digit(const Word& w);

// The reuse words in a section: "LST" + digit shows message 331 the first
// time in the run, unless a "LAST" came before it.
void note_reuse_word(const Word& w);
// Message 331 due again, as at program start.
void reset_reuse_note();

// The per-statement settings back to their defaults at the end of a
// statement; KEEP_INTERVAL: "CISV" is in force.
void end_overlay_statement(bool keep_interval);

// The statement error end: the pending message PENDING (0: none), status
// 11, the label state reset, the colour taken back for a statement that
// ended in "&" (LAST_DELIM), then the settings reset.
void overlay_error_end(int16_t pending, const Delim& last_delim, bool keep_interval,
                       int32_t& status);

}  // namespace zlv
