// The overlay sets of a new cross section: the statements that draw its
// standard picture (the vertical coordinate, the position along the line,
// the axis labels) before any statement of the user runs. They come from
// "USER\CROSSSECTION.DAT" (one statement per line) or, without that file,
// from five built-in sets; the set-up evaluates each one itself, level by
// level, into the section grid and draws it.
#pragma once

#include <array>
#include <cstdint>
#include <span>

#include "common/text.h"
#include "sections/section_drawing.h"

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

// Evaluates the overlay sets twice. WORDS, DELIMS (16 each) and NW receive
// each set in turn (the last one stays); LWORDS, LDELIMS: the command line,
// for the labels; G, NX, NY: the grid stack; N: the section grid. STATUS is
// that of the last statement (0, or 11 after a statement error end).
OverlayEnd evaluate_cross_section_overlays(std::span<Word> words, std::span<Delim> delims,
                                           int32_t& nw, std::span<const Word> lwords,
                                           std::span<const Delim> ldelims, std::span<float> g,
                                           int32_t nx, int32_t ny, const SectionGridSize& n,
                                           int32_t& status);

// Forgets the evaluator's state kept between statements (the grid count
// for "LAST", the saved colour, the interval switch), as at program start.
void reset_cross_section_overlays();

}  // namespace zlv
