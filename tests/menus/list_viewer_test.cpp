// Page arithmetic of the menus' selection lists.
#include <gtest/gtest.h>

#include "menus/list_viewer.h"

namespace zlv::menu {
namespace {

using Move = ListPages::Move;

// The file list's layout on a 480-pixel-high window: PER (479 - 70) / 14 - 1.
ListPages file_list(int n) { return list_pages(n, 479, (479 - 70) / 14 - 1, 465, 70); }

TEST(ListPages, PagedOnlyWhenTheListDoesNotFit) {
    struct Row { int n; bool paged; int per, bottom; };
    const Row rows[] = {
        {28, false, 28, 462},  // 14 N + 70 = 462 is not above 465
        {29, true, 28, 465},
        {30, true, 28, 465},
        {0, false, 0, 70},     // an empty list: the box with its title only
    };
    for (const Row& r : rows) {
        const ListPages l = file_list(r.n);
        EXPECT_EQ(l.paged, r.paged) << r.n;
        EXPECT_EQ(l.per, r.per) << r.n;
        EXPECT_EQ(l.bottom, r.bottom) << r.n;
    }
    EXPECT_EQ(file_list(0).entry(), 0);  // nothing to choose
}

TEST(ListPages, DownAndUpCrossPagesAndStopAtTheEnds) {
    ListPages l = file_list(30);
    EXPECT_EQ(l.up(), Move::None);  // first line of the first page
    for (int i = 1; i < 28; ++i) EXPECT_EQ(l.down(), Move::Bar);
    EXPECT_EQ(l.entry(), 28);
    EXPECT_EQ(l.down(), Move::Page);  // file 28 to page 2, file 29 highlighted
    EXPECT_EQ(l.page, 2);
    EXPECT_EQ(l.entry(), 29);
    EXPECT_EQ(l.lines(), 2);
    EXPECT_EQ(l.down(), Move::Bar);
    EXPECT_EQ(l.entry(), 30);
    EXPECT_EQ(l.down(), Move::None);  // last line of the last page
    EXPECT_EQ(l.next_page(), Move::None);
    EXPECT_EQ(l.up(), Move::Bar);
    EXPECT_EQ(l.up(), Move::Page);  // back to page 1, which opens on its first line
    EXPECT_EQ(l.entry(), 1);
    EXPECT_EQ(l.prev_page(), Move::None);
    EXPECT_EQ(l.next_page(), Move::Page);
    EXPECT_EQ(l.entry(), 29);
}

TEST(ListPages, AListOnOnePageKeepsToItsEntries) {
    ListPages l = file_list(3);
    EXPECT_EQ(l.down(), Move::Bar);
    EXPECT_EQ(l.down(), Move::Bar);
    EXPECT_EQ(l.down(), Move::None);
    EXPECT_EQ(l.next_page(), Move::None);
    EXPECT_EQ(l.entry(), 3);
    l.line = 5;  // a restored line beyond the entries selects nothing
    EXPECT_EQ(l.entry(), 0);
}

}  // namespace
}  // namespace zlv::menu
