// Colour codes with their line styles and palette slots, the override, the
// palette file read through the item table, the colour strip's page
// records, and the white-on-black copy.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "common/blocks.h"
#include "common/blocks_plot.h"
#include "control/run_state.h"
#include "platform/keyboard.h"
#include "platform/system.h"
#include "platform/window.h"
#include "plot/colours.h"
#include "plot/pen.h"
#include "plot/plot_page.h"
#include "support/runlog.h"
#include "tests/plot/page_records.h"
#include "tests/support/console_fixture.h"

namespace zlv {
namespace {

const char* const kTable =
    "2 PALETT\n"
    "2\n"
    "4\n"
    "0 $$$$$$\n";

using Rec = test::PenRecord;
using test::pen_records;

class ColoursTest : public ::testing::Test {
protected:
    void SetUp() override {
        reset_run_state();
        plat::sys_set_fast_clock(true);  // message waits pass at once
        test::setup_screen();
        std::filesystem::create_directories(home.dir() / "PRTFIL");
        home.write_file("DATA/FILTBL.DAT", kTable);
        home.write_file("M.OUT", "");
        io::open_text(kUnitRunLog, "M.OUT", io::Status::Old);
    }
    std::string log() {
        io::flush(kUnitRunLog);
        return home.read_file("M.OUT");
    }
    // Draws a short line in the current colour and style and returns the
    // slot of its first pixel.
    static int drawn_slot() {
        PLOTPX(10.0f, 10.0f, kPenMove);
        PLOTPX(40.0f, 10.0f, kPenDraw);
        return plat::gfx_get_pixel_index(10, 10);
    }
    test::TempHome home;
};

TEST_F(ColoursTest, CodesChooseStyleAndSlotWithTheBuiltInPalette) {
    struct Row {
        int16_t lstyle, code;
        uint16_t mask;
        int index;   // window palette index drawn
    };
    const Row rows[] = {
        {0, 1, 0xFFFF, 13},   // slot 1
        {0, 16, 0xFFFF, 0},   // slot 16
        {0, 20, 0xF0F0, 14},  // dashed, slot 4
        {0, 35, 0x5555, 7},   // dotted, slot 15
        {0, 36, 0x5555, 7},   // slot 17
        {0, 38, 0x5555, 7},   // slot 18
        {0, 40, 0xFFFF, 7},   // above 38: solid, slot 17
        {3, 33, 0xE4E4, 13},  // style from LSTYLE, slot 33 mod 16 = 1
        {-1, 20, 0xFFFF, 14}, // forced solid
        {4, 40, 0xFFFF, 7},   // LSTYLE does not touch codes above 35
        {9, 5, 0xFFFF, 11},   // no such style: solid
    };
    for (const auto& r : rows) {
        CLRSTY.LSTYLE = r.lstyle;
        SETCOLR(r.code);
        EXPECT_EQ(plat::gfx_get_line_style(), r.mask) << r.code << " style " << r.lstyle;
        EXPECT_EQ(plat::gfx_get_color_rgb(), plat::kStandardPalette[std::size_t(r.index)])
            << r.code << " style " << r.lstyle;
        EXPECT_EQ(CLRSTY.ICLR, r.code);
    }
}

TEST_F(ColoursTest, OverrideZeroAndNegativeCodes) {
    CLRNUM(5);
    SETCOLR(2);
    EXPECT_EQ(CLRSTY.ICLR, 5);
    EXPECT_EQ(CLRSTY.ICLRN, 0);
    SETCOLR(2);
    EXPECT_EQ(CLRSTY.ICLR, 2);
    CLRNUM(5);
    SETCOLR(36);  // codes from 36 on leave the override waiting
    EXPECT_EQ(CLRSTY.ICLR, 36);
    EXPECT_EQ(CLRSTY.ICLRN, 5);

    CLRSTY.ICLRN = 0;
    SETCOLR(0);
    EXPECT_EQ(plat::gfx_get_color_rgb(), plat::kStandardPalette[13]);  // slot 1
    SETCOLR(-3);
    EXPECT_EQ(plat::gfx_get_color_rgb(), plat::kStandardPalette[13]);
    EXPECT_NE(log().find(" ICOLR,ICLR,CLRXX3          -3          -3           0"),
              std::string::npos)
        << log();
}

TEST_F(ColoursTest, ColourRecordsAndDashPhaseAcrossSegments) {
    DRWPAG("CLR ");
    SETCOLR(20);
    CLRSTY.LSTYLE = -1;
    SETCOLR(20);  // forced solid: pen 5 and the slot
    CLRSTY.LSTYLE = 2;
    SETCOLR(20);
    DRWSTP();
    EXPECT_EQ(pen_records(home.read_file("PRTFIL/CLR.SVG")),
              (std::vector<Rec>{{0, 20, 0, 5}, {0, 4, 0, 5}, {0, 20, 0, 7}}));

    // A dashed polyline keeps its rhythm when the same code is set again
    // between its segments: 0xF0F0 gives 4 lit, 4 dark along the row.
    CLRSTY.LSTYLE = 0;
    SETCOLR(20);
    PLOTPX(100.0f, 200.0f, kPenMove);
    PLOTPX(105.0f, 200.0f, kPenDraw);
    SETCOLR(20);
    PLOTPX(115.0f, 200.0f, kPenDraw);
    std::string lit;
    for (int x = 100; x <= 115; ++x) lit += plat::gfx_get_pixel_index(x, 200) == 14 ? '#' : '.';
    EXPECT_EQ(lit, "####....####....");
}

TEST_F(ColoursTest, PaletteFileIsReadOnceThroughTheItemTable) {
    // Missing file: built-in colours, tried again on the next call.
    SETCOLR(1);
    EXPECT_EQ(plat::gfx_get_color_rgb(), plat::kStandardPalette[13]);
    home.write_file("USER/PALETTE.DAT",
                    "* item 1\n"
                    "1 2 3 4 5 6 7 8 9 10 11 12 13 14 15 0\n"
                    "* item 2\n"
                    "9 10 1 12 1 3 4\n");
    SETCOLR(1);
    EXPECT_EQ(plat::gfx_get_color_rgb(), plat::kStandardPalette[1]);
    EXPECT_EQ(palette_slot(16), 0);
    EXPECT_EQ(CLRSTY.ICLRM0, 9);
    EXPECT_EQ(CLRSTY.ICLRM1, 10);
    EXPECT_EQ(CLRSTY.ICLRBK, 1);
    EXPECT_EQ(CLRSTY.ICLRM2, 12);
    EXPECT_EQ(CLRSTY.LSTYM, (std::array<int16_t, 3>{int16_t(0xF0F0), int16_t(0xE4E4),
                                                   int16_t(0xFCFC)}));
    // Read once: a changed file is not read again in the run.
    home.write_file("USER/PALETTE.DAT", "*\n5 5 5 5 5 5 5 5 5 5 5 5 5 5 5 5\n*\n1 1 1 1 0 0 0\n");
    SETCOLR(1);
    EXPECT_EQ(plat::gfx_get_color_rgb(), plat::kStandardPalette[1]);
}

TEST_F(ColoursTest, DamagedPaletteKeepsTheBuiltInValues) {
    struct Row {
        const char* file;
        int slot1, slot17;   // window indices after the load
    };
    const Row rows[] = {
        {"*\n1 2 3 XX\n*\n9 10 1 12 1 3 4\n", 13, 9},                         // item 1 unreadable
        {"*\n1 2 3 4 5 6 7 8 9 10 11 12 13 14 15 99\n*\n9 10 1 12 1 3 4\n", 13, 9},  // out of range
        {"*\n1 2 3 4 5 6 7 8 9 10 11 12 13 14 15 0\n*\n9 10 1 12 1 3 7\n", 1, 7},     // bad style
        {"*\n1 2 3 4 5 6 7 8 9 10 11 12 13 14 15 0\n", 1, 7},                  // item 2 missing
        {"", 13, 7},                                                             // empty file
    };
    plat::kbd_use_script(std::string(20, '\r'));  // POSFIL's file-error reports wait for a key
    for (const auto& r : rows) {
        reset_colour_state();
        home.write_file("USER/PALETTE.DAT", r.file);
        SETCOLR(1);
        EXPECT_EQ(palette_slot(1), r.slot1) << r.file;
        EXPECT_EQ(palette_slot(17), r.slot17) << r.file;
        EXPECT_EQ(palette_slot(19), r.slot17 == 9 ? 1 : 7) << r.file;
    }
    EXPECT_NE(log().find("PALETTE.DAT ITEM 1"), std::string::npos);
}

TEST_F(ColoursTest, ColourStripRecordsOnASmallWindow) {
    SCRNGEO.IYMAX = 599;
    CLRSTY.LSTYLE = 3;
    CLRSTY.ICLRN = 7;
    DRWPAG("BAR ");
    CLRBAR();
    DRWSTP();
    EXPECT_EQ(CLRSTY.LSTYLE, 3);
    EXPECT_EQ(CLRSTY.ICLRN, 7);
    const auto recs = pen_records(home.read_file("PRTFIL/BAR.SVG"));
    ASSERT_EQ(recs.size(), 1u + 1u + 2u * (1u + 70u) + 1u + 1u);
    EXPECT_EQ(recs.front(), (Rec{0, 0, 0, 20}));
    EXPECT_EQ(recs[1], (Rec{0, 599, 0, 3}));
    for (int row = 0; row < 2; ++row) {
        const std::size_t at = 2 + std::size_t(row) * 71;
        EXPECT_EQ(recs[at], (Rec{0, int16_t(599 - row), 0, 3}));
        for (int code = 1; code <= 35; ++code) {
            EXPECT_EQ(recs[at + 1 + 2 * std::size_t(code - 1)], (Rec{0, int16_t(code), 0, 5}));
            EXPECT_EQ(recs[at + 2 + 2 * std::size_t(code - 1)].pen, kPenDraw);
        }
    }
    EXPECT_EQ(recs[144].pen, kPenMove);
    EXPECT_EQ(recs[144].y, 599);
    EXPECT_EQ(recs.back(), (Rec{0, 1, 0, 20}));
    // The strip's right end reaches the right edge.
    EXPECT_NEAR(recs[143].x, 1023, 1);
}

TEST_F(ColoursTest, WhiteOnBlackMovesLitPixelsRightAndScalesRows) {
    struct Row {
        float prtscl;
        int new_row, max_row;   // of the pixels at rows 50 and 200
    };
    for (const Row r : {Row{1.0f, 50, 200}, Row{2.0f, 116, 416}}) {
        plat::window_reset();
        PRTSET.PRTSCL = r.prtscl;
        plat::gfx_set_color_index(12);
        plat::gfx_set_pixel(100, 50);
        plat::gfx_set_pixel(300, 200);
        BLKWHT();
        EXPECT_EQ(plat::gfx_get_pixel_index(100, 50), 0) << r.prtscl;
        EXPECT_EQ(plat::gfx_get_pixel_index(101, r.new_row), 15) << r.prtscl;
        EXPECT_EQ(plat::gfx_get_pixel_index(102, r.new_row), 0) << r.prtscl;
        // The frame: top row, the lowest row given, both sides down to it.
        EXPECT_EQ(plat::gfx_get_pixel_index(500, 0), 15);
        EXPECT_EQ(plat::gfx_get_pixel_index(500, r.max_row), 15);
        EXPECT_EQ(plat::gfx_get_pixel_index(1023, r.max_row), 15);
        EXPECT_EQ(plat::gfx_get_pixel_index(0, r.max_row - 1), 15);
        EXPECT_EQ(plat::gfx_get_pixel_index(1023, r.max_row + 1), 0);
        EXPECT_EQ(plat::gfx_get_pixel_index(500, r.max_row + 1), 0);
    }
}

TEST_F(ColoursTest, ClearScreenUsesThePaletteBackground) {
    home.write_file("USER/PALETTE.DAT",
                    "*\n13 12 15 14 11 10 9 6 5 4 3 2 1 8 7 0\n*\n7 15 1 14 2 0 0\n");
    SETCOLR(1);
    CLRSCRN();
    EXPECT_EQ(plat::gfx_get_pixel_index(300, 300), 1);
}

}  // namespace
}  // namespace zlv
