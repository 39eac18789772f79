// Contouring: the level arithmetic, the tracing of tiny drawn grids, the
// smoothed and labelled drawing, the two run-log lines, bad fields, and a
// comparison of the crossings with an independent contouring (contourpy).
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "common/blocks.h"
#include "common/blocks_plot.h"
#include "control/run_state.h"
#include "fields/display_state.h"
#include "platform/paths.h"
#include "platform/units.h"
#include "plot/contour.h"
#include "support/runlog.h"

namespace zlv {
namespace {

namespace fs = std::filesystem;

constexpr float kMiss = 9.9e31f;

struct Grid {
    int32_t nc = 0, nr = 0;
    std::vector<float> a;  // first index along x, rows from the first (bottom) one
};

// Rows drawn top first, as on a map; "M" is a missing value.
Grid ascii_grid(const std::vector<std::string>& rows) {
    Grid g;
    g.nr = int32_t(rows.size());
    std::vector<std::vector<float>> vals;
    for (const auto& row : rows) {
        std::istringstream in(row);
        std::vector<float> r;
        std::string t;
        while (in >> t) r.push_back(t == "M" ? kMiss : std::stof(t));
        vals.push_back(r);
    }
    g.nc = int32_t(vals[0].size());
    g.a.resize(std::size_t(g.nc * g.nr));
    for (int32_t row = 0; row < g.nr; ++row) {
        const int32_t j = g.nr - 1 - row;  // 0-based row from the bottom
        for (int32_t i = 0; i < g.nc; ++i) g.a[std::size_t(i + j * g.nc)] = vals[std::size_t(row)][std::size_t(i)];
    }
    return g;
}

Grid ramp_grid(float lo, float hi, int32_t nc = 4, int32_t nr = 3) {
    Grid g{nc, nr, {}};
    const int32_t n = nc * nr;
    for (int32_t k = 0; k < n; ++k) g.a.push_back(lo + (hi - lo) * float(k) / float(n - 1));
    return g;
}

void no_limits() {
    DRWLIM.VMN = -9.0e31f;
    DRWLIM.VMX = 9.0e31f;
}

// ---- levels ---------------------------------------------------------------

struct LevelRow {
    float lo, hi, cint;      // field range and requested interval
    float cintl;             // interval used
    float cint_out;          // CINT on return
    float first, last;       // first and last level (to 1E-3 of the interval)
    int32_t lab_first, lab_last, count;  // labels and number of levels
    const char* why;
};

TEST(ContourLevels, IntervalBaseTopAndLabelsInSinglePrecision) {
    const LevelRow rows[] = {
        // Base and top are strictly inside the range, so a field from 4800
        // starts at 4900.
        {4800, 5900, 0, 100, 0, 4900, 5800, 4900, 5800, 10, "13 % of 1100 rounds down to 100"},
        {253.2f, 301.7f, 0, 5, 0, 255, 300, 255, 300, 10, "6.3 rounds down to 5"},
        {-2.3f, 2.7f, 0, 0.5f, 0, -2.0f, 2.5f, -20, 25, 10, "small range: tenths"},
        {0, 0.05f, 0, 0.005f, 0, 0.005f, 0.045f, 5, 45, 9, "tiny range: units of 0.001"},
        {0, 0.5f, 0, 0.05f, 0, 0.05f, 0.45f, 50, 450, 9, "MULT 100, F 1000"},
        {0, 7000, 0, 500, 500, 500, 6500, 500, 6500, 13, "fixed interval for 5000 < R < 10000"},
        {0, 5000, 0, 500, 0, 500, 4500, 500, 4500, 9, "650 rounds down to 500"},
        {0, 25000, 0, 2000, 2000, 2000, 24000, 2000, 24000, 12, "fixed interval above 20000"},
        {0, 40, 2.5f, 2.5f, 2.5f, 3, 39, 3, 39, 13, "requested 2.5: whole step 3"},
        {0, 40, -3, 4, -3, 4, 36, 4, 36, 9, "negative: magnitude, 3 goes up to 4"},
        {0, 100, 1, 10, 0, 10, 90, 10, 90, 9, "over NCMAX levels: automatic, CINT 0"},
        {0, 20, 0.7f, 0.7f, 0.7f, 1, 19, 1, 19, 19, "0.7 keeps its digits (just below 0.7 in float)"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.why);
        reset_run_state();
        no_limits();
        Grid g = ramp_grid(row.lo, row.hi);
        float cint = row.cint;
        const ContourSetup s = contour_setup(g.a, g.nc, g.nr, cint);
        ASSERT_EQ(s.status, ContourSetup::Status::Ok);
        EXPECT_FLOAT_EQ(s.cintl, row.cintl);
        EXPECT_FLOAT_EQ(PLTSTAT.CINTL, row.cintl);
        EXPECT_FLOAT_EQ(cint, row.cint_out);
        EXPECT_FLOAT_EQ(PLTSTAT.FSTAT[0], row.hi);
        const auto levels = contour_level_list(s);
        ASSERT_EQ(int32_t(levels.size()), row.count);
        const float tol = 0.002f * row.cintl + 1e-6f;  // 0.001 offset plus the step's drift
        EXPECT_NEAR(levels.front().value, row.first, tol);
        EXPECT_NEAR(levels.back().value, row.last, tol);
        EXPECT_EQ(levels.front().label, row.lab_first);
        EXPECT_EQ(levels.back().label, row.lab_last);
        for (std::size_t k = 1; k < levels.size(); ++k) EXPECT_GT(levels[k].value, levels[k - 1].value);
    }
}

TEST(ContourLevels, SmallRangeLevelsSitJustAboveTheMultiples) {
    reset_run_state();
    no_limits();
    Grid g = ramp_grid(-2.3f, 2.7f);
    float cint = 0;
    const auto s = contour_setup(g.a, g.nc, g.nr, cint);
    const auto levels = contour_level_list(s);
    ASSERT_FALSE(levels.empty());
    // A level lies a small fraction of the interval above its multiple, so
    // it never passes exactly through a grid value on a multiple.
    const float m = std::round(levels[0].value / 0.5f) * 0.5f;
    EXPECT_GT(levels[0].value, m);
    EXPECT_LT(levels[0].value - m, 0.002f);
    EXPECT_FLOAT_EQ(s.step, 1.0000358f * 0.5f);
}

TEST(ContourLevels, StepThatRoundsToZeroStillEnds) {
    // Range 10, requested 0.3: the whole-number step would be 0.
    reset_run_state();
    no_limits();
    Grid g = ramp_grid(0, 10);
    float cint = 0.3f;
    const auto s = contour_setup(g.a, g.nc, g.nr, cint);
    ASSERT_EQ(s.status, ContourSetup::Status::Ok);
    EXPECT_GE(s.step, 1.0f);
    const auto levels = contour_level_list(s);
    EXPECT_LE(levels.size(), std::size_t(s.nlev + 3));
    EXPECT_FALSE(levels.empty());
}

TEST(ContourLevels, LimitsSingleContourAndLabelFormat) {
    reset_run_state();
    no_limits();
    Grid g = ramp_grid(0, 10);
    DRWLIM.VMN = 3.5f;
    DRWLIM.VMX = 7.5f;
    float cint = 1;
    auto s = contour_setup(g.a, g.nc, g.nr, cint);
    auto levels = contour_level_list(s);
    ASSERT_EQ(levels.size(), 4u);  // 4, 5, 6, 7
    EXPECT_EQ(levels.front().label, 4);
    EXPECT_EQ(levels.back().label, 7);

    no_limits();
    DIAGSET.LONECT = true;
    DIAGSET.ONECTV = 5;
    s = contour_setup(g.a, g.nc, g.nr, cint);
    levels = contour_level_list(s);
    ASSERT_EQ(levels.size(), 1u);
    EXPECT_FLOAT_EQ(levels[0].value, 5.0f);

    // LFMT 10: label scale P (0.1 for an interval of 0.5) and modulus 10.
    // The first level 0.5005 is below 1, so F = 100: label integers 50,
    // 100, ... are written as 5, 0, ...
    DIAGSET.LONECT = false;
    Grid small = ramp_grid(0, 5);
    PLTSTAT.LFMT = 10;
    cint = 0.5f;
    s = contour_setup(small.a, small.nc, small.nr, cint);
    levels = contour_level_list(s);
    ASSERT_GE(levels.size(), 2u);
    EXPECT_EQ(levels[0].label, 50);
    EXPECT_EQ(levels[1].label, 100);
    EXPECT_NEAR(levels[0].label_value, 5.0f, 1e-5f);
    EXPECT_NEAR(levels[1].label_value, 0.0f, 1e-5f);
    EXPECT_FLOAT_EQ(levels[0].gap, 2.0f * s.ht);  // one digit

    // A four-digit label: WL = 3 half-heights, GAP = 2 (HT + WL).
    PLTSTAT.LFMT = 0;
    Grid big = ramp_grid(4800, 5900);
    cint = 0;
    s = contour_setup(big.a, big.nc, big.nr, cint);
    levels = contour_level_list(s);
    ASSERT_FALSE(levels.empty());
    EXPECT_FLOAT_EQ(levels[0].label_width, 1.5f * s.ht);
    EXPECT_FLOAT_EQ(levels[0].gap, 5.0f * s.ht);

    // On a window of 1024 pixels the label is centred on its place and the
    // gap is its drawn width (three advances of 10 pixels and a digit of 7)
    // and a quarter of a height on either side: no wider than the label.
    SCRNGEO.IXMAX = 1023;
    cint = 0;
    s = contour_setup(big.a, big.nc, big.nr, cint);
    levels = contour_level_list(s);
    ASSERT_FALSE(levels.empty());
    const float drawn = (3.0f * 10.0f + 7.0f) / 1023.0f;
    EXPECT_NEAR(levels[0].label_width, 0.5f * drawn, 1e-6f);
    EXPECT_NEAR(levels[0].gap, 0.5f * drawn + 0.25f * s.ht, 1e-6f);
    SCRNGEO.IXMAX = 0;
}

// ---- tracing --------------------------------------------------------------

TEST(ContourTrace, SaddleCellTakesTheFirstExitOfTheTable) {
    // Centre cell is a saddle at level 1: entering from its top edge (moving
    // down) the right edge comes first, so the line from the top edge turns
    // to the right edge and the two 2-blocks join through the centre.
    const Grid g = ascii_grid({
        "2 2 0 0",
        "2 2 0 0",
        "0 0 2 2",
        "0 0 2 2",
    });
    const auto lines = contour_lines(g.a, g.nc, g.nr, 1.0f, 0.001f, false);
    ASSERT_EQ(lines.size(), 2u);
    const auto& l0 = lines[0];
    ASSERT_EQ(l0.x.size(), 4u);
    // Starts on the top row at x = 2.5 and ends on the right column.
    EXPECT_FLOAT_EQ(l0.x.front(), 2.5f);
    EXPECT_FLOAT_EQ(l0.y.front(), 4.0f);
    EXPECT_FLOAT_EQ(l0.x[2], 3.0f);  // the centre cell's right edge
    EXPECT_FLOAT_EQ(l0.y[2], 2.5f);
    EXPECT_FLOAT_EQ(l0.x.back(), 4.0f);
    EXPECT_FLOAT_EQ(l0.y.back(), 2.5f);
    EXPECT_FALSE(l0.from_scan);
    // The other line: the mirror image from the bottom row to the left column.
    EXPECT_FLOAT_EQ(lines[1].y.front(), 1.0f);
    EXPECT_FLOAT_EQ(lines[1].x.back(), 1.0f);
}

TEST(ContourTrace, ClosedLineAroundAMaximumReturnsToItsStart) {
    const Grid g = ascii_grid({
        "0 0 0 0 0",
        "0 1 2 1 0",
        "0 2 4 2 0",
        "0 1 2 1 0",
        "0 0 0 0 0",
    });
    const auto lines = contour_lines(g.a, g.nc, g.nr, 1.5f, 0.001f, false);
    ASSERT_EQ(lines.size(), 1u);
    const auto& l = lines[0];
    EXPECT_TRUE(l.from_scan);
    ASSERT_EQ(l.x.size(), 13u);  // 12 crossings and the return to the first
    EXPECT_FLOAT_EQ(l.x.front(), l.x.back());
    EXPECT_FLOAT_EQ(l.y.front(), l.y.back());
    for (std::size_t k = 0; k < l.x.size(); ++k) {
        EXPECT_GT(l.x[k], 1.7f);
        EXPECT_LT(l.x[k], 4.3f);
    }
}

TEST(ContourTrace, MissingPointsEndLinesAndRestartThem) {
    // A vertical line at x = 2.5 broken by a missing point in the third row.
    const Grid g = ascii_grid({
        "0 0 2 2",
        "0 0 2 2",
        "0 M 2 2",
        "0 0 2 2",
        "0 0 2 2",
        "0 0 2 2",
        "0 0 2 2",
    });
    const auto lines = contour_lines(g.a, g.nc, g.nr, 1.0f, 0.001f, false);
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0].x.size(), 2u);  // from the top row down to the gap
    EXPECT_EQ(lines[1].x.size(), 4u);  // from the bottom row up to the gap
    for (const auto& l : lines)
        for (std::size_t k = 0; k < l.x.size(); ++k) {
            EXPECT_FLOAT_EQ(l.x[k], 2.5f);
            EXPECT_NE(l.y[k], 5.0f) << "edge at the missing point";
        }
}

TEST(ContourTrace, LineLongerThanTheBufferIsCut) {
    Grid g{600, 3, {}};
    for (int32_t j = 1; j <= 3; ++j)
        for (int32_t i = 1; i <= 600; ++i) g.a.push_back(float(j));
    const auto lines = contour_lines(g.a, g.nc, g.nr, 1.5f, 0.001f, false);
    ASSERT_GE(lines.size(), 2u);
    EXPECT_EQ(lines[0].x.size(), std::size_t(kContourLineMax));
    std::size_t total = 0;
    for (const auto& l : lines) total += l.x.size();
    EXPECT_GE(total, 599u);
}

TEST(ContourTrace, CyclicGridWrapsAtTheSeam) {
    // Column 5 repeats column 1; the band at level 2.5 runs round the globe.
    const Grid g = ascii_grid({
        "4 4 4 4 4",
        "3 3 3 3 3",
        "2 2 2 2 2",
        "1 1 1 1 1",
    });
    const auto plain = contour_lines(g.a, g.nc, g.nr, 2.5f, 0.001f, false);
    ASSERT_EQ(plain.size(), 1u);  // right column to left column
    EXPECT_EQ(plain[0].x.size(), 5u);
    EXPECT_FLOAT_EQ(plain[0].x.front(), 5.0f);
    EXPECT_FLOAT_EQ(plain[0].x.back(), 1.0f);

    const auto cyc = contour_lines(g.a, g.nc, g.nr, 2.5f, 0.001f, true);
    ASSERT_EQ(cyc.size(), 2u);
    // Found by the interior scan, the line runs right to the last column and
    // continues from the first one; no piece jumps across the grid.
    EXPECT_FLOAT_EQ(cyc[0].x.front(), 2.0f);
    EXPECT_FLOAT_EQ(cyc[0].x.back(), 5.0f);
    EXPECT_FLOAT_EQ(cyc[1].x.front(), 1.0f);
    for (const auto& l : cyc)
        for (std::size_t k = 1; k < l.x.size(); ++k) EXPECT_LE(std::fabs(l.x[k] - l.x[k - 1]), 1.0f);
}

// ---- CTOUR: drawing and log -----------------------------------------------

struct Recorder {
    struct Pen {
        float x, y;
        int16_t ipen;
    };
    std::vector<Pen> pens;
    std::vector<float> labels;
    std::vector<std::string> texts;  // labels written out (a section's)
    int32_t lines = 0;
    ContourDrawing sink(int32_t nc, int32_t nr) {
        ContourDrawing d;
        d.ctrans = [this, nc, nr](std::span<float> x, std::span<float> y, int32_t n, int32_t, int32_t) {
            ++lines;
            for (int32_t k = 0; k < n; ++k) {
                x[std::size_t(k)] /= float(nc - 1);
                y[std::size_t(k)] /= float(nr - 1);
            }
        };
        d.plot = [this](float x, float y, int16_t ipen) { pens.push_back({x, y, ipen}); };
        d.pltdig = [this](float, float, float v, float) { labels.push_back(v); };
        d.plttext = [this](float, float, std::string_view t, float) { texts.emplace_back(t); };
        return d;
    }
};

class CtourTest : public ::testing::Test {
protected:
    void SetUp() override {
        reset_run_state();
        no_limits();
        set_contour_drawing({});  // nothing on the window unless a test records it
        std::string tmpl = (fs::temp_directory_path() / "zlv-ctour-XXXXXX").string();
        ASSERT_NE(::mkdtemp(tmpl.data()), nullptr);
        dir_ = tmpl;
        plat::set_home_dir(dir_);
        old_cwd_ = fs::current_path();
        fs::current_path(dir_);
        ASSERT_EQ(io::open_text(kUnitRunLog, "M.OUT", io::Status::Replace), io::kOk);
    }
    void TearDown() override {
        io::close(kUnitRunLog);
        set_contour_drawing(window_contour_drawing());
        std::error_code ec;
        fs::current_path(old_cwd_, ec);
        fs::remove_all(dir_, ec);
    }
    std::vector<std::string> log_lines() {
        io::close(kUnitRunLog);
        std::ifstream in(dir_ / "M.OUT");
        std::vector<std::string> out;
        for (std::string s; std::getline(in, s);) out.push_back(s);
        return out;
    }
    void run(const Grid& g, float& cint) {
        x_.assign(5000, 0);
        y_.assign(5000, 0);
        xs_.assign(5000, 0);
        ys_.assign(5000, 0);
        iw_.assign(g.a.size(), 0);
        CTOUR(g.a, g.nc, g.nr, x_, y_, xs_, ys_, iw_, cint);
    }
    fs::path dir_, old_cwd_;
    std::vector<float> x_, y_, xs_, ys_;
    std::vector<int16_t> iw_;
};

TEST_F(CtourTest, TwoRunLogLinesPerPass) {
    Grid g = ramp_grid(4800, 5900);
    float cint = 0;
    run(g, cint);
    const auto lines = log_lines();
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0], " CTOUR-NC,NR,CI,SZ,VMN,VMX=   4   3 0.000E+00 0.000E+00-0.900E+32 0.900E+32");
    // The counter grows by two per pass; only its place is fixed here.
    ASSERT_GE(lines[1].size(), 14u);
    EXPECT_EQ(lines[1].substr(0, 11), " CTOUR PLOT");
    EXPECT_EQ(lines[1].substr(14),
              " MN/MX/CINT=     4.80000E+03     5.90000E+03     1.00000E+02");
    const int c1 = std::stoi(lines[1].substr(11, 3));
    ASSERT_EQ(io::open_text(kUnitRunLog, "M.OUT", io::Status::Replace), io::kOk);
    run(g, cint);
    const auto again = log_lines();
    ASSERT_EQ(again.size(), 2u);
    EXPECT_EQ(std::stoi(again[1].substr(11, 3)), c1 + 2);  // two counts per pass
}

TEST_F(CtourTest, FlatAndMissingFieldsDrawNothingAndLogOneLine) {
    Recorder rec;
    set_contour_drawing(rec.sink(3, 3));
    const Grid flat = ascii_grid({"5 5 5", "5 5 5", "5 5 5"});
    const Grid gone = ascii_grid({"M M M", "M M M", "M M M"});
    for (const Grid* g : {&flat, &gone}) {
        DIAGSET.LONECT = true;
        PLTSTAT.LFMT = 7;
        float cint = 0;
        run(*g, cint);
        EXPECT_FALSE(DIAGSET.LONECT);
        EXPECT_EQ(PLTSTAT.LFMT, 0);
    }
    EXPECT_TRUE(rec.pens.empty());
    EXPECT_EQ(log_lines().size(), 2u);  // one line per pass
}

TEST_F(CtourTest, IntervalBelowTheSmallestStepIsASpecError) {
    Recorder rec;
    set_contour_drawing(rec.sink(4, 3));
    Grid g = ramp_grid(0, 40);
    float cint = -0.01f;  // magnitude 0.01: 4000 levels
    run(g, cint);
    const auto lines = log_lines();
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[2], " CTOUR: PLOT NOT DONE DUE TO SPEC ERROR");
    EXPECT_TRUE(rec.pens.empty());
}

TEST_F(CtourTest, ClosedLineIsDrawnSmoothedWithALabelGap) {
    // A wide peak so that the line is long enough for its label.
    Grid g{21, 21, {}};
    for (int32_t j = 0; j < 21; ++j)
        for (int32_t i = 0; i < 21; ++i)
            g.a.push_back(100.5f - float((i - 10) * (i - 10) + (j - 10) * (j - 10)));
    Recorder rec;
    set_contour_drawing(rec.sink(g.nc, g.nr));
    DIAGSET.LONECT = true;
    DIAGSET.ONECTV = 50;
    float cint = 10;
    run(g, cint);
    ASSERT_FALSE(rec.pens.empty());
    EXPECT_EQ(rec.pens.front().ipen, 3);
    ASSERT_EQ(rec.labels.size(), 2u);  // two label positions on a long line
    EXPECT_FLOAT_EQ(rec.labels[0], 50.0f);
    int moves = 0;
    for (const auto& p : rec.pens) {
        moves += p.ipen == 3;
        // The smoothed circle of radius ~7.07 cells stays near it.
        const float r = std::hypot(p.x * 20 - 10, p.y * 20 - 10);
        EXPECT_NEAR(r, std::sqrt(50.5f), 0.35f);
    }
    EXPECT_EQ(moves, 3);  // start and one after each label gap
    EXPECT_FALSE(DIAGSET.LONECT);
}

// A section's contour labels read as the numbers they are: tenths with
// their point (latitudes every half degree read 39.5, not 395), and the
// longitudes of a section's line (west positive, running on past the date
// line) as the longitudes they are, with their side. The plan view keeps
// its labels in tenths.
TEST(ContourLevels, SectionLabelTextIsTheNumberItself) {
    struct Row {
        int32_t integer;
        float factor;
        bool longitude;
        const char* text;
    };
    const Row rows[] = {
        {395, 10.0f, false, "39.5"},  {400, 10.0f, false, "40.0"},
        {-25, 10.0f, false, "-2.5"},  {-3, 10.0f, false, "-0.3"},
        {0, 10.0f, false, "0.0"},     {45, 100.0f, false, "0.45"},
        {5, 1.0f, false, ""},          {-160, 1.0f, true, "160E"},
        {-200, 1.0f, true, "160W"},    {-180, 1.0f, true, "180"},
        {180, 1.0f, true, "180"},      {0, 1.0f, true, "0"},
        {-190, 1.0f, true, "170W"},    {190, 1.0f, true, "170E"},
        {10, 1.0f, true, "10W"},       {-10, 1.0f, true, "10E"},
        {-1805, 10.0f, true, "179.5W"}, {-1795, 10.0f, true, "179.5E"},
        {-3600, 10.0f, true, "0.0"},
    };
    for (const Row& r : rows)
        EXPECT_EQ(section_label_text(r.integer, r.factor, r.longitude), r.text)
            << r.integer << " / " << r.factor << (r.longitude ? " longitude" : "");
}

TEST_F(CtourTest, SectionLabelsCarryTheirPointAndRealLongitudes) {
    // Contours across the columns: a field that grows along x only.
    auto along_x = [](float lo, float hi) {
        Grid g{20, 10, {}};
        for (int32_t j = 0; j < g.nr; ++j)
            for (int32_t i = 0; i < g.nc; ++i) g.a.push_back(lo + (hi - lo) * float(i) / float(g.nc - 1));
        return g;
    };
    struct Case {
        const char* what;
        float lo, hi, cint;
        bool section, longitude;
        std::vector<std::string> texts;  // labels written out
        std::vector<float> values;       // labels written as PLTDIG numbers
    };
    const Case cases[] = {
        {"section latitudes every half degree", 36.1f, 39.9f, 0.5f, true, false,
         {"36.5", "37.0", "37.5", "38.0", "38.5", "39.0", "39.5"}, {}},
        {"plan view keeps its tenths", 36.1f, 39.9f, 0.5f, false, false,
         {}, {365, 370, 375, 380, 385, 390, 395}},
        {"section longitudes across the date line", -201.0f, -159.0f, 10.0f, true, true,
         {"160E", "170E", "180", "170W", "160W"}, {}},
        {"section temperatures stay as they are", -21.0f, 21.0f, 10.0f, true, false,
         {}, {-20, -10, 0, 10, 20}},
    };
    SCRNGEO.IXMAX = 1023;  // the label places are kept in window pixels
    SCRNGEO.IYMAX = 767;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        forget_contour_label_places();
        SECTN.NLEV = c.section ? 10 : 1;
        set_contour_labels_longitudes(c.longitude);
        const Grid g = along_x(c.lo, c.hi);
        Recorder rec;
        set_contour_drawing(rec.sink(g.nc, g.nr));
        float cint = c.cint;
        run(g, cint);
        set_contour_labels_longitudes(false);
        std::vector<std::string> texts = rec.texts;
        std::sort(texts.begin(), texts.end());
        texts.erase(std::unique(texts.begin(), texts.end()), texts.end());
        std::vector<std::string> want = c.texts;
        std::sort(want.begin(), want.end());
        EXPECT_EQ(texts, want);
        std::vector<float> values = rec.labels;
        std::sort(values.begin(), values.end());
        values.erase(std::unique(values.begin(), values.end()), values.end());
        std::vector<float> want_values = c.values;
        std::sort(want_values.begin(), want_values.end());
        EXPECT_EQ(values, want_values);
    }
    SECTN.NLEV = 1;
}

// A field constant along each column whose values are the contour levels
// (the hours of a time section's hour lines): each level's line is traced
// on both sides of its column. In a section the second trace takes no
// label of its own, so that the labels of all the lines stand in the same
// rows (two: a long line's two labels), not in four; the plan view keeps
// its labels as they were.
TEST_F(CtourTest, LinesAlongALabelledLineTakeNoLabelOfTheirOwn) {
    Grid g{12, 20, {}};
    for (int32_t j = 0; j < g.nr; ++j)
        for (int32_t i = 0; i < g.nc; ++i) g.a.push_back(3.0f * float(g.nc - 1 - i));
    struct Placed {
        float x, y, v;
    };
    SCRNGEO.IXMAX = 1023;
    SCRNGEO.IYMAX = 767;
    for (const bool section : {true, false}) {
        SCOPED_TRACE(section ? "section" : "plan view");
        SECTN.NLEV = section ? 10 : 1;
        std::vector<Placed> placed;
        Recorder rec;
        ContourDrawing d = rec.sink(g.nc, g.nr);
        d.pltdig = [&](float x, float y, float v, float) { placed.push_back({x, y, v}); };
        forget_contour_label_places();
        set_contour_drawing(d);
        float cint = 3;
        run(g, cint);
        ASSERT_FALSE(placed.empty());
        std::map<float, int> per_value;
        std::vector<int> rows;
        for (const Placed& p : placed) {
            ++per_value[p.v];
            const int row = int(std::lround(p.y * 767.0f));
            if (std::find(rows.begin(), rows.end(), row) == rows.end()) rows.push_back(row);
        }
        // The inner lines (not the ones on the first and last column) are
        // labelled; in a section each at most twice, all in the same two rows.
        for (int v = 3; v <= 30; v += 3) EXPECT_GE(per_value[float(v)], 1) << v;
        int most = 0;
        for (const auto& [v, n] : per_value) most = std::max(most, n);
        if (section) {
            EXPECT_LE(most, 2);
            EXPECT_LE(rows.size(), 3u);  // two rows, and the middle of the edge lines
        } else {
            EXPECT_GT(most, 2);  // both traces labelled
        }
    }
    SECTN.NLEV = 1;
}

TEST_F(CtourTest, LabelsOffAndOpenLinesEndOnTheirLastPoint) {
    Grid g{10, 6, {}};
    for (int32_t j = 0; j < 6; ++j)
        for (int32_t i = 0; i < 10; ++i) g.a.push_back(float(i) * 1.1f + float(j) * 0.3f);
    Recorder rec;
    set_contour_drawing(rec.sink(g.nc, g.nr));
    PLTSTAT.CINTL = 2.0e29f;
    float cint = 2;
    run(g, cint);
    EXPECT_TRUE(rec.labels.empty());
    EXPECT_FLOAT_EQ(PLTSTAT.CINTL, 2.0f);
    ASSERT_FALSE(rec.pens.empty());
    // Every open line starts with a move and ends on the top or bottom row.
    for (std::size_t k = 0; k < rec.pens.size(); ++k) {
        if (rec.pens[k].ipen == 3 && k > 0) {
            const float y = rec.pens[k - 1].y;
            EXPECT_TRUE(std::fabs(y) < 1e-5f || std::fabs(y - 1) < 1e-5f) << y;
        }
    }
}

TEST_F(CtourTest, CornerLevelsWithTwoCrossingsAreNotDrawn) {
    Recorder rec;
    set_contour_drawing(rec.sink(3, 3));
    const Grid g = ascii_grid({"9 0 0", "0 0 0", "0 0 0"});
    float cint = 4;
    run(g, cint);
    EXPECT_TRUE(rec.pens.empty());
}

// ---- independent check ----------------------------------------------------

const char* kPython = "/usr/bin/python3";

bool have_contourpy() {
    if (::access(kPython, X_OK) != 0) return false;
    const pid_t pid = ::fork();
    if (pid == 0) {
        char* const argv[] = {const_cast<char*>(kPython), const_cast<char*>("-c"),
                              const_cast<char*>("import contourpy, numpy"), nullptr};
        ::execv(kPython, argv);
        ::_exit(127);
    }
    int st = 0;
    if (pid < 0 || ::waitpid(pid, &st, 0) != pid) return false;
    return WIFEXITED(st) && WEXITSTATUS(st) == 0;
}

int run_script(const fs::path& script, const fs::path& in, const fs::path& out) {
    const std::string s = script.string(), i = in.string(), o = out.string();
    const pid_t pid = ::fork();
    if (pid == 0) {
        char* const argv[] = {const_cast<char*>(kPython), const_cast<char*>(s.c_str()),
                              const_cast<char*>(i.c_str()), const_cast<char*>(o.c_str()), nullptr};
        ::execv(kPython, argv);
        ::_exit(127);
    }
    int st = 0;
    if (pid < 0 || ::waitpid(pid, &st, 0) != pid) return -1;
    return WIFEXITED(st) ? WEXITSTATUS(st) : -1;
}

using Polyline = std::vector<std::pair<double, double>>;

double dist_to_lines(double px, double py, const std::vector<Polyline>& lines) {
    double best = 1e30;
    for (const auto& l : lines) {
        for (std::size_t k = 0; k < l.size(); ++k) {
            const auto [ax, ay] = l[k];
            const auto [bx, by] = k + 1 < l.size() ? l[k + 1] : l[k];
            const double dx = bx - ax, dy = by - ay, len2 = dx * dx + dy * dy;
            double t = len2 > 0 ? ((px - ax) * dx + (py - ay) * dy) / len2 : 0;
            t = std::clamp(t, 0.0, 1.0);
            best = std::min(best, std::hypot(px - ax - t * dx, py - ay - t * dy));
        }
    }
    return best;
}

// Compares the crossings of every level with contourpy's lines, both ways;
// missing values (away from the boundary) are masked for contourpy.
void compare_with_contourpy(bool with_missing) {
    reset_run_state();
    no_limits();
    // Two hills and a trough on a 37 x 29 grid: closed lines, saddles and
    // lines that leave the grid.
    Grid g{37, 29, {}};
    for (int32_t j = 1; j <= g.nr; ++j)
        for (int32_t i = 1; i <= g.nc; ++i) {
            const double x = double(i), y = double(j);
            g.a.push_back(float(5400 + 300 * std::exp(-((x - 10) * (x - 10) + (y - 9) * (y - 9)) / 40) +
                                250 * std::exp(-((x - 26) * (x - 26) + (y - 20) * (y - 20)) / 30) -
                                280 * std::exp(-((x - 24) * (x - 24) + (y - 7) * (y - 7)) / 25) +
                                40 * std::sin(0.37 * x + 0.23 * y)));
        }
    if (with_missing) {
        for (auto [i, j] : {std::pair{10, 9}, std::pair{20, 15}, std::pair{26, 20}, std::pair{5, 22}})
            g.a[std::size_t((i - 1) + (j - 1) * g.nc)] = kMiss;
    }
    float cint = 30;
    const ContourSetup s = contour_setup(g.a, g.nc, g.nr, cint);
    ASSERT_EQ(s.status, ContourSetup::Status::Ok);
    const auto levels = contour_level_list(s);
    ASSERT_GE(levels.size(), 10u);

    std::string tmpl = (fs::temp_directory_path() / "zlv-cpy-XXXXXX").string();
    ASSERT_NE(::mkdtemp(tmpl.data()), nullptr);
    const fs::path dir = tmpl;
    {
        std::ofstream f(dir / "grid.txt");
        f.precision(9);
        f << g.nc << ' ' << g.nr << '\n';
        for (const auto& l : levels) f << double(l.value) << ' ';
        f << '\n';
        for (float v : g.a) f << double(v) << '\n';
    }
    ASSERT_EQ(run_script(fs::path(ZLV_SOURCE_DIR) / "tests/plot/contourpy_levels.py",
                         dir / "grid.txt", dir / "lines.txt"),
              0);
    std::map<float, std::vector<Polyline>> theirs;
    {
        std::ifstream f(dir / "lines.txt");
        std::string tag;
        double level = 0;
        std::size_t n = 0;
        while (f >> tag >> level >> n) {
            Polyline p(n);
            for (auto& [x, y] : p) f >> x >> y;
            // Levels were written with 9 digits: map back to our floats.
            float key = 0;
            for (const auto& l : levels)
                if (std::fabs(double(l.value) - level) < 1e-3) key = l.value;
            theirs[key].push_back(std::move(p));
        }
    }
    fs::remove_all(dir);

    int32_t checked = 0;
    for (const auto& lev : levels) {
        SCOPED_TRACE("level " + std::to_string(lev.value));
        std::vector<Polyline> ours;
        for (const auto& l : contour_lines(g.a, g.nc, g.nr, lev.value, s.eps, false)) {
            Polyline p;
            for (std::size_t k = 0; k < l.x.size(); ++k) p.emplace_back(l.x[k], l.y[k]);
            ours.push_back(std::move(p));
        }
        const auto& other = theirs[lev.value];
        for (const auto& l : ours)
            for (const auto& [x, y] : l) {
                EXPECT_LT(dist_to_lines(x, y, other), 1e-3) << x << ' ' << y;
                ++checked;
            }
        for (const auto& l : other)
            for (const auto& [x, y] : l) EXPECT_LT(dist_to_lines(x, y, ours), 1e-3) << x << ' ' << y;
    }
    EXPECT_GT(checked, 500);
}

TEST(ContourExternal, CrossingsAgreeWithContourpy) {
    if (!have_contourpy()) GTEST_SKIP() << "python3 with contourpy and numpy not available";
    compare_with_contourpy(false);
}

TEST(ContourExternal, CrossingsAgreeWithContourpyAroundMissingValues) {
    if (!have_contourpy()) GTEST_SKIP() << "python3 with contourpy and numpy not available";
    compare_with_contourpy(true);
}

}  // namespace
}  // namespace zlv
