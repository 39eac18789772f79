// CAPE, CIN and the parcel's levels on the converted regional run against
// MetPy's definitions (parcel_profile, lcl, lfc, el, cape_cin), carried out
// independently by make_parcel_reference.py on the same soundings (the
// reference table parcel_reference.txt, 26 columns: warm sector, cold air,
// mountains, and a spread over the rest), and the whole CAPE grid against
// the model's own CAPE field for the pattern.
//
// The known differences and the tolerances they give:
//  - moist adiabat: the saturated adiabat TSA (Stipanuk 1973) runs 0.1 to
//    0.4 K colder by 200 hPa than MetPy's integrated pseudo-adiabat, which
//    lowers the EL by a few hPa and the CAPE by up to about 12 %;
//  - areas: the program sums the buoyant layers between the LFC and the EL
//    (CAPE) and the negative layers below the LFC (CIN) alone, so it is
//    compared with the reference's CAPE+ and CIN-; MetPy's cape_cin nets
//    both signs, which differs where the parcel dips below the environment
//    between its LFC and EL;
//  - LFC: where the parcel is nearly neutral over a deep layer a few tenths
//    of a kelvin move the crossing by tens of hPa;
//  - "none": the program gives CAPE -1 and CIN 1 where MetPy gives 0, and
//    reports CAPE below 1 J/kg as none;
//  - most unstable parcel: the highest wet-bulb potential temperature of
//    the lowest 150 hPa (MetPy: the highest theta-e of the lowest 300 hPa);
//  - mixed layer: the program places its parcel where the sounding reaches
//    the layer's plain mean potential temperature, with the mean relative
//    humidity, while MetPy lifts the pressure-weighted mean potential
//    temperature and mixing ratio from the surface. The reference also
//    lifts the program's kind of parcel (its "MP" rows), which compares the
//    lifting alone, and gives each column's share of the definition;
//  - heights: the boundary layers count 10 m per hPa above the ground,
//    which on the mountains (12 to 13 m per hPa) stretches the layer above
//    the deepest of them and weighs the areas there more;
//  - virtual-temperature correction off on both sides (MetPy's default).
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "tests/e2e/converted_samples.h"
#include "tests/e2e/dump_run.h"
#include "tests/e2e/eccodes_fields.h"
#include "tests/e2e/grid_dump_reader.h"
#include "tests/e2e/run_program.h"

namespace zlv::e2e {
namespace {

#ifdef ZLV_HAVE_ECCODES

struct RefRow {
    int i = 0, j = 0;
    std::string parcel;
    double plcl = 0, tlcl = 0, plfc = 0, pel = 0, cape = 0, cin = 0, cape_pos = 0, cin_neg = 0;
    double pstart = -1, tstart = 0, tdstart = 0;  // the parcel's start (MP rows only)
};

std::vector<RefRow> reference() {
    std::ifstream in(std::string(ZLV_SOURCE_DIR) + "/tests/e2e/parcel_reference.txt");
    std::vector<RefRow> rows;
    std::string line;
    while (std::getline(in, line)) {
        if (line.empty() || line[0] == '#') continue;
        std::istringstream s(line);
        RefRow r;
        s >> r.i >> r.j >> r.parcel >> r.plcl >> r.tlcl >> r.plfc >> r.pel >> r.cape >> r.cin >>
            r.cape_pos >> r.cin_neg;
        if (!s) continue;
        if (r.parcel == "MP") s >> r.pstart >> r.tstart >> r.tdstart;
        rows.push_back(r);
    }
    return rows;
}

constexpr double kMissing = 1e30;

// Starts the run at hour 24, where the regional run has its levels.
void start_at_hour_24(const Home& home) {
    std::string spc = home.read("USER/INITGRID.SPC");
    spc.replace(0, spc.find('\n'), " 500 850 500  24   0  12   0   0");
    home.write("USER/INITGRID.SPC", spc);
}

// The window's first row (0-based) in the file's rows, from a dump of the
// 850 hPa temperature (Celsius) against ecCodes' field: the window may
// leave out the first or the last row.
void window_row0(const Dump& t850c, int& row0) {
    std::vector<double> t850;
    ASSERT_TRUE(eccodes_isobaric("t", 850, t850));
    auto misfit = [&](int first) {
        double w = 0;
        for (int j = 0; j < t850c.ny; ++j)
            for (int i = 0; i < t850c.nx; ++i)
                w = std::max(w, std::fabs(t850c.values[std::size_t(j * t850c.nx + i)] + 273.16 -
                                          t850[std::size_t((j + first) * kEtaNx + i)]));
        return w;
    };
    const int last = kEtaNy - t850c.ny;
    row0 = misfit(0) <= misfit(last) ? 0 : last;
    ASSERT_LT(misfit(row0), 0.2);
}

// The dumps of STATEMENTS (COUNT of them) on the regional run at hour 24,
// after the 850 hPa temperature that finds the window's first row.
void hour_24_dumps(const std::string& statements, std::size_t count, std::vector<Dump>& d,
                   int& row0) {
    Home home;
    ASSERT_TRUE(convert(home, by_name("ETA.GRD")));
    start_at_hour_24(home);
    ASSERT_NO_FATAL_FAILURE(run_dumps(home, "ETA.GRD", "P",
                                      "LOOP\nFULG\nDUMP TEMP 850 F24\n" + statements + "ENDL\n",
                                      count + 1, d));
    ASSERT_NO_FATAL_FAILURE(window_row0(d[0], row0));
}

TEST(ParcelRealE2E, SurfaceAndMostUnstableParcelsAgreeWithMetPysDefinitions) {
    REQUIRE_CONVERTER();
    const std::vector<RefRow> ref = reference();
    ASSERT_GE(ref.size(), 60u);
    Home home;
    ASSERT_TRUE(convert(home, by_name("ETA.GRD")));
    start_at_hour_24(home);
    std::vector<Dump> d;
    ASSERT_NO_FATAL_FAILURE(run_dumps(
        home, "ETA.GRD", "P",
        "LOOP\nFULG\nDUMP TEMP 850 F24\nDUMP CPOS F24\nDUMP CNEG F24\nDUMP PLCL F24\n"
        "DUMP TLCL F24\nDUMP PLFC F24\nDUMP PEQL F24\nDUMP CPOS F24 MUSI\nDUMP BRCH F24\n"
        "ENDL\n",
        9, d));
    int row0 = 0;
    ASSERT_NO_FATAL_FAILURE(window_row0(d[0], row0));
    auto at = [&](int k, const RefRow& rr) {
        return d[std::size_t(k)].values[std::size_t((rr.j - row0) * d[k].nx + rr.i)];
    };
    int columns = 0, lfc_close = 0, with_lfc = 0;
    for (const RefRow& rr : ref) {
        SCOPED_TRACE(rr.parcel + " column " + std::to_string(rr.i) + "," + std::to_string(rr.j));
        if (rr.parcel == "MU") {
            const double cape = std::max(at(7, rr), 0.0);
            // The two searches may pick different levels of a weakly
            // unstable column: 120 J/kg beyond the adiabat's 15 %.
            EXPECT_NEAR(cape, rr.cape_pos, 0.15 * rr.cape_pos + 120.0);
            continue;
        }
        if (rr.parcel != "SB") continue;
        ++columns;
        EXPECT_NEAR(at(3, rr), rr.plcl, 2.5) << "PLCL";
        EXPECT_NEAR(at(4, rr), rr.tlcl, 0.3) << "TLCL";
        const double cape = at(1, rr), cin = at(2, rr), plfc = at(5, rr), peql = at(6, rr);
        EXPECT_NEAR(std::max(cape, 0.0), rr.cape_pos, 0.15 * rr.cape_pos + 25.0) << "CAPE";
        // The CIN is the area below the LFC: where the two LFCs differ
        // (nearly neutral layers, counted below) so do the CINs.
        if (rr.plfc < 0 || std::fabs(plfc - rr.plfc) <= 10.0) {
            EXPECT_NEAR(cin == 1.0 ? 0.0 : cin, rr.cin_neg, 0.15 * std::fabs(rr.cin_neg) + 5.0)
                << "CIN";
        }
        if (rr.plfc < 0) {
            EXPECT_GT(plfc, kMissing) << "no LFC";
            EXPECT_EQ(cape, -1.0);
            continue;
        }
        ++with_lfc;
        ASSERT_LT(plfc, kMissing) << "LFC";
        EXPECT_NEAR(plfc, rr.plfc, 50.0) << "LFC";
        if (std::fabs(plfc - rr.plfc) <= 10.0) ++lfc_close;
        if (rr.pel > 0) {
            EXPECT_NEAR(peql, rr.pel, 10.0) << "EL";
        }
    }
    EXPECT_GE(columns, 20);
    // The grid against the model's own surface CAPE: the same pattern
    // (correlation 0.9 here), the model's larger (its parcel carries the
    // virtual-temperature correction), so where ours has CAPE it has too.
    std::vector<double> model;
    ASSERT_TRUE(eccodes_field("cape", "surface", 0, model));
    double sx = 0, sy = 0, sxx = 0, syy = 0, sxy = 0;
    int ours_only = 0, ours_some = 0;
    const std::size_t n = d[1].values.size();
    for (std::size_t k = 0; k < n; ++k) {
        const double x = std::max(d[1].values[k], 0.0);
        const double y = model[k + std::size_t(row0) * kEtaNx];
        sx += x, sy += y, sxx += x * x, syy += y * y, sxy += x * y;
        if (x > 100.0) {
            ++ours_some;
            if (y <= 100.0) ++ours_only;
        }
    }
    const double cov = sxy - sx * sy / double(n), vx = sxx - sx * sx / double(n),
                 vy = syy - sy * sy / double(n);
    EXPECT_GT(cov / std::sqrt(vx * vy), 0.8);
    EXPECT_LT(ours_only * 20, ours_some);  // under 5 %
    // The bulk Richardson number everywhere (the run stores its terrain
    // with the forecast hour only).
    for (double v : d[8].values) {
        ASSERT_GE(v, 0.0);
        ASSERT_LE(v, 200.1 + 1e-3);
    }
    EXPECT_GE(lfc_close * 10, with_lfc * 8);  // 80 % within 10 hPa
}

// NCL's wrf_cape_3d on the reference's columns (ncl_cape_reference.txt,
// written by make_ncl_cape_reference.py): the lowest level's parcel.
struct NclRow {
    int i = 0, j = 0;
    double cape = 0, cin = 0;
};

std::vector<NclRow> ncl_reference() {
    std::ifstream in(std::string(ZLV_SOURCE_DIR) + "/tests/e2e/ncl_cape_reference.txt");
    std::vector<NclRow> rows;
    std::string line;
    while (std::getline(in, line)) {
        if (line.empty() || line[0] == '#') continue;
        std::istringstream s(line);
        NclRow r;
        if (s >> r.i >> r.j >> r.cape >> r.cin) rows.push_back(r);
    }
    return rows;
}

// VTMP: the parcel is lifted from its real temperature and its virtual
// temperature (its own mixing ratio below the LCL, saturated above) is set
// against the environment's at every level. Checked against the
// reference's SBV and MUV rows (the same correction on MetPy's lifting)
// and NCL's wrf_cape_3d, which uses virtual temperatures on both sides;
// the tolerances are those of the plain comparison above, since the
// correction adds the same share on both sides (the adiabat's 15 % and
// the two most-unstable searches' 120 J/kg, 150 with the correction's
// share of a weak parcel). NCL's CAPE runs 5-10 % below the reference's on
// the strong columns and up to a third on the weak ones (its own table of
// the moist adiabat): the program's may lie no farther from NCL's than the
// reference's does, beyond 20 % + 40 J/kg. Over the grid weak parcels gain
// relatively most (a twentieth of the points by over 60 %).
TEST(ParcelRealE2E, VirtualTemperatureCapeIsTheStandardCorrection) {
    REQUIRE_CONVERTER();
    const std::vector<RefRow> ref = reference();
    const std::vector<NclRow> ncl = ncl_reference();
    ASSERT_GE(ncl.size(), 20u);
    std::vector<Dump> d;
    int row0 = 0;
    // VTMP holds for the rest of the macro, so the plain statements come
    // first.
    ASSERT_NO_FATAL_FAILURE(hour_24_dumps(
        "DUMP CPOS F24 SBSI\nDUMP CPOS F24 MUSI\nDUMP PLCL F24 SBSI\nDUMP CPOS F24 SBSI VTMP\n"
        "DUMP CPOS F24 MUSI VTMP\nDUMP PLCL F24 SBSI VTMP\n",
        6, d, row0));
    auto at = [&](int k, int i, int j) {
        return d[std::size_t(k)].values[std::size_t((j - row0) * d[std::size_t(k)].nx + i)];
    };
    int surface = 0, unstable = 0;
    for (const RefRow& rr : ref) {
        SCOPED_TRACE(rr.parcel + " column " + std::to_string(rr.i) + "," + std::to_string(rr.j));
        if (rr.parcel == "SBV") {
            ++surface;
            EXPECT_NEAR(std::max(at(4, rr.i, rr.j), 0.0), rr.cape_pos, 0.15 * rr.cape_pos + 25.0);
        } else if (rr.parcel == "MUV") {
            ++unstable;
            EXPECT_NEAR(std::max(at(5, rr.i, rr.j), 0.0), rr.cape_pos, 0.15 * rr.cape_pos + 150.0);
        }
    }
    EXPECT_GE(surface, 20);
    EXPECT_GE(unstable, 20);
    for (const NclRow& r : ncl) {
        SCOPED_TRACE("NCL column " + std::to_string(r.i) + "," + std::to_string(r.j));
        const RefRow* sbv = nullptr;
        for (const RefRow& rr : ref)
            if (rr.i == r.i && rr.j == r.j && rr.parcel == "SBV") sbv = &rr;
        ASSERT_NE(sbv, nullptr);
        // No farther from NCL than the reference's own correction, beyond
        // NCL's 20 % + 40 J/kg.
        EXPECT_LE(std::fabs(std::max(at(4, r.i, r.j), 0.0) - r.cape),
                  std::fabs(sbv->cape_pos - r.cape) + 0.2 * r.cape + 40.0);
    }
    // Over the grid: the parcel's LCL is that of its real temperature, and
    // where the plain CAPE is worth the name the corrected one lies a few
    // to about 25 % above it.
    std::vector<double> ratios;
    for (std::size_t k = 0; k < d[1].values.size(); ++k) {
        ASSERT_EQ(d[3].values[k], d[6].values[k]) << "PLCL";
        for (int plain : {1, 2}) {
            const double a = d[std::size_t(plain)].values[k], b = d[std::size_t(plain + 3)].values[k];
            ASSERT_TRUE(std::isfinite(b));
            if (a > 100.0) ratios.push_back(b / a);
        }
    }
    ASSERT_GT(ratios.size(), 500u);
    std::sort(ratios.begin(), ratios.end());
    const double median = ratios[ratios.size() / 2], p05 = ratios[ratios.size() / 20],
                 p95 = ratios[ratios.size() - 1 - ratios.size() / 20];
    EXPECT_GT(p05, 1.0);
    EXPECT_GT(median, 1.03);
    EXPECT_LT(median, 1.25);
    EXPECT_LT(p95, 1.7);
}

// A parcel asked for at a pressure level ("USSI") starts there wherever
// the level lies above the ground, with the boundary layers around it in
// the sounding, and has none where the level is under the ground.
TEST(ParcelRealE2E, ParcelOfAPressureLevelStartsThereWhereTheLevelIsAboveTheGround) {
    REQUIRE_CONVERTER();
    std::vector<Dump> d;
    int row0 = 0;
    ASSERT_NO_FATAL_FAILURE(hour_24_dumps(
        "DUMP PLPL 1000 F24 USSI\nDUMP PLPL 850 F24 USSI\nDUMP CPOS 1000 F24 USSI\n", 3, d,
        row0));
    std::vector<double> sp;
    ASSERT_TRUE(eccodes_field("sp", "surface", 0, sp));
    constexpr double kPacking = 2.0;  // hPa: the surface pressure as the grid file holds it (1.5)
    for (const auto& [k, level] : {std::pair{1, 1000.0}, std::pair{2, 850.0}}) {
        SCOPED_TRACE(level);
        int above = 0, below = 0;
        for (std::size_t m = 0; m < d[std::size_t(k)].values.size(); ++m) {
            const double ground = sp[m + std::size_t(row0) * kEtaNx] / 100.0;
            const double v = d[std::size_t(k)].values[m];
            if (ground > level + kPacking) {
                ++above;
                ASSERT_EQ(v, level) << m;
                const double cape = d[3].values[m];
                if (level == 1000.0) {
                    ASSERT_TRUE(cape == -1.0 || (cape >= 1.0 && cape < 8000.0)) << cape;
                }
            } else if (ground < level - kPacking) {
                ++below;
                ASSERT_GT(v, kMissing) << m;
            }
        }
        EXPECT_GT(above, 1000);
        EXPECT_GT(below, 100);
    }
}

// The mixed-layer parcel's quantities ("MLSI") at hour 24, each dump with
// the window's row 0 in the file's rows.
enum MixedDump { kT850, kPlpl, kTlpl, kDlpl, kPlcl, kTlcl, kCape, kCin, kPlfc, kPeql, kThlc, kMlcl };
constexpr const char* kMixedCodes[] = {"TEMP 850", "PLPL", "TLPL", "DLPL", "PLCL", "TLCL",
                                       "CPOS",     "CNEG", "PLFC", "PEQL", "THLC", "MLCL"};

// Those dumps with the window's first row in the file's rows.
struct MixedLayer {
    std::vector<Dump> d;
    int row0 = 0;
    // Dump K at the column of RR.
    double at(int k, const RefRow& rr) const {
        return d[std::size_t(k)].values[std::size_t((rr.j - row0) * d[std::size_t(k)].nx + rr.i)];
    }
};

void mixed_layer_dumps(MixedLayer& ml) {
    auto& [d, row0] = ml;
    Home home;
    ASSERT_TRUE(convert(home, by_name("ETA.GRD")));
    start_at_hour_24(home);
    std::string macro = "LOOP\nFULG\nDUMP TEMP 850 F24\n";
    for (std::size_t k = 1; k < std::size(kMixedCodes); ++k)
        macro += std::string("DUMP ") + kMixedCodes[k] + " F24 MLSI\n";
    ASSERT_NO_FATAL_FAILURE(
        run_dumps(home, "ETA.GRD", "P", macro + "ENDL\n", std::size(kMixedCodes), d));
    ASSERT_NO_FATAL_FAILURE(window_row0(d[0], row0));
}

// MetPy's constants and formulas for the conserved quantities of a
// parcel at its LCL: potential temperature (K) and mixing ratio (g/kg).
double theta_at(double p, double tc) {
    return (tc + 273.15) * std::pow(1000.0 / p, 287.04749 / 1004.6662);
}
double mixing_at(double p, double tc) {
    const double e = 6.112 * std::exp(17.67 * tc / (tc + 243.5));
    return 1000.0 * 0.6219569 * e / (p - e);
}

const RefRow* row_of(const std::vector<RefRow>& ref, const RefRow& at, const char* parcel) {
    for (const RefRow& r : ref)
        if (r.i == at.i && r.j == at.j && r.parcel == parcel) return &r;
    return nullptr;
}

// How far the program's mean-layer parcel may lie from the reference's
// lifting of the same parcel, and why.
struct MeanLayerTolerance {
    // The start: the grid file holds the surface pressure to about 1.5 hPa
    // and the temperatures to about 0.1 K of the GRIB values, and in a
    // nearly well-mixed layer that moves the point where the sounding
    // reaches the mean potential temperature by a few hPa.
    double start_p = 3.5, start_t = 0.3;  // hPa, K (temperature and dew point)
    // The conserved quantities at the LCL: Stipanuk's kappa 0.286 and the
    // offset 273.16, and DWPT's dew point of a relative humidity.
    double theta = 0.4, mixing = 0.15;  // K, g/kg
    double plcl = 2.5, tlcl = 0.3;      // hPa, K
    // The moist adiabat (TSA runs colder): 8 %; 50 J/kg for a nearly
    // neutral parcel over a deep layer (the same few tenths of a kelvin
    // over 700 hPa) and, on the mountains, the boundary-layer heights of
    // 10 m per hPa where a hPa is 12 to 13 m there (the areas are
    // g dz (thP - thE)/thE, so a stretched layer counts more).
    double cape_rel = 0.08, cape_abs = 50.0;
    // The same heights on the mountains make the CIN of the layers below
    // the LFC a fifth smaller there; elsewhere 10 %.
    double cin_rel = 0.10, cin_rel_mountains = 0.25, cin_abs = 5.0;
    double mountains = 800.0;  // hPa: a parcel starting above this is on the mountains
    double lfc = 6.0, el = 12.0;  // hPa
    // The surface pressure's 1.5 hPa moves the boundary layers against
    // the pressure levels among them, which differ by up to several kelvin
    // near the ground: where the parcel is nearly neutral over a layer, its
    // LFC moves by tens of hPa. A fifth of the columns may lie that far.
    double lfc_far = 60.0;  // hPa
};
constexpr MeanLayerTolerance kMeanLayer;

double cape_tolerance(double cape) { return kMeanLayer.cape_rel * cape + kMeanLayer.cape_abs; }
double cin_tolerance(double cin, double pstart) {
    const double rel =
        pstart < kMeanLayer.mountains ? kMeanLayer.cin_rel_mountains : kMeanLayer.cin_rel;
    return rel * std::fabs(cin) + kMeanLayer.cin_abs;
}

// The program's mixed-layer parcel is the mean-layer parcel: the plain mean
// of the potential temperature and of the relative humidity of the lowest
// 100 hPa, placed where the sounding reaches that potential temperature.
// The reference lifts that parcel as MetPy's parcel_profile and cape_cin
// would, so what remains is the program's adiabat and areas.
TEST(ParcelRealE2E, MeanLayerParcelAgreesWithMetPysLiftingOfIt) {
    REQUIRE_CONVERTER();
    const std::vector<RefRow> ref = reference();
    MixedLayer m;
    mixed_layer_dumps(m);
    if (HasFatalFailure()) return;
    const auto& tol = kMeanLayer;
    int columns = 0, with_lfc = 0, lfc_close = 0;
    for (const RefRow& rr : ref) {
        if (rr.parcel != "MP") continue;
        SCOPED_TRACE("MP column " + std::to_string(rr.i) + "," + std::to_string(rr.j));
        ++columns;
        EXPECT_NEAR(m.at(kPlpl, rr), rr.pstart, tol.start_p) << "start";
        EXPECT_NEAR(m.at(kTlpl, rr), rr.tstart, tol.start_t) << "start T";
        EXPECT_NEAR(m.at(kDlpl, rr), rr.tdstart, tol.start_t) << "start TD";
        EXPECT_NEAR(m.at(kThlc, rr), theta_at(rr.plcl, rr.tlcl), tol.theta) << "THLC";
        EXPECT_NEAR(m.at(kMlcl, rr), mixing_at(rr.plcl, rr.tlcl), tol.mixing) << "MLCL";
        EXPECT_NEAR(m.at(kPlcl, rr), rr.plcl, tol.plcl) << "PLCL";
        EXPECT_NEAR(m.at(kTlcl, rr), rr.tlcl, tol.tlcl) << "TLCL";
        const double cape = m.at(kCape, rr), cin = m.at(kCin, rr), plfc = m.at(kPlfc, rr),
                     peql = m.at(kPeql, rr);
        if (rr.plfc < 0) {
            EXPECT_GT(plfc, kMissing) << "no LFC";
            EXPECT_EQ(cape, -1.0);
            EXPECT_EQ(cin, 1.0);
            continue;
        }
        ++with_lfc;
        EXPECT_NEAR(std::max(cape, 0.0), rr.cape_pos, cape_tolerance(rr.cape_pos)) << "CAPE";
        ASSERT_LT(plfc, kMissing) << "LFC";
        EXPECT_NEAR(plfc, rr.plfc, tol.lfc_far) << "LFC";
        if (std::fabs(plfc - rr.plfc) > tol.lfc) continue;  // its CIN and EL differ with it
        ++lfc_close;
        EXPECT_NEAR(cin == 1.0 ? 0.0 : cin, rr.cin_neg, cin_tolerance(rr.cin_neg, rr.pstart))
            << "CIN";
        ASSERT_GT(rr.pel, 0.0);
        ASSERT_LT(peql, kMissing) << "EL";
        if (rr.cape < rr.cape_pos - 1.0) {
            // The reference's parcel dips below the environment between
            // its LFC and EL: a buoyant layer aloft by a few tenths of a
            // kelvin is lost on the colder adiabat, and the EL is then the
            // top of a lower one.
            EXPECT_GE(peql, rr.pel - tol.el) << "EL";
            EXPECT_LE(peql, rr.plfc) << "EL";
        } else {
            EXPECT_NEAR(peql, rr.pel, tol.el) << "EL";
        }
    }
    EXPECT_GE(columns, 20);
    EXPECT_GE(with_lfc, 10);
    EXPECT_GE(lfc_close * 5, with_lfc * 4);
}

// Against MetPy's mixed_parcel and mixed_layer_cape_cin: the mean
// potential temperature and mixing ratio of the lowest 100 hPa, weighted by
// pressure, lifted from the surface. The two parcels differ by definition:
//  - potential temperature: the plain mean of the levels of the layer
//    (the surface, the boundary layers and the pressure levels among them,
//    unevenly spaced) counts the surface, which takes the temperature of
//    the lowest boundary layer at the surface pressure (a potential
//    temperature up to 1.5 K below the layer's), and each pressure level
//    with a level's share, where the pressure weighting gives each its
//    depth's: the program's parcel is up to 1.6 K colder and 0.5 K warmer;
//  - moisture: the mean relative humidity given to the parcel at its own
//    temperature is not the mean mixing ratio (relative humidity is not
//    conserved when air is mixed): up to 2.3 g/kg either way here, which
//    moves the LCL by up to 34 hPa and changes the CAPE by up to twice;
//  - start: MetPy replaces the layer's environment by the parcel's own
//    start at the surface, the program starts within the layer, which
//    moves the CIN.
// The reference's mean-layer rows give each column's share of the
// definition, the difference between the two parcels lifted alike; beyond
// it the program keeps the tolerances of its lifting.
TEST(ParcelRealE2E, MixedLayerParcelDiffersFromMetPysByTheParcelsDefinition) {
    REQUIRE_CONVERTER();
    const std::vector<RefRow> ref = reference();
    MixedLayer m;
    mixed_layer_dumps(m);
    if (HasFatalFailure()) return;
    const auto& tol = kMeanLayer;
    constexpr double kThetaBelow = 1.7, kThetaAbove = 0.5;  // K: the weighting, as above
    constexpr double kMixingShare = 0.5;  // g/kg: a share this large shows its sign
    int columns = 0;
    for (const RefRow& ml : ref) {
        if (ml.parcel != "ML") continue;
        SCOPED_TRACE("ML column " + std::to_string(ml.i) + "," + std::to_string(ml.j));
        const RefRow* mp = row_of(ref, ml, "MP");
        ASSERT_NE(mp, nullptr);
        ++columns;
        const double dtheta = m.at(kThlc, ml) - theta_at(ml.plcl, ml.tlcl);
        EXPECT_GE(dtheta, -kThetaBelow) << "THLC";
        EXPECT_LE(dtheta, kThetaAbove) << "THLC";
        const double w_ml = mixing_at(ml.plcl, ml.tlcl);
        const double share_w = mixing_at(mp->plcl, mp->tlcl) - w_ml;
        const double dw = m.at(kMlcl, ml) - w_ml;
        EXPECT_LE(std::fabs(dw), std::fabs(share_w) + tol.mixing) << "MLCL";
        if (std::fabs(share_w) > kMixingShare) {
            EXPECT_GT(dw * share_w, 0.0) << "MLCL";
        }
        EXPECT_LE(std::fabs(m.at(kPlcl, ml) - ml.plcl), std::fabs(mp->plcl - ml.plcl) + tol.plcl)
            << "PLCL";
        EXPECT_LE(std::fabs(m.at(kTlcl, ml) - ml.tlcl), std::fabs(mp->tlcl - ml.tlcl) + tol.tlcl)
            << "TLCL";
        const double cape = m.at(kCape, ml), cin = m.at(kCin, ml), plfc = m.at(kPlfc, ml),
                     peql = m.at(kPeql, ml);
        // Where one of the two parcels finds no free convection the
        // program's parcel follows its own kind (the reference's MP row).
        if (ml.plfc < 0 || mp->plfc < 0) {
            if (mp->plfc < 0) {
                EXPECT_GT(plfc, kMissing) << "no LFC";
                EXPECT_EQ(cape, -1.0);
            }
            continue;
        }
        EXPECT_LE(std::fabs(std::max(cape, 0.0) - ml.cape_pos),
                  std::fabs(mp->cape_pos - ml.cape_pos) + cape_tolerance(mp->cape_pos))
            << "CAPE";
        EXPECT_LE(std::fabs((cin == 1.0 ? 0.0 : cin) - ml.cin_neg),
                  std::fabs(mp->cin_neg - ml.cin_neg) + cin_tolerance(mp->cin_neg, mp->pstart))
            << "CIN";
        ASSERT_LT(plfc, kMissing) << "LFC";
        EXPECT_LE(std::fabs(plfc - ml.plfc), std::fabs(mp->plfc - ml.plfc) + tol.lfc_far) << "LFC";
        ASSERT_LT(peql, kMissing) << "EL";
        if (mp->cape >= mp->cape_pos - 1.0) {
            EXPECT_LE(std::fabs(peql - ml.pel), std::fabs(mp->pel - ml.pel) + tol.el) << "EL";
        }
    }
    EXPECT_GE(columns, 20);
}

#endif  // ZLV_HAVE_ECCODES

// Every parcel code of the stability request on a window of the regional
// run: a grid for each, its values in the code's range or missing, and no
// per-point lines in the run log. The run starts at the shipped hour 0,
// whose level list holds the surface only: the soundings are assembled from
// the levels of the request's hour.
TEST(ParcelRealE2E, EveryParcelCodeGivesItsGrid) {
    REQUIRE_CONVERTER();
    Home home;
    ASSERT_TRUE(convert(home, by_name("ETA.GRD")));
    struct Code {
        const char* code;
        double lo, hi;  // range of a value that is not missing
    };
    const Code codes[] = {
        {"CPOS", -1, 8000},  {"CNEG", -2000, 1}, {"PLPL", 300, 1100}, {"TLPL", -80, 50},
        {"DLPL", -90, 50},   {"HLPL", -500, 5000}, {"THLP", 200, 400}, {"TELP", 200, 420},
        {"PLCL", 300, 1100}, {"HLCL", 0, 6000},  {"TLCL", -80, 50},   {"DLCL", -80, 50},
        {"MLCL", 0, 40},     {"THLC", 200, 400}, {"TELC", 200, 420},  {"PCCL", 100, 1100},
        {"TCCL", -90, 50},   {"HCCL", -500, 18000}, {"THCC", 200, 450}, {"TECC", 200, 450},
        {"PLFC", 100, 1100}, {"TLFC", -90, 50},  {"DLFC", -110, 50},  {"HLFC", -500, 18000},
        {"THLF", 200, 450},  {"TELF", 200, 450}, {"PEQL", 50, 1100},  {"TEQL", -100, 50},
        {"DEQL", -120, 50},  {"HEQL", -500, 20000}, {"MPCL", -500, 25000}, {"BRCH", 0, 200.1},
    };
    std::string macro = "LOOP\nAREA 35 95 4\n";
    for (const Code& c : codes) macro += std::string("DUMP ") + c.code + " F24\n";
    std::vector<Dump> d;
    ASSERT_NO_FATAL_FAILURE(
        run_dumps(home, "ETA.GRD", "A", macro + "ENDL\n", std::size(codes), d));
    for (std::size_t k = 0; k < d.size(); ++k) {
        SCOPED_TRACE(codes[k].code);
        EXPECT_EQ(d[k].param, codes[k].code);
        ASSERT_GT(d[k].values.size(), 50u);
        int present = 0;
        for (double v : d[k].values) {
            ASSERT_TRUE(std::isfinite(v));
            if (v > 1e30) continue;
            ++present;
            ASSERT_GE(v, codes[k].lo);
            ASSERT_LE(v, codes[k].hi);
        }
        EXPECT_GT(present, 0);
    }
    const std::string log = home.read("M.OUT");
    EXPECT_EQ(log.find("NEGAREA:"), std::string::npos);
    EXPECT_EQ(log.find("NOT BUILT YET"), std::string::npos);
}

// Hour 0 of the converted regional run stores its map fields only: no
// level holds a temperature, a humidity or a wind. Every word built on the
// sounding is refused there, wherever it stands in the macro, with the
// word's own "NOT FOUND" line, instead of a map of "no CAPE" or of nothing
// that the run reports as done; the same words at hour 24 still draw.
TEST(ParcelRealE2E, WordsOfTheSoundingAtAnHourWithoutOneAreRefused) {
    REQUIRE_CONVERTER();
    Home home;
    ASSERT_TRUE(convert(home, by_name("ETA.GRD")));
    const char* macro =
        "LOOP\nCPOS MUSI C500 F00\nHLCL C100 F00\nCPOS MUSI C500 F24\nSAVS CAPE\n"
        "TCSH 850 500 F00\nSRHR F00\nTCSH 850 500 F24\nSAVS SHER\nBRCH C010 F00\nENDL\n";
    expect_refused_run(
        home, "ETA.GRD", macro,
        {.count = 5,
         .refused = {" STATEMENT REFUSED: CPOS MUSI C500 F00 - ---- CPOS  500   0 NOT FOUND - TRY AGAIN",
                     " STATEMENT REFUSED: HLCL C100 F00 - ---- HLCL  500   0 NOT FOUND - TRY AGAIN",
                     " STATEMENT REFUSED: TCSH 850 500 F00 - ---- TCSH  850   0 NOT FOUND - TRY AGAIN",
                     " STATEMENT REFUSED: SRHR F00 - ---- SRHR ",
                     " STATEMENT REFUSED: BRCH C010 F00 - ---- BRCH ",
                     "GETPARCEL: NO SOUNDING AT HOUR   0"},
         .kept = {"CPOS MUSI C500 F24", "TCSH 850 500 F24"},
         .pictures = {"CAPE", "SHER"}});
}

}  // namespace
}  // namespace zlv::e2e
