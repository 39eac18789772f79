// GRIDMENU32: the menu loop.
//
// Blocks: MODEFLG (MENUON, LVTMNEW, CMDON), FLDSPEC (hours, levels),
// RUNSET (CLVLP, IFHRP), PRTSET (POPTC, POPTL), GRDFILE (IFILE), MENUSAV.
#include "menus/menu_loop.h"

#include <algorithm>
#include <string>
#include <string_view>

#include "common/blocks.h"
#include "common/blocks_grid.h"
#include "menus/display_window.h"
#include "menus/file_window.h"
#include "menus/list_viewer.h"
#include "menus/menu_hooks.h"
#include "menus/menu_screen.h"
#include "menus/products_window.h"
#include "menus/specs_window.h"
#include "menus/status_line.h"
#include "platform/system.h"
#include "platform/units.h"
#include "platform/window.h"
#include "plot/labels.h"
#include "plot/plot_page.h"
#include "support/refused_statements.h"
#include "support/runlog.h"

namespace zlv {

namespace {

// What the loop keeps from one call to the next.
struct LoopKept {
    bool MNUNEF = false;  // no grid file chosen yet
    bool MNUREO = false;  // open the window of MNUSEL at once
    char MNUSTA = '0';    // window status
    int16_t MNULST = 0;   // window to reopen after a result: 2 Products, 4 Display
};
LoopKept& kept() {
    static LoopKept k;
    return k;
}

// The loop's reaction to a window status; false for a fatal one.
bool take_status(char& sta, bool& open_at_once) {
    if (sta == '0') return true;
    if (sta == '+' || sta == '-') {
        sta = '0';
        open_at_once = true;
        return true;
    }
    if (sta >= 'A' && sta <= 'Z') {
        open_at_once = true;
        return true;
    }
    return false;
}

// A window status the loop does not know ends the run; the reason goes to
// the run log and on standard error before the stop text.
[[noreturn]] void fatal_status(std::string_view window, char sta) {
    const std::string why = "THE " + std::string(window) + " WINDOW ENDED WITH STATUS '" +
                            std::string(1, sta) + "', WHICH THE MENU DOES NOT KNOW - THE RUN ENDS";
    runlog(" " + why);
    note_exit_reason(why);
    plat::text_clear(0);
    io::close_all();
    plat::sys_stop(exit_reason_lines() + "ZELVAROX -- ERROR EXIT", 1);
}

[[noreturn]] void exit_from_menu() {
    int32_t ier = 0;
    if (menu_hooks().write_end_record) menu_hooks().write_end_record(ier);
    plat::text_clear(0);
    runlog("ZELVAROX32 ENDING - GOODBYE");  // the run log ends as on the other normal ends
    io::close_all();  // the logs and records written so far stay on disk
    plat::sys_stop(" ", 0);
}

void leave(std::span<Word> CMDLIN, const std::array<Text<4>, 3>& levels) {
    const Word& w = CMDLIN[0];
    const auto& p = PRTSET;
    const bool keep_page = w == "000%" || (w == "CMND" && p.POPTC == p.POPTL[1]);
    if (!keep_page) {
        DRWSTP();
        RSETLBL();
    }
    plat::text_clear(0);
    const auto& fs = FLDSPEC;
    MENUSAV.MFHR = {fs.IFHR1, fs.IFHR2, fs.IFHR};
    MENUSAV.MLVL = levels;
    MODEFLG.MENUON = false;
}

}  // namespace

MenuWindows& menu_windows() {
    static MenuWindows w;
    return w;
}

void reset_menu_state() {
    MENUSAV = MenuSav{};
    kept() = LoopKept{};
    reset_status_line_state();
    reset_file_window_state();
    reset_products_window_state();
}

void GRIDMENU32(std::span<Word> CMDLIN, std::span<Delim> DLMLIN, int32_t NCMDW,
                std::span<float> G, bool& LFILOK) {
    auto& k = kept();
    auto& fs = FLDSPEC;
    auto& run = RUNSET;

    plat::text_clear(0);
    MODEFLG.MENUON = true;
    MODEFLG.LVTMNEW = false;
    bool MNUOPN = false;
    // The level codes held while the menu runs: the menu's own when it is
    // entered from command mode, else the current request's.
    const std::array<Text<4>, 3> levels =
        MODEFLG.CMDON ? MENUSAV.MLVL : std::array<Text<4>, 3>{fs.CLVL, fs.CLVL1, fs.CLVL2};
    if (CMDLIN[0] == "OPEN") {
        MNUOPN = true;
        k.MNUNEF = true;
        GRDFILE.IFILE = 0;
    } else if (MODEFLG.CMDON) {
        // Entered from command mode: the hours of command mode become the menu's.
        MENUSAV.MFHR = {fs.IFHR1, fs.IFHR2, fs.IFHR};
    } else {
        // Back after running a result: the menu's own hours again.
        fs.IFHR1 = MENUSAV.MFHR[0];
        fs.IFHR2 = MENUSAV.MFHR[1];
        fs.IFHR = MENUSAV.MFHR[2];
        run.CLVLP = fs.CLVL;
        run.IFHRP = fs.IFHR;
    }
    int16_t MNUSEL = menu::kItemFile;
    if (CMDLIN[0] == "0000") {
        if (k.MNULST >= menu::kItemFile && k.MNULST <= menu::kItemExit) MNUSEL = k.MNULST;
        MNUOPN = true;
        k.MNUREO = true;
    }
    CMDLIN[0] = Word::blanks();
    DLMLIN[0] = Delim::blanks();
    k.MNUSTA = '0';

    for (;;) {
        WTSPECLN();
        if (!(MNUOPN && k.MNUNEF)) DRAWLINEONE(1);
        DRAWLINETWO(MNUSEL);

        // The item to carry out: File at once on the first pass, the
        // window to reopen, or what the keys choose.
        int16_t item = 0;
        if (MNUOPN && k.MNUNEF) {
            item = menu::kItemFile;
        } else if (k.MNUREO) {
            k.MNUREO = false;
            if (MNUSEL >= menu::kItemFile && MNUSEL <= menu::kItemDisplay) item = MNUSEL;
        }
        while (item == 0) {
            const menu::Key key = menu::read_key();
            if (key.enter()) {
                item = MNUSEL;
            } else if (key.is(menu::kF1)) {
                DSPFIL(0, 0, "MAIN_MNU", 1);
                DRAWLINEONE(1);
                DRAWLINETWO(MNUSEL);
            } else if (key.is(menu::kRight) || key.is(menu::kLeft)) {
                MNUSEL = key.is(menu::kRight) ? std::min<int16_t>(MNUSEL + 1, menu::kItemExit)
                                              : std::max<int16_t>(MNUSEL - 1, menu::kItemFile);
                DRAWLINETWO(MNUSEL);
            } else {
                constexpr struct { char letter; int16_t item; } kHot[] = {
                    {'P', menu::kItemProducts}, {'S', menu::kItemSpecs}, {'D', menu::kItemDisplay},
                    {'C', menu::kItemCommand},  {'E', menu::kItemExit}};
                for (const auto& h : kHot)
                    if (key.is_letter(h.letter)) {
                        MNUSEL = h.item;
                        DRAWLINETWO(MNUSEL);
                    }
            }
        }
        // Until a file has been chosen only File and Exit do anything.
        if (item != menu::kItemFile && item != menu::kItemExit && k.MNUNEF && !LFILOK) {
            menu::refuse_without_file();
            continue;
        }

        switch (item) {
            case menu::kItemFile:
                MENUFILEWIN(MNUOPN, k.MNUNEF, CMDLIN, DLMLIN, NCMDW, G, LFILOK, MNUSEL, k.MNUREO,
                            k.MNUSTA);
                if (!k.MNUNEF) {
                    MNUOPN = false;
                } else if (!LFILOK) {
                    k.MNUSTA = '0';
                    MNUOPN = false;
                }
                break;
            case menu::kItemProducts:
                menu_windows().products(MNUOPN, CMDLIN, DLMLIN, NCMDW, MNUSEL, k.MNUREO, k.MNUSTA);
                if (k.MNUSTA != '0') {
                    if (!take_status(k.MNUSTA, MNUOPN)) fatal_status("PRODUCTS", k.MNUSTA);
                } else if (CMDLIN[0] == "0000") {
                    k.MNULST = menu::kItemProducts;
                    leave(CMDLIN, levels);
                    return;
                } else if (CMDLIN[0] == "CMND") {
                    leave(CMDLIN, levels);
                    return;
                }
                break;
            case menu::kItemSpecs:
                MENUSPECSWIN(MNUSEL, k.MNUREO, k.MNUSTA);
                run.CLVLP = fs.CLVL;
                run.IFHRP = fs.IFHR;
                MNUOPN = false;
                break;
            case menu::kItemDisplay:
                menu_windows().display(CMDLIN, DLMLIN, NCMDW, G, MNUSEL, k.MNUREO, k.MNUSTA);
                MNUOPN = false;
                if (k.MNUSTA != '0') {
                    if (!take_status(k.MNUSTA, MNUOPN)) fatal_status("DISPLAY", k.MNUSTA);
                } else if (CMDLIN[0] == "000%") {
                    k.MNULST = menu::kItemDisplay;
                    leave(CMDLIN, levels);
                    return;
                }
                break;
            case menu::kItemCommand:
                CMDLIN[0] = "CMND";
                leave(CMDLIN, levels);
                return;
            case menu::kItemExit:
                exit_from_menu();
        }
    }
}

}  // namespace zlv
