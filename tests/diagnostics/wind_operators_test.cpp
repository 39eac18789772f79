// Wind, direction and geometry operators on small grids drawn as text (top
// line = northern row): analytic height fields with a known geostrophic
// wind, the direction and code tables, distances between known points, the
// rotation into a line's frame and the hemisphere bit.
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <numbers>
#include <string>
#include <vector>

#include "common/grid_stack.h"
#include "diagnostics/kinematics.h"
#include "diagnostics/wind_operators.h"
#include "tests/diagnostics/grid_fixture.h"

namespace zlv {
namespace {

using test::draw;
using test::Drawn;
using test::expect_values;
using test::filled;

constexpr float kOld = -7.0f;  // a value that must survive untouched

std::vector<float> slot(const std::vector<float>& g, std::size_t n, int32_t k) {
    return {g.begin() + std::ptrdiff_t((k - 1) * n), g.begin() + std::ptrdiff_t(k * n)};
}

// ---- WGEOSX -----------------------------------------------------------------------

struct GeoCase {
    const char* what;
    std::vector<std::string> z;  // height (m), drawn
    float d;                     // spacing everywhere (m)
    float f;                     // Coriolis parameter everywhere
    std::vector<std::string> u, v;
};

TEST(WindOperators, GeostrophicWindOfKnownHeightFields) {
    const std::string m = "9.9E31";
    const GeoCase cases[] = {
        // 10 m per 100 km northward, f = 1E-4: u = -g*1E-4/1E-4 = -9.80616, v = 0.
        {"north rise", {"20 20 20", "10 10 10", "0 0 0"}, 100000, 1e-4f,
         {"-9.80616 -9.80616 -9.80616", "-9.80616 -9.80616 -9.80616", "-9.80616 -9.80616 -9.80616"},
         {"0 0 0", "0 0 0", "0 0 0"}},
        // Southern hemisphere: the wind turns round.
        {"south", {"20 20 20", "10 10 10", "0 0 0"}, 100000, -1e-4f,
         {"9.80616 9.80616 9.80616", "9.80616 9.80616 9.80616", "9.80616 9.80616 9.80616"},
         {"0 0 0", "0 0 0", "0 0 0"}},
        // 10 m per 100 km eastward: v = +9.80616.
        {"east rise", {"0 10 20", "0 10 20", "0 10 20"}, 100000, 1e-4f,
         {"0 0 0", "0 0 0", "0 0 0"},
         {"9.80616 9.80616 9.80616", "9.80616 9.80616 9.80616", "9.80616 9.80616 9.80616"}},
        // At the Coriolis threshold itself the wind is formed.
        {"at threshold", {"20", "10", "0"}, 100000, kMinCoriolis, {"-98.0616", "-98.0616", "-98.0616"},
         {"0", "0", "0"}},
        // Just below it, at the equator, across it and for a missing f: missing.
        {"below threshold", {"20", "10", "0"}, 100000, 9.99e-6f, {m, m, m}, {m, m, m}},
        {"equator", {"20", "10", "0"}, 100000, 0.0f, {m, m, m}, {m, m, m}},
        {"tiny negative", {"20", "10", "0"}, 100000, -1e-7f, {m, m, m}, {m, m, m}},
        {"missing f", {"20", "10", "0"}, 100000, 1e30f, {m, m, m}, {m, m, m}},
        // A missing height: the derivatives that need it are missing, and so
        // is the wind there (not a huge number).
        {"missing height", {"20 20 20", "10 1E30 10", "0 0 0"}, 100000, 1e-4f,
         {"-9.80616 " + m + " -9.80616", "-9.80616 -9.80616 -9.80616", "-9.80616 " + m + " -9.80616"},
         {"0 0 0", m + " 0 " + m, "0 0 0"}},
    };
    for (const GeoCase& c : cases) {
        const Drawn z = draw(c.z);
        const std::size_t n = z.v.size();
        std::vector<float> stack = filled(z.nx, z.ny * 4, kOld);  // below, Z, 2 scratch
        std::copy(z.v.begin(), z.v.end(), stack.begin() + std::ptrdiff_t(n));
        int32_t nstk = 2, status = -1;
        WGEOSX(stack, z.nx, z.ny, nstk, {filled(z.nx, z.ny, c.d), 0}, filled(z.nx, z.ny, c.f), 1,
               int16_t(z.nx), 1, int16_t(z.ny), status, STKLBL.CSTKLB);
        EXPECT_EQ(status, 0) << c.what;
        EXPECT_EQ(nstk, 3) << c.what;
        expect_values(slot(stack, n, 2), draw(c.u).v, 1e-4f, std::string(c.what) + " u");
        expect_values(slot(stack, n, 3), draw(c.v).v, 1e-4f, std::string(c.what) + " v");
        expect_values(slot(stack, n, 1), filled(z.nx, z.ny, kOld), 0,
                      std::string(c.what) + " grid below");
        for (float x : slot(stack, n, 2)) EXPECT_TRUE(std::isfinite(x)) << c.what;
        EXPECT_EQ(STKLBL.CSTKLB[1].view(), "UGEO") << c.what;
        EXPECT_EQ(STKLBL.CSTKLB[2].view(), "VGEO") << c.what;
    }
}

TEST(WindOperators, GeostrophicWindNearTheEquatorStaysBounded) {
    // f = 2*Omega*sin(lat) on rows from 10S to 10N: wherever a wind is formed
    // it is at most g*dZ/dy/kMinCoriolis; elsewhere it is missing.
    const int32_t ny = 21;
    std::vector<float> stack(std::size_t(ny) * 3, 0.0f);
    std::vector<float> f(static_cast<std::size_t>(ny));
    for (int32_t j = 0; j < ny; ++j) {
        stack[std::size_t(j)] = 10.0f * float(j);
        f[std::size_t(j)] = float(2 * 7.292e-5 * std::sin((j - 10) * std::numbers::pi / 180));
    }
    int32_t nstk = 1, status = -1;
    WGEOSX(stack, 1, ny, nstk, {filled(1, ny, 100000), 0}, f, 1, 1, 1, int16_t(ny), status,
           STKLBL.CSTKLB);
    ASSERT_EQ(status, 0);
    const float bound = kGravity * 1e-4f / kMinCoriolis * 1.0001f;
    int formed = 0;
    for (int32_t j = 0; j < ny; ++j) {
        const float u = stack[std::size_t(j)];
        if (std::fabs(f[std::size_t(j)]) < kMinCoriolis) {
            EXPECT_FLOAT_EQ(u, kDerivMissing) << "row " << j;
        } else {
            EXPECT_LE(std::fabs(u), bound) << "row " << j;
            ++formed;
        }
    }
    EXPECT_EQ(formed, 21 - 7);  // 3 degrees either side and the equator are left missing
}

TEST(WindOperators, GeostrophicWindWindowAndStack) {
    const Drawn z = draw({"20 20 20", "10 10 10", "0 0 0"});
    const std::size_t n = z.v.size();
    // The window covers column 2 only: columns 1 and 3 of the top keep Z.
    std::vector<float> stack(n * 3, kOld);
    std::copy(z.v.begin(), z.v.end(), stack.begin());
    int32_t nstk = 1, status = -1;
    WGEOSX(stack, 3, 3, nstk, {filled(3, 3, 100000), 0}, filled(3, 3, 1e-4f), 2, 2, 1, 3, status,
           STKLBL.CSTKLB);
    EXPECT_EQ(status, 0);
    expect_values(slot(stack, n, 1),
                  draw({"20 -9.80616 20", "10 -9.80616 10", "0 -9.80616 0"}).v, 1e-4f, "window");

    struct Case { const char* what; int32_t nstk; std::size_t slots; int32_t status; };
    const Case cases[] = {
        {"empty stack", 0, 3, 99},
        {"no room for the scratch slot", 1, 2, 11},
        {"no room above a deeper stack", 2, 3, 11},
    };
    for (const Case& c : cases) {
        std::vector<float> g(n * c.slots, 5.0f);
        int32_t depth = c.nstk, st = -1;
        WGEOSX(g, 3, 3, depth, {filled(3, 3, 100000), 0}, filled(3, 3, 1e-4f), 1, 3, 1, 3, st,
               STKLBL.CSTKLB);
        EXPECT_EQ(st, c.status) << c.what;
        EXPECT_EQ(depth, c.nstk) << c.what;
        expect_values(g, std::vector<float>(n * c.slots, 5.0f), 0, c.what);
    }
}

// ---- WIND ------------------------------------------------------------------------

TEST(WindOperators, StoredWindPushesTheFetchedPair) {
    struct Case {
        const char* what;
        int32_t fail_u, fail_v;  // statuses the fetch reports
        int32_t nstk_after, status;
        bool u_named, v_named;
    };
    const Case cases[] = {
        {"both found", 0, 0, 3, 0, true, true},
        {"no u", 301, 0, 1, 301, false, false},
        {"no v", 0, 301, 1, 301, true, false},
    };
    for (const Case& c : cases) {
        STKLBL.CSTKLB[1] = "    ";
        STKLBL.CSTKLB[2] = "    ";
        std::vector<float> g(4 * 4, kOld);
        std::vector<std::string> asked;
        const FieldFetch fetch = [&](const Word& name, std::span<float> grid, int32_t nx,
                                     int32_t ny, int32_t& ier) {
            asked.emplace_back(name.view());
            const bool u = name == "UGRD";
            std::fill(grid.begin(), grid.begin() + nx * ny, u ? 1.0f : 2.0f);
            ier = u ? c.fail_u : c.fail_v;
        };
        int32_t nstk = 1, status = -1;
        WIND(g, 2, 2, nstk, 1, 2, 1, 2, status, fetch, STKLBL.CSTKLB);
        EXPECT_EQ(nstk, c.nstk_after) << c.what;
        EXPECT_EQ(status, c.status) << c.what;
        EXPECT_EQ(STKLBL.CSTKLB[1].view() == "UGRD", c.u_named) << c.what;
        EXPECT_EQ(STKLBL.CSTKLB[2].view() == "VGRD", c.v_named) << c.what;
        EXPECT_EQ(asked.size(), c.fail_u == 0 ? 2u : 1u) << c.what;
        if (c.status == 0) {
            expect_values(slot(g, 4, 2), filled(2, 2, 1.0f), 0, c.what);
            expect_values(slot(g, 4, 3), filled(2, 2, 2.0f), 0, c.what);
        }
    }
    // No room for the pair, or nothing to fetch with: status 11, no fetch.
    std::vector<float> g(3 * 4, kOld);
    int calls = 0;
    const FieldFetch counting = [&](const Word&, std::span<float>, int32_t, int32_t, int32_t& ier) {
        ++calls;
        ier = 0;
    };
    int32_t nstk = 2, status = -1;
    WIND(g, 2, 2, nstk, 1, 2, 1, 2, status, counting, STKLBL.CSTKLB);
    EXPECT_EQ(status, 11);
    EXPECT_EQ(nstk, 2);
    nstk = 0;
    WIND(g, 2, 2, nstk, 1, 2, 1, 2, status, FieldFetch{}, STKLBL.CSTKLB);
    EXPECT_EQ(status, 11);
    EXPECT_EQ(calls, 0);
}

// ---- GDRCTN ----------------------------------------------------------------------

TEST(WindOperators, DirectionTable) {
    struct Case { float u, v, e, want; };
    const Case cases[] = {
        // The axis cases, exact and without the correction E.
        {0, 5, 0, 180}, {0, -5, 0, 360}, {5, 0, 0, 270}, {-5, 0, 0, 90}, {0, 0, 0, 0},
        {0, 5, 33, 180}, {5, 0, 33, 270}, {0, 0, 33, 0},
        // Components at 1E-20 count as zero, just above do not.
        {1e-20f, 5, 0, 180}, {5, -1e-20f, 0, 270},
        // The general case, turned by E and brought into 0..360.
        {-5, -5, 0, 45}, {-5, -5, 330, 15}, {5, 5, 0, 225}, {-5, -5, -60, 345},
        {-5, 5, 0, 135}, {5, -5, 0, 315}, {-5, -5, 315, 360},
        // Missing components.
        {3, 1e30f, 0, 1e30f}, {-1e21f, 3, 0, 1e30f}, {1e20f, 0, 0, 270},
    };
    for (const Case& c : cases) {
        std::vector<float> out{kOld};
        GDRCTN(std::vector<float>{c.u}, std::vector<float>{c.v}, std::vector<float>{c.e}, out, 1,
               1, 1, 1, 1, 1);
        if (c.want >= 1e20f)
            EXPECT_FLOAT_EQ(out[0], c.want) << c.u << " " << c.v;
        else
            EXPECT_NEAR(out[0], c.want, 0.01f) << c.u << " " << c.v << " E " << c.e;
    }
}

TEST(WindOperators, DirectionWindowAndShortGrids) {
    const Drawn u = draw({"0 5", "-5 0"}), v = draw({"5 0", "0 -5"});
    std::vector<float> out = filled(2, 2, kOld);
    GDRCTN(u.v, v.v, filled(2, 2, 0), out, 2, 2, 1, 2, 2, 2);  // northern row only
    expect_values(out, draw({"180 270", "-7 -7"}).v, 0, "window");
    GDRCTN(u.v, v.v, filled(2, 1, 0), out, 2, 2, 1, 2, 1, 2);  // E too short
    expect_values(out, draw({"180 270", "-7 -7"}).v, 0, "short E");
}

// Direction and speed of a wind made from a known direction and speed come
// back, and their code is what the table says.
TEST(WindOperators, DirectionSpeedRoundTrip) {
    struct Case { float speed, dir, code; };
    const Case cases[] = {
        {15, 270, 2715}, {15, 2, 3615}, {8, 123, 1208}, {40, 301, 3040},
        {120, 178, 1920}, {3.4f, 357, 3603}, {50, 90, 950},
    };
    for (const Case& c : cases) {
        const double th = c.dir * std::numbers::pi / 180;
        const std::vector<float> u{float(-c.speed * std::sin(th))};
        const std::vector<float> v{float(-c.speed * std::cos(th))};
        std::vector<float> dir{kOld}, spd{float(std::hypot(u[0], v[0]))}, code{kOld};
        GDRCTN(u, v, std::vector<float>{0}, dir, 1, 1, 1, 1, 1, 1);
        EXPECT_NEAR(dir[0], c.dir, 0.01f) << c.dir;
        F2DDFF(spd, dir, code, 1, 1, 1, 1, 1, 1);
        EXPECT_FLOAT_EQ(code[0], c.code) << c.speed << " from " << c.dir;
    }
}

// ---- F2DDFF ----------------------------------------------------------------------

TEST(WindOperators, DirectionSpeedCodeTable) {
    struct Case { float s, dir, want; };
    const Case cases[] = {
        {15, 270, 2715}, {15, 2, 3615}, {15, 355, 3615}, {15, 4.9f, 3615}, {15, 5, 115},
        {99.6f, 0, 100},   // not below 99.99: no 36 added
        {99.4f, 0, 3699}, {0, 0, 3600}, {0.49f, 360, 3600}, {150, 20, 350},
        {1e30f, 90, 1e30f}, {10, 1e30f, 1e30f}, {10, -1e26f, 1e30f},
    };
    // Columns of one row, a window leaving the last column alone.
    std::vector<float> s, d;
    for (const Case& c : cases) {
        s.push_back(c.s);
        d.push_back(c.dir);
    }
    s.push_back(1);
    d.push_back(1);
    const auto nx = int32_t(s.size());
    std::vector<float> out = filled(nx, 1, kOld);
    F2DDFF(s, d, out, nx, 1, 1, nx - 1, 1, 1);
    for (std::size_t k = 0; k < std::size(cases); ++k)
        EXPECT_FLOAT_EQ(out[k], cases[k].want) << cases[k].s << " from " << cases[k].dir;
    EXPECT_FLOAT_EQ(out.back(), kOld);
}

// ---- HDIST -----------------------------------------------------------------------

TEST(WindOperators, DistancesBetweenKnownPoints) {
    struct Case { const char* what; float lat, lon, lat0, lon0, want; };
    const double cos40 = std::cos(40 * std::numbers::pi / 180);
    const Case cases[] = {
        {"one degree north", 41, 100, 40, 100, 111111.11f},
        {"one degree south", 39, 100, 40, 100, 111111.11f},
        {"one degree of longitude at the equator", 0, 1, 0, 0, 111111.11f},
        // Longitude shrinks with the cosine of the mean latitude.
        {"one degree of longitude at 40N", 40, 101, 40, 100, float(cos40 * 111111.11)},
        {"across the equator", -30, 5, 30, 5, 6666666.6f},
        // 6 degrees north, 8 east at the mean latitude 40N: 10 degrees.
        {"6-8-10", 43, 100 + float(8 / cos40), 37, 100, 1111111.1f},
    };
    for (const Case& c : cases) {
        std::vector<float> out{kOld};
        HDIST(std::vector<float>{c.lat}, std::vector<float>{c.lon}, 1, 1, c.lat0, c.lon0, out);
        EXPECT_NEAR(out[0], c.want, c.want * 2e-5f) << c.what;
    }
    // The reference point itself is left as it was, its neighbours are not.
    std::vector<float> out = filled(3, 1, kOld);
    HDIST(std::vector<float>{40, 40, 40}, std::vector<float>{99, 100, 101}, 3, 1, 40, 100, out);
    EXPECT_FLOAT_EQ(out[1], kOld);
    EXPECT_NEAR(out[0], float(cos40 * 111111.11), 2.0f);
    EXPECT_NEAR(out[2], float(cos40 * 111111.11), 2.0f);
}

// ---- ROTATE ----------------------------------------------------------------------

TEST(WindOperators, RotationIntoTheFrameOfALine) {
    struct Case { const char* what; float x1, y1, x2, y2, u, v, want_u, want_v; };
    const float r2 = std::numbers::sqrt2_v<float>;
    const Case cases[] = {
        {"northward line, east wind", 0, 0, 0, 1, 1, 0, 0, -1},
        {"northward line, south wind", 0, 0, 0, 1, 0, 1, 1, 0},
        {"eastward line", 0, 0, 5, 0, 3, 4, 3, 4},
        {"westward line", 1, 1, -1, 1, 3, 4, -3, -4},
        {"diagonal", 2, 2, 3, 3, 1, 1, r2, 0},
        {"diagonal, across", 2, 2, 3, 3, -1, 1, 0, r2},
        {"no line", 2, 2, 2, 2, 3, 4, 3, 4},
    };
    for (const Case& c : cases) {
        std::vector<float> u{c.u, c.u}, v{c.v, c.v};
        ROTATE(u, v, 2, 1, c.x1, c.y1, c.x2, c.y2);
        for (std::size_t k = 0; k < 2; ++k) {
            EXPECT_NEAR(u[k], c.want_u, 1e-6f) << c.what;
            EXPECT_NEAR(v[k], c.want_v, 1e-6f) << c.what;
        }
        // The frame of the line mirrored in x turns back by the same angle.
        ROTATE(u, v, 2, 1, c.x1, c.y1, c.x2, c.y1 - (c.y2 - c.y1));
        EXPECT_NEAR(u[0], c.u, 1e-5f) << c.what << " back";
        EXPECT_NEAR(v[0], c.v, 1e-5f) << c.what << " back";
    }
}

// ---- HEMIFL ----------------------------------------------------------------------

uint32_t bits(float x) { return std::bit_cast<uint32_t>(x); }

TEST(WindOperators, HemisphereBitInPlanView) {
    const std::vector<float> lat{-30, 30, -30, 30, 45};
    std::vector<float> g{5.0f, 5.0f, std::bit_cast<float>(bits(5.0f) | 1u), 1e25f, 0.3f};
    const std::vector<float> before = g;
    HEMIFL(g, lat, 5, 1, 'P');
    EXPECT_EQ(bits(g[0]) & 1u, 1u);
    EXPECT_EQ(bits(g[1]) & 1u, 0u);
    EXPECT_EQ(bits(g[2]), bits(before[2]));  // already marked
    EXPECT_EQ(bits(g[3]), bits(1e25f));      // missing: unmarked
    EXPECT_EQ(bits(g[4]) & 1u, 0u);
    for (std::size_t k = 0; k < g.size(); ++k)
        EXPECT_NEAR(g[k], before[k], std::fabs(before[k]) * 1e-6f) << k;
}

TEST(WindOperators, HemisphereBitOfANegativeLowestByte) {
    // Lowest byte 0xFD (-3): 2*trunc(-3/2) + flag gives 0xFE or 0xFF.
    const float x = std::bit_cast<float>((bits(7.0f) & ~0xFFu) | 0xFDu);
    struct Case { float lat; uint32_t low; };
    for (const Case& c : {Case{10, 0xFEu}, Case{-10, 0xFFu}}) {
        std::vector<float> g{x};
        HEMIFL(g, std::vector<float>{c.lat}, 1, 1, 'P');
        EXPECT_EQ(bits(g[0]) & 0xFFu, c.low) << c.lat;
        EXPECT_EQ(bits(g[0]) & ~0xFFu, bits(x) & ~0xFFu) << c.lat;
    }
}

TEST(WindOperators, HemisphereBitInSections) {
    // 3 columns by 3 rows, all values even in their lowest bit.
    const float even = 4.0f;
    auto grid = [&] { return std::vector<float>(9, even); };
    // Cross section: the flag of each column is LAT(i, 2); first row and
    // column are not values.
    const Drawn lat_x = draw({"0 0 0", "0 -5 5", "-9 -9 -9"});
    std::vector<float> g = grid();
    HEMIFL(g, lat_x.v, 3, 3, 'X');
    const std::vector<uint32_t> want_x{0, 0, 0, 0, 1, 0, 0, 1, 0};
    for (std::size_t k = 0; k < 9; ++k) EXPECT_EQ(bits(g[k]) & 1u, want_x[k]) << "X " << k;

    // Time section: LAT(1, 1) for every value.
    struct Case { float lat11; uint32_t bit; };
    for (const Case& c : {Case{-1, 1}, Case{1, 0}}) {
        std::vector<float> lat(9, 50.0f);
        lat[0] = c.lat11;
        g = grid();
        HEMIFL(g, lat, 3, 3, 'T');
        for (std::size_t k = 0; k < 9; ++k) {
            const bool value = k % 3 != 0 && k >= 3;
            EXPECT_EQ(bits(g[k]) & 1u, value ? c.bit : 0u) << "T " << c.lat11 << " at " << k;
        }
        // Another mode reuses the flag of the call before, whatever LAT says.
        g = grid();
        HEMIFL(g, std::vector<float>(9, c.lat11 < 0 ? 60.0f : -60.0f), 3, 3, ' ');
        for (std::size_t k = 0; k < 9; ++k) {
            const bool value = k % 3 != 0 && k >= 3;
            EXPECT_EQ(bits(g[k]) & 1u, value ? c.bit : 0u) << "reuse " << c.lat11 << " at " << k;
        }
    }
    // Short latitude grid: nothing changes.
    g = grid();
    HEMIFL(g, std::vector<float>(8, -10.0f), 3, 3, 'P');
    for (float x : g) EXPECT_EQ(bits(x), bits(even));
}

}  // namespace
}  // namespace zlv
