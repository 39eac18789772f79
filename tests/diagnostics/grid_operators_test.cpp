// Element and stack operators: results and missing-value edges point by
// point, windows, and the stack bookkeeping (depth, names, run-log line).
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "common/grid_stack.h"
#include "diagnostics/grid_operators.h"
#include "tests/diagnostics/grid_fixture.h"

namespace zlv {
namespace {

using test::expect_grid;

constexpr float kM = 1.0e30f;  // the calculator's missing value
// These are the nearest floats above each threshold, so that a strict comparison can be told from
// one that includes the threshold: 1.0e25f itself must still be computed, while the very next
// float must count as missing.
const float kJustAbove25 = std::nextafter(1.0e25f, 1.0e38f);
const float kJustAbove29 = std::nextafter(1.0e29f, 1.0e38f);
const float kJustAbove30 = std::nextafter(1.0e30f, 1.0e38f);
const float kJustAbove20 = std::nextafter(1.0e20f, 1.0e38f);

// One-point runs of the two-input operators.
float sumdf(float a, float b, int16_t s) {
    // The start value -7 is not an expected result in the tables that use these helpers, so an
    // unwritten point shows up as a failure. The trailing arguments are nx, ny and then the
    // window: first and last column, first and last row, counted from 1.
    std::vector<float> c{-7.0f};
    GSUMDF(std::vector<float>{a}, std::vector<float>{b}, c, s, 1, 1, 1, 1, 1, 1);
    return c[0];
}
// Here the sign selects the operation: 1 gives a * b and -1 gives a / b.
float mltdv(float a, float b, int16_t s) {
    std::vector<float> c{-7.0f};
    GMLTDV(std::vector<float>{a}, std::vector<float>{b}, c, s, 1, 1, 1, 1, 1, 1);
    return c[0];
}
// The caller can choose what the output holds beforehand, because GMATH does not write every
// point; passing a recognisable `old` shows whether the point was skipped.
float gmath(const char* f, float x, float old = -7.0f) {
    std::vector<float> b{old};
    GMATH(std::vector<float>{x}, b, Word(f), 1, 1, 1, 1, 1, 1);
    return b[0];
}

void expect_value(float got, float want, const std::string& what) {
    // Missing values and other huge results must agree to within a few units in the last place.
    // Below 1E20 the tolerance is relative, with a floor of 1e-6 so that an expected zero does not
    // demand exact equality.
    if (std::fabs(want) >= 1.0e20f) {
        EXPECT_FLOAT_EQ(got, want) << what;
    } else {
        EXPECT_NEAR(got, want, std::max(std::fabs(want) * 2e-6f, 1e-6f)) << what;
    }
    // An overflow has to end as the missing value, so infinity is refused whatever was expected.
    EXPECT_TRUE(std::isfinite(got)) << what;
}

TEST(GridOperators, SumAndDifference) {
    struct Case { float a, b; int16_t s; float want; };
    // Only inputs above +1E25 count as missing; the test is signed, so -2.0e25f is an ordinary
    // number. The sum is then checked on its own: -3E38 + -3E38 = -6E38 does not fit in a float
    // and becomes 1E30.
    const Case cases[] = {
        {5, 2, -1, 3},
        {5, 2, 1, 7},
        {5, 2, 0, 7},                       // sign 0 adds
        {1.0e25f, 1, 1, 1.0e25f + 1.0f},    // exactly at the threshold: not missing
        {kJustAbove25, 1, 1, kM},
        {1, kJustAbove25, -1, kM},
        {2.0e25f, 2, -1, kM},
        {kM, 0, 1, kM},
        {-3.0e38f, -3.0e38f, 1, kM},        // overflow gives the missing value
        {-2.0e25f, -2.0e25f, 1, -4.0e25f},  // large negatives are not missing
    };
    for (const auto& c : cases)
        expect_value(sumdf(c.a, c.b, c.s), c.want,
                     std::to_string(c.a) + " op " + std::to_string(c.b));
}

TEST(GridOperators, ProductAndQuotientWithDivisorClamp) {
    struct Case { float a, b; int16_t s; float want; };
    // A divisor whose size is 1E-25 or less is replaced by 1E-25 with its sign kept, so -3 / 0
    // gives -3E25 rather than infinity. A divisor of 1E-20 is used as it is. The clamp does not
    // rule out overflow: 1E25 / 1E-25 is 1E50, which must come out as missing.
    const Case cases[] = {
        {6, 3, 1, 18},
        {6, 3, -1, 2},
        {1, 0, -1, 1.0e25f},           // zero divisor -> +1E-25
        {1, -0.0f, -1, 1.0e25f},       // negative zero counts as zero (>= 0)
        {1, -1.0e-30f, -1, -1.0e25f},  // tiny negative divisor keeps its sign
        {1, 1.0e-25f, -1, 1.0e25f},    // exactly 1E-25 is clamped too
        {1, -1.0e-25f, -1, -1.0e25f},
        {1, 1.0e-20f, -1, 1.0e20f},
        {-3, 0, -1, -3.0e25f},
        {1.0e25f, 1.0e-25f, -1, kM},   // 1E50 leaves single precision
        {1.0e25f, 1.0e25f, 1, kM},     // overflow of the product
        {kJustAbove25, 1, 1, kM},
        {1, kJustAbove25, -1, kM},
        {0, 0, -1, 0},
    };
    for (const auto& c : cases)
        expect_value(mltdv(c.a, c.b, c.s), c.want,
                     std::to_string(c.a) + (c.s < 0 ? " / " : " * ") + std::to_string(c.b));
}

TEST(GridOperators, ConstantsAddAndMultiply) {
    struct Case { float a, c; bool add; float want; };
    // The 1E25 threshold applies to the grid value going in, not to the result: 1E25 * 2 is
    // written as 2E25, although that value would count as missing if it were fed in again.
    const Case cases[] = {
        {2, 3600, false, 7200},
        {1.0e25f, 2, false, 2.0e25f},
        {kJustAbove25, 2, false, kM},
        {1.0e25f, 1.0e20f, false, kM},  // product overflow
        {-5, 3, true, -2},
        {1.0e25f, 1, true, 1.0e25f},
        {kJustAbove25, 1, true, kM},
        {-3.0e38f, -1.0e38f, true, kM},  // overflow of a large negative sum
    };
    for (const auto& c : cases) {
        std::vector<float> b{-7.0f};
        if (c.add) {
            GADDC(std::vector<float>{c.a}, b, c.c, 1, 1, 1, 1, 1, 1);
        } else {
            GMULTC(std::vector<float>{c.a}, b, c.c, 1, 1, 1, 1, 1, 1);
        }
        expect_value(b[0], c.want, std::to_string(c.a) + (c.add ? " + " : " * ") +
                                       std::to_string(c.c));
    }
}

TEST(GridOperators, Magnitude) {
    struct Case { float u, v, want; };
    // With both components at 1E25 the squares are 1E50, beyond single precision, so the root
    // cannot be taken from float squares. The result, 1.414E25, stands even though it lies above
    // the input threshold.
    const Case cases[] = {
        {3, 4, 5},
        {0, 0, 1.0e-18f},               // the 1E-36 under the root
        {-6, 8, 10},
        {1.0e25f, 1.0e25f, 1.41421356e25f},  // squares overflow, the magnitude does not
        {kJustAbove25, 0, kM},
        {0, kJustAbove25, kM},
    };
    for (const auto& c : cases) {
        std::vector<float> s{-7.0f};
        GMGNTD(std::vector<float>{c.u}, std::vector<float>{c.v}, s, 1, 1, 1, 1, 1, 1);
        expect_value(s[0], c.want, std::to_string(c.u) + ", " + std::to_string(c.v));
    }
}

TEST(GridOperators, MathFunctionsAndTheirDomains) {
    struct Case { const char* f; float x, want; };
    // Angles go in and come out in degrees. The expected values follow the operator's own rounded
    // factors, so ATAN of 1 is 0.78539816 * 57.295 = 44.9994 and not 45. Arguments outside a
    // function's domain or range, and a word that is not known, give 1E30; the square root of a
    // negative number instead keeps the sign, so -9 gives -3.
    const Case cases[] = {
        {"SINE", 30, 0.5f},
        {"COSN", 60, 0.5f},
        {"TNGT", 45, 1.0000214f},  // the factor 0.01745353 is slightly above pi/180
        {"ATAN", 1, 0.78539816f * 57.295f},
        {"ASIN", 1, 89.99878f},
        {"ASIN", -0.5f, -30.0f * 57.295f / 57.29578f},
        {"ASIN", 1.0001f, kM},
        {"ACOS", -1, 3.14159265f * 57.295f},
        {"ACOS", 2, kM},
        {"ALOG", 0, kM},
        {"ALOG", 1.0e-29f, kM},  // must be above 1E-29
        {"ALOG", 2.718281828f, 1},
        {"ALOG", -3, kM},
        {"LG10", 1000, 3},
        {"LG10", -5, kM},
        {"ABSV", -7, 7},
        {"ABSV", -1.0e35f, 1.0e35f},
        {"EXPP", 1, 2.718281828f},
        {"EXPP", 65.5f, 2.7944e28f},
        {"EXPP", 66, kM},
        {"EXPP", 70, kM},
        {"EXPP", -66, kM},
        {"EX10", 2, 100},
        {"EX10", -2, 0.01f},
        {"EX10", 29, kM},
        {"INVS", 4, 0.25f},
        {"INVS", 0, 1.0e25f},
        {"INVS", -1.0e-30f, -1.0e25f},
        {"INVS", 1.0e-25f, 1.0e25f},
        {"INVS", 1.0e25f, kM},
        {"INVS", 2.0e25f, kM},
        {"INVS", -2.0e25f, kM},
        {"SQRT", 16, 4},
        {"SQRT", -9, -3},
        {"SQRT", 0, 0},  // the root of zero is zero, not a missing point
        {"XXXX", 5, kM},
        {"ABSV", 1.0e29f, 1.0e29f},  // exactly 1E29 is still computed
    };
    for (const auto& c : cases) {
        const float got = gmath(c.f, c.x);
        // The missing value is a marker and must match exactly. The other results get a relative
        // tolerance of 2e-5, just tight enough for the TNGT row: its 1.0000214 differs from 1 by
        // 2.14e-5.
        if (c.want == kM) {
            EXPECT_EQ(got, kM) << c.f << "(" << c.x << ")";
        } else {
            EXPECT_NEAR(got, c.want, std::max(std::fabs(c.want) * 2e-5f, 2e-5f))
                << c.f << "(" << c.x << ")";
        }
    }
}

TEST(GridOperators, MathLeavesMissingInputsUnwritten) {
    // An input above 1E29 is skipped, unlike a domain error, which writes 1E30. With separate
    // arrays the output therefore keeps whatever it held before, here 123, so a caller has to fill
    // it beforehand or work in place.
    EXPECT_EQ(gmath("ABSV", 5.0e29f, 123.0f), 123.0f);
    EXPECT_EQ(gmath("INVS", kJustAbove29, 123.0f), 123.0f);
    EXPECT_EQ(gmath("SINE", kM, 123.0f), 123.0f);
    // In place, the missing value stays as it was.
    std::vector<float> a{9.9e31f, -4.0f};
    // Input and output are the same array here, so a skipped point keeps its own marker, 9.9E31,
    // and is not turned into 1E30.
    GMATH(a, a, Word("ABSV"), 2, 1, 1, 2, 1, 1);
    EXPECT_EQ(a[0], 9.9e31f);
    EXPECT_EQ(a[1], 4.0f);
}

TEST(GridOperators, ReplaceAndZeroPlusMinus) {
    const std::vector<float> base{-2, 0, 0.5f, 1, 3, 2.0e25f};
    struct Case { float v; int16_t m; std::vector<float> want; };
    // A positive m selects values at or above v, zero or a negative m those strictly below it.
    // With v = 1 and m = 10 both 1 and 3 become 1E30, while with m = -10 the 1 stays. The 2E25
    // point is left alone in every case.
    const std::vector<Case> cases = {
        {1, 1, {-2, 0, 0.5f, 1, 1, 2.0e25f}},
        {1, 9, {-2, 0, 0.5f, 1, 1, 2.0e25f}},
        {1, 10, {-2, 0, 0.5f, kM, kM, 2.0e25f}},   // |m| > 9: replaced by 1E30
        {1, 0, {1, 1, 1, 1, 3, 2.0e25f}},          // m = 0 selects values below v
        {1, -9, {1, 1, 1, 1, 3, 2.0e25f}},
        {1, -10, {kM, kM, kM, 1, 3, 2.0e25f}},
    };
    for (const auto& c : cases) {
        std::vector<float> g = base;
        GRPLAC(g, 6, 1, 1, 6, 1, 1, c.v, c.m);
        expect_grid(g, c.want, "GRPLAC m=" + std::to_string(c.m));
    }

    // With +1 each positive number becomes 1E-25, with -1 each negative one becomes -1E-25; zero
    // and numbers of the other sign stay. The marker 1E30 survives the +1 case, but -3E30 is
    // treated as a plain negative number.
    std::vector<float> p{0, -4, kM, 3.5f, 1.0e-25f, 1.0e25f};
    ZEROPM(p, 6, 1, 1, 6, 1, 1, 1);
    expect_grid(p, {0, -4, kM, 1.0e-25f, 1.0e-25f, 1.0e-25f}, "ZEROPM +1");
    std::vector<float> q{0, -4, kM, 3.5f, -1.0e-25f, -3.0e30f};
    ZEROPM(q, 6, 1, 1, 6, 1, 1, -1);
    expect_grid(q, {0, -1.0e-25f, kM, 3.5f, -1.0e-25f, -1.0e-25f}, "ZEROPM -1");
}

TEST(GridOperators, MaxMinKeepsPointsWithMissingValues) {
    struct Case { float a, b; int16_t s; float want; };
    // The result replaces the first grid. If either value is above 1E30 the first one stays, even
    // where the comparison would choose otherwise: the maximum of 3 and 9.9E31 leaves 3. The usual
    // marker 1E30 is not above that limit and is compared like a number, so its minimum with 4 is
    // 4.
    const Case cases[] = {
        {1, 4, 1, 4},
        {5, 4, 1, 5},
        {5, 4, -1, 4},
        {1, 4, -1, 1},
        {1, 4, 0, 1},           // s = 0 is the minimum
        {kM, 4, -1, 4},         // 1E30 itself is not above the threshold
        {kJustAbove30, 4, -1, kJustAbove30},
        {3, kJustAbove30, 1, 3},
        {3, 9.9e31f, 1, 3},
    };
    for (const auto& c : cases) {
        std::vector<float> a{c.a};
        MAXMIN(a, std::vector<float>{c.b}, 1, 1, 1, 1, 1, 1, c.s);
        // The result is one of the two inputs, not a computed number, so it is compared exactly.
        EXPECT_EQ(a[0], c.want) << c.a << " vs " << c.b << " s=" << c.s;
    }
}

TEST(GridOperators, ConstantGridMarksTheFirstPoint) {
    std::vector<float> g(6, -1.0f);
    // The mark scales with the constant: 10 becomes 10.01 at the first point, while zero stays
    // zero, so a grid of zeros carries no mark.
    ACONST(g, 3, 2, 10.0f);
    expect_grid(g, {10.01f, 10, 10, 10, 10, 10});
    ACONST(g, 3, 2, 0.0f);
    expect_grid(g, {0, 0, 0, 0, 0, 0});
}

TEST(GridOperators, WindowsAreClippedAndNothingOutsideIsTouched) {
    // 3 x 3 grid, window columns 2..3 of row 2 only.
    std::vector<float> g(9, 1.0f);
    // Columns vary fastest, so column i of row j is value (j - 1) * 3 + i - 1 counted from 0;
    // columns 2 to 3 of row 2 are values 4 and 5.
    GADDC(g, g, 5.0f, 3, 3, 2, 3, 2, 2);
    expect_grid(g, {1, 1, 1, 1, 6, 6, 1, 1, 1});
    // An empty window does nothing.
    GMULTC(g, g, 0.0f, 3, 3, 3, 2, 1, 3);
    // The call above has its column limits reversed, this one its row limits; multiplying by zero
    // would make any touched point obvious.
    GMULTC(g, g, 0.0f, 3, 3, 1, 3, 2, 1);
    expect_grid(g, {1, 1, 1, 1, 6, 6, 1, 1, 1});
    // A window larger than the grid is clipped to it.
    std::vector<float> big(9 + 3, 7.0f);  // three values after the grid
    // The limits -5..100 and 0..100 both shrink to 1..3, so nine values change and the three
    // behind the grid stay at 7.
    GADDC(big, big, 1.0f, 3, 3, -5, 100, 0, 100);
    expect_grid(big, {8, 8, 8, 8, 8, 8, 8, 8, 8, 7, 7, 7});
    // Grids shorter than NX*NY values are not processed at all.
    std::vector<float> shortg(5, 1.0f);
    // The array has five values where 3 x 3 needs nine. The operators leave it alone as a whole
    // rather than process the part that fits.
    GMULTC(shortg, shortg, 2.0f, 3, 3, 1, 3, 1, 3);
    GRPLAC(shortg, 3, 3, 1, 3, 1, 3, 0.0f, 1);
    ACONST(shortg, 3, 3, 4.0f);
    expect_grid(shortg, {1, 1, 1, 1, 1});
}

TEST(GridOperators, CopiesSwapsAndComponents) {
    std::vector<float> a{1, 2}, b{3, 4};
    SGRCPY(a, b, 2, 1);
    expect_grid(b, {1, 2});
    b = {3, 4};
    SGRSWP(a, b, 2, 1);
    expect_grid(a, {3, 4});
    expect_grid(b, {1, 2});
    GCOPY(a, b, 2, 1, 7);  // any non-zero w swaps
    expect_grid(a, {1, 2});
    expect_grid(b, {3, 4});

    std::vector<float> u1{1}, v1{2}, u2{3}, v2{4};
    VGRSWP(u1, v1, u2, v2, 1, 1);
    // Each variable gets its own decimal place, so one comparison checks all four: after the swap
    // they hold 3, 4, 1 and 2, and the sum is 2143.
    EXPECT_EQ(u1[0] + 10 * v1[0] + 100 * u2[0] + 1000 * v2[0], 3 + 40 + 100 + 2000);
    VGRCPY(u1, v1, u2, v2, 1, 1);
    EXPECT_EQ(u2[0], 3.0f);
    EXPECT_EQ(v2[0], 4.0f);

    // Both components lie in one array, the u grid first and the v grid straight after it. For 3 x
    // 1 grids v would need values 4 to 6, but there are only four, hence status 11.
    const std::vector<float> uv{1, 2, 3, 4};
    std::vector<float> out(2);
    int32_t st = -1;
    XCMPNT(uv, out, 2, 1, st);
    EXPECT_EQ(st, 0);
    expect_grid(out, {1, 2});
    YCMPNT(uv, out, 2, 1, st);
    EXPECT_EQ(st, 0);
    expect_grid(out, {3, 4});
    YCMPNT(uv, out, 3, 1, st);  // the v grid would run past the array
    EXPECT_EQ(st, 11);
}

// ---- stack operators -----------------------------------------------------------

// A stack of grids of two values each, with room for `spare` more slots.
struct Stack {
    std::vector<float> g;
    int32_t nstk = 0;
    // The spare slots are filled with -99 and are not counted in nstk, so they lie above the stack
    // as free room in the array.
    Stack(const std::vector<std::vector<float>>& grids, std::size_t spare = 2) {
        for (const auto& grid : grids) g.insert(g.end(), grid.begin(), grid.end());
        g.resize(g.size() + 2 * spare, -99.0f);
        nstk = int32_t(grids.size());
    }
    // Slots count from 1 at the bottom, as in the operators: slot(2) returns values 2 and 3 of g.
    // The number is not checked, so it must name a slot that exists in g.
    std::vector<float> slot(int32_t k) const {
        return {g.begin() + 2 * (k - 1), g.begin() + 2 * k};
    }
};

// The table is shared by all stacks and is indexed from 0, while k counts from 1. A name therefore
// belongs to a slot number, not to a particular Stack.
std::string name(int k) { return STKLBL.CSTKLB[std::size_t(k - 1)].str(); }

TEST(StackOperators, ScalarSumDifferenceNamesAndLogsTheStack) {
    reset_run_state();
    test::TempRunLog log;
    STKLBL.CSTKLB[0] = "HGHT";
    Stack st({{1, 2}, {10, 20}, {100, 200}});
    int32_t status = -1;
    // The top two grids are replaced by their sum in the lower slot (10 + 100 = 110), which takes
    // the name SSUM; the grid below keeps its values and its name.
    SSUMDF(st.g, 2, 1, st.nstk, 1, 0, 0, 0, 0, status, STKLBL.CSTKLB);  // the window is ignored
    EXPECT_EQ(status, 0);
    EXPECT_EQ(st.nstk, 2);
    expect_grid(st.slot(2), {110, 220});
    expect_grid(st.slot(1), {1, 2});
    EXPECT_EQ(name(2), "SSUM");
    EXPECT_EQ(name(1), "HGHT");

    SSUMDF(st.g, 2, 1, st.nstk, -1, 1, 2, 1, 1, status, STKLBL.CSTKLB);  // top - second
    EXPECT_EQ(st.nstk, 1);
    expect_grid(st.slot(1), {109, 218});

    // One grid left: too few, nothing changes and nothing is logged.
    SSUMDF(st.g, 2, 1, st.nstk, 1, 1, 2, 1, 1, status, STKLBL.CSTKLB);
    // Status 11 is the refusal: a sum needs two grids and only one is left.
    EXPECT_EQ(status, 11);
    EXPECT_EQ(st.nstk, 1);
    expect_grid(st.slot(1), {109, 218});

    // A log line holds the depth in five columns and then twenty names, each after a blank. All
    // twenty slots are printed whatever the depth, so the second line still shows SSUM for slot 2
    // although only one grid remains.
    std::string first = "    2 HGHT SSUM";
    std::string second = "    1 SSUM SSUM";
    for (int k = 3; k <= 20; ++k) {
        first += "     ";
        second += "     ";
    }
    // Reading the lines closes the run log, so this has to follow the last operator call. Two
    // lines for three calls show that the refused one wrote none.
    const auto lines = log.lines();
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0], first);
    EXPECT_EQ(lines[1], second);
}

TEST(StackOperators, VectorSumsProductsAndFlux) {
    reset_run_state();
    int32_t status = -1;
    {
        // From the bottom the slots are uL, vL, uT, vT. Like components are combined and the
        // result lands in the lower pair: u = 1 + 5 and 2 + 6, v = 3 + 7 and 4 + 8.
        Stack st({{1, 2}, {3, 4}, {5, 6}, {7, 8}});
        VSUMDF(st.g, 2, 1, st.nstk, 1, 1, 2, 1, 1, status, STKLBL.CSTKLB);
        EXPECT_EQ(status, 0);
        EXPECT_EQ(st.nstk, 2);
        expect_grid(st.slot(1), {6, 8});
        expect_grid(st.slot(2), {10, 12});
        EXPECT_EQ(name(1), "USUM");
        EXPECT_EQ(name(2), "VSUM");
    }
    {
        Stack st({{1, 2}, {3, 4}, {5, 6}, {7, 8}});
        VSUMDF(st.g, 2, 1, st.nstk, -1, 1, 2, 1, 1, status, STKLBL.CSTKLB);  // top - lower
        expect_grid(st.slot(1), {4, 4});
        expect_grid(st.slot(2), {4, 4});
    }
    {
        // The second v point divides 3 by 0, so the divisor clamp of the element operator applies
        // here too and gives 3E25.
        Stack st({{1, 2}, {4, 0}, {5, 6}, {8, 3}});
        VMLTDV(st.g, 2, 1, st.nstk, -1, 1, 2, 1, 1, status, STKLBL.CSTKLB);  // uT / uL, vT / vL
        EXPECT_EQ(st.nstk, 2);
        expect_grid(st.slot(1), {5, 3});
        expect_grid(st.slot(2), {2, 3.0e25f});
        EXPECT_EQ(name(1), "UPDT");
        EXPECT_EQ(name(2), "VPDT");
    }
    {
        Stack st({{2, 3}, {4, 5}});
        SMLTDV(st.g, 2, 1, st.nstk, -1, 1, 2, 1, 1, status, STKLBL.CSTKLB);  // top / second
        EXPECT_EQ(st.nstk, 1);
        expect_grid(st.slot(1), {2, 5.0f / 3.0f});
        EXPECT_EQ(name(1), "SPDT");
    }
    {
        // The top grid is a scalar that multiplies both components below it: u becomes 1 * 10 and
        // 2 * 100, v becomes 3 * 10. The missing v point stays missing without affecting u at the
        // same point, and the bottom grid is not involved.
        Stack st({{9, 9}, {1, 2}, {3, kM}, {10, 100}});
        SVMLDV(st.g, 2, 1, st.nstk, 1, 2, 1, 1, status, STKLBL.CSTKLB);
        EXPECT_EQ(status, 0);
        EXPECT_EQ(st.nstk, 3);
        expect_grid(st.slot(1), {9, 9});
        expect_grid(st.slot(2), {10, 200});
        expect_grid(st.slot(3), {30, kM});
        EXPECT_EQ(name(2), "UFLX");
        EXPECT_EQ(name(3), "VFLX");
    }
    // Too short stacks change nothing.
    Stack three({{1, 1}, {2, 2}, {3, 3}});
    // The copy takes in the spare slots as well, so the later comparison also shows that nothing
    // was written above the stack.
    const auto before = three.g;
    VSUMDF(three.g, 2, 1, three.nstk, 1, 1, 2, 1, 1, status, STKLBL.CSTKLB);
    EXPECT_EQ(status, 11);
    VMLTDV(three.g, 2, 1, three.nstk, 1, 1, 2, 1, 1, status, STKLBL.CSTKLB);
    EXPECT_EQ(status, 11);
    Stack two({{1, 1}, {2, 2}});
    SVMLDV(two.g, 2, 1, two.nstk, 1, 2, 1, 1, status, STKLBL.CSTKLB);
    EXPECT_EQ(status, 11);
    EXPECT_EQ(three.g, before);
    EXPECT_EQ(three.nstk, 3);
    EXPECT_EQ(two.nstk, 2);
}

TEST(StackOperators, StackThatDoesNotFitInTheArrayIsRefused) {
    reset_run_state();
    std::vector<float> g{1, 2, 3, 4};  // room for two grids of two values
    // Three grids would need six values. The sum uses only two grids, but the depth as a whole
    // must fit in the array, so the call is refused.
    int32_t nstk = 3;
    int32_t status = -1;
    SSUMDF(g, 2, 1, nstk, 1, 1, 2, 1, 1, status, STKLBL.CSTKLB);
    EXPECT_EQ(status, 11);
    EXPECT_EQ(nstk, 3);
    EXPECT_EQ(g, (std::vector<float>{1, 2, 3, 4}));
}

TEST(StackOperators, ComponentsKeepTheRightGrid) {
    Stack u({{1, 2}, {3, 4}});
    UVCOMP(u.g, 2, 1, u.nstk, 1);
    EXPECT_EQ(u.nstk, 1);
    expect_grid(u.slot(1), {1, 2});
    Stack v({{1, 2}, {3, 4}});
    // Keeping v means moving it down into slot 1, since the remaining grid must be at the bottom
    // of the shortened stack.
    UVCOMP(v.g, 2, 1, v.nstk, 2);
    EXPECT_EQ(v.nstk, 1);
    expect_grid(v.slot(1), {3, 4});
    Stack one({{1, 2}});
    UVCOMP(one.g, 2, 1, one.nstk, 2);
    // A single grid is no pair, so the depth stays at 1; UVCOMP has no status argument to report
    // this.
    EXPECT_EQ(one.nstk, 1);
}

TEST(StackOperators, DotAndCrossProducts) {
    int32_t status = -1;
    {
        // uL = (1, 2), vL = (3, 4), uT = (5, 6), vT = (7, 8)
        Stack st({{1, 2}, {3, 4}, {5, 6}, {7, 8}});
        VDOTPR(st.g, 2, 1, st.nstk, 1, 2, 1, 1, status);
        EXPECT_EQ(status, 0);
        EXPECT_EQ(st.nstk, 1);
        expect_grid(st.slot(1), {1 * 5 + 3 * 7, 2 * 6 + 4 * 8});
    }
    {
        Stack st({{1, 2}, {3, 4}, {5, 6}, {7, 8}});
        VCRSPR(st.g, 2, 1, st.nstk, 1, 2, 1, 1, status);
        EXPECT_EQ(st.nstk, 1);
        // The order of the factors fixes the sign: uL * vT - vL * uT gives 7 - 15 = -8 and 16 - 24
        // = -8.
        expect_grid(st.slot(1), {1 * 7 - 3 * 5, 2 * 8 - 4 * 6});
    }
    {
        // Any of the four inputs above 1E20 gives 1E30; exactly 1E20 does not.
        Stack st({{5.0e20f, 1}, {0, 1.0e20f}, {1, 1.0e-20f}, {1, 0}});
        VDOTPR(st.g, 2, 1, st.nstk, 1, 2, 1, 1, status);
        // The first point is missing because uL is 5E20, although its products would fit in a
        // float. The second has vL at exactly 1E20 and is computed: 1 * 1E-20 + 1E20 * 0.
        expect_grid(st.slot(1), {kM, 1.0e-20f});
        Stack edge({{1, 1}, {1, 1}, {kJustAbove20, 1}, {1, 1.0e20f}});
        VCRSPR(edge.g, 2, 1, edge.nstk, 1, 2, 1, 1, status);
        expect_grid(edge.slot(1), {kM, 1.0e20f - 1.0f});
        // Products that overflow single precision are missing, not infinite.
        Stack big({{1.0e20f, 1}, {1.0e20f, 1}, {1.0e20f, 1}, {1.0e20f, 1}});
        VDOTPR(big.g, 2, 1, big.nstk, 1, 2, 1, 1, status);
        // Inputs of exactly 1E20 pass the input test, but each product is 1E40, so the result
        // needs its own overflow check.
        expect_grid(big.slot(1), {kM, 2});
    }
    Stack three({{1, 2}, {3, 4}, {5, 6}});
    VDOTPR(three.g, 2, 1, three.nstk, 1, 2, 1, 1, status);
    EXPECT_EQ(status, 11);
    EXPECT_EQ(three.nstk, 3);
}

}  // namespace
}  // namespace zlv
