// The moist thermodynamic functions, the adiabats and the sounding helpers
// against published formulas, with the tolerance each approximation has.
//
// thermo_reference.txt is written by make_thermo_reference.py from Bolton
// (1980) vapour pressure, mixing ratio, Poisson's equation, Bolton's eq. 15
// condensation temperature and eq. 43 equivalent potential temperature, and
// a numerically integrated pseudo-adiabat (wet-bulb temperature by
// Normand's rule, wet-bulb potential temperature at 1000 hPa). The library
// uses other, older approximations (Nordquist and Tetens vapour pressure,
// Stipanuk's adiabats, the Wobus fit); each comparison names the tolerance
// that approximation is known to hold and why.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <fstream>
#include <limits>
#include <random>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "common/blocks.h"
#include "common/constants.h"
#include "common/temperature_scale.h"
#include "diagnostics/thermo_adiabats.h"
#include "diagnostics/thermo_functions.h"
#include "diagnostics/thermo_moist.h"
#include "diagnostics/thermo_sounding.h"
#include "tests/diagnostics/thermo_reference.h"

namespace zlv {
namespace {

constexpr float kC15 = 273.15f;
constexpr float kC16 = 273.16f;

using test::reference_rows;

// A library value against a reference value: absolute tolerance, or
// relative when rel is set.
struct Check {
    const char* name;
    double got, want, tol, tol_cold;
    bool rel;
    const char* why;
};

void expect_all(const std::vector<Check>& checks, const std::string& where, bool cold) {
    for (const Check& c : checks) {
        const double tol = cold ? c.tol_cold : c.tol;
        const double lim = c.rel ? tol * std::fabs(c.want) : tol;
        EXPECT_NEAR(c.got, c.want, lim) << c.name << " at " << where << ": " << c.why;
    }
}

TEST(ThermoReference, PointFunctionsAgreeWithPublishedFormulas) {
    const auto rows = reference_rows("POINT");
    ASSERT_EQ(rows.size(), 11u);
    for (const auto& r : rows) {
        ASSERT_EQ(r.size(), 16u);
        const float t = r[0], td = r[1], p = r[2];
        const double es = r[3], ws = r[4], w = r[5], rh = r[6], theta = r[7], tl = r[8],
                     pl = r[9], tv = r[10], the = r[11], tw = r[12], thw = r[13],
                     e = r[14], thm = r[15];
        std::ostringstream where;
        where << "T " << t << " TD " << td << " P " << p;
        float tc = t, tdc = td;
        const float tcon = TCON(tc, tdc);
        float tdk = td + kC16;
        const float dpmixr = DPMIXR(tdk, p);
        float tdw = t;
        const float dwpt = DWPT(tdw, static_cast<float>(rh));
        // Tolerances: {warm rows, the cold row (TD -40 C, where Bolton's eq.
        // 10 itself leaves its 0.3 % range and Tetens drifts low)}.
        const std::vector<Check> checks = {
            // Vapour pressure: Nordquist and Sonntag agree with Bolton to
            // 0.2 % from -30 to 35 C; Tetens (Murray's constants) to 0.4 %,
            // but it runs 1.7 % low at -30 C.
            {"ESAT", ESAT(t), es, 2.5e-3, 4e-3, true, "Nordquist vs Bolton eq. 10"},
            {"ESUBS", ESUBS(t), es, 5e-3, 2e-2, true, "Tetens vs Bolton eq. 10"},
            {"ESUBS kelvin", ESUBS(t + kC16), es, 5e-3, 2e-2, true, "the 120 rule"},
            {"VAPRP", VAPRP(td), e, 1e-5, 1e-5, true, "Bolton eq. 10 itself"},
            {"VP", VP(td + kC15, 0) / 100, e, 2e-3, 5e-3, true, "Sonntag vs Bolton"},
            // Mixing ratio: as the vapour pressure, plus the enhancement
            // factor where a form has one (0.05 % for 1 + 5E-7 P; 0.45 % for
            // Nordquist's and for 1.0006223 + 3.78E-6 P at 1000 hPa).
            {"W", W(t, p), ws, 2.5e-3, 4e-3, true, "Nordquist, eps 0.622"},
            {"AMIXR", AMIXR(t, p), ws, 5e-3, 2e-2, true, "Tetens with 1 + 5E-7 P"},
            {"WMR", WMR(p, td), w, 6e-3, 6e-3, true, "Nordquist with its enhancement"},
            {"DMIXR", DMIXR(td + kC15, p, 0), w, 2e-3, 5e-3, true, "Sonntag"},
            {"DPMIXR", 1000 * dpmixr, w, 6e-3, 6e-3, true, "Bolton with enhancement"},
            {"DEWPNT", DEWPNT(static_cast<float>(w / 1000), p), td, 0.15, 0.35, false,
             "Tetens inverse of a Bolton mixing ratio"},
            {"HUM", HUM(t, td), rh, 2e-3, 2e-3, true, "ratio of Nordquist pressures"},
            {"DWPT", dwpt - kC15, td, 0.2, 0.2, false, "AWS-table fit, 0.2 K"},
            // Dry adiabat: kappa 0.2857143 vs MetPy's 0.285691; Stipanuk's
            // 0.286 and the offset 273.16 give up to 0.1 K at 400 hPa.
            {"THTA", THTA(t, p), theta, 0.01, 0.01, false, "kappa 0.2857143"},
            {"THETAK", THETAK(t + kC15, p), theta, 0.01, 0.01, false, "kappa 0.2857143"},
            {"O", O(t, p) + kC15, theta, 0.12, 0.12, false, "kappa 0.286, offset 273.16"},
            // Condensation level: Bolton's eq. 21 (the library) and eq. 15
            // each hold to 0.1 K.
            {"TLCL", TLCL(t, td), tl, 0.1, 0.1, false, "Bolton eq. 21 vs eq. 15"},
            {"TCON", tcon, tl, 0.1, 0.1, false, "Bolton eq. 21 vs eq. 15"},
            {"PRLCL", PRLCL(t, p, static_cast<float>(tl + kC15)), pl, 0.05, 0.05, false,
             "exponent 3.4999998 vs 1/kappa 3.5003"},
            {"PCON", PCON(p, t, static_cast<float>(tl)), pl, 0.25, 0.25, false,
             "exponent 3.5037 vs 1/kappa 3.5003"},
            {"TV", TV(t, td, p) + kC15, tv, 0.03, 0.03, false, "Nordquist with enhancement"},
            {"TVRK", TVRK(t, td, p), tv, 0.03, 0.03, false, "Tetens with enhancement"},
            {"TVRK kelvin TD", TVRK(t, td + kC16, p), tv, 0.03, 0.03, false, "the 120 rule"},
            // Equivalent potential temperature: the form of eq. 43 with other
            // vapour pressures; Nordquist's enhancement adds 0.5 % to w, so
            // EPT runs up to 0.35 K warm in moist air.
            {"EPT", EPT(t, td, p) + kC15, the, 0.4, 0.4, false, "Nordquist+enhancement"},
            {"THTAE", THTAE(p, t, td) + kC15, the, 0.1, 0.1, false,
             "Tetens, exponent 0.2857 - 8E-5 w"},
            {"POTTEMP", POTTEMP(t + kC15, td + kC15, p, 0), thm, 0.01, 0.01, false,
             "Bolton eq. 7 with a Sonntag mixing ratio"},
            // Wet bulb: TW stops its search for the condensation level when
            // the mixing-ratio line and the dry adiabat meet within 0.5 K,
            // which puts it up to 0.4 K off; the Wobus fit holds to 0.3 K,
            // the psychrometric equation to 0.2 K of Normand's rule.
            {"TW", TW(t, td, p), tw, 0.45, 0.45, false, "Stipanuk, 0.5 K stop"},
            {"MYTW", MYTW(t + kC15, td + kC15, p) - kC15, tw, 0.2, 0.2, false,
             "psychrometric equation, not Normand"},
            {"OW", OW(t, td, p), thw, 0.45, 0.45, false, "TW followed to 1000 hPa"},
            {"THW", THW(t + kC15, p, td + kC15), thw, 0.35, 0.35, false, "Wobus fit"},
        };
        expect_all(checks, where.str(), td < -35);
    }
}

// The tabled logarithm of the vapour pressure is within the cubic's own
// error (8E-12, reached between the nodes near the coldest end), under
// half its bound, of the library's, at the nodes, between them and at both
// ends; outside its range it gives NaN.
TEST(ThermoMoist, TabledLogVapourPressureIsWithinItsBound) {
    std::mt19937_64 rng(35);
    std::uniform_real_distribution<double> u(0.0, 1.0);
    double worst = 0;
    for (int k = 0; k < 300000; ++k) {
        const double span = thermo::kLnEsNearHi - thermo::kLnEsNearLo;
        const double tk = k == 0       ? thermo::kLnEsNearLo
                          : k == 1     ? thermo::kLnEsNearHi
                          : k % 4 == 0 ? thermo::kLnEsNearLo + 0.125 * std::floor(8 * span * u(rng))
                          : k % 4 == 1 ? thermo::kLnEsNearLo + 10 * u(rng)
                                       : thermo::kLnEsNearLo + span * u(rng);
        const double exact = std::log(thermo::es_nordquist(tk));
        worst = std::max(worst, std::fabs(thermo::ln_es_nordquist_near(tk) - exact));
    }
    EXPECT_LT(worst, thermo::kLnEsNearError / 2);
    EXPECT_TRUE(std::isnan(thermo::ln_es_nordquist_near(thermo::kLnEsNearLo - 1e-9)));
    EXPECT_TRUE(std::isnan(thermo::ln_es_nordquist_near(thermo::kLnEsNearHi + 1e-9)));
    EXPECT_TRUE(std::isnan(thermo::ln_es_nordquist_near(std::nan(""))));
}

// The bounded fit of the mixing-ratio line (a table above X = -4, the
// bounded exp below) is within a fifth of its bound of the library's fit
// over its whole range, at the table's nodes, between them and at its
// edges; outside the range it gives NaN.
TEST(ThermoMoist, BoundedMixingRatioFitIsWithinItsBound) {
    std::mt19937_64 rng(36);
    std::uniform_real_distribution<double> u(0.0, 1.0);
    double worst = 0;
    const double edges[] = {-8.0, -4.0, std::nextafter(-4.0, -5.0), 2.5};
    for (int k = 0; k < 300000; ++k) {
        const double x = k < 4         ? edges[k]
                         : k % 4 == 0 ? -4.0 + std::floor(6.5 * 256 * u(rng)) / 256
                         : k % 4 == 1 ? -8.0 + 4.0 * u(rng)
                                      : -4.0 + 6.5 * u(rng);
        worst = std::max(worst, std::fabs(thermo::tmr_fit_bounded(x) - thermo::tmr_fit(x)));
    }
    EXPECT_LT(worst, thermo::kTmrBoundedError / 5);
    EXPECT_TRUE(std::isnan(thermo::tmr_fit_bounded(-8.0001)));
    EXPECT_TRUE(std::isnan(thermo::tmr_fit_bounded(2.5001)));
}

// TSA's halving search as written in Stipanuk (1973), with W evaluated at
// every step: the tables TSA keeps (the factors at every node, at 1000 hPa
// and on its 5-hPa ladder) must give exactly its result.
float tsa_plain(float os, float p) {
    const double a = os + double(kCelsiusToKelvinTheta);
    const double exn = std::pow(1000.0 / p, double(kKappaStipanuk));
    double tq = 253.16, d = 120.0;
    for (int pass = 0; pass < 12; ++pass) {
        d /= 2;
        const float ws = W(static_cast<float>(tq - double(kCelsiusToKelvinTheta)), p);
        const double moist = ws == kMissingField ? 0.0 : std::exp(-2.6518986 * ws / tq);
        const double x = a * moist - tq * exn;
        if (std::fabs(x) < 1e-7) break;
        tq += x > 0 ? d : -d;
    }
    return static_cast<float>(tq - double(kCelsiusToKelvinTheta));
}

TEST(SaturatedAdiabat, TsaGivesThePlainHalvingSearchBitForBit) {
    int32_t checked = 0;
    for (float p : {1000.0f, 1013.25f, 999.0f, 850.0f, 700.5f, 500.0f, 300.0f, 100.0f, 20.0f,
                    2.5f, 1100.0f, 1098.7f, 1150.0f}) {
        for (float os = -60.0f; os <= 160.0f; os += 0.173f) {
            const float want = tsa_plain(os, p), got = TSA(os, p);
            ASSERT_EQ(std::memcmp(&want, &got, sizeof got), 0) << "OS " << os << " P " << p;
            ++checked;
        }
    }
    // Pressures across every rung of the ladder, on and between rungs.
    for (float p = 0.9f; p <= 1120.0f; p += 1.37f) {
        for (float os = -50.0f; os <= 150.0f; os += 2.13f) {
            const float want = tsa_plain(os, p), got = TSA(os, p);
            ASSERT_EQ(std::memcmp(&want, &got, sizeof got), 0) << "OS " << os << " P " << p;
            ++checked;
        }
    }
    EXPECT_GT(checked, 80000);
    // OW takes the vapour pressure of its wet-bulb temperature from the
    // search: the same as OS of TW's result.
    for (float p = 1050.0f; p >= 400.0f; p -= 7.3f)
        for (float t = -30.0f; t <= 40.0f; t += 3.1f)
            for (float dep : {0.0f, 0.7f, 4.0f, 15.0f}) {
                const float want = TSA(OS(TW(t, t - dep, p), p), 1000.0f), got = OW(t, t - dep, p);
                ASSERT_EQ(std::memcmp(&want, &got, sizeof got), 0) << t << " " << dep << " " << p;
            }
}

// OS_below_OW: every OS below it gives at most the OW at 1000 hPa, and
// the OS that gave that OW lies about at it or below; OW values that are
// no leaf's temperature have none.
TEST(SaturatedAdiabat, OsBelowAnOwGivesNoHigherOw) {
    std::mt19937_64 rng(7);
    std::uniform_real_distribution<double> u(0.0, 1.0);
    for (int k = 0; k < 3000; ++k) {
        const float os = float(-60 + 220 * u(rng));
        const float ow = TSA(os, 1000.0f);
        const double below = OS_below_OW(ow);
        ASSERT_GT(below, -1e30) << os;
        EXPECT_LE(double(os), below + 1e-4) << os;
        for (int m = 0; m < 20; ++m) {
            float under = float(below - (m == 0 ? 1e-5 : 3.0 * u(rng)));
            if (double(under) >= below) under = std::nextafter(under, -1e30f);
            ASSERT_LE(TSA(under, 1000.0f), ow) << os << " " << under;
        }
        // Just above it the next leaf is reached.
        EXPECT_GT(TSA(float(below + 1e-3), 1000.0f), ow) << os;
    }
    EXPECT_EQ(OS_below_OW(kMissingField), -std::numeric_limits<double>::infinity());
    EXPECT_EQ(OS_below_OW(TSA(20.0f, 1000.0f) + 0.01f), -std::numeric_limits<double>::infinity());
}

// OS_under_OW: every OS below it gives a lower OW at 1000 hPa, the OS that
// gave the OW lies above it, and just below it the leaf under the OW is
// reached; the coldest leaf and OW values that are no leaf's have none.
TEST(SaturatedAdiabat, OsUnderAnOwGivesALowerOw) {
    std::mt19937_64 rng(11);
    std::uniform_real_distribution<double> u(0.0, 1.0);
    for (int k = 0; k < 3000; ++k) {
        const float os = float(-60 + 220 * u(rng));
        const float ow = TSA(os, 1000.0f);
        const double under = OS_under_OW(ow);
        ASSERT_GT(under, -1e30) << os;
        EXPECT_LT(under, OS_below_OW(ow)) << os;
        EXPECT_GE(double(os), under - 1e-4) << os;
        for (int m = 0; m < 20; ++m) {
            float below = float(under - (m == 0 ? 1e-5 : 3.0 * u(rng)));
            if (double(below) >= under) below = std::nextafter(below, -1e30f);
            ASSERT_LT(TSA(below, 1000.0f), ow) << os << " " << below;
        }
        EXPECT_EQ(TSA(float(under + 1e-3), 1000.0f), ow) << os;
    }
    EXPECT_EQ(OS_under_OW(kMissingField), -std::numeric_limits<double>::infinity());
    EXPECT_EQ(OS_under_OW(TSA(20.0f, 1000.0f) + 0.01f), -std::numeric_limits<double>::infinity());
    EXPECT_EQ(OS_under_OW(TSA(-160.0f, 1000.0f)), -std::numeric_limits<double>::infinity());
}

// TSA's vapour pressure of its own result gives the saturated virtual
// temperature bit for bit as TV works it out, at 1000 hPa and elsewhere,
// on every kind of adiabat (a missing result has none).
TEST(SaturatedAdiabat, TsaVapourPressureGivesTheVirtualTemperatureOfTv) {
    std::mt19937_64 rng(13);
    std::uniform_real_distribution<double> u(0.0, 1.0);
    for (int k = 0; k < 20000; ++k) {
        const float os = float(-60 + 220 * u(rng));
        const float p = k % 10 == 0 ? 1000.0f : float(100 + 1000 * u(rng));
        double es = 0;
        const float t = TSA(os, p, es);
        const float plain = TSA(os, p);
        ASSERT_EQ(std::memcmp(&t, &plain, sizeof t), 0) << os << " " << p;
        if (t == kMissingField) continue;
        const float want = TV(t, t, p), got = TV_of_es(t, t, p, es);
        ASSERT_EQ(std::memcmp(&want, &got, sizeof got), 0) << os << " " << p;
    }
    double es = 0;
    EXPECT_EQ(TSA(kMissingField, 500.0f, es), kMissingField);
    EXPECT_EQ(es, double(kMissingField));
}

// A level's kept virtual temperature is TV's, bit for bit, whether the
// level is asked for again with the same values, with one of them changed
// by the least amount, or at another index (and past the kept levels).
TEST(ThermoMoist, KeptLevelVirtualTemperatureIsTvOfTheValuesAskedFor) {
    std::mt19937_64 rng(17);
    std::uniform_real_distribution<double> u(0.0, 1.0);
    for (int k = 0; k < 20000; ++k) {
        const std::size_t level = k % 9 == 0 ? 500 + std::size_t(k % 3) : std::size_t(u(rng) * 40);
        const float t = float(-60 + 100 * u(rng)), td = t - float(20 * u(rng) * u(rng));
        const float p = float(100 + 1000 * u(rng));
        const float asked[][3] = {{t, td, p},
                                  {t, td, p},
                                  {std::nextafter(t, 1e9f), td, p},
                                  {t, std::nextafter(td, -1e9f), p},
                                  {t, td, std::nextafter(p, 1e9f)},
                                  {t, td, p}};
        for (const auto& a : asked) {
            const float want = TV(a[0], a[1], a[2]), got = TV_of_level(level, a[0], a[1], a[2]);
            ASSERT_EQ(std::memcmp(&want, &got, sizeof got), 0) << a[0] << " " << a[1] << " " << a[2];
        }
    }
    EXPECT_EQ(TV_of_level(3, 10.0f, 12.0f, 900.0f), kMissingField);  // dew point above T
}

// The virtual temperatures of a whole sounding at once are each TV's, bit
// for bit: soundings of 1 to 600 levels (past the kept ones), each asked
// for again with some levels changed by the least amount, with hot, cold,
// saturated, very dry and near-zero-pressure levels, and bad values (NaN,
// missing, the dew point above T, no pressure) among good ones; a level
// asked for alone in between is kept for its own values.
TEST(ThermoMoist, VirtualTemperaturesOfAllLevelsAreEachTvs) {
    std::mt19937_64 rng(29);
    std::uniform_real_distribution<double> u(0.0, 1.0);
    int near_zero = 0;
    for (int trial = 0; trial < 400; ++trial) {
        const std::size_t n = trial % 50 == 0 ? 600 : 1 + std::size_t(u(rng) * 60);
        std::vector<float> t(n), td(n), p(n), tv(n);
        for (std::size_t k = 0; k < n; ++k) {
            t[k] = float(-110 + 170 * u(rng));
            td[k] = u(rng) < 0.2 ? t[k] : t[k] - float(60 * u(rng) * u(rng));
            p[k] = u(rng) < 0.05 ? float(0.5 * u(rng)) : float(1100 * (1 - k / double(n + 1)));
            near_zero += p[k] < 1.0f;
            const int bad = int(u(rng) * 60);
            if (bad == 0) t[k] = std::nanf("");
            if (bad == 1) td[k] = kMissingField;
            if (bad == 2) td[k] = t[k] + 1.0f;
            if (bad == 3) p[k] = 0.0f;
        }
        // Asked for again: some levels changed, then the same sounding.
        for (int pass = 0; pass < 3; ++pass) {
            if (pass == 1)
                for (std::size_t k = 0; k < n; k += 3) td[k] = std::nextafter(td[k], -1e9f);
            TV_of_levels(t, td, p, tv);
            for (std::size_t k = 0; k < n; ++k) {
                const float want = TV(t[k], td[k], p[k]);
                ASSERT_EQ(std::memcmp(&want, &tv[k], sizeof want), 0)
                    << t[k] << " " << td[k] << " " << p[k] << " level " << k;
                const float kept = TV_of_level(k, t[k], td[k], p[k]);
                ASSERT_EQ(std::memcmp(&want, &kept, sizeof want), 0) << "kept level " << k;
            }
            if (pass == 1 && n > 5) TV_of_level(5, t[5] + 1.0f, td[5], p[5]);
        }
    }
    EXPECT_GT(near_zero, 100);
}

// The span forms of TV_of_es and O_from_factor give each point's one-point
// value bit for bit: runs of 1-40 points (the lanes and the tail), hot,
// cold, saturated and very dry points, pressures down to near the vapour
// pressure, and bad values among good ones (NaN, missing, the dew point
// above T, T below absolute zero, no pressure, a missing vapour pressure
// or factor).
TEST(ThermoMoist, SpanFormsGiveEachPointsValueBitForBit) {
    std::mt19937_64 rng(31);
    std::uniform_real_distribution<double> u(0.0, 1.0);
    for (int trial = 0; trial < 3000; ++trial) {
        const std::size_t n = 1 + std::size_t(u(rng) * 40);
        std::vector<float> t(n), td(n), p(n), tv(n), o(n);
        std::vector<double> es(n), factor(n);
        for (std::size_t k = 0; k < n; ++k) {
            t[k] = float(-110 + 170 * u(rng));
            td[k] = u(rng) < 0.3 ? t[k] : t[k] - float(60 * u(rng) * u(rng));
            p[k] = float(1100 * u(rng) + 0.5);
            es[k] = thermo::es_nordquist(double(td[k]) + 273.16) * (u(rng) < 0.05 ? 400 : 1);
            factor[k] = std::pow(1000.0 / p[k], 0.286);
            switch (int(u(rng) * 40)) {
                case 0: t[k] = std::nanf(""); break;
                case 1: td[k] = kMissingField; break;
                case 2: td[k] = t[k] + 1.0f; break;
                case 3: p[k] = u(rng) < 0.5 ? 0.0f : -5.0f; break;
                case 4: es[k] = double(kMissingField); break;
                case 5: t[k] = -300.0f; break;
                case 6: factor[k] = double(kMissingField); break;
                case 7: factor[k] = std::nan(""); break;
                default: break;
            }
        }
        TV_of_es(t, td, p, es, tv);
        O_from_factor(t, factor, o);
        for (std::size_t k = 0; k < n; ++k) {
            const float want_tv = TV_of_es(t[k], td[k], p[k], es[k]);
            ASSERT_EQ(std::memcmp(&want_tv, &tv[k], sizeof want_tv), 0)
                << t[k] << " " << td[k] << " " << p[k] << " " << es[k];
            const float want_o = O_from_factor(t[k], factor[k]);
            ASSERT_EQ(std::memcmp(&want_o, &o[k], sizeof want_o), 0) << t[k] << " " << factor[k];
        }
    }
}

TEST(ThermoReference, SaturatedAdiabatsAgreeWithTheIntegratedPseudoAdiabat) {
    const auto rows = reference_rows("ADIABAT");
    ASSERT_EQ(rows.size(), 20u);
    for (const auto& r : rows) {
        ASSERT_EQ(r.size(), 5u);
        const float thw = r[0], p = r[1];
        const double t = r[2], theta = r[3], the = r[4];
        std::ostringstream where;
        where << "thetaw " << thw << " P " << p;
        const float os = OS(thw, 1000.0f);
        const float tmst = TMST(os + kC15, p, 0.0f);
        // Stipanuk's adiabat (L/cp fixed at 2652 K per kg/g, kappa 0.286)
        // runs cold of the integrated pseudo-adiabat with height: 0.25 K by
        // 700 hPa, 0.56 K at 300 hPa on the 25 C adiabat. TSA's last
        // halving step adds 0.03 K.
        const double stipanuk = p >= 700 ? 0.3 : 0.6;
        const std::vector<Check> checks = {
            {"TSA", TSA(os, p), t, stipanuk, stipanuk, false, "Stipanuk adiabat"},
            {"TMST", tmst - kC15, t, stipanuk, stipanuk, false, "Newton on OS, to 0.01 K"},
            {"THWC", THWC(p, static_cast<float>(t)), thw, stipanuk, stipanuk, false,
             "Stipanuk adiabat back to 1000 hPa"},
            // THOTHE's theta-e is theta exp(2.5 ws/T) (Tetens ws, g/kg),
            // not eq. 43: with Bolton's theta-e as input its theta lies up
            // to 0.85 K (25 C adiabat, 1000 hPa) off the pseudo-adiabat.
            {"THOTHE", THOTHE(p, static_cast<float>(the), 0.0f, 0.01f), theta, 0.9, 0.9, false,
             "simplified theta-e"},
        };
        expect_all(checks, where.str(), false);
    }
}

TEST(ThermoReference, LapseRateAgreesWithThePseudoAdiabat) {
    const auto rows = reference_rows("LAPSE");
    ASSERT_EQ(rows.size(), 6u);
    for (const auto& r : rows) {
        ASSERT_EQ(r.size(), 3u);
        std::ostringstream where;
        where << "P " << r[0] << " T " << r[1];
        // The reference keeps L at 2.50084E6 J/kg; PMALRRHS lets it fall by
        // 2370 J/kg per K (3 % lower at 30 C), which steepens the rate by up
        // to 5 % in warm, moist air and flattens it 1 % in cold air.
        expect_all({{"PMALRRHS", PMALRRHS(static_cast<float>(r[0]), static_cast<float>(r[1])),
                     r[2], 0.06, 0.06, true, "L(T) vs constant L"}},
                   where.str(), false);
    }
}

// The virtual rise of saturated air, TV(t, t, p) - t, bounded for every
// colder temperature and higher pressure: the bound the buoyancy searches
// pass layers over with. Random boxes, the points inside them on a fine
// grid, among them the box's own corner; no bound where it cannot be given.
TEST(ThermoMoist, SaturatedVirtualRiseBoundHoldsInsideItsBox) {
    std::mt19937 rng(35);
    std::uniform_real_distribution<double> u(0.0, 1.0);
    double tightest = 1e9;
    int bounded = 0;
    for (int box = 0; box < 400; ++box) {
        const double t_hi = -100.0 + 160.0 * u(rng), p_lo = 50.0 + 1000.0 * u(rng);
        const double bound = saturated_virtual_rise_at_most(t_hi, p_lo);
        if (!std::isfinite(bound)) {  // only where the air could not be saturated
            EXPECT_GT(thermo::es_nordquist(t_hi + 273.16), 0.9 * p_lo) << t_hi << " " << p_lo;
            continue;
        }
        ++bounded;
        for (int k = 0; k <= 60; ++k)
            for (int m = 0; m <= 20; ++m) {
                // The corner itself, then ever colder and denser air.
                const auto t = static_cast<float>(t_hi - (k == 0 ? 0.0 : 0.05 * k * k));
                const auto p = static_cast<float>(p_lo + (m == 0 ? 0.0 : 3.0 * m * m));
                if (double(t) > t_hi || double(p) < p_lo) continue;
                const float tv = TV(t, t, p);
                if (tv == kMissingField) continue;
                ASSERT_LE(double(tv) - t, bound) << t << " " << p;
                if (k == 0 && m == 0) tightest = std::min(tightest, bound - (double(tv) - t));
            }
    }
    EXPECT_GT(bounded, 350);
    EXPECT_LT(tightest, 2e-3);  // not loose at the corner
    const double inf = std::numeric_limits<double>::infinity();
    EXPECT_EQ(saturated_virtual_rise_at_most(61.0, 1000.0), inf);
    EXPECT_EQ(saturated_virtual_rise_at_most(20.0, 0.0), inf);
    EXPECT_EQ(saturated_virtual_rise_at_most(50.0, 10.0), inf);  // no saturation there
    EXPECT_EQ(saturated_virtual_rise_at_most(std::nan(""), 500.0), inf);
}

// The near vapour pressure is within far less than its margin of the
// formula's everywhere in its range (nodes, between them, the ends).
TEST(ThermoMoist, NearVapourPressureIsWithinItsMargin) {
    std::mt19937_64 rng(54);
    std::uniform_real_distribution<double> u(0.0, 1.0);
    double worst = 0;
    for (int k = 0; k < 400000; ++k) {
        const double tk = k == 0   ? thermo::kEsNearLo
                          : k == 1 ? thermo::kEsNearHi
                          : k % 4 == 0 ? thermo::kEsNearLo + 0.125 * std::floor(1840 * u(rng))
                                       : thermo::kEsNearLo + 230 * u(rng);
        const double exact = thermo::es_nordquist(tk), near = thermo::es_nordquist_near(tk);
        worst = std::max(worst, std::fabs(near / exact - 1));
    }
    EXPECT_LT(worst, thermo::kEsNearRel / 10);
}

// TV takes its vapour pressure through a cheaper near value and works the
// formula out only where the near value cannot tell the float: the result
// is the formula's bit for bit, on every kind of air, near 0 C (where the
// floats are finest), at the ends of the near value's range and beyond.
TEST(ThermoMoist, VirtualTemperatureIsItsFormulaBitForBit) {
    std::mt19937_64 rng(53);
    std::uniform_real_distribution<double> u(0.0, 1.0);
    for (int k = 0; k < 300000; ++k) {
        float t = 0;
        switch (k % 5) {
            case 0: t = float(-0.01 + 0.02 * u(rng)); break;            // near 0 C
            case 1: t = float(-125 + 2 * u(rng)); break;                 // the near range's cold end
            case 2: t = float(-180 + 320 * u(rng)); break;               // beyond both ends
            default: t = float(-80 + 125 * u(rng)); break;
        }
        const float td = k % 7 == 0 ? t : t - float(40 * u(rng) * u(rng));
        const float p = k % 11 == 0 ? float(1 + 30 * u(rng)) : float(50 + 1050 * u(rng));
        // The offset as TV adds it: the float 273.16 (kCelsiusToKelvinTheta).
        const float want = TV_of_es(t, td, p, thermo::es_nordquist(td + double(273.16f)));
        const float got = TV(t, td, p);
        ASSERT_EQ(std::memcmp(&want, &got, sizeof got), 0) << t << " " << td << " " << p;
    }
}

// HUM takes its ratio from the tabled logarithms of both vapour pressures
// and works the pressures out only where that cannot tell the float: the
// result is the ratio of the pressures bit for bit, for dew points at and
// far below the temperature, near 0 C, at the table's ends and beyond.
TEST(ThermoMoist, HumidityIsTheRatioOfItsVapourPressuresBitForBit) {
    std::mt19937_64 rng(55);
    std::uniform_real_distribution<double> u(0.0, 1.0);
    const double c16 = double(273.16f);  // the offset as HUM adds it
    for (int k = 0; k < 300000; ++k) {
        float t = 0;
        switch (k % 5) {
            case 0: t = float(-0.01 + 0.02 * u(rng)); break;     // near 0 C
            case 1: t = float(-104 + 2 * u(rng)); break;          // the table's cold end (170 K)
            case 2: t = float(-180 + 320 * u(rng)); break;        // beyond both ends
            case 3: t = float(125 + 2 * u(rng)); break;           // the table's warm end (400 K)
            default: t = float(-60 + 100 * u(rng)); break;
        }
        const float td = k % 7 == 0 ? t
                         : k % 13 == 0 ? std::nextafter(t, -1000.0f)
                                       : t - float(80 * u(rng) * u(rng));
        const double es = thermo::es_nordquist(t + c16), e = thermo::es_nordquist(td + c16);
        const auto present = [](double x) { return std::fabs(x) < double(kMissingFieldTest); };
        const double ratio = 100 * e / es;
        const float want = present(es) && present(e) && present(ratio) ? float(ratio) : kMissingField;
        const float got = HUM(t, td);
        ASSERT_EQ(std::memcmp(&want, &got, sizeof got), 0) << t << " " << td << " " << got << " " << want;
    }
}

// The table form of the saturated virtual rise bound is never below the
// formula's and hardly looser: the searches may take either.
TEST(ThermoMoist, TabledSaturatedVirtualRiseBoundIsAtLeastTheFormulas) {
    std::mt19937 rng(36);
    std::uniform_real_distribution<double> u(0.0, 1.0);
    int bounded = 0;
    for (int k = 0; k < 200000; ++k) {
        const double t_hi = -290.0 + 360.0 * u(rng), p_lo = k % 9 == 0 ? 5 * u(rng) : 1100 * u(rng);
        const double exact = saturated_virtual_rise_at_most(t_hi, p_lo);
        const double tabled = saturated_virtual_rise_bound(t_hi, p_lo);
        ASSERT_GE(tabled, exact) << t_hi << " " << p_lo;
        // Colder than the table, every temperature takes its first node.
        if (!std::isfinite(exact) || exact > 5 || t_hi < -100) continue;
        ++bounded;
        ASSERT_LE(tabled, exact * (t_hi > 0 ? 1.005 : 1.015) + 1e-9) << t_hi << " " << p_lo;
    }
    EXPECT_GT(bounded, 50000);
    EXPECT_EQ(saturated_virtual_rise_bound(60.5, 1000.0), std::numeric_limits<double>::infinity());
}

// The layer form is never below the bound at each pressure of its layer
// (the ends, the steps between, with one temperature after another) and
// hardly looser; outside what it can bound it gives none.
TEST(ThermoMoist, LayerSaturatedVirtualRiseBoundHoldsAtEveryPressureOfItsLayer) {
    std::mt19937 rng(37);
    std::uniform_real_distribution<double> u(0.0, 1.0);
    int bounded = 0;
    for (int layer = 0; layer < 3000; ++layer) {
        const double p_lo = layer % 7 == 0 ? 1 + 30 * u(rng) : 60 + 1000 * u(rng);
        const double p_hi = p_lo + (layer % 5 == 0 ? 0.0 : 60 * u(rng));
        SaturatedRiseBound rise(p_lo, p_hi);
        for (int k = 0; k < 6; ++k) {
            const double t_hi = -120.0 + 185.0 * u(rng);
            rise.up_to(t_hi);
            for (int m = 0; m <= 16; ++m) {
                const double p = m == 16 ? p_hi : p_lo + (p_hi - p_lo) * m / 16.0;
                const double each = saturated_virtual_rise_bound(t_hi, p), layered = rise.at(p);
                ASSERT_GE(layered, each) << t_hi << " " << p_lo << " " << p_hi << " " << p;
                // Looser by the enhancement's change over the layer, which
                // grows as 1/p^2: small where soundings' layers are deep.
                if (!std::isfinite(each) || each > 5 || p_lo < 100) continue;
                ++bounded;
                ASSERT_LE(layered, each * 1.002 + 1e-9) << t_hi << " " << p_lo << " " << p_hi << " " << p;
            }
        }
    }
    EXPECT_GT(bounded, 80000);
    const double inf = std::numeric_limits<double>::infinity();
    SaturatedRiseBound none;
    none.up_to(20.0);
    EXPECT_EQ(none.at(500.0), inf);
    SaturatedRiseBound upside_down(600.0, 500.0), warm(500.0, 600.0);
    upside_down.up_to(20.0);
    EXPECT_EQ(upside_down.at(550.0), inf);
    warm.up_to(61.0);
    EXPECT_EQ(warm.at(550.0), inf);
    warm.up_to(std::nan(""));
    EXPECT_EQ(warm.at(550.0), inf);
    warm.up_to(20.0);  // a bound again once the temperature has one
    EXPECT_LT(warm.at(550.0), 5.0);
}

TEST(ThermoMoist, UnitRulesAndWriteBack) {
    // The 120 rule: a value above 120 is kelvin (minus 273.16).
    EXPECT_FLOAT_EQ(AMIXR(20, 850), AMIXR(293.16f, 850));
    EXPECT_FLOAT_EQ(ESUBS(-5), ESUBS(268.16f));
    float td = 293.16f;
    const float kg = DPMIXR(td, 850);
    EXPECT_NEAR(td, 20.0f, 1e-4f) << "DPMIXR writes the Celsius value back";
    float td_c = 20;
    EXPECT_FLOAT_EQ(kg, DPMIXR(td_c, 850));
    EXPECT_EQ(td_c, 20.0f) << "a Celsius value is left as it is";

    // TCON: Celsius below 180 becomes kelvin (plus 273.15) in place, and the
    // converted values give the same result again.
    float t = 20, d = 10;
    const float first = TCON(t, d);
    EXPECT_FLOAT_EQ(t, 293.15f);
    EXPECT_FLOAT_EQ(d, 283.15f);
    EXPECT_FLOAT_EQ(TCON(t, d), first);
    EXPECT_FLOAT_EQ(TLCL(20, 10), first) << "TLCL is TCON without the write-back";
    // At exactly 180 TCON keeps the value as kelvin, where is_kelvin (the
    // soundings' rule) reads 180 as Celsius.
    for (const auto& [v, celsius] : {std::pair{179.9f, true}, {180.0f, false}, {180.1f, false}}) {
        float tt = v, dd = 150.0f;
        TCON(tt, dd);
        EXPECT_EQ(tt, celsius ? float(v + 273.15) : v) << v;
        EXPECT_EQ(is_below_kelvin_scale(v), celsius) << v;
    }
    EXPECT_FALSE(is_kelvin(180.0f));
    EXPECT_TRUE(is_kelvin(180.1f));

    // DWPT: kelvin above 200 becomes Celsius (minus 273.16) in place.
    float tk = 293.16f;
    const float dk = DWPT(tk, 60);
    EXPECT_NEAR(tk, 20.0f, 1e-4f);
    float tc = 20;
    EXPECT_FLOAT_EQ(dk, DWPT(tc, 60));
    EXPECT_FLOAT_EQ(dk, 20 - DWPTD(20, 60) + 273.16f);
    EXPECT_FLOAT_EQ(DWPT(tc, 100), 293.16f) << "saturated: no depression";

    // DEWPNT raises a mixing ratio below 1E-5 kg/kg to 1E-5.
    EXPECT_FLOAT_EQ(DEWPNT(0, 1000), DEWPNT(1e-5f, 1000));
    EXPECT_FLOAT_EQ(DEWPNT(-1, 1000), DEWPNT(1e-5f, 1000));
}

TEST(ThermoAdiabats, SpecialResultsAndContinuity) {
    EXPECT_FLOAT_EQ(MYTW(280, 280, 1000), 280.0f) << "TD = T: (T + TD)/2";
    EXPECT_FLOAT_EQ(MYTW(280, 285, 1000), 282.5f) << "TD > T: (T + TD)/2";
    EXPECT_FLOAT_EQ(MYTW(90, 80, 1000), 90.0f) << "below 100 K: T itself";
    // The Wobus function meets itself at 20 C: 15.13 from both sides.
    EXPECT_NEAR(WOBUS(20), 15.13f, 1e-4f);
    EXPECT_NEAR(WOBUS(20.001f), 15.13f, 2e-3f);
    EXPECT_NEAR(WOBUS(19.999f), 15.13f, 2e-3f);
    // Saturated air: the wet bulb is the temperature (within TSA's 0.06 K).
    EXPECT_NEAR(TW(15, 15, 850), 15.0f, 0.06f);
    // TMST ends with -9999 when its Newton steps leave the range of OS (air
    // too warm to be saturated at 300 hPa).
    EXPECT_EQ(TMST(1500, 300, 0), -9999.0f);
}

// THW takes T and TD in kelvin and feeds its condensation-temperature fit
// and the Wobus function Celsius, so it agrees with the independent OW over
// the range of the atmosphere. Fed kelvin, the fit gave values near 230.
TEST(ThermoAdiabats, ThwKelvinInputGivesCelsiusWetBulbPotentialTemperature) {
    const float pressures[] = {1000, 850, 700, 500};
    for (float p : pressures) {
        for (float t = -30; t <= 30; t += 10) {
            for (float dep : {0.0f, 5.0f, 15.0f}) {
                const float thw = THW(t + kC15, p, t - dep + kC15);
                const float ow = OW(t, t - dep, p);
                // Two approximations of 0.3 and 0.45 K each (see above).
                EXPECT_NEAR(thw, ow, 0.75f) << t << " C, depression " << dep << ", " << p;
            }
        }
    }
}

TEST(ThermoMoist, BadInputGivesMissingNeverNaN) {
    constexpr float kM = kMissingField;
    struct Bad {
        const char* what;
        float got;
    };
    float t_in = 20, td_in = 30;  // dew point above temperature
    float tr = 20;
    float td_miss = kM;
    const Bad rows[] = {
        {"ESAT below 0 K", ESAT(-300)},
        {"ESUBS below 0 K", ESUBS(-300)},
        {"VAPRP below 0 K", VAPRP(-300)},
        {"VP at 0 K", VP(0, 0)},
        {"VP ice at -5 K", VP(-5, -1)},
        {"AMIXR at 0 hPa", AMIXR(20, 0)},
        {"AMIXR at -5 hPa", AMIXR(20, -5)},
        {"W with es above P", W(100, 50)},
        {"W at 0 hPa", W(20, 0)},
        {"WMR at 0 hPa", WMR(0, 20)},
        {"DMIXR at 0 hPa", DMIXR(300, 0, 0)},
        {"DPMIXR missing", DPMIXR(td_miss, 850)},
        {"DEWPNT at 0 hPa", DEWPNT(0.01f, 0)},
        {"DEWPNT missing", DEWPNT(kM, 1000)},
        {"DWPTD RH 0", DWPTD(20, 0)},
        {"DWPTD RH 101", DWPTD(20, 101)},
        {"DWPTD RH -5", DWPTD(20, -5)},
        {"DWPT RH 0", DWPT(tr, 0)},
        {"HUM TD above T", HUM(10, 20)},
        {"HUM below 0 K", HUM(-300, -300)},
        {"TMR W 0", TMR(0, 1000)},
        {"TMR at 0 hPa", TMR(10, 0)},
        {"TV TD above T", TV(10, 20, 1000)},
        {"TV at 0 hPa", TV(20, 10, 0)},
        {"TVRK TD above T", TVRK(10, 20, 1000)},
        {"TCON TD above T", TCON(t_in, td_in)},
        {"TLCL TD above T", TLCL(10, 20)},
        {"TLCL below 0 K", TLCL(-300, -300)},
        {"PCON at 0 hPa", PCON(0, 20, 10)},
        {"PRLCL TL 0 K", PRLCL(20, 1000, 0)},
        {"POTTEMP TD above T", POTTEMP(300, 310, 1000, 0)},
        {"EPT TD above T", EPT(10, 20, 1000)},
        {"EPT at 0 hPa", EPT(20, 10, 0)},
        {"THTAE at 0 hPa", THTAE(0, 20, 10)},
        {"ADIABATIC_TE at 0 hPa", ADIABATIC_TE(300, 0)},
        {"OS at 0 hPa", OS(20, 0)},
        {"OS not saturable", OS(100, 50)},
        {"TSA missing", TSA(kM, 500)},
        {"TSA at 0 hPa", TSA(20, 0)},
        {"TMST THE 0 K", TMST(0, 500, 0)},
        {"TMST at -1 hPa", TMST(300, -1, 0)},
        {"THOTHE at 0 hPa", THOTHE(0, 330, 0, 0.01f)},
        {"TW TD above T", TW(10, 20, 1000)},
        {"TW at 0 hPa", TW(20, 10, 0)},
        {"OW TD above T", OW(10, 20, 1000)},
        {"MYTW below 0 K", MYTW(-5, 250, 1000)},
        {"MYTW at 0 hPa", MYTW(300, 290, 0)},
        {"WOBUS below 0 K", WOBUS(-300)},
        {"THW TD above T", THW(283, 1000, 293)},
        {"THW 0 K", THW(0, 1000, 0)},
        {"THWC at 0 hPa", THWC(0, 20)},
        {"PMALRRHS at 0 hPa", static_cast<float>(PMALRRHS(0, 300))},
        {"PMALRRHS below 0 K", static_cast<float>(PMALRRHS(1000, -1))},
    };
    for (const Bad& b : rows) EXPECT_EQ(b.got, kM) << b.what;
    EXPECT_FLOAT_EQ(t_in, 293.15f) << "TCON still converts in place";
}

// Every function over a spread of ordinary and bad values, NaN and infinity
// among them: the result is a number (possibly the missing value), and
// every call returns (the iterations are bounded).
TEST(ThermoMoist, NoInputGivesNaN) {
    const float nan = std::nanf("");
    const float inf = INFINITY;
    const float vals[] = {-1e10f, -300, -50, -1, 0, 1, 20, 90, 150, 300, 500, 1000, 1e5f,
                          kMissingField, -kMissingField, nan, inf, -inf};
    auto ok = [](double v) { return !std::isnan(v) && std::isfinite(v); };
    for (float a : vals) {
        for (float b : vals) {
            float ma = a, mb = b, mc = a;
            const double two[] = {
                AMIXR(a, b), DPMIXR(ma, b), W(a, b), WMR(a, b), DMIXR(a, b, 0), DMIXR(a, b, -1),
                DEWPNT(a, b), DWPT(mc, b), DWPTD(a, b), HUM(a, b), TMR(a, b), TCON(ma, mb),
                TLCL(a, b), POW(a, b), OS(a, b), TSA(a, b), THWC(a, b), PMALRRHS(a, b),
                ADIABATIC_TE(a, b), THTA(a, b), O(a, b), TDA(a, b), TH2PRS(a, b),
            };
            for (double v : two) EXPECT_TRUE(ok(v)) << a << ", " << b;
            for (float c : {-300.0f, 10.0f, 300.0f, 850.0f, nan, kMissingField}) {
                const double three[] = {
                    TV(a, b, c), TVRK(a, b, c), PCON(a, b, c), PRLCL(a, b, c),
                    POTTEMP(a, b, c, 0), EPT(a, b, c), THTAE(a, b, c), TMST(a, b, c),
                    TW(a, b, c), OW(a, b, c), MYTW(a, b, c), THW(a, b, c),
                    THOTHE(a, b, c, 0.01f), THOTHE(c, a, 0, b),
                };
                for (double v : three) EXPECT_TRUE(ok(v)) << a << ", " << b << ", " << c;
            }
        }
        const double one[] = {ESUBS(a), ESAT(a), VAPRP(a), VP(a, 0), VP(a, -1), WOBUS(a),
                              TMCK(a), TMKC(a), TMFK(a), TMFC(a), TMCF(a), TMKF(a)};
        for (double v : one) EXPECT_TRUE(ok(v)) << a;
    }
}

// TSA checks only the nodes next to the temperature it expects: random
// adiabats and pressures (whole hPa, any float, 1000 hPa), a fifth of them
// the adiabats through a node's own temperature, where the search can end
// early or a step is too close to call.
TEST(SaturatedAdiabat, TsaGivesThePlainSearchOnRandomAndNodeAdiabats) {
    std::mt19937_64 rng(12345);
    std::uniform_real_distribution<double> u(0.0, 1.0);
    int32_t checked = 0;
    for (int k = 0; k < 200000; ++k) {
        float p = k % 3 == 0 ? float(1 + std::floor(1100 * u(rng))) : float(20 + 1100 * u(rng));
        if (k % 7 == 0) p = 1000.0f;
        float os = float(-100 + 300 * u(rng));
        if (k % 5 == 0) {
            const double tq = 133.16 + std::floor(u(rng) * 4096) * (120.0 / 2048);
            os = OS(float(tq - double(kCelsiusToKelvinTheta)), p);
            if (os == kMissingField) continue;
        }
        const float want = tsa_plain(os, p), got = TSA(os, p);
        ASSERT_EQ(std::memcmp(&want, &got, sizeof got), 0) << "OS " << os << " P " << p;
        ++checked;
    }
    EXPECT_GT(checked, 190000);
}

}  // namespace
}  // namespace zlv
