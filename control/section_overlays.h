// The overlay sets of a new cross or time section evaluated by the command
// layer: the statements, levels (and times) and words are driven here; the
// words that concern the section grid, the move of each level into it and
// the drawing are the section evaluators' (sections/cross_section_overlays.h,
// sections/time_section_overlays.h); every other word goes down CHAIN, the
// interpreter's word chain (a stand-in in tests).
#pragma once

#include <cstdint>
#include <span>

#include "common/text.h"
#include "control/section_word_chain.h"
#include "sections/cross_section_overlays.h"
#include "sections/cross_section_setup.h"
#include "sections/time_section_overlays.h"
#include "sections/time_section_setup.h"

namespace zlv {

// A cross-section statement's set-up with the standard picture of a new
// section: CRSSCTNSETUP, the overlay sets when they are due, and the end of
// the background; R as CRSSCTNSETUP leaves it.
void set_up_cross_section(const CrossSectionRequest& r);
// The same for a time-section statement (TIMSCTNSETUP).
void set_up_time_section(const TimeSectionRequest& r);

// Evaluates the cross-section overlay sets twice. WORDS, DELIMS (16 each)
// and NW receive each set in turn (the last one stays); LWORDS, LDELIMS:
// the command line, for the labels; G, NX, NY: the grid stack; N: the
// section grid. STATUS is that of the last statement (0, or 11 after a
// statement error end).
OverlayEnd evaluate_cross_section_overlays(std::span<Word> words, std::span<Delim> delims,
                                           int32_t& nw, std::span<const Word> lwords,
                                           std::span<const Delim> ldelims, std::span<float> g,
                                           int32_t nx, int32_t ny, const SectionGridSize& n,
                                           int32_t& status,
                                           SectionWordChain chain = section_word_chain);

// Evaluates the time-section overlay sets twice. WORDS, DELIMS (16 each)
// and NW receive each set in turn; the last one stays, with NW 0 after the
// end of the user file (so that the caller evaluates no word of it again).
// G, NX, NY: the grid stack; N: the section grid; VALUES: the level values
// that "PRES" draws on isentropic and height level lists. STATUS: that of
// the last statement (0, or 11 after a statement error end). True when both
// passes ran (the frame line and the background save are due), false when
// a word ended the set-up early.
bool evaluate_time_section_overlays(std::span<Word> words, std::span<Delim> delims,
                                    int32_t& nw, std::span<float> g, int32_t nx, int32_t ny,
                                    const SectionGridSize& n, const LevelValues& values,
                                    int32_t& status, SectionWordChain chain = section_word_chain);

}  // namespace zlv
