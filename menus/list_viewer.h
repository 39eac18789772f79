// Paged lists and text on the menu screen.
//
// The text viewer DSPFIL (help texts "HELP\" + key + ".HLP" and listings
// in the working folder) lives in support/text_viewer.h, below the grid
// files, because the grid listing shows its file with it; it is included
// here so that the menu windows find it with the lists.
//
// ListPages is the page arithmetic that the menus' selection lists share
// (the file lists, the product lists, the lookup tables): entries are
// numbered from 1, a page shows entries (p - 1) PER + 1 to min(p PER, N),
// its lines are numbered from 1 at the top, and a page opens with line 1
// highlighted.
#pragma once

#include "support/text_viewer.h"

namespace zlv::menu {

struct ListPages {
    int n = 0;          // entries
    bool paged = false;
    int bottom = 0;     // lowest pixel row of the box
    int per = 0;        // entries per page (all N when not paged)
    int page = 1;       // page shown, from 1
    int line = 1;       // highlighted line of the page, 1 at the top

    // Entry number of the page's first line minus one.
    int offset() const { return paged ? (page - 1) * per : 0; }
    // Lines the page shows.
    int lines() const;
    // Entry number of the highlighted line; 0 when the page shows nothing.
    int entry() const { return line >= 1 && line <= lines() ? offset() + line : 0; }
    bool has_next_page() const { return paged && page * per < n; }

    // What a key changed: nothing, the highlight bar, or the page.
    enum class Move { None, Bar, Page };
    // Down: the next line; from the page's last line the next page, if
    // entries follow. Up: the line above; from the first line the previous
    // page, if there is one. Page keys turn the page if there is one.
    Move down();
    Move up();
    Move next_page();
    Move prev_page();
};

// The pages of a list of N entries on a window whose largest pixel row is
// MAXY: paged when 14 N + 70 exceeds MAXY - 14, and then PER_PAGED entries
// a page (at least 1) and the box down to BOTTOM_PAGED; otherwise all N on
// one page and the box down to 14 N + UNPAGED_BOTTOM_OFFSET.
ListPages list_pages(int n, int maxy, int per_paged, int bottom_paged,
                     int unpaged_bottom_offset);

}  // namespace zlv::menu
