// The cross-section set-up: the layout of the section points and grid,
// "XSCT.INF" written and read back, and the ends refused or cancelled
// before any grid is touched.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "common/blocks.h"
#include "control/section_overlays.h"
#include "fields/display_state.h"
#include "sections/cross_section_info.h"
#include "sections/cross_section_setup.h"
#include "sections/section_grid.h"
#include "tests/support/console_fixture.h"

namespace zlv {
namespace {

TEST(CrossSectionLayout, PointsAndGridSize) {
    struct Row {
        float dx, dy;
        int32_t nplvl;
        int16_t ixnarw;
        int32_t xsnpt, xsncol, xsnrow;
        const char* why;
    };
    const Row rows[] = {
        {20, 5, 10, 0, 21, 22, 11, "20 steps: 20 intervals, width max(17, 21) + 1"},
        {60, 0, 14, 0, 50, 51, 15, "at most 49 intervals"},
        {60, 0, 14, 1, 18, 24, 15, "XWID: 17 intervals, width 1.7 x 14 + 1"},
        {0.3f, 0, 10, 0, 17, 18, 11,
         "shorter than a step: as many points as the width rule's columns (1.7 x 10), not a strip of 4"},
        {0.3f, 0, 10, 1, 18, 19, 11, "XWID keeps its 17 intervals"},
        {40, 10, 25, 0, 37, 38, 26,
         "25 levels: intervals and width cut to one half of the grid, the axis column kept"},
        {40, 10, 24, 0, 39, 40, 25, "24 levels: 39 points and the axis column in 40 columns"},
        {5, -30, 19, 0, 32, 33, 20,
         "30 steps and 19 levels: the larger extent, raised to the 1.7 x 19 columns of the width"},
        {5, -40, 19, 0, 41, 42, 20, "the larger of the two extents counts"},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.why);
        const SectionLayout l = lay_out_section_points(10, 20, 10 + r.dx, 20 + r.dy, r.nplvl, r.ixnarw, 80.0f);
        EXPECT_EQ(l.xsnpt, r.xsnpt);
        EXPECT_EQ(l.xsnuse, r.xsnpt);
        EXPECT_EQ(l.xsncol, r.xsncol);
        EXPECT_EQ(l.xsnrow, r.xsnrow);
        EXPECT_LE(l.xsncol * l.xsnrow, kSectionHalf);
        // The last point has its column: right of the axis column, inside the grid.
        EXPECT_LE(section_axis_column(l.xsncol, l.xsnuse) + l.xsnpt, l.xsncol);
        // The points run from one end to the other in equal steps.
        EXPECT_FLOAT_EQ(XSCOM.XSPTX[0], 10.0f);
        EXPECT_FLOAT_EQ(XSCOM.XSPTY[0], 20.0f);
        EXPECT_NEAR(XSCOM.XSPTX[std::size_t(l.xsnpt - 1)], 10 + r.dx, 1e-4f);
        EXPECT_NEAR(XSCOM.XSPTY[std::size_t(l.xsnpt - 1)], 20 + r.dy, 1e-4f);
        EXPECT_NEAR(SECTN.XSEND[2], 10 + r.dx, 1e-4f);
        // Length: points times spacing times mesh.
        const float len = std::sqrt(r.dx * r.dx + r.dy * r.dy);
        EXPECT_NEAR(l.xslen, float(l.xsnpt) * len / float(l.xsnpt - 1) * 80.0f, 0.05f);
    }
}

class CrossSectionSetup : public test::ConsoleTest {
protected:
    test::TempHome home;
    void SetUp() override {
        test::ConsoleTest::SetUp();
        reset_cross_section_setup();
        home.write_file("DATA/STNID.DAT", " DEN 39.77-104.87\n OAX 41.32 -96.37\n");
    }
    // Runs the set-up on STATEMENT (words separated by blanks).
    int32_t run(const std::string& statement) {
        std::array<Word, 16> w{};
        std::array<Delim, 16> d{};
        w.fill(Word::blanks());
        d.fill(Delim::blanks());
        std::size_t n = 0, p = 0;
        while (p < statement.size() && n < 16) {
            const std::size_t q = std::min(statement.find(' ', p), statement.size());
            if (q > p) w[n++] = right_justified(statement.substr(p, q - p));
            p = q + 1;
        }
        std::vector<float> g(1000, 0.0f);
        int32_t nx = 1, ny = 1, a = 0, b = 0, c = 0, e = 0, f = 0, h = 0, nw = 0, ierr = -1;
        set_up_cross_section({.words = w, .delims = d, .nwords = int32_t(n), .lwords = w,
                              .ldelims = d, .g = g, .nx = nx, .ny = ny, .xsnpt = a, .xsnuse = b,
                              .xsncol = c, .xspt1 = e, .xspt2 = f, .xsnrow = h, .nw = nw,
                              .ierr = ierr});
        return ierr;
    }
};

TEST_F(CrossSectionSetup, InfoFileRoundTrip) {
    XsctInfo in{48.57f, 93.38f, 25.92f, 97.42f, 2, 19, Text<4>(), " INL", " BRO"};
    ASSERT_EQ(write_xsct_info(in), 0);
    EXPECT_EQ(home.read_file("XSCT.INF"),
              "   48.5699997       93.3799973       25.9200001       97.4199982    \n"
              "           2          19 '    '\n"
              " ' INL' ' BRO'\n");
    XsctInfo out;
    EXPECT_EQ(read_xsct_info(out), 3);
    EXPECT_FLOAT_EQ(out.lat2, 25.92f);
    EXPECT_EQ(out.nplvl, 19);
    EXPECT_EQ(out.stn1, Word(" INL"));
    EXPECT_EQ(out.stn2, Word(" BRO"));
    // A damaged second record keeps the first and leaves the rest.
    home.write_file("XSCT.INF", " 1.0 2.0 3.0 4.0\n x y\n");
    XsctInfo part;
    part.nplvl = 7;
    EXPECT_EQ(read_xsct_info(part), 1);
    EXPECT_FLOAT_EQ(part.lon2, 4.0f);
    EXPECT_EQ(part.nplvl, 7);
}

TEST_F(CrossSectionSetup, RefusedAndCancelledEnds) {
    // "9999": a cancelled definition, written with 99.99, back to the plan view.
    EXPECT_EQ(run("XSCT 9999"), 2);
    EXPECT_FALSE(SECTN.XSDEF);
    EXPECT_EQ(SECTN.NLEV, 0);
    EXPECT_FLOAT_EQ(SECTN.XLAT1, 99.99f);
    XsctInfo info;
    EXPECT_EQ(read_xsct_info(info), 3);
    EXPECT_FLOAT_EQ(info.lat1, 99.99f);
    SECTN.NLEV = 1;

    // A station missing from the table, identical ends: failed answers
    // before any refusal by the grid, so the plan view stays.
    home.write_file("XSCT.INF", "");
    EXPECT_EQ(run("XSTN DEN ABCD"), 2);
    EXPECT_EQ(run("XSCT 40 100 40 100"), 2);
    EXPECT_EQ(run("XSTN DEN DEN"), 2);
    EXPECT_FALSE(SECTN.XSDEF);
    EXPECT_EQ(home.read_file("XSCT.INF"), "");  // nothing defined, nothing written

    // "CROS" without a section: the console says so and nothing changes.
    EXPECT_EQ(run("CROS"), 0);
    EXPECT_FALSE(SECTN.XSDEF);
    EXPECT_FALSE(SECTN.MAPRDR);

    // Ends that no grid holds cannot be corrected by "CRSH": plan view.
    EXPECT_EQ(run("CRSH DEN OAX"), 2);
    EXPECT_FALSE(SECTN.XSDEF);
}

}  // namespace
}  // namespace zlv
