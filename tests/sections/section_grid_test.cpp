// The section grid: the cubic-convolution point interpolator on small
// grids with known fields, the move of a field into a level row, and the
// axis-label grids.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "fields/display_state.h"
#include "sections/section_grid.h"

namespace zlv {
namespace {

constexpr float kMiss = 9.9e31f;

// A(i, j) = f(i, j) on an NX by NY grid, 1-based. The fractions within a
// cell are formed in single precision from the position plus 1000, so
// results agree to about 1E-4 of a cell times the field's slope.
template <typename F>
std::vector<float> field(int nx, int ny, F f) {
    std::vector<float> a(std::size_t(nx * ny));
    for (int j = 1; j <= ny; ++j)
        for (int i = 1; i <= nx; ++i) a[std::size_t((j - 1) * nx + i - 1)] = f(float(i), float(j));
    return a;
}
void put(std::vector<float>& a, int nx, int i, int j, float v) { a[std::size_t((j - 1) * nx + i - 1)] = v; }

float bilin(const std::vector<float>& a, int nx, int ny, float x, float y) {
    float v = -1.0f;
    BILIN(a, nx, ny, x, y, v);
    return v;
}

TEST(SectionInterpolation, LinearAndQuadraticFieldsAreReproduced) {
    const int nx = 8, ny = 6;
    auto lin = [](float x, float y) { return 2.0f * x - 3.0f * y + 10.0f; };
    auto quad = [](float x, float y) { return 0.5f * x * x + x * y - 0.25f * y * y; };
    const auto a = field(nx, ny, lin);
    const auto q = field(nx, ny, quad);
    struct Row { float x, y; const char* where; };
    const Row rows[] = {
        {4.0f, 3.0f, "on a node"},
        {3.25f, 2.5f, "inside"},
        {1.0f, 1.0f, "the first node: outside neighbours extrapolated"},
        {1.4f, 5.7f, "first column, last row band"},
        {8.0f, 6.0f, "the last node"},
        {7.5f, 1.2f, "last column band"},
    };
    for (const Row& r : rows) {
        EXPECT_NEAR(bilin(a, nx, ny, r.x, r.y), lin(r.x, r.y), 1e-3f) << r.where;
    }
    // Cubic convolution with parameter -0.5 reproduces quadratics where the
    // whole 4 x 4 neighbourhood lies in the grid.
    EXPECT_NEAR(bilin(q, nx, ny, 3.25f, 2.5f), quad(3.25f, 2.5f), 1e-3f);
    EXPECT_NEAR(bilin(q, nx, ny, 5.8f, 3.1f), quad(5.8f, 3.1f), 1e-3f);
    // A node returns its own value.
    EXPECT_FLOAT_EQ(bilin(q, nx, ny, 5.0f, 4.0f), quad(5.0f, 4.0f));
}

TEST(SectionInterpolation, MissingNeighbours) {
    const int nx = 8, ny = 6;
    auto lin = [](float x, float y) { return x + 10.0f * y; };
    auto a = field(nx, ny, lin);
    // The centre value missing: row j counts as missing and is extrapolated
    // from rows j+1 and j+2, exact for a linear field.
    put(a, nx, 4, 3, kMiss);
    EXPECT_NEAR(bilin(a, nx, ny, 4.3f, 3.4f), lin(4.3f, 3.4f), 1e-3f);
    // With row j+1 missing too nothing can be formed.
    put(a, nx, 4, 4, kMiss);
    EXPECT_EQ(bilin(a, nx, ny, 4.3f, 3.4f), kMiss);
    // Both middle rows outside the grid, and points far away.
    const auto b = field(nx, ny, lin);
    EXPECT_EQ(bilin(b, nx, ny, 4.0f, -2.5f), kMiss);
    EXPECT_EQ(bilin(b, nx, ny, 20.0f, 3.0f), kMiss);
    EXPECT_EQ(bilin(b, nx, ny, 4.0f, 7.5f), kMiss);
    // Half a cell beyond the last row: row j+1 extrapolated from rows j, j-1.
    EXPECT_NEAR(bilin(b, nx, ny, 4.0f, 6.5f), lin(4.0f, 6.5f), 1e-3f);
    EXPECT_EQ(bilin(b, nx, ny, std::nanf(""), 3.0f), kMiss);
}

TEST(SectionInterpolation, PositionJustBelowTheFirstColumnIsColumnOne) {
    const int nx = 5, ny = 5;
    auto lin = [](float x, float y) { return 3.0f * x + y; };
    const auto a = field(nx, ny, lin);
    const float x = std::nextafter(1.0f, 0.0f);  // below 1 by less than 1E-7
    EXPECT_NEAR(bilin(a, nx, ny, x, 3.0f), lin(1.0f, 3.0f), 1e-4f);
}

// Positions less than 3E-5 below a whole row or column: the position plus
// 1000 rounds up to the next whole number in single precision, and the
// value of the cell below was taken with the fraction 0, a whole row off
// (the global run's section across 0E read latitude 40 instead of 50 at
// the seam). Every case, on the grid and round the seam.
TEST(SectionInterpolation, PositionsJustBelowAWholeRowOrColumnStayInTheirCell) {
    const int nx = 8, ny = 6;
    auto lin = [](float x, float y) { return 2.0f * x + 10.0f * y; };
    const auto a = field(nx, ny, lin);
    for (float p : {1.9999696f, 2.99998f, 4.99997f}) {
        EXPECT_NEAR(bilin(a, nx, ny, 4.25f, p), lin(4.25f, p), 1e-3f) << "row " << p;
        EXPECT_NEAR(bilin(a, nx, ny, p, 3.5f), lin(p, 3.5f), 1e-3f) << "column " << p;
    }
}

TEST(SectionGrid, LevelRowsAndCentredPoints) {
    // 10 levels, 20 points: XSNCOL = max(17, 20) + 1 = 21, no offset,
    // points in columns 2 .. 21, the axis column 1 left missing.
    const int nx = 30, ny = 10;
    const auto a = field(nx, ny, [](float x, float y) { return x + 100.0f * y; });
    std::vector<float> xp(50), yp(50);
    for (int p = 0; p < 20; ++p) {
        xp[std::size_t(p)] = float(p + 2);
        yp[std::size_t(p)] = 5.0f;
    }
    std::vector<float> out(1000, kMiss);
    const int xsncol = 21, xsnuse = 20;
    EXPECT_EQ(section_axis_column(xsncol, xsnuse), 1);
    XSCOUT(a, nx, ny, xp, yp, xsncol, xsnuse, 1, 20, 3, out);
    auto cell = [&](int c, int r) { return out[std::size_t((c - 1) + (r - 1) * xsncol)]; };
    EXPECT_EQ(cell(1, 4), kMiss);
    EXPECT_FLOAT_EQ(cell(2, 4), 502.0f);
    EXPECT_FLOAT_EQ(cell(21, 4), 521.0f);
    EXPECT_EQ(cell(2, 3), kMiss);  // other rows untouched

    // Fewer points than columns: centred, and points beyond the grid's
    // last column skipped.
    std::vector<float> o2(1000, kMiss);
    XSCOUT(a, nx, ny, xp, yp, 30, 20, 1, 20, 1, o2);  // off = 5, point p in column p + 6
    EXPECT_EQ(section_axis_column(30, 20), 6);
    EXPECT_FLOAT_EQ(o2[std::size_t((7 - 1) + 1 * 30)], 502.0f);
    std::vector<float> o3(1000, kMiss);
    XSCOUT(a, nx, ny, xp, yp, 10, 2, 1, 20, 1, o3);  // off 4: points 1..5 fit, the rest skipped
    EXPECT_FLOAT_EQ(o3[std::size_t((10 - 1) + 1 * 10)], 506.0f);
    EXPECT_EQ(o3[std::size_t(0 + 2 * 10)], kMiss);
    // A time-section call: one point per call.
    std::vector<float> o4(1000, kMiss);
    XSCOUT(a, nx, ny, xp, yp, 21, 20, 4, 4, 1, o4);
    EXPECT_FLOAT_EQ(o4[std::size_t((5 - 1) + 21)], 505.0f);
    EXPECT_EQ(o4[std::size_t((4 - 1) + 21)], kMiss);
}

TEST(SectionGrid, AxisLabelGrids) {
    // 5 columns (axis column 1, points 2..5), 4 rows (row 1 the axis row).
    const float M = kMiss;
    std::vector<float> g = {
        M, M, M, M, M,    // row 1
        M, 7, 8, 9, 1,    // row 2: first valid value 7 in column 2
        M, M, M, M, 4,    // row 3: the only valid value in the last column
        M, M, M, M, M,    // row 4: none
    };
    auto left = g;
    XLFTCL(left, 5, 4, 4);
    const std::vector<float> want_left = {
        M, M, M, M, M,
        7, M, M, M, M,
        4, M, M, M, M,
        M, M, M, M, M,
    };
    EXPECT_EQ(left, want_left);

    auto bottom = g;
    bottom[0] = 3.0f;
    bottom[std::size_t(1 + 5)] = M;  // column 2: its lowest level missing, next one taken
    bottom[std::size_t(1 + 10)] = 6.0f;
    XBTMRW(bottom, 5, 4, 4);
    const std::vector<float> want_bottom = {
        M, 6, 8, 9, 1,
        M, M, M, M, M,
        M, M, M, M, M,
        M, M, M, M, M,
    };
    EXPECT_EQ(bottom, want_bottom);
}

TEST(SectionGrid, HalvesAndClearing) {
    XSCOM.XSDAT.fill(1.0f);
    clear_section_grid();
    EXPECT_EQ(section_half(1).size(), 1000u);
    EXPECT_EQ(section_half(2).data(), XSCOM.XSDAT.data() + 1000);
    EXPECT_EQ(section_half(2)[999], kMiss);
    EXPECT_EQ(section_half(1)[0], kMiss);
}

}  // namespace
}  // namespace zlv
