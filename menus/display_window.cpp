// The Display window and the display-mode change.
//
// The window keeps an open-at-once switch: after a redraw with the switch
// false the highlighted item's form opens without waiting for a key (after
// a letter key or the help text); with the switch true the window waits
// for a key (on opening, after arrows, after F2 and after a form was left).
#include "menus/display_window.h"

#include <string>

#include "common/blocks.h"
#include "common/unit_numbers.h"
#include "fields/display_state.h"
#include "menus/cross_section_form.h"
#include "menus/menu_hooks.h"
#include "menus/menu_screen.h"
#include "menus/plan_form.h"
#include "menus/status_line.h"
#include "menus/time_section_form.h"
#include "platform/listio.h"
#include "platform/units.h"
#include "support/console.h"
#include "support/text_viewer.h"

namespace zlv {

namespace {

constexpr char kModeLetters[] = {'P', 'C', 'T'};

char mode_letter(int32_t mode) { return mode >= 1 && mode <= 3 ? kModeLetters[mode - 1] : ' '; }

// Help row, menu bar, and the whole area below the bar in black; word 1
// blank, the status '0'.
void draw_window(std::span<Word> words, char& status) {
    menu::clear_help_row();
    DRAWLINEONE(9);
    DRAWLINETWO(menu::kItemDisplay);
    menu::erase_window_area();
    if (!words.empty()) words[0].clear_blank();
    status = '0';
}

// Can the saved section definition FILE be read as its writer lays it out?
// "XSCT.INF": four ends; the level kind, count and list name; two quoted
// station identifiers. "TSCT.INF": the point; the level kind, time kind,
// count and two list names; one quoted station identifier.
bool saved_definition_readable(bool cross) {
    const int u = unit::kShortText;
    if (io::open_text(u, cross ? "XSCT.INF" : "TSCT.INF", io::Status::Old) != io::kOk)
        return false;
    float v[4] = {};
    int16_t i[3] = {};
    Text<4> t1, t2;
    int st = 0;
    if (cross) {
        st = io::list_read(u, {&v[0], &v[1], &v[2], &v[3]});
        if (st == io::kOk) st = io::list_read(u, {&i[0], &i[1], io::text_target(t1)});
        if (st == io::kOk) st = io::list_read(u, {io::text_target(t1), io::text_target(t2)});
    } else {
        st = io::list_read(u, {&v[0], &v[1]});
        if (st == io::kOk)
            st = io::list_read(u, {&i[0], &i[1], &i[2], io::text_target(t1), io::text_target(t2)});
        if (st == io::kOk) st = io::list_read(u, {io::text_target(t1)});
    }
    io::close(u);
    return st == io::kOk;
}

}  // namespace

void DRAWDISPLAYWIN(int16_t item, char marker) {
    menu::fill(menu::kBlack, 192, 29, 320, 98);
    if (item == -1) return;
    menu::fill(menu::kBoxColour, 192, 29, 320, 98);
    menu::outline(menu::kWhite, 196, 35, 316, 92);
    if (item < 1 || item > 3) return;
    struct Bar { int x2; const char* rest; };
    static constexpr Bar kBars[] = {{280, "lan View"}, {312, "ross Section"}, {304, "ime Section"}};
    const int y0 = 42 + 14 * (item - 1);
    menu::fill(menu::kBlue, 200, y0, kBars[item - 1].x2, y0 + 14);
    for (int k = 1; k <= 3; ++k) {
        const int y = 44 + 14 * (k - 1);
        if (marker == kModeLetters[k - 1]) menu::text_at(menu::kWhite, 200, y, "*");
        menu::text_at(k == item ? menu::kHotLetter : menu::kBlue, 208, y,
                      std::string(1, kModeLetters[k - 1]));
        menu::text_at(menu::kWhite, 216, y, kBars[k - 1].rest);
    }
}

void RSTDSP(int16_t mode, std::span<Word> words, std::span<Delim> delims, int32_t n,
            std::span<float> g) {
    auto& sec = SECTN;
    form::blank_command_line(words, delims, n);
    if (words.empty()) return;
    Word& w = words[0];
    switch (mode) {
        case 1:
            w = "PLAN";
            sec.AREACH = false;
            sec.IDSPMD = 1;
            break;
        case 2:
            if (sec.XSDEF) {
                w = "CROS";
                sec.MAPRDR = false;
                sec.IDSPMD = 2;
            } else {
                w = saved_definition_readable(true) ? "XSCT" : "    ";
            }
            break;
        case 3:
            if (sec.TSDEF) {
                w = "TIME";
                sec.MAPRDR = false;
                sec.IDSPMD = 3;
            } else {
                w = saved_definition_readable(false) ? "TSCT" : "    ";
            }
            break;
        default: break;
    }
    if (!w.blank()) {
        if (const auto run = menu_hooks().run_statement) {
            int32_t ierr = 0;
            run(words, delims, n, g, ierr);
        }
        words[0].clear_blank();
        CLRMSG(3);
        WTSPECLN();
    }
    CLRMSG(2);
}

void MENUDISPLAYWIN(std::span<Word> words, std::span<Delim> delims, int32_t n,
                    std::span<float> g, int16_t& MNUSEL, bool& MNUREO, char& MNUSTA) {
    const auto& sec = SECTN;
    // The mode is 1 to 3 once a run has started; anything else starts on
    // the plan view.
    int16_t item = (sec.IDSPMD >= 1 && sec.IDSPMD <= 3) ? int16_t(sec.IDSPMD) : 1;
    auto open_form = [&] {
        switch (item) {
            case 1: MENUDISPLAYPLANENTRY(CFRMLN, words, delims, n, MNUSTA); break;
            case 2: MENUDISPLAYCROSSENTRY(CFRMLN, words, delims, n, MNUSTA); break;
            default: MENUDISPLAYTIMEENTRY(CFRMLN, words, delims, n, MNUSTA); break;
        }
        return MNUSTA == '0';
    };
    auto draw = [&] {
        draw_window(words, MNUSTA);
        DRAWDISPLAYWIN(item, mode_letter(sec.IDSPMD));
    };
    using menu::DropKey;
    auto key = [&](const menu::Key& k) {
        if (k.is(menu::kF12)) return DropKey::Leave;
        if (k.is(menu::kF1)) {
            DSPFIL(0, 0, "DSP_MNU", 1);
            return DropKey::RedrawOpen;
        }
        if (k.is(menu::kF2)) {
            RSTDSP(item, words, delims, n, g);
            return DropKey::RedrawWait;
        }
        if (k.is(menu::kDown) || k.is(menu::kUp)) {
            const int16_t next = int16_t(item + (k.is(menu::kDown) ? 1 : -1));
            if (next < 1 || next > 3) return DropKey::Ignore;
            item = next;
            return DropKey::RedrawWait;
        }
        if (k.is(menu::kLeft)) {
            MNUSEL = menu::kItemSpecs;
            MNUREO = true;
            return DropKey::Leave;
        }
        if (k.is_letter('P') || k.is_letter('C') || k.is_letter('T')) {
            item = k.is_letter('P') ? 1 : k.is_letter('C') ? 2 : 3;
            return DropKey::RedrawOpen;
        }
        return k.enter() ? DropKey::Open : DropKey::Ignore;
    };
    menu::run_drop_down(draw, key, open_form);
    DRAWDISPLAYWIN(-1, ' ');
    menu::clear_help_row();
    MNUSTA = '0';
}

}  // namespace zlv
