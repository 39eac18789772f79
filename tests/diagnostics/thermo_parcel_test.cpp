// Parcel and layer thermodynamics: the grid routines, the condensation
// levels, the mixing-ratio-line temperature and the sounding value at a
// pressure.
//
// Reference values: Poisson's equation worked in double precision here, and
// the POINT and ADIABAT rows of thermo_reference.txt (make_thermo_reference.py:
// Bolton 1980 eq. 15 condensation temperature and pressure, a numerically
// integrated pseudo-adiabat). Each comparison names the tolerance of the
// approximation the routine uses.
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <limits>
#include <sstream>
#include <string>
#include <vector>

#include "common/blocks.h"
#include "common/constants.h"
#include "diagnostics/thermo_functions.h"
#include "diagnostics/thermo_moist.h"
#include "diagnostics/thermo_parcel.h"
#include "tests/diagnostics/block_settings.h"
#include "tests/diagnostics/thermo_reference.h"
#include "tests/diagnostics/grid_fixture.h"

namespace zlv {
namespace {

constexpr float kM = kMissingField;
constexpr float kC16 = 273.16f;
const float kNaN = std::numeric_limits<float>::quiet_NaN();

using test::reference_rows;

// Sets DIAGSET.LVTMP for one test and restores it.
class VirtualGuard {
public:
    explicit VirtualGuard(bool on) : saved_(DIAGSET.LVTMP) { DIAGSET.LVTMP = on; }
    ~VirtualGuard() { DIAGSET.LVTMP = saved_; }
    VirtualGuard(const VirtualGuard&) = delete;
    VirtualGuard& operator=(const VirtualGuard&) = delete;

private:
    bool saved_;
};

double poisson(double tk, double p) { return tk * std::pow(1000.0 / p, 0.2857143); }

// ---------------------------------------------------------------- grids

// One row of a grid: the input pair, and the expected result (kM for a
// point that must come back missing).
struct GridCase {
    float a, p, want;
    const char* why;
};

TEST(ThermoParcelGrids, PotentialTemperatureAndDryAdiabatPointByPoint) {
    const std::vector<GridCase> theta_cases = {
        {293.15f, 850.0f, float(poisson(293.15, 850)), "kelvin"},
        {20.0f, 850.0f, float(poisson(20 + 273.16, 850)), "Celsius below 120, 273.16"},
        {-40.0f, 300.0f, float(poisson(-40 + 273.16, 300)), "cold Celsius"},
        {250.0f, 1000.0f, 250.0f, "1000 hPa: theta = T"},
        {kM, 850.0f, kM, "missing T"},
        {280.0f, kM, kM, "missing P"},
        {280.0f, 0.0f, kM, "P 0"},
        {280.0f, -50.0f, kM, "negative P"},
        {-300.0f, 850.0f, kM, "below absolute zero"},
        {kNaN, 850.0f, kM, "NaN T"},
    };
    std::vector<float> t, p, want;
    for (const auto& c : theta_cases) {
        t.push_back(c.a);
        p.push_back(c.p);
        want.push_back(c.want);
    }
    // 5 x 2 grid; the result grid is prefilled to show every point is written.
    std::vector<float> theta(t.size(), -1.0f);
    THTMPP(t, p, 5, 2, theta);
    for (size_t k = 0; k < t.size(); ++k) {
        if (want[k] == kM)
            EXPECT_EQ(theta[k], kM) << theta_cases[k].why;
        else
            EXPECT_NEAR(theta[k], want[k], 2e-6 * want[k]) << theta_cases[k].why;
    }

    // TMPTHP inverts THTMPP where THTMPP has a value, and screens the same
    // bad points.
    std::vector<float> back(t.size(), -1.0f);
    TMPTHP(theta, p, 5, 2, back);
    for (size_t k = 0; k < t.size(); ++k) {
        if (want[k] == kM) {
            EXPECT_EQ(back[k], kM) << theta_cases[k].why;
        } else {
            const double tk = t[k] < 120 ? t[k] + kC16 : t[k];
            EXPECT_NEAR(back[k], tk, 2e-4) << theta_cases[k].why;
        }
    }
    // THETA in Celsius below 120 on the dry adiabat.
    std::vector<float> th_c = {20.0f}, p1 = {700.0f}, t1 = {0.0f};
    TMPTHP(th_c, p1, 1, 1, t1);
    EXPECT_NEAR(t1[0], (20 + kC16) * std::pow(0.7, 0.2857143), 1e-3);
}

TEST(ThermoParcelGrids, GridRoutinesStopAtTheShortestSpan) {
    // NX*NY larger than the grids given: only the given values are visited.
    std::vector<float> t = {280, 290}, p = {900, 900}, out = {-1, -1, -7};
    THTMPP(t, p, 3, 3, std::span<float>(out).first(2));
    EXPECT_GT(out[1], 290.0f);
    EXPECT_EQ(out[2], -7.0f);
    THTMPP(t, p, 0, 3, out);  // empty grid: nothing written
    EXPECT_EQ(out[2], -7.0f);
}

TEST(ThermoParcelGrids, TemperatureOnPseudoAdiabatFollowsTheAdiabat) {
    // ADIABAT thetaw P  T theta thetae: THE is eq. 43 theta-e of the
    // saturated start; THOTHE's simplified theta-e puts its theta up to
    // 0.9 K off the adiabat (see the library's tests), and T = theta
    // (P/1000)^kappa shrinks that with pressure.
    const auto rows = reference_rows("ADIABAT");
    ASSERT_EQ(rows.size(), 20u);
    std::vector<float> the, p;
    std::vector<double> want;
    for (const auto& r : rows) {
        the.push_back(float(r[4]));
        p.push_back(float(r[1]));
        want.push_back(r[2] + 273.15);
    }
    std::vector<float> t(the.size(), -1.0f);
    TMPTHE(the, p, int32_t(the.size()), 1, t);
    for (size_t k = 0; k < t.size(); ++k)
        EXPECT_NEAR(t[k], want[k], 0.9) << "THE " << the[k] << " P " << p[k];
    // The result may go into the pressure grid itself (as "TTHE" does).
    std::vector<float> in_place = p;
    TMPTHE(the, in_place, int32_t(the.size()), 1, in_place);
    EXPECT_EQ(in_place, t);

    const std::vector<GridCase> bad = {
        {kM, 500.0f, kM, "missing THE"},
        {330.0f, kM, kM, "missing P"},
        {330.0f, 0.0f, kM, "P 0"},
        {330.0f, -10.0f, kM, "negative P"},
        {-5.0f, 500.0f, kM, "THE negative"},
        {60.0f, 500.0f, kM, "THE below 120 K (Celsius to TEMPK)"},
        {kNaN, 500.0f, kM, "NaN THE"},
        {600.0f, 1000.0f, kM, "no pseudo-adiabat: THOTHE does not converge"},
        {10000.0f, 500.0f, kM, "THE far too high"},
    };
    for (const auto& c : bad) {
        std::vector<float> a = {c.a}, pp = {c.p}, out = {-1.0f};
        TMPTHE(a, pp, 1, 1, out);
        EXPECT_EQ(out[0], kM) << c.why;
    }
}

// ---------------------------------------------------------------- LCLTP

TEST(ThermoParcelLcltp, AgreesWithBoltonCondensationLevel) {
    // POINT rows: T TD P ... TL (col 8, Celsius) pL (col 9, hPa). The
    // first guess and one secant step hold Bolton's eq. 15 to 0.08 K and
    // 1 hPa for depressions up to 15 K.
    const auto rows = reference_rows("POINT");
    ASSERT_EQ(rows.size(), 11u);
    for (const auto& r : rows) {
        const float t = r[0], td = r[1], p = r[2];
        float tl = 0, pl = 0;
        LCLTP(t, td, p, tl, pl);
        EXPECT_NEAR(tl, r[8], 0.08) << "T " << t << " TD " << td << " P " << p;
        EXPECT_NEAR(pl, r[9], 1.0) << "T " << t << " TD " << td << " P " << p;
        // The same air in kelvin (offset 273.16) gives the same level.
        float tlk = 0, plk = 0;
        LCLTP(t + kC16, td + kC16, p, tlk, plk);
        EXPECT_NEAR(tlk, tl, 1e-3) << "kelvin T " << t;
        EXPECT_NEAR(plk, pl, 1e-2) << "kelvin T " << t;
    }
}

TEST(ThermoParcelLcltp, SaturatedAirAndBadInput) {
    struct Case {
        float t, td, p, tl, pl;  // pl < 0: P itself within 0.01 hPa
        const char* why;
    };
    const std::vector<Case> cases = {
        {15.0f, 15.0f, 850.0f, 15.0f, -1, "saturated: TL = T, PL = P"},
        {15.0f, 17.0f, 850.0f, 15.0f, -1, "supersaturated: TL = T"},
        {15.0f, 14.96f, 850.0f, 14.98f, 0, "depression 0.04: the mean"},
        {15.0f, 15.0f, 0.0f, kM, kM, "P 0"},
        {15.0f, 10.0f, -850.0f, kM, kM, "negative P"},
        {-300.0f, -310.0f, 850.0f, kM, kM, "below absolute zero"},
        {10.0f, -300.0f, 850.0f, kM, kM, "dew point below absolute zero"},
        {kM, 10.0f, 850.0f, kM, kM, "missing T"},
        {20.0f, kM, 850.0f, kM, kM, "missing TD"},
        {20.0f, 10.0f, kNaN, kM, kM, "NaN P"},
    };
    for (const auto& c : cases) {
        float tl = -1, pl = -1;
        LCLTP(c.t, c.td, c.p, tl, pl);
        if (c.tl == kM) {
            EXPECT_EQ(tl, kM) << c.why;
            EXPECT_EQ(pl, kM) << c.why;
            continue;
        }
        EXPECT_NEAR(tl, c.tl, 1e-4) << c.why;
        if (c.pl < 0) {
            EXPECT_NEAR(pl, c.p, 0.01) << c.why;
        } else {
            // Within the saturation margin TL lies on the dry adiabat of T.
            const double th = poisson(c.t + kC16, c.p);
            EXPECT_NEAR(pl, 1000 * std::pow((c.tl + kC16) / th, 3.5), 0.01) << c.why;
        }
    }
}

TEST(ThermoParcelLcltp, KeptFactorFollowsThePressure) {
    // Alternating pressures must not reuse the factor of another pressure.
    float tl1, pl1, tl2, pl2, tl3, pl3;
    LCLTP(20, 20, 700, tl1, pl1);
    LCLTP(20, 20, 900, tl2, pl2);
    LCLTP(20, 20, 700, tl3, pl3);
    EXPECT_NEAR(pl1, 700, 0.01);
    EXPECT_NEAR(pl2, 900, 0.01);
    EXPECT_EQ(pl3, pl1);
}

TEST(ThermoParcelLcltp, TplclGridMatchesPointRoutine) {
    // 2 x 2: two ordinary points, one saturated, one with a missing dew point.
    const std::vector<float> t = {30, 10, 5, 25}, td = {20, -5, 5, kM}, p = {1000, 850, 900, 950};
    std::vector<float> tl(4, -1), pl(4, -1);
    TPLCL(t, td, p, 2, 2, tl, pl);
    for (size_t k = 0; k < 3; ++k) {
        float a, b;
        LCLTP(t[k], td[k], p[k], a, b);
        EXPECT_EQ(tl[k], a) << k;
        EXPECT_EQ(pl[k], b) << k;
    }
    EXPECT_EQ(tl[3], kM);
    EXPECT_EQ(pl[3], kM);
}

// ---------------------------------------------------------------- TPZLCL

TEST(ThermoParcelTpzlcl, AgreesWithBoltonAndDryAdiabat) {
    VirtualGuard plain(false);
    // The Newton root lies within 0.08 K of eq. 15, the moist-exponent
    // pressure within 1.5 hPa of eq. 15's dry-kappa pressure; ZL is the dry
    // cooling at 9.75 K/km; TDL inverts WS at the level (Tetens both ways,
    // up to the enhancement factor).
    for (const auto& r : reference_rows("POINT")) {
        float t = r[0];
        const float td = r[1], p = r[2];
        float tl, pl, zl, ws, tdl;
        TPZLCL(t, td, p, 1, tl, pl, zl, ws, tdl, test::block_settings());
        std::ostringstream where;
        where << "T " << r[0] << " TD " << td << " P " << p;
        EXPECT_EQ(t, float(r[0])) << where.str() << ": T untouched without LVTMP";
        EXPECT_NEAR(tl, r[8], 0.08) << where.str();
        EXPECT_NEAR(pl, r[9], 1.5) << where.str();
        EXPECT_NEAR(zl, (r[0] - tl) * 102.55286, 0.05) << where.str();
        EXPECT_NEAR(ws, AMIXR(tl, pl), 1e-4) << where.str();
        EXPECT_NEAR(tdl, tl, 0.05) << where.str();
    }
}

TEST(ThermoParcelTpzlcl, SaturatedParcelCondensesAtOnce) {
    VirtualGuard plain(false);
    float t = 12.0f, tl, pl, zl, ws, tdl;
    TPZLCL(t, 12.0f, 900.0f, 1, tl, pl, zl, ws, tdl, test::block_settings());
    EXPECT_NEAR(tl, 12.0f, 1e-4);
    EXPECT_EQ(zl, 0.0f);
    // With the moist exponent, theta and the level's pressure use the same
    // exponent, so PL comes back to P.
    EXPECT_NEAR(pl, 900.0f, 0.05);
    // Ice: the mixing ratio over ice is smaller, the level the same.
    float tc = -20.0f;
    TPZLCL(tc, -20.0f, 600.0f, -1, tl, pl, zl, ws, tdl, test::block_settings());
    EXPECT_NEAR(tl, -20.0f, 1e-4);
    EXPECT_NEAR(pl, 600.0f, 0.05);
}

TEST(ThermoParcelTpzlcl, VirtualTemperatureIsWrittenBack) {
    VirtualGuard on(true);
    const float t0 = 30.0f, td = 20.0f, p = 1000.0f;
    float t = t0, tl, pl, zl, ws, tdl;
    TPZLCL(t, td, p, 1, tl, pl, zl, ws, tdl, test::block_settings());
    const float tv = TMKC(TVRK(t0, td, p));
    EXPECT_EQ(t, tv);
    EXPECT_GT(t, t0 + 2.0f);  // about 2.6 K warmer at 14.9 g/kg
    // The level is that of the virtual temperature.
    DIAGSET.LVTMP = false;
    float t2 = tv, tl2, pl2, zl2, ws2, tdl2;
    TPZLCL(t2, td, p, 1, tl2, pl2, zl2, ws2, tdl2, test::block_settings());
    EXPECT_EQ(tl, tl2);
    EXPECT_EQ(pl, pl2);
    EXPECT_EQ(zl, zl2);
}

TEST(ThermoParcelTpzlcl, BadInputHasNoCondensationLevel) {
    struct Case {
        float t, td, p;
        bool virt;
        const char* why;
    };
    const std::vector<Case> cases = {
        {10.0f, 20.0f, 900.0f, false, "dew point above temperature"},
        {-300.0f, -310.0f, 900.0f, false, "below absolute zero"},
        {10.0f, -280.0f, 900.0f, false, "dew point below absolute zero"},
        {20.0f, 10.0f, 0.0f, false, "P 0"},
        {20.0f, 10.0f, -900.0f, true, "negative P, virtual on"},
        {kM, 10.0f, 900.0f, true, "missing T, virtual on"},
        {20.0f, kM, 900.0f, false, "missing TD"},
        {20.0f, 10.0f, kNaN, false, "NaN P"},
        {99.0f, 98.0f, 50.0f, true, "vapour pressure above P, virtual on"},
    };
    for (const auto& c : cases) {
        VirtualGuard v(c.virt);
        float t = c.t, tl = 5, pl = 5, zl = 5, ws = 5, tdl = 5;
        TPZLCL(t, c.td, c.p, 1, tl, pl, zl, ws, tdl, test::block_settings());
        EXPECT_EQ(pl, 0.0f) << c.why;
        EXPECT_EQ(tl, -273.16f) << c.why;
        EXPECT_EQ(zl, kM) << c.why;
        EXPECT_EQ(ws, kM) << c.why;
        EXPECT_EQ(tdl, kM) << c.why;
        EXPECT_EQ(t, c.t) << c.why << ": T unchanged";
    }
}

// ---------------------------------------------------------------- TEMP_MIXRATIO

TEST(ThermoParcelMixratio, InvertsTheLogarithmicVapourPressure) {
    struct Case {
        float w, p;  // kg/kg, hPa
    };
    const std::vector<Case> cases = {{0.020f, 1000}, {0.010f, 850}, {0.004f, 700},
                                     {0.0005f, 500}, {0.00002f, 250}};
    for (const auto& c : cases) {
        float t = 0;
        TEMP_MIXRATIO(c.w, c.p, t);
        const double e = double(c.w) * c.p / (c.w + 0.622);
        EXPECT_NEAR(thermo::ln_es_log(t), std::log(e), 1e-5) << "W " << c.w << " P " << c.p;
        EXPECT_GT(t, 150.0f);
        EXPECT_LT(t, 320.0f);
    }
    // The dew points of the reference table: the log form holds Bolton's
    // vapour pressure to about 0.3 K from -40 to 25 C.
    for (const auto& r : reference_rows("POINT")) {
        float t = 0;
        TEMP_MIXRATIO(float(r[5] / 1000), float(r[2]), t);
        EXPECT_NEAR(t, r[1] + 273.15, 0.3) << "TD " << r[1] << " P " << r[2];
    }
    const std::vector<Case> bad = {{0, 850}, {-0.01f, 850}, {0.01f, 0}, {0.01f, -5},
                                   {kM, 850}, {0.01f, kM}, {kNaN, 850}, {1e20f, 1e20f}};
    for (const auto& c : bad) {
        float t = 0;
        TEMP_MIXRATIO(c.w, c.p, t);
        EXPECT_EQ(t, kM) << "W " << c.w << " P " << c.p;
    }
}

// ---------------------------------------------------------------- PVALUE

TEST(ThermoParcelPvalue, LinearInLogPressureWithinTheSounding) {
    const std::vector<float> p = {1000, 850, 700, 500}, v = {10, 40, 70, 100};
    auto mid = [](double a, double b) { return std::sqrt(a * b); };  // mid in ln p
    struct Case {
        float p0;
        float want;
        const char* why;
    };
    const std::vector<Case> cases = {
        {1000.0f, 10, "bottom level"},
        {999.95f, 10, "within 0.1 hPa of P(1): V(1)"},
        {float(mid(1000, 850)), 25, "middle of the first layer in ln p"},
        {850.0f, 40, "a level"},
        {float(mid(700, 500)), 85, "middle of the top layer"},
        {500.0f, 100, "top level"},
        {1000.5f, kM, "below the sounding"},
        {499.0f, kM, "above the sounding"},
        {kM, kM, "missing P0"},
        {kNaN, kM, "NaN P0"},
    };
    for (const auto& c : cases) {
        float out = -1;
        PVALUE(c.p0, p, 4, v, out);
        if (c.want == kM) {
            EXPECT_EQ(out, kM) << c.why;
        } else {
            EXPECT_NEAR(out, c.want, 1e-3) << c.why;
        }
    }
    float out = -1;
    PVALUE(600, p, 9, v, out);  // N beyond the arrays
    EXPECT_NEAR(out, 70 + 30 * std::log(700.0 / 600) / std::log(700.0 / 500), 1e-3);
    PVALUE(600, p, 0, v, out);
    EXPECT_EQ(out, kM) << "empty sounding";
    const std::vector<float> vm = {10, kM, 70, 100};
    PVALUE(900, p, 4, vm, out);
    EXPECT_EQ(out, kM) << "missing value in the layer";
    const std::vector<float> pz = {1000, 0, -5, -10};
    PVALUE(-1, pz, 4, v, out);
    EXPECT_EQ(out, kM) << "non-positive pressures";
}

// ---------------------------------------------------------------- LCL

TEST(ThermoParcelLcl, CondensationLevelInTheSounding) {
    VirtualGuard plain(false);
    test::TempRunLog log;
    const std::vector<float> p = {1000, 900, 800, 700}, z = {100, 1000, 2000, 3000};
    float tc, pc, zc, wc, tdc;
    LCL(p, z, 4, 20.0f, 10.0f, 1000.0f, tc, pc, zc, wc, tdc, test::block_settings());
    float tk = 20.0f, tdk = 10.0f;
    const float want_tc = TCON(tk, tdk);
    EXPECT_EQ(tc, want_tc);
    // PCON with T in Celsius: about 861 hPa (Bolton eq. 15 gives 861.6).
    EXPECT_EQ(pc, PCON(1000.0f, 20.0f, want_tc));
    EXPECT_NEAR(pc, 861.6, 1.5);
    // Between the 900 and 800 hPa levels, linear in ln p.
    EXPECT_NEAR(zc, 1000 + 1000 * std::log(900.0 / pc) / std::log(900.0 / 800), 0.01);
    EXPECT_EQ(wc, AMIXR(tc, pc));
    EXPECT_NEAR(tdc, tc, 0.05);
    const auto lines = log.lines();
    const std::vector<std::string> labels = {
        "LCL: PL 1 = ", "LCL: TCB 2 = ", "LCL: PCB 1 = ", "LCL: P 1 = ",
        "LCL: PLCL  = ", "LCL: PLCL1 = ", "LCL: ZLCL  = ", "LCL: ZLCL1 = "};
    ASSERT_EQ(lines.size(), labels.size());
    for (size_t k = 0; k < labels.size(); ++k)
        EXPECT_EQ(lines[k].rfind(labels[k], 0), 0u) << lines[k];
}

TEST(ThermoParcelLcl, BadInputGivesMissingOutputs) {
    VirtualGuard plain(false);
    const std::vector<float> p = {1000, 900, 800, 700}, z = {100, 1000, 2000, 3000};
    struct Case {
        float t, td, p0;
        const char* why;
    };
    const std::vector<Case> cases = {{10, 20, 1000, "dew point above temperature"},
                                     {-300, -310, 1000, "below absolute zero"},
                                     {20, 10, 0, "P 0"},
                                     {20, 10, -5, "negative P"},
                                     {kM, 10, 1000, "missing T"}};
    for (const auto& c : cases) {
        float tc = 1, pc = 1, zc = 1, wc = 1, tdc = 1;
        LCL(p, z, 4, c.t, c.td, c.p0, tc, pc, zc, wc, tdc, test::block_settings());
        for (float v : {tc, pc, zc, wc, tdc}) EXPECT_EQ(v, kM) << c.why;
    }
    // A level above the sounding's top has no height.
    float tc, pc, zc, wc, tdc;
    LCL(p, z, 4, 35.0f, -10.0f, 1000.0f, tc, pc, zc, wc, tdc, test::block_settings());
    EXPECT_LT(pc, 700.0f);
    EXPECT_EQ(zc, kM);
}

}  // namespace
}  // namespace zlv
