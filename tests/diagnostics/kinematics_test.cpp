// Finite differences and kinematics on small grids drawn as text (top line =
// northern row), with linear fields whose derivatives are known exactly, the
// missing-value and spacing edges, and the stack bookkeeping.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "common/grid_stack.h"
#include "diagnostics/kinematics.h"
#include "tests/diagnostics/grid_fixture.h"

namespace zlv {
namespace {

using test::draw;
using test::Drawn;
using test::expect_values;
using test::filled;

constexpr float kM = kDerivMissing;  // 9.9E31, a skipped difference
constexpr float kSum = 1.0e30f;      // what GSUMDF makes of a skipped difference
constexpr float kOld = -7.0f;        // a value that must survive untouched
const float kJustAbove29 = std::nextafter(1.0e29f, 1.0e38f);

// A grid of f(i, j), i and j 1-based.
std::vector<float> field(int32_t nx, int32_t ny, const std::function<float(int, int)>& f) {
    std::vector<float> g;
    for (int j = 1; j <= ny; ++j)
        for (int i = 1; i <= nx; ++i) g.push_back(f(i, j));
    return g;
}

// ---- DDX and DDY ----------------------------------------------------------------

struct DiffCase {
    const char* what;
    std::vector<std::string> a;       // the input, drawn
    float d;                          // spacing D everywhere
    int16_t i1, i2, j1, j2;           // window
    std::vector<std::string> want;    // the output, drawn; -7 = untouched
};

void run_diff(const DiffCase& c, bool along_x) {
    const Drawn a = draw(c.a);
    const Drawn want = draw(c.want);
    std::vector<float> b = filled(a.nx, a.ny, kOld);
    const std::vector<float> d = filled(a.nx, a.ny, c.d);
    if (along_x)
        DDX(a.v, b, {d, 0}, a.nx, a.ny, c.i1, c.i2, c.j1, c.j2);
    else
        DDY(a.v, b, {d, 0}, a.nx, a.ny, c.i1, c.i2, c.j1, c.j2);
    expect_values(b, want.v, 1e-9f, c.what);
}

TEST(Kinematics, DdxCentredInsideOneSidedAtWindowEdges) {
    const DiffCase cases[] = {
        // 3*i over 1000 m: 0.003 everywhere, the edge columns over one interval.
        {"linear", {"3 6 9 12", "3 6 9 12"}, 1000, 1, 4, 1, 2,
         {"0.003 0.003 0.003 0.003", "0.003 0.003 0.003 0.003"}},
        // i^2 in columns 2..3 only: both one-sided (9-4)/1000; outside untouched.
        {"window", {"1 4 9 16"}, 1000, 2, 3, 1, 1, {"-7 0.005 0.005 -7"}},
        // A window that starts inside the grid still differences one-sidedly.
        {"inner edge", {"1 4 9 16"}, 1000, 2, 4, 1, 1, {"-7 0.005 0.006 0.007"}},
        {"one column", {"1 4 9 16"}, 1000, 3, 3, 1, 1, {"-7 -7 0 -7"}},
        {"empty window", {"1 4 9 16"}, 1000, 3, 2, 1, 1, {"-7 -7 -7 -7"}},
        {"window past grid", {"1 4 9 16"}, 1000, -3, 40, 0, 9, {"0.003 0.004 0.006 0.007"}},
        // A missing neighbour skips the point (9.9E31); the point itself does
        // not enter, so column 2 is (3-1)/2000.
        {"missing", {"1 1E30 3 4"}, 1000, 1, 4, 1, 1, {"9.9E31 0.001 9.9E31 0.001"}},
        // 1E29 itself is a value.
        {"threshold", {"1E29 0"}, 1, 1, 2, 1, 1, {"-1E29 -1E29"}},
        // Intervals of 1E-10 or less skip: the edges here, not the inside 2E-10.
        {"tiny interval", {"0 1 2"}, 1e-10f, 1, 3, 1, 1, {"9.9E31 1E10 9.9E31"}},
        {"zero spacing", {"0 1 2"}, 0, 1, 3, 1, 1, {"9.9E31 9.9E31 9.9E31"}},
        {"negative spacing", {"0 1 2"}, -5, 1, 3, 1, 1, {"9.9E31 9.9E31 9.9E31"}},
    };
    for (const DiffCase& c : cases) run_diff(c, true);

    // Just above 1E29 is missing.
    std::vector<float> b{kOld, kOld};
    DDX(std::vector<float>{kJustAbove29, 0}, b, {std::vector<float>{1, 1}, 0}, 2, 1, 1, 2, 1, 1);
    EXPECT_FLOAT_EQ(b[0], kM);
    EXPECT_FLOAT_EQ(b[1], kM);
}

TEST(Kinematics, DdyAlongRowsWithItsMissingPreset) {
    const DiffCase cases[] = {
        {"linear", {"15 15", "10 10", "5 5"}, 1000, 1, 2, 1, 3,
         {"0.005 0.005", "0.005 0.005", "0.005 0.005"}},
        // A(i, j+1) = 1E30 at row 2: row 2 and row 4 (upper, lower) skipped.
        {"missing above", {"7", "1E30", "3", "1"}, 1000, 1, 1, 1, 4,
         {"9.9E31", "0.002", "9.9E31", "0.002"}},
        {"rows 2..3", {"16", "9", "4", "1"}, 1000, 1, 1, 2, 3, {"-7", "0.005", "0.005", "-7"}},
        {"one row", {"9", "4", "1"}, 1000, 1, 1, 2, 2, {"-7", "0", "-7"}},
        {"tiny interval", {"2", "1", "0"}, 1e-10f, 1, 1, 1, 3, {"9.9E31", "1E10", "9.9E31"}},
    };
    for (const DiffCase& c : cases) run_diff(c, false);
}

TEST(Kinematics, DdyUsesTheGridLengthWhenSet) {
    // D is nonsense (0 and varying); with DXM = 500 every y interval is 500.
    const Drawn a = draw({"9 9", "4 4", "1 1"});
    const std::vector<float> d{0, 1, 2, 0, 1e-12f, 5};
    struct Case { float dxm; std::vector<std::string> want; };
    const Case cases[] = {
        {500, {"0.01 0.01", "0.008 0.008", "0.006 0.006"}},
        // At the bound DXM is still the spacing (not D), and an interval that
        // small skips every point.
        {1.0e-20f, {"9.9E31 9.9E31", "9.9E31 9.9E31", "9.9E31 9.9E31"}},
        // Just below 1E-20: D at the point, zero or too small at three points.
        {9.0e-21f, {"9.9E31 1", "2 9.9E31", "9.9E31 3"}},
    };
    for (const Case& c : cases) {
        std::vector<float> b = filled(2, 3, kOld);
        DDY(a.v, b, {d, c.dxm}, 2, 3, 1, 2, 1, 3);
        const Drawn want = draw(c.want);
        for (std::size_t k = 0; k < b.size(); ++k)
            EXPECT_FLOAT_EQ(b[k], want.v[k]) << "DXM " << c.dxm << " at value " << k;
    }
    // x differences never use DXM.
    std::vector<float> b = filled(3, 1, kOld);
    DDX(std::vector<float>{0, 1, 2}, b, {filled(3, 1, 1000), 500}, 3, 1, 1, 3, 1, 1);
    expect_values(b, {0.001f, 0.001f, 0.001f}, 1e-9f, "DDX with DXM");
}

TEST(Kinematics, DifferencesInPlaceAndOnShortGrids) {
    const Drawn a = draw({"1 4 9 16", "2 3 5 8"});
    const std::vector<float> d = filled(4, 2, 1000);
    for (bool along_x : {true, false}) {
        std::vector<float> separate = filled(4, 2, kOld);
        std::vector<float> in_place = a.v;
        if (along_x) {
            DDX(a.v, separate, {d, 0}, 4, 2, 1, 4, 1, 2);
            DDX(in_place, in_place, {d, 0}, 4, 2, 1, 4, 1, 2);
        } else {
            DDY(a.v, separate, {d, 0}, 4, 2, 1, 4, 1, 2);
            DDY(in_place, in_place, {d, 0}, 4, 2, 1, 4, 1, 2);
        }
        expect_values(in_place, separate, 0, along_x ? "DDX in place" : "DDY in place");
    }
    // Grids shorter than NX*NY: nothing is written.
    std::vector<float> b = filled(4, 2, kOld);
    DDX(std::vector<float>(7, 1), b, {d, 0}, 4, 2, 1, 4, 1, 2);
    DDY(a.v, b, {std::vector<float>(3, 1000), 0}, 4, 2, 1, 4, 1, 2);
    DDX(a.v, b, {d, 0}, 0, 2, 1, 4, 1, 2);
    expect_values(b, filled(4, 2, kOld), 0, "short grids");
}

// ---- CALGRIDINT -------------------------------------------------------------------

TEST(Kinematics, IntervalGrids) {
    const std::vector<float> d = filled(4, 3, 1000);
    struct Case { float dxm; std::vector<std::string> dyi; };
    const Case cases[] = {
        {0, {"1000 1000 1000 1000", "2000 2000 2000 2000", "1000 1000 1000 1000"}},
        {500, {"500 500 500 500", "1000 1000 1000 1000", "500 500 500 500"}},
    };
    const Drawn want_dxi =
        draw({"1000 2000 2000 1000", "1000 2000 2000 1000", "1000 2000 2000 1000"});
    for (const Case& c : cases) {
        std::vector<float> dxi = filled(4, 3, kOld), dyi = filled(4, 3, kOld);
        CALGRIDINT({d, c.dxm}, dxi, dyi, 4, 3);
        expect_values(dxi, want_dxi.v, 0, "DXI");
        expect_values(dyi, draw(c.dyi).v, 0, "DYI");

        // D may be the DXI array itself: the y intervals still come from D.
        std::vector<float> shared = d;
        std::vector<float> dyi2 = filled(4, 3, kOld);
        CALGRIDINT({shared, c.dxm}, shared, dyi2, 4, 3);
        expect_values(shared, want_dxi.v, 0, "DXI over D");
        expect_values(dyi2, draw(c.dyi).v, 0, "DYI with D shared");
    }
    // One column and one row: both ends at once, a single interval.
    std::vector<float> dxi{kOld}, dyi{kOld};
    CALGRIDINT({std::vector<float>{1000}, 0}, dxi, dyi, 1, 1);
    EXPECT_FLOAT_EQ(dxi[0], 1000);
    EXPECT_FLOAT_EQ(dyi[0], 1000);
}

// ---- KNMTC and KNMTCS ----------------------------------------------------------------

// Winds of a constant c = 1E-4 /s on a 1000 m grid, x = 1000*i, y = 1000*j:
// c*x = 0.1*i, c*y = 0.1*j. One-sided differences are exact on linear fields,
// so every point, border included, gets the value.
constexpr float kC = 1.0e-4f;
constexpr float kTol = 1.0e-9f;

struct WindCase {
    const char* what;
    std::function<float(int, int)> u, v;
    float dvrg, stdf, rvrt, shdf;
};

const std::vector<WindCase>& wind_cases() {
    static const std::vector<WindCase> cases = {
        // Solid rotation u = -c*y, v = c*x: vorticity 2c, nothing else.
        {"rotation", [](int, int j) { return -0.1f * float(j); },
         [](int i, int) { return 0.1f * float(i); }, 0, 0, 2 * kC, 0},
        // Pure stretching u = c*x, v = -c*y.
        {"stretching", [](int i, int) { return 0.1f * float(i); },
         [](int, int j) { return -0.1f * float(j); }, 0, 2 * kC, 0, 0},
        // Pure shearing u = c*y, v = c*x.
        {"shearing", [](int, int j) { return 0.1f * float(j); },
         [](int i, int) { return 0.1f * float(i); }, 0, 0, 0, 2 * kC},
        // Spreading u = c*x, v = c*y.
        {"spreading", [](int i, int) { return 0.1f * float(i); },
         [](int, int j) { return 0.1f * float(j); }, 2 * kC, 0, 0, 0},
    };
    return cases;
}

TEST(Kinematics, QuantitiesOfLinearWinds) {
    constexpr int32_t nx = 4, ny = 3;
    const std::vector<float> d = filled(nx, ny, 1000);
    for (const WindCase& c : wind_cases()) {
        const std::pair<const char*, float> words[] = {
            {"DVRG", c.dvrg}, {"STDF", c.stdf}, {"RVRT", c.rvrt}, {"SHDF", c.shdf}};
        for (const auto& [word, want] : words) {
            std::vector<float> u = field(nx, ny, c.u);
            const std::vector<float> v = field(nx, ny, c.v);
            std::vector<float> out = filled(nx, ny, kOld);
            KNMTC({.u = u, .v = v, .out = out, .spacing = {d, 0}, .nx = nx, .ny = ny, .i2 = nx,
                   .j2 = ny, .word = Word(word)});
            expect_values(out, filled(nx, ny, want), kTol, std::string(c.what) + " " + word);
            expect_values(u, field(nx, ny, c.u), 0, "U unchanged with f = 0");
        }
    }
}

TEST(Kinematics, FactorSwitchScalesUInPlace) {
    constexpr int32_t nx = 3, ny = 3;
    const std::vector<float> d = filled(nx, ny, 1000);
    const std::vector<float> p = field(nx, ny, [](int i, int) { return 0.1f * float(i); });
    struct Case { int16_t f; float u0; float want_dvrg; float want_u_at_i1; };
    const Case cases[] = {
        {0, 2, 0, 2},            // U = 2 as given: no divergence
        {1, 2, 2 * kC, 0.2f},    // U := U*P = 0.2*i
        {-1, 2, 0.5f * kC, 0.05f},  // U := P/U = 0.05*i
    };
    for (const Case& c : cases) {
        std::vector<float> u = filled(nx, ny, c.u0);
        const std::vector<float> v = filled(nx, ny, 0);
        std::vector<float> out = filled(nx, ny, kOld);
        KNMTC({.p = p, .u = u, .v = v, .out = out, .spacing = {d, 0}, .nx = nx, .ny = ny, .i2 = nx,
               .j2 = ny, .f = c.f, .word = Word("DVRG")});
        expect_values(out, filled(nx, ny, c.want_dvrg), kTol, "f = " + std::to_string(c.f));
        EXPECT_NEAR(u[0], c.want_u_at_i1, 1e-7f) << "f = " << c.f;
    }
}

TEST(Kinematics, SkippedDifferencesBecomeMissingNotGarbage) {
    // u = c*x with one missing value; v = 0. Its x neighbours lose du/dx and
    // get 1E30 from the sum; the point itself keeps its divergence, as the
    // value at a point does not enter its own centred difference.
    const Drawn u0 = draw({"0.1 0.2 0.3 0.4", "0.1 1E30 0.3 0.4", "0.1 0.2 0.3 0.4"});
    const Drawn want = draw({"1E-4 1E-4 1E-4 1E-4", "1E30 1E-4 1E30 1E-4", "1E-4 1E-4 1E-4 1E-4"});
    std::vector<float> u = u0.v;
    const std::vector<float> v = filled(4, 3, 0);
    std::vector<float> out = filled(4, 3, kOld);
    KNMTC({.u = u, .v = v, .out = out, .spacing = {filled(4, 3, 1000), 0}, .nx = 4, .ny = 3,
           .i2 = 4, .j2 = 3, .word = Word("DVRG")});
    expect_values(out, want.v, kTol, "DVRG with a missing u");

    // A missing v on the middle row spoils dv/dy above and below it.
    std::vector<float> u2 = filled(3, 3, 0);
    const Drawn v2 = draw({"0 0 0", "0 1E30 0", "0 0 0"});
    std::vector<float> out2 = filled(3, 3, kOld);
    KNMTC({.u = u2, .v = v2.v, .out = out2, .spacing = {filled(3, 3, 1000), 0}, .nx = 3, .ny = 3,
           .i2 = 3, .j2 = 3, .word = Word("STDF")});
    expect_values(out2, draw({"0 1E30 0", "0 0 0", "0 1E30 0"}).v, kTol, "STDF with a missing v");
}

TEST(Kinematics, UnknownWordAndWindowLeaveTheRestAlone) {
    const WindCase& rot = wind_cases()[0];
    std::vector<float> u = field(4, 3, rot.u);
    const std::vector<float> v = field(4, 3, rot.v);
    std::vector<float> out = filled(4, 3, kOld);
    KNMTC({.u = u, .v = v, .out = out, .spacing = {filled(4, 3, 1000), 0}, .nx = 4, .ny = 3,
           .i2 = 4, .j2 = 3, .word = Word("VORT")});
    expect_values(out, filled(4, 3, kOld), 0, "unknown word");

    // A window of columns 2..3, rows 1..2: computed there only (the window
    // edges differenced one-sidedly, exact on a linear wind).
    KNMTC({.u = u, .v = v, .out = out, .spacing = {filled(4, 3, 1000), 0}, .nx = 4, .ny = 3,
           .i1 = 2, .i2 = 3, .j2 = 2, .word = Word("RVRT")});
    expect_values(out, draw({"-7 -7 -7 -7", "-7 2E-4 2E-4 -7", "-7 2E-4 2E-4 -7"}).v, kTol,
                  "window");
}

TEST(Kinematics, KnmtcsReplacesTheWindByItsQuantity) {
    constexpr int32_t nx = 4, ny = 3;
    constexpr std::size_t n = nx * ny;
    const std::vector<float> d = filled(nx, ny, 1000);
    const WindCase& rot = wind_cases()[0];
    auto stack = [&] {  // slots: u, v, scratch
        std::vector<float> g = field(nx, ny, rot.u);
        const std::vector<float> v = field(nx, ny, rot.v);
        g.insert(g.end(), v.begin(), v.end());
        g.resize(3 * n, kOld);
        return g;
    };

    std::vector<float> g = stack();
    int32_t nstk = 2, status = -1;
    KNMTCS(g, nx, ny, {d, 0}, nstk, 1, nx, 1, ny, Word("RVRT"), status);
    EXPECT_EQ(status, 0);
    EXPECT_EQ(nstk, 1);
    expect_values({g.begin(), g.begin() + n}, filled(nx, ny, 2 * kC), kTol, "new top");

    struct Refusal { const char* what; int32_t nstk; std::size_t slots; const char* word; int32_t status; };
    const Refusal refusals[] = {
        {"one grid", 1, 3, "RVRT", 11},
        {"no room for the result", 2, 2, "RVRT", 11},
        {"unknown word", 2, 3, "ABCD", 0},
    };
    for (const Refusal& r : refusals) {
        std::vector<float> h = stack();
        h.resize(r.slots * n);
        const std::vector<float> before = h;
        int32_t depth = r.nstk, st = -1;
        KNMTCS(h, nx, ny, {d, 0}, depth, 1, nx, 1, ny, Word(r.word), st);
        EXPECT_EQ(st, r.status) << r.what;
        EXPECT_EQ(depth, r.nstk) << r.what;
        EXPECT_EQ(h, before) << r.what;
    }
}

// ---- GRAD, VDDELS and ADVECT -------------------------------------------------------------

TEST(Kinematics, GradPushesTheYDerivativeAboveTheXDerivative) {
    constexpr int32_t nx = 3, ny = 3;
    constexpr std::size_t n = nx * ny;
    const std::vector<float> a = field(nx, ny, [](int i, int j) { return 3.0f * float(i) + 5.0f * float(j); });
    const std::vector<float> d = filled(nx, ny, 1000);
    struct Case { const char* what; int16_t i1, i2, j1, j2; std::vector<std::string> u, v; };
    const Case cases[] = {
        {"whole grid", 1, 3, 1, 3,
         {"0.003 0.003 0.003", "0.003 0.003 0.003", "0.003 0.003 0.003"},
         {"0.005 0.005 0.005", "0.005 0.005 0.005", "0.005 0.005 0.005"}},
        // Outside the window the top keeps its input and the pushed grid
        // keeps what the scratch slot held.
        {"columns 2..3, row 1", 2, 3, 1, 1,
         {"18 21 24", "13 16 19", "8 0.003 0.003"},
         {"-7 -7 -7", "-7 -7 -7", "-7 0 0"}},  // a one-row window: dA/dy = 0
    };
    for (const Case& c : cases) {
        std::vector<float> g = a;
        g.resize(4 * n, kOld);
        int32_t nstk = 1, status = -1;
        GRAD(slots_from(g, nx, ny, nstk), nx, ny, nstk, {d, 0}, c.i1, c.i2, c.j1, c.j2, status);
        EXPECT_EQ(status, 0) << c.what;
        EXPECT_EQ(nstk, 2) << c.what;
        expect_values({g.begin(), g.begin() + n}, draw(c.u).v, kTol, std::string(c.what) + " u");
        expect_values({g.begin() + n, g.begin() + 2 * n}, draw(c.v).v, kTol,
                      std::string(c.what) + " v");
    }
    // Fewer than three slots from the top: refused, nothing changed.
    std::vector<float> g = a;
    g.resize(2 * n, kOld);
    const std::vector<float> before = g;
    int32_t nstk = 1, status = -1;
    GRAD(slots_from(g, nx, ny, nstk), nx, ny, nstk, {d, 0}, 1, nx, 1, ny, status);
    EXPECT_EQ(status, 11);
    EXPECT_EQ(nstk, 1);
    EXPECT_EQ(g, before);
}

TEST(Kinematics, VddelsDifferencesAtTheGridBorderNotTheWindow) {
    // S = i^2 + j^2, U = 1, V = 2; only the middle point (2, 2) is in the
    // window, and it is differenced centrally: (9-1)/2000 + 2*(9-1)/2000.
    const std::vector<float> s = field(3, 3, [](int i, int j) { return float(i * i + j * j); });
    std::vector<float> out = filled(3, 3, kOld);
    VDDELS(s, filled(3, 3, 1), filled(3, 3, 2), out, {filled(3, 3, 1000), 0}, 3, 3, 2, 2, 2, 2);
    expect_values(out, draw({"-7 -7 -7", "-7 0.012 -7", "-7 -7 -7"}).v, kTol, "middle point");

    // The whole grid, border one-sided: x term (S(2)-S(1))/1000 = 0.003 on
    // column 1, 0.004 on column 2, 0.005 on column 3; y term twice that by row.
    std::vector<float> all = filled(3, 3, kOld);
    VDDELS(s, filled(3, 3, 1), filled(3, 3, 2), all, {filled(3, 3, 1000), 0}, 3, 3, 1, 3, 1, 3);
    expect_values(all, draw({"0.013 0.014 0.015", "0.011 0.012 0.013", "0.009 0.010 0.011"}).v,
                  kTol, "whole grid");

    // A zero spacing gives the missing value, not an infinity; one column
    // and one row give 0 derivatives.
    std::vector<float> z{kOld, kOld};
    VDDELS(std::vector<float>{0, 1}, std::vector<float>{1, 1}, std::vector<float>{0, 0}, z,
           {std::vector<float>{0, 0}, 0}, 2, 1, 1, 2, 1, 1);
    EXPECT_FLOAT_EQ(z[0], 1.0e30f);
    std::vector<float> one{kOld};
    VDDELS(std::vector<float>{5}, std::vector<float>{1}, std::vector<float>{1}, one,
           {std::vector<float>{1000}, 0}, 1, 1, 1, 1, 1, 1);
    EXPECT_FLOAT_EQ(one[0], 0);
}

TEST(Kinematics, AdvectionOfAScalarByTheStackWind) {
    constexpr int32_t nx = 3, ny = 3;
    constexpr std::size_t n = nx * ny;
    const std::vector<float> d = filled(nx, ny, 1000);
    auto stack = [&](const std::function<float(int, int)>& s) {  // u, v, s, scratch
        std::vector<float> g = filled(nx, ny, 10);
        const std::vector<float> v = filled(nx, ny, 0), sg = field(nx, ny, s);
        g.insert(g.end(), v.begin(), v.end());
        g.insert(g.end(), sg.begin(), sg.end());
        g.resize(4 * n, kOld);
        return g;
    };
    struct Case {
        const char* what;
        std::function<float(int, int)> s;
        int16_t i1, i2, j1, j2;
        std::vector<std::string> want;
    };
    const Case cases[] = {
        // s up by 1 per 1000 m in x, u = 10 m/s: -0.01 everywhere.
        {"uniform", [](int i, int) { return float(i); }, 1, 3, 1, 3,
         {"-0.01 -0.01 -0.01", "-0.01 -0.01 -0.01", "-0.01 -0.01 -0.01"}},
        // s = i*j: -0.01*j, and the corner takes the value above it (-0.02).
        {"corner", [](int i, int j) { return float(i * j); }, 1, 3, 1, 3,
         {"-0.03 -0.03 -0.03", "-0.02 -0.02 -0.02", "-0.02 -0.01 -0.01"}},
        // Columns 2..3 only: column 1 keeps u = 10, the corner copied as well.
        {"window", [](int i, int j) { return float(i * j); }, 2, 3, 1, 3,
         {"10 -0.03 -0.03", "10 -0.02 -0.02", "10 -0.01 -0.01"}},
    };
    for (const Case& c : cases) {
        STKLBL = StkLbl{};
        std::vector<float> g = stack(c.s);
        int32_t nstk = 3, status = -1;
        ADVECT(g, nx, ny, {d, 0}, nstk, c.i1, c.i2, c.j1, c.j2, status, STKLBL.CSTKLB);
        EXPECT_EQ(status, 0) << c.what;
        EXPECT_EQ(nstk, 1) << c.what;
        EXPECT_EQ(STKLBL.CSTKLB[0], "ADVT") << c.what;
        expect_values({g.begin(), g.begin() + n}, draw(c.want).v, kTol, c.what);
    }

    struct Refusal { const char* what; int32_t nstk; std::size_t slots; };
    const Refusal refusals[] = {{"two grids", 2, 4}, {"no scratch slot", 3, 3}};
    for (const Refusal& r : refusals) {
        STKLBL = StkLbl{};
        std::vector<float> g = stack([](int i, int) { return float(i); });
        g.resize(r.slots * n);
        const std::vector<float> before = g;
        int32_t nstk = r.nstk, status = -1;
        ADVECT(g, nx, ny, {d, 0}, nstk, 1, nx, 1, ny, status, STKLBL.CSTKLB);
        EXPECT_EQ(status, 11) << r.what;
        EXPECT_EQ(nstk, r.nstk) << r.what;
        EXPECT_EQ(g, before) << r.what;
        EXPECT_EQ(STKLBL.CSTKLB[0], Text<4>::blanks()) << r.what;
    }
}

// ---- G2G13 --------------------------------------------------------------------------

TEST(Kinematics, AxisOfDilatation) {
    // 3 by 3 grid, intervals of 2000 at the middle point: a = b = 2.5E-4, so
    // a difference of 8 across the point gives 2E-3.
    constexpr int32_t nx = 3, ny = 3;
    const std::vector<float> dxi = filled(nx, ny, 2000), dyi = filled(nx, ny, 2000);
    const float t = 2.0e-3f, h = t / std::sqrt(2.0f);
    auto zero = [](int, int) { return 0.0f; };
    struct Case {
        const char* what;
        std::function<float(int, int)> u, v;
        float p, c;
    };
    const Case cases[] = {
        {"stretching in x (e1 > 0)", [](int i, int) { return 4.0f * float(i); }, zero, t, 0},
        {"stretching in y (e1 > 0)", zero, [](int, int j) { return -4.0f * float(j); }, t, 0},
        {"e1 = -total", [](int i, int) { return -4.0f * float(i); }, zero, 0, t},
        {"shearing (e2 > 0): 45 degrees", zero, [](int i, int) { return 4.0f * float(i); }, h, h},
        {"calm", zero, zero, 0, 0},
        // Only the eight neighbour values are tested, not the point itself.
        {"missing centre ignored", [](int i, int j) { return i == 2 && j == 2 ? 2e36f : 4.0f * float(i); },
         zero, t, 0},
        {"missing neighbour", [](int i, int j) { return i == 3 && j == 2 ? 2e36f : 0.0f; }, zero,
         kDilatationMissing, kDilatationMissing},
        {"1E36 is a value", zero, [](int i, int j) { return i == 2 && j == 3 ? 1e36f : 0.0f; },
         // e1 = b*(0 - 1E36) = -2.5E32 = -total: P = 0, C = total.
         0, 2.5e32f},
    };
    for (const Case& c : cases) {
        std::vector<float> p = filled(nx, ny, kOld), cc = filled(nx, ny, kOld);
        G2G13(field(nx, ny, c.u), field(nx, ny, c.v), cc, dxi, dyi, nx, ny, p);
        std::vector<float> want_p = filled(nx, ny, kOld), want_c = filled(nx, ny, kOld);
        want_p[4] = c.p;  // the middle point; the border is not written
        want_c[4] = c.c;
        const float tol = std::max(1e-9f, std::fabs(c.c) * 1e-6f);
        expect_values(p, want_p, tol, std::string(c.what) + " P");
        expect_values(cc, want_c, tol, std::string(c.what) + " C");
    }

    // Unequal intervals (x 2000, y 4000: a = 2.5E-4, b = 1.25E-4): each
    // difference is divided by the interval along its own axis. A shear
    // dv/dx = 4/1000 gives e2 = 8a = 2E-3, du/dy the same gives e2 = 8b.
    {
        const std::vector<float> wide_y = filled(nx, ny, 4000);
        struct Shear {
            const char* what;
            std::function<float(int, int)> u, v;
            float e2;
        };
        const Shear shears[] = {
            {"dv/dx", zero, [](int i, int) { return 4.0f * float(i); }, 2.0e-3f},
            {"du/dy", [](int, int j) { return 4.0f * float(j); }, zero, 1.0e-3f},
        };
        for (const Shear& sh : shears) {
            std::vector<float> p = filled(nx, ny, kOld), cc = filled(nx, ny, kOld);
            G2G13(field(nx, ny, sh.u), field(nx, ny, sh.v), cc, dxi, wide_y, nx, ny, p);
            // e1 = 0: P = C = e2 / sqrt(2).
            EXPECT_NEAR(p[4], sh.e2 / std::sqrt(2.0f), 1e-9f) << sh.what;
            EXPECT_NEAR(cc[4], sh.e2 / std::sqrt(2.0f), 1e-9f) << sh.what;
        }
    }

    // With the interval grids of CALGRIDINT, P^2 + C^2 is the squared half
    // total deformation; a rotation has none.
    constexpr int32_t mx = 4, my = 4;
    std::vector<float> ix(mx * my), iy(mx * my);
    CALGRIDINT({filled(mx, my, 1000), 0}, ix, iy, mx, my);
    for (const WindCase& w : wind_cases()) {
        std::vector<float> p = filled(mx, my, kOld), c = filled(mx, my, kOld);
        G2G13(field(mx, my, w.u), field(mx, my, w.v), c, ix, iy, mx, my, p);
        const float half_total = 0.5f * std::hypot(w.stdf, w.shdf);
        for (int j = 2; j <= 3; ++j)
            for (int i = 2; i <= 3; ++i) {
                const std::size_t k = std::size_t((j - 1) * mx + i - 1);
                EXPECT_NEAR(std::hypot(p[k], c[k]), half_total, kTol) << w.what;
            }
        EXPECT_EQ(p[0], kOld) << w.what;
    }

    // P written over U and C over V: the same interior as into separate grids.
    std::vector<float> u = field(mx, my, [](int i, int j) { return float(i * i + 3 * j); });
    std::vector<float> v = field(mx, my, [](int i, int j) { return float(i - j * j); });
    std::vector<float> p = filled(mx, my, kOld), c = filled(mx, my, kOld);
    G2G13(u, v, c, ix, iy, mx, my, p);
    G2G13(u, v, v, ix, iy, mx, my, u);
    for (std::size_t k : {5u, 6u, 9u, 10u}) {
        EXPECT_FLOAT_EQ(u[k], p[k]) << "P over U at value " << k;
        EXPECT_FLOAT_EQ(v[k], c[k]) << "C over V at value " << k;
    }
}

}  // namespace
}  // namespace zlv
