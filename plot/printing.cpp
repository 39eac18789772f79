// Printing the window and stored plot pages; see printing.h.
//
// Blocks: PRTSET (PRTTYP, PAGFUL, POPTC, POPTL, CPRTPG), PAGEON (LPAGE),
// SCRNGEO (IWIDTH, IHEIGT), ALIASU (IUALS, IUALR, LALNEW).
#include "plot/printing.h"

#include <array>
#include <string>

#include "common/blocks.h"
#include "common/blocks_plot.h"
#include "platform/paths.h"
#include "platform/units.h"
#include "platform/window.h"
#include "plot/bitmaps.h"
#include "plot/colours.h"
#include "plot/labels.h"
#include "plot/page_replay.h"
#include "plot/pen.h"
#include "plot/plot_page.h"
#include "plot/print_job.h"
#include "support/console.h"
#include "support/lost_writes.h"
#include "support/messages.h"
#include "support/refused_statements.h"
#include "support/runlog.h"
#include "support/settings_file.h"

namespace zlv {

namespace {

constexpr int16_t kUnitPageProbe = 661;  // a page file opened to see that it exists
constexpr std::size_t kCommandLength = 90;

// Page names compare without their surrounding blanks: a name typed at a
// prompt is left-justified, one from a command word right-justified.
bool same_page(std::string_view a, std::string_view b) { return trimmed_name(a) == trimmed_name(b); }

// A message and its pause on row 0 for a text of our own: 3 seconds, then
// the row is cleared (as numbered messages in mode 1).
void show_for_a_while(const std::string& line) {
    runlog(line);
    WTZLVLN(0, line);
    TWAIT(-3);
    BLZLVLN(0);
}

}  // namespace

void PRINTSCREEN() {
    const auto& geo = SCRNGEO;
    if (!plat::img_save_bmp(plat::map_path(kScreenBitmap), 0, 0, geo.IWIDTH - 1, geo.IHEIGT - 1)) {
        // An older Screen.bmp would print a picture that is not the one shown.
        const std::string line = " " + std::string(kScreenBitmap) + " NOT WRITTEN - NOTHING PRINTED";
        runlog(line);
        WTZLVLN(0, line);
        report_lost_writes();
        return;
    }
    PRINTBMP(kScreenBitmap);
}

void SNDPRT(const Text<4>& NAME) {
    auto& als = ALIASU;
    if (io::close(als.IUALS) == io::kOk) io::close(als.IUALR);
    als.LALNEW = true;
    WTZLVMSG(231, " ", 0, 0);

    const std::string page(trimmed_name(NAME.view()));
    std::array<char, kCommandLength> cbuf;
    cbuf.fill(' ');
    const std::string command = "BATCH\\PRINTPS " + page;
    std::copy(command.begin(), command.end(), cbuf.begin());
    int32_t ier = 0;
    CR_SYSTM(cbuf, ier);

    if (ier == 0) {
        WTZLVMSG(232, " ", 0, 1);
    } else if (ier == kPrintPsFiled) {
        show_for_a_while(" NO PRINTER - PAGE " + page + " WRITTEN TO PRTFIL AS " + page + "-NNN.PS");
    } else if (ier == kPrintPsNotFiled) {
        show_for_a_while(" NO PRINTER AND PRINT FOLDER PRTFIL FULL OR NOT WRITABLE - PAGE " + page +
                         " NOT PRINTED, ITS PAGE FILE KEPT");
        if (DIAGSET.LAUTO) note_refused_statement("PRINT OF PAGE " + page, "PRINT FOLDER PRTFIL FULL OR NOT WRITABLE");
    } else {
        runlog(" PRINT COMMAND BATCH\\PRINTPS " + page + " ENDED WITH STATUS " + std::to_string(ier));
        WTZLVMSG(233, " ", 0, 1);
        if (DIAGSET.LAUTO)
            note_refused_statement("PRINT OF PAGE " + page, "PRINT COMMAND ENDED WITH STATUS " + std::to_string(ier));
    }
}

void PRTONE(const Text<4>& NAME, int32_t& ISTAT) {
    auto& prt = PRTSET;
    ISTAT = 0;
    const bool full = prt.PAGFUL;
    auto refuse = [&](int16_t msg, std::string_view insert) {
        WTZLVMSG(msg, insert, 0, 0);
        ISTAT = 1;
    };
    const Text<4> menu("MENU");
    auto by_option_only = [&](const Text<4>& n) {
        return same_page(n.view(), menu.view()) || same_page(n.view(), prt.CPRTPG.view());
    };

    // The page: named, chosen by the page-save option, or asked for.
    Text<4> page = NAME;
    if (!NAME.blank()) {
        if (by_option_only(NAME)) return refuse(115, NAME.view());
    } else if (!prt.POPTC.blank() && prt.POPTC == prt.POPTL[4]) {
        page = prt.CPRTPG;
    } else if (!prt.POPTC.blank() && prt.POPTC == prt.POPTL[1]) {
        page = menu;
    } else {
        WTZLVMSG(118, "PRNT-->>", 0, 0);
        page = Text<4>(read_console_line(4));
        if (by_option_only(page)) return refuse(115, page.view());
    }
    if (page.blank()) return refuse(61, "PRNT");
    // The name becomes part of a file name and of the print command.
    if (!check_plain_name(page.view(), "PAGE")) {
        ISTAT = 1;
        return;
    }

    // The page being recorded, and whether the page asked for is it.
    const bool open85 = PAGEON.LPAGE && io::is_open(kUnitPlotPage);
    const Text<4> cur = open85 ? page_name() : Text<4>::blanks();
    const bool current = open85 && same_page(cur.view(), page.view());
    bool exists = false;
    if (!current) {
        Text<15> file;
        int16_t ierr = 1;
        NAM2FIL(page, kUnitPageProbe, 'O', file, ierr);
        if (ierr == 0) {
            io::close(kUnitPageProbe);
            exists = true;
        } else {
            return refuse(99, page.view());
        }
    }
    if (!full && (current || by_option_only(page))) return refuse(116, page.view());

    if (prt.PRTTYP == "POST") {
        if (current) DRWSTP();
        SNDPRT(page);
        if (current) RSTPRT(cur);
        return;
    }
    if (prt.PRTTYP == "SCRN") {
        int32_t st = 0;
        if (exists) {
            if (io::is_open(kUnitPlotPage)) DRWSTP();
            RSETLBL();
            PLOTS();
            SEEPAG(page, st);
        }
        if (st == 0) {
            BLKWHT();
            // The black-and-white copy is what the printer is for: it is
            // printed before the picture is put back.
            PRINTSCREEN();
        }
        if (open85) {
            PLOTS();
            if (full) {
                SEEPAG(cur, st);
                SETPAG(cur);
            } else {
                DRWPAG(cur);
            }
        } else {
            plat::text_clear(0);
        }
        if (st != 0) refuse(116, cur.view());
        return;
    }
    refuse(114, prt.PRTTYP.view());
}

void PRTONE(const Text<4>& NAME) {
    int32_t istat = 0;
    PRTONE(NAME, istat);
}

}  // namespace zlv
