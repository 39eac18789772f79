// Stored plot pages: replay onto the window with the colour state kept,
// reopening for appending, the automatic names, the page listing and the
// page-save option. Pages are written record by record here in the layout
// of plot/plot_page.h (unformatted records framed by their byte counts).
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "common/blocks.h"
#include "common/blocks_plot.h"
#include "common/little_endian.h"
#include "control/run_state.h"
#include "platform/units.h"
#include "platform/window.h"
#include "plot/colours.h"
#include "plot/page_replay.h"
#include "plot/pen.h"
#include "plot/plot_page.h"
#include "support/runlog.h"
#include "tests/plot/page_records.h"
#include "platform/window_internal.h"
#include "tests/support/console_fixture.h"

namespace zlv {
namespace {

namespace fs = std::filesystem;

// One unformatted record: 4-byte count, data, 4-byte count.
std::string framed(const std::string& data) {
    std::string out(4, '\0');
    const uint32_t n = uint32_t(data.size());
    for (int k = 0; k < 4; ++k) out[std::size_t(k)] = char((n >> (8 * k)) & 0xFF);
    return out + data + out;
}
std::string pen(int16_t x, int16_t y, int16_t c, int16_t p) {
    std::string d(8, '\0');
    std::span<char> b(d.data(), d.size());
    le::put_i2(b, 0, x);
    le::put_i2(b, 2, y);
    le::put_i2(b, 4, c);
    le::put_i2(b, 6, p);
    return framed(d);
}
std::string label_line(const std::string& text) {
    std::string d(134, ' ');
    std::span<char> b(d.data(), d.size());
    le::put_i2(b, 0, int16_t(text.size()));
    d.replace(2, text.size(), text);
    return framed(d);
}

class PageReplayTest : public test::ConsoleTest {
protected:
    void SetUp() override {
        test::ConsoleTest::SetUp();
        fs::create_directories(home.dir() / "PRTFIL");
        home.write_messages({{14, "NO SAVED PAGES"},
                             {110, "PAGE OPTION NOW"},
                             {111, "NO SUCH PAGE OPTION:"},
                             {113, "SAVED PAGES:"},
                             {228, "NO AUTOMATIC PAGE NAME"}});
        ASSERT_EQ(io::open_text(kUnitRunLog, "M.OUT", io::Status::Replace), io::kOk);
        auto& p = PRTSET;
        const char* letters = "PMASC";
        const char* words[] = {"PAGE", "MENU", "ASK", "SEQUENCE", "CONTINUOUS"};
        for (std::size_t k = 0; k < 5; ++k) {
            p.POPTL[k] = std::string_view(&letters[k], 1);
            p.POPTW[k] = words[k];
        }
        p.POPTC = "P";
        SETUP.CMODE = "CMND";
    }
    void write_page(const std::string& name, const std::string& bytes) {
        std::ofstream(home.dir() / "PRTFIL" / (name + ".SVG"), std::ios::binary) << bytes;
        io::files_changed();
    }
    void TearDown() override { plat::detail::set_text_echo({}); }
    std::string row(int r) { return test::GlyphReader::get().row_text(r, 1, 70); }
};

TEST_F(PageReplayTest, ReplayDrawsTheRecordsAndKeepsTheColourState) {
    // Empty page: nothing replayed, the colour state as before.
    write_page("EMPT", "");
    CLRSTY.ICLR = 5;
    CLRSTY.LSTYLE = 1;
    int32_t st = 0;
    SEEPAG("EMPT", st);
    EXPECT_EQ(st, 1);
    EXPECT_EQ(CLRSTY.ICLR, 5);
    EXPECT_EQ(CLRSTY.LSTYLE, 1);

    // A move, a line, then a dotted colour (pen 7, colour code 3 in y):
    // the line lands on the window; the state comes back afterwards.
    plat::gfx_clear_screen();
    write_page("LINE", pen(100, 100, 0, 3) + pen(200, 100, 0, 2) + pen(0, 3, 1, 7) +
                           pen(200, 300, 0, 2));
    SEEPAG("LINE", st);
    EXPECT_EQ(st, 0);
    EXPECT_EQ(PAGREC.NPGREC, 4);
    EXPECT_NE(plat::gfx_get_pixel_rgb(150, 100), plat::gfx_get_bk_color_rgb());
    EXPECT_EQ(CLRSTY.ICLR, 5);
    EXPECT_EQ(CLRSTY.LSTYLE, 1);
    EXPECT_TRUE(LBLCOM.LREPLY);
    EXPECT_FALSE(io::is_open(kUnitPlotPage));

    // A label block of three lines counts four records.
    write_page("LABL", pen(3, 2, 0, 10) + label_line("ONE") + label_line("TWO") +
                           label_line("THREE"));
    SEEPAG("LABL", st);
    EXPECT_EQ(st, 0);
    EXPECT_EQ(PAGREC.NPGREC, 4);

    // A missing page: the message on row 1; "MENU" in menu mode: nothing.
    test::capture_console();
    SEEPAG("NONE", st);
    EXPECT_EQ(st, 1);
    EXPECT_NE(test::console_text().find(" GRAPHICS SAVE FILE PRTFIL\\NONE.SVG"), std::string::npos)
        << test::console_text();
    test::capture_console();
    SETUP.CMODE = "MENU";
    SEEPAG("MENU", st);
    EXPECT_EQ(st, 1);
    EXPECT_EQ(test::console_text().find("GRAPHICS SAVE FILE"), std::string::npos);
}

// Colour records: the code form (x 0, y the code) as stored pages hold it,
// and the slot form (x a palette slot 17 to 22, the map layers') that no
// code reaches: each line lands in the colour its record names.
TEST_F(PageReplayTest, ColourRecordsOfCodesAndOfMapSlotsReplayTheirColours) {
    const auto colour_of = [](int slot) {
        return plat::kStandardPalette[std::size_t(palette_slot(slot) & 15)];
    };
    struct Case {
        const char* what;
        std::string colour_record;
        int slot;  // the palette slot the line must be drawn in
    };
    const Case cases[] = {
        {"code 3, solid", pen(0, 3, 0, 5), 3},
        {"code 38 (slot 18), as old pages hold it", pen(0, 38, 0, 7), 18},
        {"slot 17, map layer 0", pen(17, 39, 0, 5), 17},
        {"slot 18, map layer 1", pen(18, 38, 0, 5), 18},
        {"slot 20, map layer 2", pen(20, 39, 0, 5), 20},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        plat::gfx_clear_screen();
        write_page("CLR", pen(0, 1, 0, 5) + c.colour_record + pen(100, 100, 0, 3) +
                              pen(300, 100, 0, 2));
        int32_t st = 1;
        SEEPAG("CLR", st);
        ASSERT_EQ(st, 0);
        // Every pixel the line set is of that colour (dotted styles leave gaps).
        int drawn = 0, other = 0;
        for (int x = 100; x <= 300; ++x) {
            const uint32_t px = plat::gfx_get_pixel_rgb(x, 100);
            if (px == colour_of(c.slot)) ++drawn;
            else if (px != plat::gfx_get_bk_color_rgb()) ++other;
        }
        EXPECT_GT(drawn, 80);
        EXPECT_EQ(other, 0);
    }
    // The built-in palette gives slot 20 a colour of its own (not slot 1's
    // or slot 17's), so the case above tells the forms apart.
    EXPECT_NE(colour_of(20), colour_of(1));
    EXPECT_NE(colour_of(20), colour_of(17));
}

// Damaged pages: a cut-off record, garbage, a label block that claims more
// lines than follow or an absurd count: the replay stops or skips, nothing
// is read past the file and the colour state comes back.
TEST_F(PageReplayTest, DamagedPagesReplayWhatTheyHoldAndNoMore) {
    struct Row {
        const char* name;
        std::string bytes;
        int32_t istat;
    };
    const std::string good = pen(10, 10, 0, 3) + pen(50, 10, 0, 2);
    const Row rows[] = {
        {"CUT1", good + pen(1, 1, 0, 2).substr(0, 9), 0},
        {"JUNK", std::string("\x07\x00\x00\x00garbage!\x07", 13), 1},
        {"LBL9", good + pen(9, 2, 0, 10) + label_line("ONLY ONE"), 0},
        {"LBLX", good + pen(30000, 2, 0, 10) + pen(60, 10, 0, 2), 0},
    };
    CLRSTY.ICLR = 7;
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        write_page(r.name, r.bytes);
        int32_t st = -5;
        SEEPAG(r.name, st);
        EXPECT_EQ(st, r.istat);
        EXPECT_EQ(CLRSTY.ICLR, 7);
        EXPECT_FALSE(io::is_open(kUnitPlotPage));
    }
}

// After a replay the page reopens behind the records read, and recording
// appends to it.
TEST_F(PageReplayTest, SetpagAppendsBehindTheReplayedRecords) {
    write_page("APND", pen(10, 10, 0, 3) + pen(20, 20, 0, 2));
    int32_t st = 0;
    SEEPAG("APND", st);
    ASSERT_EQ(st, 0);
    SETPAG("APND");
    EXPECT_TRUE(PAGEON.LPAGE);
    EXPECT_TRUE(PRTSET.PAGFUL);
    write_pen_record(30, 30, 0, 2);
    DRWSTP();
    const auto recs = test::pen_records(home.read_file("PRTFIL/APND.SVG"));
    ASSERT_EQ(recs.size(), 3u);
    EXPECT_EQ(recs[2], (test::PenRecord{30, 30, 0, 2}));
    // A missing page changes nothing.
    PAGEON.LPAGE = false;
    SETPAG("GONE");
    EXPECT_FALSE(PAGEON.LPAGE);
}

TEST_F(PageReplayTest, AutomaticNamesCountUpAndStopWhenAllAreTaken) {
    struct Row {
        const char* from;
        const char* next;
    };
    const Row rows[] = {{"!AAA", "!AAB"}, {"!AAB", "!AAC"}, {"!AAZ", "!ABA"},
                        {"!AZZ", "!BAA"}, {"!ZZY", "!ZZZ"}, {"!ZZZ", "!AAB"}};
    for (const Row& r : rows) EXPECT_EQ(next_automatic_name(r.from), r.next) << r.from;

    // Only the marker: !AAB; the last listed !AAZ: !ABA.
    Word name = Word::blanks();
    int16_t ierr = 0;
    AUTONAM(name, ierr);
    EXPECT_EQ(ierr, 0);
    EXPECT_EQ(name, "!AAB");
    write_page("!AAZ", pen(1, 1, 0, 3));
    name = Word::blanks();
    AUTONAM(name, ierr);
    EXPECT_EQ(name, "!ABA");
    EXPECT_FALSE(fs::exists(home.dir() / "PRTFIL" / "TMP1.DAT"));

    // The last name !ZZZ: the first free one from !AAB on.
    write_page("!ZZZ", pen(1, 1, 0, 3));
    write_page("!AAB", pen(1, 1, 0, 3));
    name = Word::blanks();
    AUTONAM(name, ierr);
    EXPECT_EQ(name, "!AAC");

    // Every name in use: a message and a failure, not an endless search.
    for (Word n = "!AAB";; n = next_automatic_name(n)) {
        std::ofstream(home.dir() / "PRTFIL" / (n.str() + ".SVG"));
        if (n == "!ZZZ") break;
    }
    io::files_changed();
    name = Word::blanks();
    AUTONAM(name, ierr);
    EXPECT_EQ(ierr, 1);
    io::flush(kUnitRunLog);
    EXPECT_NE(home.read_file("M.OUT").find("ALL 17575 AUTOMATIC PAGE NAMES ARE IN USE"),
              std::string::npos);
}

TEST_F(PageReplayTest, ListingShowsThePagesElevenToARowAndSkipsTheOthers) {
    for (const char* n : {"MENU", "&PRT", "!AAB", "AB"}) write_page(n, pen(1, 1, 0, 3));
    // Rows and columns as LOCATE counts them: text from column 1 of the
    // console's row 1, names every 6 columns.
    LSTSVG();
    EXPECT_EQ(row(1).substr(0, 13), " SAVED PAGES:");
    EXPECT_EQ(row(2).substr(0, 13), "   AB  MENU  ");
    EXPECT_FALSE(fs::exists(home.dir() / "DIRLST.DAT"));
    // The marker is no page; a real page "A" is listed and never written over.
    write_page("A", pen(5, 5, 0, 3));
    for (const char* n : {"P1", "P2", "P3", "P4", "P5", "P6", "P7", "P8"}) write_page(n, pen(1, 1, 0, 3));
    plat::gfx_clear_screen();
    LSTSVG();
    EXPECT_EQ(home.read_file("PRTFIL/A.SVG").size(), 16u);
    const std::string full = "    A    AB  MENU    P1    P2    P3    P4    P5    P6    P7    P8";
    EXPECT_EQ(row(2).substr(0, full.size() + 3), full + "   ");
    EXPECT_EQ(row(3).substr(0, 5), "     ");
    // A shorter listing over the longer one, the screen not cleared: its
    // row is blank to the right of its names.
    for (const char* n : {"P1", "P2", "P3", "P4", "P5", "P6", "P7", "P8"})
        fs::remove(home.dir() / "PRTFIL" / (std::string(n) + ".SVG"));
    io::files_changed();
    LSTSVG();
    const std::string shorter = "    A    AB  MENU";
    EXPECT_EQ(row(2), shorter + std::string(70 - shorter.size(), ' '));
}

TEST_F(PageReplayTest, PageOptionFollowsTheModeRules) {
    // In command mode the letter of option 2 ("M") means option 5.
    SETPOPT("POPM", 1);
    EXPECT_EQ(PRTSET.POPTC, "C");
    EXPECT_TRUE(PAGEON.LPAGE);  // the "&PRT" page is recorded
    // A letter of no option: message 111, nothing changes.
    test::capture_console();
    SETPOPT("POPX", 1);
    EXPECT_EQ(PRTSET.POPTC, "C");
    // Away from option 5: recording stops and its page is deleted.
    SETPOPT("POPS", 1);
    EXPECT_EQ(PRTSET.POPTC, "S");
    EXPECT_FALSE(PAGEON.LPAGE);
    EXPECT_FALSE(fs::exists(home.dir() / "PRTFIL" / "&PRT.SVG"));
}

}  // namespace
}  // namespace zlv
