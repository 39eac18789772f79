// The front doors of the dynamic diagnostics: where each fetch lands and at
// which hour, what each leaves on the stack and in NSTK, the hour pair put
// back, the refusals with their statuses and report lines; with a stand-in
// field source (which, like the field request, scribbles over the scratch
// slots after its plane) and once through GRDGET and MPFLTN on a grid file.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "common/blocks.h"
#include "common/blocks_grid.h"
#include "common/grid_stack.h"
#include "control/run_state.h"
#include "diagnostics/dynamics.h"
#include "diagnostics/kinematics.h"
#include "diagnostics/wind_operators.h"
#include "fields/dynamic_fields.h"
#include "fields/field_request.h"
#include "gridfile/field_search.h"
#include "gridwrite/grid_file_writer.h"
#include "platform/system.h"
#include "platform/units.h"
#include "support/runlog.h"
#include "tests/gridfile/grid_fixture.h"
#include "tests/fields/request_fixture.h"
#include "tests/support/console_fixture.h"

namespace zlv {
namespace {

namespace gw = gridwrite;

// The extents differ, so a call that swaps columns and rows gives different values. One slot holds
// 5 * 4 = 20 floats, and the slot arithmetic below relies on that.
constexpr int32_t kNx = 5, kNy = 4;
constexpr std::size_t kN = std::size_t(kNx) * kNy;
constexpr float kD = 100000.0f;   // spacing, m
constexpr float kF = 1.0e-4f;     // Coriolis parameter, 1/s
constexpr float kOld = -7.0f;     // a value that must survive untouched
constexpr float kScribble = 1234.5f;  // what the stand-in source leaves in scratch slots
constexpr double kA = 1.0e-5;     // K/m
constexpr double kC = 1.0e-5;     // 1/s

using Field = std::function<double(double x, double y)>;

// Samples f at the grid points with x running fastest, so point (i, j) lands at index j * nx + i.
// With the default size, (2, 1) is index 7 and is evaluated at x = 200000 m, y = 100000 m. The
// arithmetic is in double and each value is rounded to float once.
std::vector<float> grid(const Field& f, int32_t nx = kNx, int32_t ny = kNy) {
    std::vector<float> g;
    for (int j = 0; j < ny; ++j)
        for (int i = 0; i < nx; ++i) g.push_back(float(f(i * double(kD), j * double(kD))));
    return g;
}
std::vector<float> uniform(float c, std::size_t n = kN) { return std::vector<float>(n, c); }

// Copies out slot k, counted from 1: slot 2 is values 20 to 39 when n is 20. There is no bounds
// check, so the stack must already hold k slots.
std::vector<float> slot(const std::vector<float>& g, int32_t k, std::size_t n = kN) {
    return {g.begin() + std::ptrdiff_t((k - 1) * n), g.begin() + std::ptrdiff_t(k * n)};
}
// The length of v sets the slot size here, so v must be one whole plane; a shorter vector would
// land at the wrong offset.
void put(std::vector<float>& g, int32_t k, const std::vector<float>& v) {
    std::copy(v.begin(), v.end(), g.begin() + std::ptrdiff_t(std::size_t(k - 1) * v.size()));
}

// Wanted values of 1e20 or more are compared by relative closeness, because an absolute tolerance
// means nothing at that size. A tolerance of 0 demands equal values, which is how the untouched
// slots are checked.
void expect_near(const std::vector<float>& got, const std::vector<float>& want, float tol,
                 const std::string& what) {
    // A fatal assertion leaves only this helper; the calling test carries on after it.
    ASSERT_EQ(got.size(), want.size()) << what;
    for (std::size_t k = 0; k < want.size(); ++k) {
        if (std::fabs(want[k]) >= 1e20f)
            EXPECT_FLOAT_EQ(got[k], want[k]) << what << " at " << k;
        else
            EXPECT_NEAR(got[k], want[k], tol) << what << " at " << k;
    }
}

// One request the front door made.
struct Asked {
    std::string code;
    int32_t slot;   // slot of the stack it was asked into
    int16_t hour;   // IFHR at the time (fields)
    int16_t timop;  // TIMOP at the time (fields)
    // Comparing every member lets a test check the order, slot, hour and time operator of all
    // requests with one vector comparison.
    bool operator==(const Asked&) const = default;
};
// Lets a failed comparison print readable requests, for example HGHT@slot2/h12/t0.
std::ostream& operator<<(std::ostream& o, const Asked& a) {
    return o << a.code << "@slot" << a.slot << "/h" << a.hour << "/t" << a.timop;
}

// Fields by code and hour and map grids by code; records every request.
struct FakeSource {
    // A key left out of either map is how a test makes a fetch fail: the lookup misses and the
    // request returns status 301.
    std::map<std::pair<std::string, int>, std::vector<float>> fields;
    std::map<std::string, std::vector<float>> maps;
    std::vector<Asked> asked;
    // Must follow the stack vector whenever it is reallocated, or slot_of works from an old
    // address; stack() sets it together with size.
    const float* base = nullptr;  // start of the stack
    std::size_t size = 0;         // values of the stack
    std::size_t n = kN;

    // The stack slot a request was made into; 0 for a grid off the stack.
    int32_t slot_of(std::span<float> g) const {
        // The addresses are compared as integers because g may belong to a different array, where
        // ordering raw pointers is not specified.
        const auto at = reinterpret_cast<std::uintptr_t>(g.data());
        const auto b0 = reinterpret_cast<std::uintptr_t>(base);
        if (base == nullptr || at < b0 || at >= b0 + size * sizeof(float)) return 0;
        // Any address inside a slot maps to that slot. A span starting 80 floats above the base
        // gives 80 / 20 + 1 = 5.
        return int32_t((at - b0) / sizeof(float) / n) + 1;
    }

    // Both callbacks capture this, so the returned sources must not outlive the FakeSource. The
    // first serves fields and depends on the current hour; the second serves map grids and does
    // not.
    DynamicSources sources() {
        return {[this](const Word& code, std::span<float> g, int32_t, int32_t, int32_t& ier) {
                    auto& fs = FLDSPEC;
                    // Recorded before the lookup, so a failed request is listed too, with the hour
                    // and operator it was made under.
                    asked.push_back({code.str(), slot_of(g), fs.IFHR, fs.TIMOP});
                    const auto it = fields.find({code.str(), fs.IFHR});
                    if (it == fields.end()) {
                        fs.TIMOP = fs.LVLOP = 0;  // as a failed request drops the operators
                        ier = 301;
                        return;
                    }
                    // The span must hold at least n values: the plane is copied to its start, and
                    // everything after the plane is then overwritten up to the end of the span. A
                    // grid still needed must therefore lie outside the span passed in.
                    std::copy(it->second.begin(), it->second.end(), g.begin());
                    std::fill(g.begin() + std::ptrdiff_t(n), g.end(), kScribble);
                    ier = 0;
                },
                [this](std::span<float> g, int32_t&, const Word& code, int32_t& ier) {
                    // Map grids have no hour or time operator, so both are recorded as 0 whatever
                    // FLDSPEC holds.
                    asked.push_back({code.str(), slot_of(g), 0, 0});
                    const auto it = maps.find(code.str());
                    if (it == maps.end()) {
                        ier = 301;
                        return;
                    }
                    // Unlike a field fetch, this writes only the plane and leaves the rest of the
                    // span as it was.
                    std::copy(it->second.begin(), it->second.end(), g.begin());
                    ier = 0;
                }};
    }
};

class DynamicFieldsTest : public ::testing::Test {
protected:
    // The front doors read and write shared state such as FLDSPEC and STKLBL, so it is reset
    // before each test. The run log is opened in the temporary home, where logged() can read it
    // back.
    void SetUp() override {
        reset_run_state();
        plat::sys_set_fast_clock(true);
        test::setup_screen();
        ASSERT_EQ(io::open_text(kUnitRunLog, (home_.dir() / "M.OUT").string(), io::Status::Replace),
                  io::kOk);
        src_.maps = {{"DMAP", uniform(kD)}, {"FFFF", uniform(kF)}};
    }
    // Runs before home_ is destroyed, so the log is closed while its directory object still
    // exists.
    void TearDown() override { io::close_all(); }

    // Refills the one shared buffer with kOld and tells the source its new address. A reference
    // from an earlier call still names the same vector, but its old contents are gone.
    std::vector<float>& stack(int32_t slots) {
        g_.assign(std::size_t(slots) * kN, kOld);
        src_.base = g_.data();
        src_.size = g_.size();
        return g_;
    }
    bool logged(const std::string& part) const {
        // Lines may still be buffered in the log unit; without the flush the file read below could
        // miss them.
        io::flush(kUnitRunLog);
        return home_.read_file("M.OUT").find(part) != std::string::npos;
    }

    test::TempHome home_;
    FakeSource src_;
    std::vector<float> g_;
};

// ---- CALCFRTG -----------------------------------------------------------------------

TEST_F(DynamicFieldsTest, FrontogenesisReplacesTheWindsUComponent) {
    // Stretching along x on isentropes along x: F = 1/2 |a| 2c, frontogenetic.
    src_.fields[{"THTA", 0}] = grid([](double, double y) { return 300 + kA * y; });
    // The wind stretches along x at 1E-5 1/s and shrinks along y at the same rate, so its
    // divergence is zero and only the deformation acts on the gradient.
    const std::vector<float> u = grid([](double x, double) { return kC * x; });
    const std::vector<float> v = grid([](double, double y) { return -kC * y; });
    auto& g = stack(16);  // 2*NSTK + 10 = 14 slots are used
    put(g, 1, u);
    put(g, 2, v);
    STKLBL.CSTKLB[0] = "UGRD";
    int32_t ier = -1;
    // Slot 1 is passed both as the u component and as the result, so the answer is written over an
    // input. The fourth argument starts at slot 2, and the 2 after the empty braces is the stack
    // depth.
    CALCFRTG(slot_span(g, kNx, kNy, 1), slot_span(g, kNx, kNy, 2), slot_span(g, kNx, kNy, 1),
             slots_from(g, kNx, kNy, 2), kNx, kNy, {}, 2, ier, src_.sources());
    ASSERT_EQ(ier, 0);
    // Half the gradient 1E-5 K/m times the deformation 2E-5 1/s is 1E-10, which is then multiplied
    // by the output scale.
    expect_near(slot(g, 1), uniform(float(kC * kA * kFrontogenesisScale)), 1e-4f, "frontogenesis");
    expect_near(slot(g, 2), v, 0, "v stays");
    EXPECT_EQ(STKLBL.CSTKLB[0].view(), "UGRD");
    // With a depth of 2 the spacing grid goes to the topmost scratch slot, 2 * 2 + 10 = 14, and
    // theta to slot 5. No Coriolis grid is requested.
    const std::vector<Asked> want = {{"DMAP", 14, 0, 0}, {"THTA", 5, 0, 0}};
    EXPECT_EQ(src_.asked, want);
}

// Each refusal must return its status and leave both wind components as they were. The last table
// row gives 13 slots where a depth of 2 needs 14.
TEST_F(DynamicFieldsTest, FrontogenesisRefusalsLeaveTheStack) {
    struct Case {
        const char* what;
        int32_t nstk, slots;
        const char* drop;  // field or map grid the source lacks
        int32_t status;
        const char* line;  // part of the report line in the run log
    } cases[] = {
        {"theta absent", 2, 16, "THTA", 301, nullptr},
        {"spacing grid absent", 2, 16, "DMAP", 301, "DMAP  SFC   0 NOT FOUND"},
        {"one grid", 1, 16, nullptr, kDynTooFewGrids, "FRTG: TOO FEW GRIDS"},
        {"no room for the scratch slots", 2, 13, nullptr, kDynTooFewGrids, "FRTG: TOO FEW GRIDS"},
    };
    for (const Case& c : cases) {
        // Both sources are rebuilt on every pass because the previous case may have erased an
        // entry.
        src_.fields = {{{"THTA", 0}, uniform(300)}};
        src_.maps = {{"DMAP", uniform(kD)}};
        // The name is erased from both maps; erasing a key that is absent does nothing, so the
        // table need not say which kind of grid it is.
        if (c.drop) src_.fields.erase({c.drop, 0}), src_.maps.erase(c.drop);
        auto& g = stack(c.slots);
        put(g, 1, uniform(3));
        put(g, 2, uniform(4));
        int32_t ier = -1;
        CALCFRTG(slot_span(g, kNx, kNy, 1), slot_span(g, kNx, kNy, 2), slot_span(g, kNx, kNy, 1),
                 slots_from(g, kNx, kNy, 2), kNx, kNy, {}, c.nstk, ier, src_.sources());
        EXPECT_EQ(ier, c.status) << c.what;
        expect_near(slot(g, 1), uniform(3), 0, c.what);
        expect_near(slot(g, 2), uniform(4), 0, c.what);
        if (c.line) {
            EXPECT_TRUE(logged(c.line)) << c.what;
        }
    }
    // A single column cannot be differenced along x.
    std::vector<float> col(16 * 4, kOld);
    int32_t ier = -1;
    CALCFRTG(std::span<float>(col).first(4), std::span<float>(col).subspan(4, 4),
             std::span<float>(col).first(4), std::span<float>(col).subspan(4), 1, 4, {}, 2, ier,
             src_.sources());
    EXPECT_EQ(ier, kDynGridTooNarrow);
    EXPECT_TRUE(logged("FRTG: THE GRID NEEDS TWO COLUMNS AND TWO ROWS"));
    // The whole buffer is checked, scratch slots included: the refusal must come before anything
    // is written.
    for (float x : col) EXPECT_EQ(x, kOld);
}

// ---- CALCISAL ----------------------------------------------------------------------

TEST_F(DynamicFieldsTest, IsallobaricWindFromTheHeightsOfTheHourPair) {
    // Heights rising northward by 10 m per 100 km every 12 hours (the
    // analysis -1 as hour 0): the wind blows south whichever way the pair is
    // ordered, v = -g (1E-4 / 43200 s) / f^2.
    constexpr double kRise = 1e-4;
    // Hours -1 and 0 both give flat heights of 5500 m, hour 12 a slope of 1E-4 and hour 24 a slope
    // of 2E-4. Each accepted pair therefore differs by one step of 1E-4 over 12 hours.
    for (int h : {-1, 0, 12, 24})
        src_.fields[{"HGHT", h}] =
            grid([h](double, double y) { return 5500 + kRise * y * std::max(h, 0) / 12.0; });
    // With gravity near 9.8 m/s2 this is about -9.8E-4 / 43200 / 1E-8 = -2.27 m/s.
    const float v_want = float(-kGravity * kRise / 43200.0 / (double(kF) * kF));
    // Reversing the pair changes the sign of both the height difference and the time span, so
    // 24/12 gives the same wind as 12/24. The pair -1/0 is refused like 12/12, because the
    // analysis counts as hour 0 and the span is zero.
    struct Case {
        int16_t h1, h2;
        int32_t status;
    } cases[] = {{12, 24, 0},
                 {-1, 12, 0},
                 {24, 12, 0},
                 {12, 12, kDynSameHours},
                 {-1, 0, kDynSameHours}};
    for (const Case& c : cases) {
        const std::string what = std::to_string(c.h1) + "/" + std::to_string(c.h2);
        auto& fs = FLDSPEC;
        fs.IFHR1 = c.h1;
        fs.IFHR2 = c.h2;
        // Hour 6 is in no pair and has no heights in the source. A fetch made at the current hour
        // would fail, and a missing restore would show.
        fs.IFHR = 6;
        fs.TIMOP = 4;  // a time operator of the statement is set aside, then restored
        src_.asked.clear();
        // Cleared on each pass so that labels left by an earlier case cannot satisfy the checks
        // below.
        STKLBL.CSTKLB = {};
        auto& g = stack(12);
        put(g, 1, uniform(3));
        int32_t nstk = 2, ier = -1;  // the interpreter has raised the depth from 1
        CALCISAL(g, kNx, kNy, nstk, ier, src_.sources());
        EXPECT_EQ(ier, c.status) << what;
        EXPECT_EQ(fs.IFHR, 6) << what;
        EXPECT_EQ(fs.TIMOP, 4) << what;
        expect_near(slot(g, 1), uniform(3), 0, what + " grid below");
        // A pair without a time span is refused before any fetch, so the depth stays and the
        // request list is empty.
        if (c.status != 0) {
            EXPECT_EQ(nstk, 2) << what;
            EXPECT_TRUE(src_.asked.empty()) << what;
            EXPECT_TRUE(logged("ISAL: THE HOUR PAIR SPANS NO TIME")) << what;
            continue;
        }
        EXPECT_EQ(nstk, 3) << what;
        expect_near(slot(g, 2), uniform(0), 1e-6f, what + " u");
        expect_near(slot(g, 3), uniform(v_want), 1e-5f, what + " v");
        // Labels count from 0 and slots from 1, so entries 1 and 2 name the winds in slots 2 and
        // 3.
        EXPECT_EQ(STKLBL.CSTKLB[1].view(), "UGEO");
        EXPECT_EQ(STKLBL.CSTKLB[2].view(), "VGEO");
        // The heights are requested at the hours as given, -1 included, and with the time operator
        // at 0 although the statement had set 4.
        const std::vector<Asked> want = {
            {"DMAP", 9, 0, 0}, {"FFFF", 10, 0, 0}, {"HGHT", 2, c.h1, 0}, {"HGHT", 4, c.h2, 0}};
        EXPECT_EQ(src_.asked, want) << what;
    }
}

TEST_F(DynamicFieldsTest, IsallobaricAndInertialAdvectiveRefusals) {
    using Routine = void (*)(std::span<float>, int32_t, int32_t, int32_t&, int32_t&,
                             const DynamicSources&);
    struct Case {
        const char* what;
        Routine routine;
        int32_t slots;
        // Empty braces leave the code null, and then no field is dropped.
        std::pair<const char*, int> drop;  // field and hour the source lacks
        const char* drop_map;
        int32_t status;
    } cases[] = {
        {"ISAL: second height absent", CALCISAL, 12, {"HGHT", 24}, nullptr, 301},
        {"ISAL: no Coriolis grid", CALCISAL, 12, {}, "FFFF", 301},
        {"ISAL: no room", CALCISAL, 9, {}, nullptr, kDynTooFewGrids},
        {"INAD: second v absent", CALCINAD, 14, {"VGRD", 24}, nullptr, 301},
        {"INAD: first u absent", CALCINAD, 14, {"UGRD", 12}, nullptr, 301},
        {"INAD: no spacing grid", CALCINAD, 14, {}, "DMAP", 301},
        {"INAD: no room", CALCINAD, 11, {}, nullptr, kDynTooFewGrids},
    };
    for (const Case& c : cases) {
        // Every field is put back at both hours, so the entry dropped below is the only one absent
        // in that case.
        for (int h : {12, 24})
            for (const char* code : {"HGHT", "UGRD", "VGRD"}) src_.fields[{code, h}] = uniform(5);
        src_.maps = {{"DMAP", uniform(kD)}, {"FFFF", uniform(kF)}};
        if (c.drop.first) src_.fields.erase({c.drop.first, c.drop.second});
        if (c.drop_map) src_.maps.erase(c.drop_map);
        FLDSPEC.IFHR1 = 12;
        FLDSPEC.IFHR2 = 24;
        // A fetch for hour 24 that fails must still leave 12 here, which checks that the hour is
        // restored on the error path too.
        FLDSPEC.IFHR = 12;
        auto& g = stack(c.slots);
        put(g, 1, uniform(3));
        int32_t nstk = 2, ier = -1;
        c.routine(g, kNx, kNy, nstk, ier, src_.sources());
        EXPECT_EQ(ier, c.status) << c.what;
        EXPECT_EQ(nstk, 2) << c.what;
        EXPECT_EQ(FLDSPEC.IFHR, 12) << c.what;
        expect_near(slot(g, 1), uniform(3), 0, c.what);
    }
}

// ---- CALCINAD ----------------------------------------------------------------------

TEST_F(DynamicFieldsTest, InertialAdvectiveWindOfTheSecondHoursWindByTheFirsts) {
    // V1 = (10, 0) at hour 12 advects V2 = (c x, 0) of hour 24:
    // (V1 . grad) u2 = 10 c, so the wind is (0, 10 c / f) = (0, 1).
    src_.fields[{"UGRD", 12}] = uniform(10);
    src_.fields[{"VGRD", 12}] = uniform(0);
    // Only the wind of hour 24 has a gradient. Swapping the two hours would advect a uniform wind
    // and give zero instead of 1.
    src_.fields[{"UGRD", 24}] = grid([](double x, double) { return kC * x; });
    src_.fields[{"VGRD", 24}] = uniform(0);
    auto& fs = FLDSPEC;
    fs.IFHR1 = 12;
    fs.IFHR2 = 24;
    fs.IFHR = 24;
    // A marker that must survive: unlike CALCISAL, this routine writes no label for its result.
    STKLBL.CSTKLB[1] = "ABCD";
    auto& g = stack(14);
    put(g, 1, uniform(3));
    int32_t nstk = 2, ier = -1;
    CALCINAD(g, kNx, kNy, nstk, ier, src_.sources());
    ASSERT_EQ(ier, 0);
    EXPECT_EQ(nstk, 3);
    EXPECT_EQ(fs.IFHR, 24);
    expect_near(slot(g, 1), uniform(3), 0, "grid below");
    expect_near(slot(g, 2), uniform(0), 1e-6f, "u");
    // 10 m/s times 1E-5 1/s divided by 1E-4 1/s is 1 m/s. The u result is zero because the
    // advected v component is zero everywhere.
    expect_near(slot(g, 3), uniform(float(10 * kC / kF)), 1e-5f, "v");
    EXPECT_EQ(STKLBL.CSTKLB[1].view(), "ABCD");  // not named
    // The hour 12 wind goes to slots 5 and 6 and the hour 24 wind to slots 7 and 8, with the map
    // grids in 11 and 12 above them. This is why 11 slots are too few in the refusal table.
    const std::vector<Asked> want = {{"DMAP", 12, 0, 0}, {"FFFF", 11, 0, 0},
                                     {"UGRD", 5, 12, 0}, {"VGRD", 6, 12, 0},
                                     {"UGRD", 7, 24, 0}, {"VGRD", 8, 24, 0}};
    EXPECT_EQ(src_.asked, want);
}

// ---- CALCJCBN ----------------------------------------------------------------------

TEST_F(DynamicFieldsTest, JacobianReplacesTheTwoTopGrids) {
    // For the fields x and y the Jacobian is 1 * 1 - 0 * 0 = 1; taking the operands in the other
    // order would give -1. The two operands become one result in slot 2, so the depth falls from 3
    // to 2.
    auto& g = stack(4);
    put(g, 1, uniform(3));
    put(g, 2, grid([](double x, double) { return x; }));
    put(g, 3, grid([](double, double y) { return y; }));
    STKLBL.CSTKLB[1] = "AAAA";
    int32_t nstk = 3, ier = -1;
    CALCJCBN(g, kNx, kNy, nstk, ier, src_.sources());
    ASSERT_EQ(ier, 0);
    EXPECT_EQ(nstk, 2);
    expect_near(slot(g, 2), uniform(1), 1e-6f, "J(x, y)");
    expect_near(slot(g, 1), uniform(3), 0, "grid below");
    EXPECT_EQ(STKLBL.CSTKLB[1].view(), "AAAA");

    // One grid, or no spacing grid: refused, the stack as it was.
    struct Case {
        const char* what;
        int32_t nstk;
        bool dmap;
        int32_t status;
    } cases[] = {{"one grid", 1, true, kDynTooFewGrids}, {"no spacing grid", 2, false, 301}};
    for (const Case& c : cases) {
        // The spacing grid is not put back afterwards, so a case that needs it must stand before
        // this one in the table.
        if (!c.dmap) src_.maps.erase("DMAP");
        auto& s = stack(3);
        put(s, 1, uniform(3));
        put(s, 2, uniform(4));
        int32_t depth = c.nstk, st = -1;
        CALCJCBN(s, kNx, kNy, depth, st, src_.sources());
        EXPECT_EQ(st, c.status) << c.what;
        EXPECT_EQ(depth, c.nstk) << c.what;
        expect_near(slot(s, 1), uniform(3), 0, c.what);
        expect_near(slot(s, 2), uniform(4), 0, c.what);
    }
}

// ---- QFVECTOR ----------------------------------------------------------------------

TEST_F(DynamicFieldsTest, QVectorOfTheStoredAndTheGeostrophicWindAgree) {
    // Curved heights and potential temperature; the stored wind is the
    // geostrophic wind of the heights, so choices 1 and 2 give one vector.
    const std::vector<float> z =
        grid([](double x, double y) { return 5600 + 3e-10 * x * (x - y) + 1e-10 * y * (y - x); });
    const std::vector<float> theta =
        grid([](double x, double y) { return 290 + 1e-5 * x - 2e-5 * y + 1e-10 * x * y; });
    // The expected vector comes from calling the operators directly. The test thus checks that the
    // front door fetches and passes the right grids, not the formula itself.
    std::vector<float> ug(kN), vg(kN);
    ASSERT_TRUE(geostrophic_wind(z, grid_spacing(uniform(kD)), uniform(kF), kNx, kNy, ug, vg));
    src_.fields = {{{"THTA", 0}, theta}, {{"HGHT", 0}, z}, {{"UGRD", 0}, ug}, {{"VGRD", 0}, vg}};
    std::vector<float> q1(kN), q2(kN);
    ASSERT_TRUE(q_vector(theta, ug, vg, grid_spacing(uniform(kD)), kNx, kNy, q1, q2));
    // The tolerance below is a millionth of this value, since Q-vector components are far too
    // small for a fixed one.
    double largest = 0;
    for (float q : q1) largest = std::max(largest, std::fabs(double(q)));
    ASSERT_GT(largest, 1e-10);  // a vector worth comparing

    // Choice 1 reads the stored wind. Choice 2 reads heights and the Coriolis grid instead, and
    // needs slot 13 for the heights.
    struct Case {
        int32_t choice;
        std::vector<Asked> asked;
    } cases[] = {
        {1, {{"DMAP", 11, 0, 0}, {"THTA", 2, 0, 0}, {"UGRD", 3, 0, 0}, {"VGRD", 4, 0, 0}}},
        {2, {{"DMAP", 11, 0, 0}, {"FFFF", 12, 0, 0}, {"THTA", 2, 0, 0}, {"HGHT", 13, 0, 0}}},
    };
    for (const Case& c : cases) {
        src_.asked.clear();
        auto& g = stack(14);
        put(g, 1, uniform(3));
        int32_t ier = -1;
        // The depth, 1, is passed by value, so the caller's count does not move; the two
        // components go to the slots above it, 2 and 3.
        QFVECTOR(g, kNx, kNy, c.choice, 1, {}, {}, ier, src_.sources());
        ASSERT_EQ(ier, 0) << c.choice;
        expect_near(slot(g, 2), q1, float(1e-6 * largest), "Q1 choice " + std::to_string(c.choice));
        expect_near(slot(g, 3), q2, float(1e-6 * largest), "Q2 choice " + std::to_string(c.choice));
        expect_near(slot(g, 1), uniform(3), 0, "grid below");
        EXPECT_EQ(src_.asked, c.asked) << c.choice;
    }
}

TEST_F(DynamicFieldsTest, QVectorRefusalsAndTheCoriolisGuard) {
    // The v wind is left out on purpose of the table: it makes choice 1 fail, while choice 2 never
    // requests it.
    src_.fields = {{{"THTA", 0}, grid([](double x, double) { return 290 + kA * x; })},
                   {{"HGHT", 0}, grid([](double x, double) { return 5600 + 1e-4 * x; })},
                   {{"UGRD", 0}, uniform(1)}};
    struct Case {
        const char* what;
        int32_t choice, slots;
        float f;
        int32_t status;
        // Without a valid choice the report name begins with a question mark; choice 2 is reported
        // as QVCT.
        const char* line;
    } cases[] = {
        {"no choice yet", 0, 14, kF, kDynNoWindChoice, "?VCT: NO WIND CHOICE"},
        {"unknown choice", 3, 14, kF, kDynNoWindChoice, "?VCT: NO WIND CHOICE"},
        {"stored v absent", 1, 14, kF, 301, nullptr},
        {"no room for the height slot", 2, 12, kF, kDynTooFewGrids, "QVCT: TOO FEW GRIDS"},
    };
    for (const Case& c : cases) {
        src_.maps["FFFF"] = uniform(c.f);
        auto& g = stack(c.slots);
        int32_t ier = -1;
        QFVECTOR(g, kNx, kNy, c.choice, 1, {}, {}, ier, src_.sources());
        EXPECT_EQ(ier, c.status) << c.what;
        for (float x : slot(g, 1)) EXPECT_EQ(x, kOld) << c.what;
        if (c.line) {
            EXPECT_TRUE(logged(c.line)) << c.what;
        }
    }
    // At the equator the geostrophic wind, and so the Q-vector, is missing
    // (not huge, not NaN).
    src_.maps["FFFF"] = uniform(2e-6f);
    auto& g = stack(14);
    int32_t ier = -1;
    // The call still returns status 0: a Coriolis parameter that is too small, here a fiftieth of
    // kF, shows in the values and not in the status.
    QFVECTOR(g, kNx, kNy, 2, 1, {}, {}, ier, src_.sources());
    ASSERT_EQ(ier, 0);
    expect_near(slot(g, 2), uniform(kDerivMissing), 0, "Q1 at the equator");
    expect_near(slot(g, 3), uniform(kDerivMissing), 0, "Q2 at the equator");
}

// ---- through the field request of a grid file ---------------------------------------

class DynamicFieldsFileTest : public ::testing::Test {
protected:
    void SetUp() override {
        home_.write_messages({{98, "FILE READ ERROR:"}});
        test::start_request_run(home_);
        // A fatal failure inside the helper returns only from the helper, so it has to be tested
        // here to stop the set-up.
        if (HasFatalFailure()) return;
        DIAGSET.ISTBOK = 0;  // as at start: failed fetches do not wait for a key
        gw::FileDesc d = test::small_grid_file(kNx, kNy);
        // Adds one field sampled on the test grid to the file description; nothing is written
        // until the description is complete.
        auto add = [&](const char* parm, const char* level, int16_t hour, const Field& f) {
            gw::Field fld;
            fld.parm = gw::code4(parm);
            fld.level = gw::code4(level);
            fld.hour = hour;
            fld.values = grid(f);
            d.fields.push_back(fld);
        };
        add("ALAT", " SFC", 0, [](double, double y) { return 40 + y * 1e-5; });
        add("DMAP", " SFC", 0, [](double, double) { return kD; });
        add("FFFF", " SFC", 0, [](double, double y) { return 9e-5 + 1e-11 * y; });
        for (int16_t h : {int16_t(12), int16_t(24)}) {
            // The factor is 1 at hour 12 and 2 at hour 24, so a fetch at the wrong hour gives
            // different numbers.
            const double s = h / 12.0;  // the fields change with the hour
            auto at = [&](const char* parm, const Field& f) { add(parm, " 500", h, f); };
            at("THTA", [s](double x, double y) { return 300 + s * 1e-5 * x - 2e-5 * y; });
            at("UGRD", [s](double x, double y) { return 10 + s * 1e-5 * x + 3e-6 * y; });
            at("VGRD", [s](double x, double y) { return -4 - 2e-6 * x + s * 1e-5 * y; });
            at("HGHT", [s](double x, double y) { return 5600 + s * 1e-4 * y + 3e-10 * x * x; });
        }
        path_ = (home_.dir() / "DYN.GRD").string();
        result_ = gw::write_grid_file(path_, d);
        ASSERT_TRUE(result_.ok) << result_.error;
        ASSERT_TRUE(testfix::activate_grid_file(path_, home_.dir().string()).ok);
        GRDFILE.NX = kNx;
        GRDFILE.NY = kNy;
        auto& fs = FLDSPEC;
        // The level keeps its leading blank, matching the four-character code the fields were
        // stored under.
        fs.CLVL = " 500";
        fs.IFHR = 12;
        fs.IFHR1 = 12;
        fs.IFHR2 = 24;
    }
    void TearDown() override { io::close_all(); }

    // The values a reader rebuilds for one field of the file.
    std::vector<float> decoded(const char* parm, int16_t hour) const {
        for (const auto& r : result_.fields)
            if (r.parm == gw::code4(parm) && r.hour == hour) return r.pack.decoded;
        // This failure is not fatal; the zeros returned below let the test run on and report the
        // rest.
        ADD_FAILURE() << "no field " << parm << " " << hour;
        return uniform(0);
    }

    test::TempHome home_;
    std::string path_;
    gw::WriteResult result_;
};

TEST_F(DynamicFieldsFileTest, FrontDoorsComputeFromTheFilesFields) {
    const std::vector<float> d = decoded("DMAP", 0), f = decoded("FFFF", 0);
    // Room after the slots for the reader's record buffer, as the stack has.
    std::vector<float> g(40 * kN + 4096, kOld);
    const std::size_t n = kN;
    // Runs an operator into two fresh planes and returns them, so expected values never share
    // memory with the stack.
    auto want_two = [&](auto&& compute) {
        std::vector<float> a(n), b(n);
        compute(a, b);
        return std::make_pair(a, b);
    };

    // "ISAL": the heights of hours 12 and 24, 12 hours apart.
    int32_t nstk = 1, ier = -1;
    CALCISAL(g, kNx, kNy, nstk, ier);
    ASSERT_EQ(ier, 0);
    ASSERT_EQ(nstk, 2);
    EXPECT_EQ(FLDSPEC.IFHR, 12);
    auto isal = want_two([&](auto& u, auto& v) {
        isallobaric_wind(decoded("HGHT", 12), decoded("HGHT", 24), 43200.0f, grid_spacing(d), f,
                         kNx, kNy, u, v);
    });
    expect_near(slot(g, 1), isal.first, 1e-6f, "isallobaric u");
    expect_near(slot(g, 2), isal.second, 1e-6f, "isallobaric v");

    // "INAD": the wind of hour 12 advecting that of hour 24.
    nstk = 3;
    CALCINAD(g, kNx, kNy, nstk, ier);
    ASSERT_EQ(ier, 0);
    ASSERT_EQ(nstk, 4);
    auto inad = want_two([&](auto& u, auto& v) {
        inertial_advective_wind(decoded("UGRD", 12), decoded("VGRD", 12), decoded("UGRD", 24),
                                decoded("VGRD", 24), grid_spacing(d), f, kNx, kNy, u, v);
    });
    expect_near(slot(g, 3), inad.first, 1e-6f, "inertial-advective u");
    expect_near(slot(g, 4), inad.second, 1e-6f, "inertial-advective v");

    // "FVCT" at the current hour 12.
    QFVECTOR(g, kNx, kNy, 1, 4, {}, {}, ier);
    ASSERT_EQ(ier, 0);
    auto q = want_two([&](auto& q1, auto& q2) {
        q_vector(decoded("THTA", 12), decoded("UGRD", 12), decoded("VGRD", 12), grid_spacing(d),
                 kNx, kNy, q1, q2);
    });
    // Gradients near 1E-5 multiply to about 1E-10, so the tolerance of 1E-6 used for the winds
    // would accept almost anything here.
    expect_near(slot(g, 5), q.first, 1e-15f, "Q1");
    expect_near(slot(g, 6), q.second, 1e-15f, "Q2");

    // "FRTG" of the stored wind of hour 12 on the stack.
    put(g, 7, decoded("UGRD", 12));
    put(g, 8, decoded("VGRD", 12));
    // The depth of 8 makes slots 7 and 8 the wind, and the result replaces u in slot 7. By the 2 *
    // NSTK + 10 rule this uses 26 slots, within the 40 set aside.
    CALCFRTG(slot_span(g, kNx, kNy, 7), slot_span(g, kNx, kNy, 8), slot_span(g, kNx, kNy, 7),
             slots_from(g, kNx, kNy, 8), kNx, kNy, {}, 8, ier);
    ASSERT_EQ(ier, 0);
    std::vector<float> fr(n);
    frontogenesis(decoded("THTA", 12), decoded("UGRD", 12), decoded("VGRD", 12), grid_spacing(d),
                  kNx, kNy, fr);
    expect_near(slot(g, 7), fr, 1e-5f, "frontogenesis");
}

}  // namespace
}  // namespace zlv
