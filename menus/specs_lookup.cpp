// The hour and level list beside the Specs forms. The list is read afresh
// at every call; a page holds P entries, the i-th at y = 112 + 14 i.
#include "menus/specs_lookup.h"

#include <algorithm>
#include <string>
#include <vector>

#include "common/unit_numbers.h"
#include "menus/menu_screen.h"
#include "platform/listio.h"
#include "platform/units.h"
#include "support/runlog.h"

namespace zlv {

namespace {

constexpr int32_t kMaxEntries = 1000;

struct ListLook {
    const char* file;
    const char* title;
    int box_x;    // left edge of the box
    int title_x;  // title and page text
    int entry_x;  // entries
    int bar_x;    // left edge of the highlight bar
};
constexpr ListLook kHours{"CURRTIM.DSP", "TIMES ", 552, 568, 562, 562};
constexpr ListLook kLevels{"CURRLEV.DSP", "LEVELS", 544, 564, 564, 552};

void draw(const ListLook& look, const std::vector<Text<4>>& list, bool paged, int per,
          int bottom, int page, int line) {
    const int b = bottom;
    menu::fill(menu::kBoxColour, look.box_x, 110, 624, b);
    menu::outline(menu::kBlue, look.box_x + 2, 115, 622, b - 5);
    menu::outline(menu::kBlue, look.box_x + 4, 117, 620, b - 7);
    menu::fill(menu::kBoxColour, look.title_x - 1, 110, look.title_x + 6 * menu::kCharW, 126);
    menu::text_at(menu::kBlue, look.title_x, 112, look.title);
    if (paged) {
        menu::fill(menu::kBoxColour, look.title_x - 1, b - 14, look.title_x + 7 * menu::kCharW, b);
        menu::text_at(menu::kBlue, look.title_x, b - 14, "Page " + io::fmt_i(page, 2, 2));
    }
    const std::size_t first = std::size_t((page - 1) * per);
    for (int i = 1; i <= per && first + std::size_t(i) <= list.size(); ++i) {
        if (i == line)
            menu::fill(menu::kBlue, look.bar_x, 124 + 14 * (i - 1), 616, 138 + 14 * (i - 1));
        menu::text_at(menu::kWhite, look.entry_x, 112 + 14 * i,
                      list[first + std::size_t(i - 1)].view());
    }
}

}  // namespace

void MENUSPECSLOOKUPWIN(std::string_view name, Text<4>& result, int16_t mode) {
    const ListLook& look = name.substr(0, 7) == "ZLVTIME" ? kHours : kLevels;
    const int u = unit::kLists;
    io::OpenSpec spec;
    spec.file = look.file;
    spec.status = io::Status::Old;
    spec.access = io::Access::Direct;
    spec.form = io::Form::Unformatted;
    spec.recl = 4;
    if (io::open(u, spec) != io::kOk) {
        runlog(std::string("MSLW: ERROR OPENING FILE ") + look.file);
        return;
    }
    std::vector<Text<4>> list;
    // A partial record at the end of a damaged list is no entry.
    const int32_t whole = std::min(io::record_count(u), kMaxEntries);
    for (int32_t r = 1; r <= whole; ++r) {
        Text<4> e;
        if (io::read_record(u, r, std::span<char>(e.c)) != io::kOk) break;
        list.push_back(e);
    }
    io::close(u);

    const int n = int(list.size());
    const int maxy = menu::max_y();
    const bool paged = maxy - 14 < 14 * n + 112;
    // A page ends above the page text (B - 14 .. B), so its last entry
    // stays readable.
    const int per = paged ? std::max(1, (maxy - 154) / 14) : n;
    const int bottom = paged ? maxy - 14 : 14 * n + 150;
    const int pages = paged ? (n + per - 1) / per : 1;
    int page = 1, line = 1;
    auto on_page = [&] { return std::max(0, std::min(per, n - (page - 1) * per)); };

    if (mode == 0) {
        draw(look, list, paged, per, bottom, page, 0);
        return;
    }
    draw(look, list, paged, per, bottom, page, line);
    for (;;) {
        const menu::Key k = menu::read_key();
        if (k.is(menu::kF12)) return;
        if (k.enter()) {
            // An empty list gives four blanks.
            if (line <= on_page()) result = list[std::size_t((page - 1) * per + line - 1)];
            else result = Text<4>::blanks();
            return;
        }
        if (k.is(menu::kDown)) {
            if (line < on_page()) ++line;
            else if (page < pages) { ++page; line = 1; }
            else continue;
        } else if (k.is(menu::kUp)) {
            if (line > 1) --line;
            else if (page > 1) { --page; line = per; }
            else continue;
        } else if (k.is(menu::kPgDn)) {
            if (page >= pages) continue;
            ++page;
            line = 1;
        } else if (k.is(menu::kPgUp)) {
            if (page <= 1) continue;
            --page;
            line = 1;
        } else {
            continue;
        }
        draw(look, list, paged, per, bottom, page, line);
    }
}

}  // namespace zlv
