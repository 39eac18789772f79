// Winds and kinematics on the converted regional run, checked from
// outside: relative vorticity plus the Coriolis parameter against the
// model's own absolute vorticity, the geostrophic wind of the 500 hPa
// heights against the model's wind, and the barbs and streamlines of a
// recorded plot page read back and compared with ecCodes' u and v of the
// same GRIB message (grid-relative, as the file holds them).
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>


#include "tests/e2e/converted_samples.h"
#include "tests/e2e/eccodes_fields.h"
#include "tests/e2e/grid_dump_reader.h"
#include "tests/e2e/plan_window.h"
#include "tests/e2e/run_program.h"
#include "tests/plot/page_records.h"

namespace zlv::e2e {
namespace {

constexpr int kNx = 93, kNy = 65;  // NCEP grid 211 of the regional run

// Dumps of one run of MACRO (a list of statements inside LOOP ... ENDL).
std::vector<Dump> dumps_of(Home& home, const std::string& statements) {
    home.write("MACROS/W.CMD", "LOOP\n" + statements + "ENDL\n");
    RunResult r = run_program(home, {"ETA.GRD", "W"}, "");
    EXPECT_EQ(r.exit_code, 0) << r.stderr_text;
    return parse_dumps(home.lines("GRIDS.OUT"));
}

// Points of a dump away from its edges (B points in from every side).
template <typename F>
void interior(const Dump& d, int b, F f) {
    for (int j = b; j < d.ny - b; ++j)
        for (int i = b; i < d.nx - b; ++i) f(std::size_t(j) * std::size_t(d.nx) + std::size_t(i));
}

bool valid(double v) { return std::fabs(v) < 1.0e20; }

// Pearson correlation of pairs (x, y), the spread of y and the
// root-mean-square difference.
struct Correlation {
    double n = 0, sx = 0, sy = 0, sxx = 0, syy = 0, sxy = 0, sdd = 0;
    void add(double x, double y) {
        n += 1;
        sx += x;
        sy += y;
        sxx += x * x;
        syy += y * y;
        sxy += x * y;
        sdd += (x - y) * (x - y);
    }
    double spread_y() const { return std::sqrt(syy / n - sy / n * sy / n); }
    double rms_difference() const { return std::sqrt(sdd / n); }
    double value() const {
        const double c = sxy / n - sx / n * sy / n;
        return c / std::sqrt((sxx / n - sx / n * sx / n) * (syy / n - sy / n * sy / n));
    }
};

TEST(WindsRealE2E, RelativeVorticityPlusCoriolisIsTheModelsAbsoluteVorticity) {
    REQUIRE_CONVERTER();
    Home home;
    ASSERT_TRUE(convert(home, by_name("ETA.GRD")));
    const auto d = dumps_of(home,
                            "FULG\n"
                            "DUMP RVRT VGRD UGRD 500 F24\nDUMP AVOR 500 F24\n"
                            "DUMP RVRT VGRD UGRD 250 F24\nDUMP AVOR 250 F24\nDUMP FFFF\n");
    ASSERT_EQ(d.size(), 5u) << home.read("M.OUT");
    const Dump& f = d[4];
    for (int level = 0; level < 2; ++level) {
        const Dump &rv = d[std::size_t(2 * level)], &av = d[std::size_t(2 * level + 1)];
        SCOPED_TRACE(rv.line3);
        ASSERT_EQ(rv.values.size(), av.values.size());
        ASSERT_EQ(rv.values.size(), f.values.size());
        Correlation c;
        interior(rv, 2, [&](std::size_t p) {
            if (valid(rv.values[p]) && valid(av.values[p]))
                c.add(rv.values[p] + f.values[p], av.values[p]);
        });
        ASSERT_GT(c.n, 3000);
        EXPECT_GE(c.value(), 0.95);
        EXPECT_LT(c.rms_difference(), 0.25 * c.spread_y());
    }
}

TEST(WindsRealE2E, GeostrophicWindOfTheHeightsFollowsTheModelsStrongFlow) {
    REQUIRE_CONVERTER();
    Home home;
    ASSERT_TRUE(convert(home, by_name("ETA.GRD")));
    const auto d = dumps_of(home,
                            "FULG\n"
                            "DUMP UCMP GEOS 500 F24\nDUMP VCMP GEOS 500 F24\n"
                            "DUMP UGRD 500 F24\nDUMP VGRD 500 F24\nDUMP ALAT\n");
    ASSERT_EQ(d.size(), 5u) << home.read("M.OUT");
    const Dump &ug = d[0], &vg = d[1], &u = d[2], &v = d[3], &lat = d[4];
    std::vector<double> angle, ratio;
    interior(u, 2, [&](std::size_t p) {
        const double s = std::hypot(u.values[p], v.values[p]);
        if (lat.values[p] < 25.0 || s < 20.0 || !valid(ug.values[p]) || !valid(vg.values[p]))
            return;
        const double g = std::hypot(ug.values[p], vg.values[p]);
        angle.push_back(std::fabs(std::atan2(u.values[p] * vg.values[p] - v.values[p] * ug.values[p],
                                             u.values[p] * ug.values[p] + v.values[p] * vg.values[p])) *
                        57.29578);
        ratio.push_back(g / s);
    });
    ASSERT_GT(angle.size(), 500u);
    std::sort(angle.begin(), angle.end());
    std::sort(ratio.begin(), ratio.end());
    // Gradient-wind and friction-free departures of a few degrees and a few
    // per cent at 500 hPa; the tails are the curved flow.
    EXPECT_LT(angle[angle.size() / 2], 10.0);
    EXPECT_LT(angle[angle.size() * 9 / 10], 25.0);
    EXPECT_GT(ratio[ratio.size() / 2], 0.85);
    EXPECT_LT(ratio[ratio.size() / 2], 1.15);
}

// Centred differences of a dump in grid space divided by the spacing grid
// D (metres), as the textbook forms below take them; interior points only.
struct Gradient {
    const Dump& a;
    const Dump& d;
    double x(std::size_t p) const { return (a.values[p + 1] - a.values[p - 1]) / (2.0 * d.values[p]); }
    double y(std::size_t p) const {
        const std::size_t r = std::size_t(a.nx);
        return (a.values[p + r] - a.values[p - r]) / (2.0 * d.values[p]);
    }
};

// Frontogenesis of the 850 hPa potential temperature (derived from the
// stored temperature) by the 850 hPa wind, and the Q-vector of the stored
// 500 hPa wind, against the textbook forms as MetPy documents them:
// F = 1/2 |grad theta| (D cos 2 beta - div), beta the angle between the
// axis of dilatation (psi = 1/2 atan2(shearing, stretching)) and the
// isentropes, sin beta = (-cos psi dtheta/dx - sin psi dtheta/dy) /
// |grad theta|; Q = -(dV/dx . grad theta, dV/dy . grad theta). The dumps
// carry five digits, so the comparison is statistical.
TEST(WindsRealE2E, FrontogenesisAndQVectorsOfTheRegionalRunFollowTheTextbookForms) {
    REQUIRE_CONVERTER();
    Home home;
    ASSERT_TRUE(convert(home, by_name("ETA.GRD")));
    const auto d = dumps_of(home,
                            "FULG\n"
                            "DUMP FRTG WIND 850 F24\nDUMP THTA 850 F24\n"
                            "DUMP UGRD 850 F24\nDUMP VGRD 850 F24\nDUMP DMAP\n"
                            "DUMP UCMP FVCT 500 F24\nDUMP VCMP FVCT 500 F24\nDUMP THTA 500 F24\n"
                            "DUMP UGRD 500 F24\nDUMP VGRD 500 F24\n");
    ASSERT_EQ(d.size(), 10u) << home.read("M.OUT");
    const Dump &fr = d[0], &th8 = d[1], &u8 = d[2], &v8 = d[3], &dm = d[4];
    const Dump &q1 = d[5], &q2 = d[6], &th5 = d[7], &u5 = d[8], &v5 = d[9];

    Correlation f, qa, qb;
    const Gradient t8{th8, dm}, uu8{u8, dm}, vv8{v8, dm}, t5{th5, dm}, uu5{u5, dm}, vv5{v5, dm};
    interior(fr, 2, [&](std::size_t p) {
        const double tx = t8.x(p), ty = t8.y(p), g = std::hypot(tx, ty);
        const double ux = uu8.x(p), uy = uu8.y(p), vx = vv8.x(p), vy = vv8.y(p);
        if (g > 1e-6 && valid(fr.values[p])) {
            const double psi = 0.5 * std::atan2(vx + uy, ux - vy);
            const double sb = std::clamp((-std::cos(psi) * tx - std::sin(psi) * ty) / g, -1.0, 1.0);
            const double beta = std::asin(sb);
            const double want =
                0.5 * g * (std::hypot(ux - vy, vx + uy) * std::cos(2 * beta) - (ux + vy)) * 1.08e10;
            f.add(fr.values[p], want);
        }
        const double sx = t5.x(p), sy = t5.y(p);
        qa.add(q1.values[p], -(uu5.x(p) * sx + vv5.x(p) * sy));
        qb.add(q2.values[p], -(uu5.y(p) * sx + vv5.y(p) * sy));
    });
    ASSERT_GT(f.n, 2000);
    EXPECT_GT(f.value(), 0.999);
    EXPECT_GT(qa.value(), 0.99);
    EXPECT_GT(qb.value(), 0.99);
}

#ifdef ZLV_HAVE_ECCODES

// u or v at 250 hPa, hour 24 of the regional run, as ecCodes decodes it.
bool eccodes_wind(const std::string& short_name, std::vector<double>& out) {
    return eccodes_isobaric(short_name, 250, out);
}

// The regional grid as PROJ knows it (as in the picture checks).
const GridProj kEta{{"+proj=lcc", "+lat_1=25", "+lat_2=25", "+lat_0=25", "+lon_0=-95",
                     "+R=6371200"},
                    12.19, -133.459, 81271.0, 95.0};

struct Pixel {
    double x, y;
};
// One polyline of the page: a move and the draws that follow it.
using Polyline = std::vector<Pixel>;

// The polylines recorded after the colour strip (the wind field itself;
// the map background comes before it).
std::vector<Polyline> wind_polylines(const std::vector<test::PenRecord>& recs) {
    std::size_t from = 0;
    for (std::size_t k = 0; k < recs.size(); ++k)
        if (recs[k].pen == 20) from = k + 1;
    std::vector<Polyline> out;
    for (std::size_t k = from; k < recs.size(); ++k) {
        if (recs[k].pen == 3) out.push_back({{double(recs[k].x), double(recs[k].y)}});
        else if (recs[k].pen == 2 && !out.empty())
            out.back().push_back({double(recs[k].x), double(recs[k].y)});
    }
    return out;
}

// Runs STATEMENT on the area 42 N 100 W, 12 degrees north to south (a grid
// interval of about 37 pixels, no thinning) with its page recorded.
bool recorded_page(Home& home, const std::string& statement, std::vector<Polyline>& lines,
                   Window& w) {
    home.write("MACROS/P.CMD",
               "LOOP\nAREA 42 100 12\nSAVE TEST\n" + statement + "\nENDS\nENDL\n");
    RunResult res = run_program(home, {"ETA.GRD", "P"}, "");
    if (res.exit_code == -2) return false;
    double lat = 0, lon = 0, dist = 0;
    if (!read_area(home, lat, lon, dist) || !plan_window(kEta, lat, lon, dist, w)) return false;
    lines = wind_polylines(test::pen_records(home.read("PRTFIL/TEST.SVG")));
    return !lines.empty();
}

// A pixel offset as a vector in grid intervals (x east along the columns,
// y north along the rows).
Pixel grid_vector(const Window& w, double dx, double dy) {
    return {dx * (w.xr - w.xl) / 1023.0, -dy * (w.yr - w.yl) / 767.0};
}

double angle_between(double ax, double ay, double bx, double by) {
    return std::fabs(std::atan2(ax * by - ay * bx, ax * bx + ay * by)) * 57.29578;
}

// A recorded page of the 250 hPa wind and ecCodes' u and v beside it.
class WindPage : public ::testing::Test {
protected:
    void SetUp() override {
        REQUIRE_CONVERTER();
        if (!test::on_path("proj")) GTEST_SKIP() << "proj-bin missing";
        ASSERT_TRUE(eccodes_wind("u", u) && eccodes_wind("v", v));
        ASSERT_TRUE(convert(home, by_name("ETA.GRD")));
    }
    void record(const std::string& statement) {
        ASSERT_TRUE(recorded_page(home, statement, lines, w)) << home.read("M.OUT");
    }
    Home home;
    std::vector<double> u, v;
    std::vector<Polyline> lines;
    Window w;
};

TEST_F(WindPage, BarbsReadBackFromThePageGiveTheWindOfTheirPoints) {
    record("BARB WIND 250 F24");
    const std::vector<Polyline>& barbs = lines;

    int checked = 0, direction_bad = 0, speed_bad = 0;
    for (const Polyline& b : barbs) {
        if (b.size() < 3) continue;
        // The barb starts at its grid point.
        const GridPos g = pixel_to_grid(w, b[0].x, b[0].y);
        const int i = int(std::lround(g.col)), j = int(std::lround(g.row));
        if (i < 1 || i > kNx || j < 1 || j > kNy) continue;
        ASSERT_LT(std::fabs(g.col - i) + std::fabs(g.row - j), 0.2) << "not on a grid point";
        const std::size_t p = std::size_t(j - 1) * kNx + std::size_t(i - 1);
        const double s = std::sqrt(u[p] * u[p] + v[p] * v[p] + 1e-6);
        // The staff points to where the wind comes from.
        const Pixel staff = grid_vector(w, b[1].x - b[0].x, b[1].y - b[0].y);
        const double len = std::hypot(staff.x, staff.y);
        if (angle_between(-staff.x, -staff.y, u[p], v[p]) > 6.0) ++direction_bad;
        // Pennants (tip, then a point one seventh further in) and feathers
        // (tip, then back to their base), told apart by the point after the
        // tip; full and half feathers by their length across the staff.
        const double ex = staff.x / len, ey = staff.y / len;
        int pennants = 0, full = 0, half = 0;
        for (std::size_t k = 2; k + 1 < b.size(); ++k) {
            const Pixel off = grid_vector(w, b[k].x - b[0].x, b[k].y - b[0].y);
            const double across = std::fabs(ex * off.y - ey * off.x);
            if (across < 0.06) continue;  // on the staff
            const bool back = std::hypot(b[k + 1].x - b[k - 1].x, b[k + 1].y - b[k - 1].y) < 1.5;
            if (!back) ++pennants;
            else if (across > 0.15) ++full;
            else ++half;
        }
        const int drawn = 50 * pennants + 10 * full + 5 * half;
        const int want = 5 * int(std::floor((s + 2.5) / 5.0));
        // Speeds within the packing step of the file (a tenth) of a rounding
        // edge may go either way: the program draws the packed values.
        const double edge = std::fabs(std::fmod(s + 2.5, 5.0));
        if (drawn != want && edge > 0.1 && edge < 4.9) ++speed_bad;
        ++checked;
    }
    EXPECT_GT(checked, 150);
    EXPECT_EQ(direction_bad, 0);
    EXPECT_EQ(speed_bad, 0);
}

TEST_F(WindPage, StreamlinesRunAlongTheInterpolatedWind) {
    record("STRM WIND 250 F24");

    // Bilinear wind at a full-grid position.
    auto wind_at = [&](double x, double y, double& wu, double& wv) {
        const int i = int(std::floor(x)), j = int(std::floor(y));
        if (i < 1 || j < 1 || i >= kNx || j >= kNy) return false;
        const double fx = x - i, fy = y - j;
        auto at = [&](const std::vector<double>& a, int ii, int jj) {
            return a[std::size_t(jj - 1) * kNx + std::size_t(ii - 1)];
        };
        auto bil = [&](const std::vector<double>& a) {
            return (1 - fx) * ((1 - fy) * at(a, i, j) + fy * at(a, i, j + 1)) +
                   fx * ((1 - fy) * at(a, i + 1, j) + fy * at(a, i + 1, j + 1));
        };
        wu = bil(u);
        wv = bil(v);
        return true;
    };
    std::vector<double> errors;
    for (const Polyline& l : lines) {
        if (l.size() < 5) continue;  // arrowheads are three points
        for (std::size_t k = 0; k + 1 < l.size(); ++k) {
            const Pixel d = grid_vector(w, l[k + 1].x - l[k].x, l[k + 1].y - l[k].y);
            if (std::hypot(d.x, d.y) < 0.2) continue;  // too short to carry a direction
            const GridPos m = pixel_to_grid(w, 0.5 * (l[k].x + l[k + 1].x), 0.5 * (l[k].y + l[k + 1].y));
            double wu = 0, wv = 0;
            if (!wind_at(m.col, m.row, wu, wv) || std::hypot(wu, wv) < 2.0) continue;
            // Forward and backward passes: the line may run either way.
            const double a = angle_between(d.x, d.y, wu, wv);
            errors.push_back(std::min(a, 180.0 - a));
        }
    }
    ASSERT_GT(errors.size(), 300u);
    std::sort(errors.begin(), errors.end());
    EXPECT_LT(errors[errors.size() / 2], 4.0);
    EXPECT_LT(errors[errors.size() * 9 / 10], 10.0);
}

#endif  // ZLV_HAVE_ECCODES

}  // namespace
}  // namespace zlv::e2e
