// The statement vocabulary for the section set-ups' own evaluators.
//
// The overlay sets of a new section are statements of the command language,
// evaluated level by level by the set-up itself. The words that concern the
// section grid (the look-back of "LAST", label words, "CONT", the level
// values of isentropic and height lists ...) are the evaluator's own; every
// other word goes down the same chain the interpreter uses: its early
// words, the number operands, the settings words, the grid calculator, its
// late words and finally the field request. That chain lives in the command
// layer above this one, which hands it in at start-up; without it every
// word is taken as a parameter code and fetched with GRDGET.
#pragma once

#include <cstdint>
#include <span>

#include "common/text.h"

namespace zlv {

// What the chain did with one word.
enum class SectionWordResult {
    Done,            // taken: the next word to the left
    LevelFails,      // a fetch failed, too few grids ...: the level moves nothing
    StatementEnds,   // the statement ends without drawing (a listing, a map word alone)
    SetupEnds,       // the settings word ended the whole set-up (FLGSET 999, settings only)
    ErrorEnd,        // the statement error end (FLGSET 900)
};

// The state of a statement that its words change: the evaluators keep it
// per statement and hand it in and out with every word.
struct SectionWordState {
    int32_t nstk = 0;            // grids on the stack
    int32_t nskip = 0;           // words still to skip (out: operands the word took)
    Word cdopt = "MXN ";         // value option word
    Word cvopt = Word::blanks(); // extremes option word
    int32_t lblsw = 1;           // labels on
    int16_t empty_msg = 0;       // message for an empty stack (205 once past the early words)
};

// One word of a statement being evaluated at one time and level.
struct SectionWordCall : SectionWordState {
    std::span<Word> words;       // the statement (16 words), word i is words[i-1]
    std::span<Delim> delims;
    int32_t nw = 0;              // position of the last non-blank word
    int32_t i = 0;               // the word being evaluated
    Word cword;                  // its text (may differ from words[i-1] after a replacement)
    int32_t t = 1, k = 1;        // time and level index
    int32_t ntimes = 1;          // number of times of the pass loop
    std::span<float> g;          // the grid stack
    int32_t nx = 1, ny = 1;
    int16_t icolor_entry = 0;    // ICOLOR at the statement start (restored by FLGSET 999)
};

using SectionWordHook = SectionWordResult (*)(SectionWordCall&);

// The chain of the command layer; an empty hook restores the plain fetch.
void set_section_word_hook(SectionWordHook hook);
// Evaluates the word through the hook (or fetches it as a parameter code).
SectionWordResult section_word(SectionWordCall& c);

// Word I (text CWORD) of the statement WORDS, DELIMS (last word NW) at time T
// of NTIMES and level K, on the grid stack G of NX by NY: STATE goes in and
// comes back as the word left it.
SectionWordResult section_word(SectionWordState& state, std::span<Word> words,
                               std::span<Delim> delims, int32_t nw, int32_t i, const Word& cword,
                               int32_t t, int32_t k, int32_t ntimes, std::span<float> g,
                               int32_t nx, int32_t ny, int16_t icolor_entry);

}  // namespace zlv
