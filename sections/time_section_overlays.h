// The overlay sets of a new time section: the statements that draw its
// standard picture (pressure or level-value contours, the level labels on
// the left axis, the hours on the bottom axis and lines at the hours)
// before any statement of the user runs. They come from
// "USER\TIMESECTION.DAT" (one statement per line) or, without that file,
// from four built-in sets; each one is evaluated time by time and level by
// level into the section grid and drawn.
//
// Notation: time index IT = 1 .. NTIM (TIM(1) the latest hour, drawn in the
// leftmost column: IT is also the section point of XSCOUT), level index
// K = 1 .. NLEV (row K + 1 of the section grid).
#pragma once

#include <cstdint>
#include <span>

#include "common/grid_stack.h"
#include "common/text.h"
#include "sections/section_drawing.h"
#include "sections/section_words.h"
#include "sections/time_section_lists.h"

namespace zlv {

inline constexpr const char* kTimeSectionOverlayFile = "USER\\TIMESECTION.DAT";

// The overlay sets are evaluated by the command layer
// (control/section_overlays.h): twice over the sets, each set time by time
// and level by level, the words from the last to the first. The steps
// below are the section's part of it.

// The built-in sets used without the overlay file: their number, and set I
// (0-based) put into WORDS, DELIMS; returns the position of its last word.
std::size_t time_section_built_in_sets();
int32_t load_time_section_built_in_set(std::size_t i, std::span<Word> words,
                                       std::span<Delim> delims);

// One statement being evaluated (WORDS 1 .. NW of 16; G, NX, NY the grid
// stack; N the section grid; VALUES the level values that "PRES" draws on
// isentropic and height level lists).
struct TimeOverlayStatement {
    std::span<Word> words;
    std::span<Delim> delims;
    int32_t nw = 0;
    std::span<float> g;
    int32_t nx = 1, ny = 1;
    const SectionGridSize& n;
    const LevelValues& values;

    SectionWordState st;          // stack depth, skip count, options, pending message
    int16_t colour_entry = 0;     // ICOLOR at the statement start
    bool reused = false;          // "LAST" or "LST" + digit took the grids
    int32_t it = 1, k = 1;        // time and level index
    int32_t ntim = 1;             // times of the statement
    int32_t nlev = 1;             // levels of the statement
    int32_t point = 1;            // section point of time IT
    Word w1 = Word::blanks();     // the first word
    bool reuse = false;           // the last word is "LAST" or "LST" + digit
    int32_t moved = 0;            // levels that reached the section grid
    int32_t depth = 0;            // grids at the last such level

    Word& word(int32_t j) { return words[std::size_t(j - 1)]; }
    Delim& delim(int32_t j) { return delims[std::size_t(j - 1)]; }
    bool room(int32_t more) const {
        return st.nstk + more <= kStackLabels && !slot_span(g, nx, ny, st.nstk + more).empty();
    }
    std::span<float> slot(int32_t s) { return slot_span(g, nx, ny, s); }
};

// The start of the statement (its times NTIM and levels NLEV); false when
// its first word ends the set-up.
bool begin_time_overlay_statement(TimeOverlayStatement& e);
// The start of time IT: its hour.
void begin_time_overlay_column(TimeOverlayStatement& e, int32_t it);
// The start of level K at that time: its level, an empty stack (at the
// first time and level the section grid cleared unless the grids are
// reused, and the run-log line).
void begin_time_overlay_level(TimeOverlayStatement& e, int32_t k);
// Word J (J from NW down to 1): the separator before it and the section's
// own words.
OverlayWord time_overlay_word(TimeOverlayStatement& e, int32_t j);

// Around a word the chain evaluates: "TWND" takes the fixed 1000-500 hPa
// layer, which is given back afterwards; the stack depth is kept within
// the stack.
struct TimeChainLayer {
    bool fixed = false;
    Word clvl1, clvl2;
    int16_t lvlop = 0;
};
TimeChainLayer begin_time_chain_word(const Word& w);
OverlayWord end_time_chain_word(TimeOverlayStatement& e, const TimeChainLayer& kept,
                                SectionWordResult r);

// The end of a level evaluated without an end of the statement (STATUS 0);
// MOVED: its words ran to the first, and the grids on the stack go into
// the section grid. False when no further level of this time is evaluated
// (a bottom-axis set).
bool end_time_overlay_level(TimeOverlayStatement& e, bool moved, int32_t& status);
// False when no further time is evaluated (a left-axis set).
bool end_time_overlay_column(const TimeOverlayStatement& e);
// A statement that ended without drawing: the per-statement settings reset.
void end_time_overlay_statement();
// The statement error end; STATUS 11.
void time_overlay_error_end(TimeOverlayStatement& e, int32_t& status);
// The draw stage after the times and levels, or the error end when no
// level reached the section grid.
void draw_time_overlay_statement(TimeOverlayStatement& e, int32_t& status);

// Forgets the state kept between statements (the grid count for "LAST",
// the saved colour, the interval switch), as at program start.
void reset_time_section_overlays();

}  // namespace zlv
