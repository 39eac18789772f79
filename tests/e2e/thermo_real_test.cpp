// Derived temperature fields on the converted regional run against values
// computed here from ecCodes' temperature and relative humidity of the same
// GRIB messages: the potential temperature (Poisson, kappa 0.2857143) and
// the dew point from temperature and humidity by the program's common
// formula (the inverse of es = exp(26.66082 - 0.009137902 T - 6106.396 / T)).
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "tests/e2e/converted_samples.h"
#include "tests/e2e/eccodes_fields.h"
#include "tests/e2e/grid_dump_reader.h"
#include "tests/e2e/run_program.h"

namespace zlv::e2e {
namespace {

#ifdef ZLV_HAVE_ECCODES

double dewpoint_k(double t, double rh) {
    rh = std::clamp(rh, 1.0, 100.0);
    const double c = 0.009137902 * t + 6106.396 / t - std::log(rh / 100.0);
    return (c - std::sqrt(c * c - 223.1986)) * 54.71715;
}

// The largest difference between a dump and a reference of the whole grid,
// in units of the point's tolerance (1 is at the limit); the dump's rows
// are a window of the grid's, first row ROW0 (0-based).
double worst(const Dump& d, const std::vector<double>& want, const std::vector<double>& tol,
             int row0) {
    double w = 0;
    for (int j = 0; j < d.ny; ++j)
        for (int i = 0; i < d.nx; ++i) {
            const std::size_t g = std::size_t(j + row0) * kEtaNx + std::size_t(i);
            const double got = d.values[std::size_t(j) * std::size_t(d.nx) + std::size_t(i)];
            w = std::max(w, std::fabs(got - want[g]) / tol[g]);
        }
    return w;
}

TEST(ThermoRealE2E, PotentialTemperatureAndDewPointFollowTheStoredFields) {
    REQUIRE_CONVERTER();
    Home home;
    ASSERT_TRUE(convert(home, by_name("ETA.GRD")));
    home.write("MACROS/T.CMD",
               "LOOP\nFULG\nDUMP THTA 850 F24\nDUMP DWPT 850 F24\nDUMP THTA 500 F24\n"
               "DUMP DWPT 500 F24\nENDL\n");
    RunResult r = run_program(home, {"ETA.GRD", "T"}, "");
    ASSERT_EQ(r.exit_code, 0) << r.stderr_text;
    const auto d = parse_dumps(home.lines("GRIDS.OUT"));
    ASSERT_EQ(d.size(), 4u) << home.read("M.OUT");
    for (int k = 0; k < 2; ++k) {
        const long p = k == 0 ? 850 : 500;
        SCOPED_TRACE(p);
        std::vector<double> t, rh;
        ASSERT_TRUE(eccodes_isobaric("t", p, t) && eccodes_isobaric("r", p, rh));
        // Tolerances: the packing of the file's temperatures (a few
        // hundredths) and the dump's five digits for the potential
        // temperature; for the dew point also the packing of the humidity
        // (within 0.5 %), which at low humidity moves the dew point by
        // several tenths.
        std::vector<double> theta(t.size()), td(t.size()), tol_th(t.size()), tol_td(t.size());
        for (std::size_t i = 0; i < t.size(); ++i) {
            theta[i] = t[i] * std::pow(1000.0 / double(p), 0.2857143);
            td[i] = dewpoint_k(t[i], rh[i]) - 273.16;  // the fetch gives Celsius
            tol_th[i] = 0.15;
            tol_td[i] = 0.15 + 0.5 * std::fabs(dewpoint_k(t[i], rh[i] + 0.5) -
                                               dewpoint_k(t[i], std::max(rh[i] - 0.5, 1.0)));
        }
        const Dump &th = d[std::size_t(2 * k)], &dp = d[std::size_t(2 * k + 1)];
        ASSERT_EQ(th.nx, kEtaNx);
        ASSERT_GE(th.ny, kEtaNy - 1);
        // The window may leave out the first or the last row.
        const int last = kEtaNy - th.ny;
        const int row0 = worst(th, theta, tol_th, 0) <= worst(th, theta, tol_th, last) ? 0 : last;
        EXPECT_LT(worst(th, theta, tol_th, row0), 1.0);
        EXPECT_LT(worst(dp, td, tol_td, row0), 1.0);
    }
}

// Equivalent potential temperature (Bolton 1980, eq. 43, with his
// saturation vapour pressure eq. 10 and condensation temperature eq. 15)
// and mixing ratio at 850 hPa, formed here from ecCodes' temperature and
// the dew point of its humidity. The program's forms differ by their
// vapour-pressure fits: within 0.6 K and 5 %, plus what the packing of the
// humidity moves.
TEST(ThermoRealE2E, EquivalentPotentialTemperatureAndMixingRatioAt850) {
    REQUIRE_CONVERTER();
    Home home;
    ASSERT_TRUE(convert(home, by_name("ETA.GRD")));
    home.write("MACROS/E.CMD", "LOOP\nFULG\nDUMP THTE 850 F24\nDUMP MIXR 850 F24\nDUMP VTOT F24\nENDL\n");
    RunResult r = run_program(home, {"ETA.GRD", "E"}, "");
    ASSERT_EQ(r.exit_code, 0) << r.stderr_text;
    const auto d = parse_dumps(home.lines("GRIDS.OUT"));
    ASSERT_EQ(d.size(), 3u) << home.read("M.OUT");
    std::vector<double> t, rh, t5;
    ASSERT_TRUE(eccodes_isobaric("t", 850, t) && eccodes_isobaric("r", 850, rh) &&
                eccodes_isobaric("t", 500, t5));
    auto bolton = [](double tk, double rhp, double& w) {
        const double td = dewpoint_k(tk, rhp) - 273.15;
        const double e = 6.112 * std::exp(17.67 * td / (td + 243.5));
        w = 0.622 * e / (850.0 - e);  // kg/kg
        const double wg = 1000.0 * w, tdk = td + 273.15;
        const double tl = 1.0 / (1.0 / (tdk - 56.0) + std::log(tk / tdk) / 800.0) + 56.0;
        return tk * std::pow(1000.0 / 850.0, 0.2854 * (1.0 - 0.00028 * wg)) *
               std::exp((3.376 / tl - 0.00254) * wg * (1.0 + 0.00081 * wg));
    };
    const std::size_t n = t.size();
    std::vector<double> the(n), w(n), tol_the(n), tol_w(n), vt(n), tol_v(n, 0.15);
    for (std::size_t i = 0; i < n; ++i) {
        double w_hi = 0, w_lo = 0;
        the[i] = bolton(t[i], rh[i], w[i]);
        const double hi = bolton(t[i], rh[i] + 0.5, w_hi), lo = bolton(t[i], std::max(rh[i] - 0.5, 1.0), w_lo);
        tol_the[i] = 0.6 + 0.5 * std::fabs(hi - lo);
        tol_w[i] = 0.05 * w[i] + 2e-5 + 0.5 * std::fabs(w_hi - w_lo);
        vt[i] = t[i] - t5[i];
    }
    // The window's first row, found from the plain temperature difference.
    const int last = kEtaNy - d[2].ny;
    const int row0 = worst(d[2], vt, tol_v, 0) <= worst(d[2], vt, tol_v, last) ? 0 : last;
    EXPECT_LT(worst(d[0], the, tol_the, row0), 1.0) << "THTE";
    EXPECT_LT(worst(d[1], w, tol_w, row0), 1.0) << "MIXR";
}

// The classic indices of fixed levels against the same indices formed here
// from ecCodes' temperatures and the dew points of their humidities: K,
// Total, Vertical and Cross Totals (George 1960, Miller 1972).
TEST(ThermoRealE2E, FixedLevelIndicesFollowTheirDefinitions) {
    REQUIRE_CONVERTER();
    Home home;
    ASSERT_TRUE(convert(home, by_name("ETA.GRD")));
    home.write("MACROS/I.CMD",
               "LOOP\nFULG\nDUMP KINX F24\nDUMP TOTL F24\nDUMP VTOT F24\nDUMP CTOT F24\nENDL\n");
    RunResult r = run_program(home, {"ETA.GRD", "I"}, "");
    ASSERT_EQ(r.exit_code, 0) << r.stderr_text;
    const auto d = parse_dumps(home.lines("GRIDS.OUT"));
    ASSERT_EQ(d.size(), 4u) << home.read("M.OUT");
    std::vector<double> t8, t7, t5, r8, r7;
    ASSERT_TRUE(eccodes_isobaric("t", 850, t8) && eccodes_isobaric("t", 700, t7) &&
                eccodes_isobaric("t", 500, t5) && eccodes_isobaric("r", 850, r8) &&
                eccodes_isobaric("r", 700, r7));
    const std::size_t n = t8.size();
    std::vector<double> k(n), tt(n), vt(n), ct(n), tol_k(n), tol_t(n), tol_v(n, 0.15);
    auto td = [](double t, double rh) { return dewpoint_k(t, rh); };
    auto spread = [&](double t, double rh) {
        return 0.5 * std::fabs(td(t, rh + 0.5) - td(t, std::max(rh - 0.5, 1.0)));
    };
    for (std::size_t i = 0; i < n; ++i) {
        const double d8 = td(t8[i], r8[i]), d7 = td(t7[i], r7[i]);
        k[i] = (t8[i] - t5[i]) + (d8 - 273.16) - (t7[i] - d7);  // TD850 in Celsius
        tt[i] = (d8 - t5[i]) + (t8[i] - t5[i]);
        vt[i] = t8[i] - t5[i];
        ct[i] = d8 - t5[i];
        // Packing of the temperatures and the dump's digits, and of the
        // humidities through their dew points.
        tol_t[i] = 0.2 + spread(t8[i], r8[i]);
        tol_k[i] = tol_t[i] + spread(t7[i], r7[i]);
    }
    const int last = kEtaNy - d[2].ny;
    const int row0 = worst(d[2], vt, tol_v, 0) <= worst(d[2], vt, tol_v, last) ? 0 : last;
    EXPECT_LT(worst(d[0], k, tol_k, row0), 1.0) << "KINX";
    EXPECT_LT(worst(d[1], tt, tol_t, row0), 1.0) << "TOTL";
    EXPECT_LT(worst(d[2], vt, tol_v, row0), 1.0) << "VTOT";
    EXPECT_LT(worst(d[3], ct, tol_t, row0), 1.0) << "CTOT";
}

#endif  // ZLV_HAVE_ECCODES

}  // namespace
}  // namespace zlv::e2e
