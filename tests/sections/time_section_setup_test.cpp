// The time-section set-up up to the grid: "TSCT.INF" written and read
// back (also record by record when it is damaged), the cancelled
// definition, "TIME" before any time section, and a point out of range.
// The whole set-up on real model output is run by tests/e2e.
#include <gtest/gtest.h>

#include <array>
#include <string>

#include "common/blocks.h"
#include "control/section_overlays.h"
#include "fields/display_state.h"
#include "sections/time_section_info.h"
#include "sections/time_section_setup.h"
#include "support/runlog.h"
#include "tests/sections/section_fixture.h"
#include "tests/support/console_fixture.h"

namespace zlv {
namespace {

class TimeSectionSetup : public test::SectionTest {
protected:
    std::vector<float> g = std::vector<float>(1000, 0.0f);

    void SetUp() override {
        ASSERT_NO_FATAL_FAILURE(test::SectionTest::SetUp());
        home.write_numbered_messages(300);
        plan_view_with_preset_lists();
    }
    // Runs the set-up on WORDS (blank-padded); returns IERR.
    int32_t run(std::initializer_list<const char*> ws) {
        words.fill(Word::blanks());
        delims.fill(Delim::blanks());
        std::size_t p = 0;
        for (const char* w : ws) words[p++] = right_justified(w);
        words[0] = Word(*ws.begin());
        int32_t nx = 1, ny = 1, col = 0, use = 0, row = 0, nw = int32_t(ws.size()), ierr = -1;
        set_up_time_section({.words = words, .delims = delims, .nwords = nw, .lwords = words,
                             .ldelims = delims, .g = g, .nx = nx, .ny = ny, .xsncol = col,
                             .xsnuse = use, .xsnrow = row, .nw = nw, .ierr = ierr});
        return ierr;
    }
};

TEST_F(TimeSectionSetup, InfoFileRoundTrip) {
    TsctInfo w;
    w.tlat = 39.77f;
    w.tlon = 104.87f;
    w.ilvsrc = 10;
    w.itmsrc = 2;
    w.nplvl = 7;
    w.clvlfn = "UPPR";
    w.chrsfn.clear_empty();  // never set: written as blanks
    w.ctsstn = " DEN";
    ASSERT_EQ(write_tsct_info(w), 0);
    EXPECT_EQ(home.read_file("TSCT.INF"),
              "   39.7700005       104.870003    \n"
              "          10           2           7 'UPPR' '    '\n"
              " ' DEN'\n");
    TsctInfo r;
    EXPECT_EQ(read_tsct_info(r), 3);
    EXPECT_FLOAT_EQ(r.tlat, 39.77f);
    EXPECT_FLOAT_EQ(r.tlon, 104.87f);
    EXPECT_EQ(r.ilvsrc, 10);
    EXPECT_EQ(r.itmsrc, 2);
    EXPECT_EQ(r.nplvl, 7);
    EXPECT_EQ(r.clvlfn, Text<4>("UPPR"));
    EXPECT_EQ(r.chrsfn, Text<4>::blanks());
    EXPECT_EQ(r.ctsstn, Text<4>(" DEN"));
}

TEST_F(TimeSectionSetup, DamagedInfoFileKeepsTheRecordsAfterTheBadOne) {
    home.write_file("TSCT.INF", " 40.0 100.0\n 1 X 19 'AAAA' 'BBBB'\n 'STN1'\n");
    TsctInfo r;
    r.ilvsrc = 4;
    r.ctsstn = "KEEP";
    EXPECT_EQ(read_tsct_info(r), 1);
    EXPECT_FLOAT_EQ(r.tlat, 40.0f);
    EXPECT_EQ(r.ilvsrc, 4);
    EXPECT_EQ(r.ctsstn, Text<4>("KEEP"));
    std::filesystem::remove(home.dir() / "TSCT.INF");
    EXPECT_EQ(read_tsct_info(r), 0);
}

TEST_F(TimeSectionSetup, CancelWritesTheCancelledPoint) {
    for (const char* word : {"TSCT", "TSTN", "TSCH", "TIMI"}) {
        SECTN.MAPRDR = false;
        SECTN.ALLTIM = true;
        EXPECT_EQ(run({word, "9999"}), 2) << word;
        TsctInfo r;
        ASSERT_EQ(read_tsct_info(r), 3) << word;
        EXPECT_FLOAT_EQ(r.tlat, 99.99f) << word;
        EXPECT_FLOAT_EQ(r.tlon, 99.99f) << word;
        EXPECT_EQ(r.ctsstn, Text<4>::blanks()) << word;
        EXPECT_EQ(r.nplvl, 19) << word;
        EXPECT_EQ(SECTN.NTIMES, 0) << word;
        EXPECT_FALSE(SECTN.MAPRDR) << word;
        EXPECT_FALSE(SECTN.ALLTIM) << word;
    }
    EXPECT_NE(home.read_file("TSCT.INF").find(" '    '"), std::string::npos);
}

TEST_F(TimeSectionSetup, TimeBeforeAnyTimeSectionChangesNothing) {
    SECTN.TSDEF = false;
    EXPECT_EQ(run({"TIME"}), 0);
    EXPECT_EQ(SECTN.IDSPMD, 1);
    EXPECT_EQ(SECTN.NTIMES, 1);
    EXPECT_FALSE(SECTN.TSDEF);
    EXPECT_FALSE(std::filesystem::exists(home.dir() / "TSCT.INF"));
}

TEST_F(TimeSectionSetup, PointOutOfRangeGoesBackWithoutWriting) {
    // "TIME" takes the point of "TSCT.INF" as it stands; the longitude is
    // brought within 180 degrees of the map centre once before the check.
    SECTN.TSDEF = true;
    for (const char* point : {" 95.0 100.0", " 40.0 1300.0"}) {
        const std::string file = std::string(point) + "\n 1 1 19 '    ' '    '\n '    '\n";
        home.write_file("TSCT.INF", file);
        EXPECT_EQ(run({"TIME"}), 2) << point;
        EXPECT_EQ(home.read_file("TSCT.INF"), file) << point;
        EXPECT_EQ(SECTN.NTIMES, 1) << point;
    }
}

}  // namespace
}  // namespace zlv
