// Label system start-up, the empty store's bytes, the temporary label file,
// the screen text line GRFTXT and the page recording seam.
#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

#include "common/blocks.h"
#include "common/blocks_plot.h"
#include "platform/keyboard.h"
#include "platform/units.h"
#include "platform/window.h"
#include "plot/labels.h"
#include "plot/page.h"
#include "support/console.h"
#include "tests/support/console_fixture.h"

namespace zlv {
namespace {

using test::padded;

const char* const kTable =
    "2 ZLVMOD\n"
    "1\n"
    "4\n"
    "3 ZLVLBL\n"
    "1\n"
    "2\n"
    "5\n"
    "0 $$$$$$\n";

class LabelsTest : public test::ConsoleTest {
protected:
    void SetUp() override {
        test::ConsoleTest::SetUp();
        home.write_messages({{98, "FILE ERROR"}, {127, "N S O W"}, {245, "END OF FILE"},
                             {246, "NOT IN TABLE"}});
        home.write_file("DATA/FILTBL.DAT", kTable);
        write_user("850 700 500 -1", "50 100 180 250");
        plat::kbd_use_script("");  // nothing here may wait for a key
    }
    void write_user(const std::string& levels, const std::string& texts) {
        home.write_file("USER/ZLVLBL.USR",
                        "'MY TITLE, WITH COMMA'\n" + levels + "\n" + texts + "\n\n" + texts + "\n");
    }
    int32_t init() {
        std::array<int32_t, 15> work{};
        int32_t ier = -7;
        LBINIT(work, ier);
        return ier;
    }
};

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
    EXPECT_EQ(lbl.LMARK.view(), std::string_view("\n\0", 2));
    EXPECT_FALSE(io::is_open(18));
    EXPECT_TRUE(io::is_open(kUnitLabelStore));
    EXPECT_TRUE(io::is_open(kUnitLabelLog));
}

TEST_F(LabelsTest, LbinitLevelTextFormats) {
    struct Row {
        std::string levels, texts;
        int16_t count;
        std::vector<std::pair<std::string, std::string>> pairs;
    };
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

TEST_F(LabelsTest, LbinitWritesTheLogStartAndAnEmptyStore) {
    home.write_file("ZLVLBL.DAT", std::string(1000, 'x'));  // a stale store
    home.write_file("ZLVLBL.TMP", padded("   5", 136));
    ASSERT_EQ(init(), 0);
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

TEST_F(LabelsTest, LbinitFailsWhenTheTableDoesNotListTheFile) {
    home.write_file("DATA/FILTBL.DAT", "2 ZLVMOD\n1\n4\n0 $$$$$$\n");
    EXPECT_EQ(init(), 1);
    EXPECT_FALSE(io::is_open(kUnitLabelStore));
}

TEST_F(LabelsTest, LbinitFailsOnALevelListThatIsNoNumbers) {
    write_user("850 ABC", "1 2");
    EXPECT_EQ(init(), 1);
    EXPECT_FALSE(io::is_open(kUnitLabelStore));
}

TEST_F(LabelsTest, HemisphereLettersDefaultWhenTheMessageLacksThem) {
    home.write_messages({{127, "N S"}});
    ASSERT_EQ(init(), 0);
    EXPECT_EQ(LBLCOM.CHEMI[1].str(), "S");
    EXPECT_EQ(LBLCOM.CHEMI[2].str(), "E");
    EXPECT_EQ(LBLCOM.CHEMI[3].str(), "W");
}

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
        junk_rows(0, 6);
        GRFTXT(r.row, r.col, r.colour, "HELLO");
        EXPECT_EQ(screen().row_text(r.text_row, 1, 128), r.shown);
        if (r.rgb != kBlack) {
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
    EXPECT_EQ(home.read_file("PAGE.SVG").size(), 16u);  // one framed pen record

    // With no page open both only empty the store.
    DRWSTP();
    DRWREW();
    EXPECT_FALSE(io::is_open(kUnitPlotPage));
}

}  // namespace
}  // namespace zlv
