// The pen primitive and the plot page recorder: pixel mapping, the exact
// page record bytes, truncation on rewind and restart, page names, and
// clipping of coordinates far outside the window.
#include <gtest/gtest.h>

#include <array>
#include <filesystem>
#include <string>
#include <vector>

#include "common/blocks.h"
#include "common/blocks_plot.h"
#include "control/run_state.h"
#include "platform/window.h"
#include "plot/colours.h"
#include "plot/pen.h"
#include "plot/plot_page.h"
#include "support/runlog.h"
#include "tests/plot/page_records.h"
#include "tests/support/console_fixture.h"

namespace zlv {
namespace {

// One framed pen record as it lies on disk: 8, x, y, colour, pen, 8.
std::string pen_bytes(int16_t x, int16_t y, int16_t c, int16_t pen) {
    std::string r;
    auto put32 = [&](uint32_t v) {
        for (int i = 0; i < 4; ++i) r += char((v >> (8 * i)) & 0xFF);
    };
    auto put16 = [&](int16_t v) {
        r += char(uint16_t(v) & 0xFF);
        r += char(uint16_t(v) >> 8);
    };
    put32(8);
    put16(x);
    put16(y);
    put16(c);
    put16(pen);
    put32(8);
    return r;
}

using Rec = test::PenRecord;
using test::pen_records;

class PenTest : public ::testing::Test {
protected:
    void SetUp() override {
        reset_run_state();
        test::setup_screen();
        std::filesystem::create_directories(home.dir() / "PRTFIL");
    }
    std::string page(const std::string& name) { return home.read_file("PRTFIL/" + name + ".SVG"); }
    static int slot_at(int x, int y) { return plat::gfx_get_pixel_index(x, y); }
    test::TempHome home;
};

TEST_F(PenTest, UnitSquareMapsToPixelsWithTruncationTowardZero) {
    struct Row {
        int16_t ixmax, iymax;
        float x, y;
        int col, row;
    };
    const Row rows[] = {
        {1023, 767, 0.0f, 0.0f, 0, 767},      // bottom left corner
        {1023, 767, 1.0f, 1.0f, 1023, 0},     // top right corner
        {1279, 1023, 0.5f, 0.5f, 640, 511},   // 639.5 + 0.5 truncated
        {1023, 767, -0.0001f, 1.0001f, 0, 0}, // small negatives truncate to 0
        {1023, 767, 0.25f, 0.75f, 256, 192},  // 767 - INT(575.25 + 0.5)
    };
    for (const auto& r : rows) {
        SCRNGEO.IXMAX = r.ixmax;
        SCRNGEO.IYMAX = r.iymax;
        PLOT(r.x, r.y, kPenMove);
        int x = -1, y = -1;
        plat::gfx_get_position(x, y);
        EXPECT_EQ(x, r.col) << r.x;
        EXPECT_EQ(y, r.row) << r.y;
    }
}

TEST_F(PenTest, SmallDrawingWritesExactPageRecords) {
    DRWPAG("TST ");
    ASSERT_TRUE(PAGEON.LPAGE);
    EXPECT_FALSE(PRTSET.PAGFUL);
    PLTSTAT.ICOLOR = 2;
    PLOTPX(5.0f, 7.0f, kPenFrame);      // frame marker, whatever x and y
    PLOT(0.0f, 0.0f, kPenMove);
    plat::gfx_set_color_index(15);
    PLOT(0.5f, 0.0f, kPenDraw);
    PLOTPX(100.7f, 50.2f, kPenDot);
    PLOT(0.3f, 0.3f, kPenNoOp);         // neither drawn nor recorded
    SETCOLR(20);                         // dashed code: pen 5 + LSTYLE 0, y the code
    EXPECT_TRUE(PRTSET.PAGFUL);
    DRWSTP();

    const std::string expected = pen_bytes(1024, 768, 2, 18) + pen_bytes(0, 767, 2, 3) +
                                 pen_bytes(512, 767, 2, 2) + pen_bytes(100, 50, 2, 4) +
                                 pen_bytes(0, 20, 2, 5);
    EXPECT_EQ(page("TST"), expected);
    // The drawing: the line along the bottom row, the single dot.
    EXPECT_EQ(slot_at(0, 767), 15);
    EXPECT_EQ(slot_at(512, 767), 15);
    EXPECT_EQ(slot_at(513, 767), 0);
    EXPECT_EQ(slot_at(100, 50), 15);
    EXPECT_EQ(slot_at(101, 50), 0);
}

TEST_F(PenTest, DotCodesAndLabelLinesInThePage) {
    DRWPAG("DOT ");
    plat::gfx_set_color_index(10);
    // Codes 0, 1 and negative codes draw one pixel, as 4; above 4 nothing.
    PLOTPX(20.0f, 30.0f, 0);
    PLOTPX(21.0f, 30.0f, 1);
    PLOTPX(22.0f, 30.0f, -7);
    PLOTPX(23.0f, 30.0f, 12);
    PLOTPX(2.0f, 40.0f, kPenLabelBlock);
    write_page_label_line(5, "HELLO");
    write_page_label_line(-3, "");
    DRWSTP();
    for (int x : {20, 21, 22}) EXPECT_EQ(slot_at(x, 30), 10) << x;
    EXPECT_EQ(slot_at(23, 30), 0);

    std::string label = std::string("\x86\0\0\0", 4) + "\x05" + std::string(1, '\0') + "HELLO" +
                        std::string(127, ' ') + std::string("\x86\0\0\0", 4);
    std::string filler = std::string("\x86\0\0\0", 4) + "\xFD\xFF" + std::string(132, ' ') +
                         std::string("\x86\0\0\0", 4);
    EXPECT_EQ(page("DOT"), pen_bytes(20, 30, 0, 0) + pen_bytes(21, 30, 0, 1) +
                               pen_bytes(22, 30, 0, -7) + pen_bytes(23, 30, 0, 12) +
                               pen_bytes(2, 40, 0, 10) + label + filler);
    EXPECT_EQ(label.size(), 142u);  // 134 data bytes in their frame
}

TEST_F(PenTest, RewindAndRestartTruncateThePage) {
    DRWPAG("AB  ");
    for (int i = 0; i < 5; ++i) PLOTPX(float(i), 1.0f, kPenMove);
    ASSERT_EQ(page("AB").size(), 5u * 16u);

    PLOTS();  // a new frame: the page holds only what follows
    EXPECT_FALSE(PRTSET.PAGFUL);
    PLOTPX(9.0f, 9.0f, kPenDot);
    EXPECT_EQ(page("AB"), pen_bytes(9, 9, 0, 4));

    // The same page again keeps its place; another page closes it.
    DRWPAG("AB  ");
    PLOTPX(3.0f, 3.0f, kPenMove);
    EXPECT_EQ(page("AB"), pen_bytes(9, 9, 0, 4) + pen_bytes(3, 3, 0, 3));
    DRWPAG("CD  ");
    PLOTPX(1.0f, 2.0f, kPenMove);
    DRWSTP();
    EXPECT_EQ(page("AB").size(), 32u);
    EXPECT_EQ(page("CD"), pen_bytes(1, 2, 0, 3));

    // Restarting an existing page replaces it from its first record.
    DRWPAG("AB  ");
    PLOTPX(4.0f, 4.0f, kPenDraw);
    DRWREW();
    PLOTPX(6.0f, 6.0f, kPenMove);
    DRWSTP();
    EXPECT_EQ(page("AB"), pen_bytes(6, 6, 0, 3));
    // Without a page the pen only draws.
    PLOTPX(7.0f, 7.0f, kPenMove);
    EXPECT_EQ(page("AB"), pen_bytes(6, 6, 0, 3));
}

TEST_F(PenTest, PageNamesAndFileNames) {
    struct Row {
        const char* name;
        const char* file;   // 15 characters, blank-padded
        int16_t ierr;
    };
    const Row rows[] = {
        {" AB ", "PRTFIL\\AB.SVG  ", 0},
        {"&PRT", "PRTFIL\\&PRT.SVG", 0},
        {"MENU", "PRTFIL\\MENU.SVG", 0},
        {"A/B ", "PRTFIL\\A/B.SVG ", 1},  // a path in the name is refused
        {"..  ", "PRTFIL\\...SVG  ", 1},
        {"    ", "PRTFIL\\.SVG    ", 1},
    };
    for (const auto& r : rows) {
        Text<15> file;
        int16_t ierr = -1;
        NAM2FIL(Text<4>(r.name), 86, 'U', file, ierr);
        EXPECT_EQ(file.view(), std::string_view(r.file)) << r.name;
        EXPECT_EQ(ierr, r.ierr) << r.name;
        io::close(86);
    }
    Text<15> file;
    int16_t ierr = -1;
    NAM2FIL("ZZZZ", 86, 'O', file, ierr);  // "O": an existing file only
    EXPECT_EQ(ierr, 1);

    Text<4> name;
    FIL2NAM("PRTFIL\\SAVE.SVG", name);
    EXPECT_EQ(name.view(), "SAVE");
    FIL2NAM("PRTFIL\\GSV.SVG ", name);  // the extension's letters inside do not cut it
    EXPECT_EQ(name.view(), "GSV ");
    FIL2NAM("NOSLASH.SVG    ", name);
    EXPECT_EQ(name.view(), "    ");

    // A page that cannot be opened leaves recording off.
    DRWPAG("A\\B ");
    EXPECT_FALSE(PAGEON.LPAGE);
    EXPECT_FALSE(std::filesystem::exists(home.dir() / "A"));
}

TEST_F(PenTest, FarCoordinatesAreClippedBeforeTheyBecomePixels) {
    // Without clipping, x = 70000 would wrap to 4464 in 2 bytes and the
    // line would run the wrong way. The line from (100, 300) towards
    // (70000, 300) is drawn to the guard box along row 300.
    DRWPAG("FAR ");
    plat::gfx_set_color_index(14);
    PLOTPX(100.0f, 300.0f, kPenMove);
    PLOTPX(70000.0f, 300.0f, kPenDraw);
    EXPECT_EQ(slot_at(1023, 300), 14);
    EXPECT_EQ(slot_at(500, 300), 14);
    // Back from far outside through the window: the page gets a move to the
    // clipped start, then the line, so a replay draws what the window shows.
    PLOTPX(200.0f, 400.0f, kPenDraw);
    // Huge unit-square values and a segment wholly outside.
    PLOT(1.0e20f, -1.0e20f, kPenMove);
    PLOT(2.0e20f, 1.0e20f, kPenDraw);
    DRWSTP();

    const auto recs = pen_records(page("FAR"));
    ASSERT_EQ(recs.size(), 6u);
    EXPECT_EQ(recs[0], (Rec{100, 300, 0, 3}));
    EXPECT_EQ(recs[1], (Rec{kPenGuard, 300, 0, 2}));
    EXPECT_EQ(recs[2].pen, kPenMove);
    EXPECT_EQ(recs[2].x, kPenGuard);
    EXPECT_EQ(recs[3], (Rec{200, 400, 0, 2}));
    EXPECT_EQ(recs[4], (Rec{kPenGuard, kPenGuard, 0, 3}));
    EXPECT_EQ(recs[5].pen, kPenMove);  // nothing of it inside: a move
    // The clipped start lies on the true line from (70000, 300) to (200, 400).
    const double t = (70000.0 - kPenGuard) / (70000.0 - 200.0);
    EXPECT_NEAR(recs[2].y, 300.0 + t * 100.0, 0.5);
    // The visible part of that line is where the true line runs.
    EXPECT_EQ(slot_at(200, 400), 14);
}

TEST_F(PenTest, FirstFrameLogsTheWindowSizeOnce) {
    home.write_file("M.OUT", "");
    ASSERT_EQ(io::open_text(kUnitRunLog, "M.OUT", io::Status::Old), 0);
    plat::WinConfig cfg;
    cfg.numxpixels = 640;
    cfg.numypixels = 480;
    plat::win_set_config(cfg);
    LBLCOM.LNDFLG = true;
    PLOTS();
    EXPECT_FALSE(LBLCOM.LNDFLG);
    PLOTS();
    io::close(kUnitRunLog);
    const std::string log = home.read_file("M.OUT");
    EXPECT_EQ(log, " X,Y PIXELS=         640         480\n");
}

}  // namespace
}  // namespace zlv
