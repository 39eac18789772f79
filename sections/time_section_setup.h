// The time-section set-up: a section at one geographic point whose columns
// are forecast hours and whose rows are levels.
//
// The words (first word of the statement): "TSCT", "TSCH", "TSCI" take the
// point as latitude and longitude from words 2 to 10; "TSTN", "TSTH",
// "TSTI" as a station identifier in word 2; both ask for it when it is
// missing. "TIME" returns to the last definition ("TSCT.INF"), "TIMH" and
// "TIMI" to a station in word 2, without drawing a background. The last
// letter chooses the levels: "H" constant heights, "I" isentropic
// surfaces, otherwise the current level list (all levels after "ALVL").
// Word 2 "9999" cancels the definition.
#pragma once

#include <cstdint>
#include <span>

#include "common/text.h"
#include "sections/time_section_lists.h"

namespace zlv {

// What the set-up is asked with, and where it leaves its results. WORDS,
// DELIMS: the statement (at least 16 each; a defining word leaves the last
// overlay set in them); NWORDS its word count; LWORDS, LDELIMS the command
// line; G the grid stack. Out: NX, NY the grid size in memory; XSNCOL,
// XSNUSE, XSNROW the section grid; NW the last word of the statement left
// to evaluate (0 after the end of a user overlay file). IERR: 1 the
// statement is finished; 2 back to the plan view; otherwise (0, or 11 when
// the last overlay statement failed) the caller evaluates the statement
// arrays in the time section, unless the word was "TIME".
struct TimeSectionRequest {
    std::span<Word> words;
    std::span<Delim> delims;
    int32_t nwords = 0;
    std::span<Word> lwords;
    std::span<Delim> ldelims;
    std::span<float> g;
    int32_t& nx;
    int32_t& ny;
    int32_t& xsncol;
    int32_t& xsnuse;
    int32_t& xsnrow;
    int32_t& nw;
    int32_t& ierr;
};

// What is left to do after the set-up.
enum class TimeSectionBackground {
    None,    // nothing: the set-up is finished
    Due,     // the overlay sets of a new section, then the background finished
    Redrawn, // the same for "TIME" whose saved background did not fit
};

// The set-up. With a background due, the caller evaluates the overlay sets
// (control/section_overlays.h) on the section grid the set-up left in R,
// with IERR as their status and the level values of
// time_section_level_values(), and hands their end to
// finish_time_section_background.
[[nodiscard]] TimeSectionBackground TIMSCTNSETUP(const TimeSectionRequest& r);

// The level values that "PRES" draws on isentropic and height level lists
// of the section last set up.
const LevelValues& time_section_level_values();

// The end of the background after the overlay sets (DRAWN: both passes
// ran): the frame line, the background kept for "TIME", R's NW and IERR.
void finish_time_section_background(const TimeSectionRequest& r, TimeSectionBackground b,
                                    bool drawn);

// The largest number of times a section of NPLVL levels can show: one
// point list entry per time (50) and each half of the section grid
// (1000 values) limit it.
int32_t max_section_times(int32_t nplvl);

// Columns of the section grid for NPLVL levels and N times: max(1.7 x
// NPLVL, N) + 1, cut so that the grid fits one half of XSDAT.
int32_t time_section_columns(int32_t nplvl, int32_t n);

// Forgets the level operator and hour pair kept from the last set-up.
void reset_time_section_setup();

}  // namespace zlv
