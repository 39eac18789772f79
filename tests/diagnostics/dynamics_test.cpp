// Dynamic diagnostics on analytic fields whose answers are known: linear
// flows (convergence, stretching, shear, rotation) on linear potential
// temperature, coordinate grids for the Jacobian, uniform height tendencies
// for the isallobaric wind; a table computed independently with the
// textbook formulas (make_dynamics_reference.py) on a non-trivial grid; and
// the inputs that must give missing values or a refusal, never NaN.
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <functional>
#include <limits>
#include <sstream>
#include <string>
#include <vector>

#include "diagnostics/dynamics.h"
#include "diagnostics/kinematics.h"
#include "diagnostics/wind_operators.h"
#include "tests/diagnostics/grid_fixture.h"

namespace zlv {
namespace {

using test::expect_values;
using test::filled;

constexpr float kM = kDerivMissing;
constexpr float kOld = -7.0f;  // a value that must survive untouched
constexpr int32_t kNx = 5, kNy = 5;
constexpr float kD = 100000.0f;  // 100 km spacing
constexpr std::size_t kN = std::size_t(kNx) * kNy;

using Field = std::function<double(double x, double y)>;  // of metres east and north

// The grid of f at x = (i-1)*D, y = (j-1)*D.
std::vector<float> grid(const Field& f, int32_t nx = kNx, int32_t ny = kNy, float d = kD) {
    std::vector<float> g;
    for (int j = 0; j < ny; ++j)
        for (int i = 0; i < nx; ++i) g.push_back(float(f(i * double(d), j * double(d))));
    return g;
}

Field constant(double c) {
    return [c](double, double) { return c; };
}

void expect_all_finite(const std::vector<float>& g, const std::string& what) {
    for (std::size_t k = 0; k < g.size(); ++k)
        ASSERT_TRUE(std::isfinite(g[k])) << what << " at " << k;
}

constexpr double kA = 1.0e-5;  // potential-temperature gradient, K/m (1 K per 100 km)
constexpr double kC = 1.0e-5;  // velocity gradient, 1/s

// ---- frontogenesis and Q-vectors on linear fields ---------------------------------

struct FlowCase {
    const char* what;
    Field theta, u, v;
    double frontogenesis;  // K/m/s, from 1/2 |grad theta| (D cos 2b - div)
    double q1, q2;         // K/m/s
};

TEST(Dynamics, FrontogenesisAndQVectorOfLinearFlows) {
    const Field ty = [](double, double y) { return 300 + kA * y; };  // isentropes along x
    const Field tx = [](double x, double) { return 300 + kA * x; };  // isentropes along y
    const double r2 = std::sqrt(2.0);
    const FlowCase cases[] = {
        // No deformation, no divergence.
        {"uniform wind", ty, constant(10), constant(-5), 0, 0, 0},
        {"solid rotation", [](double x, double y) { return 300 + kA * (x + y); },
         [](double, double y) { return -kC * y; }, [](double x, double) { return kC * x; }, 0,
         -kC * kA, kC * kA},
        // div = -2c, D = 0: F = 1/2 |a| 2c.
        {"pure convergence", ty, [](double x, double) { return -kC * x; },
         [](double, double y) { return -kC * y; }, kC * kA, 0, kC * kA},
        {"pure divergence", ty, [](double x, double) { return kC * x; },
         [](double, double y) { return kC * y; }, -kC * kA, 0, -kC * kA},
        // Stretching along x (D = 2c, axis of dilatation along x): isentropes
        // along the axis are packed (b = 0), across it spread (b = 90 deg).
        {"stretching, isentropes along the axis", ty, [](double x, double) { return kC * x; },
         [](double, double y) { return -kC * y; }, kC * kA, 0, kC * kA},
        {"stretching, isentropes across the axis", tx, [](double x, double) { return kC * x; },
         [](double, double y) { return -kC * y; }, -kC * kA, -kC * kA, 0},
        // Shearing deformation u = c y, v = c x: the axis at 45 degrees.
        {"shear, isentropes at 45 deg to the axis", ty, [](double, double y) { return kC * y; },
         [](double x, double) { return kC * x; }, 0, -kC * kA, 0},
        {"shear, isentropes along the contraction axis",
         [](double x, double y) { return 300 + kA * (x + y); },
         [](double, double y) { return kC * y; }, [](double x, double) { return kC * x; },
         -r2 * kA * kC, -kC * kA, -kC * kA},
        // The Q-vector's own textbook case: theta = a x, u = c x.
        {"theta = a x, u = c x", tx, [](double x, double) { return kC * x; }, constant(0),
         -kC * kA, -kC * kA, 0},
    };
    for (const FlowCase& c : cases) {
        const std::vector<float> th = grid(c.theta), u = grid(c.u), v = grid(c.v);
        const std::vector<float> d = filled(kNx, kNy, kD);
        std::vector<float> f(kN, kOld), q1(kN, kOld), q2(kN, kOld);
        ASSERT_TRUE(frontogenesis(th, u, v, {d, 0}, kNx, kNy, f)) << c.what;
        ASSERT_TRUE(q_vector(th, u, v, {d, 0}, kNx, kNy, q1, q2)) << c.what;
        const float fs = float(c.frontogenesis * kFrontogenesisScale);
        expect_values(f, filled(kNx, kNy, fs), 1e-4f, std::string(c.what) + " F");
        expect_values(q1, filled(kNx, kNy, float(c.q1)), 1e-14f, std::string(c.what) + " Q1");
        expect_values(q2, filled(kNx, kNy, float(c.q2)), 1e-14f, std::string(c.what) + " Q2");
    }
}

// ---- the independent reference table -------------------------------------------------

struct Reference {
    int32_t nx = 0, ny = 0;
    float dx = 0, dy = 0;
    std::vector<float> theta, u, v, f, q1, q2;
};

Reference read_reference() {
    Reference r;
    std::ifstream in(std::string(ZLV_SOURCE_DIR) + "/tests/diagnostics/dynamics_reference.txt");
    std::string line;
    bool header = false;
    while (std::getline(in, line)) {
        if (line.empty() || line[0] == '#') continue;
        std::istringstream s(line);
        if (!header) {
            s >> r.nx >> r.ny >> r.dx >> r.dy;
            header = true;
            continue;
        }
        int i = 0, j = 0;
        float th, u, v, f, q1, q2;
        s >> i >> j >> th >> u >> v >> f >> q1 >> q2;
        EXPECT_EQ(std::size_t((j - 1) * r.nx + i - 1), r.theta.size()) << "point order";
        r.theta.push_back(th), r.u.push_back(u), r.v.push_back(v);
        r.f.push_back(f), r.q1.push_back(q1), r.q2.push_back(q2);
    }
    return r;
}

// Worst difference as a fraction of the largest reference value.
double worst_relative(const std::vector<float>& got, const std::vector<float>& want) {
    double scale = 0, worst = 0;
    for (float w : want) scale = std::max(scale, std::fabs(double(w)));
    for (std::size_t k = 0; k < want.size(); ++k)
        worst = std::max(worst, std::fabs(double(got[k]) - want[k]));
    return worst / scale;
}

TEST(Dynamics, FrontogenesisAndQVectorMatchTheTextbookFormulas) {
    // The table's x spacing is the spacing grid, its y spacing the grid
    // length DXM, so that x and y cannot be mixed up unnoticed.
    const Reference r = read_reference();
    ASSERT_EQ(r.nx * r.ny, 42);
    ASSERT_EQ(r.theta.size(), std::size_t(r.nx * r.ny));
    const std::vector<float> d = filled(r.nx, r.ny, r.dx);
    const std::size_t n = r.theta.size();
    std::vector<float> f(n), q1(n), q2(n);
    ASSERT_TRUE(frontogenesis(r.theta, r.u, r.v, {d, r.dy}, r.nx, r.ny, f));
    ASSERT_TRUE(q_vector(r.theta, r.u, r.v, {d, r.dy}, r.nx, r.ny, q1, q2));
    // The same single-precision inputs on both sides: what is left is
    // rounding (about 1E-7); a wrong term or sign is off by order 1.
    EXPECT_LT(worst_relative(f, r.f), 1e-5);
    EXPECT_LT(worst_relative(q1, r.q1), 1e-5);
    EXPECT_LT(worst_relative(q2, r.q2), 1e-5);
}

// ---- Jacobian ------------------------------------------------------------------------

TEST(Dynamics, JacobianOfCoordinateGrids) {
    const Field x = [](double xm, double) { return xm; };
    const Field y = [](double, double ym) { return ym; };
    const Field sq = [](double xm, double ym) { return 1e-6 * xm * xm + 3e-6 * xm * ym; };
    struct Case {
        const char* what;
        Field a, b;
        float dxm;
        float want;
    } cases[] = {
        {"J(x, y)", x, y, 0, 1},
        {"J(y, x)", y, x, 0, -1},
        {"J(x, x)", x, x, 0, 0},
        {"identical grids", sq, sq, 0, 0},
        {"J(2x, 3y)", [](double xm, double) { return 2 * xm; },
         [](double, double ym) { return 3 * ym; }, 0, 6},
    };
    for (const Case& c : cases) {
        const std::vector<float> a = grid(c.a), b = grid(c.b);
        std::vector<float> out(kN, kOld);
        ASSERT_TRUE(jacobian(a, b, {filled(kNx, kNy, kD), c.dxm}, kNx, kNy, out)) << c.what;
        expect_values(out, filled(kNx, kNy, c.want), 2e-6f, c.what);
    }
    // With the constant y spacing DXM: the y coordinate of row j is (j-1)*DXM.
    std::vector<float> a = grid(x), b(kN), out(kN, kOld);
    for (int j = 0; j < kNy; ++j)
        for (int i = 0; i < kNx; ++i) b[std::size_t(j * kNx + i)] = float(j) * 40000.0f;
    ASSERT_TRUE(jacobian(a, b, {filled(kNx, kNy, kD), 40000}, kNx, kNy, out));
    expect_values(out, filled(kNx, kNy, 1), 2e-6f, "J(x, y) with DXM");
    // The output may be one of the inputs, as the stack use has it.
    ASSERT_TRUE(jacobian(a, b, {filled(kNx, kNy, kD), 40000}, kNx, kNy, a));
    expect_values(a, filled(kNx, kNy, 1), 2e-6f, "in place");
}

// ---- geostrophic, isallobaric and inertial-advective winds ----------------------------

TEST(Dynamics, IsallobaricWindOfUniformTendencies) {
    constexpr double kRise = 1e-4;      // 10 m per 100 km more after the interval
    constexpr float kSeconds = 43200;   // 12 hours
    const double tendency = kRise / kSeconds;  // gradient of dZ/dt, 1/s
    struct Case {
        const char* what;
        Field z2;
        float f, seconds;
        float u, v;
    } cases[] = {
        // Rising heights to the north: the wind blows south, to the falls.
        {"rise northward", [](double, double y) { return 5500 + kRise * y; }, 1e-4f, kSeconds, 0,
         float(-kGravity * tendency / 1e-8)},
        {"rise eastward", [](double x, double) { return 5500 + kRise * x; }, 1e-4f, kSeconds,
         float(-kGravity * tendency / 1e-8), 0},
        {"southern hemisphere: same direction", [](double, double y) { return 5500 + kRise * y; },
         -1e-4f, kSeconds, 0, float(-kGravity * tendency / 1e-8)},
        {"earlier hour second: turned round", [](double, double y) { return 5500 + kRise * y; },
         1e-4f, -kSeconds, 0, float(kGravity * tendency / 1e-8)},
        {"uniform fall: no wind", constant(5450), 1e-4f, kSeconds, 0, 0},
        {"f below the threshold", [](double, double y) { return 5500 + kRise * y; }, 9.99e-6f,
         kSeconds, kM, kM},
        {"equator", [](double, double y) { return 5500 + kRise * y; }, 0, kSeconds, kM, kM},
        {"missing f", [](double, double y) { return 5500 + kRise * y; }, 1e30f, kSeconds, kM, kM},
    };
    for (const Case& c : cases) {
        const std::vector<float> z1 = grid(constant(5500)), z2 = grid(c.z2);
        std::vector<float> u(kN, kOld), v(kN, kOld);
        ASSERT_TRUE(isallobaric_wind(z1, z2, c.seconds, {filled(kNx, kNy, kD), 0},
                                     filled(kNx, kNy, c.f), kNx, kNy, u, v))
            << c.what;
        expect_values(u, filled(kNx, kNy, c.u), 1e-5f, std::string(c.what) + " u");
        expect_values(v, filled(kNx, kNy, c.v), 1e-5f, std::string(c.what) + " v");
    }
    // No interval: nothing can be formed.
    std::vector<float> u(kN, kOld), v(kN, kOld);
    EXPECT_FALSE(isallobaric_wind(grid(constant(1)), grid(constant(2)), 0.0f,
                                  {filled(kNx, kNy, kD), 0}, filled(kNx, kNy, 1e-4f), kNx, kNy, u,
                                  v));
    expect_values(u, filled(kNx, kNy, kM), 0, "no interval u");
    expect_values(v, filled(kNx, kNy, kM), 0, "no interval v");
}

TEST(Dynamics, IsallobaricWindIsTheTurnedGeostrophicTendency) {
    // -(g/f^2) grad(dZ/dt) = (1/f) k x (Vg2 - Vg1)/dt with f constant, the
    // geostrophic winds from WGEOSX: checked on curved height fields.
    const float f = 8e-5f, seconds = 21600;
    const Field z1 = [](double x, double y) { return 5600 + 3e-10 * x * x - 2e-10 * x * y; };
    const Field z2 = [](double x, double y) { return 5580 + 1e-10 * y * y + 4e-10 * x * y; };
    const std::vector<float> d = filled(kNx, kNy, kD), ff = filled(kNx, kNy, f);
    std::vector<float> u(kN), v(kN);
    ASSERT_TRUE(isallobaric_wind(grid(z1), grid(z2), seconds, {d, 0}, ff, kNx, kNy, u, v));
    auto geostrophic = [&](const Field& z) {
        std::vector<float> stack = grid(z);
        stack.resize(3 * kN);
        int32_t nstk = 1, status = -1;
        WGEOSX(stack, kNx, kNy, nstk, {d, 0}, ff, 1, kNx, 1, kNy, status, STKLBL.CSTKLB);
        EXPECT_EQ(status, 0);
        return stack;
    };
    const std::vector<float> g1 = geostrophic(z1), g2 = geostrophic(z2);
    std::vector<float> want_u(kN), want_v(kN);
    for (std::size_t k = 0; k < kN; ++k) {
        want_u[k] = -(g2[kN + k] - g1[kN + k]) / (f * seconds);  // -dv_g/dt / f
        want_v[k] = (g2[k] - g1[k]) / (f * seconds);             //  du_g/dt / f
    }
    // Both ways difference the same single-precision heights; rounding only.
    EXPECT_LT(worst_relative(u, want_u), 1e-5);
    EXPECT_LT(worst_relative(v, want_v), 1e-5);
    // And the geostrophic helper is WGEOSX's wind.
    std::vector<float> gu(kN), gv(kN);
    ASSERT_TRUE(geostrophic_wind(grid(z1), {d, 0}, ff, kNx, kNy, gu, gv));
    expect_values(gu, std::vector<float>(g1.begin(), g1.begin() + kN), 1e-4f, "geostrophic u");
    expect_values(gv, std::vector<float>(g1.begin() + kN, g1.begin() + 2 * kN), 1e-4f,
                  "geostrophic v");
}

TEST(Dynamics, InertialAdvectiveWindOfLinearWinds) {
    struct Case {
        const char* what;
        Field u1, v1, u2, v2;
        float f;
        float u, v;
    } cases[] = {
        {"uniform wind advecting itself", constant(10), constant(-4), constant(10), constant(-4),
         1e-4f, 0, 0},
        // (V1 . grad) u2 = U c: turned to the left of the acceleration, over f.
        {"eastward wind along u2 = c x", constant(10), constant(0),
         [](double x, double) { return kC * x; }, constant(0), 1e-4f, 0, float(10 * kC / 1e-4)},
        {"northward wind along v2 = c y", constant(0), constant(10), constant(0),
         [](double, double y) { return kC * y; }, 1e-4f, float(-10 * kC / 1e-4), 0},
        {"southern hemisphere", constant(10), constant(0),
         [](double x, double) { return kC * x; }, constant(0), -1e-4f, 0, float(-10 * kC / 1e-4)},
        {"f below the threshold", constant(10), constant(0),
         [](double x, double) { return kC * x; }, constant(0), 5e-6f, kM, kM},
        {"missing advecting wind", constant(1e30), constant(0), constant(1), constant(1), 1e-4f,
         kM, kM},
    };
    for (const Case& c : cases) {
        std::vector<float> u(kN, kOld), v(kN, kOld);
        ASSERT_TRUE(inertial_advective_wind(grid(c.u1), grid(c.v1), grid(c.u2), grid(c.v2),
                                            {filled(kNx, kNy, kD), 0}, filled(kNx, kNy, c.f), kNx,
                                            kNy, u, v))
            << c.what;
        expect_values(u, filled(kNx, kNy, c.u), 1e-5f, std::string(c.what) + " u");
        expect_values(v, filled(kNx, kNy, c.v), 1e-5f, std::string(c.what) + " v");
    }
}

// ---- bad input ---------------------------------------------------------------------

// Runs every routine on the same inputs and returns all their outputs.
struct AllOutputs {
    std::vector<std::vector<float>> grids;
    std::vector<bool> formed;
};

AllOutputs run_all(int32_t nx, int32_t ny, const std::vector<float>& theta,
                   const std::vector<float>& u, const std::vector<float>& v,
                   const std::vector<float>& d, const std::vector<float>& f) {
    const std::size_t n = std::size_t(nx) * std::size_t(ny);
    AllOutputs r;
    r.grids.assign(10, std::vector<float>(n, kOld));
    auto& g = r.grids;
    r.formed.push_back(frontogenesis(theta, u, v, {d, 0}, nx, ny, g[0]));
    r.formed.push_back(q_vector(theta, u, v, {d, 0}, nx, ny, g[1], g[2]));
    r.formed.push_back(jacobian(u, v, {d, 0}, nx, ny, g[3]));
    r.formed.push_back(geostrophic_wind(u, {d, 0}, f, nx, ny, g[4], g[5]));  // u as a height
    r.formed.push_back(isallobaric_wind(theta, u, 3600.0f, {d, 0}, f, nx, ny, g[6], g[7]));
    r.formed.push_back(inertial_advective_wind(u, v, u, v, {d, 0}, f, nx, ny, g[8], g[9]));
    return r;
}

TEST(Dynamics, BadInputGivesMissingValuesNeverNaN) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const std::vector<float> theta =
        grid([](double x, double y) { return 300 + kA * (x - 2 * y); });
    const std::vector<float> wind = grid([](double x, double y) { return 5 + kC * (x + y); });
    struct Case {
        const char* what;
        int32_t nx, ny;
        std::function<void(std::vector<float>& t, std::vector<float>& u, std::vector<float>& v,
                           std::vector<float>& d)>
            spoil;
        bool formed;       // the routines report a result
        bool all_missing;  // every output point missing
    } cases[] = {
        {"all winds missing", kNx, kNy,
         [](auto&, auto& u, auto& v, auto&) {
             u.assign(u.size(), 1e30f);
             v.assign(v.size(), 9.9e31f);
         },
         true, true},
        {"NaN winds", kNx, kNy,
         [&](auto&, auto& u, auto& v, auto&) {
             u.assign(u.size(), nan);
             v.assign(v.size(), nan);
         },
         true, true},
        {"zero spacing", kNx, kNy, [](auto&, auto&, auto&, auto& d) { d.assign(d.size(), 0.0f); },
         true, true},
        {"uniform theta, uniform wind", kNx, kNy,
         [](auto& t, auto& u, auto& v, auto&) {
             t.assign(t.size(), 290.0f);
             u.assign(u.size(), 3.0f);
             v.assign(v.size(), 3.0f);
         },
         true, false},
        {"one column", 1, kNy, nullptr, false, true},
        {"one row", kNx, 1, nullptr, false, true},
    };
    for (const Case& c : cases) {
        const std::size_t n = std::size_t(c.nx) * std::size_t(c.ny);
        std::vector<float> t(theta.begin(), theta.begin() + std::ptrdiff_t(n));
        std::vector<float> u(wind.begin(), wind.begin() + std::ptrdiff_t(n)), v = u;
        std::vector<float> d = filled(c.nx, c.ny, kD);
        if (c.spoil) c.spoil(t, u, v, d);
        const AllOutputs r = run_all(c.nx, c.ny, t, u, v, d, filled(c.nx, c.ny, 1e-4f));
        for (std::size_t k = 0; k < r.formed.size(); ++k)
            EXPECT_EQ(r.formed[k], c.formed) << c.what << " routine " << k;
        for (std::size_t k = 0; k < r.grids.size(); ++k) {
            expect_all_finite(r.grids[k], std::string(c.what) + " output " + std::to_string(k));
            if (c.all_missing)
                expect_values(r.grids[k], filled(c.nx, c.ny, kM), 0,
                              std::string(c.what) + " output " + std::to_string(k));
        }
    }
    // Uniform theta: no gradient, so no frontogenesis (missing, not 0/0).
    {
        std::vector<float> out(kN, kOld);
        ASSERT_TRUE(frontogenesis(filled(kNx, kNy, 290), wind, wind, {filled(kNx, kNy, kD), 0}, kNx,
                                  kNy, out));
        expect_values(out, filled(kNx, kNy, kM), 0, "no theta gradient");
    }
    // One missing theta: missing exactly where a difference spans it (its
    // four neighbours); the point itself does not enter its own differences.
    {
        std::vector<float> t = theta, out(kN, kOld);
        const std::size_t centre = 2 * kNx + 2;
        t[centre] = 1e30f;
        ASSERT_TRUE(frontogenesis(t, wind, wind, {filled(kNx, kNy, kD), 0}, kNx, kNy, out));
        for (std::size_t k = 0; k < kN; ++k) {
            const bool neighbour = k == centre - 1 || k == centre + 1 || k == centre - kNx ||
                                   k == centre + kNx;
            EXPECT_EQ(out[k] == kM, neighbour) << "point " << k;
        }
    }
    // Grids shorter than NX*NY: refused, nothing written.
    {
        const std::vector<float> short_grid(kN - 1, 1.0f);
        std::vector<float> out(kN, kOld), out2(kN, kOld);
        EXPECT_FALSE(
            frontogenesis(short_grid, wind, wind, {filled(kNx, kNy, kD), 0}, kNx, kNy, out));
        EXPECT_FALSE(
            q_vector(theta, short_grid, wind, {filled(kNx, kNy, kD), 0}, kNx, kNy, out, out2));
        EXPECT_FALSE(jacobian(theta, wind, {short_grid, 0}, kNx, kNy, out));
        expect_values(out, filled(kNx, kNy, kOld), 0, "short grid");
        expect_values(out2, filled(kNx, kNy, kOld), 0, "short grid");
    }
}

}  // namespace
}  // namespace zlv
