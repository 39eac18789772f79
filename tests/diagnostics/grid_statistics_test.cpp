// Field statistics, the five-point smoother and the row filter, on small
// grids drawn as text (top line = northern row) with hand-computed results.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "diagnostics/grid_statistics.h"
#include "tests/diagnostics/grid_fixture.h"

namespace zlv {
namespace {

using test::draw;
using test::expect_grid;

struct Stats {
    int32_t nmiss = -1, status = -1;
    float gmin = 0, gmax = 0, gmean = 0, gsdev = 0;
};

Stats stats(const std::vector<float>& g, int32_t nx, int32_t ny, float threshold = 9.8e29f) {
    Stats s;
    GDSTAT(g, nx, ny, threshold, s.nmiss, s.gmin, s.gmax, s.gmean, s.gsdev, s.status);
    return s;
}

TEST(GridStatistics, NormalFlatAndTooFewValues) {
    Stats s = stats({3, 5}, 2, 1);
    EXPECT_EQ(s.status, 0);
    EXPECT_EQ(s.nmiss, 0);
    EXPECT_FLOAT_EQ(s.gmin, 3);
    EXPECT_FLOAT_EQ(s.gmax, 5);
    EXPECT_FLOAT_EQ(s.gmean, 4);
    EXPECT_FLOAT_EQ(s.gsdev, 1);

    // Zeros count as 1E-30: a flat field with that mean.
    s = stats({0, 0, 0, 0}, 2, 2);
    EXPECT_EQ(s.status, 998);
    EXPECT_FLOAT_EQ(s.gmean, 1.0e-30f);
    EXPECT_FLOAT_EQ(s.gmin, 1.0e-30f);
    EXPECT_EQ(s.gsdev, 0.0f);

    s = stats({1, 1.00001f}, 2, 1);
    EXPECT_EQ(s.status, 998);
    EXPECT_FLOAT_EQ(s.gmean, 1.000005f);

    s = stats({1, 1.001f}, 2, 1);  // range 1E-3 of the magnitude: not flat
    EXPECT_EQ(s.status, 0);

    s = stats({2, 1.0e30f}, 2, 1);
    EXPECT_EQ(s.status, 999);
    EXPECT_EQ(s.nmiss, 1);
    EXPECT_EQ(s.gmean, 0.0f);
    EXPECT_EQ(s.gsdev, 0.0f);

    s = stats({1.0e30f, 1.0e30f}, 2, 1);
    EXPECT_EQ(s.status, 999);
    EXPECT_EQ(s.nmiss, 2);
}

TEST(GridStatistics, ThresholdExcludesValuesAtAndAboveIt) {
    // 1E26 counts under the contouring threshold, not under the values one.
    const std::vector<float> g{0, 6, 1.0e26f, 9.8e29f, 9.9e31f, -6};
    Stats c = stats(g, 3, 2, 9.8e29f);
    EXPECT_EQ(c.nmiss, 2);  // 9.8E29 itself is excluded
    EXPECT_FLOAT_EQ(c.gmax, 1.0e26f);
    Stats v = stats(g, 3, 2, 9.8e25f);
    EXPECT_EQ(v.nmiss, 3);
    EXPECT_EQ(v.status, 0);
    EXPECT_FLOAT_EQ(v.gmax, 6);
    EXPECT_FLOAT_EQ(v.gmin, -6);
    EXPECT_NEAR(v.gmean, 0.0f, 1e-6f);         // (1E-30 + 6 - 6) / 3
    EXPECT_FLOAT_EQ(v.gsdev, std::sqrt(24.0f));  // mean square 72/3
}

TEST(GridStatistics, LargeValuesGiveAFiniteDeviation) {
    // The squares leave single precision; the deviation is still 1E20.
    Stats s = stats({1.0e20f, -1.0e20f}, 2, 1);
    EXPECT_EQ(s.status, 0);
    EXPECT_FLOAT_EQ(s.gsdev, 1.0e20f);
    EXPECT_TRUE(std::isfinite(s.gmean));
}

TEST(GridStatistics, ShortGridCountsAsNoValues) {
    Stats s = stats({1, 2, 3}, 2, 2);
    EXPECT_EQ(s.status, 999);
}

TEST(Smoothing, SpikeInTheInterior) {
    auto d = draw({
        "0 0 0 0 0",
        "0 0 0 0 0",
        "0 0 8 0 0",
        "0 0 0 0 0",
        "0 0 0 0 0",
    });
    std::vector<float> w(d.v.size(), -1.0f);
    SMOOTH(d.v, w, d.nx, d.ny, 1, 5, 1, 5, 0.25f);
    expect_grid(d.v, draw({
                         "0 0 0 0 0",
                         "0 0 1 0 0",
                         "0 1 4 1 0",
                         "0 0 1 0 0",
                         "0 0 0 0 0",
                     }).v);
}

TEST(Smoothing, CornerCountsItselfForTheMissingNeighbours) {
    // (8 + 0.25 * (8 + 8 + 0 + 0)) / 2 = 6; its neighbours (0.25 * 8) / 2 = 1.
    auto d = draw({
        "0 0 0",
        "0 0 0",
        "8 0 0",
    });
    std::vector<float> w(d.v.size());
    SMOOTH(d.v, w, d.nx, d.ny, 1, 3, 1, 3, 0.25f);
    expect_grid(d.v, draw({
                         "0 0 0",
                         "1 0 0",
                         "6 1 0",
                     }).v);
}

TEST(Smoothing, WeightOneTenth) {
    auto d = draw({
        "0 0 0",
        "0 7 0",
        "0 0 0",
    });
    std::vector<float> w(d.v.size());
    SMOOTH(d.v, w, d.nx, d.ny, 1, 3, 1, 3, 0.1f);
    // centre 7 / 1.4 = 5; edge midpoints 0.7 / 1.4 = 0.5; corners 0.
    expect_grid(d.v, draw({
                         "0   0.5 0",
                         "0.5 5   0.5",
                         "0   0.5 0",
                     }).v);
}

TEST(Smoothing, WindowEdgesDoNotSeeOutsidePoints) {
    // Only columns 1..2 of one row: the 8 in column 3 lies outside the
    // window and never enters; it stays as it is.
    auto d = draw({"4 0 8 0"});
    std::vector<float> w(d.v.size());
    SMOOTH(d.v, w, d.nx, d.ny, 1, 2, 1, 1, 0.25f);
    // ny = 1: the point counts for both vertical neighbours:
    // col 1: (4 + 0.25 * (4 + 0 + 4 + 4)) / 2 = 3.5; col 2: (0 + 0.25*(4+0+0+0))/2 = 0.5
    expect_grid(d.v, {3.5f, 0.5f, 8, 0});
    // A window beyond the grid is clipped to it.
    auto e = draw({"0 8 0"});
    std::vector<float> we(e.v.size());
    SMOOTH(e.v, we, e.nx, e.ny, 1, 99, 1, 99, 0.25f);
    expect_grid(e.v, {1, 6, 1});
}

TEST(Smoothing, MissingValueSpreadsWithoutOverflow) {
    auto d = draw({
        "0 0    0",
        "0 1e30 0",
        "0 0    0",
    });
    std::vector<float> w(d.v.size());
    SMOOTH(d.v, w, d.nx, d.ny, 1, 3, 1, 3, 0.25f);
    expect_grid(d.v, draw({
                         "0       1.25e29 0",
                         "1.25e29 5e29    1.25e29",
                         "0       1.25e29 0",
                     }).v);
}

TEST(RowFilter, AlternatingRowsChangeSignInRowsFourToSix) {
    // One column of nine rows: +1, -1, ... from the bottom row up.
    std::vector<float> g{1, -1, 1, -1, 1, -1, 1, -1, 1};
    g.resize(18, 0.0f);  // a work slot above
    QUAD(g, 1, 9, 1);
    expect_grid({g.begin(), g.begin() + 9}, {1, -1, 1, 1, -1, 1, 1, -1, 1});
}

TEST(RowFilter, LinearAlongRowsIsUnchangedAndColumnsAreIndependent) {
    // Column 1 linear along the rows, column 2 a spike in row 5: the spike
    // row gets (5*(0+0) - 0 - 0)/8 = 0 from its neighbours, rows 4 and 6 get
    // 5*8/8 = 5; column 1 is not touched by column 2.
    auto d = draw({
        "9 0",
        "8 0",
        "7 0",
        "6 0",
        "5 8",
        "4 0",
        "3 0",
        "2 0",
        "1 0",
    });
    std::vector<float> g = d.v;
    g.resize(3 * d.v.size(), 0.0f);
    QUAD(g, d.nx, d.ny, 2);  // deeper stack: the copy goes two slots up
    expect_grid({g.begin(), g.begin() + 18}, draw({
                                                  "9 0",
                                                  "8 0",
                                                  "7 0",
                                                  "6 5",
                                                  "5 0",
                                                  "4 5",
                                                  "3 0",
                                                  "2 0",
                                                  "1 0",
                                              }).v);
}

TEST(RowFilter, TooFewRowsOrNoRoomChangesNothing) {
    std::vector<float> six{1, -1, 1, -1, 1, -1};
    six.resize(12, 0.0f);
    const auto before = six;
    QUAD(six, 1, 6, 1);
    EXPECT_EQ(six, before);

    std::vector<float> nine{1, -1, 1, -1, 1, -1, 1, -1, 1};  // no work slot
    const auto before9 = nine;
    QUAD(nine, 1, 9, 1);
    EXPECT_EQ(nine, before9);
}

TEST(RowFilter, PointFormula) {
    float out = 0;
    BIQUAD(1, 2, 3, 4, out);
    EXPECT_FLOAT_EQ(out, (5.0f * 5.0f - 5.0f) / 8.0f);
    BIQUAD(-3.0e38f, 3.0e38f, 3.0e38f, -3.0e38f, out);  // overflow is missing
    EXPECT_EQ(out, 1.0e30f);
}

}  // namespace
}  // namespace zlv
