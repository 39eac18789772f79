// Command lines: the CMDREC text layout, tokenising and the command history.
//
// A command line is 16 four-character words with a one-character delimiter
// after each. As text (CMDREC, 79 columns) word k sits in columns 5k-4 to
// 5k-1 and its delimiter in column 5k for k = 1..15; word 16 fills columns
// 76 to 79 and the 16th delimiter is not part of the text.
//
// WORDS/DELIMS are spans so that the same routines serve the 16-word line
// (CMDLIN/DLMLIN) and the 150-word statement buffer (CMDGRP/DLMGRP).
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <string_view>

#include "common/text.h"

namespace zlv {

inline constexpr int kUnitHistory = 31;       // "CMDS.LST" (opened briefly)
inline constexpr int kUnitHistoryCopy = 32;   // "CMDS.CPY" (opened briefly)
inline constexpr std::string_view kHistoryFile = "CMDS.LST";
inline constexpr std::string_view kHistoryCopyFile = "CMDS.CPY";
inline constexpr std::size_t kCmdRecLength = 79;  // columns of one CMDREC line

// The 79-column CMDREC text of a line (words 1..16, delimiters 1..15).
// Missing words or delimiters (short spans) and NUL characters are blanks.
std::string cmdrec_text(std::span<const Word> words, std::span<const Delim> delims);

// Splits a typed or macro text into words 1..16 and delimiters 1..16 by the
// CMDREC columns: anything after column 79 is ignored, a short text is
// blank-padded, delimiter 16 is blank. Entries beyond 16 are left alone.
void parse_cmdrec(std::string_view text, std::span<Word> words, std::span<Delim> delims);

// Upper-cases the words and delimiters of a line unless its first word
// begins with "TXT" or "LTX" (free text; then only that word).
void upper_case_line(std::span<Word> words, std::span<Delim> delims);

// The statements of a line (separated by "&"), from the last to the first:
// each is copied into GROUP/GDELIMS (cleared first) and handed to RUN with
// its word count; the walk ends when RUN answers false.
void for_each_statement(std::span<const Word> words, std::span<const Delim> delims,
                        std::span<Word> group, std::span<Delim> gdelims,
                        const std::function<bool(int32_t)>& run);

// True for the words that end the run as a line's first word ("X", "E",
// "S", "Q" in either column, "END", "EXIT", "QUIT", "STOP").
bool is_exit_word(const Word& w);

// Sets WORDS(1..N) to four blanks and DELIMS(1..N) to a blank.
void CLRCMD(std::span<Word> words, std::span<Delim> delims, int32_t n);

// Re-cuts the typed line WIN/DIN of N (16) words into right-justified
// words and placed delimiters in WOUT/DOUT. Input and output may be the
// same storage.
void CHSTRP(std::span<const Word> win, std::span<const Delim> din, std::span<Word> wout,
            std::span<Delim> dout, int32_t n);
// Whether the last CHSTRP dropped words because the line's words needed
// more than its 16 groups.
bool CHSTRP_dropped_words();

// A line left untokenised for its first word (the area and section words
// keep their columns) ends where its statement ends, at the first "&"
// after that word: the statement keeps its columns and gets "&" as the
// delimiter of its last group; the statements after it are tokenised
// (CHSTRP) into the groups that follow, and words beyond the 16 of the
// line are dropped. False, and the line unchanged, without such an "&".
bool cut_after_untokenised_statement(std::span<Word> words, std::span<Delim> delims);

// History handling for one line: listing ("CMDS", "LCMD"), repeat ("RPT"
// + label), show ("CMD" + label) or recording the line in "CMDS.LST".
// NLINES is the number of lines the pass runs (1 for a typed line).
// IER = 0: execute WORDS/DELIMS; IER = 1: a listing or a line was shown.
void LSTCMD(std::span<Word> words, std::span<Delim> delims, int32_t nlines, int32_t& ier);

}  // namespace zlv
