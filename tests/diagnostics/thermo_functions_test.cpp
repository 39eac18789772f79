// THETAK, TEMPK: Poisson's equation and its inverse with kappa 0.2857143,
// the Celsius rule (below 120 add 273.16) and the kept power factor.
// YGDIST: the y grid length of the active geometry.
//
// Expected values are T (1000/p)^0.2857143 (or T (0.001 p)^0.2857143)
// evaluated in double precision; tolerances allow for single precision.
#include "diagnostics/thermo_functions.h"

#include <gtest/gtest.h>

#include <cmath>

#include "common/blocks_grid.h"
#include "common/constants.h"

namespace zlv {
namespace {

struct Row {
    float t, p;
    double expect;  // compared as the nearest float
    double tol;
    const char* why;
};

TEST(Thetak, PoissonEquationWithTheCelsiusRule) {
    const Row rows[] = {
        {288.15f, 1000, 288.15, 0, "at 1000 hPa theta equals T exactly"},
        {273.15f, 500, 332.973583, 2e-3, "2^kappa = 1.219014"},
        {250, 300, 352.641925, 2e-3, "upper troposphere"},
        {288.15f, 100, 556.330569, 2e-3, "stratosphere, factor 1.93"},
        {300, 1050, 295.846999, 2e-3, "pressure above p0 lowers theta"},
        {293.16f, 850, 307.093579, 2e-3, "kelvin input"},
        {20, 850, 307.093579, 2e-3, "20 C is 293.16 K: same as the row above"},
        {-40, 300, 328.887965, 2e-3, "negative Celsius"},
        {119.9f, 1000, 393.06, 2e-3, "just below 120: Celsius, + 273.16"},
        {120, 1000, 120, 0, "120 itself is kelvin"},
    };
    for (const Row& r : rows) EXPECT_NEAR(THETAK(r.t, r.p), float(r.expect), r.tol) << r.why;
}

TEST(Tempk, InversePoissonEquationWithTheCelsiusRule) {
    const Row rows[] = {
        {300, 1000, 300, 0, "at 1000 hPa T equals theta exactly"},
        {300, 500, 246.100604, 2e-3, "0.5^kappa = 0.820335"},
        {330, 250, 222.073527, 2e-3, "upper troposphere"},
        {303.16f, 700, 273.787864, 2e-3, "kelvin input"},
        {30, 700, 273.787864, 2e-3, "30 C is 303.16 K: same as the row above"},
        {0, 1000, 273.16, 0, "0 C converts with 273.16, not 273.15"},
        {300, 0, 0, 0, "zero pressure: factor 0"},
    };
    for (const Row& r : rows) EXPECT_NEAR(TEMPK(r.t, r.p), float(r.expect), r.tol) << r.why;
}

TEST(ThetakTempk, RoundTripReturnsTheTemperature) {
    // Every value on the way stays at or above 120 K, so none is read as
    // Celsius (TEMPK(270, 100) = 139.9 K is the lowest).
    const float temps[] = {250, 288.15f, 320};
    const float pressures[] = {100, 300, 500, 850, 1000, 1050};
    for (float p : pressures) {
        for (float t : temps) {
            // A few single-precision ulps of a 300 K value (3E-5 each).
            EXPECT_NEAR(TEMPK(THETAK(t, p), p), t, 2e-4f) << t << " K at " << p << " hPa";
            const float theta = t + 20;
            EXPECT_NEAR(THETAK(TEMPK(theta, p), p), theta, 2e-4f) << theta << " K at " << p;
        }
    }
    // Celsius in, kelvin out: the round trip lands on T + 273.16.
    EXPECT_NEAR(TEMPK(THETAK(15, 700), 700), 288.16f, 2e-4f);
    // A temperature below 120 K does not survive the trip: THETAK reads it
    // as Celsius. 210 K at 10 hPa is 56.34 K; back to theta that is
    // (56.34 + 273.16) (1000/10)^kappa = 1228.2 K, not 210 K.
    const float cold = TEMPK(210, 10);
    EXPECT_NEAR(cold, 56.3366f, 2e-3f);
    EXPECT_NEAR(THETAK(cold, 10), 1228.23f, 0.02f);
}

TEST(ThetakTempk, KeptFactorFollowsThePressure) {
    // Alternating pressures, and the two functions interleaved, must give
    // the same values as isolated calls: a stale factor would show here.
    struct Call {
        bool theta;  // THETAK, else TEMPK
        float t, p;
        double expect;
    };
    const Call calls[] = {
        {true, 273.15f, 500, 332.973583},  {true, 273.15f, 500, 332.973583},
        {false, 300, 500, 246.100604},     {true, 293.16f, 850, 307.093579},
        {true, 273.15f, 500, 332.973583},  {false, 300, 1000, 300},
        {false, 330, 250, 222.073527},     {true, 250, 300, 352.641925},
        {false, 300, 500, 246.100604},     {true, 288.15f, 1000, 288.15},
        {true, 9999999.0f, 9999999.0f, 9999999.0 * std::pow(1000.0 / 9999999.0, 0.2857143)},
    };
    for (const Call& c : calls) {
        const float got = c.theta ? THETAK(c.t, c.p) : TEMPK(c.t, c.p);
        EXPECT_NEAR(got, c.expect, 2e-6 * c.expect) << (c.theta ? "THETAK " : "TEMPK ") << c.t
                                                   << " at " << c.p;
    }
}

TEST(ThetakTempk, MissingTemperatureStaysMissing) {
    // Callers screen at 1E30; a missing temperature that slips through must
    // still read as missing and stay finite over the whole pressure range.
    const float pressures[] = {1, 10, 100, 500, 1000, 1100};
    for (float p : pressures) {
        const float th = THETAK(kMissingField, p);
        const float tk = TEMPK(kMissingField, p);
        EXPECT_GT(th, kMissingFieldTest) << p;
        EXPECT_GT(tk, kMissingFieldTest) << p;
        EXPECT_TRUE(std::isfinite(th)) << p;
        EXPECT_TRUE(std::isfinite(tk)) << p;
    }
    EXPECT_EQ(THETAK(kMissingField, 1000), kMissingField);
    EXPECT_EQ(TEMPK(kMissingField, 1000), kMissingField);
}

TEST(Ygdist, ReturnsTheActiveGridLength) {
    const float saved = GRDGEO.DXM;
    const float lengths[] = {0.0f, 111'195.0f, 55'597.5f};  // not set; 1 and 0.5 degree
    for (float dxm : lengths) {
        GRDGEO.DXM = dxm;
        EXPECT_EQ(YGDIST(), dxm);
    }
    GRDGEO.DXM = saved;
}

}  // namespace
}  // namespace zlv
