// A cross section on the converted regional run between two upper-air
// stations of the station table, International Falls (INL) and Brownsville
// (BRO): the definition file, the background and the plan view with the
// track, and the section grid against values formed here from ecCodes'
// decoding of the same GRIB messages: the latitude and longitude at the
// section's ends, and the temperature interpolated to the section points
// (cubic convolution, as the program interpolates) at every level.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "tests/e2e/bitmap_pixels.h"
#include "tests/e2e/converted_samples.h"
#include "tests/e2e/grid_dump_reader.h"
#include "tests/e2e/run_program.h"

#ifdef ZLV_HAVE_ECCODES
#include <eccodes.h>
#endif

namespace zlv::e2e {
namespace {

class CrossSectionReal : public ::testing::Test {
protected:
    Home home;
    RunResult r;
    std::vector<std::string> log;
    void SetUp() override {
        if (!converter_ready()) GTEST_SKIP() << "GRIB samples or zlvgrib2grid missing";
        ASSERT_TRUE(convert(home, by_name("ETA.GRD")));
        r = run_macro(home, "ETA.GRD", "XS",
                      "LOOP\nXSTN INL BRO\nSAVS XSB\nALAT\nALON\nTEMP F24 C005\n"
                      "BARB WIND F24\nSAVS XSW\nENDL\n");
        log = home.lines("M.OUT");
    }
};

TEST_F(CrossSectionReal, DefinitionBackgroundAndTrack) {
    ASSERT_EQ(r.exit_code, 0) << r.stderr_text;
    // Stations INL 48.57 N 93.38 W and BRO 25.92 N 97.42 W, the preset
    // level list (kind 1, 19 levels).
    EXPECT_EQ(home.read("XSCT.INF"),
              "   48.5699997       93.3799973       25.9200001       97.4199982    \n"
              "           1          19 '    '\n"
              " ' INL' ' BRO'\n"
              " '1000' ' 950' ' 900' ' 850' ' 800' ' 750' ' 700' ' 650' ' 600' ' 550' ' 500' ' 450' ' 400' ' 350' ' 300' ' 250' ' 200' ' 150' ' 100'\n");
    for (const char* f : {"CROS.BMP", "PLAN.BMP", "PRTFIL/XSB.BMP", "PRTFIL/XSW.BMP"})
        EXPECT_TRUE(fs::exists(home / f)) << f;
    const std::string all = home.read("M.OUT");
    EXPECT_EQ(all.find("NOT FOUND"), std::string::npos);
    EXPECT_EQ(all.find("NOT BUILT YET"), std::string::npos);
    // The overlay sets ran twice before the background was saved (and
    // again when the section is drawn lower for its label lines).
    std::size_t sets = 0;
    for (std::size_t i = 1; i < log.size(); ++i) {
        if (log[i].rfind(" ---- THE SECTION IS DRAWN AGAIN", 0) == 0) break;
        if (log[i - 1] == " WRITE COMMAND SET" && log[i].rfind(" NCLB NLBL PRES", 0) == 0) ++sets;
    }
    EXPECT_EQ(sets, 2u);
}

TEST_F(CrossSectionReal, EndsOfTheSectionGrid) {
    ASSERT_EQ(r.exit_code, 0) << r.stderr_text;
    // The ends are moved apart by a hundredth of a degree: 48.58 N 93.37 W
    // to 25.91 N 97.43 W.
    double mn = 0, mx = 0;
    ASSERT_TRUE(contour_range(log, "ALAT", mn, mx));
    EXPECT_NEAR(mn, 25.91, 0.005);
    EXPECT_NEAR(mx, 48.58, 0.005);
    ASSERT_TRUE(contour_range(log, "ALON", mn, mx));
    EXPECT_NEAR(mn, 93.37, 0.005);
    EXPECT_NEAR(mx, 97.43, 0.005);
}

// An isentropic section: the overlay set's "PRES" draws the level values
// 270 K to 400 K; then the plan view, and "CROS" back to the section with
// its definition unchanged.
TEST(CrossSectionRealRun, IsentropicSectionAndTheWayBack) {
    if (!converter_ready()) GTEST_SKIP() << "GRIB samples or zlvgrib2grid missing";
    Home home;
    ASSERT_TRUE(convert(home, by_name("ETA.GRD")));
    RunResult r = run_macro(home, "ETA.GRD", "XI",
                            "LOOP\nXSTI OAX ILX\nPRES F24 C050\nPLAN\nHGHT 500 F24 C060\nCROS\n"
                            "THTA F24 C004\nSAVS XIB\nENDL\n");
    ASSERT_EQ(r.exit_code, 0) << r.stderr_text;
    const auto log = home.lines("M.OUT");
    double mn = 0, mx = 0;
    ASSERT_TRUE(contour_range(log, "NCLB NLBL PRES CLRY&", mn, mx));
    EXPECT_NEAR(mn, 270.0, 0.01);
    EXPECT_NEAR(mx, 400.0, 0.01);
    // The pressure on the isentropic surfaces, from the file's fields.
    ASSERT_TRUE(contour_range(log, "PRES  F24", mn, mx));
    EXPECT_GT(mn, 50.0);
    EXPECT_LT(mx, 1050.0);
    // Kind 3, 14 levels, the two stations.
    EXPECT_EQ(home.lines("XSCT.INF").at(1), "           3          14 '    '");
    EXPECT_EQ(home.lines("XSCT.INF").at(2), " ' OAX' ' ILX'");
    // Back from the plan view, the section draws again.
    ASSERT_TRUE(contour_range(log, "THTA  F24", mn, mx));
    EXPECT_GT(mx, mn);
    EXPECT_EQ(home.read("M.OUT").find("NOT FOUND"), std::string::npos);
    // In the macro every statement is an overlay: the one after "CROS"
    // lays the saved section background before it draws.
    const std::string bg = home.read("CROS.BMP"), pic = home.read("PRTFIL/XIB.BMP");
    ASSERT_GT(bg.size(), 54u);
    ASSERT_EQ(pic.size(), bg.size());
    // (The isentropes drawn over it, nearly level and with gaps no wider
    // than their labels, cover up to a third of its pixels.)
    EXPECT_GE(background_kept(bg, pic), 65);
    // That statement starts a new frame: the labels of the plan view before
    // it are not in the label store of the last picture.
    const std::string labels = home.read("ZLVLBL.DAT");
    EXPECT_NE(labels.find("THTA"), std::string::npos);
    EXPECT_EQ(labels.find("HGHT"), std::string::npos);
}

#ifdef ZLV_HAVE_ECCODES

constexpr int kNx = 93, kNy = 65;

struct Field {
    std::vector<double> v, lat, lon;  // rows from the south, columns from the west
};

// The message SHORT_NAME on LEVEL hPa at hour 24, with its point positions.
bool read_field(const std::string& short_name, long level, Field& f) {
    FILE* in = std::fopen((kSamples + "/eta.grb").c_str(), "rb");
    if (!in) return false;
    codes_grib_multi_support_on(nullptr);
    int err = 0;
    bool found = false;
    while (codes_handle* h = codes_handle_new_from_file(nullptr, in, PRODUCT_GRIB, &err)) {
        char name[64] = {}, type[64] = {};
        size_t len = sizeof name, tlen = sizeof type;
        long lev = 0, step = 0;
        codes_get_string(h, "shortName", name, &len);
        codes_get_string(h, "typeOfLevel", type, &tlen);
        codes_get_long(h, "level", &lev);
        codes_get_long(h, "endStep", &step);
        if (short_name == name && std::string(type) == "isobaricInhPa" && lev == level &&
            step == 24) {
            size_t n = 0;
            codes_get_size(h, "values", &n);
            std::vector<double> v(n), la(n), lo(n);
            codes_get_double_array(h, "values", v.data(), &n);
            codes_get_double_array(h, "latitudes", la.data(), &n);
            codes_get_double_array(h, "longitudes", lo.data(), &n);
            long i_neg = 0, j_pos = 0;
            codes_get_long(h, "iScansNegatively", &i_neg);
            codes_get_long(h, "jScansPositively", &j_pos);
            if (n == std::size_t(kNx) * kNy) {
                f.v.assign(n, 0);
                f.lat.assign(n, 0);
                f.lon.assign(n, 0);
                for (int j = 0; j < kNy; ++j)
                    for (int i = 0; i < kNx; ++i) {
                        const int ii = i_neg ? kNx - 1 - i : i, jj = j_pos ? j : kNy - 1 - j;
                        const std::size_t src = std::size_t(jj) * kNx + std::size_t(ii);
                        const std::size_t dst = std::size_t(j) * kNx + std::size_t(i);
                        f.v[dst] = v[src];
                        f.lat[dst] = la[src];
                        f.lon[dst] = lo[src] > 180 ? lo[src] - 360 : lo[src];
                    }
                found = true;
            }
        }
        codes_handle_delete(h);
        if (found) break;
    }
    std::fclose(in);
    return found;
}

// Catmull-Rom (cubic convolution, parameter -0.5) on the 4 x 4 points
// around the 0-based position; the section lies well inside the grid.
double cubic(const std::vector<double>& a, double x, double y) {
    auto w = [](double t) {
        t = std::fabs(t);
        if (t < 1) return 1.5 * t * t * t - 2.5 * t * t + 1;
        if (t < 2) return -0.5 * t * t * t + 2.5 * t * t - 4 * t + 2;
        return 0.0;
    };
    const int i = int(std::floor(x)), j = int(std::floor(y));
    double s = 0;
    for (int jj = j - 1; jj <= j + 2; ++jj)
        for (int ii = i - 1; ii <= i + 2; ++ii) s += w(x - ii) * w(y - jj) * a[std::size_t(jj) * kNx + std::size_t(ii)];
    return s;
}

// The 0-based grid position of (lat, lon east) from the grid's own point
// positions: Newton steps on their cubic interpolation (ends when the
// step is below 1E-9 of a grid length, at most 50 steps).
void position_of(const Field& f, double lat, double lon, double& x, double& y) {
    double best = 1e30;
    for (int j = 0; j < kNy; ++j)
        for (int i = 0; i < kNx; ++i) {
            const double d = std::hypot(f.lat[std::size_t(j) * kNx + i] - lat, f.lon[std::size_t(j) * kNx + i] - lon);
            if (d < best) {
                best = d;
                x = i;
                y = j;
            }
        }
    for (int it = 0; it < 50; ++it) {
        const double h = 1e-3;
        const double la = cubic(f.lat, x, y), lo = cubic(f.lon, x, y);
        const double a = (cubic(f.lat, x + h, y) - la) / h, b = (cubic(f.lat, x, y + h) - la) / h;
        const double c = (cubic(f.lon, x + h, y) - lo) / h, d = (cubic(f.lon, x, y + h) - lo) / h;
        const double det = a * d - b * c;
        const double dx = (d * (lat - la) - b * (lon - lo)) / det;
        const double dy = (-c * (lat - la) + a * (lon - lo)) / det;
        x += dx;
        y += dy;
        if (std::fabs(dx) + std::fabs(dy) < 1e-9) break;
    }
}

TEST_F(CrossSectionReal, TemperatureAlongTheSectionAgainstEcCodes) {
    ASSERT_EQ(r.exit_code, 0) << r.stderr_text;
    const long levels[] = {1000, 950, 900, 850, 800, 750, 700, 650, 600, 550,
                           500,  450, 400, 350, 300, 250, 200, 150, 100};
    Field t1000;
    ASSERT_TRUE(read_field("t", 1000, t1000));
    // The section's ends and its points: as many intervals as the longer
    // extent has grid lengths (rounded).
    double x1 = 0, y1 = 0, x2 = 0, y2 = 0;
    position_of(t1000, 48.58, -93.37, x1, y1);
    position_of(t1000, 25.91, -97.43, x2, y2);
    const int m = std::clamp(int(std::max(std::fabs(x2 - x1), std::fabs(y2 - y1)) + 0.5), 3, 49);
    double lo = 1e30, hi = -1e30;
    for (long p : levels) {
        Field t;
        ASSERT_TRUE(read_field("t", p, t)) << p;
        for (int k = 0; k <= m; ++k) {
            const double v = cubic(t.v, x1 + (x2 - x1) * k / m, y1 + (y2 - y1) * k / m) - 273.16;
            lo = std::min(lo, v);
            hi = std::max(hi, v);
        }
    }
    double mn = 0, mx = 0;
    ASSERT_TRUE(contour_range(log, "TEMP", mn, mx));
    // The grid file's packing of the temperatures, taken through the cubic
    // weights (their magnitudes add up to 1.6), as in the checks of the
    // plan-view temperatures.
    EXPECT_NEAR(mn, lo, 0.15);
    EXPECT_NEAR(mx, hi, 0.15);
}

// "DUMP" in a cross section writes the section: the temperature at every
// point and level, the first and last level in the header, then the
// latitudes and longitudes of the points. Each value is the bicubic
// interpolation of ecCodes' decoding of the GRIB message of that level at
// the dumped point, within the grid file's packing step taken through the
// cubic weights; the points lie on the line between the two ends.
TEST(CrossSectionRealRun, DumpedSectionAgainstEcCodes) {
    REQUIRE_CONVERTER();
    Home home;
    ASSERT_TRUE(convert(home, by_name("ETA.GRD")));
    const RunResult r = run_macro(home, "ETA.GRD", "XD",
                                  "LOOP\nXSCT 49N 93W 26N 97W\nDUMP TEMP F24 C005\nENDL\n");
    ASSERT_EQ(r.exit_code, 0) << r.stderr_text;
    const std::vector<Dump> d = parse_dumps(home.lines("GRIDS.OUT"));
    ASSERT_EQ(d.size(), 3u) << home.read("M.OUT");
    const Dump& t = d[0];
    ASSERT_EQ(t.param, "TEMP");
    ASSERT_EQ(t.ny, 19);
    EXPECT_EQ(t.lv1, "1000");
    EXPECT_EQ(t.lv2, " 100");
    ASSERT_EQ(d[1].param, "ALAT");
    ASSERT_EQ(d[2].param, "ALON");
    ASSERT_EQ(d[1].nx, t.nx);
    ASSERT_EQ(int(t.values.size()), t.nx * t.ny);
    // The ends, moved apart by a hundredth of a degree, and the points
    // evenly between them.
    EXPECT_NEAR(d[1].values.front(), 49.01, 0.01);
    EXPECT_NEAR(d[2].values.front(), 92.99, 0.01);
    EXPECT_NEAR(d[1].values.back(), 25.99, 0.01);
    EXPECT_NEAR(d[2].values.back(), 97.01, 0.01);

    const long levels[] = {1000, 950, 900, 850, 800, 750, 700, 650, 600, 550,
                           500,  450, 400, 350, 300, 250, 200, 150, 100};
    Field t1000;
    ASSERT_TRUE(read_field("t", 1000, t1000));
    double worst = 0;
    for (int k = 0; k < t.ny; ++k) {
        Field f;
        ASSERT_TRUE(read_field("t", levels[k], f)) << levels[k];
        for (int p = 0; p < t.nx; ++p) {
            double x = 0, y = 0;
            position_of(t1000, d[1].values[std::size_t(p)], -d[2].values[std::size_t(p)], x, y);
            const double want = cubic(f.v, x, y) - 273.16;
            const double got = t.values[std::size_t(k * t.nx + p)];
            worst = std::max(worst, std::fabs(got - want));
            // The packing step of the temperatures (0.08 K at most on this
            // run) through the cubic weights, and the dump's five digits.
            ASSERT_NEAR(got, want, 0.15) << levels[k] << " hPa, point " << p + 1;
        }
    }
    RecordProperty("worst_difference_K", std::to_string(worst));
}

#endif  // ZLV_HAVE_ECCODES

// The circulation in a section ("VCR" and a digit): the along-line wind
// and the scaled vertical motion, both halves of the section filled.
TEST(CrossSectionRealRun, CirculationFillsBothHalves) {
    REQUIRE_CONVERTER();
    Home home;
    ASSERT_TRUE(convert(home, by_name("ETA.GRD")));
    const RunResult r = run_macro(home, "ETA.GRD", "XV",
                                  "LOOP\nXSTN INL BRO\nDUMP VCR5 WIND F24\nENDL\n");
    ASSERT_EQ(r.exit_code, 0) << r.stderr_text;
    const std::vector<Dump> d = parse_dumps(home.lines("GRIDS.OUT"));
    ASSERT_EQ(d.size(), 4u) << home.read("M.OUT");  // u, v, latitudes, longitudes
    for (int half = 0; half < 2; ++half) {
        const auto& v = d[std::size_t(half)].values;
        const auto valid = std::count_if(v.begin(), v.end(), [](double x) { return std::fabs(x) < 1e20; });
        EXPECT_EQ(valid, std::ptrdiff_t(v.size())) << "half " << half + 1;
        EXPECT_GT(*std::max_element(v.begin(), v.end()), *std::min_element(v.begin(), v.end()));
    }
}

// A long section with all 25 levels of the global run keeps both ends:
// its points and the axis column fit one half of the section grid.
TEST(CrossSectionRealRun, LongSectionKeepsItsLastPoint) {
    REQUIRE_CONVERTER();
    Home home;
    ASSERT_TRUE(convert(home, by_name("GFS.GRD")));
    const RunResult r = run_macro(home, "GFS.GRD", "XL",
                                  "LOOP\nXSTN SNP CYYT & ALVL F72\nDUMP TEMP F72\nENDL\n", "", 120);
    ASSERT_EQ(r.exit_code, 0) << r.stderr_text;
    const std::vector<Dump> d = parse_dumps(home.lines("GRIDS.OUT"));
    ASSERT_EQ(d.size(), 3u) << home.read("M.OUT");
    EXPECT_EQ(d[0].ny, 25);
    EXPECT_EQ(d[0].nx, 37);  // 1000 / 26 values a row: 36 intervals and the axis column
    for (double v : d[0].values) EXPECT_LT(std::fabs(v), 1e20);
    // St. Paul Island 57.15 N 170.22 W to St. John's 47.62 N 52.75 W (the
    // map grids interpolated to the ends, on a grid of 2.5 degrees).
    EXPECT_NEAR(d[1].values.front(), 57.15, 0.05);
    EXPECT_NEAR(d[2].values.front(), 170.22, 0.05);
    EXPECT_NEAR(d[1].values.back(), 47.62, 0.05);
    EXPECT_NEAR(d[2].values.back(), 52.75, 0.05);
}

// A section statement none of whose levels can be evaluated (hour 0 of the
// regional run stores its map fields only) is refused with the reason its
// last level gave, not with the progress line written after each level;
// the statement after it still draws.
TEST(CrossSectionRealRun, AStatementNoLevelOfWhichIsFoundSaysWhy) {
    REQUIRE_CONVERTER();
    Home home;
    ASSERT_TRUE(convert(home, by_name("ETA.GRD")));
    expect_refused_run(
        home, "ETA.GRD", "LOOP\nXSTN INL BRO\nTHTA F00 C004\nBARB WIND F00\nTHTA F24 C004\nSAVS XS24\nENDL\n",
        {.count = 2,
         .refused = {" STATEMENT REFUSED: THTA F00 C004 - ---- THTA  100   0 NOT FOUND - TRY AGAIN",
                     " STATEMENT REFUSED: BARB WIND F00 - ---- UGRD  100   0 NOT FOUND - TRY AGAIN"},
         .kept = {"THTA F24 C004"},
         .pictures = {"XS24"}});
}

}  // namespace
}  // namespace zlv::e2e
