// CAPE, CIN and the parcel quantities of point soundings and of a grid.
// The CAPE reference is integrated here in 0.25-hPa steps between the
// parcel's LFC and EL (environment linear in ln p, the parcel on
// TSA(OS(TLCL, PLCL), p)), so it checks the refinement and the sums of the
// positive area rather than restating them.
#include "diagnostics/cape_cin.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>
#include <limits>
#include <string>
#include <utility>
#include <vector>

#include "common/blocks.h"
#include "common/constants.h"
#include "diagnostics/column_threads.h"
#include "diagnostics/parcel_levels.h"
#include "diagnostics/thermo_adiabats.h"
#include "diagnostics/thermo_functions.h"
#include "diagnostics/thermo_moist.h"
#include "diagnostics/thermo_parcel.h"
#include "tests/diagnostics/block_settings.h"
#include "tests/diagnostics/parcel_sounding.h"
#include "tests/support/console_fixture.h"

namespace zlv {
namespace {

constexpr float kM = kMissingField;
const float kNaN = std::numeric_limits<float>::quiet_NaN();

struct SettingsGuard {
    int32_t choice = DIAGSET.IPARCL;
    bool virt = DIAGSET.LVTMP, feet = RUNSET.LFEET;
    SettingsGuard(int32_t c = 1) { DIAGSET.IPARCL = c, DIAGSET.LVTMP = false, RUNSET.LFEET = false; }
    ~SettingsGuard() { DIAGSET.IPARCL = choice, DIAGSET.LVTMP = virt, RUNSET.LFEET = feet; }
};

float quantity(const test::Column& c, int32_t iopt) {
    ParcelPoint pt;
    return parcel_quantity(test::point_of(c), ParcelQuantity(iopt), pt, test::block_settings());
}

double lnp_interp(const test::Column& c, const std::vector<float>& v, double p) {
    for (std::size_t k = 0; k + 1 < c.p.size(); ++k)
        if (c.p[k] >= p && p >= c.p[k + 1])
            return v[k] + (double(v[k + 1]) - v[k]) * std::log(p / c.p[k]) /
                              std::log(double(c.p[k + 1]) / c.p[k]);
    return kM;
}

// With virtual temperatures the parcel (saturated above its LCL) and the
// environment (its own dew point) are both virtual; the parcel is lifted
// from its real temperature either way.
TEST(CapeCin, CapeMatchesAFineIntegrationFromLfcToEl) {
    SettingsGuard g;
    for (bool virt : {false, true})
    for (float t0 : {26.0f, 30.0f, 33.0f}) {
        SCOPED_TRACE(std::to_string(t0) + (virt ? " virtual" : ""));
        DIAGSET.LVTMP = virt;
        const test::Column c = test::summer_column(t0, 3.0f);
        const float plfc = quantity(c, 20), peql = quantity(c, 26);
        ASSERT_LT(plfc, 1000.0f);
        ASSERT_LT(peql, plfc);
        float tlcl, plcl, zl, ws, tdl;
        lifted_lcl(c.t[0], c.td[0], c.p[0], 1, tlcl, plcl, zl, ws, tdl);
        const float os = OS(tlcl, plcl);
        std::vector<float> tenv = c.t;
        if (virt)
            for (std::size_t k = 0; k < tenv.size(); ++k) tenv[k] = TV(c.t[k], c.td[k], c.p[k]);
        double sum = 0;
        for (double p = plfc; p - 0.25 >= peql - 1e-6; p -= 0.25) {
            const double q = p - 0.25;
            auto excess = [&](double pp, double& the) {
                the = O(float(lnp_interp(c, tenv, pp)), float(pp));
                const float tp = TSA(os, float(pp));
                return double(O(virt ? TV(tp, tp, float(pp)) : tp, float(pp))) - the;
            };
            double th1, th2;
            const double e1 = excess(p, th1), e2 = excess(q, th2);
            const double dz = lnp_interp(c, c.z, q) - lnp_interp(c, c.z, p);
            const double m = 0.5 * (e1 + e2);
            if (m > 0) sum += m / (0.5 * (th1 + th2) + 273.15) * dz;
        }
        const double want = 9.8 * sum;
        EXPECT_NEAR(quantity(c, 1), want, 0.02 * want + 2.0);
        const float cin = quantity(c, -1);
        EXPECT_LE(cin, 0.0f);
        EXPECT_GT(cin, -300.0f);
    }
}

// The standard virtual-temperature correction counts the moisture once on
// each side: a few to about 25 % more CAPE than plain temperatures give,
// with the parcel and its LCL those of its real temperature.
TEST(CapeCin, VirtualTemperatureCapeLiesSomewhatAbovePlainCape) {
    SettingsGuard g;
    for (float t0 : {24.0f, 28.0f, 32.0f})
        for (float dep0 : {1.0f, 4.0f, 8.0f}) {
            SCOPED_TRACE(std::to_string(t0) + " " + std::to_string(dep0));
            const test::Column c = test::summer_column(t0, dep0);
            DIAGSET.LVTMP = false;
            const float plain = quantity(c, 1), plcl = quantity(c, 8), tlcl = quantity(c, 10);
            DIAGSET.LVTMP = true;
            const float virt = quantity(c, 1);
            EXPECT_EQ(quantity(c, 8), plcl);
            EXPECT_EQ(quantity(c, 10), tlcl);
            EXPECT_EQ(quantity(c, 3), c.t[0]);
            if (plain < 100.0f) continue;
            // A weak parcel gains relatively more: the correction adds
            // tens of J/kg over the LFC-EL depth whatever the CAPE.
            EXPECT_GT(virt, 1.02f * plain);
            EXPECT_LT(virt, 1.25f * plain + 60.0f);
        }
}

TEST(CapeCin, StableColumnHasNoLfcAndSaysSo) {
    SettingsGuard g;
    // A strong inversion over a cool, moist ground: the parcel never wins.
    const test::Column c = test::column_of([](float p) { return p > 999.0f ? 10.0f : 25.0f; },
                                           [](float p) { return p > 999.0f ? 8.0f : 0.0f; });
    EXPECT_EQ(quantity(c, 1), kNoCape);
    EXPECT_EQ(quantity(c, -1), kNoCin);
    for (int32_t iopt = 20; iopt <= 30; ++iopt) EXPECT_EQ(quantity(c, iopt), kM) << iopt;
    // The parcel and its condensation level are still there.
    EXPECT_EQ(quantity(c, 2), 1000.0f);
    EXPECT_NEAR(quantity(c, 3), 10.0f, 1e-4f);
    EXPECT_LT(quantity(c, 8), 1000.0f);
}

TEST(CapeCin, ParcelStartingAtItsLfcHasNoCin) {
    SettingsGuard g;
    // Saturated at the ground and warmer than the air above.
    const test::Column c = test::column_of([](float p) { return p > 999.0f ? 25.0f : -90.0f; },
                                           [](float p) { return p > 999.0f ? 25.0f : -100.0f; });
    EXPECT_NEAR(quantity(c, 20), 1000.0f, 2.0f);
    EXPECT_EQ(quantity(c, -1), kNoCin);
    EXPECT_GT(quantity(c, 1), 1000.0f);
}

TEST(CapeCin, AreaBelowOneJoulePerKilogramIsNoCape) {
    // The environment a little warmer than the parcel's adiabat: no
    // positive area.
    const float os = OS(20.0f, 900.0f);
    std::vector<float> p, z, t;
    for (int k = 0; k < 10; ++k) {
        p.push_back(900.0f - 50.0f * float(k));
        z.push_back(1000.0f + 500.0f * float(k));
        t.push_back(TSA(os, p.back()) + 0.3f);
    }
    EXPECT_EQ(POSAREA(p[0], 99999.0f, t[0], kM, z[0], kM, os, p, z, t, 10), kNoCape);
    // Half a kelvin colder than the parcel: a small area, counted.
    for (float& v : t) v -= 0.8f;
    const float cape = POSAREA(p[0], 99999.0f, t[0], kM, z[0], kM, os, p, z, t, 10);
    EXPECT_GT(cape, 1.0f);
    EXPECT_NEAR(cape, 9.8 * 0.5 / 290.0 * 4500.0, 25.0);
}

TEST(CapeCin, HeightsInFeetExceptTheMaximumParcelLevel) {
    SettingsGuard g;
    const test::Column c = test::summer_column(24.0f, 3.0f);
    std::vector<float> metres;
    const int32_t opts[] = {5, 9, 17, 23, 29, 30};
    for (int32_t o : opts) metres.push_back(quantity(c, o));
    RUNSET.LFEET = true;
    for (std::size_t k = 0; k < 6; ++k) {
        ASSERT_LT(metres[k], 1e30f) << opts[k];
        const float f = opts[k] == 30 ? 1.0f : 3.28f;
        EXPECT_FLOAT_EQ(quantity(c, opts[k]), metres[k] * f) << opts[k];
    }
}

// The sounding array of NX x NY columns with NL levels, all holding the
// column C (temperatures plus OFFSET, 273.16 for kelvin).
std::vector<float> array_of(const std::vector<test::Column>& cols, int32_t nx, int32_t ny,
                            float offset = 0.0f) {
    const std::size_t n = std::size_t(nx) * std::size_t(ny), nl = cols[0].p.size();
    std::vector<float> a(n * 10 * nl, kM);
    for (std::size_t pt = 0; pt < n; ++pt) {
        const test::Column& c = cols[pt % cols.size()];
        for (std::size_t l = 0; l < nl; ++l) {
            a[(l * 10 + 0) * n + pt] = c.p[l];
            a[(l * 10 + 1) * n + pt] = c.z[l];
            a[(l * 10 + 2) * n + pt] = c.t[l] + offset;
            a[(l * 10 + 3) * n + pt] = c.td[l] + offset;
        }
    }
    return a;
}

TEST(CapeCin, KelvinAndCelsiusSoundingsGiveTheSameResults) {
    SettingsGuard g;
    const std::vector<test::Column> cols = {test::summer_column(30.0f, 3.0f)};
    const auto cel = array_of(cols, 1, 1), kel = array_of(cols, 1, 1, 273.16f);
    PointSounding a, b;
    point_sounding(cel, 19, 1, 1, 0, 0, 0, a);
    point_sounding(kel, 19, 1, 1, 0, 0, 0, b);
    ASSERT_EQ(a.n, 19);
    for (int32_t iopt = -1; iopt <= 30; ++iopt) {
        if (iopt == 0) continue;
        ParcelPoint x, y;
        EXPECT_NEAR(parcel_quantity(a, ParcelQuantity(iopt), x, test::block_settings()), parcel_quantity(b, ParcelQuantity(iopt), y, test::block_settings()), 2e-3f) << iopt;
    }
}

// The levels of a list (the surface, boundary layers, then pressure levels
// from 1050 hPa up) enter the point sounding in pressure order where they
// lie above the ground; the user's parcel level follows its level.
TEST(CapeCin, PointSoundingPutsTheLevelsAboveTheGroundInPressureOrder) {
    auto temp = [](float p) { return 30.0f + 52.0f * std::log(p / 1000.0f); };
    struct Row {
        const char* what;
        float ground;         // the surface pressure; kM: the surface has none
        float kpar_p;         // the pressure of the user's level in the list
        float kept_kpar_p;    // its pressure in the sounding; 0: not kept
    };
    const Row rows[] = {
        {"1000 hPa above the ground", 1013.0f, 1000.0f, 1000.0f},
        {"1000 hPa below the ground", 990.0f, 1000.0f, 0.0f},
        {"the surface's own level", 1013.0f, 1013.0f, 1013.0f},
        {"no surface pressure: the lowest boundary layer is the ground", kM, 1000.0f, 0.0f},
        {"a boundary layer at 1000 hPa keeps the level", 1015.0f, 1000.0f, 0.0f},
        {"1050 hPa under every ground", 1040.0f, 1050.0f, 0.0f},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.what);
        const float g = r.ground == kM ? 1010.0f : r.ground;
        std::vector<float> p = {r.ground, g - 15.0f, g - 45.0f, g - 75.0f};
        for (float q = 1050.0f; q >= 100.0f; q -= 50.0f) p.push_back(q);
        test::Column c;
        for (float q : p) {
            c.p.push_back(q);
            c.t.push_back(temp(q == kM ? g : q));
            c.td.push_back(c.t.back() - 5.0f);
            c.z.push_back(q == kM ? 0.0f : 8000.0f * std::log(1013.0f / q));
        }
        int32_t kpar = 0;
        for (std::size_t l = 0; l < p.size(); ++l)
            if (p[l] == r.kpar_p) kpar = int32_t(l) + 1;
        const auto a = array_of({c}, 1, 1);
        PointSounding s;
        point_sounding(a, c.n(), 1, 1, 0, 0, kpar, s);
        std::vector<float> want;
        for (float q : p)
            if (q != kM && q <= (r.ground == kM ? g - 15.0f : g) &&
                std::find(want.begin(), want.end(), q) == want.end())
                want.push_back(q);
        std::sort(want.begin(), want.end(), std::greater<float>());
        ASSERT_EQ(s.n, int32_t(want.size()));
        for (int32_t k = 0; k < s.n; ++k) {
            const std::size_t m = std::size_t(k);
            ASSERT_EQ(s.p[m], want[m]) << k;
            EXPECT_EQ(s.t[m], temp(want[m])) << k;  // each level keeps its own values
        }
        if (r.kept_kpar_p == 0.0f) {
            EXPECT_EQ(s.kpar, 0);
        } else {
            ASSERT_GT(s.kpar, 0);
            EXPECT_EQ(s.p[std::size_t(s.kpar - 1)], r.kept_kpar_p);
        }
    }
}

// Bad soundings: every option gives a finite value that is the missing
// value, CAPE's or CIN's "none", or an ordinary result; nothing reads past
// the sounding.
TEST(CapeCin, BadSoundingsGiveMissingValuesNeverNaN) {
    SettingsGuard g;
    const test::Column good = test::summer_column(30.0f, 3.0f);
    struct Row {
        const char* what;
        std::function<void(test::Column&)> spoil;
        int32_t levels_kept;  // -1: not checked
    };
    const Row rows[] = {
        {"one level", [](test::Column& c) { c.p.resize(1), c.z.resize(1), c.t.resize(1), c.td.resize(1); }, 1},
        {"all missing", [](test::Column& c) { for (auto& v : c.t) v = kM; }, 0},
        {"NaN temperatures", [](test::Column& c) { for (auto& v : c.t) v = kNaN; }, 0},
        {"inverted pressures", [](test::Column& c) { std::reverse(c.p.begin(), c.p.end()); }, 1},
        {"duplicated pressures", [](test::Column& c) { for (std::size_t k = 1; k < c.p.size(); k += 2) c.p[k] = c.p[k - 1]; }, 10},
        {"surface above the top level", [](test::Column& c) { c.p[0] = 50.0f; }, 1},
        {"dew point above temperature", [](test::Column& c) { for (auto& v : c.td) v += 10.0f; }, 19},
        {"zero and negative pressures", [](test::Column& c) { for (std::size_t k = 3; k < c.p.size(); ++k) c.p[k] = -c.p[k] * 0.0f; }, 3},
        {"missing dew points", [](test::Column& c) { for (std::size_t k = 1; k < c.td.size(); k += 2) c.td[k] = kM; }, 10},
        {"no dew point at all", [](test::Column& c) { for (auto& v : c.td) v = kM; }, 0},
        {"NaN dew points aloft", [](test::Column& c) { for (std::size_t k = 4; k < c.td.size(); ++k) c.td[k] = kNaN; }, 4},
    };
    for (int32_t choice = 0; choice <= 3; ++choice)
    for (bool virt : {false, true}) {
        DIAGSET.IPARCL = choice;
        DIAGSET.LVTMP = virt;
        for (const Row& r : rows) {
            SCOPED_TRACE(std::string(r.what) + ", parcel choice " + std::to_string(choice) +
                         (virt ? ", virtual temperatures" : ""));
            test::Column c = good;
            r.spoil(c);
            const auto a = array_of({c}, 1, 1);
            PointSounding s;
            point_sounding(a, c.n(), 1, 1, 0, 0, 3, s);
            if (r.levels_kept >= 0) {
                EXPECT_EQ(s.n, r.levels_kept);
            }
            for (int32_t k = 0; k < s.n; ++k) {
                ASSERT_LE(s.td[std::size_t(k)], s.t[std::size_t(k)]);
                if (k > 0) {
                    ASSERT_LT(s.p[std::size_t(k)], s.p[std::size_t(k - 1)]);
                }
            }
            for (int32_t iopt = -1; iopt <= 30; ++iopt) {
                if (iopt == 0) continue;
                ParcelPoint pt;
                const float v = parcel_quantity(s, ParcelQuantity(iopt), pt, test::block_settings());
                ASSERT_TRUE(std::isfinite(v)) << iopt;
                if (iopt == 1) {
                    ASSERT_TRUE(v == kNoCape || v >= 1.0f) << v;
                }
                if (iopt == -1) {
                    ASSERT_TRUE(v == kNoCin || v <= 0.0f) << v;
                }
            }
        }
    }
}

// The parcel codes and the option codes they stand for, as the command
// language has them.
TEST(ParcelWords, EveryParcelCodeNamesItsQuantity) {
    const std::pair<const char*, int32_t> want[] = {
        {"CPOS", 1},  {"CNEG", -1}, {"PLPL", 2},  {"TLPL", 3},  {"DLPL", 4},  {"HLPL", 5},
        {"THLP", 6},  {"TELP", 7},  {"PLCL", 8},  {"HLCL", 9},  {"TLCL", 10}, {"DLCL", 11},
        {"MLCL", 12}, {"THLC", 13}, {"TELC", 14}, {"PCCL", 15}, {"TCCL", 16}, {"HCCL", 17},
        {"THCC", 18}, {"TECC", 19}, {"PLFC", 20}, {"TLFC", 21}, {"DLFC", 22}, {"HLFC", 23},
        {"THLF", 24}, {"TELF", 25}, {"PEQL", 26}, {"TEQL", 27}, {"DEQL", 28}, {"HEQL", 29},
        {"MPCL", 30},
    };
    ASSERT_EQ(std::size(kParcelWords), std::size(want));
    for (const auto& [word, code] : want) {
        const auto q = parcel_quantity_of(word);
        ASSERT_TRUE(q.has_value()) << word;
        EXPECT_EQ(int32_t(*q), code) << word;
    }
    for (const char* other : {"BRCH", "CAPE", "CINH", "TEMP", "CPO", ""})
        EXPECT_FALSE(parcel_quantity_of(other).has_value()) << other;
}

// The levels of a parcel's path are those its level quantities give, and
// a path is followed no further than asked.
TEST(ParcelPathLevels, LevelsAreThoseOfTheLevelQuantities) {
    SettingsGuard g;
    using Q = ParcelQuantity;
    for (bool virt : {false, true}) {
        DIAGSET.LVTMP = virt;
        const test::Column c = test::summer_column(30.0f, 3.0f);
        const PointSounding s = test::point_of(c);
        const ParcelLevels l = parcel_path_levels(s, ParcelStage::El, test::block_settings());
        ASSERT_TRUE(l.parcel && l.lcl && l.lfc && l.el) << virt;
        EXPECT_FALSE(l.ccl) << "the CCL only when asked";
        EXPECT_EQ(l.pp, quantity(c, int32_t(Q::ParcelPressure)));
        EXPECT_EQ(l.tdp, quantity(c, int32_t(Q::ParcelDewPoint)));
        EXPECT_EQ(l.plcl, quantity(c, int32_t(Q::LclPressure)));
        EXPECT_EQ(l.wlcl, quantity(c, int32_t(Q::LclMixingRatio)));
        EXPECT_EQ(l.plfc, quantity(c, int32_t(Q::LfcPressure)));
        EXPECT_EQ(l.hlfc, quantity(c, int32_t(Q::LfcHeight)));
        EXPECT_EQ(l.peql, quantity(c, int32_t(Q::ElPressure)));
        EXPECT_EQ(l.heql, quantity(c, int32_t(Q::ElHeight)));
        const ParcelLevels ccl = parcel_path_levels(s, ParcelStage::Ccl, test::block_settings());
        ASSERT_TRUE(ccl.ccl);
        EXPECT_FALSE(ccl.lfc || ccl.el);
        EXPECT_EQ(ccl.pccl, quantity(c, int32_t(Q::CclPressure)));
        const ParcelLevels lcl = parcel_path_levels(s, ParcelStage::Lcl, test::block_settings());
        EXPECT_TRUE(lcl.lcl);
        EXPECT_FALSE(lcl.ccl || lcl.lfc || lcl.el);
    }
}

// The parcel routines take what they are handed, whatever the run's blocks
// hold: the parcel choice, virtual temperatures, feet.
TEST(ParcelSettingsTest, ResultsFollowTheSettingsHandedIn) {
    SettingsGuard g;
    const test::Column moist = test::summer_column(30.0f, 3.0f);
    test::Column dry = moist;
    dry.td[0] -= 15.0f;  // a dry ground level: the most unstable parcel lies above it
    struct Row {
        const char* what;
        const test::Column& c;
        ParcelQuantity q;
        std::function<void(ParcelSettings&)> set;
        std::function<void()> blocks;
    };
    const Row rows[] = {
        {"virtual temperatures", moist, ParcelQuantity::Cape,
         [](ParcelSettings& p) { p.lvtmp = true; }, [] { DIAGSET.LVTMP = true; }},
        {"most unstable parcel", dry, ParcelQuantity::ParcelPressure,
         [](ParcelSettings& p) { p.iparcl = 0; }, [] { DIAGSET.IPARCL = 0; }},
        {"mixed-layer parcel", moist, ParcelQuantity::Cin,
         [](ParcelSettings& p) { p.iparcl = 2; }, [] { DIAGSET.IPARCL = 2; }},
        {"feet", moist, ParcelQuantity::LfcHeight, [](ParcelSettings& p) { p.lfeet = true; },
         [] { RUNSET.LFEET = true; }},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.what);
        const PointSounding s = test::point_of(r.c);
        SettingsGuard plain;
        ParcelSettings handed = test::block_settings();
        r.set(handed);
        ParcelPoint a, b;
        const float from_settings = parcel_quantity(s, r.q, a, handed);
        const float plain_value = parcel_quantity(s, r.q, b, test::block_settings());
        EXPECT_NE(from_settings, plain_value) << "the setting changes the result";
        r.blocks();  // the blocks now say so too: the same result
        ParcelPoint x;
        EXPECT_EQ(parcel_quantity(s, r.q, x, test::block_settings()), from_settings);
        SettingsGuard reset;  // and blocks saying otherwise do not change it
        ParcelPoint y;
        EXPECT_EQ(parcel_quantity(s, r.q, y, handed), from_settings);
    }
}

class CapeGridTest : public ::testing::Test {
protected:
    void SetUp() override {
        (void)test::GlyphReader::get();
        test::setup_screen();
        plat::text_set_window(1, 1, 54, 128);
    }
    void TearDown() override { set_column_threads(0); }
    SettingsGuard settings_{0};
};

TEST_F(CapeGridTest, GridIsTheSameOnOneThreadAndOnMany) {
    constexpr int32_t kNx = 23, kNy = 11;
    std::vector<test::Column> cols;
    for (int k = 0; k < 7; ++k) cols.push_back(test::summer_column(18.0f + 2.5f * float(k), 1.0f + float(k)));
    const auto snd = array_of(cols, kNx, kNy);
    for (int32_t choice : {0, 1, 2}) {
        DIAGSET.IPARCL = choice;
        for (int32_t iopt : {1, -1, 8, 20, 26, 30}) {
            SCOPED_TRACE("choice " + std::to_string(choice) + ", option " + std::to_string(iopt));
            std::vector<float> one(kNx * kNy), many(kNx * kNy);
            set_column_threads(1);
            CALCCAPE(one, snd, 19, kNx, kNy, iopt, test::block_settings(19));
            set_column_threads(8);
            CALCCAPE(many, snd, 19, kNx, kNy, iopt, test::block_settings(19));
            ASSERT_EQ(0, std::memcmp(one.data(), many.data(), one.size() * sizeof(float)));
            // Columns differ, so the grid is not one value repeated.
            EXPECT_NE(one[0], one[3]);
        }
    }
    const std::string want = " CALCULATING (AGL) - PLEASE WAIT -- 100% COMPLETED";
    EXPECT_EQ(test::GlyphReader::get().row_text(0, 1, int(want.size())), want);
}

TEST_F(CapeGridTest, KeptCapeAndCinFollowEveryChangeOfTheirInputs) {
    constexpr int32_t kNx = 9, kNy = 5;
    std::vector<test::Column> cols;
    for (int k = 0; k < 5; ++k) cols.push_back(test::summer_column(20.0f + 3.0f * float(k), 1.0f + float(k)));
    auto snd = array_of(cols, kNx, kNy);
    DIAGSET.IPARCL = 1;
    set_column_threads(2);
    auto grid = [&](int32_t iopt) {
        std::vector<float> g(kNx * kNy);
        CALCCAPE(g, snd, 19, kNx, kNy, iopt, test::block_settings(19));
        return g;
    };
    auto fresh = [&](int32_t iopt) {
        forget_kept_cape_cin();
        return grid(iopt);
    };
    struct Row {
        const char* what;
        std::function<void()> change;
    };
    const Row rows[] = {
        {"nothing changed", [] {}},
        {"one temperature warmer", [&] { snd[2 * kNx * kNy + 4] += 1.5f; }},
        {"one dew point of the second level", [&] { snd[(10 + 3) * kNx * kNy + 7] -= 2.0f; }},
        {"one temperature of the top level", [&] { snd[(18 * 10 + 2) * kNx * kNy + 3] -= 3.0f; }},
        {"most unstable parcel", [] { DIAGSET.IPARCL = 0; }},
        {"mixed-layer parcel", [] { DIAGSET.IPARCL = 2; }},
        {"virtual temperatures", [] { DIAGSET.LVTMP = true; }},
        {"another thread count", [] { set_column_threads(3); }},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.what);
        for (int32_t first : {1, -1}) {
            (void)grid(first);
            r.change();
            // The other of the pair, and the same option again.
            for (int32_t then : {-first, first}) {
                const auto kept = grid(then);
                const auto want = fresh(then);
                ASSERT_EQ(0, std::memcmp(kept.data(), want.data(), want.size() * sizeof(float))) << then;
            }
        }
    }
    // Another option in between leaves the pair as it was.
    DIAGSET.IPARCL = 1;
    const auto cape = fresh(1);
    (void)grid(8);
    EXPECT_EQ(grid(1), cape);
}

TEST_F(CapeGridTest, SoundingWithoutLevelsGivesNoCapeAgainAndAgain) {
    // A request whose sounding found no level: the second call meets the
    // kept pair of the first (an empty sounding) and must still give none.
    constexpr int32_t kNx = 4, kNy = 3;
    DIAGSET.IPARCL = 1;
    forget_kept_cape_cin();
    for (int32_t iopt : {1, 1, -1}) {
        std::vector<float> g(kNx * kNy, 0.0f);
        CALCCAPE(g, {}, 0, kNx, kNy, iopt, test::block_settings(0));
        for (float v : g) ASSERT_EQ(v, iopt == 1 ? kNoCape : kNoCin);
    }
}

}  // namespace
}  // namespace zlv
