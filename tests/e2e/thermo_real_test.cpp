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
#include "tests/e2e/dump_run.h"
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
// The point of the last call's largest difference, for the failure text.
std::string worst_at;

double worst(const Dump& d, const std::vector<double>& want, const std::vector<double>& tol,
             int row0) {
    double w = 0;
    for (int j = 0; j < d.ny; ++j)
        for (int i = 0; i < d.nx; ++i) {
            const std::size_t g = std::size_t(j + row0) * kEtaNx + std::size_t(i);
            const double got = d.values[std::size_t(j) * std::size_t(d.nx) + std::size_t(i)];
            const double r = std::fabs(got - want[g]) / tol[g];
            if (r > w)
                worst_at = "at " + std::to_string(i) + "," + std::to_string(j) + ": " +
                           std::to_string(got) + " against " + std::to_string(want[g]);
            w = std::max(w, r);
        }
    return w;
}

TEST(ThermoRealE2E, PotentialTemperatureAndDewPointFollowTheStoredFields) {
    REQUIRE_CONVERTER();
    Home home;
    ASSERT_TRUE(convert(home, by_name("ETA.GRD")));
    std::vector<Dump> d;
    ASSERT_NO_FATAL_FAILURE(run_dumps(
        home, "ETA.GRD", "T",
        "LOOP\nFULG\nDUMP THTA 850 F24\nDUMP DWPT 850 F24\nDUMP THTA 500 F24\n"
        "DUMP DWPT 500 F24\nENDL\n",
        4, d));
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
    std::vector<Dump> d;
    ASSERT_NO_FATAL_FAILURE(run_dumps(
        home, "ETA.GRD", "E",
        "LOOP\nFULG\nDUMP THTE 850 F24\nDUMP MIXR 850 F24\nDUMP VTOT F24\nENDL\n",
        3, d));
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
    std::vector<Dump> d;
    ASSERT_NO_FATAL_FAILURE(run_dumps(
        home, "ETA.GRD", "I",
        "LOOP\nFULG\nDUMP KINX F24\nDUMP TOTL F24\nDUMP VTOT F24\nDUMP CTOT F24\nENDL\n",
        4, d));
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

// Saturation vapour pressure (hPa) of Bolton (1980) eq. 10, T in kelvin.
double es_bolton(double tk) {
    const double tc = tk - 273.15;
    return 6.112 * std::exp(17.67 * tc / (tc + 243.5));
}

// The isobaric wet-bulb temperature (K): the temperature at which the heat
// the air gives up, cp (T - Tw), evaporates water up to saturation,
// L (ws(Tw) - w), found by bisection.
double wet_bulb_k(double tk, double tdk, double p) {
    const double eps = 0.622, cp = 1005.7, lv = 2.501e6;
    const double w = eps * es_bolton(tdk) / (p - es_bolton(tdk));
    double lo = tdk - 1.0, hi = tk + 0.01;
    for (int i = 0; i < 80; ++i) {
        const double tw = 0.5 * (lo + hi);
        const double ws = eps * es_bolton(tw) / (p - es_bolton(tw));
        (cp * (tk - tw) - lv * (ws - w) > 0 ? lo : hi) = tw;
    }
    return 0.5 * (lo + hi);
}

// Virtual temperature (K) with the mixing ratio of the dew point.
double virtual_k(double tk, double tdk, double p) {
    const double w = 0.622 * es_bolton(tdk) / (p - es_bolton(tdk));
    return tk * (1.0 + w / 0.622) / (1.0 + w);
}

// The window's first row of a dump, found from a reference of the plain
// 850-500 hPa temperature difference dumped alongside.
int window_row0(const Dump& vtot, const std::vector<double>& t8, const std::vector<double>& t5) {
    std::vector<double> vt(t8.size()), tol(t8.size(), 0.15);
    for (std::size_t i = 0; i < t8.size(); ++i) vt[i] = t8[i] - t5[i];
    const int last = kEtaNy - vtot.ny;
    return worst(vtot, vt, tol, 0) <= worst(vtot, vt, tol, last) ? 0 : last;
}

// Virtual temperature and wet-bulb temperature at 850 and 500 hPa against
// their definitions, formed here from ecCodes' temperature and humidity:
// the virtual temperature with the mixing ratio of the dew point, the
// wet-bulb temperature as the isobaric one (heat balance cp dT = L dw). The
// program's wet bulb solves the psychrometric equation with the constant
// 6.355E-4 per kelvin (cp / 0.622 L is 6.46E-4): within 0.15 K here. Both
// also carry the packing of the file's temperatures (within 0.1 K) and what
// the packing of the humidity moves.
TEST(ThermoRealE2E, VirtualAndWetBulbTemperatureFollowTheStoredFields) {
    REQUIRE_CONVERTER();
    Home home;
    ASSERT_TRUE(convert(home, by_name("ETA.GRD")));
    std::vector<Dump> d;
    ASSERT_NO_FATAL_FAILURE(run_dumps(
        home, "ETA.GRD", "V",
        "LOOP\nFULG\nDUMP VTOT F24\nDUMP VTMK 850 F24\nDUMP WBTK 850 F24\n"
        "DUMP VTMK 500 F24\nDUMP WBTK 500 F24\nENDL\n",
        5, d));
    std::vector<double> t8, t5;
    ASSERT_TRUE(eccodes_isobaric("t", 850, t8) && eccodes_isobaric("t", 500, t5));
    const int row0 = window_row0(d[0], t8, t5);
    for (int k = 0; k < 2; ++k) {
        const long p = k == 0 ? 850 : 500;
        SCOPED_TRACE(p);
        std::vector<double> t, rh;
        ASSERT_TRUE(eccodes_isobaric("t", p, t) && eccodes_isobaric("r", p, rh));
        const std::size_t n = t.size();
        std::vector<double> tv(n), tw(n), tol_v(n), tol_w(n);
        for (std::size_t i = 0; i < n; ++i) {
            const double td = dewpoint_k(t[i], rh[i]);
            const double hi = dewpoint_k(t[i], rh[i] + 0.5);
            const double lo = dewpoint_k(t[i], std::max(rh[i] - 0.5, 1.0));
            tv[i] = virtual_k(t[i], td, double(p));
            tw[i] = wet_bulb_k(t[i], td, double(p));
            tol_v[i] = 0.15 + 0.5 * std::fabs(virtual_k(t[i], hi, double(p)) -
                                              virtual_k(t[i], lo, double(p)));
            tol_w[i] = 0.25 + 0.5 * std::fabs(wet_bulb_k(t[i], hi, double(p)) -
                                              wet_bulb_k(t[i], lo, double(p)));
        }
        EXPECT_LT(worst(d[std::size_t(1 + 2 * k)], tv, tol_v, row0), 1.0) << "VTMK";
        EXPECT_LT(worst(d[std::size_t(2 + 2 * k)], tw, tol_w, row0), 1.0) << "WBTK";
    }
}

// Pressure and temperature on the constant-height surfaces of 1500 and
// 3000 m against a linear-in-height interpolation between the bracketing
// pressure levels of ecCodes' heights; missing where the ground is above
// the surface. The run starts at the shipped hour 0, where the file has no
// pressure levels: the levels are those of the request's hour 24.
TEST(ThermoRealE2E, ConstantHeightFieldsInterpolateBetweenPressureLevels) {
    REQUIRE_CONVERTER();
    Home home;
    ASSERT_TRUE(convert(home, by_name("ETA.GRD")));
    std::vector<Dump> d;
    ASSERT_NO_FATAL_FAILURE(run_dumps(
        home, "ETA.GRD", "H",
        "LOOP\nFULG\nDUMP VTOT F24\nDUMP PRES H015 F24\nDUMP TEMP H015 F24\n"
        "DUMP PRES H030 F24\nDUMP TEMP H030 F24\nENDL\n",
        5, d));
    std::vector<long> levels;
    for (long p = 1000; p >= 100; p -= 50) levels.push_back(p);
    std::vector<std::vector<double>> z(levels.size()), t(levels.size());
    for (std::size_t l = 0; l < levels.size(); ++l)
        ASSERT_TRUE(eccodes_isobaric("gh", levels[l], z[l]) &&
                    eccodes_isobaric("t", levels[l], t[l]));
    std::vector<double> ground;
    ASSERT_TRUE(eccodes_field("orog", "surface", 0, ground));
    const int row0 = window_row0(d[0], t[3], t[10]);
    for (int k = 0; k < 2; ++k) {
        const double h = k == 0 ? 1500.0 : 3000.0;
        SCOPED_TRACE(h);
        const Dump &dp = d[std::size_t(1 + 2 * k)], &dt = d[std::size_t(2 + 2 * k)];
        int compared = 0, expected = 0;
        for (int j = 0; j < dp.ny; ++j)
            for (int i = 0; i < dp.nx; ++i) {
                const std::size_t g = std::size_t(j + row0) * kEtaNx + std::size_t(i);
                const std::size_t o = std::size_t(j) * std::size_t(dp.nx) + std::size_t(i);
                double want_p = 1e30, want_t = 1e30, slope_t = 0;
                // A level or the ground within a packing step of the
                // surface may fall on either side of it. The grid file packs
                // increments between neighbours: the rough ground to about
                // 6 m, the smooth heights of pressure levels to a metre.
                bool edge = std::fabs(ground[g] - h) < 15.0;
                for (std::size_t l = 0; l < levels.size(); ++l)
                    edge = edge || std::fabs(z[l][g] - h) < 2.0;
                if (edge) continue;
                if (ground[g] <= h)
                    for (std::size_t l = 0; l + 1 < levels.size(); ++l)
                        if (z[l][g] < h && h < z[l + 1][g]) {
                            const double f = (h - z[l][g]) / (z[l + 1][g] - z[l][g]);
                            want_p = double(levels[l]) + f * double(levels[l + 1] - levels[l]);
                            want_t = t[l][g] + f * (t[l + 1][g] - t[l][g]) - 273.16;
                            slope_t = std::fabs(t[l + 1][g] - t[l][g]);
                            break;
                        }
                const bool got = std::fabs(dp.values[o]) < 1e20;
                if (want_p > 1e20) {
                    EXPECT_FALSE(got) << i << "," << j << " " << dp.values[o];
                    continue;
                }
                ++expected;
                if (!got) continue;  // the ground a packing step from the surface
                ++compared;
                // The packing of the heights (a few tenths of a metre) moves
                // the fraction, that of the temperatures (within 0.1 K) the values; the
                // dump keeps five digits.
                EXPECT_NEAR(dp.values[o], want_p, 0.1) << i << "," << j;
                EXPECT_NEAR(dt.values[o], want_t, 0.12 + 0.01 * slope_t) << i << "," << j;
            }
        EXPECT_GT(compared, expected * 99 / 100);
        EXPECT_GT(expected, 1000);
    }
}

// The condensation temperature (Bolton 1980 eq. 15) and pressure of air
// at (TK, TDK, P1).
double lcl_temperature(double tk, double tdk) {
    return 1.0 / (1.0 / (tdk - 56.0) + std::log(tk / tdk) / 800.0) + 56.0;
}
double lcl_pressure(double tk, double tdk, double p1) {
    return p1 * std::pow(lcl_temperature(tk, tdk) / tk, 1.0 / 0.2857);
}

// A parcel lifted dry to its condensation level and then along the
// pseudo-adiabat integrated in pressure (dT/dp of the saturated parcel,
// Rd 287.04, cp 1005.7, L 2.501E6), in kelvin at P2.
double lifted_k(double tk, double tdk, double p1, double p2) {
    double p = lcl_pressure(tk, tdk, p1);
    double t = lcl_temperature(tk, tdk);
    auto slope = [](double tt, double pp) {
        const double rd = 287.04, cp = 1005.7, lv = 2.501e6, eps = 0.622;
        const double ws = eps * es_bolton(tt) / (pp - es_bolton(tt));
        return (rd * tt + lv * ws) / pp / (cp + lv * lv * ws * eps / (rd * tt * tt));
    };
    if (p <= p2) return tk * std::pow(p2 / p1, 0.2857);  // dry all the way
    const int steps = 400;
    const double dp = (p2 - p) / steps;
    for (int s = 0; s < steps; ++s) {
        const double k1 = slope(t, p), k2 = slope(t + 0.5 * dp * k1, p + 0.5 * dp);
        const double k3 = slope(t + 0.5 * dp * k2, p + 0.5 * dp), k4 = slope(t + dp * k3, p + dp);
        t += dp * (k1 + 2 * k2 + 2 * k3 + k4) / 6;
        p += dp;
    }
    return t;
}

// The lifted indices and SWEAT on the regional run against their
// definitions formed here from ecCodes' fields. The program lifts the
// parcel from its equivalent potential temperature (Bolton eq. 43) along a
// searched saturated adiabat; the integrated pseudo-adiabat here is the
// reference: the two differ by the adiabat's approximation, within 0.6 K at
// 500 hPa over this run (the program's parcel runs up to 0.35 K warm). SWEAT takes the direction of the file's
// (grid-relative) wind components, here as there; points within a degree or
// a knot of one of its switches are left out.
TEST(ThermoRealE2E, LiftedShowalterAndSweatFollowTheirDefinitions) {
    REQUIRE_CONVERTER();
    Home home;
    ASSERT_TRUE(convert(home, by_name("ETA.GRD")));
    std::vector<Dump> d;
    ASSERT_NO_FATAL_FAILURE(run_dumps(
        home, "ETA.GRD", "L",
        "LOOP\nFULG\nDUMP VTOT F24\nDUMP SHOW F24\nDUMP LIFT LAYR 1000 500 F24\n"
        "DUMP SWET F24\nENDL\n",
        4, d));
    std::vector<double> t10, r10, t8, r8, t5, u8, v8, u5, v5, lat;
    ASSERT_TRUE(eccodes_isobaric("t", 1000, t10) && eccodes_isobaric("r", 1000, r10) &&
                eccodes_isobaric("t", 850, t8) && eccodes_isobaric("r", 850, r8) &&
                eccodes_isobaric("t", 500, t5) && eccodes_isobaric("u", 850, u8) &&
                eccodes_isobaric("v", 850, v8) && eccodes_isobaric("u", 500, u5) &&
                eccodes_isobaric("v", 500, v5));
    const int row0 = window_row0(d[0], t8, t5);
    const std::size_t n = t8.size();
    std::vector<double> show(n), lift(n), sweat(n), tol_l(n), tol_s(n);
    double spread_show = 0;
    auto dir = [](double u, double v) {
        double a = std::atan2(-u, -v) * 57.295776;
        if (u == 0 && v == 0) a = 0;
        return a <= 0 ? a + 360 : a;
    };
    for (std::size_t i = 0; i < n; ++i) {
        const double td8 = dewpoint_k(t8[i], r8[i]), td10 = dewpoint_k(t10[i], r10[i]);
        show[i] = t5[i] - lifted_k(t8[i], td8, 850, 500);
        lift[i] = t5[i] - lifted_k(t10[i], td10, 1000, 500);
        // The humidity's packing moves the condensation level.
        const double s8 = std::fabs(lifted_k(t8[i], dewpoint_k(t8[i], r8[i] + 0.5), 850, 500) -
                                    lifted_k(t8[i], dewpoint_k(t8[i], std::max(r8[i] - 0.5, 1.0)), 850, 500));
        const double s10 = std::fabs(lifted_k(t10[i], dewpoint_k(t10[i], r10[i] + 0.5), 1000, 500) -
                                     lifted_k(t10[i], dewpoint_k(t10[i], std::max(r10[i] - 0.5, 1.0)), 1000, 500));
        // The program lifts every parcel along the saturated adiabat of its
        // equivalent potential temperature, also one still below its
        // condensation level at 500 hPa: such parcels (very dry air) are
        // left out.
        const bool parched = lcl_pressure(t8[i], td8, 850) < 520 ||
                             lcl_pressure(t10[i], td10, 1000) < 520;
        tol_l[i] = parched ? 1e9 : 0.6 + 0.5 * std::max(s8, s10);
        spread_show = std::max(spread_show, s8);
        // SWEAT (Miller 1972).
        const double kn = 1.9425;
        const double s850 = std::hypot(u8[i], v8[i]) * kn, s500 = std::hypot(u5[i], v5[i]) * kn;
        const double d850 = dir(u8[i], v8[i]), d500 = dir(u5[i], v5[i]);
        const double t8c = t8[i] - 273.16, td8c = td8 - 273.16, t5c = t5[i] - 273.16;
        const double tt = (td8c - t5c) + (t8c - t5c);
        const double a = tt >= 49 ? 20 * (tt - 49) : 0, b = 12 * std::max(td8c, 0.0);
        const double c = 2 * s850 + s500;
        const bool shear = s850 >= 15 && s500 >= 15 && d850 >= 130 && d850 <= 250 &&
                           d500 >= 210 && d500 <= 310 && d500 > d850;  // all points are north
        sweat[i] = a + b + c + (shear ? 125 * (std::sin((d500 - d850) * 0.017453292) + 0.2) : 0);
        auto near = [](double x, double edge, double by) { return std::fabs(x - edge) < by; };
        const bool edge = near(s850, 15, 1) || near(s500, 15, 1) || near(d850, 130, 1) ||
                          near(d850, 250, 1) || near(d500, 210, 1) || near(d500, 310, 1) ||
                          near(d500, d850, 1);
        // The packing of the temperatures (0.1 K each, 0.3 K in TT), the dew
        // point (0.2 K between the two humidity formulas, plus its
        // humidity's spread) and the winds (0.05 m/s, half a degree),
        // through each term's weight; A's from just below TT 49, where the
        // two sides may fall either way of its switch.
        const double tds = 0.5 * std::fabs(dewpoint_k(t8[i], r8[i] + 0.5) -
                                           dewpoint_k(t8[i], std::max(r8[i] - 0.5, 1.0)));
        tol_s[i] = edge ? 1e9
                        : 1.0 + (tt >= 48.5 ? 20 * (0.3 + tds) : 0) +
                              (td8c > 0 ? 12 * (0.2 + tds) : 0) + (shear ? 2.5 : 0);
    }
    EXPECT_LT(worst(d[1], show, tol_l, row0), 1.0) << "SHOW " << worst_at;
    EXPECT_LT(worst(d[2], lift, tol_l, row0), 1.0) << "LIFT " << worst_at;
    EXPECT_LT(worst(d[3], sweat, tol_s, row0), 1.0) << "SWET " << worst_at;
    // Plausible ranges over the grid.
    for (const Dump* x : {&d[1], &d[2]})
        for (double v : x->values) {
            EXPECT_GT(v, -15.0);
            EXPECT_LT(v, 40.0);
        }
    for (double v : d[3].values) {
        EXPECT_GE(v, 0.0);
        EXPECT_LT(v, 1000.0);
    }
}

#endif  // ZLV_HAVE_ECCODES

}  // namespace
}  // namespace zlv::e2e
