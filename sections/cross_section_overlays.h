// The overlay sets of a new cross section: the statements that draw its
// standard picture (the vertical coordinate, the position along the line,
// the axis labels) before any statement of the user runs. They come from
// "USER\CROSSSECTION.DAT" (one statement per line) or, without that file,
// from five built-in sets; each one is evaluated level by level into the
// section grid and drawn.
#pragma once

#include <array>
#include <cstdint>
#include <span>

#include "common/grid_stack.h"
#include "common/text.h"
#include "sections/section_drawing.h"
#include "sections/section_words.h"

namespace zlv {

inline constexpr const char* kCrossSectionOverlayFile = "USER\\CROSSSECTION.DAT";

// The level value of each section level for the isentropic (kind 3) and
// height (kind 4) level lists, which "PRES" draws in place of a pressure;
// filled by the set-up with the level list.
std::array<float, 25>& cross_section_level_values();

// What ended the evaluation of the overlay sets.
enum class OverlayEnd {
    Finished,   // both passes ran: the frame line and the background are due
    SetupEnds,  // a word ended the whole set-up early (nothing more is drawn)
};

// The overlay sets are evaluated by the command layer
// (control/section_overlays.h): twice over the sets, each set level by
// level on an empty stack, the words from the last to the first. The steps
// below are the section's part of it.

// The built-in sets used without the overlay file: their number, and set I
// (0-based) put into WORDS, DELIMS; returns the position of its last word.
std::size_t cross_section_built_in_sets();
int32_t load_cross_section_built_in_set(std::size_t i, std::span<Word> words,
                                        std::span<Delim> delims);

// One statement being evaluated (WORDS 1 .. NW of 16; G, NX, NY the grid
// stack): the state its words change, what the chain changes included.
struct CrossOverlayStatement : SectionWordState {
    std::span<Word> words;
    std::span<Delim> delims;
    int32_t nw = 1;
    std::span<float> g;
    int32_t nx = 1, ny = 1;
    int16_t icolor_start = 0;   // ICOLOR at the statement start
    bool reuse = false;         // the last word is "LAST" or "LST" + digit
    bool last_used = false;     // a reuse word took the grids of the last statement
    int32_t last_depth = 0;     // grids at the last level that reached the section grid
    int32_t passes = 0;         // levels that reached the section grid
    Word& word(int32_t j) { return words[std::size_t(j - 1)]; }
    Delim& delim(int32_t j) { return delims[std::size_t(j - 1)]; }
    std::span<float> slot(int32_t s) { return slot_span(g, nx, ny, s); }
    int32_t slots() const { return slot_count(g, nx, ny); }
};

// The start of the statement; false when its first word ends the set-up.
bool begin_cross_overlay_statement(CrossOverlayStatement& s);
// The number of section levels the statement is evaluated at.
int32_t cross_overlay_levels();
// The start of level K: its level value, an empty stack (at level 1 the
// section grid cleared unless the grids are reused, and the run-log line).
void begin_cross_overlay_level(CrossOverlayStatement& s, int32_t k);

// Word J at level K (J from NW down to 1; NSKIP is cleared before the
// first): the separator before it and the section's own words. LWORDS,
// LDELIMS: the command line, for the labels of an inner overlay.
OverlayWord cross_overlay_word(CrossOverlayStatement& s, int32_t j, int32_t k,
                               std::span<const Word> lwords, std::span<const Delim> ldelims);

// The end of level K; MOVED: its words ran to the first without an end,
// and the grids on the stack go into row K of the section grid N. False
// when the statement evaluates no further level (a bottom-axis set takes
// level 1 only).
bool end_cross_overlay_level(CrossOverlayStatement& s, int32_t k, bool moved,
                             const SectionGridSize& n);
// A statement that ended without drawing: the per-statement settings reset.
void end_cross_overlay_statement();
// The statement error end; STATUS 11.
void cross_overlay_error_end(CrossOverlayStatement& s, int32_t& status);
// The draw stage after the levels: the section grid drawn with its labels,
// or the error end when no level reached it. STATUS 0 after a drawing.
void draw_cross_overlay_statement(CrossOverlayStatement& s, std::span<const Word> lwords,
                                  std::span<const Delim> ldelims, const SectionGridSize& n,
                                  int32_t& status);

// Forgets the evaluator's state kept between statements (the grid count
// for "LAST", the saved colour, the interval switch), as at program start.
void reset_cross_section_overlays();

}  // namespace zlv
