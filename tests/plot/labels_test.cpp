// Label system start-up, the empty store's bytes, the temporary label file,
// the screen text line GRFTXT and the page recording seam; the blocks of the
// store (lines, fillers, appending, closing, the walk), their copies in a
// plot page and back, damaged stores and pages, and the screen-text actions.
#include <gtest/gtest.h>

#include <array>
#include <span>
#include <string>
#include <vector>

#include "common/little_endian.h"

#include "common/blocks.h"
#include "common/blocks_plot.h"
#include "platform/keyboard.h"
#include "platform/units.h"
#include "platform/window.h"
#include "plot/labels.h"
#include "plot/page.h"
#include "plot/screen_text.h"
#include "support/console.h"
#include "support/runlog.h"
#include "tests/plot/page_records.h"
#include "tests/support/console_fixture.h"

namespace zlv {
namespace {

using test::padded;

// In both entries the number before the name equals the count of number lines below it: 2 for
// ZLVMOD, 3 for ZLVLBL. The $$$$$$ entry with 0 comes last, so a search for a missing name ends
// there.
const char* const kTable =
    "2 ZLVMOD\n"
    "1\n"
    "4\n"
    "3 ZLVLBL\n"
    "1\n"
    "2\n"
    "5\n"
    "0 $$$$$$\n";

// Gives each test a home folder with messages, the file table and a user label file, but does not
// call LBINIT. Tests therefore start with the label store closed and call init() themselves when
// they need it.
class LabelsTest : public test::ConsoleTest {
protected:
    void SetUp() override {
        test::ConsoleTest::SetUp();
        // Message 127 supplies the four letters that LBINIT puts into CHEMI. The third is O here
        // and not the default E, so a test can tell a letter that was read from one that was
        // filled in.
        home.write_messages({{98, "FILE ERROR"}, {127, "N S O W"}, {245, "END OF FILE"},
                             {246, "NOT IN TABLE"}});
        home.write_file("DATA/FILTBL.DAT", kTable);
        write_user("850 700 500 -1", "50 100 180 250");
        plat::kbd_use_script("");  // nothing here may wait for a key
    }
    // The title stands in quotes so that its comma stays part of the text instead of ending the
    // field. The level list comes on the second line and the text list on the third; after a blank
    // line the text list is repeated.
    void write_user(const std::string& levels, const std::string& texts) {
        home.write_file("USER/ZLVLBL.USR",
                        "'MY TITLE, WITH COMMA'\n" + levels + "\n" + texts + "\n\n" + texts + "\n");
    }
    // Runs LBINIT and hands back its status. The preset -7 is neither the 0 nor the 1 the tests
    // expect, so an LBINIT that left ier alone would fail the check.
    int32_t init() {
        std::array<int32_t, 15> work{};
        int32_t ier = -7;
        LBINIT(work, ier);
        return ier;
    }
};

// Builds the 136 bytes of a header record as they must stand in the file: newline and zero byte
// first, then three 32-bit values with the low byte first at offsets 2, 6 and 10, the rest zero. A
// value of 2 gives 02 00 00 00, and -1 gives four FF bytes.
std::string store_record(int32_t a, int32_t b, int32_t c) {
    std::string r(136, '\0');
    r[0] = '\n';
    auto put = [&](std::size_t at, int32_t v) {
        for (int i = 0; i < 4; ++i) r[at + std::size_t(i)] = char((uint32_t(v) >> (8 * i)) & 0xFF);
    };
    put(2, a);
    put(6, b);
    put(10, c);
    return r;
}

// Level numbers are right-aligned in four columns, so 850 becomes " 850". The second list gets
// three digits with leading zeros and a blank behind, so 50 becomes "050 ". The -1 ends the level
// list and is not counted.
TEST_F(LabelsTest, LbinitReadsTheUserTextsAndLetters) {
    ASSERT_EQ(init(), 0);
    const auto& lbl = LBLCOM;
    EXPECT_EQ(lbl.LTITLE.trimmed(), "MY TITLE, WITH COMMA");
    EXPECT_EQ(lbl.LTITL, 20);
    EXPECT_EQ(lbl.NLTXT, 3);  // the smaller of 3 level numbers and 4 texts
    EXPECT_EQ(lbl.LTXT2[0].str(), " 850");
    EXPECT_EQ(lbl.LTXT2[2].str(), " 500");
    EXPECT_EQ(lbl.LTXT3[0].str(), "050 ");
    EXPECT_EQ(lbl.LTXT3[2].str(), "180 ");
    EXPECT_EQ(lbl.CHEMI[0].str(), "N");
    EXPECT_EQ(lbl.CHEMI[1].str(), "S");
    EXPECT_EQ(lbl.CHEMI[2].str(), "O");
    EXPECT_EQ(lbl.CHEMI[3].str(), "W");
    // The length 2 is given explicitly because a view built from the bare literal would stop at
    // the zero byte and compare the newline alone.
    EXPECT_EQ(lbl.LMARK.view(), std::string_view("\n\0", 2));
    EXPECT_FALSE(io::is_open(18));
    EXPECT_TRUE(io::is_open(kUnitLabelStore));
    EXPECT_TRUE(io::is_open(kUnitLabelLog));
}

// Covers the edges of the two four-column formats and of the count. A value too wide for its field
// turns into four asterisks, as 12345 does, while a negative one such as -20 or -5 is still a
// value; only -1 ends a list.
TEST_F(LabelsTest, LbinitLevelTextFormats) {
    struct Row {
        std::string levels, texts;
        int16_t count;
        std::vector<std::pair<std::string, std::string>> pairs;
    };
    // The count is the smaller of the two list lengths: 2 levels against 3 texts give 2, a leading
    // -1 gives 0, and 16 levels against 15 texts give 15. The last row lists just its final pair,
    // which is why the loop below compares that one at index 14.
    const std::vector<Row> rows = {
        {"1000 5 -1", "5 1234 77", 2, {{"1000", "005 "}, {"   5", "1234"}}},
        {"12345 -20 3", "-5 99999 3 -1", 3, {{"****", "-005"}, {" -20", "****"}, {"   3", "003 "}}},
        {"-1", "10 20", 0, {}},
        {"1 2 3 4 5 6 7 8 9 10 11 12 13 14 15 16", "1 2 3 4 5 6 7 8 9 10 11 12 13 14 15", 15,
         {{"  15", "015 "}}},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.levels);
        reset_run_state();
        write_user(r.levels, r.texts);
        ASSERT_EQ(init(), 0);
        EXPECT_EQ(LBLCOM.NLTXT, r.count);
        if (r.count == 15) {
            EXPECT_EQ(LBLCOM.LTXT2[14].str(), r.pairs[0].first);
            EXPECT_EQ(LBLCOM.LTXT3[14].str(), r.pairs[0].second);
            continue;
        }
        for (std::size_t i = 0; i < r.pairs.size(); ++i) {
            EXPECT_EQ(LBLCOM.LTXT2[i].str(), r.pairs[i].first) << i;
            EXPECT_EQ(LBLCOM.LTXT3[i].str(), r.pairs[i].second) << i;
        }
    }
}

// The stale store of 1000 bytes is longer than the two records of 272 bytes that LBINIT writes.
// Comparing the whole file shows that no old bytes remain behind them. The temporary file must
// have its count set back from 5 to 0.
TEST_F(LabelsTest, LbinitWritesTheLogStartAndAnEmptyStore) {
    home.write_file("ZLVLBL.DAT", std::string(1000, 'x'));  // a stale store
    home.write_file("ZLVLBL.TMP", padded("   5", 136));
    ASSERT_EQ(init(), 0);
    // Closing the units first makes sure that what was written has reached the files before they
    // are read back.
    io::close_all();
    EXPECT_EQ(home.read_file("ZLVLBL.GRD"), "--START\n");
    EXPECT_EQ(home.read_file("ZLVLBL.DAT"), store_record(2, 0, 1) + store_record(-1, 0, 0));
    EXPECT_EQ(home.read_file("ZLVLBL.TMP").substr(0, 136), padded("   0", 136));
}

TEST_F(LabelsTest, LbinitFailsWithoutTheUserFile) {
    std::filesystem::remove(home.dir() / "USER/ZLVLBL.USR");
    EXPECT_EQ(init(), 1);
    EXPECT_FALSE(io::is_open(kUnitLabelStore));
}

// The table is well formed but goes from ZLVMOD straight to its end entry, so the lookup of ZLVLBL
// fails although the user file itself exists.
TEST_F(LabelsTest, LbinitFailsWhenTheTableDoesNotListTheFile) {
    home.write_file("DATA/FILTBL.DAT", "2 ZLVMOD\n1\n4\n0 $$$$$$\n");
    EXPECT_EQ(init(), 1);
    EXPECT_FALSE(io::is_open(kUnitLabelStore));
}

// A list that starts with a good number still fails as a whole: 850 is readable, ABC is not, and
// the store is not opened with half a list.
TEST_F(LabelsTest, LbinitFailsOnALevelListThatIsNoNumbers) {
    write_user("850 ABC", "1 2");
    EXPECT_EQ(init(), 1);
    EXPECT_FALSE(io::is_open(kUnitLabelStore));
}

// The message gives just N and S. Those two are kept, and the third and fourth places fall back to
// E and W one by one.
TEST_F(LabelsTest, HemisphereLettersDefaultWhenTheMessageLacksThem) {
    home.write_messages({{127, "N S"}});
    ASSERT_EQ(init(), 0);
    EXPECT_EQ(LBLCOM.CHEMI[1].str(), "S");
    EXPECT_EQ(LBLCOM.CHEMI[2].str(), "E");
    EXPECT_EQ(LBLCOM.CHEMI[3].str(), "W");
}

// Record 1 holds the record of the open block's header, the record of the last closed block's
// header and the number of the open block. A block header holds the record of the next header, the
// line count and the screen row, with -1 as next while the block is open. Empty therefore means
// {2, 0, 1} in record 1 and {-1, 0, 0} in record 2.
TEST_F(LabelsTest, RewlblEmptiesTheStore) {
    ASSERT_EQ(init(), 0);
    ASSERT_EQ(write_label_header(1, LabelHeader{6, 2, 2}), 0);
    ASSERT_EQ(write_label_header(2, LabelHeader{6, 3, 4}), 0);
    ASSERT_EQ(write_label_line(3, -3, ""), 0);
    REWLBL();
    LabelHeader h{};
    ASSERT_EQ(read_label_header(1, h), 0);
    EXPECT_EQ(h, (LabelHeader{2, 0, 1}));
    ASSERT_EQ(read_label_header(2, h), 0);
    EXPECT_EQ(h, (LabelHeader{-1, 0, 0}));
}

// A line record keeps a length beside a text field of 132 characters padded with blanks. The
// length -3 marks a filler, a line that exists in its block but has no text, and must come back
// unchanged.
TEST_F(LabelsTest, LabelLineRecordsRoundTrip) {
    ASSERT_EQ(init(), 0);
    ASSERT_EQ(write_label_line(3, 11, " HGHT 500MB"), 0);
    std::array<char, 132> text{};
    int16_t len = 0;
    ASSERT_EQ(read_label_line(3, len, text), 0);
    EXPECT_EQ(len, 11);
    EXPECT_EQ(std::string(text.data(), 132), padded(" HGHT 500MB", 132));
    ASSERT_EQ(write_label_line(4, -3, ""), 0);
    ASSERT_EQ(read_label_line(4, len, text), 0);
    EXPECT_EQ(len, -3);
}

TEST_F(LabelsTest, RewlblWithoutAStoreDoesNothing) {
    REWLBL();  // no store open yet: no report, no wait
    EXPECT_FALSE(io::is_open(kUnitLabelStore));
}

// Runs without LBINIT, so RSETLBL has to open the temporary file itself and close it again.
// Emptying means setting the count in the first record to 0; the check does not look at the
// records behind it.
TEST_F(LabelsTest, RsetlblClearsTheFlagsAndTheTemporaryFile) {
    home.write_file("ZLVLBL.TMP", padded("   2", 136) + padded("   1   3 ABC", 136));
    LBLCOM.LNDFLG = true;
    LBLCOM.LLBPND = true;
    LBLCOM.NLREQ = 5;
    RSETLBL();
    EXPECT_FALSE(LBLCOM.LNDFLG);
    EXPECT_FALSE(LBLCOM.LLBPND);
    EXPECT_EQ(LBLCOM.NLREQ, 0);
    EXPECT_FALSE(io::is_open(kUnitLabelTemp));
    EXPECT_EQ(home.read_file("ZLVLBL.TMP").substr(0, 136), padded("   0", 136));
}

// ---- GRFTXT --------------------------------------------------------------------------------

void junk_rows(int first, int last) {
    // Fills whole text rows with # so that a later write shows exactly which columns it touched. A
    // row is 14 pixels high and a column 8 wide, so row 4 starts at y = 56.
    plat::gfx_set_color_rgb(kWhite);
    for (int r = first; r <= last; ++r) {
        plat::gfx_move_to(0, 14 * r);
        plat::gfx_out_text(std::string(128, '#'));
    }
}

TEST_F(LabelsTest, GrftxtClearsEightyColumnsThenWrites) {
    struct Row {
        int16_t row, col, colour;
        int text_row;       // text row counted from 0
        std::string shown;  // columns 1 to 128 of that row
        uint32_t rgb;
    };
    // Each expected row adds up to 128 columns. With column 10 that is 9 old characters, 80
    // cleared and 39 old ones. With column 60 only 69 columns are left, so the cleared stretch
    // stops at the right edge instead of running into the next row.
    const std::vector<Row> rows = {
        {5, 1, 2, 4, padded("HELLO", 80) + std::string(48, '#'), kYellow},
        {5, 10, 1, 4, std::string(9, '#') + padded("HELLO", 80) + std::string(39, '#'), kWhite},
        {0, 0, 2, 0, padded("HELLO", 80) + std::string(48, '#'), kYellow},  // below 1 counts as 1
        {5, 1, 7, 4, padded("", 80) + std::string(48, '#'), kBlack},          // black on black
        {5, 60, 1, 4, std::string(59, '#') + padded("HELLO", 69), kWhite},     // no wrap
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(std::to_string(r.row) + "," + std::to_string(r.col));
        test::setup_screen();
        // Rows 0 to 6 are enough to cover row 4 and its neighbours 3 and 5, which are checked
        // below.
        junk_rows(0, 6);
        GRFTXT(r.row, r.col, r.colour, "HELLO");
        EXPECT_EQ(screen().row_text(r.text_row, 1, 128), r.shown);
        if (r.rgb != kBlack) {
            // The colour is taken at the left pixel of the first letter's cell: column 10 gives x
            // = 72. The max mirrors the rule that a column below 1 counts as 1; without it column
            // 0 would give x = -8.
            EXPECT_EQ(test::GlyphReader::color_at(8 * (std::max<int>(r.col, 1) - 1), 14 * r.text_row), r.rgb);
        }
        // The rows around it are untouched.
        if (r.text_row > 0) {
            EXPECT_EQ(screen().row_text(r.text_row - 1, 1, 128), std::string(128, '#'));
        }
        EXPECT_EQ(screen().row_text(r.text_row + 1, 1, 128), std::string(128, '#'));
    }
}

// ---- page seam ------------------------------------------------------------------------------

TEST_F(LabelsTest, DrwrewKeepsThePageAndDrwstpClosesIt) {
    // DRWREW goes back to the start of an open page and leaves it open, while DRWSTP closes it and
    // clears LPAGE. Both clear PAGFUL and empty the label store, so the flag and record 1 are set
    // again between the two calls.
    ASSERT_EQ(init(), 0);
    io::OpenSpec page;
    page.file = "PAGE.SVG";
    page.status = io::Status::Unknown;
    page.form = io::Form::Unformatted;
    ASSERT_EQ(io::open(kUnitPlotPage, page), 0);
    const std::array<char, 8> rec{1, 0, 2, 0, 0, 0, 3, 0};
    ASSERT_EQ(io::write_unformatted(kUnitPlotPage, rec), 0);
    ASSERT_EQ(io::write_unformatted(kUnitPlotPage, rec), 0);
    PAGEON.LPAGE = true;
    PRTSET.PAGFUL = true;

    ASSERT_EQ(write_label_header(1, LabelHeader{6, 2, 2}), 0);
    DRWREW();
    EXPECT_TRUE(io::is_open(kUnitPlotPage));
    EXPECT_TRUE(PAGEON.LPAGE);
    EXPECT_FALSE(PRTSET.PAGFUL);
    LabelHeader h{};
    ASSERT_EQ(read_label_header(1, h), 0);
    EXPECT_EQ(h, (LabelHeader{2, 0, 1}));
    // The next record replaces the page from its start.
    ASSERT_EQ(io::write_unformatted(kUnitPlotPage, rec), 0);

    PRTSET.PAGFUL = true;
    ASSERT_EQ(write_label_header(1, LabelHeader{6, 2, 2}), 0);
    DRWSTP();
    EXPECT_FALSE(io::is_open(kUnitPlotPage));
    EXPECT_FALSE(PAGEON.LPAGE);
    EXPECT_FALSE(PRTSET.PAGFUL);
    ASSERT_EQ(read_label_header(1, h), 0);
    EXPECT_EQ(h, (LabelHeader{2, 0, 1}));
    // Two records were written before DRWREW and one after it. The size of 4 + 8 + 4 = 16 bytes
    // shows that the later record replaced both old ones and was not added behind them.
    EXPECT_EQ(home.read_file("PAGE.SVG").size(), 16u);  // one framed pen record

    // With no page open both only empty the store.
    DRWSTP();
    DRWREW();
    EXPECT_FALSE(io::is_open(kUnitPlotPage));
}

// ---- blocks of the store ------------------------------------------------------------

// The store as the tests look at it.
class StoreTest : public LabelsTest {
protected:
    // Starts each test with an empty open store and directs the run log to M.OUT, where
    // runlog_text can look for damage reports.
    void SetUp() override {
        LabelsTest::SetUp();
        ASSERT_EQ(init(), 0);
        ASSERT_EQ(io::open_text(kUnitRunLog, "M.OUT", io::Status::Replace), io::kOk);
    }
    // The helpers that return a value use EXPECT, because the ASSERT macros of googletest return
    // from the function and compile only where it returns void.
    static LabelHeader header(int32_t rec) {
        LabelHeader h{};
        EXPECT_EQ(read_label_header(rec, h), 0) << rec;
        return h;
    }
    // A line record: its length and its text without trailing blanks.
    static std::pair<int16_t, std::string> line(int32_t rec) {
        std::array<char, 132> text{};
        int16_t len = 0;
        EXPECT_EQ(read_label_line(rec, len, text), 0) << rec;
        std::string t(text.data(), 132);
        // For a text of blanks find_last_not_of returns npos, and npos + 1 wraps to 0, so the
        // whole string is erased and a filler reads as "".
        t.erase(t.find_last_not_of(' ') + 1);
        return {len, t};
    }
    // SAVLBL takes the close request by reference and sets it back to false, which is checked here
    // on the local copy. The default leaves the block open, so several calls can build up one
    // block.
    static int32_t save(int32_t n, int32_t row, std::string_view text, bool append, bool close = false) {
        int32_t ier = -1;
        SAVLBL(n, row, text, append, close, ier);
        EXPECT_FALSE(close);
        return ier;
    }
    std::string runlog_text() {
        // The log unit stays open between checks, so its output is flushed before the file is
        // read.
        io::flush(kUnitRunLog);
        return home.read_file("M.OUT");
    }
    // The blocks GETLBL walks: row and line texts of each.
    struct Walked {
        int32_t row;
        std::vector<std::string> lines;
        bool operator==(const Walked&) const = default;
    };
    // Follows the calling rules of GETLBL: mode 1 starts at the first block, mode 2 moves to the
    // next one, and the call itself sets mode to 0 for further lines of the same block. The walk
    // is over when the end of a block and the last flag come together.
    static std::vector<Walked> walk() {
        std::vector<Walked> out;
        int32_t mode = 1, row = 0, hdr = 0;
        bool last = false, end = false, read = false;
        // The limit turns a chain of blocks that never ends into a test failure instead of a hang.
        for (int guard = 0; guard < 1000; ++guard) {
            // This must be noted before the call, because GETLBL resets mode to 0. The first pass
            // is always fresh, so out.back() below has a block to work on.
            const bool fresh = mode != 0;
            GETLBL(mode, row, last, end, read, hdr);
            EXPECT_EQ(mode, 0);
            if (fresh) out.push_back({row, {}});
            if (read) out.back().lines.push_back(LBLCOM.LLTXT.trimmed());
            if (end) {
                if (last) return out;
                mode = 2;
            }
        }
        ADD_FAILURE() << "the walk does not end";
        return out;
    }
};

TEST_F(StoreTest, SavlblFillsMissingLinesAndAppendsFourBlanksBehind) {
    // Line 3 of an empty block: lines 1 and 2 become fillers, the text
    // starts in column 2.
    EXPECT_EQ(save(3, 0, "AB", false), 0);
    EXPECT_EQ(line(3), (std::pair<int16_t, std::string>{-3, ""}));
    EXPECT_EQ(line(4), (std::pair<int16_t, std::string>{-3, ""}));
    EXPECT_EQ(line(5), (std::pair<int16_t, std::string>{3, " AB"}));
    EXPECT_EQ(header(2), (LabelHeader{-1, 3, 0}));
    // A line with text is left alone unless appending.
    EXPECT_EQ(save(3, 0, "XYZ", false), 0);
    EXPECT_EQ(line(5), (std::pair<int16_t, std::string>{3, " AB"}));
    // Appending puts the text from column 8: four blanks after column 3.
    EXPECT_EQ(save(3, 7, "XYZ", true), 0);
    EXPECT_EQ(line(5), (std::pair<int16_t, std::string>{10, " AB    XYZ"}));
    // The row is now 7. The later calls pass row 0, which leaves the stored row as it is, so a
    // caller can add lines without knowing the row.
    EXPECT_EQ(header(2), (LabelHeader{-1, 3, 7}));
    // A filler takes the text from column 2; the count stays 3.
    EXPECT_EQ(save(1, 0, "FIRST", false), 0);
    EXPECT_EQ(line(3), (std::pair<int16_t, std::string>{6, " FIRST"}));
    EXPECT_EQ(header(2), (LabelHeader{-1, 3, 7}));
    // The line is cut at column 132.
    EXPECT_EQ(save(2, 0, std::string(140, 'L'), true), 0);
    EXPECT_EQ(line(4), (std::pair<int16_t, std::string>{132, " " + std::string(131, 'L')}));
    // A full line takes no more text, yet this is no error: the status stays 0 and the length
    // stays 132.
    EXPECT_EQ(save(2, 0, "MORE", true), 0);
    EXPECT_EQ(line(4).first, 132);
}

TEST_F(StoreTest, ClosingABlockStartsTheNextBehindItsLines) {
    // A block without lines stays open.
    bool close = true;
    int32_t ier = -1;
    SAVLBL(0, 4, "", false, close, ier);
    EXPECT_EQ(ier, 0);
    EXPECT_FALSE(close);
    EXPECT_EQ(header(1), (LabelHeader{2, 0, 1}));
    EXPECT_EQ(header(2), (LabelHeader{-1, 0, 4}));
    // Three lines at header 2: the next header is record 6.
    EXPECT_EQ(save(3, 0, "C", false), 0);
    EXPECT_EQ(save(1, 0, "A", false, true), 0);
    EXPECT_EQ(header(1), (LabelHeader{6, 2, 2}));
    EXPECT_EQ(header(2), (LabelHeader{6, 3, 4}));
    EXPECT_EQ(header(6), (LabelHeader{-1, 0, 0}));
    EXPECT_EQ(save(2, 9, "B", false, true), 0);
    // The second block has two lines, so the next header is 6 + 2 + 1 = 9. Record 1 moves on to
    // last closed 6 and block number 3.
    EXPECT_EQ(header(1), (LabelHeader{9, 6, 3}));
    EXPECT_EQ(header(6), (LabelHeader{9, 2, 9}));
    EXPECT_EQ(line(8), (std::pair<int16_t, std::string>{2, " B"}));
    EXPECT_EQ(walk(), (std::vector<Walked>{{4, {" A", "", " C"}}, {9, {"", " B"}}}));
}

// With no closed block the walk shows the open one. After the first block is closed, PENDING goes
// into a new open block, and the walk leaves that out until it is closed too.
TEST_F(StoreTest, TheWalkReadsTheOpenBlockOnlyWhileNoneIsClosed) {
    EXPECT_EQ(save(2, 3, "OPEN", false), 0);
    EXPECT_EQ(walk(), (std::vector<Walked>{{3, {"", " OPEN"}}}));
    EXPECT_EQ(save(1, 0, "X", false, true), 0);
    EXPECT_EQ(save(1, 5, "PENDING", false), 0);
    EXPECT_EQ(walk(), (std::vector<Walked>{{3, {" X", " OPEN"}}}));
}

// The limit applies to the size of the number, so -10000 is refused like 10000. The open block's
// header must stay as it was, with no fillers written on the way to the refused line.
TEST_F(StoreTest, LinesBeyondTheLimitAreRefused) {
    EXPECT_EQ(save(kMaxLabelLines + 1, 0, "FAR", false), 1);
    EXPECT_EQ(save(-kMaxLabelLines - 1, 0, "", false), 1);
    EXPECT_EQ(header(2), (LabelHeader{-1, 0, 0}));
    EXPECT_NE(runlog_text().find(" LABEL LINE 10000 BEYOND LINE 9999 - NOT STORED"),
              std::string::npos);
}

// Counts and record numbers of a damaged store are never trusted: the walk
// ends, the damage is reported and the store starts again empty.
TEST_F(StoreTest, ADamagedStoreIsReportedAndEmptied) {
    struct Row {
        const char* what;
        std::vector<std::pair<int32_t, LabelHeader>> headers;
    };
    // The file ends at record 9, so an open block at 40 or 500 lines behind record 2 lie outside
    // it. In the chain that points back, record 6 names record 2 again and the walk would circle.
    // The 70000 would shrink to 4464 if it were cut to 16 bits and could then pass for a sensible
    // count.
    const std::vector<Row> rows = {
        {"open block beyond the file", {{1, {40, 0, 1}}}},
        {"line count beyond the file", {{1, {6, 2, 2}}, {2, {6, 500, 1}}, {6, {-1, 0, 0}}}},
        {"a chain that points back", {{1, {9, 6, 3}}, {2, {6, 3, 1}}, {6, {2, 2, 1}}, {9, {-1, 0, 0}}}},
        {"a chain that points nowhere", {{1, {9, 6, 3}}, {2, {0, 3, 1}}, {9, {-1, 0, 0}}}},
        {"a negative line count", {{1, {6, 2, 2}}, {2, {6, -7, 1}}, {6, {-1, 0, 0}}}},
        {"a count that would wrap", {{1, {6, 2, 2}}, {2, {6, 70000, 1}}, {6, {-1, 0, 0}}}},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.what);
        REWLBL();
        // Lays down records 3 to 9 first so that the file has a known length. The headers of the
        // row then overwrite some of them.
        for (int32_t rec = 3; rec <= 9; ++rec) ASSERT_EQ(write_label_line(rec, 1, "L"), 0);
        for (const auto& [rec, h] : r.headers) ASSERT_EQ(write_label_header(rec, h), 0);
        // Opening the log anew for each row makes sure that the report found below belongs to this
        // damage and not to an earlier row.
        io::close(kUnitRunLog);
        ASSERT_EQ(io::open_text(kUnitRunLog, "M.OUT", io::Status::Replace), io::kOk);

        // The walk ends within the file; storing finds what the walk does
        // not look at (the open block).
        const auto walked = walk();
        // Seven records lie behind the first header, 3 to 9, so no block can yield more than seven
        // lines without reading past the end of the file.
        EXPECT_LE(walked.size(), 3u);
        for (const auto& b : walked) EXPECT_LE(b.lines.size(), 7u);
        // If the walk already found the damage, the store is empty and this call succeeds. If not,
        // the call reports the damage, empties the store and returns 1, and the second try has to
        // succeed.
        int32_t ier = save(1, 1, "AGAIN", false, true);
        if (ier == 1) ier = save(1, 1, "AGAIN", false, true);
        EXPECT_EQ(ier, 0);
        EXPECT_NE(runlog_text().find(" LABEL STORE ZLVLBL.DAT DAMAGED - "), std::string::npos);
        // The emptied store took the new block.
        EXPECT_EQ(header(1), (LabelHeader{4, 2, 2}));
    }
    // Storing into a damaged store is refused the same way.
    ASSERT_EQ(write_label_header(1, LabelHeader{3, 0, 1}), 0);
    // Record 1 names record 3 as the open block, but the header there has 7 as its next record
    // instead of the -1 of an open block.
    ASSERT_EQ(write_label_header(3, LabelHeader{7, 1, 1}), 0);
    EXPECT_EQ(save(1, 0, "X", false), 1);
    EXPECT_EQ(header(1), (LabelHeader{2, 0, 1}));
}

// ---- plot pages ------------------------------------------------------------------

class PageLabelTest : public StoreTest {
protected:
    void open_page(io::Status status) {
        io::OpenSpec page;
        page.file = "PRTFIL\\PAGE.SVG";
        page.status = status;
        page.form = io::Form::Unformatted;
        std::filesystem::create_directories(home.dir() / "PRTFIL");
        ASSERT_EQ(io::open(kUnitPlotPage, page), 0);
    }
    // Writes a pen record of four 16-bit values, low byte first: x, y, colour and code. For a
    // label block the first two carry the line count and the screen row instead.
    static void pen(int16_t x, int16_t y, int16_t c, int16_t code) {
        std::array<char, 8> r{};
        le::put_i2(r, 0, x);
        le::put_i2(r, 2, y);
        le::put_i2(r, 4, c);
        le::put_i2(r, 6, code);
        ASSERT_EQ(io::write_unformatted(kUnitPlotPage, r), 0);
    }
    // Writes a label text record of 134 bytes, a 16-bit length and 132 characters padded with
    // blanks. The length is taken as given, so a test can store one that does not fit the text.
    static void label(int16_t len, const std::string& text) {
        std::array<char, 134> r{};
        le::put_i2(r, 0, len);
        for (std::size_t i = 0; i < 132; ++i) r[2 + i] = i < text.size() ? text[i] : ' ';
        ASSERT_EQ(io::write_unformatted(kUnitPlotPage, r), 0);
    }
    // The next record of the page: a pen record's code, or -(its size).
    static int next_record() {
        std::vector<char> d;
        // Returns 0 when no record can be read. A label text record comes back as -134, which
        // cannot be mistaken for a pen code.
        if (io::read_unformatted(kUnitPlotPage, d) != io::kOk) return 0;
        if (d.size() != 8) return -int(d.size());
        return le::get_i2(std::span<const char>(d.data(), d.size()), 6);
    }
};

TEST_F(PageLabelTest, ABlockIsCopiedIntoThePageOnceAndReadBack) {
    open_page(io::Status::Replace);
    PAGEON.LPAGE = true;
    PLTSTAT.ICOLOR = 2;
    EXPECT_EQ(save(1, 0, "ID LINE", false), 0);
    EXPECT_EQ(save(3, 4, "STATS", false, true), 0);
    SVGLBL();
    // The minus sign on the last closed block marks it as copied into the page. That is how the
    // second SVGLBL call knows that it has nothing to write.
    EXPECT_EQ(header(1), (LabelHeader{6, -2, 2}));
    SVGLBL();  // copied already
    // A block with row 0 is never copied and stays the last closed one.
    EXPECT_EQ(save(1, 0, "NO ROW", false, true), 0);
    SVGLBL();
    EXPECT_EQ(header(1), (LabelHeader{8, 6, 3}));
    io::close(kUnitPlotPage);
    // One pen record of 16 bytes and three label records of 4 + 134 + 4 = 142 bytes. The total
    // proves that neither the repeated call nor the block with row 0 added anything.
    EXPECT_EQ(home.read_file("PRTFIL/PAGE.SVG").size(), 16u + 3 * 142u);
    const auto recs = test::pen_records(home.read_file("PRTFIL/PAGE.SVG").substr(0, 16));
    EXPECT_EQ(recs[0], (test::PenRecord{3, 4, 2, kPenLabelBlock}));

    // Read back into an emptied store.
    PAGEON.LPAGE = false;
    REWLBL();
    open_page(io::Status::Old);
    // The caller reads the pen record first and passes its count and row to RSTLBL, which then
    // reads just the text records behind it.
    ASSERT_EQ(next_record(), kPenLabelBlock);
    int16_t nout = -1;
    bool present = false;
    LBLCOM.LLBPND = true;
    RSTLBL(3, 4, nout, present);
    EXPECT_EQ(nout, 3);
    EXPECT_TRUE(present);
    EXPECT_FALSE(LBLCOM.LLBPND);
    EXPECT_EQ(walk(), (std::vector<Walked>{{4, {" ID LINE", "", " STATS"}}}));
    EXPECT_EQ(line(4).first, -3);
    EXPECT_EQ(header(1), (LabelHeader{6, 2, 2}));
}

// A page's label block that claims more lines than follow, or a count that
// cannot be one, reads no record beyond the block's own.
TEST_F(PageLabelTest, ADamagedLabelBlockOfAPageReadsOnlyItsOwnRecords) {
    struct Row {
        const char* what;
        int16_t claimed;
        int labels;          // label text records after the pen-10 record
        bool pen_after;      // a pen record follows them
        int16_t nout;
        std::vector<std::string> restored;
    };
    // In the second row RSTLBL meets the pen record while it still expects three lines. It must
    // stop there and leave that record for the next reader. A negative count or 20000 is refused
    // before a line is taken.
    const std::vector<Row> rows = {
        {"sound", 2, 2, true, 2, {" L1", " L2"}},
        {"fewer lines, then a pen record", 5, 2, true, 2, {" L1", " L2"}},
        {"fewer lines, then the end", 4, 1, false, 1, {" L1"}},
        {"a negative count", -3, 2, true, 0, {}},
        {"a count beyond any block", 20000, 1, true, 0, {}},
        {"no lines at all", 0, 0, true, 0, {}},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.what);
        REWLBL();
        open_page(io::Status::Replace);
        pen(r.claimed, 1, 0, kPenLabelBlock);
        // The first line claims a length of 30000. The check of record 3 below expects 3, the
        // length of " L1" without its trailing blanks.
        for (int k = 1; k <= r.labels; ++k) label(int16_t(k == 1 ? 30000 : 3), " L" + std::to_string(k));
        if (r.pen_after) pen(10, 20, 0, kPenDraw);
        io::close(kUnitPlotPage);
        open_page(io::Status::Old);
        ASSERT_EQ(next_record(), kPenLabelBlock);
        int16_t nout = -1;
        bool present = true;
        RSTLBL(r.claimed, 1, nout, present);
        EXPECT_EQ(nout, r.nout);
        EXPECT_EQ(present, r.nout > 0);
        if (r.restored.empty()) {
            EXPECT_EQ(header(1), (LabelHeader{2, 0, 1}));
        } else {
            EXPECT_EQ(walk(), (std::vector<Walked>{{1, r.restored}}));
            EXPECT_EQ(line(3).first, 3);  // a length no line can have is taken from the text
        }
        // What the block did not take is there for the caller to read next.
        if (r.nout == r.labels && r.pen_after) {
            // This is checked only where the block took every label record. After a refused count
            // the labels are still unread, so the next record would not be the pen record.
            EXPECT_EQ(next_record(), kPenDraw);
        }
        io::close(kUnitPlotPage);
    }
    EXPECT_NE(runlog_text().find(" PLOT PAGE LABEL BLOCK DAMAGED - A RECORD OF 8 BYTES IN A LABEL BLOCK"),
              std::string::npos);
    EXPECT_NE(runlog_text().find(" PLOT PAGE LABEL BLOCK DAMAGED - A BLOCK OF 20000 LINES"),
              std::string::npos);
}

TEST_F(PageLabelTest, ABlockWhoseCountAPageCannotHoldIsNotCopied) {
    open_page(io::Status::Replace);
    PAGEON.LPAGE = true;
    EXPECT_EQ(save(1, 2, "A", false, true), 0);
    // The count of a sound one-line block is replaced by 70000, which does not fit the 16-bit
    // field of a pen record. The empty page shows that the check comes before the pen record is
    // written.
    ASSERT_EQ(write_label_header(2, LabelHeader{4, 70000, 2}), 0);
    SVGLBL();
    io::close(kUnitPlotPage);
    EXPECT_EQ(home.read_file("PRTFIL/PAGE.SVG").size(), 0u);
    EXPECT_NE(runlog_text().find(" LABEL STORE ZLVLBL.DAT DAMAGED - BLOCK HEADER AT RECORD 2"),
              std::string::npos);
}

// ---- the temporary label file and the label log ------------------------------------

TEST_F(StoreTest, TemporaryLinesComeBackInOrderAndEmptyTheFile) {
    // The lines come back in the order they were stored, item 2 before item 1, and not sorted by
    // item. A record has 136 characters; two number fields of four and one blank take 9, which
    // leaves 127 of the 200 letters.
    STMPLBL(2, "SECOND ITEM");
    STMPLBL(1, std::string(200, 'T'));
    int32_t mode = 1, item = 0;
    std::string text;
    GTMPLBL(mode, item, text);
    EXPECT_EQ(mode, 0);
    EXPECT_EQ(item, 2);
    EXPECT_EQ(text, "SECOND ITEM");
    GTMPLBL(mode, item, text);
    // GTMPLBL reports 0 while more lines follow, -1 together with the last line and -2 when there
    // is none to give. With the last line it also empties and closes the file, so the next start
    // finds nothing.
    EXPECT_EQ(mode, -1);
    EXPECT_EQ(item, 1);
    EXPECT_EQ(text, std::string(127, 'T'));
    EXPECT_FALSE(io::is_open(kUnitLabelTemp));
    EXPECT_EQ(home.read_file("ZLVLBL.TMP").substr(0, 136), padded("   0", 136));
    mode = 1;
    GTMPLBL(mode, item, text);
    EXPECT_EQ(mode, -2);

    // A count that is no number reads as none; a line that is no line ends
    // the reading with a report.
    home.write_file("ZLVLBL.TMP", padded("  x2", 136));
    mode = 1;
    GTMPLBL(mode, item, text);
    EXPECT_EQ(mode, -2);
    // The count record promises two lines and the first is sound, so it is still delivered. Only
    // the second, in record 3, ends the reading with -2 and a report.
    home.write_file("ZLVLBL.TMP", padded("   2", 136) + padded("   1   2 OK", 136) + padded("ABCD", 136));
    mode = 1;
    GTMPLBL(mode, item, text);
    EXPECT_EQ(mode, 0);
    EXPECT_EQ(text, "OK");
    GTMPLBL(mode, item, text);
    EXPECT_EQ(mode, -2);
    EXPECT_NE(runlog_text().find("ZLVLBL.TMP DAMAGED - RECORD 3"), std::string::npos);

    // A full file refuses the next line rather than overrunning its count.
    home.write_file("ZLVLBL.TMP", padded("9999", 136));
    // The count field has four columns, so 9999 is the largest number it can hold. The file must
    // stay unchanged byte for byte.
    STMPLBL(1, "ONE TOO MANY");
    EXPECT_EQ(home.read_file("ZLVLBL.TMP"), padded("9999", 136));
    EXPECT_NE(runlog_text().find("FULL AT 9999 LINES - LINE NOT STORED"), std::string::npos);
}

TEST_F(StoreTest, ClblflgResetsTheFlagsAndRewindsTheLogBehindItsStartLine) {
    // This line stands behind the start line when CLBLFLG runs. The next line written must take
    // its place, so the log ends up with the start line and the newer line only.
    ASSERT_EQ(io::write_line(kUnitLabelLog, "  24 -999  500 -999    1"), 0);
    LBLCOM.NLREQ = 4;
    LBLIDS.LLBREC = true;
    LBLIDS.LBLSTA = true;
    CLBLFLG();
    EXPECT_EQ(LBLCOM.NLREQ, 0);
    EXPECT_FALSE(LBLIDS.LLBREC);
    EXPECT_FALSE(LBLIDS.LBLSTA);
    ASSERT_EQ(io::write_line(kUnitLabelLog, "  12 -999  850 -999    1"), 0);
    io::flush(kUnitLabelLog);
    EXPECT_EQ(home.read_file("ZLVLBL.GRD"), "--START\n  12 -999  850 -999    1\n");
    // A log that lost its start line gets it back.
    home.write_file("ZLVLBL.GRD", "  12 -999  850 -999    1\n");
    CLBLFLG();
    io::flush(kUnitLabelLog);
    EXPECT_EQ(home.read_file("ZLVLBL.GRD"), "--START\n");
}

// ---- screen text ------------------------------------------------------------------

std::vector<Word> words_of(std::initializer_list<const char*> w) {
    std::vector<Word> out;
    for (const char* s : w) out.emplace_back(s);
    return out;
}

TEST_F(StoreTest, ScreenTextGoesToItsRow) {
    // The first word is the command and is not shown. The others are joined with one blank each,
    // and blanks inside a word are kept: "ow  ", the joining blank and "2" give three blanks in a
    // row.
    const auto words = words_of({"TXT1", "Heav", "y sn", "ow  ", "2   "});
    const std::vector<Delim> delims(words.size(), Delim::blanks());
    struct Row {
        int32_t num;
        int text_row;  // counted from 0
    };
    // The number is used as a row counted from 0 and held between 1 and 29, so 0 goes to 1, and 40
    // and 9999 go to 29, the last of the 30 rows.
    for (const Row& r : std::vector<Row>{{1, 1}, {0, 1}, {5, 5}, {29, 29}, {40, 29}, {9999, 29}}) {
        SCOPED_TRACE(r.num);
        test::setup_screen();
        SCRNTXT("TXT", r.num, words, delims, int32_t(words.size()));
        EXPECT_EQ(screen().row_text(r.text_row, 1, 24), padded("Heav y sn ow   2", 24));
        EXPECT_EQ(test::GlyphReader::color_at(0, 14 * r.text_row), kWhite);
    }
}

TEST_F(StoreTest, LabelTextWaitsForTheNextLabelsAndIsDrawnWithThem) {
    const auto words = words_of({"LTX2", "MY  ", "TEXT"});
    const std::vector<Delim> delims(words.size(), Delim::blanks());
    SCRNTXT("LTX", 2, words, delims, 3);
    EXPECT_TRUE(LBLCOM.LLBPND);
    EXPECT_EQ(header(2), (LabelHeader{-1, 0, 0}));  // nothing in the store yet
    EXPECT_EQ(save(2, 3, "FIRST", false), 0);
    SCRNTXT("TRX", 0, {}, {}, 0);
    // The 6 characters of " FIRST", four blanks and the 9 of "MY   TEXT" make 19.
    EXPECT_EQ(line(4), (std::pair<int16_t, std::string>{19, " FIRST    MY   TEXT"}));
    int32_t mode = 1, item = 0;
    std::string text;
    GTMPLBL(mode, item, text);
    EXPECT_EQ(mode, -2);  // moved, and the file emptied

    // Every block on its rows; fillers leave their row alone; the last
    // rows pile up on row 30.
    EXPECT_EQ(save(3, 0, "THIRD", false, true), 0);
    EXPECT_EQ(save(30, 27, "LOW", false, true), 0);
    test::setup_screen();
    // The # rows make it visible whether a filler clears its row. An empty screen would look the
    // same either way.
    junk_rows(0, 31);
    SCRNTXT("WRX", 0, {}, {}, 0);
    EXPECT_EQ(screen().row_text(3, 1, 128), std::string(128, '#'));  // row 4: the filler
    EXPECT_EQ(screen().row_text(4, 1, 20), padded(" FIRST    MY   TEXT", 20));
    EXPECT_EQ(screen().row_text(5, 1, 10), padded(" THIRD", 10));
    EXPECT_EQ(screen().row_text(29, 1, 10), padded(" LOW", 10));
    EXPECT_EQ(screen().row_text(28, 1, 128), std::string(128, '#'));
}

}  // namespace
}  // namespace zlv
