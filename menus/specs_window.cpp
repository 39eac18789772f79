// The Specs window. As in the Display window, an open-at-once switch
// decides whether a redraw waits for a key (on opening, after arrows and
// after a form) or opens the highlighted item's form at once (after a
// letter key or the help text).
#include "menus/specs_window.h"

#include "menus/menu_screen.h"
#include "support/text_viewer.h"

namespace zlv {

void DRAWSPECSWIN(int16_t item) {
    menu::fill(menu::kBlack, 136, 29, 264, 84);
    if (item == -1) return;
    menu::fill(menu::kBoxColour, 136, 29, 264, 84);
    menu::outline(menu::kWhite, 140, 35, 260, 80);
    if (item != 1 && item != 2) return;
    if (item == 1)
        menu::fill(menu::kBlue, 144, 42, 240, 56);
    else
        menu::fill(menu::kBlue, 144, 58, 256, 70);
    menu::text_at(item == 1 ? menu::kHotLetter : menu::kBlue, 144, 44, "F");
    menu::text_at(menu::kWhite, 152, 44, "orcast Hour");
    menu::text_at(item == 2 ? menu::kHotLetter : menu::kBlue, 144, 58, "V");
    menu::text_at(menu::kWhite, 152, 58, "ertical Level");
}

void MENUSPECSWIN(int16_t& MNUSEL, bool& MNUREO, char& MNUSTA) {
    int16_t item = 1;
    auto draw = [&] {
        menu::clear_help_row();
        DRAWLINEONE(2);
        DRAWLINETWO(menu::kItemSpecs);
        menu::erase_window_area();
        DRAWSPECSWIN(item);
    };
    using menu::DropKey;
    auto key = [&](const menu::Key& k) {
        if (k.is(menu::kF12)) return DropKey::Leave;
        if (k.is(menu::kF1)) {
            DSPFIL(0, 0, "SPCS_MNU", 1);
            return DropKey::RedrawOpen;
        }
        if (k.is_letter('F') || k.is_letter('V')) {
            item = k.is_letter('F') ? 1 : 2;
            return DropKey::RedrawOpen;
        }
        if (k.is(menu::kDown) || k.is(menu::kUp)) {
            item = k.is(menu::kDown) ? 2 : 1;
            return DropKey::RedrawWait;
        }
        if (k.is(menu::kLeft) || k.is(menu::kRight)) {
            MNUSEL = k.is(menu::kLeft) ? menu::kItemProducts : menu::kItemDisplay;
            MNUREO = true;
            return DropKey::Leave;
        }
        return k.enter() ? DropKey::Open : DropKey::Ignore;
    };
    auto form = [&] {
        if (item == 1)
            MENUSPECSFORCASTENTRY(SPECS_HOUR_LINES, MNUSTA);
        else
            MENUSPECSVERTICALENTRY(SPECS_LEVEL_LINES, MNUSTA);
        return false;
    };
    menu::run_drop_down(draw, key, form);
    DRAWSPECSWIN(-1);
    menu::clear_help_row();
}

}  // namespace zlv
