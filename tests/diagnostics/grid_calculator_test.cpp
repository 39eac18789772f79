// The calculator vocabulary: stack before -> stack after and status, for
// every word family, with the too-few-grids and full-stack refusals.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/grid_stack.h"
#include "diagnostics/grid_calculator.h"
#include "tests/diagnostics/grid_fixture.h"

namespace zlv {
namespace {

using test::expect_grid;
using Grids = std::vector<std::vector<float>>;

constexpr float kM = 1.0e30f;

// Runs one word on a stack of the given grids (nx values, one row each,
// unless nx/ny say otherwise) in an array of `slots` slots; fills the
// scratch slots with a mark so that writes above the result are visible.
struct Outcome {
    int32_t ier = -1;
    int32_t nstk = 0;
    Grids after;
    std::vector<float> g;
};

Outcome run(const Grids& before, const char* word, int32_t nx = 2, int32_t ny = 1,
        std::size_t slots = 24) {
    Outcome r;
    const std::size_t n = std::size_t(nx) * std::size_t(ny);
    r.g.assign(slots * n, -99.0f);
    for (std::size_t k = 0; k < before.size(); ++k)
        std::copy(before[k].begin(), before[k].end(), r.g.begin() + std::ptrdiff_t(k * n));
    r.nstk = int32_t(before.size());
    GCMDS(r.g, nx, ny, r.nstk, Word(word), r.ier, STKLBL.CSTKLB);
    for (int32_t k = 0; k < r.nstk; ++k)
        r.after.emplace_back(r.g.begin() + std::ptrdiff_t(std::size_t(k) * n),
                             r.g.begin() + std::ptrdiff_t(std::size_t(k + 1) * n));
    return r;
}

class Calculator : public ::testing::Test {
protected:
    void SetUp() override { reset_run_state(); }
    test::TempRunLog log_;
};

struct Row {
    const char* word;
    Grids before;
    int32_t ier;
    Grids after;
};

void check(const std::vector<Row>& rows) {
    for (const auto& row : rows) {
        const Outcome r = run(row.before, row.word);
        const std::string what = std::string("\"") + row.word + "\"";
        EXPECT_EQ(r.ier, row.ier) << what;
        ASSERT_EQ(r.after.size(), row.after.size()) << what;
        for (std::size_t k = 0; k < row.after.size(); ++k)
            expect_grid(r.after[k], row.after[k], what + " slot " + std::to_string(k + 1));
    }
}

TEST_F(Calculator, PushesCopiesSwapsAndComponents) {
    check({
        {"ZERO", {}, 1000, {{0, 0}}},
        {"ZERO", {{1, 2}}, 1000, {{1, 2}, {0, 0}}},
        {"SCPY", {{1, 2}}, 1000, {{1, 2}, {1, 2}}},
        {"SCPY", {}, 1900, {}},
        {"SSWP", {{1, 2}, {3, 4}}, 1000, {{3, 4}, {1, 2}}},
        {"SSWP", {{1, 2}}, 1900, {{1, 2}}},
        {"VCPY", {{1, 2}, {3, 4}}, 1000, {{1, 2}, {3, 4}, {1, 2}, {3, 4}}},
        {"VSWP", {{1, 1}, {2, 2}, {3, 3}, {4, 4}}, 1000, {{3, 3}, {4, 4}, {1, 1}, {2, 2}}},
        {"VSWP", {{1, 1}, {2, 2}, {3, 3}}, 1900, {{1, 1}, {2, 2}, {3, 3}}},
        {"VSWP", {{1, 1}, {2, 2}}, 1900, {{1, 1}, {2, 2}}},
        {"UCMP", {{1, 2}, {3, 4}}, 1000, {{1, 2}}},
        {"XCMP", {{1, 2}, {3, 4}}, 1000, {{1, 2}}},
        {"VCMP", {{1, 2}, {3, 4}}, 1000, {{3, 4}}},
        {"YCMP", {{9, 9}, {1, 2}, {3, 4}}, 1000, {{9, 9}, {3, 4}}},
        {"UCMP", {{1, 2}}, 1900, {{1, 2}}},
    });
}

TEST_F(Calculator, SumsProductsAndQuotients) {
    check({
        {"SSUM", {{1, 2}, {10, 20}}, 1000, {{11, 22}}},
        {"SAVR", {{1, 2}, {10, 20}}, 1000, {{5.5f, 11}}},
        {"SSUM", {{1, kM}, {2.0e25f, 20}}, 1000, {{kM, kM}}},
        {"SMLT", {{2, 3}, {4, 5}}, 1000, {{8, 15}}},
        {"SDVD", {{2, 3}, {4, 5}}, 1000, {{2, 5.0f / 3.0f}}},  // top / second
        {"SDVD", {{0, -1.0e-30f}, {1, 1}}, 1000, {{1.0e25f, -1.0e25f}}},
        {"SMLT", {{1.0e20f, 2}, {1.0e20f, 3}}, 1000, {{kM, 6}}},  // overflow
        {"VSUM", {{1, 2}, {3, 4}, {5, 6}, {7, 8}}, 1000, {{6, 8}, {10, 12}}},
        {"VAVR", {{1, 2}, {3, 4}, {5, 6}, {7, 8}}, 1000, {{3, 4}, {5, 6}}},
        {"VMLT", {{1, 2}, {3, 4}, {5, 6}, {7, 8}}, 1000, {{5, 12}, {21, 32}}},
        {"VDVD", {{1, 2}, {4, 0}, {5, 6}, {8, 3}}, 1000, {{5, 3}, {2, 3.0e25f}}},
        {"DOTP", {{1, 2}, {3, 4}, {5, 6}, {7, 8}}, 1000, {{26, 44}}},
        {"CRSP", {{1, 2}, {3, 4}, {5, 6}, {7, 8}}, 1000, {{-8, -8}}},
        {"DOTP", {{1, 2}, {3, 4}, {5, 6}}, 1900, {{1, 2}, {3, 4}, {5, 6}}},
        {"VSUM", {{1, 2}, {3, 4}, {5, 6}}, 1900, {{1, 2}, {3, 4}, {5, 6}}},
        {"SSUM", {{1, 2}}, 1900, {{1, 2}}},
        {"SMIN", {{1, 5}, {3, 2}}, 1000, {{1, 2}}},
        {"SMAX", {{1, 5}, {3, 2}}, 1000, {{3, 5}}},
        {"SMIN", {{kM, 9.9e31f}, {3, 2}}, 1000, {{3, 9.9e31f}}},
        {"MAGN", {{3, 0}, {4, 1}}, 1000, {{5, 1}}},
        {"MAGN", {{3, 4}}, 1900, {{3, 4}}},
    });
}

TEST_F(Calculator, UnaryFunctionsAndClamps) {
    check({
        {"INV1", {{0.5f, -0.25f}}, 1000, {{1, -1}}},
        {"INV1", {{4, 0}}, 1000, {{0.25f, 1}}},  // 1/0 -> 1E25 -> 1
        {"INV1", {{2.0e25f, -0.5f}}, 1000, {{kM, -1}}},
        {"INVS", {{4, 0}}, 1000, {{0.25f, 1.0e25f}}},
        {"SQRT", {{16, -9}}, 1000, {{4, -3}}},
        {"ABSV", {{-3, 5.0e29f}}, 1000, {{3, 5.0e29f}}},
        {"ALOG", {{0, 1}}, 1000, {{kM, 0}}},
        {"LG10", {{100, -1}}, 1000, {{2, kM}}},
        {"EX10", {{2, 30}}, 1000, {{100, kM}}},
        {"ZPOS", {{3.5f, -2}}, 1000, {{1.0e-25f, -2}}},
        {"ZNEG", {{3.5f, -2}}, 1000, {{3.5f, -1.0e-25f}}},
        {"ZPOS", {{2.0e25f, 0}}, 1000, {{2.0e25f, 0}}},
        {"SINE", {}, 1900, {}},
    });
}

TEST_F(Calculator, StatisticsWords) {
    check({
        {"GMAX", {{3, 5}}, 1000, {{5.005f, 5}}},
        {"GMIN", {{3, 5}}, 1000, {{3.003f, 3}}},
        {"GMEN", {{3, 5}}, 1000, {{4.004f, 4}}},
        {"GSDV", {{3, 5}}, 1000, {{1.001f, 1}}},
        {"GMEN", {{kM, kM}}, 1900, {{kM, kM}}},
        {"GMEN", {{2, kM}}, 1900, {{2, kM}}},      // one valid value
        {"GMAX", {{3, 9.8e29f}}, 1900, {{3, 9.8e29f}}},  // 9.8E29 is excluded
        {"GSDV", {{7, 7}}, 1900, {{7, 7}}},        // flat field
        {"GMAX", {{7, 7}}, 1000, {{7.007f, 7}}},
        {"GMAX", {}, 1900, {}},
        {"GMEN", {{9, 9}, {3, 5}}, 1000, {{9, 9}, {4.004f, 4}}},  // the top only
    });
}

TEST_F(Calculator, RateWordsScaleTheTopAndTheGridBelowIt) {
    check({
        {"HRLY", {{1, 2}}, 1000, {{3600, 7200}}},
        {"PRHR", {{1, kM}}, 1000, {{3600, kM}}},
        {"DALY", {{1, 2}}, 1000, {{86400, 172800}}},
        {"PRDY", {{1, 0}, {2, 0}}, 1000, {{86400, 0}, {172800, 0}}},
        // With three grids the bottom grid is left alone.
        {"HRLY", {{1, 1}, {1, 1}, {1, 1}}, 1000, {{1, 1}, {3600, 3600}, {3600, 3600}}},
        {"DALY", {}, 1900, {}},
    });
}

TEST_F(Calculator, SmoothingWordsPassesAndWeights) {
    // One row of five values: each pass gives 0.75 A + 0.125 (left + right)
    // at weight 0.25, the edge points counting themselves.
    const std::vector<float> spike{0, 0, 8, 0, 0};
    const std::vector<float> one{0, 1, 6, 1, 0};
    const std::vector<float> two{0.125f, 1.5f, 4.75f, 1.5f, 0.125f};
    struct Case { const char* word; std::vector<float> want; };
    const std::vector<Case> cases = {
        {"SMTH", one}, {"SMT1", one}, {"SMT0", one}, {"SMTA", one}, {"SMT*", one},
        {"SMT2", two}, {"VSMT", one}, {"VSM2", two},
        // weight 0.1: (1.2 A + 0.1 (left + right)) / 1.4
        {"SMOO", {0, 0.8f / 1.4f, 9.6f / 1.4f, 0.8f / 1.4f, 0}},
    };
    for (const auto& c : cases) {
        const bool vector = c.word[0] == 'V';
        Grids before = vector ? Grids{spike, spike} : Grids{spike};
        const Outcome r = run(before, c.word, 5, 1);
        EXPECT_EQ(r.ier, 1000) << c.word;
        ASSERT_EQ(r.after.size(), before.size()) << c.word;
        for (const auto& grid : r.after) expect_grid(grid, c.want, c.word);
    }
    // Seven passes of SMT7 equal seven single passes.
    Outcome r7 = run({spike}, "SMT7", 5, 1);
    Outcome r1 = run({spike}, "SMTH", 5, 1);
    for (int p = 1; p < 7; ++p) r1 = run(r1.after, "SMTH", 5, 1);
    expect_grid(r7.after[0], r1.after[0], "SMT7");
    // A vector word smooths both grids, a scalar word only the top.
    Outcome s = run({spike, spike}, "SMTH", 5, 1);
    expect_grid(s.after[0], spike, "below the top");
    expect_grid(s.after[1], one, "top");
    // Too few grids; and any SMT/VSM word is the calculator's.
    EXPECT_EQ(run({spike}, "VSMO", 5, 1).ier, 1900);
    EXPECT_EQ(run({}, "SMTH", 5, 1).ier, 1900);
    EXPECT_EQ(run({spike}, "SMTX", 5, 1).ier, 1000);
    EXPECT_EQ(run({spike, spike}, "VSMZ", 5, 1).ier, 1000);
}

TEST_F(Calculator, QuadFiltersTheTopGridAlongTheRows) {
    const std::vector<float> alt{1, -1, 1, -1, 1, -1, 1, -1, 1};
    const std::vector<float> filtered{1, -1, 1, 1, -1, 1, 1, -1, 1};
    Outcome r = run({alt}, "QUAD", 1, 9, 3);
    EXPECT_EQ(r.ier, 1000);
    expect_grid(r.after[0], filtered);
    Outcome two = run({alt, alt}, "QUAD", 1, 9, 4);
    EXPECT_EQ(two.ier, 1000);
    expect_grid(two.after[0], alt, "below the top");
    expect_grid(two.after[1], filtered, "top");
}

TEST_F(Calculator, WordsThatAreNotTheCalculators) {
    for (const char* w : {"HGHT", "SMOX", "SSU", "zero", "VCM", "GMEA"}) {
        const Outcome r = run({{1, 2}}, w);
        EXPECT_EQ(r.ier, 0) << w;
        EXPECT_EQ(r.nstk, 1) << w;
        expect_grid(r.after[0], {1, 2}, w);
    }
    EXPECT_EQ(run({}, "LFIL").ier, 998);
    EXPECT_EQ(run({}, "FILS").ier, 998);
}

TEST_F(Calculator, NamesAreLeftAsTheyAre) {
    Outcome r;
    r.g.assign(10 * 2, 0.0f);
    STKLBL.CSTKLB[0] = "UGRD";
    STKLBL.CSTKLB[1] = "VGRD";
    r.nstk = 2;
    GCMDS(r.g, 2, 1, r.nstk, Word("SSWP"), r.ier, STKLBL.CSTKLB);
    EXPECT_EQ(STKLBL.CSTKLB[0], "UGRD");  // swaps do not swap names
    EXPECT_EQ(STKLBL.CSTKLB[1], "VGRD");
    GCMDS(r.g, 2, 1, r.nstk, Word("SCPY"), r.ier, STKLBL.CSTKLB);
    EXPECT_EQ(STKLBL.CSTKLB[2].blank(), true);  // a copy keeps the slot's name
    GCMDS(r.g, 2, 1, r.nstk, Word("VCMP"), r.ier, STKLBL.CSTKLB);  // slot 2 now holds slot 3's grid
    EXPECT_EQ(r.nstk, 2);
    EXPECT_EQ(STKLBL.CSTKLB[1], "VGRD");
    GCMDS(r.g, 2, 1, r.nstk, Word("SSUM"), r.ier, STKLBL.CSTKLB);
    EXPECT_EQ(r.nstk, 1);
    EXPECT_EQ(STKLBL.CSTKLB[0], "SSUM");
}

TEST_F(Calculator, TooFewGridsIsReportedAndChangesNothing) {
    const Outcome r = run({{1, 2}}, "SSUM");
    EXPECT_EQ(r.ier, 1900);
    EXPECT_EQ(r.nstk, 1);
    // Nothing was written above the stack either.
    for (std::size_t k = 2; k < r.g.size(); ++k) ASSERT_EQ(r.g[k], -99.0f);
    const auto lines = log_.lines();
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines.back(), " SSUM: TOO FEW GRIDS ON THE STACK - NEEDS 2, HAS 1");
}

TEST_F(Calculator, FullStackIsRefused) {
    // Twenty named grids: no push beyond them.
    Grids twenty(20, std::vector<float>{1, 1});
    for (const char* w : {"ZERO", "SCPY", "VCPY"}) {
        const Outcome r = run(twenty, w, 2, 1, 30);
        EXPECT_EQ(r.ier, 1900) << w;
        EXPECT_EQ(r.nstk, 20) << w;
        for (std::size_t k = 40; k < r.g.size(); ++k) ASSERT_EQ(r.g[k], -99.0f) << w;
    }
    // Words that do not push still work on a deep stack.
    EXPECT_EQ(run(twenty, "SSUM", 2, 1, 30).ier, 1000);
    // The array holds three slots: a push, a second copy, the smoothing and
    // filter work slots must all fit in it (the array is exactly that long,
    // so the sanitizer would see a write past it).
    EXPECT_EQ(run({{1, 1}, {2, 2}, {3, 3}}, "ZERO", 2, 1, 3).ier, 1900);
    EXPECT_EQ(run({{1, 1}, {2, 2}}, "VCPY", 2, 1, 3).ier, 1900);
    EXPECT_EQ(run({{1, 1}, {2, 2}, {3, 3}}, "SMTH", 2, 1, 3).ier, 1900);
    EXPECT_EQ(run({{1, 1}, {2, 2}}, "SMTH", 2, 1, 3).ier, 1000);
    const std::vector<float> nine(9, 1.0f);
    EXPECT_EQ(run({nine, nine}, "QUAD", 1, 9, 3).ier, 1900);  // copy two slots up
    EXPECT_EQ(run({nine}, "QUAD", 1, 9, 2).ier, 1000);
    // A depth that the array cannot hold at all.
    Outcome bad;
    bad.g.assign(4, 1.0f);
    bad.nstk = 5;
    GCMDS(bad.g, 2, 1, bad.nstk, Word("SSUM"), bad.ier, STKLBL.CSTKLB);
    EXPECT_EQ(bad.ier, 1900);
    EXPECT_EQ(bad.nstk, 5);
    // No grid dimensions.
    Outcome none;
    none.g.assign(4, 1.0f);
    GCMDS(none.g, 0, 0, none.nstk, Word("ZERO"), none.ier, STKLBL.CSTKLB);
    EXPECT_EQ(none.ier, 1900);
    EXPECT_EQ(none.nstk, 0);
    const auto lines = log_.lines();
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines.front(), " ZERO: GRID STACK FULL - 20 GRIDS OF 2 X 1");
}

}  // namespace
}  // namespace zlv
