// The southern African run (safrica.grib2: polar stereographic centred on
// the south pole, true at 60 S, precipitable water every 3 hours to 72)
// converted and opened by the program: every forecast hour is found, and
// the positions and values the program reads at the corners and inside
// the grid are ecCodes' for the same GRIB points. The program lays southern
// grids out turned half a turn against GRIB's view, so its point (i, j)
// (from 0) is GRIB's point (nx - 1 - i, ny - 1 - j).
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "tests/e2e/converted_samples.h"
#include "tests/e2e/grid_dump_reader.h"
#include "tests/e2e/run_program.h"

#ifdef ZLV_HAVE_ECCODES
#include <eccodes.h>
#endif

namespace zlv::e2e {
namespace {

constexpr int kNx = 210, kNy = 140;

std::vector<std::string> records4(const Home& home, const std::string& rel) {
    const std::string all = home.read(rel);
    std::vector<std::string> out;
    for (std::size_t i = 0; i + 4 <= all.size(); i += 4) out.push_back(all.substr(i, 4));
    return out;
}

TEST(SouthPolarRealE2E, OpenFindsEveryForecastHourAndListsThePrecipitableWater) {
    REQUIRE_CONVERTER();
    Home home;
    ASSERT_TRUE(convert(home, by_name("SAF.GRD")));
    std::string spc = home.read("USER/INITGRID.SPC");
    spc.replace(0, spc.find('\n'), " 500 850 500  24   0  12   0   0");
    home.write("USER/INITGRID.SPC", spc);
    RunResult r = run_program(home, {}, "SAF.GRD\nX\n");
    ASSERT_EQ(r.exit_code, 0) << r.stderr_text;
    auto log = home.lines("M.OUT");
    EXPECT_GT(find_prefix(log, by_name("SAF.GRD").opened), 0);
    const int h = find_prefix(log, " MODEL=255C FROM 2010/03/08/12    LISTING FOR FHR= 24");
    ASSERT_GT(h, 0);
    EXPECT_NE(log[std::size_t(h + 2)].find("PWAT SFC"), std::string::npos) << log[std::size_t(h + 2)];
    std::vector<std::string> hours;
    for (int f = 0; f <= 72; f += 3) {
        char t[8];
        std::snprintf(t, sizeof t, "%3d ", f);
        hours.push_back(t);
    }
    EXPECT_EQ(records4(home, "CURRTIM.DSP"), hours);
    EXPECT_EQ(records4(home, "CURRLEV.DSP"), (std::vector<std::string>{" SFC"}));
}

#ifdef ZLV_HAVE_ECCODES
// Latitudes, longitudes (east) and values of the pwat message at hour
// STEP, in GRIB's scanning order (the sample scans +i, +j, rows first).
struct GribPoints {
    std::vector<double> lat, lon, val;
};
bool eccodes_pwat(long step, GribPoints& g) {
    FILE* f = std::fopen((kSamples + "/safrica.grib2").c_str(), "rb");
    if (!f) return false;
    int err = 0;
    bool found = false;
    while (codes_handle* h = codes_handle_new_from_file(nullptr, f, PRODUCT_GRIB, &err)) {
        char name[64] = {};
        size_t len = sizeof name, n = 0;
        long end = -1, i_neg = 1, j_pos = 0, j_cons = 1;
        codes_get_string(h, "shortName", name, &len);
        codes_get_long(h, "endStep", &end);
        codes_get_long(h, "iScansNegatively", &i_neg);
        codes_get_long(h, "jScansPositively", &j_pos);
        codes_get_long(h, "jPointsAreConsecutive", &j_cons);
        codes_get_size(h, "values", &n);
        if (std::string(name) == "pwat" && end == step && n == std::size_t(kNx) * kNy &&
            i_neg == 0 && j_pos == 1 && j_cons == 0) {
            g.lat.resize(n);
            g.lon.resize(n);
            g.val.resize(n);
            found = codes_grib_get_data(h, g.lat.data(), g.lon.data(), g.val.data()) == 0;
        }
        codes_handle_delete(h);
        if (found) break;
    }
    std::fclose(f);
    return found;
}

TEST(SouthPolarRealE2E, PositionsAndValuesAtCornersAndInsideAreEcCodes) {
    REQUIRE_CONVERTER();
    GribPoints g;
    ASSERT_TRUE(eccodes_pwat(24, g));
    Home home;
    ASSERT_TRUE(convert(home, by_name("SAF.GRD")));
    // An area wider than the grid: the dumps hold every point.
    home.write("MACROS/W.CMD",
               "LOOP\nAREA -26 -28 90\nFULG\nDUMP ALAT\nDUMP ALON\nDUMP PWAT SFC F24\nENDL\n");
    RunResult r = run_program(home, {"SAF.GRD", "W"}, "");
    ASSERT_EQ(r.exit_code, 0) << r.stderr_text;
    const auto d = parse_dumps(home.lines("GRIDS.OUT"));
    ASSERT_EQ(d.size(), 3u) << home.read("M.OUT");
    for (const Dump& x : d) {
        ASSERT_EQ(x.nx, kNx) << x.line3;
        ASSERT_EQ(x.ny, kNy) << x.line3;
        ASSERT_EQ(x.values.size(), std::size_t(kNx) * kNy) << x.line3;
    }
    struct Point {
        int i, j;  // the program's point, from 0
    };
    const Point points[] = {{0, 0},    {kNx - 1, 0}, {0, kNy - 1}, {kNx - 1, kNy - 1},
                            {104, 69}, {30, 100},    {150, 40},    {1, 1}};
    for (const Point& p : points) {
        SCOPED_TRACE(std::to_string(p.i) + "," + std::to_string(p.j));
        const std::size_t at = std::size_t(p.j) * kNx + std::size_t(p.i);
        const std::size_t src = std::size_t(kNy - 1 - p.j) * kNx + std::size_t(kNx - 1 - p.i);
        // The dump's 11 columns keep 4 decimals for these magnitudes; the
        // packing of the map fields is finer than a hundredth of a degree.
        EXPECT_NEAR(d[0].values[at], g.lat[src], 0.01);
        EXPECT_NEAR(std::remainder(-d[1].values[at] - g.lon[src], 360.0), 0.0, 0.01);
        EXPECT_NEAR(d[2].values[at], g.val[src], 0.2);
    }
}
#endif

}  // namespace
}  // namespace zlv::e2e
