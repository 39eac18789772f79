// Parcel choice and the parcel's levels on point soundings drawn from
// formulas (parcel_sounding.h). Expected values are worked out here from
// the definitions: the parcel's temperature on its saturated adiabat
// TSA(OS(TLCL, PLCL), p) against the environment's, in 1-hPa steps.
#include "diagnostics/parcel_levels.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "common/blocks.h"
#include "common/constants.h"
#include "diagnostics/thermo_adiabats.h"
#include "diagnostics/thermo_functions.h"
#include "diagnostics/thermo_moist.h"
#include "diagnostics/thermo_parcel.h"
#include "tests/diagnostics/block_settings.h"
#include "tests/diagnostics/parcel_sounding.h"

namespace zlv {
namespace {

constexpr float kM = kMissingField;

class ParcelGuard {
public:
    ParcelGuard(int32_t choice, bool virt) : choice_(DIAGSET.IPARCL), virt_(DIAGSET.LVTMP) {
        DIAGSET.IPARCL = choice;
        DIAGSET.LVTMP = virt;
    }
    ~ParcelGuard() {
        DIAGSET.IPARCL = choice_;
        DIAGSET.LVTMP = virt_;
    }

private:
    int32_t choice_;
    bool virt_;
};

float env_at(const test::Column& c, const std::vector<float>& v, float p) {
    for (std::size_t k = 0; k + 1 < c.p.size(); ++k)
        if (c.p[k] >= p && p >= c.p[k + 1])
            return float(v[k] + (double(v[k + 1]) - v[k]) * std::log(p / c.p[k]) /
                                    std::log(c.p[k + 1] / c.p[k]));
    return kM;
}

// The LCL of the lowest level's parcel.
void lcl_of(const test::Column& c, float& plcl, float& tlcl) {
    float t = c.t[0], zl, ws, tdl;
    TPZLCL(t, c.td[0], c.p[0], 1, tlcl, plcl, zl, ws, tdl, test::block_settings());
}

TEST(ParcelChoice, EachChoiceGivesItsParcelOrNone) {
    const test::Column c = test::summer_column();
    struct Row {
        int32_t choice, kpar;
        bool found;
        float pp;  // expected pressure; 0 to skip
        const char* what;
    };
    const Row rows[] = {
        {1, 0, true, 1000.0f, "lowest level"},
        {3, 3, true, 900.0f, "the user's level"},
        {3, 0, false, 0, "the user's level is not in the sounding"},
        {3, 20, false, 0, "the user's level is beyond the top"},
        {0, 0, true, 0, "most unstable"},
        {2, 0, true, 0, "mixed layer"},
        {7, 0, false, 0, "no such choice"},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.what);
        ParcelGuard g(r.choice, false);
        float pp = 1, tp = 1, tdp = 1;
        EXPECT_EQ(LIFTST(c.p, c.t, c.td, c.n(), r.kpar, pp, tp, tdp, test::block_settings()), r.found);
        if (!r.found) {
            EXPECT_EQ(pp, kM);
            EXPECT_EQ(tp, kM);
            EXPECT_EQ(tdp, kM);
        } else {
            EXPECT_LE(tdp, tp);
            if (r.pp > 0) {
                EXPECT_EQ(pp, r.pp);
            }
        }
    }
}

TEST(ParcelChoice, MostUnstableSearchesTheLowest150HectopascalsInSteps) {
    // A moist tongue at 950 hPa: the most unstable parcel is there.
    test::Column c = test::summer_column(28.0f, 8.0f);
    c.td[1] = c.t[1] - 0.5f;
    float pp, tp, tdp;
    ASSERT_TRUE(PMAX(c.p, c.t, c.td, c.n(), pp, tp, tdp));
    EXPECT_EQ(pp, 950.0f);
    EXPECT_FLOAT_EQ(tp, c.t[1]);

    // A first layer deeper than 150 hPa is still searched, over its lowest
    // 150 hPa only; the top level is not a step.
    const std::vector<float> p = {1000.0f, 800.0f}, t = {20.0f, 30.0f}, td = {10.0f, 29.0f};
    ASSERT_TRUE(PMAX(p, t, td, 2, pp, tp, tdp));
    EXPECT_EQ(pp, 851.0f);

    // One level: that level (the layer search needs two).
    ASSERT_TRUE(PMAX(std::span(p).first(1), t, td, 1, pp, tp, tdp));
    EXPECT_EQ(pp, 1000.0f);
    EXPECT_FALSE(PMAX(p, t, td, 0, pp, tp, tdp));
    EXPECT_EQ(pp, kM);
}

// The most-unstable search skips the saturated-adiabat work of steps whose
// OW cannot beat the best so far: over runs of steps like PMAX's (smooth
// profiles with noise, hot, cold, saturated, very dry, up to 550 hPa) the
// first largest OW and its value are those of plain OW at every step.
TEST(ParcelChoice, MostUnstableSkipsOnlyStepsThatCannotWin) {
    std::mt19937 rng(11);
    std::uniform_real_distribution<float> u(0.0f, 1.0f);
    int skipped = 0, steps = 0;
    for (int trial = 0; trial < 400; ++trial) {
        const float p0 = 1050.0f - 500.0f * u(rng) + 0.37f * u(rng);
        const float t0 = -45.0f + 90.0f * u(rng);
        const float dep = u(rng) < 0.2f ? 0.0f : 40.0f * u(rng) * u(rng);
        const float lapse = 4.0f + 6.0f * u(rng), dlapse = 3.0f * u(rng) - 1.0f;
        const float noise = u(rng) < 0.5f ? 0.0f : 0.6f * u(rng);
        float best = -100.0f, want = -100.0f;
        int at = -1, want_at = -1;
        double bound = -std::numeric_limits<double>::infinity();
        for (int j = 0; j < 150; ++j) {
            const float p = p0 - float(j);
            const float t = t0 - lapse * float(j) / 100.0f + noise * (u(rng) - 0.5f);
            const float td = std::min(t, t - dep - dlapse * float(j) / 100.0f + noise * u(rng));
            const float plain = OW(t, td, p);
            if (plain != kM && plain > want) want = plain, want_at = j;
            const float w = OW_above(t, td, p, bound);
            ++steps;
            if (w == kM && plain != kM) ++skipped;
            if (w != kM) {
                ASSERT_EQ(w, plain) << trial << " " << j;
            }
            if (w != kM && w > best) best = w, at = j;
        }
        ASSERT_EQ(at, want_at) << trial;
        ASSERT_EQ(best, want) << trial;
    }
    EXPECT_GT(skipped, steps / 3);  // the bound does decide most steps
}

// The condensation step worked out with the bounded exp and log gives the
// library's float bit for bit wherever it says it does, and says so almost
// everywhere in the atmosphere's range: random air from saturated to very
// dry at 100-1100 hPa, pressures on whole hectopascals as the search's
// steps are, and air whose first pass meets the 0.5-K test within a few
// float steps of it (the test then hangs on the last bits of TMR and TDA).
TEST(ParcelChoice, BoundedCondensationStepIsTheLibrarysBitForBit) {
    std::mt19937 rng(31);
    std::uniform_real_distribution<float> u(0.0f, 1.0f);
    int decided = 0, tried = 0, edge_decided = 0, edge_tried = 0;
    for (int trial = 0; trial < 100000; ++trial) {
        float p = 100.0f + 1000.0f * u(rng);
        if (trial % 2 == 0) p = std::round(p);
        const float t = -90.0f + 145.0f * u(rng);
        const int kind = trial % 5;
        float td = kind == 0   ? t
                   : kind == 1 ? t - 2.0f * u(rng)
                   : kind == 2 ? t - 60.0f * u(rng) * u(rng)
                               : t - 0.5f;
        if (kind >= 3) {
            // Near the meeting test at the first pass: move TD by float
            // steps until the first pass's gap crosses 0.5 K.
            const float ao = O(t, p), aw0 = W(td, p);
            if (ao == kM || aw0 == kM) continue;
            const float d0 = TDA(ao, p) - TMR(aw0, p);
            const float dir = d0 > 0.5f ? 1.0f : -1.0f;
            for (int k = 0; k < 400 && (TDA(ao, p) - TMR(W(td, p), p) > 0.5f) == (dir > 0); ++k)
                td = std::nextafter(td, dir * 1000.0f);
            td = std::min(td, t);
            for (int k = int(u(rng) * 6) - 3; k != 0; k += k > 0 ? -1 : 1)
                td = std::min(t, std::nextafter(td, k > 0 ? 1000.0f : -1000.0f));
        }
        const float want = condensation_os(t, td, p);
        float got = 0;
        const bool ok = condensation_os_bounded(t, td, p, got);
        // The atmosphere's range: not below -110 C, and air whose
        // saturation mixing ratio stays below 200 g/kg.
        const float ws = W(t, p);
        const bool inside = t <= 50.0f && t - td < 45.0f && td >= -110.0f && p >= 150.0f &&
                            ws != kM && ws < 200.0f && want != kM;
        if (ok) {
            ASSERT_EQ(std::bit_cast<uint32_t>(got), std::bit_cast<uint32_t>(want))
                << t << " " << td << " " << p;
        }
        if (inside) {
            (kind >= 3 ? edge_tried : tried) += 1;
            (kind >= 3 ? edge_decided : decided) += ok;
        }
    }
    EXPECT_GT(decided, tried * 995 / 1000);
    EXPECT_GT(edge_decided, edge_tried * 95 / 100);
    // Outside the ranges it is proven on it leaves the work to the library.
    float os = 0;
    EXPECT_FALSE(condensation_os_bounded(70.0f, 10.0f, 900.0f, os));
    EXPECT_FALSE(condensation_os_bounded(20.0f, 21.0f, 900.0f, os));
    EXPECT_FALSE(condensation_os_bounded(20.0f, 10.0f, 50.0f, os));
    EXPECT_FALSE(condensation_os_bounded(std::nanf(""), 10.0f, 900.0f, os));
}

// The condensation step worked out near its value stays within its error
// of the library's float, the wet bulb's OS found from it is OW_above's
// bit for bit wherever it says it is, and the rise over a run of steps
// bounds every step's wet-bulb OS: random runs of steps of 1 hPa (T and
// TD straight in pressure, as the search's), from saturated to very dry,
// cold to hot, 100-1100 hPa. Both are found for nearly every point.
TEST(ParcelChoice, NearCondensationStepBoundsTheWetBulbsOs) {
    std::mt19937 rng(47);
    std::uniform_real_distribution<float> u(0.0f, 1.0f);
    int points = 0, near_known = 0, wet_known = 0, inside = 0;
    double worst = 0;
    for (int trial = 0; trial < 4000; ++trial) {
        const float p0 = std::round(150.0f + 950.0f * u(rng));
        const float t0 = -70.0f + 115.0f * u(rng);
        const int kind = trial % 4;
        const float dep0 = kind == 0 ? 0.0f : kind == 1 ? 2.0f * u(rng) : 40.0f * u(rng) * u(rng);
        const float dt = -0.3f + 0.4f * u(rng), ddep = -0.2f + 0.4f * u(rng);  // per hPa
        const int m = 1 + int(20 * u(rng));
        std::vector<float> ps, ts, tds;
        std::vector<double> nears;
        double lo = std::numeric_limits<double>::infinity(), hi = -lo;
        float t_hi = -1000.0f;
        for (int j = 0; j < m; ++j) {
            const float p = p0 - float(j), t = t0 + dt * float(j);
            const float td = std::min(t, t - std::max(0.0f, dep0 + ddep * float(j)));
            const double near = condensation_os_near(t, td, p);
            ps.push_back(p), ts.push_back(t), tds.push_back(td), nears.push_back(near);
            const float want = condensation_os(t, td, p);
            const bool in_range = t <= 45.0f && t - td < 40.0f && want != kM && want < 150.0f;
            inside += in_range;
            if (std::isnan(near)) continue;
            near_known += in_range;
            ASSERT_NE(want, kM) << t << " " << td << " " << p;
            worst = std::max(worst, std::fabs(near - want));
            ASSERT_LE(std::fabs(near - want), kCondensationNearError) << t << " " << td << " " << p;
            lo = std::min(lo, near), hi = std::max(hi, near), t_hi = std::max(t_hi, t);
        }
        // The run at once gives each point's value bit for bit.
        std::vector<double> batch(ps.size());
        condensation_os_near(ts, tds, ps, batch);
        for (std::size_t j = 0; j < batch.size(); ++j)
            ASSERT_EQ(std::bit_cast<uint64_t>(batch[j]), std::bit_cast<uint64_t>(nears[j]));
        if (!(lo <= hi)) continue;
        const double rise = wet_bulb_os_rise(lo - kCondensationNearError,
                                             hi + kCondensationNearError, t_hi, ps.back(), ps[0]);
        for (int j = 0; j < m; ++j) {
            if (std::isnan(nears[std::size_t(j)])) continue;
            double os_exact = -std::numeric_limits<double>::infinity();
            const float ow = OW_above(ts[std::size_t(j)], tds[std::size_t(j)], ps[std::size_t(j)],
                                      os_exact);
            if (ow == kM) continue;
            ++points;
            EXPECT_LE(os_exact, hi + kCondensationNearError + rise);
            float os = 0;
            if (!wet_bulb_os_near(nears[std::size_t(j)], ps[std::size_t(j)], os)) continue;
            ++wet_known;
            ASSERT_EQ(std::bit_cast<uint32_t>(os), std::bit_cast<uint32_t>(float(os_exact)))
                << ts[std::size_t(j)] << " " << tds[std::size_t(j)] << " " << ps[std::size_t(j)];
        }
    }
    EXPECT_LT(worst, kCondensationNearError / 4);
    EXPECT_GT(near_known, inside * 99 / 100);
    EXPECT_GT(wet_known, points * 9 / 10);
    EXPECT_TRUE(std::isnan(condensation_os_near(70.0f, 10.0f, 900.0f)));
    EXPECT_TRUE(std::isnan(condensation_os_near(20.0f, 21.0f, 900.0f)));
    EXPECT_TRUE(std::isnan(condensation_os_near(20.0f, 10.0f, 50.0f)));
    EXPECT_TRUE(std::isnan(condensation_os_near(std::nanf(""), 10.0f, 900.0f)));
    float os = 0;
    EXPECT_FALSE(wet_bulb_os_near(std::nan(""), 900.0f, os));
}

// A run of points worked out at once gives each point's own value bit for
// bit whatever its neighbours are: points of every kind side by side (in
// range, out of range, a dew point above the temperature, missing or NaN
// values, dew points so low that the mixing-ratio line leaves its table,
// near saturation, the extreme pressures), in runs of every length.
TEST(ParcelChoice, NearCondensationStepOfARunIsEachPointsOwn) {
    std::mt19937 rng(83);
    std::uniform_real_distribution<float> u(0.0f, 1.0f);
    const auto point = [&](float& t, float& td, float& p) {
        p = 90.0f + 1020.0f * u(rng), t = -85.0f + 140.0f * u(rng);
        td = t - 75.0f * u(rng) * u(rng);
        switch (int(12 * u(rng))) {
            case 0: td = t; break;                    // saturated
            case 1: td = t + 0.5f; break;             // above the temperature
            case 2: td = t - 69.9f; break;            // the line far below its table
            case 3: p = u(rng) < 0.5f ? 100.0f : 1100.0f; break;
            case 4: t = std::nanf(""); break;
            case 5: td = kM; break;
            case 6: t = u(rng) < 0.5f ? -80.0f : 50.0f; break;
            default: break;
        }
    };
    int values = 0;
    for (int trial = 0; trial < 3000; ++trial) {
        const std::size_t m = 1 + std::size_t(13 * u(rng));
        std::vector<float> ts(m), tds(m), ps(m);
        for (std::size_t j = 0; j < m; ++j) point(ts[j], tds[j], ps[j]);
        std::vector<double> batch(m);
        condensation_os_near(ts, tds, ps, batch);
        for (std::size_t j = 0; j < m; ++j) {
            const double one = condensation_os_near(ts[j], tds[j], ps[j]);
            values += !std::isnan(one);
            ASSERT_EQ(std::bit_cast<uint64_t>(batch[j]), std::bit_cast<uint64_t>(one))
                << ts[j] << " " << tds[j] << " " << ps[j];
        }
    }
    EXPECT_GT(values, 3000);
}

// TSA along a path of pressures on one adiabat gives each pressure's own
// call bit for bit, with its vapour pressure: adiabats cold to hot and
// beyond the guess table, pressures 50-1100 hPa with 1000 hPa itself,
// missing, zero and NaN pressures among them, paths of every length.
TEST(ParcelChoice, TsaAlongAPathIsEachPressuresOwn) {
    std::mt19937 rng(29);
    std::uniform_real_distribution<float> u(0.0f, 1.0f);
    int values = 0;
    for (int trial = 0; trial < 3000; ++trial) {
        const float os = trial % 50 == 0 ? kM : trial % 50 == 1 ? 400.0f : -120.0f + 250.0f * u(rng);
        const std::size_t m = 1 + std::size_t(40 * u(rng));
        std::vector<float> ps(m), ts(m);
        std::vector<double> es(m);
        float p = 1100.0f - 100.0f * u(rng);
        for (std::size_t j = 0; j < m; ++j) {
            const int kind = int(30 * u(rng));
            ps[j] = kind == 0 ? kM : kind == 1 ? 0.0f : kind == 2 ? std::nanf("") : kind == 3 ? 1000.0f : p;
            p = std::max(50.0f, p - 40.0f * u(rng));
        }
        TSA(os, ps, ts, es);
        for (std::size_t j = 0; j < m; ++j) {
            double es_one = 0;
            const float t_one = TSA(os, ps[j], es_one);
            values += t_one != kM;
            ASSERT_EQ(std::bit_cast<uint32_t>(ts[j]), std::bit_cast<uint32_t>(t_one)) << os << " " << ps[j];
            ASSERT_EQ(std::bit_cast<uint64_t>(es[j]), std::bit_cast<uint64_t>(es_one)) << os << " " << ps[j];
        }
    }
    EXPECT_GT(values, 20000);
}

// The layer bound holds at every point of its layer: layers across the
// whole range it takes (hot, cold, saturated, very dry, 100-1100 hPa,
// inversions and lapse rates far beyond the dry adiabat's), points drawn
// along them, both ends included.
TEST(ParcelChoice, LayerBoundIsNeverBelowThePointsOwnOW) {
    std::mt19937 rng(5);
    std::uniform_real_distribution<float> u(0.0f, 1.0f);
    int bounded = 0, layers = 0;
    float slack = 0;
    for (int trial = 0; trial < 4000; ++trial) {
        const float p0 = 1100.0f - 1000.0f * u(rng) * u(rng);
        const float p1 = std::max(100.0f, p0 - 30.0f * u(rng));
        const float t0 = -90.0f + 140.0f * u(rng);
        const float lapse = trial % 4 == 0 ? 0.6f * u(rng) - 0.1f : 0.12f * u(rng) - 0.02f;  // K/hPa
        const float t1 = std::clamp(t0 - lapse * (p0 - p1), -90.0f, 50.0f);
        const float dep0 = u(rng) < 0.2f ? 0.0f : 45.0f * u(rng) * u(rng);
        const float dep1 = std::clamp(dep0 + 6.0f * u(rng) - 2.0f, 0.0f, 45.0f);
        const float td0 = t0 - dep0, td1 = t1 - dep1;
        const float os_up = OS_layer_bound(t0, td0, p0, t1, td1, p1);
        const float w_up = os_up == kM ? kM : TSA(os_up, 1000.0f);
        const bool inside = std::max(t0, t1) - std::min(td0, td1) < 49.0f;
        layers += inside;
        if (w_up == kM) continue;
        bounded += inside;
        float w_ends = -1000.0f;
        for (int i = 0; i < 14; ++i) {
            const float f = i == 0 ? 0.0f : i == 1 ? 1.0f : u(rng);
            const float p = p0 + (p1 - p0) * f;
            const float t = t0 + (t1 - t0) * f, td = td0 + (td1 - td0) * f;
            const float w = OW(t, td, p);
            if (w == kM) continue;
            ASSERT_LE(w, w_up) << t << " " << td << " " << p << " on " << t0 << "/" << td0 << "/"
                               << p0 << " .. " << t1 << "/" << td1 << "/" << p1;
            if (i <= 1) w_ends = std::max(w_ends, w);
        }
        if (w_ends > -1000.0f && w_ends < 35.0f && std::fabs(t0 - t1) < 4.0f) slack = std::max(slack, w_up - w_ends);
    }
    EXPECT_GT(bounded, layers * 99 / 100);  // the range is the atmosphere's
    EXPECT_LT(slack, 2.5f);                 // and the bound close enough to pass blocks over
    // Outside its range, or with nothing to bound, there is no bound.
    EXPECT_EQ(OS_layer_bound(55.0f, 10.0f, 910.0f, 56.0f, 11.0f, 900.0f), kM);
    EXPECT_EQ(OS_layer_bound(21.0f, -40.0f, 910.0f, 20.0f, 11.0f, 900.0f), kM);
    EXPECT_EQ(OS_layer_bound(21.0f, 10.0f, 60.0f, 20.0f, 11.0f, 50.0f), kM);
    EXPECT_EQ(OS_layer_bound(std::nanf(""), 10.0f, 910.0f, 20.0f, 11.0f, 900.0f), kM);
    EXPECT_EQ(OS_layer_bound(20.0f, 10.0f, 910.0f, 20.0f, std::nanf(""), 900.0f), kM);
}

// The bounds of many layers at once are each the one-layer bound's without
// a hint, bit for bit, in runs of every length (the lanes' tail padded):
// layers across and beyond the bound's ranges, dry and saturated,
// inversions, both ends at one pressure, NaN and missing values side by
// side with good ones.
TEST(ParcelChoice, LayerBoundsAtOnceAreEachLayersOwn) {
    std::mt19937 rng(31);
    std::uniform_real_distribution<float> u(0.0f, 1.0f);
    int bounded = 0;
    for (int trial = 0; trial < 3000; ++trial) {
        const std::size_t n = 1 + std::size_t(trial % 11);
        std::vector<LayerEnds> ends(n);
        for (LayerEnds& e : ends) {
            e.p0 = 1150.0f - 1100.0f * u(rng) * u(rng);
            e.p1 = u(rng) < 0.1f ? e.p0 : e.p0 - 40.0f * u(rng);
            e.t0 = -100.0f + 160.0f * u(rng);
            const float lapse = u(rng) < 0.25f ? 0.6f * u(rng) - 0.1f : 0.12f * u(rng) - 0.02f;
            e.t1 = e.t0 - lapse * (e.p0 - e.p1);
            e.td0 = e.t0 - (u(rng) < 0.2f ? 0.0f : 60.0f * u(rng) * u(rng));
            e.td1 = e.t1 - (u(rng) < 0.2f ? 0.0f : 60.0f * u(rng) * u(rng));
            const int bad = int(40.0f * u(rng));
            if (bad == 0) e.t1 = std::nanf("");
            if (bad == 1) e.td0 = kM;
            if (bad == 2) e.p1 = 0.0f;
        }
        std::vector<float> os(n, -1.0f);
        LayerBoundHint hint;
        OS_layer_bound(ends, os, &hint);
        for (std::size_t k = 0; k < n; ++k) {
            const LayerEnds& e = ends[k];
            const float one = OS_layer_bound(e.t0, e.td0, e.p0, e.t1, e.td1, e.p1);
            bounded += one != kM;
            ASSERT_EQ(std::bit_cast<uint32_t>(os[k]), std::bit_cast<uint32_t>(one))
                << e.t0 << "/" << e.td0 << "/" << e.p0 << " .. " << e.t1 << "/" << e.td1 << "/" << e.p1;
        }
    }
    EXPECT_GT(bounded, 10000);
}

// The layer bound follows how far the condensation step of each point can
// stop from its condensation level, so on moist and nearly saturated
// layers it must hold all the more exactly: small random boxes (depressions
// 0-4 K, 1-20 hPa deep, -40 to 40 C), the wet bulb's own OS (what the
// search compares) at both ends, the corners of temperature and dew point
// and points along the layer. On the 1-hPa boxes the bound is also well
// inside the one that takes every step to stop anywhere in the 0.5-K
// meeting window (1.9 K above the highest point on average, here 1.1).
TEST(ParcelChoice, LayerBoundFollowsTheCondensationStepOnMoistLayers) {
    std::mt19937 rng(23);
    std::uniform_real_distribution<float> u(0.0f, 1.0f);
    double slack_sum = 0;
    int bounded = 0;
    for (int trial = 0; trial < 6000; ++trial) {
        const float p0 = 1050.0f - 500.0f * u(rng);
        const float p1 = p0 - (trial % 3 == 0 ? 1.0f : 20.0f * u(rng));
        const float t0 = -40.0f + 80.0f * u(rng);
        const float t1 = t0 - (0.12f * u(rng) - 0.02f) * (p0 - p1);
        const float dep0 = trial % 5 == 0 ? 0.0f : 4.0f * u(rng) * u(rng);
        const float dep1 = trial % 7 == 0 ? dep0 : std::clamp(dep0 + 1.5f * u(rng) - 0.75f, 0.0f, 4.0f);
        const float td0 = t0 - dep0, td1 = t1 - dep1;
        const float os_up = OS_layer_bound(t0, td0, p0, t1, td1, p1);
        if (os_up == kM) continue;
        ++bounded;
        float highest = -1000.0f;
        for (int i = 0; i < 12; ++i) {
            const float f = i == 0 ? 0.0f : i == 1 ? 1.0f : u(rng);
            const float p = p0 + (p1 - p0) * f;
            // Corners: the warmest temperature with the highest dew point
            // that the layer's points can hold.
            const float t = i == 2 ? std::max(t0, t1) : t0 + (t1 - t0) * f;
            const float td = i == 2 ? std::min(std::max(td0, td1), t) : td0 + (td1 - td0) * f;
            if (i == 2 && !(std::min(t0, t1) == std::max(t0, t1) && td0 == td1)) continue;
            const float tw = TW(t, td, p);
            if (tw == kM) continue;
            const float os = OS(tw, p);
            ASSERT_LE(os, os_up) << t << " " << td << " " << p << " on " << t0 << "/" << td0 << "/"
                                 << p0 << " .. " << t1 << "/" << td1 << "/" << p1;
            highest = std::max(highest, os);
        }
        if (p0 - p1 <= 1.0f) slack_sum += os_up - highest;
    }
    EXPECT_GT(bounded, 5900);
    EXPECT_LT(slack_sum / (bounded / 3.0), 1.3);
}

// The most-unstable parcel is the first step of the 1-hPa walk with the
// highest OW, however the search orders its work: random soundings (layers
// of 1 to 60 hPa, inversions, moist and dry tongues, noise, levels off the
// whole hectopascal, missing and duplicated levels) against the plain walk.
TEST(ParcelChoice, MostUnstableFindsThePlainWalksParcel) {
    std::mt19937 rng(23);
    std::uniform_real_distribution<float> u(0.0f, 1.0f);
    for (int trial = 0; trial < 1500; ++trial) {
        std::vector<float> p, t, td;
        float pk = 1050.0f - 400.0f * u(rng) + 0.37f * u(rng);
        float tk = -40.0f + 85.0f * u(rng);
        const float dep0 = u(rng) < 0.2f ? 0.0f : 20.0f * u(rng) * u(rng);
        const bool flat = u(rng) < 0.3f;  // a well-mixed layer: OW nearly constant
        for (int k = 0; k < 14; ++k) {
            p.push_back(pk);
            t.push_back(tk);
            const float dep = flat ? dep0 + 0.02f * float(k) : dep0 + 12.0f * u(rng) * u(rng);
            td.push_back(tk - dep);
            const float dp = u(rng) < 0.1f ? 0.0f : 1.0f + 59.0f * u(rng) * u(rng);
            pk -= dp;
            tk += flat ? -0.098f * dp : (u(rng) < 0.15f ? 3.0f * u(rng) : -0.09f * dp * u(rng));
        }
        if (u(rng) < 0.05f) t[3] = kM;
        const int32_t n = int32_t(p.size());
        float pp, tp, tdp;
        const bool got = PMAX(p, t, td, n, pp, tp, tdp);
        // The plain walk.
        float best = -100.0f, wp = kM, wt = kM, wd = kM;
        const float top = p[0] - 150.0f;
        int32_t k = 0;
        while (k < n && p[std::size_t(k)] >= top) ++k;
        const int32_t layers = std::min(std::max(2, k) - 1, n - 1);
        for (int32_t lo = 0; lo < layers; ++lo) {
            const std::size_t a = std::size_t(lo), b = a + 1;
            for (int j = 0; j < 150; ++j) {
                const float pj = p[a] - float(j);
                if (pj <= p[b]) break;
                const auto lerp = [&](const std::vector<float>& v) {
                    return float(v[a] + (double(v[b]) - v[a]) * (double(pj) - p[a]) /
                                            (double(p[b]) - p[a]));
                };
                const float tj = lerp(t), tdj = lerp(td);
                const float w = OW(tj, tdj, pj);
                if (w != kM && w > best) best = w, wp = pj, wt = tj, wd = tdj;
            }
        }
        ASSERT_EQ(got, wp != kM) << trial;
        ASSERT_EQ(pp, wp) << trial;
        ASSERT_EQ(tp, wt) << trial;
        ASSERT_EQ(tdp, wd) << trial;
    }
}

TEST(ParcelChoice, MixedLayerAveragesOnlyInsideItsLayer) {
    // Potential temperature rising 1 K per level up to 900 hPa (the layer's
    // top); a hot level at 850 hPa above the layer must not enter the mean.
    const std::vector<float> p = {1000, 950, 900, 850, 700};
    std::vector<float> t, td;
    const float th[] = {300, 301, 302, 330, 335};
    for (std::size_t k = 0; k < p.size(); ++k) {
        t.push_back(TDA(th[k] - 273.16f, p[k]));
        td.push_back(t.back() - 5.0f);
    }
    float pp, tp, tdp;
    ASSERT_TRUE(MEAN(p, t, td, 5, pp, tp, tdp));
    // Levels 1000, 950, 900 and the top point (900 hPa again).
    double rh = 0;
    for (int k = 0; k < 3; ++k) rh += HUM(t[std::size_t(k)], td[std::size_t(k)]);
    rh = (rh + HUM(t[2], td[2])) / 4;
    const float thm = (300.0f + 301.0f + 302.0f + 302.0f) / 4 - 273.16f;  // Celsius, as O
    EXPECT_GE(O(tp, pp), thm - 1e-4f);
    EXPECT_NEAR(O(tp, pp), thm, 0.05f);
    EXPECT_GT(pp, 900.0f);
    EXPECT_LT(pp, 951.0f);
    EXPECT_NEAR(HUM(tp, tdp), rh, 1.5);

    // A sounding less than 100 hPa deep has no mixed layer.
    EXPECT_FALSE(MEAN(std::span(p).first(2), t, td, 2, pp, tp, tdp));
    EXPECT_EQ(tp, kM);
}

TEST(ParcelLevels, ConvectiveCondensationLevelMeetsTheMixingRatioLine) {
    const test::Column c = test::summer_column(30.0f, 6.0f);
    const float w = W(c.td[0], c.p[0]);  // the surface mixing ratio, g/kg
    float pccl, tccl, hccl;
    ASSERT_TRUE(CCLPAR(w, c.p, c.z, c.t, c.n(), pccl, tccl, hccl));
    float tw = 0;
    TEMP_MIXRATIO(0.001f * w, pccl, tw);
    EXPECT_NEAR(tw - 273.16f, env_at(c, c.t, pccl), 0.06f);
    EXPECT_NEAR(tccl, tw - 273.16f, 1e-4f);
    EXPECT_LT(pccl, 1000.0f);
    EXPECT_GT(hccl, c.z[0]);
    // No moisture: no line to meet.
    EXPECT_FALSE(CCLPAR(kM, c.p, c.z, c.t, c.n(), pccl, tccl, hccl));
    EXPECT_EQ(hccl, kM);
}

// Regression: the level of free convection was where the environment's
// wet-bulb potential temperature first fell below the parcel's, which in a
// warm, dry layer above the LCL is far below where the parcel turns warmer.
TEST(ParcelLevels, LfcIsWhereTheParcelTurnsWarmerThanItsEnvironment) {
    test::Column c = test::summer_column(30.0f, 3.0f);
    // A warm, very dry layer from 900 to 800 hPa.
    for (std::size_t k = 0; k < c.p.size(); ++k)
        if (c.p[k] <= 900.0f && c.p[k] >= 800.0f) {
            c.t[k] += 4.0f;
            c.td[k] = c.t[k] - 35.0f;
        }
    float plcl, tlcl;
    lcl_of(c, plcl, tlcl);
    ASSERT_GT(plcl, 900.0f);
    float plfc, tlfc, tdlfc, peql, teql, tdeql;
    bool bad = true;
    ASSERT_TRUE(FREECL(c.p, c.t, c.td, c.n(), plcl, tlcl, plfc, tlfc, tdlfc, bad, test::block_settings()));
    EXPECT_FALSE(bad);
    const float os = OS(tlcl, plcl);
    EXPECT_GE(TSA(os, plfc), env_at(c, c.t, plfc) - 1e-3f);
    // Every step below it is colder than the environment.
    for (float p = plcl; p > plfc + 0.5f; p -= 1.0f)
        ASSERT_LT(TSA(os, p), env_at(c, c.t, p)) << p;
    EXPECT_LT(plfc, 800.0f);
    EXPECT_NEAR(tlfc, env_at(c, c.t, plfc), 0.01f);
    // The wet-bulb comparison would have stopped in the dry layer.
    EXPECT_LE(OW(c.t[2], c.td[2], 900.0f), OW(tlcl, tlcl, plcl));

    ASSERT_TRUE(EQLEV(c.p, c.t, c.td, c.n(), plcl, tlcl, peql, teql, tdeql, test::block_settings()));
    EXPECT_LT(peql, plfc);
    EXPECT_GE(TSA(os, peql), teql - 0.05f);  // linear in p there
    for (float p = peql - 1.0f; p > 100.0f; p -= 1.0f)
        ASSERT_LT(TSA(os, p), env_at(c, c.t, p) + 0.05f) << p;
}

TEST(ParcelLevels, ParcelWarmerEverywhereHasItsLfcAtTheLclAndItsElBelowTheTop) {
    // A saturated surface under very cold air.
    test::Column c = test::column_of([](float p) { return p > 999.0f ? 25.0f : -90.0f; },
                                     [](float p) { return p > 999.0f ? 25.0f : -100.0f; });
    float plcl, tlcl;
    lcl_of(c, plcl, tlcl);
    EXPECT_NEAR(plcl, 1000.0f, 0.01f);  // saturated at the start
    float plfc, tlfc, tdlfc, peql, teql, tdeql;
    bool bad;
    ASSERT_TRUE(FREECL(c.p, c.t, c.td, c.n(), plcl, tlcl, plfc, tlfc, tdlfc, bad, test::block_settings()));
    EXPECT_EQ(plfc, std::min(plcl, 1000.0f));
    ASSERT_TRUE(EQLEV(c.p, c.t, c.td, c.n(), plcl, tlcl, peql, teql, tdeql, test::block_settings()));
    EXPECT_EQ(peql, 101.0f);  // the last step above the 100 hPa top
}

TEST(ParcelLevels, VirtualTemperatureComparesVirtualTemperatures) {
    const test::Column c = test::summer_column(30.0f, 3.0f);
    float plcl, tlcl;
    lcl_of(c, plcl, tlcl);
    const float os = OS(tlcl, plcl);
    float plfc[2], peql[2], x, y;
    bool bad;
    for (int v = 0; v < 2; ++v) {
        ParcelGuard g(1, v == 1);
        ASSERT_TRUE(FREECL(c.p, c.t, c.td, c.n(), plcl, tlcl, plfc[v], x, y, bad, test::block_settings()));
        ASSERT_TRUE(EQLEV(c.p, c.t, c.td, c.n(), plcl, tlcl, peql[v], x, y, test::block_settings()));
    }
    // With virtual temperatures the parcel (saturated) gains more than its
    // drier environment: the LFC is no higher, the EL no lower.
    EXPECT_GE(plfc[1], plfc[0]);
    EXPECT_LE(peql[1], peql[0]);
    auto tv_env = [&](float p) { return TV(env_at(c, c.t, p), env_at(c, c.td, p), p); };
    const float tp = TSA(os, plfc[1]);
    EXPECT_GE(TV(tp, tp, plfc[1]), tv_env(plfc[1]) - 0.02f);
}

// The searches skip layers in which the parcel cannot catch up with its
// environment; they must find what a walk through every 1-hPa step finds.
// The walks here visit every step (the LFC from the bottom, the EL as the
// highest buoyant step), on soundings with random inversions and moisture,
// with plain and with virtual temperatures (VTMP: the parcel's TV of
// saturated air against the environment's TV, straight between levels).
TEST(ParcelLevels, SkippedLayersNeverHideALevel) {
    std::mt19937 rng(7);
    std::uniform_real_distribution<float> u(0.0f, 1.0f);
    int with_lfc[2] = {0, 0};
    for (int trial = 0; trial < 1800; ++trial) {
        const bool virt = trial % 2 == 1;
        ParcelGuard guard(1, virt);
        const float t0 = 5.0f + 30.0f * u(rng), dep = 0.5f + 8.0f * u(rng);
        const float inv_p = 950.0f - 400.0f * u(rng), inv = 6.0f * u(rng) - 1.0f;
        const float steps[] = {50.0f, 25.0f, 22.5f, 10.0f};
        const float step = steps[trial / 2 % 4];
        const float lapse = 40.0f + 24.0f * u(rng);  // K per unit of ln p
        const float noise = trial / 2 % 3 == 0 ? 3.0f * u(rng) : 0.0f;
        test::Column c = test::column_of(
            [&](float p) {
                return t0 + lapse * std::log(std::max(p, 180.0f) / 1000.0f) +
                       (std::fabs(p - inv_p) < 40.0f ? inv : 0.0f);
            },
            [&](float p) { return t0 + lapse * std::log(std::max(p, 180.0f) / 1000.0f) - dep - 0.05f * (1000.0f - p); },
            100.0f, step);
        // Every third column with noise on each level: layers of every
        // stability next to each other.
        for (std::size_t k = 1; k < c.p.size() && noise > 0; ++k) {
            c.t[k] += noise * (u(rng) - 0.5f);
            c.td[k] = std::min(c.td[k], c.t[k]);
        }
        // Every other column on levels off the whole hectopascal, so that a
        // layer's last step lies above the next layer's first.
        if (trial / 2 % 2 == 1)
            for (std::size_t k = 1; k < c.p.size(); ++k) c.p[k] -= 0.45f * float(k);
        float plcl, tlcl;
        lcl_of(c, plcl, tlcl);
        if (!(plcl > 0)) continue;
        const float os = OS(tlcl, plcl);
        const std::size_t n = c.p.size();
        // The environment at level K and the parcel at P as the buoyancy
        // test takes them.
        auto env = [&](std::size_t k) { return virt ? TV(c.t[k], c.td[k], c.p[k]) : c.t[k]; };
        auto parcel = [&](float p) {
            const float tp = TSA(os, p);
            return virt && tp != kM ? TV(tp, tp, p) : tp;
        };
        auto buoyant = [&](float p, float te) {
            const float tp = parcel(p);
            return tp != kM && te != kM && tp >= te;
        };
        // The LFC walk.
        float want_lfc = kM;
        bool done = false;
        std::size_t k = 1;
        while (k < n && !(c.p[k] < plcl)) ++k;
        for (std::size_t lo = k - 1; lo + 1 < n && !done; ++lo) {
            const float start = lo == k - 1 ? std::min(plcl, c.p[lo]) : c.p[lo];
            for (int j = 0; j < 1050; ++j) {
                const float pj = std::max(start - float(j), c.p[lo + 1]);
                const double l1 = std::log(double(c.p[lo])), l2 = std::log(double(c.p[lo + 1]));
                const float te = float(env(lo) + (double(env(lo + 1)) - env(lo)) *
                                                     (std::log(double(pj)) - l1) / (l2 - l1));
                if (buoyant(pj, te)) {
                    want_lfc = pj;
                    done = true;
                    break;
                }
                if (std::fabs(c.p[n - 1] - pj) <= 5.0f) {
                    done = true;
                    break;
                }
                if (pj <= c.p[lo + 1]) break;
            }
        }
        // The EL walk, bottom up, keeping the highest buoyant step.
        float want_el = kM;
        for (std::size_t up = 1; up < n; ++up) {
            if (c.p[up] >= plcl) continue;
            const std::size_t lo = up - 1;
            const float start = std::min(c.p[lo], plcl);
            for (int j = 0; j < 1050; ++j) {
                const float pj = start - float(j);
                if (pj <= c.p[up]) break;
                const float te = float(env(lo) + (double(env(up)) - env(lo)) * (double(pj) - c.p[lo]) /
                                                     (double(c.p[up]) - c.p[lo]));
                if (buoyant(pj, te)) want_el = pj;
            }
        }
        float plfc, peql, a, b;
        bool bad;
        FREECL(c.p, c.t, c.td, c.n(), plcl, tlcl, plfc, a, b, bad, test::block_settings());
        EQLEV(c.p, c.t, c.td, c.n(), plcl, tlcl, peql, a, b, test::block_settings());
        ASSERT_EQ(plfc, want_lfc) << trial;
        ASSERT_EQ(peql, want_el) << trial;
        with_lfc[virt] += want_lfc != kM;
    }
    for (int v = 0; v < 2; ++v) {
        EXPECT_GT(with_lfc[v], 150);
        EXPECT_LT(with_lfc[v], 750);
    }
}

TEST(ParcelLevels, SoundingsTooShortForASearchFindNothing) {
    const std::vector<float> p = {1000.0f}, t = {20.0f}, td = {15.0f};
    float a = 0, b = 0, c = 0;
    bool bad = false;
    EXPECT_FALSE(FREECL(p, t, td, 1, 950.0f, 15.0f, a, b, c, bad, test::block_settings()));
    EXPECT_TRUE(bad);
    EXPECT_EQ(a, kM);
    EXPECT_FALSE(EQLEV(p, t, td, 1, 950.0f, 15.0f, a, b, c, test::block_settings()));
    EXPECT_FALSE(FREECL(p, t, td, 0, 950.0f, 15.0f, a, b, c, bad, test::block_settings()));
    EXPECT_FALSE(MEAN(p, t, td, 1, a, b, c));
    // An LCL above the top: no level above it.
    const test::Column col = test::summer_column();
    EXPECT_FALSE(FREECL(col.p, col.t, col.td, col.n(), 50.0f, -60.0f, a, b, c, bad, test::block_settings()));
    EXPECT_TRUE(bad);
}

}  // namespace
}  // namespace zlv
