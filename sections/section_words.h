// The statement vocabulary shared by the section set-ups' overlay sets and
// the command layer that evaluates them.
//
// The overlay sets of a new section are statements of the command language,
// evaluated level by level. The command layer drives the levels and the
// words (control/section_overlays.h): the words that concern the section
// grid (the look-back of "LAST", label words, "CONT", the level values of
// isentropic and height lists ...) are taken by the section evaluators of
// this layer; every other word goes down the interpreter's chain: its early
// words, the number operands, the settings words, the grid calculator, its
// late words and finally the field request.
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
// per statement and the chain changes it with every word.
struct SectionWordState {
    int32_t nstk = 0;            // grids on the stack
    int32_t nskip = 0;           // words still to skip (out: operands the word took)
    Word cdopt = "MXN ";         // value option word
    Word cvopt = Word::blanks(); // extremes option word
    int32_t lblsw = 1;           // labels on
    int16_t empty_msg = 0;       // message for an empty stack (205 once past the early words)
};

// One word of a statement being evaluated at one time and level: the
// request to the chain, which changes ST.
struct SectionWordCall {
    SectionWordState& st;        // the statement's state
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

// What a section evaluator made of one word of an overlay statement.
enum class OverlayWord {
    Next,           // taken or skipped: the next word to the left
    Chain,          // not the section's: the interpreter's chain evaluates it
    LevelFails,     // the level moves nothing
    StatementEnds,  // the statement ends without drawing
    SetupEnds,      // the whole set-up ends
    ErrorEnd,       // the statement error end
};

// The chain's result as the section evaluators read it.
constexpr OverlayWord overlay_word_of(SectionWordResult r) {
    switch (r) {
    case SectionWordResult::Done: return OverlayWord::Next;
    case SectionWordResult::LevelFails: return OverlayWord::LevelFails;
    case SectionWordResult::StatementEnds: return OverlayWord::StatementEnds;
    case SectionWordResult::SetupEnds: return OverlayWord::SetupEnds;
    case SectionWordResult::ErrorEnd: return OverlayWord::ErrorEnd;
    }
    return OverlayWord::LevelFails;
}

// The chain the command layer evaluates a word with (a stand-in in tests).
using SectionWordChain = SectionWordResult (*)(const SectionWordCall&);

}  // namespace zlv
