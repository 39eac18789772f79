// The Products window: the category list (MENUPRODUCTSWIN) and the
// product list of one category (MENUPRODUCTSCOMMANDWINDOW).
//
// Both lists: paged when 14 N + 70 exceeds MAXY - 14; a page holds at most
// 36 entries (one per hot key "A".."Z", "1".."9", "0"); line k of a page
// shows its hot key, ". " and the entry. Category list box (1, 28)-(640,
// bottom), lines from y 44; product list box (1, 40 or 42)-(640, bottom),
// its title at y 42 and lines from y 56.
//
// Blocks: RUNSET (IOVCLR) is written; SCRNGEO (MAXX, MAXY) is read.
#include "menus/products_window.h"

#include <algorithm>
#include <array>
#include <string>
#include <vector>

#include "common/blocks.h"
#include "common/unit_numbers.h"
#include "menus/list_viewer.h"
#include "menus/menu_screen.h"
#include "platform/listio.h"
#include "platform/units.h"
#include "support/messages.h"

namespace zlv {

namespace {

using menu::Key;
using menu::ListPages;

constexpr std::size_t kMaxEntries = 1000;
constexpr std::size_t kShownChars = 75;  // characters read of a line
constexpr int kHotKeys = 36;
constexpr std::string_view kCategoryFile = "\\ZELVAROX32\\MACROS\\CMDMENU.LST";
constexpr std::string_view kCategoryInsert = "MACROS\\CMDMENU.LST";

// A line's first 75 characters with one blank added.
std::string entry_text(std::string_view line) {
    std::string s(line.substr(0, std::min(line.size(), kShownChars)));
    s.resize(kShownChars + 1, ' ');
    return s;
}

struct ProductEntry {
    std::string text;  // 76 characters shown
    Word code;         // columns 1 to 4 as written
};

// What the window keeps from one call to the next.
struct State {
    std::array<char, 36> keys{};
    std::vector<std::string> categories;
    ListPages category_pages;   // saved when a category is chosen
    bool remembered = false;
    int16_t category = 0;       // the remembered category
    Text<2> last_result;        // of the product list (two zero bytes at first)
    int product_page = 1, product_line = 1;  // at the last choice
    bool overlay = false;
};
State& state() {
    static State s;
    return s;
}

// Layout of a list of N entries: PER_PAGED entries a page at most 36;
// when cut to 36 the box ends at CUT_BOTTOM.
ListPages layout(int n, int per_paged, int cut_bottom) {
    const int maxy = menu::max_y();
    ListPages l = menu::list_pages(n, maxy, per_paged, maxy - 14, 70);
    if (l.paged && l.per > kHotKeys) {
        l.per = kHotKeys;
        l.bottom = cut_bottom;
    }
    return l;
}

// A list's line: hot key, ". " and the entry; the bar under the highlighted one.
// With BAR the line's bar first: blue when highlighted, else the box
// colour (which takes the old highlight away).
void draw_entry(const std::vector<std::string>& texts, const ListPages& l, int r, int first_y,
                bool highlighted, bool bar = true) {
    const std::array<char, 36>& keys = state().keys;
    const int y = first_y + menu::kLineH * (r - 1);
    if (bar) menu::fill(highlighted ? menu::kBlue : menu::kBoxColour, 8, y - 2, 632, y + 12);
    if (r <= kHotKeys)
        menu::text_at(highlighted ? menu::kBoxColour : menu::kBlue, 16, y,
                      std::string_view(&keys[std::size_t(r - 1)], 1));
    menu::text_at(menu::kWhite, 24, y, ". " + texts[std::size_t(l.offset() + r - 1)]);
}

// The highlight bar of a freshly drawn page, under its text.
void draw_bar(const ListPages& l, int first_y) {
    if (l.lines() == 0) return;
    const int y = first_y + menu::kLineH * (l.line - 1);
    menu::fill(menu::kBlue, 8, y - 2, 632, y + 12);
}

void draw_page_band(const ListPages& l) {
    if (!l.paged) return;
    menu::fill(menu::kBoxColour, 8, l.bottom - 14, 104, l.bottom);
    menu::text_at(menu::kBlue, 16, l.bottom - 14, "Page " + io::fmt_i(l.page, 4));
}

void draw_categories(const ListPages& l) {
    const auto& s = state();
    menu::fill(menu::kBoxColour, 1, 28, 640, l.bottom);
    menu::outline(menu::kWhite, 4, 36, 636, l.bottom - 8);
    draw_bar(l, 44);
    for (int r = 1; r <= l.lines(); ++r) draw_entry(s.categories, l, r, 44, r == l.line, false);
    draw_page_band(l);
}

int product_top(const ListPages& l) { return l.paged ? 40 : 42; }

void draw_products(const std::vector<std::string>& texts, const ListPages& l,
                   const Text<76>& title) {
    const int top = product_top(l);
    menu::fill(menu::kBoxColour, 1, top, 640, l.bottom);
    menu::outline(menu::kBlue, 3, 45, 638, l.bottom - 5);
    menu::outline(menu::kBlue, 5, 47, 636, l.bottom - 7);
    menu::fill(menu::kBoxColour, 9, 40, 632, 56);
    std::string t = title.str();
    for (char& c : t)
        if (c == '\0') c = ' ';
    menu::text_at(menu::kBlue, 16, 42, t);
    draw_bar(l, 56);
    for (int r = 1; r <= l.lines(); ++r) draw_entry(texts, l, r, 56, r == l.line, false);
    draw_page_band(l);
}

// The keys both lists share; true when the key moved something (and it
// was redrawn by REDRAW_LINE / REDRAW_PAGE).
template <class Line, class Page>
bool common_key(const Key& k, ListPages& l, Line redraw_line, Page redraw_page) {
    const int before = l.line;
    ListPages::Move m = ListPages::Move::None;
    if (k.is(menu::kDown)) m = l.down();
    else if (k.is(menu::kUp)) m = l.up();
    else if (k.is(menu::kPgDn)) m = l.next_page();
    else if (k.is(menu::kPgUp)) m = l.prev_page();
    else return false;
    if (m == ListPages::Move::Bar) {
        redraw_line(before, false);
        redraw_line(l.line, true);
    } else if (m == ListPages::Move::Page) {
        redraw_page();
    }
    return true;
}

bool is_step_key(const Key& k) { return k.is_char('<') || k.is_char('>') || k.is_char('^'); }

// Reads the category list; false, with the failure reported, when it cannot be opened.
bool read_categories(std::vector<std::string>& out) {
    constexpr int unit = unit::kProductList;
    const int st = io::open_text(unit, kCategoryFile, io::Status::Old);
    if (st != io::kOk) {
        if (st == io::kErrNotFound) WTZLVMSG(149, kCategoryInsert, 1, 2);
        else RDERR("MNUPRDWIN", kCategoryInsert, int16_t(st));
        return false;
    }
    out.clear();
    std::string line;
    while (io::read_line(unit, line) == io::kOk)
        if (out.size() < kMaxEntries) out.push_back(entry_text(line));
    io::close(unit);
    return true;
}

}  // namespace

std::string product_list_name(int category) { return "Cmdmenu." + io::fmt_i(category, 3, 3); }

void reset_products_window_state() { state() = State{}; }

void MENUPRODUCTSCOMMANDWINDOW(bool, int16_t ICAT, std::span<Word> CMDLIN,
                               std::span<Delim> DLMLIN, const Text<76>& TITLE, int32_t,
                               Text<2>& RESULT) {
    auto& s = state();
    BUILDALFNUMARRAY(s.keys);
    menu::clear_help_row();
    DRAWLINEONE(6);

    // The list: each line as shown and its code.
    std::vector<std::string> texts;
    std::vector<Word> codes;
    const std::string name = product_list_name(ICAT);
    constexpr int unit = unit::kProductCommands;
    bool readable = io::open_text(unit, "\\ZELVAROX32\\MACROS\\" + name, io::Status::Old) == io::kOk;
    if (readable) {
        std::string line;
        while (io::read_line(unit, line) == io::kOk) {
            if (texts.size() >= kMaxEntries) continue;
            texts.push_back(entry_text(line));
            Word code = Word::blanks();
            code.put(1, std::string_view(line).substr(0, std::min<std::size_t>(line.size(), 4)));
            codes.push_back(code);
        }
        io::close(unit);
    } else {
        // One blank line that chooses nothing.
        std::string shown = name;
        shown.resize(12, ' ');
        menu::text_at(menu::kWhite, 0, menu::max_y() - 30,
                      " ****ERROR READING PARAMETERS FROM " + shown);
        texts.push_back(std::string(kShownChars + 1, ' '));
    }

    ListPages l = layout(int(texts.size()), (menu::max_y() - 70) / 14 - 1, 574);
    if (RESULT == "1 " || RESULT == "2 ") {
        // The highlight of the last choice, where this list has that line.
        ListPages r = l;
        r.page = s.product_page;
        r.line = s.product_line;
        if (r.page >= 1 && (r.page == 1 || r.paged) && r.entry() > 0) l = r;
    }
    auto redraw_line = [&](int r, bool hl) { draw_entry(texts, l, r, 56, hl); };
    auto redraw_page = [&] { draw_products(texts, l, TITLE); };
    redraw_page();

    auto leave = [&] {
        menu::fill(menu::kBlack, 1, product_top(l), 640, l.bottom);
        menu::clear_help_row();
    };
    auto choose = [&](int entry) {
        CMDLIN[0] = "0000";
        CMDLIN[1] = codes[std::size_t(entry - 1)];
        DLMLIN[0] = s.overlay ? ":" : ".";
        s.overlay = false;
        RESULT = "1 ";
        s.product_page = l.page;
        s.product_line = entry - l.offset();
        leave();
    };
    for (;;) {
        const Key k = menu::read_key();
        if (k.is(menu::kF12)) {
            RESULT = "0 ";
            leave();
            return;
        }
        if (k.enter()) {
            RUNSET.IOVCLR = 0;
            if (readable && l.entry() > 0) return choose(l.entry());
            continue;
        }
        if (k.is(menu::kF2)) {
            ++RUNSET.IOVCLR;
            s.overlay = true;
            if (readable && l.entry() > 0) return choose(l.entry());
            continue;
        }
        if (const int line = menu::hot_key_line(k, s.keys); line > 0) {
            if (readable && line <= l.lines()) return choose(l.offset() + line);
            continue;
        }
        if (k.is(menu::kF1)) {
            // The help of the window, as in the category list; then this
            // list again as it was.
            DSPFIL(0, 0, "PRD1_MNU", 1);
            menu::clear_help_row();
            DRAWLINEONE(6);
            redraw_page();
            continue;
        }
        if (k.is(menu::kF9)) {
            CMDLIN[0] = "CMND";
            DLMLIN[0] = Delim::blanks();
            RESULT = "1 ";
            leave();
            return;
        }
        if (is_step_key(k)) {
            CMDLIN[0] = "0000";
            DLMLIN[0] = Delim(std::string(1, char(k.code)));
            RESULT = "1 ";
            leave();
            return;
        }
        common_key(k, l, redraw_line, redraw_page);
    }
}

void MENUPRODUCTSWIN(bool& MNUOPN, std::span<Word> CMDLIN, std::span<Delim> DLMLIN,
                     int32_t NCMDW, int16_t& MNUSEL, bool& MNUREO, char& MNUSTA) {
    auto& s = state();
    bool came_back = false;  // the user just left a product list with F12
    for (;;) {
        BUILDALFNUMARRAY(s.keys);
        MNUSTA = '0';
        menu::clear_help_row();
        DRAWLINEONE(5);
        menu::erase_window_area();

        ListPages& l = s.category_pages;
        bool open_at_once = false;
        if (!s.remembered && !came_back) {
            if (!read_categories(s.categories)) {
                menu::clear_help_row();
                return;
            }
            MNUOPN = false;
            l = layout(int(s.categories.size()), (menu::max_y() - 70) / 14, 560);
        } else {
            open_at_once = s.remembered && MNUOPN;
        }
        came_back = false;

        auto leave = [&] {
            menu::fill(menu::kBlack, 1, 28, 640, l.bottom);
            menu::clear_help_row();
        };
        // Runs the product list of category K; true when the window is done.
        auto choose = [&](int k) {
            menu::fill(menu::kBlack, 1, 28, 640, l.bottom);
            Text<76> title = Text<76>::blanks();
            title.put(1, s.categories[std::size_t(k - 1)]);
            MENUPRODUCTSCOMMANDWINDOW(MNUOPN, int16_t(k), CMDLIN, DLMLIN, title, NCMDW,
                                      s.last_result);
            if (s.last_result == "0 ") {
                s.remembered = false;
                came_back = true;
                return false;
            }
            s.category = int16_t(k);
            s.remembered = true;
            leave();
            return true;
        };
        if (open_at_once) {
            s.last_result = "2 ";
            if (s.category >= 1 && std::size_t(s.category) <= s.categories.size()) {
                if (choose(s.category)) return;
                continue;
            }
        }

        draw_categories(l);
        auto redraw_line = [&](int r, bool hl) { draw_entry(s.categories, l, r, 44, hl); };
        auto redraw_page = [&] { draw_categories(l); };
        bool next_pass = false;
        while (!next_pass) {
            const Key k = menu::read_key();
            if (k.is(menu::kF12)) {
                MNUSTA = '0';
                MNUOPN = false;
                leave();
                return;
            }
            if (k.is(menu::kF1)) {
                DSPFIL(0, 0, "PRD1_MNU", 1);
                next_pass = true;
            } else if (k.is(menu::kLeft) || k.is(menu::kRight)) {
                MNUSEL = k.is(menu::kLeft) ? menu::kItemFile : menu::kItemSpecs;
                MNUREO = true;
                leave();
                return;
            } else if (k.is(menu::kF9)) {
                CMDLIN[0] = "CMND";
                DLMLIN[0] = Delim::blanks();
                leave();
                return;
            } else if (is_step_key(k)) {
                CMDLIN[0] = "0000";
                DLMLIN[0] = Delim(std::string(1, char(k.code)));
                leave();
                return;
            } else if (k.enter() && l.entry() > 0) {
                if (choose(l.entry())) return;
                next_pass = true;
            } else if (const int line = menu::hot_key_line(k, s.keys);
                       line > 0 && line <= l.lines()) {
                if (choose(l.offset() + line)) return;
                next_pass = true;
            } else {
                common_key(k, l, redraw_line, redraw_page);
            }
        }
    }
}

}  // namespace zlv
