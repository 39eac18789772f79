// Aliases: four-character words that stand for up to fifteen words with
// their delimiters, defined in "DATA\ALIAS.DAT" and "USER\ALIAS.USR" and
// replaced in a statement before the grid-file words and the interpreter
// see it, again inside what an expansion inserted.
//
// A definition line: columns 1-4 the name (compared as a whole word, so a
// name for a tokenised short word is right-justified), column 5 one spare
// character, columns 6-80 fifteen groups of a word (4) and its delimiter
// (1). The expansion ends before its first group that is all blank.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "common/text.h"

namespace zlv {

inline constexpr int kAliasWords = 15;        // expansion words of one definition
inline constexpr int kAliasDepth = 10;        // expansions nested inside one another
inline constexpr int kAliasFileLines = 10000; // lines read from each file
inline constexpr std::size_t kAliasLineColumns = 80;

inline constexpr std::string_view kAliasDataFile = "DATA\\ALIAS.DAT";
inline constexpr std::string_view kAliasUserFile = "USER\\ALIAS.USR";

struct AliasDef {
    Word name;
    char spare = ' ';                         // column 5, kept and not used
    std::array<Word, kAliasWords> words{};
    std::array<Delim, kAliasWords> delims{};
    int count = 0;                            // expansion words
    bool overlong = false;                    // text beyond column 80: refused
    std::string file;                         // where it was defined, for messages
    int line = 0;
};

// The definition on one line of FILE (line number LINE).
AliasDef parse_alias_line(std::string_view text, std::string_view file, int line);

// Both files' definitions in lookup order, the data file first; without the
// data file there are none. Lines with a blank name define nothing.
std::vector<AliasDef> read_alias_table();

// Expands the aliases of TABLE in the statement WORDS/DELIMS of NIN words
// with room for MAXW; NOUT the words after expansion.
void expand_aliases(std::span<const AliasDef> table, std::span<Word> words,
                    std::span<Delim> delims, int32_t maxw, int32_t nin, int32_t& nout);

// Reads both files afresh (a change takes effect with the next statement)
// and expands the statement.
void ALIAS(std::span<Word> words, std::span<Delim> delims, int32_t maxw, int32_t nin,
           int32_t& nout);

// Forgets which file faults were already noted in the run log.
void reset_alias_state();

}  // namespace zlv
