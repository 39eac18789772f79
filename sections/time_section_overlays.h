// The overlay sets of a new time section: the statements that draw its
// standard picture (pressure or level-value contours, the level labels on
// the left axis, the hours on the bottom axis and lines at the hours)
// before any statement of the user runs. They come from
// "USER\TIMESECTION.DAT" (one statement per line) or, without that file,
// from four built-in sets; the set-up evaluates each one itself, time by
// time and level by level, into the section grid and draws it.
//
// Notation: time index IT = 1 .. NTIM (TIM(1) the latest hour, drawn in the
// leftmost column: IT is also the section point of XSCOUT), level index
// K = 1 .. NLEV (row K + 1 of the section grid).
#pragma once

#include <cstdint>
#include <span>

#include "common/text.h"
#include "sections/section_drawing.h"
#include "sections/time_section_lists.h"

namespace zlv {

inline constexpr const char* kTimeSectionOverlayFile = "USER\\TIMESECTION.DAT";

// Evaluates the overlay sets twice. WORDS, DELIMS (16 each) and NW receive
// each set in turn; the last one stays, with NW 0 after the end of the user
// file (so that the caller evaluates no word of it again). LWORDS, LDELIMS:
// the command line; G, NX, NY: the grid stack; N: the section grid; VALUES:
// the level values that "PRES" draws on isentropic and height level lists.
// STATUS: that of the last statement (0, or 11 after a statement error
// end). True when both passes ran (the frame line and the background save
// are due), false when a word ended the set-up early.
bool evaluate_time_section_overlays(std::span<Word> words, std::span<Delim> delims,
                                    int32_t& nw, std::span<const Word> lwords,
                                    std::span<const Delim> ldelims, std::span<float> g,
                                    int32_t nx, int32_t ny, const SectionGridSize& n,
                                    const LevelValues& values, int32_t& status);

// Forgets the state kept between statements (the grid count for "LAST",
// the saved colour, the interval switch), as at program start.
void reset_time_section_overlays();

}  // namespace zlv
