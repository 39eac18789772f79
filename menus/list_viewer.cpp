// Page arithmetic of the menus' selection lists.
#include "menus/list_viewer.h"

#include <algorithm>

namespace zlv::menu {

int ListPages::lines() const {
    if (!paged) return n;
    // With 45 entries at 20 a page, page 3 shows min(60, 45) - 40 = 5 lines. A page past the end
    // gives 0, not a negative count.
    return std::max(std::min(page * per, n) - offset(), 0);
}

ListPages::Move ListPages::down() {
    if (line < lines()) {
        ++line;
        return Move::Bar;
    }
    if (has_next_page()) {
        ++page;
        line = 1;
        return Move::Page;
    }
    return Move::None;
}

ListPages::Move ListPages::up() {
    if (line > 1) {
        --line;
        return Move::Bar;
    }
    // Going back opens the previous page at its first line, not its last.
    return prev_page();
}

ListPages::Move ListPages::next_page() {
    if (!has_next_page()) return Move::None;
    ++page;
    line = 1;
    return Move::Page;
}

ListPages::Move ListPages::prev_page() {
    if (!paged || page <= 1) return Move::None;
    --page;
    line = 1;
    return Move::Page;
}

ListPages list_pages(int n, int maxy, int per_paged, int bottom_paged, int unpaged_bottom_offset) {
    ListPages l;
    l.n = std::max(n, 0);
    // With maxy 479 the limit is 465: 28 entries need 462 and stay on one page, 29 need 476 and
    // are paged.
    l.paged = 14 * l.n + 70 > maxy - 14;
    if (l.paged) {
        l.per = std::max(per_paged, 1);
        l.bottom = bottom_paged;
    } else {
        l.per = l.n;
        l.bottom = 14 * l.n + unpaged_bottom_offset;
    }
    return l;
}

}  // namespace zlv::menu
