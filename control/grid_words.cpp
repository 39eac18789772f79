#include "control/grid_words.h"

#include <string>

#include "common/blocks.h"
#include "control/map_word.h"
#include "fields/display_state.h"
#include "gridfile/field_listing.h"
#include "gridfile/grid_open.h"
#include "gridfile/level_hour_lists.h"
#include "menus/status_line.h"
#include "platform/listio.h"
#include "plot/open_display.h"
#include "support/messages.h"
#include "support/refused_statements.h"
#include "support/runlog.h"

namespace zlv {

void FINDIT(std::span<Word> words, std::span<Delim> delims, int32_t n, std::span<float> g,
            int32_t& nx, int32_t& ny, int32_t& ier) {
    trace("FINDIT", "start");
    ier = 0;
    if (words[0] == "OPEN") {
        CMDOPEN(g, nx, ny, ier);
        if (ier == 99) {
            // A section on the screen is redrawn from the new file.
            for (int32_t i = 0; i < n; ++i) {
                words[std::size_t(i)] = Word::blanks();
                delims[std::size_t(i)] = Delim::blanks();
            }
            if (SECTN.NTIMES > 1) {
                words[0] = "TIME";
                ier = -1;
            } else if (SECTN.NLEV > 1) {
                words[0] = "CROS";
                ier = -1;
            }
        }
    } else if (words[0] == "BSMP") {
        BSMP_WORD(ier);
        ier = 0;
    } else {
        ier = -1;
    }
    trace("FINDIT", "end");
}

void CMDOPEN(std::span<float> g, int32_t& nx, int32_t& ny, int32_t& ier) {
    trace("CMDOPEN", "start");
    // A file on another grid is refused while a section is shown.
    const OpenDisplay display = GRDOPN(true, nx, ny, g, ier, SECTN.NLEV != 1 || SECTN.NTIMES != 1);
    XSCOM.GRDCHG = display == OpenDisplay::GridChanged;
    set_up_open_display(display, ier);
    if (ier == -99 || (ier >= 1 && ier <= 9998)) {
        // A batch run that could not open its file ends failed, the
        // refusal named in the run log.
        if (DIAGSET.LAUTO) {
            const GridOpenRefusal& r = grid_open_refusal();
            const std::string name = r.name.empty() ? DIAGSET.AUTOFILE.trimmed() : r.name;
            note_refused_statement("OPEN " + name,
                                   r.why.empty() ? "NOT OPENED (STATUS " + std::to_string(ier) + ")" : r.why);
        }
        // Shown for 3 seconds, but at once in automatic mode (nobody watches).
        if (!MODEFLG.MENUON) WTZLVMSG(122, io::fmt_i(ier, 3), 0, DIAGSET.LAUTO ? 0 : 1);
        trace("CMDOPEN", "end");
        return;
    }
    std::string line = " LVL,BTM,TOP,IFHR,HR1,HR2,LYR?,TIM?=";
    line += RUNSET.CLVL0.str() + " " + RUNSET.CLVL10.str() + " " + RUNSET.CLVL20.str() + " ";
    line += io::fmt_i(RUNSET.IFHR0, 3) + io::fmt_i(RUNSET.IFHR10, 3) +
            io::fmt_i(RUNSET.IFHR20, 3) + io::fmt_i(FLDSPEC.LVLOP, 3) +
            io::fmt_i(FLDSPEC.TIMOP, 3);
    runlog(line);
    if (ier == 9999) return;
    ier = 0;
    if (MODEFLG.MENUON) WTSPECLN();
    // Automatic mode skips the listing but still writes the level and hour
    // lists: the constant-height, wet-bulb-zero and isentropic fields read
    // them.
    if (!DIAGSET.LAUTO) {
        MGRDLST(g, ier);
    } else {
        char st = '0';
        SAVLVTM(st);
        if (st == '1') ier = 1;
    }
    trace("CMDOPEN", "end");
}

void CMDFNAM(const Word& name, Text<15>& path) {
    std::string p = "MACROS\\";
    std::string_view v = name.view();
    std::size_t a = v.find_first_not_of(" \0", 0, 2);
    std::size_t b = v.find_last_not_of(" \0", std::string_view::npos, 2);
    if (a != std::string_view::npos) p += v.substr(a, b - a + 1);
    p += ".CMD";
    path = p;
}

}  // namespace zlv
