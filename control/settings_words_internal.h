// Shared pieces of the settings words (private to the settings_*.cpp files):
// the state of one FLGSET call, FLGSET's run state, and the word groups.
//
// Word numbering: statement words are 1-based as the command language
// counts them (word 1 is the first word of the statement); word(k) and
// delim(k) give blanks for k outside the statement arrays.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "common/text.h"

namespace zlv::settings {

// One FLGSET call.
struct Call {
    std::span<float> g;                 // grid stack
    int32_t nx = 0, ny = 0, nstk = 0;   // grid size and stack depth
    std::span<const Word> words;
    std::span<const Delim> delims;
    int32_t i = 0;                      // index of the word examined (1-based)
    Word cword;                         // word I
    std::array<char, 4> ch{};           // its characters
    std::array<int16_t, 4> kv{};        // and their CHVALS
    Word clvlst;                        // staged level (CLVLST)
    int16_t ifhrst = 0;                 // staged hour (IFHRST)
    int32_t nskip = 0;
    int32_t status = 0;

    Word word(int32_t k) const {
        if (k < 1 || std::size_t(k) > words.size()) return Word::blanks();
        return words[std::size_t(k - 1)];
    }
    Delim delim(int32_t k) const {
        if (k < 1 || std::size_t(k) > delims.size()) return Delim::blanks();
        return delims[std::size_t(k - 1)];
    }
    // The word that took N operands (word I - N) has done so: the statement
    // ends when that word is word 1 and no grid is on the stack, else the
    // operands are skipped.
    void took_operands(int32_t n) {
        if (i - n == 1 && nstk == 0) {
            status = 999;
        } else {
            nskip = n;
            status = 1000;
        }
    }
};

// FLGSET's run state.
struct State {
    bool levels_read = false;         // "GRIB\GRIBLEVL.DAT" has been read (or tried)
    std::vector<Word> grblvn;         // GRBLVN: extra level names (at most 50)
    Word cnsdst = "  30";             // CNSDST: default distance of "ASTN"
    Word kept_level = Word::blanks();                 // "SVLV"
    std::array<Word, 2> kept_layer{Word::blanks(), Word::blanks()};  // "SVLY"
    int32_t list_status = 0;          // status of the last list-file operation
};
State& state();

inline constexpr std::size_t kMaxLevelNames = 50;

// ---- word groups; each returns true when it took the word (status set) ----
// Statement words tested on word 1 at every call: "AREA", "ASTN", a stray
// "AREA", "CNUM", "TINC", "THN" + #, "NS" + two digits, "XLVL"/"THRS".
bool statement_words(Call& c);
// "XLVL" and "THRS" with the list name in word 2.
void user_list_word(Call& c, bool levels);
// The contour interval and limit words ("C060", "CI.5", "G-10", "L500").
bool limit_words(Call& c);
// Label format words: digit + "DGT", "SC"/"DM" + sign + digit, "MOD" + digit.
bool format_words(Call& c);
// Two digits + "KM": shear layer.
bool shear_word(Call& c);
// Digit + "SEC", two digits + "SE"/"SC": a wait.
bool wait_word(Call& c);
// Plot pages and bitmaps ("SAVS", "SAVE", "SAVM", "ENDS", "ENDM", "REST",
// a word followed by ";").
bool page_words(Call& c);
// "CINT": the contour interval asked for at the keyboard.
void interval_prompt(Call& c);
// The prompts of "SLVL", "SLYR", "SFHR"/"FHOR", "SFHS"/"FHRS".
void level_prompt(Call& c);
void layer_prompt(Call& c);
void hour_prompt(Call& c);
void hour_pair_prompt(Call& c);

// True when W names a level: " SFC", a name of the level table, or one of
// the level patterns (" 850", "1000", "I300", "  2M", " 10M", "B030").
bool is_level_word(const Word& w);
// "0000" stands for the surface.
Word surface_alias(Word w);

// First call of the run: reads the level names of "GRIB\GRIBLEVL.DAT".
// False (status 999, message shown) when the call must end there.
bool read_level_names(Call& c);

}  // namespace zlv::settings
