// End-to-end runs of field fetch and the grid dump: a macro in automatic
// mode fetches fields (plain, layer mean, time difference, Celsius, a
// calculator sum) and dumps them to "GRIDS.OUT"; the dumped values are
// compared with the values the file was written from, within the packing's
// quantisation and the dump's five significant digits.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <map>
#include <string>
#include <vector>

#include "gridwrite/grid_file_writer.h"
#include "gridwrite/map_grid.h"
#include "tests/e2e/grid_dump_reader.h"
#include "tests/e2e/run_program.h"

namespace zlv::e2e {
namespace {

namespace gw = zlv::gridwrite;

constexpr int kNx = 93, kNy = 65;
const std::vector<int> kLevels{1000, 850, 700, 500, 300};
const std::vector<int> kHours{0, 12, 24};

double z0(int p) {
    switch (p) {
        case 1000: return 110;
        case 850: return 1460;
        case 700: return 3010;
        case 500: return 5570;
        default: return 9160;
    }
}

// The stored fields as functions of the grid point (i, j from 1), level and
// hour; the wave term keeps the row increments from being constant, so the
// packing has a real quantisation error.
double hght(int i, int j, int p, int h) {
    return z0(p) + 4.0 * i - 3.0 * j + 0.5 * h + 25.0 * std::sin(0.21 * i + 0.01 * p) * std::cos(0.13 * j);
}
double temp_k(int i, int j, int p, int h) {
    return 300.0 - 0.07 * (1000 - p) + 0.1 * i - 0.05 * j + 0.2 * h + 2.0 * std::cos(0.17 * i - 0.11 * j);
}

std::string key(const char* parm, int p, int h) { return std::string(parm) + "/" + std::to_string(p) + "/" + std::to_string(h); }

// Writes the known file: the map fields of NCEP grid 211 and HGHT, TEMP for
// every level and hour. Returns the packing error of each weather field.
std::map<std::string, double> write_known_file(const fs::path& path) {
    const gw::GridDef g = gw::ncep_grid_211();
    gw::FileDesc d = gw::file_for_grid(g, "211E");
    const gw::MapFields map = gw::map_fields(g);
    auto add = [&](const char* parm, gw::Code4 level, int hour, std::vector<float> v) {
        gw::Field f;
        f.parm = gw::code4(parm);
        f.level = level;
        f.hour = static_cast<int16_t>(hour);
        f.values = std::move(v);
        d.fields.push_back(std::move(f));
    };
    const gw::Code4 sfc = gw::code4(" SFC");
    add("ALON", sfc, 0, map.alon);
    add("ALAT", sfc, 0, map.alat);
    add("FFFF", sfc, 0, map.ffff);
    add("DMAP", sfc, 0, map.dmap);
    add("EDIR", sfc, 0, map.edir);
    for (int h : kHours)
        for (int p : kLevels) {
            std::vector<float> z(std::size_t(kNx) * kNy), t(z.size());
            for (int j = 1; j <= kNy; ++j)
                for (int i = 1; i <= kNx; ++i) {
                    z[std::size_t(j - 1) * kNx + std::size_t(i - 1)] = float(hght(i, j, p, h));
                    t[std::size_t(j - 1) * kNx + std::size_t(i - 1)] = float(temp_k(i, j, p, h));
                }
            add("HGHT", gw::level_code(p), h, std::move(z));
            add("TEMP", gw::level_code(p), h, std::move(t));
        }
    const gw::WriteResult r = gw::write_grid_file(path.string(), d);
    std::map<std::string, double> err;
    if (!r.ok) return err;
    for (const auto& f : r.fields) {
        const std::string parm = gw::code_text(f.parm);
        if (parm != "HGHT" && parm != "TEMP") continue;
        err[key(parm.c_str(), std::atoi(gw::code_text(f.level).c_str()), f.hour)] = f.pack.max_error;
    }
    return err;
}

// The stride that maps a dump of NX x NY points back to the whole grid
// (the read window is the whole grid, thinned to at most 5000 points); 0
// when no stride fits.
int stride_of(const Dump& d) {
    for (int s = 1; s < 20; ++s)
        if ((kNx - 1) / s + 1 == d.nx && (kNy - 1) / s + 1 == d.ny) return s;
    return 0;
}

// Largest error the dump's five significant digits add to x.
double print_error(double x) { return 5.0e-5 * std::fabs(x) + 1.0e-6; }

// Compares every dumped value with expect(i, j) within quant plus the
// printing error; reports the first few mismatches.
template <typename F>
void expect_values(const Dump& d, double quant, F expect) {
    ASSERT_TRUE(d.ended) << d.line2;
    ASSERT_EQ(d.values.size(), std::size_t(d.nx) * std::size_t(d.ny)) << d.line2;
    EXPECT_LE(d.nx * d.ny, 5000);
    const int s = stride_of(d);
    ASSERT_GT(s, 0) << d.nx << " x " << d.ny;
    int bad = 0;
    double worst = 0;
    for (int b = 0; b < d.ny; ++b)
        for (int a = 0; a < d.nx; ++a) {
            const int i = 1 + a * s, j = 1 + b * s;
            const double want = expect(i, j);
            const double got = d.values[std::size_t(b) * std::size_t(d.nx) + std::size_t(a)];
            const double diff = std::fabs(got - want);
            worst = std::max(worst, diff);
            if (diff > quant + print_error(want) + 1e-4 && ++bad <= 5)
                ADD_FAILURE() << d.line2 << ": point (" << i << "," << j << ") dumped " << got
                              << ", written " << want << " (allowed " << quant + print_error(want) << ")";
        }
    EXPECT_EQ(bad, 0) << d.line2 << " worst difference " << worst;
}

TEST(FetchDumpE2E, DumpedFieldsMatchTheWrittenValues) {
    Home home;
    const auto err = write_known_file(home / "GRIDDATA/K.GRD");
    ASSERT_FALSE(err.empty()) << "the writer refused the known file";
    // Words run from the last to the first: settings to the right of a
    // field apply to it, the dump word comes first.
    home.write("MACROS/KD.CMD",
               "LOOP\n"
               "DUMP HGHT 500 F24\n"
               "DUMP HGHT LAVE SLYR 850 500 F24\n"
               "DUMP HGHT TDIF FHRS 12 24 500\n"
               "DUMP TEMP 500 F24\n"
               "DUMP SSUM HGHT 500 HGHT 850 F24\n"
               "DUMP SDVD HGHT 500 HGHT 850 F24\n"
               "ENDL\n");
    RunResult r = run_program(home, {"K.GRD", "KD"}, "");
    ASSERT_EQ(r.exit_code, 0) << r.stderr_text;
    const auto dumps = parse_dumps(home.lines("GRIDS.OUT"));
    ASSERT_EQ(dumps.size(), 6u) << home.read("GRIDS.OUT").substr(0, 2000);

    // Header of the first dump.
    const Dump& z = dumps[0];
    EXPECT_EQ(z.line1, " 211E:LVL= 500:LYR= 850/ 500:FHR= 24 :FHRS=  0/ 12::FIL1=K.GRD                 ");
    EXPECT_EQ(z.line2, " 2024/ 1/15/12--DUMP HGHT  500  F24&");
    EXPECT_EQ(z.line3, " NX,NY,PARAM,LV1,LV2,HR1,HR2=   47   33  HGHT  500        24");
    expect_values(z, err.at("HGHT/500/24"), [](int i, int j) { return hght(i, j, 500, 24); });

    // Layer mean of 850 and 500 hPa: both levels in line 3.
    const Dump& lm = dumps[1];
    EXPECT_EQ(lm.param, "HGHT");
    EXPECT_EQ(lm.lv1 + "/" + lm.lv2, " 850/ 500");
    EXPECT_EQ(lm.hr1, "   24");
    expect_values(lm, 0.5 * (err.at("HGHT/850/24") + err.at("HGHT/500/24")),
                  [](int i, int j) { return 0.5 * (hght(i, j, 850, 24) + hght(i, j, 500, 24)); });

    // Time difference: the second hour minus the first, both hours shown.
    const Dump& td = dumps[2];
    EXPECT_EQ(td.line1.substr(36, 14), " :FHRS= 12/ 24");
    EXPECT_EQ(td.hr1 + td.hr2, "   12   24");
    EXPECT_EQ(td.lv1, " 500");
    expect_values(td, err.at("HGHT/500/24") + err.at("HGHT/500/12"),
                  [](int i, int j) { return hght(i, j, 500, 24) - hght(i, j, 500, 12); });

    // Temperature is fetched in Celsius; the fetch's conversion subtracts
    // 273.16 (the offset of "TMPK" to "TEMP" throughout the program).
    const Dump& tc = dumps[3];
    EXPECT_EQ(tc.param, "TEMP");
    expect_values(tc, err.at("TEMP/500/24") + 1e-5, [](int i, int j) { return temp_k(i, j, 500, 24) - 273.16; });

    // Calculator: the sum of the two grids, PARAM is the calculator word.
    const Dump& sum = dumps[4];
    EXPECT_EQ(sum.param, "SSUM");
    expect_values(sum, err.at("HGHT/850/24") + err.at("HGHT/500/24"),
                  [](int i, int j) { return hght(i, j, 500, 24) + hght(i, j, 850, 24); });

    // The quotient is the top grid (the last fetched, 500 hPa) over the
    // second; its error follows from the relative errors of both (the
    // 850 hPa heights stay above 1000 m, the quotient below 5).
    const Dump& q = dumps[5];
    EXPECT_EQ(q.param, "SDVD");
    const double qerr = (err.at("HGHT/500/24") + 5.0 * err.at("HGHT/850/24")) / 1000.0;
    expect_values(q, qerr, [&](int i, int j) {
        const double a = hght(i, j, 500, 24), b = hght(i, j, 850, 24);
        return a / b;
    });
}

// A calculator word with too few grids leaves no dump and is named in the
// run log; the statements around it still run.
TEST(FetchDumpE2E, CalculatorWithTooFewGridsDumpsNothing) {
    Home home;
    ASSERT_FALSE(write_known_file(home / "GRIDDATA/K.GRD").empty());
    home.write("MACROS/KD.CMD",
               "LOOP\n"
               "DUMP HGHT 500 F24\n"
               "DUMP HGHT 500 F24 SSUM\n"
               "DUMP TEMP 850 F12\n"
               "ENDL\n");
    RunResult r = run_program(home, {"K.GRD", "KD"}, "");
    EXPECT_NE(r.exit_code, -2) << "hung";
    const auto dumps = parse_dumps(home.lines("GRIDS.OUT"));
    ASSERT_EQ(dumps.size(), 2u);
    EXPECT_EQ(dumps[0].param, "HGHT");
    EXPECT_EQ(dumps[1].param, "TEMP");
    const std::string log = home.read("M.OUT");
    EXPECT_NE(log.find(" SSUM: TOO FEW GRIDS ON THE STACK - NEEDS 2, HAS 0"), std::string::npos);
}

// The converted real Lambert run (NCEP grid 211, 93 x 65).
TEST(FetchDumpE2E, ConvertedEtaRunDumpsPlausibleHeights) {
    const fs::path sample = fs::path(ZLV_SOURCE_DIR) / "build/deps/root/usr/share/doc/python-grib-doc/examples/eta.grb";
    const fs::path tool = fs::path(ZLV_TOOLS_DIR) / "zlvgrib2grid";
    if (!fs::exists(sample)) GTEST_SKIP() << "sample missing: " << sample;
    if (!fs::exists(tool)) GTEST_SKIP() << "converter not built";
    Home home;
    ASSERT_TRUE(run_quiet({tool.string(), "--quiet", "--version", "2", "--id", "211E", sample.string(),
                          (home / "GRIDDATA/ETA.GRD").string()}));
    home.write("MACROS/ED.CMD",
               "LOOP\n"
               "DUMP HGHT 500 F24\n"
               "DUMP HGHT 850 F24\n"
               "DUMP HGHT LAVE SLYR 850 500 F24\n"
               "ENDL\n");
    RunResult r = run_program(home, {"ETA.GRD", "ED"}, "");
    ASSERT_EQ(r.exit_code, 0) << r.stderr_text;
    const auto dumps = parse_dumps(home.lines("GRIDS.OUT"));
    ASSERT_EQ(dumps.size(), 3u);
    const Dump& z5 = dumps[0];
    EXPECT_EQ(z5.line1, " 211E:LVL= 500:LYR= 850/ 500:FHR= 24 :FHRS=  0/ 12::FIL1=ETA.GRD               ");
    EXPECT_EQ(z5.line2, " 2004/12/ 8/12--DUMP HGHT  500  F24&");
    EXPECT_EQ(z5.line3, " NX,NY,PARAM,LV1,LV2,HR1,HR2=   47   33  HGHT  500        24");
    for (const Dump& d : dumps) {
        ASSERT_TRUE(d.ended);
        ASSERT_EQ(d.values.size(), std::size_t(d.nx) * std::size_t(d.ny));
    }
    const Dump& z8 = dumps[1];
    const Dump& lm = dumps[2];
    int out_of_range = 0, bad_mean = 0;
    double lo = 1e9, hi = -1e9;
    for (std::size_t k = 0; k < z5.values.size(); ++k) {
        const double a = z5.values[k], b = z8.values[k];
        lo = std::min(lo, a);
        hi = std::max(hi, a);
        if (a < 5000 || a > 6000 || b < 500 || b > 2000) ++out_of_range;
        if (std::fabs(lm.values[k] - 0.5 * (a + b)) > print_error(a) + print_error(b) + print_error(lm.values[k]))
            ++bad_mean;
    }
    EXPECT_EQ(out_of_range, 0) << "500 hPa heights " << lo << " .. " << hi;
    EXPECT_EQ(bad_mean, 0);
    // The field is not flat: a real run spans a few hundred metres.
    EXPECT_GT(hi - lo, 200.0);
}

}  // namespace
}  // namespace zlv::e2e
