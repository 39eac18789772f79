// Stand-ins for what the interpreter hands to parts not built yet: help,
// page options, the map cache, the section set-ups, screen text, the
// section drawing, the label composition, the section interpolation. The
// pen line of the tail is drawn for real.
//
// Each stand-in writes a run-log line naming what is missing (" ... NOT
// BUILT YET") and does nothing the caller could take for the real work:
// no grid is changed, nothing is drawn. Where the interpreter's path has a
// status for a refusal, the stand-in gives it (a section set-up refuses, so
// the statement returns to the plan view); first-word actions that are not
// built leave status 11, so the command loop drops the rest of the line.
#include <string>

#include "common/blocks.h"
#include "control/console/console.h"
#include "control/interpreter.h"
#include "control/interpreter_internal.h"
#include "control/runlog.h"
#include "plot/colours.h"
#include "plot/pen.h"
#include "plot/plot_page.h"

namespace zlv {

void seam_not_built(std::string_view what) {
    std::string line = " ";
    line += what;
    line += " NOT BUILT YET";
    runlog(line);
}

void seam_help(const Word& first, const Word& second, Statement& s) {
    if (second.blank()) {
        seam_not_built(first.trimmed() + ": HELP MENU (HELP) AND FIELD LISTING");
    } else {
        seam_not_built(first.trimmed() + " " + second.trimmed() + ": HELP TEXTS (" +
                       (first == "HELP" ? "HLPC" : "HLPX") + ")");
    }
    s.ierr = 11;
}

void seam_popt(Statement& s) {
    seam_not_built("POPT: PAGE-SAVE OPTION (SETPOPT)");
    s.ierr = 11;
}

void seam_lstsvg(Statement& s) {
    seam_not_built("LSVG: LIST OF SAVED PAGES (LSTSVG)");
    s.ierr = 11;
}

void seam_lsdmap(Statement& s) {
    seam_not_built("SVMP: MAP CACHE (LSDMAP)");
    s.ierr = 11;
}

void seam_crssctnsetup(Statement& s, int32_t& ierr) {
    seam_not_built(s.first().trimmed() + ": CROSS SECTIONS (CRSSCTNSETUP)");
    WTZLVLN(0, " CROSS SECTIONS NOT BUILT YET");
    ierr = 2;  // no section defined: back to the plan view
}

void seam_timsctnsetup(Statement& s, int32_t& ierr) {
    seam_not_built(s.first().trimmed() + ": TIME SECTIONS (TIMSCTNSETUP)");
    WTZLVLN(0, " TIME SECTIONS NOT BUILT YET");
    ierr = 2;
}

void seam_scrntxt(std::string_view code, int32_t number, Statement& s) {
    seam_not_built(std::string(code) + " " + std::to_string(number) +
                   ": SCREEN TEXT (SCRNTXT)");
    s.ierr = 11;
}

void seam_section_drawing(Statement&) { seam_not_built("SECTION DRAWING (DOQCON, VECTOR)"); }

void seam_wrtlbl(Statement&, float, float, float, float) {
    seam_not_built("LABEL COMPOSITION (WRTLBL)");
}

void seam_xscout(Statement&) { seam_not_built("SECTION INTERPOLATION (XSCOUT)"); }

void seam_clblflg() { seam_not_built("LABEL FLAGS (CLBLFLG)"); }

void seam_tail_pen() {
    // The pen line along the bottom edge of the window, from its left to its
    // right edge in colour 0, ends every statement.
    PLOT(0.0f, 0.0f, kPenMove);
    SETCOLR(0);
    PLOT(1.0f, 0.0f, kPenDraw);
}

}  // namespace zlv
