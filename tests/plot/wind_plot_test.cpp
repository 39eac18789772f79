// Wind arrows and barbs: the symbol geometry in grid units, the five passes
// and their statistics, the value limits, the refused scale, consumption of
// the copy, the hemisphere bit and the sub-area VECTOR packs.
//
// Plot window used for the page records: grid point (i, j) (1-based) lies
// at pixel column 100*(i-1) and 100*(j-1) rows above the bottom, as CTRANS
// maps the unit square onto the 1024 x 768 window with PLTWIN from -1 to 9.
#include <gtest/gtest.h>

#include <array>
#include <bit>
#include <cmath>
#include <filesystem>
#include <string>
#include <tuple>
#include <vector>

#include "common/blocks.h"
#include "common/blocks_grid.h"
#include "common/blocks_plot.h"
#include "control/run_state.h"
#include "platform/units.h"
#include "platform/window.h"
#include "plot/plot_page.h"
#include "plot/wind_plot.h"
#include "support/runlog.h"
#include "tests/plot/page_records.h"
#include "tests/support/console_fixture.h"

namespace zlv {
namespace {

constexpr float kDone = 9.9e31f;

struct Pt {
    float x, y;
};

std::vector<Pt> barb(float u, float v, bool south = false) {
    std::array<float, 100> x{}, y{};
    const int32_t n = barb_points(0.0f, 0.0f, u, v, south, x, y);
    std::vector<Pt> out;
    for (int32_t k = 0; k < n; ++k) out.push_back({x[std::size_t(k)], y[std::size_t(k)]});
    return out;
}

void expect_points(const std::vector<Pt>& got, const std::vector<Pt>& want, const char* what) {
    ASSERT_EQ(got.size(), want.size()) << what;
    for (std::size_t k = 0; k < want.size(); ++k) {
        EXPECT_NEAR(got[k].x, want[k].x, 1e-5f) << what << " point " << k + 1;
        EXPECT_NEAR(got[k].y, want[k].y, 1e-5f) << what << " point " << k + 1;
    }
}

// A west wind (u > 0, v = 0): the staff points west (-x), one seventh of
// it is 0.1, and the feathers stand on its right side seen from the point,
// +y in the northern hemisphere.
//
//     y
//  0.2 |   /\  /
//      |  /  \/ /     pennant at the end, gap, full and half feather
//    0 +--+--+--+--+--o
//     -0.7      -0.4  0
TEST(WindSymbols, BarbsOfAWestWindAsDrawn) {
    struct Row {
        float speed;
        std::vector<Pt> points;
        const char* what;
    };
    const std::vector<Row> rows = {
        {65.0f,
         {{0, 0}, {-0.7f, 0}, {-0.7f, 0.2f}, {-0.6f, 0}, {-0.5f, 0},  // staff, pennant, step
          {-0.6f, 0.2f}, {-0.5f, 0}, {-0.4f, 0},                      // full feather, step
          {-0.45f, 0.1f}, {-0.4f, 0}, {-0.35f, 0}},                   // half feather, step
         "65: pennant at the end, a gap of one seventh, a full and a half feather"},
        {5.0f,
         {{0, 0}, {-0.6f, 0}, {-0.5f, 0}, {-0.55f, 0.1f}, {-0.5f, 0}, {-0.45f, 0}},
         "5: staff 0.6 with a half feather one seventh in from its end"},
        {10.0f,
         {{0, 0}, {-0.6f, 0}, {-0.7f, 0.2f}, {-0.6f, 0}, {-0.5f, 0}},
         "10: one full feather at the staff end"},
        {2.0f, {{0, 0}, {-0.6f, 0}, {-0.5f, 0}}, "2: the bare staff"},
        {100.0f,
         {{0, 0}, {-0.8f, 0}, {-0.8f, 0.2f}, {-0.7f, 0}, {-0.7f, 0.2f}, {-0.6f, 0},
          {-0.5f, 0}},
         "100: staff 0.8 with two pennants one after the other"},
    };
    for (const Row& r : rows) expect_points(barb(r.speed, 0.0f), r.points, r.what);
}

TEST(WindSymbols, SouthernBarbsAndArrowHeadsAreMirrored) {
    const auto north = barb(25.0f, 0.0f, false);
    const auto south = barb(25.0f, 0.0f, true);
    ASSERT_EQ(north.size(), south.size());
    for (std::size_t k = 0; k < north.size(); ++k) {
        EXPECT_NEAR(south[k].x, north[k].x, 1e-6f);
        EXPECT_NEAR(south[k].y, -north[k].y, 1e-6f);
    }

    // An east-going arrow of speed 40 with R 100 and the largest speed 40:
    // 0.4 intervals long, head 2/9 of it back from the tip, to the right
    // (south, -y) in the northern hemisphere, to the left in the southern.
    std::array<float, 100> x{}, y{};
    ASSERT_EQ(arrow_points(3.0f, 2.0f, 40.0f, 0.0f, 100.0f, 1600.0f, false, x, y), 3);
    EXPECT_NEAR(x[0], 2.8f, 1e-6f);
    EXPECT_NEAR(x[1], 3.2f, 1e-6f);
    EXPECT_NEAR(x[2], 3.2f - 0.4f * 2.0f / 9.0f, 1e-6f);
    EXPECT_NEAR(y[2], 2.0f - 0.2f * 2.0f / 9.0f, 1e-6f);
    arrow_points(3.0f, 2.0f, 40.0f, 0.0f, 100.0f, 1600.0f, true, x, y);
    EXPECT_NEAR(y[2], 2.0f + 0.2f * 2.0f / 9.0f, 1e-6f);
}

TEST(WindSymbols, BarbStaffPointsToWhereTheWindComesFrom) {
    // A south wind (v > 0) blows from the south: the staff runs to -y.
    const auto b = barb(0.0f, 30.0f);
    ASSERT_GE(b.size(), 2u);
    EXPECT_NEAR(b[1].x, 0.0f, 1e-6f);
    EXPECT_NEAR(b[1].y, -0.6f, 1e-6f);
    // Northern feathers on the right seen from the point: facing south,
    // that is west (-x).
    EXPECT_LT(b[2].x, 0.0f);
}

class WindPlotTest : public ::testing::Test {
protected:
    void SetUp() override {
        reset_run_state();
        plat::sys_set_fast_clock(true);
        test::setup_screen();
        std::filesystem::create_directories(home.dir() / "PRTFIL");
        ASSERT_EQ(io::open_text(kUnitRunLog, "M.OUT", io::Status::Replace), io::kOk);
        auto& win = PLTWIN;
        win.XLLFT = 0.0f;
        win.XURHT = 10.0f;
        win.YLLFT = 0.0f;
        win.YURHT = 10.0f;
        PLTSTAT.IXWST = 0;
        PLTSTAT.IYSTH = 0;
        PLTSTAT.IVSTYL = 1;
        home.write_messages({{204, "SCALE REFUSED"}});
        DRWLIM.VMN = -9.0e31f;
        DRWLIM.VMX = 9.0e31f;
    }

    template <typename F>
    std::vector<test::PenRecord> recorded(F&& draw) {
        std::filesystem::remove(home.dir() / "PRTFIL" / "TST.SVG");
        DRWPAG("TST ");
        draw();
        DRWSTP();
        return test::pen_records(home.read_file("PRTFIL/TST.SVG"));
    }
    static int moves(const std::vector<test::PenRecord>& recs) {
        int n = 0;
        for (const auto& r : recs) n += r.pen == kPenMove;
        return n;
    }

    test::TempHome home;
};

TEST_F(WindPlotTest, StrongestFirstWithStatisticsAndEveryPointConsumed) {
    // 3 by 2 field; speeds 10, 40, 20 / 30, missing, 5.
    std::vector<float> u = {10, 0, 20, 30, 9.9e31f, 5};
    std::vector<float> v = {0, 40, 0, 0, 0, 0};
    std::array<float, 100> xw{}, yw{};
    const auto recs = recorded([&] { ARROWX(u, v, xw, yw, 3, 2, 0.0f); });

    EXPECT_EQ(moves(recs), 5);  // one symbol per valid point
    auto& f = PLTSTAT.FSTAT;
    EXPECT_FLOAT_EQ(f[0], 40.0f);
    EXPECT_FLOAT_EQ(f[1], 5.0f);
    EXPECT_NEAR(f[2], std::sqrt(65.0f * 65.0f + 40.0f * 40.0f) / 5.0f, 1e-4f);
    EXPECT_NEAR(f[3], std::sqrt((100 + 1600 + 400 + 900 + 25) / 5.0f), 1e-4f);
    for (float x : u) EXPECT_EQ(x, kDone);

    // Barbs start at their grid point: the moves come in the order 40
    // (column 2), 30 (column 1), 20 (column 3), 10 (column 1), 5 (column 3).
    std::vector<int> cols;
    for (const auto& r : recs)
        if (r.pen == kPenMove) cols.push_back(r.x);
    ASSERT_EQ(cols.size(), 5u);
    EXPECT_EQ(cols[1], cols[3]);
    EXPECT_EQ(cols[2], cols[4]);
    EXPECT_LT(cols[1], cols[0]);
    EXPECT_LT(cols[0], cols[2]);
}

TEST_F(WindPlotTest, LimitsScaleAndStyle) {
    std::array<float, 100> xw{}, yw{};
    // VMN 10: slower points are left out of the drawing but still counted.
    {
        DRWLIM.VMN = 10.0f;
        std::vector<float> u = {5, 20, 40, 8}, v = {0, 0, 0, 0};
        const auto recs = recorded([&] { ARROWX(u, v, xw, yw, 2, 2, 0.0f); });
        EXPECT_EQ(moves(recs), 2);
        EXPECT_FLOAT_EQ(PLTSTAT.FSTAT[1], 5.0f);
        for (float x : u) EXPECT_EQ(x, kDone);
        DRWLIM.VMN = -9.0e31f;
    }
    // A negative lower limit leaves every speed in.
    {
        DRWLIM.VMN = -5.0f;
        std::vector<float> u = {1, 2}, v = {0, 0};
        EXPECT_EQ(moves(recorded([&] { ARROWX(u, v, xw, yw, 2, 1, 0.0f); })), 2);
        DRWLIM.VMN = -9.0e31f;
    }
    // Arrows: scale 100 accepted for a largest speed of 40 (arrow 0.4 long,
    // 40 pixels); scale 15 refused (not above 20) and the field's 40 used
    // (arrow one interval, 100 pixels).
    PLTSTAT.IVSTYL = 0;
    const auto& glyphs = test::GlyphReader::get();
    for (const auto& [scale, length, shown] :
         {std::tuple{100.0f, 40, false}, std::tuple{15.0f, 100, true}}) {
        plat::gfx_clear_screen();
        std::vector<float> u = {40}, v = {0};
        const auto recs = recorded([&] { ARROWX(u, v, xw, yw, 1, 1, scale); });
        ASSERT_EQ(recs.size(), 3u);
        EXPECT_NEAR(recs[1].x - recs[0].x, length * 1024 / 1000, 2) << scale;
        EXPECT_EQ(glyphs.row_text(0, 1, 13) == "SCALE REFUSED", shown) << scale;
    }
    // Barb style with a largest speed of 2 draws arrows (three points).
    PLTSTAT.IVSTYL = 1;
    {
        std::vector<float> u = {2}, v = {0};
        EXPECT_EQ(recorded([&] { ARROWX(u, v, xw, yw, 1, 1, 0.0f); }).size(), 3u);
    }
    // Streamline style: the statistics of the field drawn, not those left
    // by the field before (speeds 1 at eight points, 5 at the centre).
    PLTSTAT.IVSTYL = 2;
    PLTSTAT.FSTAT = {1, 2, 3, 4};
    {
        std::vector<float> u(9, 1.0f), v(9, 0.0f);
        u[4] = 3.0f;
        v[4] = 4.0f;
        recorded([&] { ARROWX(u, v, xw, yw, 3, 3, 0.0f); });
        const auto& f = PLTSTAT.FSTAT;
        EXPECT_FLOAT_EQ(f[0], 5.0f);
        EXPECT_FLOAT_EQ(f[1], 1.0f);
        EXPECT_NEAR(f[2], std::sqrt(11.0f * 11.0f + 4.0f * 4.0f) / 9.0f, 1e-5f);
        EXPECT_NEAR(f[3], std::sqrt(33.0f / 9.0f), 1e-5f);
    }
}

TEST_F(WindPlotTest, MissingAndAbsurdFieldsDrawNothingOrSanely) {
    std::array<float, 100> xw{}, yw{};
    // All missing: nothing drawn, statistics of an empty field.
    std::vector<float> u = {1e30f, 9.9e31f, NAN}, v = {0, 0, 0};
    EXPECT_EQ(moves(recorded([&] { ARROWX(u, v, xw, yw, 3, 1, 0.0f); })), 0);
    EXPECT_EQ(PLTSTAT.FSTAT[2], 0.0f);
    // Calm everywhere: zero-length symbols, no division by zero.
    std::vector<float> cu = {0, 0}, cv = {0, 0};
    const auto recs = recorded([&] { ARROWX(cu, cv, xw, yw, 2, 1, 0.0f); });
    for (const auto& r : recs) EXPECT_LT(std::abs(r.x), 2000);
    // Speeds above any wind (barbs refused at R >= 342.49): arrows; speeds
    // whose square passes every limit are left out.
    std::vector<float> hu = {500.0f}, hv = {0};
    EXPECT_EQ(recorded([&] { ARROWX(hu, hv, xw, yw, 1, 1, 0.0f); }).size(), 3u);
    std::vector<float> xu = {1e20f}, xv = {0};
    EXPECT_EQ(moves(recorded([&] { ARROWX(xu, xv, xw, yw, 1, 1, 0.0f); })), 0);
    EXPECT_EQ(xu[0], kDone);
}

TEST_F(WindPlotTest, VectorPacksTheSubAreaInPlaceAndOverlays) {
    // A 4 by 3 grid in memory; the displayed sub-area is columns 2..3 and
    // rows 2..3 of it.
    GRDFILE.IXS = 1;
    GRDFILE.IYS = 1;
    PLTSTAT.IXWST = 2;
    PLTSTAT.IXEST = 3;
    PLTSTAT.IYSTH = 2;
    PLTSTAT.IYNTH = 3;
    PLTSTAT.ICOLOR = 2;  // an overlay: no new frame, no background
    PLTSTAT.NPLOT = 1;
    std::vector<float> u(12), v(12, 0.0f), w(12 + 200, 0.0f);
    for (int k = 0; k < 12; ++k) u[std::size_t(k)] = float(10 + k);
    int32_t ierr = 0;
    const auto recs = recorded([&] { VECTOR(u, v, u, v, w, w, 4, 3, 0.0f, 'M', ierr); });
    EXPECT_EQ(moves(recs), 4);
    EXPECT_EQ(PLTSTAT.NPLOT, 2);
    // The packed copy took the first four places; all four drawn.
    for (int k = 0; k < 4; ++k) EXPECT_EQ(u[std::size_t(k)], kDone) << k;
    // Places behind the copy keep the input.
    EXPECT_EQ(u[4], 14.0f);
    EXPECT_FLOAT_EQ(PLTSTAT.FSTAT[0], 20.0f);  // (3,3) is value 10 + 10
    EXPECT_FLOAT_EQ(PLTSTAT.FSTAT[1], 15.0f);  // (2,2) is value 10 + 5
}

}  // namespace
}  // namespace zlv
