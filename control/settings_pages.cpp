// Settings words of plot pages and bitmaps: "SAVS name" saves the window as
// a bitmap, "SAVE name" / "SAVM name" start recording a page, "ENDS" /
// "ENDM" stop it, "name;" and "REST name" replay a page.
//
// The page-save options are the letters POPTL(1..5) of PRTSET; option k is
// current when POPTC is its letter: 3 names from the word, 4 automatic
// names, 5 the word or a prompt.
//
// Blocks: PRTSET (POPTC, POPTL), SETUP (CMODE), PLTSTAT (ICOLOR).
#include <string>

#include "common/blocks.h"
#include "common/blocks_plot.h"
#include "control/settings_words_internal.h"
#include "plot/page_replay.h"
#include "gridfile/map_aux_grids.h"
#include "plot/bitmaps.h"
#include "plot/colours.h"
#include "plot/display_area.h"
#include "plot/grid_values.h"
#include "plot/page.h"
#include "plot/pen.h"
#include "support/console.h"
#include "support/messages.h"
#include "support/text_utils.h"

namespace zlv::settings {

namespace {

bool in_command_mode() { return SETUP.CMODE == "CMND"; }

bool option_is(int k) {
    const auto& p = PRTSET;
    const auto& letter = p.POPTL[std::size_t(k - 1)];
    return !p.POPTC.blank() && p.POPTC == letter;
}

// Message 118 asks for a name; four characters are read from the keyboard.
Word asked_name() {
    WTZLVMSG(118, "SAVE-->>", 0, 0);
    return Word(read_console_line(4));
}

void replay(const Word& name) {
    if (PLTSTAT.ICOLOR == 0) PLOTS();
    int32_t st = 0;
    replay_named_page(name, st);
}

void save_bitmap(Call& c) {
    Word name = c.word(2);
    if (name.blank()) name = asked_name();
    SAVEBMP(name);
    // At word 2 the name is the operand: "SAVS" itself is not run again.
    if (c.i == 2) c.nskip = 1;
    c.status = 1000;
}

void save_page(Call& c) {
    const Word w1 = c.word(1);
    if (w1 == "SAVM" && in_command_mode()) {
        c.status = 1000;
        return;
    }
    Word name = Word::blanks();
    if (option_is(4)) {
        int16_t ierr = 0;
        AUTONAM(name, ierr);
        if (ierr != 0) {
            c.status = 900;
            return;
        }
    } else {
        name = c.word(2);
        if (option_is(5) && name.blank()) name = asked_name();
    }
    if (name.blank()) {
        if (option_is(3)) WTZLVMSG(61, w1.view(), 0, 0);
        c.status = 900;
        return;
    }
    UPRCS1(name.c, 4);
    DRWPAG(name);
    if (c.i == 1 || c.nstk == 0) {
        c.status = 999;
    } else {
        c.nskip = 1;
        c.status = 1000;
    }
}

void end_page(Call& c) {
    DRWSTP();
    if (c.cword == "ENDM" && in_command_mode()) {
        c.status = 1000;
        return;
    }
    if (!option_is(3) && !option_is(4) && !option_is(5)) {
        DRWSTP();
        c.status = 1000;
        return;
    }
    // The page is stopped all the same: the word was not needed, which is
    // said in command mode, but nothing failed, so the statement ends as
    // handled and a run that ends with it ends without an error status.
    if (in_command_mode()) WTZLVMSG(126, c.cword.view(), 0, 0);
    c.status = 999;
}

}  // namespace

bool page_words(Call& c) {
    const Word w1 = c.word(1);
    if (c.i <= 2 && w1 == "SAVS") {
        save_bitmap(c);
        return true;
    }
    if (c.i <= 2 && (w1 == "SAVE" || w1 == "SAVM")) {
        save_page(c);
        return true;
    }
    if (c.cword == "SAVE" || c.cword == "SAVM") {
        WTZLVMSG(117, c.cword.view(), 0, 0);
        c.status = 900;
        return true;
    }
    if (c.cword == "ENDS" || c.cword == "ENDM") {
        end_page(c);
        return true;
    }
    if (c.delim(c.i) == ";") {
        replay(c.cword);
        c.status = 1000;
        return true;
    }
    if (c.cword == "REST") {
        WTZLVMSG(61, "REST", 0, 0);
        c.status = 900;
        return true;
    }
    if (c.word(c.i - 1) == "REST") {
        replay(c.cword);
        c.took_operands(1);
        return true;
    }
    return false;
}

}  // namespace zlv::settings
