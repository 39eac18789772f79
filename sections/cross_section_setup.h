// The cross-section set-up: the statement words "XSCT", "XSCH", "XSCI"
// (ends by latitude and longitude), "XSTN", "XSTH", "XSTI" (ends by two
// station identifiers) and "CROS", "CRSH", "CRSI" (back to the last
// section) turn the program into cross-section mode. The last letter gives
// the vertical coordinate: "H" constant heights, "I" isentropic surfaces,
// anything else pressure levels.
#pragma once

#include <cstdint>
#include <span>

#include "common/text.h"

namespace zlv {

// What the set-up is asked with, and where it leaves its results. WORDS,
// DELIMS: the statement (16 words; the overlay sets overwrite them,
// leaving the last set); NWORDS its word count; LWORDS, LDELIMS the
// command line (labels); G the grid stack; NX, NY (out) the grid size in
// memory; the six section-grid numbers (out); NW (out) the position of the
// last word of what WORDS holds on return; IERR (out):
//   1  the section is set up and nothing else is drawn ("CROS", "CRSH", "CRSI")
//   2  back to the plan view (a refused or cancelled definition)
//   else the status of the last overlay statement (0, or 11 after a failed
//        one), or 0 after an early end.
struct CrossSectionRequest {
    std::span<Word> words;
    std::span<Delim> delims;
    int32_t nwords = 0;
    std::span<const Word> lwords;
    std::span<const Delim> ldelims;
    std::span<float> g;
    int32_t& nx;
    int32_t& ny;
    int32_t& xsnpt;
    int32_t& xsnuse;
    int32_t& xsncol;
    int32_t& xspt1;
    int32_t& xspt2;
    int32_t& xsnrow;
    int32_t& nw;
    int32_t& ierr;
};

// What is left to do after the set-up.
enum class SectionBackground {
    None,  // nothing: the set-up is finished
    Due,   // the overlay sets are to be evaluated, then the background finished
};

// The set-up. With the background due, the caller evaluates the overlay
// sets (control/section_overlays.h) on the section grid the set-up left in
// R and hands their end to finish_cross_section_background.
[[nodiscard]] SectionBackground CRSSCTNSETUP(const CrossSectionRequest& r);

// The end of the background after the overlay sets (DRAWN: both passes
// ran, with STATUS that of the last statement): the frame line, the
// background kept for "CROS", and R's NW and IERR as the set-up leaves them.
void finish_cross_section_background(const CrossSectionRequest& r, bool drawn, int32_t status);

// The layout of the section points between two ends given in window grid
// units (x1, y1, x2, y2): the points along the line into XSPTX, XSPTY, the
// section-grid numbers and the length XSLEN (in grid units times the mesh
// length XMESH, kilometres); XSEND receives the ends, the second one moved
// to the last point. IXNARW 1: a fixed 17 intervals.
struct SectionLayout {
    int32_t xsnpt = 0, xsnuse = 0, xsncol = 0, xsnrow = 0;
    float xslen = 0.0f;
};
SectionLayout lay_out_section_points(float x1, float y1, float x2, float y2, int32_t nplvl,
                                     int16_t ixnarw, float xmesh);

// Back in the plan view: the statistics line switch as it was before the
// first cross-section set-up since the last return (nothing when none ran).
void restore_plan_view_statistics();

// Forgets the set-up's working ends and saved level operator (tests).
void reset_cross_section_setup();

}  // namespace zlv
