// THETAK, TEMPK: Poisson's equation and its inverse with kappa 0.2857143,
// the Celsius rule (below 120 add 273.16) and the kept power factor.
// TH2PRS, THTA, O, TDA, the unit conversions, POW, VV2CMS: Poisson's
// equation in its other forms, the Fahrenheit and Celsius scales, the
// vertical-motion scale of the level list.
//
// Expected values are T (1000/p)^0.2857143 (or T (0.001 p)^0.2857143)
// evaluated in double precision; tolerances allow for single precision.
#include "diagnostics/thermo_functions.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "common/blocks.h"
#include "common/constants.h"
#include "common/text.h"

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

TEST(DryAdiabats, OtherFormsOfPoissonsEquation) {
    struct Case {
        const char* what;
        float got;
        double expect, tol;
    };
    const Case rows[] = {
        // 1000 (T/THETA)^3.5: 300 K on the 330 K adiabat is at 716.5 hPa.
        {"TH2PRS", TH2PRS(330, 300), 1000 * std::pow(300.0 / 330.0, 3.5), 0.01},
        {"TH2PRS Celsius", TH2PRS(56.84f, 26.84f), 1000 * std::pow(300.0 / 330.0, 3.5), 0.01},
        {"TH2PRS inverse of THETAK", TH2PRS(THETAK(250, 400), 250), 400, 0.01},
        {"THTA 273.15", THTA(0, 500), 273.15 * std::pow(2.0, 0.2857143), 2e-3},
        // Stipanuk: kappa 0.286, offset 273.16.
        {"O", O(0, 500), 273.16 * std::pow(2.0, 0.286) - 273.16, 2e-3},
        {"TDA inverse of O", TDA(O(-12.5f, 620), 620), -12.5, 2e-4},
        {"TDA at 1000 hPa", TDA(15, 1000), 15, 1e-5},
        {"TMCK", TMCK(0), 273.15, 1e-5},
        {"TMKC", TMKC(300), 26.85, 2e-5},
        {"TMFK", TMFK(32), 273.15, 2e-4},
        {"TMFC", TMFC(212), 100, 2e-4},
        {"TMCF", TMCF(-40), -40, 0},
        {"TMKF", TMKF(0.01f), -459.652, 2e-4},
        {"POW", POW(2, 10), 1024, 0},
        {"POW fraction", POW(1000.0f / 500, 0.2857143f), 1.2190136, 1e-6},
    };
    for (const Case& c : rows) EXPECT_NEAR(c.got, c.expect, c.tol) << c.what;
}

TEST(DryAdiabats, BadInputGivesMissing) {
    const float rows[] = {
        THTA(20, 0),     THTA(-300, 500), O(20, -1),       TDA(-300, 500), TH2PRS(-300, 300),
        TH2PRS(300, -300), TMCK(-300),    TMKC(-1),        TMKF(0),        TMFK(-500),
        TMFC(-500),      TMCF(-274),      POW(-2, 0.5f),   POW(0, -1),     POW(kMissingField, 2),
        THTA(kMissingField, 500),         TMKC(kMissingField),
    };
    for (float v : rows) EXPECT_EQ(v, kMissingField);
}

// The dry-adiabat pair keeps its pressure factors per thread: whatever the
// memo holds, O and TDA give the plain formula's value bit for bit, here
// over pressures that share memo slots, met in three orders.
TEST(DryAdiabats, KeptFactorsGiveTheFormulaBitForBit) {
    auto o_plain = [](float t, float p) {
        return float((t + double(273.16f)) * std::pow(1000.0f / p, double(0.286f)) -
                     double(273.16f));
    };
    auto tda_plain = [](float o, float p) {
        return float((o + double(273.16f)) * std::pow(double(0.001f) * p, double(0.286f)) -
                     double(273.16f));
    };
    std::vector<float> ps;
    for (float p = 1100.0f; p > 90.0f; p -= 0.5f) ps.push_back(p);      // search steps
    for (float p = 1013.37f; p > 50.0f; p -= 7.31f) ps.push_back(p);    // anywhere
    int32_t checked = 0;
    for (int pass = 0; pass < 3; ++pass) {
        if (pass == 1) std::reverse(ps.begin(), ps.end());
        if (pass == 2) std::stable_partition(ps.begin(), ps.end(), [&](float p) { return int(p) % 3 == 0; });
        for (float p : ps)
            for (float t : {-61.3f, -5.0f, 0.0f, 24.7f}) {
                const float o = O(t, p), want_o = o_plain(t, p);
                const float d = TDA(t, p), want_d = tda_plain(t, p);
                ASSERT_EQ(std::memcmp(&o, &want_o, sizeof o), 0) << "O " << t << " " << p;
                ASSERT_EQ(std::memcmp(&d, &want_d, sizeof d), 0) << "TDA " << t << " " << p;
                ASSERT_EQ(O_from_factor(t, o_factor(p)), o);
                ++checked;
            }
    }
    EXPECT_GT(checked, 10000);
}

TEST(Vv2cms, ScaleAcrossTheLevelList) {
    auto& run = RUNSET;
    const auto saved_n = run.NPLVL;
    const auto saved = run.PLVL;
    const char* levels[] = {"1000", "850", "700", "500", "300"};
    run.NPLVL = 5;
    for (int i = 0; i < 5; ++i) run.PLVL[i] = right_justified(levels[i]);
    const double mid = std::log(1000.0 / 700) / std::log(1000.0 / 300);
    EXPECT_FLOAT_EQ(VV2CMS(1, run.PLVL, run.NPLVL), 900.0f);
    EXPECT_FLOAT_EQ(VV2CMS(5, run.PLVL, run.NPLVL), 6100.0f);
    EXPECT_NEAR(VV2CMS(3, run.PLVL, run.NPLVL), 5200 * mid * mid + 900, 1e-2);
    EXPECT_FLOAT_EQ(VV2CMS(0, run.PLVL, run.NPLVL), 1000.0f) << "outside the list";
    EXPECT_FLOAT_EQ(VV2CMS(6, run.PLVL, run.NPLVL), 1000.0f) << "outside the list";
    // FLPLVL reads " SFC" as the number 2962, so an isentropic code stands
    // for the non-numeric level here.
    run.PLVL[4] = right_justified("I300");
    EXPECT_FLOAT_EQ(VV2CMS(3, run.PLVL, run.NPLVL), 1000.0f) << "a non-numeric level";
    run.PLVL[4] = right_justified("1000");
    EXPECT_FLOAT_EQ(VV2CMS(3, run.PLVL, run.NPLVL), 1000.0f) << "first and last level equal: no span";
    run.NPLVL = saved_n;
    run.PLVL = saved;
}

}  // namespace
}  // namespace zlv
