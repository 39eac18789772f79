// Parcel choice and the levels of the parcel's path through one point
// sounding. Potential temperature O and the saturated adiabats OS/TSA
// follow Stipanuk (1973); the wet-bulb potential temperature OW ranks the
// parcels of the most unstable choice; the dew point of the mixed layer
// comes from its mean relative humidity through DWPT.
//
// The level of free convection and the equilibrium level compare the
// parcel's temperature on its saturated adiabat with the environment's
// (virtual temperatures with LVTMP). Ranking the environment's wet-bulb
// potential temperature against the parcel's instead would put the LFC
// far too low: at the first level whose wet-bulb temperature is below the
// parcel's, however cold its air.
//
// Every search finds what a walk in 1-hPa steps with a step limit per
// layer finds, so one point's work is bounded whatever the sounding holds;
// parts of the walk that cannot hold the answer (by bounds on the parcel's
// curve and on the wet-bulb potential temperature) are passed over.
#include "diagnostics/parcel_levels.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <vector>

#if defined(__AVX2__)
#include <immintrin.h>
#endif

#include "common/constants.h"
#include "diagnostics/float_memo.h"
#include "diagnostics/thermo_adiabats.h"
#include "diagnostics/thermo_checks.h"
#include "diagnostics/thermo_functions.h"
#include "diagnostics/thermo_moist.h"
#include "diagnostics/thermo_parcel.h"

namespace zlv {
namespace {

using thermo::missing;

constexpr float kMostUnstableDepth = 150.0f;  // hPa searched by PMAX
constexpr int kMostUnstableSteps = 150;
constexpr float kMixedDepth = 100.0f;         // hPa averaged by MEAN
constexpr int kMixedSteps = 100;
constexpr int kCclHalvings = 100;
constexpr float kCclTolerance = 0.05f;        // K
constexpr int kLayerSteps = 1050;             // 1-hPa steps in one layer at most
constexpr float kTopMargin = 5.0f;            // hPa: the LFC search ends this close to the top
constexpr float kRunningStart = -100.0f;      // PMAX's running maximum starts here
constexpr float kDwptOffset = 273.16f;        // DWPT gives kelvin

int32_t levels(int32_t n, std::span<const float> a, std::span<const float> b,
               std::span<const float> c) {
    return std::clamp<int32_t>(n, 0, int32_t(std::min({a.size(), b.size(), c.size()})));
}

float lerp_p(float p1, float v1, float p2, float v2, float p) {
    return float(v1 + (double(v2) - v1) * (double(p) - p1) / (double(p2) - p1));
}

#if defined(__AVX2__)
// lerp_p at four points in the lanes, from (P1, V1) to (P2, V2) at X (the
// points' pressures, floats as doubles): each lane lerp_p's operations.
// The searches' walks wait on lerp_p's divisions; here one does for four.
__m128 lerp_p_lanes(float p1, __m256d v1, float p2, __m256d v2, __m256d x) {
    const __m256d rise = _mm256_mul_pd(_mm256_sub_pd(v2, v1), _mm256_sub_pd(x, _mm256_set1_pd(p1)));
    return _mm256_cvtpd_ps(_mm256_add_pd(v1, _mm256_div_pd(rise, _mm256_set1_pd(double(p2) - p1))));
}
#endif

// Linear in ln p between (P1, V1) and (P2, V2), from the logarithms L1, L2
// and L of P1, P2 and the pressure wanted (a walk through one layer takes
// those of its ends once).
float lerp_ln(double l1, float v1, double l2, float v2, double l) {
    return float(v1 + (double(v2) - v1) * (l - l1) / (l2 - l1));
}

// ln P of a search step. The steps from a sounding level fall on the same
// pressures in column after column, so each thread keeps their logarithms
// (KEEP false for steps from another start, met once).
double ln_step(float p, bool keep) {
    thread_local FloatMemo<11> memo;
    return memo.get(p, [](float q) { return std::log(double(q)); }, keep);
}

// lerp_ln from the pressures: the logarithms of the two levels kept (they
// are met again), that of P kept where KEEP_P says it is a step from a
// level.
float lerp_lnp(float p1, float v1, float p2, float v2, float p, bool keep_p = false) {
    return lerp_ln(ln_step(p1, true), v1, ln_step(p2, true), v2, ln_step(p, keep_p));
}

void none(float& a, float& b, float& c) { a = b = c = kMissingField; }

// The first of the steps START - k (k = 0, 1, ..., LIMIT) that is not
// above TOP, or LIMIT: what counting the steps one by one gives.
int steps_down_to(float start, float top, int limit) {
    const auto above = [&](int k) { return start - float(k) > top; };
    const double guess = std::ceil(double(start) - double(top));
    int k = !(guess > 0) ? 0 : guess >= double(limit) ? limit : int(guess);
    while (k > 0 && !above(k - 1)) --k;
    while (k < limit && above(k)) ++k;
    return k;
}

// Whether no step between the pressures PA > PB of a layer can find the
// parcel at least as warm as the environment, from DA and DB, the parcel's
// excess over the environment at PA and PB: the excess can rise between
// the ends by no more than the bend of the parcel's curve over the layer.
// A pseudo-adiabat bends by at most about 33 K per (ln p)^2 (d2T/d(ln p)2,
// worked out numerically for parcels from -40 to 40 C); against an
// environment linear in ln p the bound takes 100, against one linear in p
// (the curve then also bends by its slope, at most kappa T = 90 K per unit
// of ln p) 250 / p^2 per hPa^2; 0.1 K covers TSA's last halving step
// (0.03 K) at both ends and the rounding. Layers so skipped cannot hold the
// level, so the search finds what a walk through every step finds.
constexpr double kBendLnP = 100.0;
// The LFC and EL searches lay out this many layers first, then groups
// twice the one before: the level is mostly in the first ones searched.
constexpr std::size_t kFirstGroup = 4;
constexpr double kBendP = 250.0;
constexpr double kBendSlack = 0.1;

// At least ln R for a pressure ratio R >= 1, without the library's log:
// (R - 1)/sqrt(R) is 2 sinh(s) for R = e^(2s), never below 2s = ln R, and
// within (ln R)^3/24 of it. The bends' widths only need a bound from above:
// a wider layer bends more, so the tests that take it stay safe.
double ln_ratio_at_least(double r) { return (r - 1) / std::sqrt(r); }

bool stays_colder(float da, float db, float pa, float pb, bool linear_in_lnp) {
    if (missing(da) || missing(db) || !(pa >= pb) || !(pb > 0)) return false;
    const double w = linear_in_lnp ? ln_ratio_at_least(double(pa) / pb) : double(pa) - pb;
    const double bend = linear_in_lnp ? kBendLnP : kBendP / (double(pb) * pb);
    return std::max(da, db) + bend * w * w / 8.0 + kBendSlack < 0.0;
}

// The first buoyant step (the parcel at least as warm as the environment)
// of steps Q0..Q1 of one layer in the search's order, or -1, from E0 and
// E1, the parcel's excess at Q0 and Q1, EXCESS(q) that at a step (missing
// where either temperature is) and PRESSURE(q): what a walk through every
// step finds, with parts whose ends stay colder (stays_colder) passed over
// and the others halved, the earlier half first.
constexpr int kWalkLeaf = 3;  // parts of so many steps are walked

template <class Excess, class Pressure>
int first_buoyant(int q0, float e0, int q1, float e1, const Excess& excess,
                  const Pressure& pressure, bool linear_in_lnp) {
    if (q1 - q0 < kWalkLeaf) {
        for (int q = q0; q <= q1; ++q) {
            const float e = q == q0 ? e0 : q == q1 ? e1 : excess(q);
            if (!missing(e) && e >= 0) return q;
        }
        return -1;
    }
    const float pa = pressure(q0), pb = pressure(q1);
    if (stays_colder(e0, e1, std::max(pa, pb), std::min(pa, pb), linear_in_lnp)) return -1;
    const int mid = q0 + (q1 - q0) / 2;
    const float em = excess(mid);
    const int found = first_buoyant(q0, e0, mid, em, excess, pressure, linear_in_lnp);
    return found >= 0 ? found : first_buoyant(mid, em, q1, e1, excess, pressure, linear_in_lnp);
}

// One layer's steps in a buoyancy search, in the search's order: the
// pressures of its first and last step, the environment there, and how far
// the environment may bend away from its chord in ln p between them (K).
struct LayerSpan {
    std::size_t lo;  // the layer's lower level
    int steps;       // its steps, 1 hPa apart down from the highest pressure
    float p_first, p_last, e_first, e_last;
    double env_bend;
    double x_first = ln_step(p_first, true), x_last = ln_step(p_last, true);  // ln p
};

// The most the virtual rise of the parcel (TV of saturated air less its
// temperature) can be at any step between the pressures PA and PB, where
// its plain temperatures are TA and TB: the parcel is at most kBendLnP W^2/8
// above its chord in ln p (W the width), and the rise grows with the
// temperature and falls with the pressure (saturated_virtual_rise_bound).
// 0 for plain temperatures.
double parcel_rise(bool virt, float ta, float tb, float pa, float pb) {
    if (!virt) return 0.0;
    if (missing(ta) || missing(tb) || !(pa > 0) || !(pb > 0))
        return std::numeric_limits<double>::infinity();
    const double w = ln_ratio_at_least(double(std::max(pa, pb)) / std::min(pa, pb));
    const double t_hi = std::max(ta, tb) + kBendLnP * w * w / 8.0 + kBendSlack;
    return saturated_virtual_rise_bound(t_hi, std::min(pa, pb));
}

// The first buoyant step of layers I0..I1 of SPANS (in the search's order):
// TA and TB the parcel's plain temperature at the group's first and last
// step, PARCEL(p) the parcel's plain temperature, WALK(i, ta, tb) the
// search through layer i's steps (true when it found the level), from the
// parcel's temperatures at its ends; VIRT: the buoyancy is that of the
// parcel's virtual temperature (the spans' environment then virtual too).
// A group passes over its steps when the parcel, at most kBendLnP W^2/8
// above its chord in ln p across the group (W its width in ln p), and with
// VIRT raised by the most its virtual rise can be in the group
// (parcel_rise), stays colder than the environment at the ends of every
// layer's steps, where the chord less the environment (straight in ln p
// within a layer, but for its bend) is highest. Else the group is halved,
// the earlier half first, down to the single layers.
template <class Parcel, class Walk>
bool search_layers(std::span<const LayerSpan> spans, std::size_t i0, std::size_t i1, float ta,
                   float tb, const Parcel& parcel, const Walk& walk, bool virt) {
    const LayerSpan& first = spans[i0];
    const LayerSpan& last = spans[i1];
    if (i0 == i1) return walk(i0, ta, tb);
    if (!missing(ta) && !missing(tb)) {
        const double xa = first.x_first, xb = last.x_last;
        const double w = xb - xa;
        const double slope = (double(tb) - ta) / w;
        double high = -std::numeric_limits<double>::infinity();
        for (std::size_t i = i0; i <= i1; ++i) {
            const LayerSpan& l = spans[i];
            if (missing(l.e_first) || missing(l.e_last)) {
                high = std::numeric_limits<double>::infinity();
                break;
            }
            const double cf = ta + slope * (l.x_first - xa);
            const double cl = ta + slope * (l.x_last - xa);
            high = std::max(high, std::max(cf - l.e_first, cl - l.e_last) + l.env_bend);
        }
        const float pa = std::max(first.p_first, last.p_last), pb = std::min(first.p_first, last.p_last);
        if (high + kBendLnP * w * w / 8.0 + kBendSlack + parcel_rise(virt, ta, tb, pa, pb) < 0.0)
            return false;
    }
    const std::size_t mid = i0 + (i1 - i0) / 2;
    return search_layers(spans, i0, mid, ta, parcel(spans[mid].p_last), parcel, walk, virt) ||
           search_layers(spans, mid + 1, i1, parcel(spans[mid + 1].p_first), tb, parcel, walk,
                         virt);
}

// The environment's temperature at the levels of a sounding for the
// buoyancy comparison, the plain one or the virtual one (TV), every
// level's worked out at once when the search starts (the layers' walks and
// bounds ask for it at both ends of every layer).
class LevelEnv {
public:
    LevelEnv(std::span<const float> p, std::span<const float> t, std::span<const float> td,
             int32_t n, bool virt)
        : t_(t), virt_(virt) {
        thread_local std::vector<float> kept;
        if (virt) {
            const auto m = std::size_t(std::max(n, 0));
            kept.resize(m);
            TV_of_levels(t.first(m), td.first(m), p.first(m), kept);
        }
        tv_ = &kept;
    }
    float operator()(std::size_t k) const { return virt_ ? (*tv_)[k] : t_[k]; }

private:
    std::span<const float> t_;
    bool virt_;
    std::vector<float>* tv_;
};

}  // namespace

bool LIFTST(std::span<const float> p, std::span<const float> t, std::span<const float> td,
            int32_t n, int32_t kpar, float& pp, float& tp, float& tdp,
            const ParcelSettings& settings) {
    none(pp, tp, tdp);
    n = levels(n, p, t, td);
    if (n < 1) return false;
    switch (settings.iparcl) {
        case 0:
            return PMAX(p, t, td, n, pp, tp, tdp);
        case 1:
            pp = p[0], tp = t[0], tdp = td[0];
            return true;
        case 2:
            return MEAN(p, t, td, n, pp, tp, tdp);
        case 3:
            if (kpar < 1 || kpar > n) return false;
            pp = p[std::size_t(kpar - 1)], tp = t[std::size_t(kpar - 1)],
            tdp = td[std::size_t(kpar - 1)];
            return true;
        default:
            return false;
    }
}

namespace {

// PMAX's 1-hPa steps, in blocks of consecutive steps of one layer. The
// steps are numbered from the bottom up, as the walk meets them; the
// search keeps the first step with the highest OW.
struct StepBlock {
    std::size_t a;      // the layer's lower level
    int j0, j1;         // its steps j0..j1, pressures p[a] - j
    int32_t first;      // the number of step j0
    float os_up;        // no wet bulb's OS of the block exceeds it; missing: unknown
    float w_up = std::numeric_limits<float>::quiet_NaN();  // TSA of OS_UP at 1000 hPa, once needed
    bool walk_part = false;  // a part of a block of at most twice the leaf, split into blocks to walk
};

constexpr int kBlockLeaf = 12;  // blocks of so many steps are worked out step by step

// Whether splitting a block of at most twice the leaf into blocks to walk
// pays: their bounds cost about as much as walking a third of their steps,
// and as measured it pays where more than a quarter of such parts is passed
// over (soundings whose layer bounds seldom pass over anything, as on a
// moist boundary layer, lose by it; drier ones gain). Each thread follows
// the share among the parts it split (neighbouring columns are alike)
// and splits no such block while the share is lower, but for every 16th,
// which keeps the share known. The blocks split or walked change only the
// work, never the step kept.
struct SplitShare {
    double passed = 0.5;  // running share of such parts passed over
    int since = 0;        // such blocks walked unsplit since the last split
    static constexpr double kPays = 0.25, kWeight = 1.0 / 32;
    static constexpr int kProbe = 16;
    bool split() {
        if (passed >= kPays || ++since >= kProbe) return since = 0, true;
        return false;
    }
    void met(bool beaten) { passed += kWeight * ((beaten ? 1.0 : 0.0) - passed); }
};

struct MostUnstable {
    std::span<const float> p, t, td;
    float best = kRunningStart;
    int32_t best_step = -1;  // none yet: an OW equal to the running start does not count
    double bound = -std::numeric_limits<double>::infinity();  // OW_above's, for BEST
    double below = -std::numeric_limits<double>::infinity();  // OS_below_OW(BEST)
    double under = -std::numeric_limits<double>::infinity();  // OS_under_OW(BEST)
    double under_below = -std::numeric_limits<double>::infinity();  // the double below UNDER
    float pp = kMissingField, tp = kMissingField, tdp = kMissingField;
    LayerBoundHint hint{};  // OS_layer_bound's

    float t_at(std::size_t a, int j) const {
        return lerp_p(p[a], t[a], p[a + 1], t[a + 1], p[a] - float(j));
    }
    float td_at(std::size_t a, int j) const {
        return lerp_p(p[a], td[a], p[a + 1], td[a + 1], p[a] - float(j));
    }
    // The temperatures and dew points of a layer's steps run straight
    // between its ends, so the block's end steps give its bound.
    LayerEnds ends_of(std::size_t a, int j0, int j1) const {
        const float p0 = p[a] - float(j0), p1 = p[a] - float(j1);
#if defined(__AVX2__)
        alignas(16) std::array<float, 4> v;
        _mm_store_ps(v.data(), lerp_p_lanes(p[a], _mm256_setr_pd(t[a], td[a], t[a], td[a]), p[a + 1],
                                            _mm256_setr_pd(t[a + 1], td[a + 1], t[a + 1], td[a + 1]),
                                            _mm256_setr_pd(p0, p0, p1, p1)));
        return {v[0], v[1], p0, v[2], v[3], p1};
#else
        return {t_at(a, j0), td_at(a, j0), p0, t_at(a, j1), td_at(a, j1), p1};
#endif
    }
    float bound_of(std::size_t a, int j0, int j1) {
        const LayerEnds e = ends_of(a, j0, j1);
        return OS_layer_bound(e.t0, e.td0, e.p0, e.t1, e.td1, e.p1, &hint);
    }
    // Whether no step of the block can be the one kept. TSA at 1000 hPa
    // never falls as OS rises, so a bound no higher than BOUND, an OS whose
    // OW is at most BEST, or below BELOW passes over the block when the
    // block's steps lose a tie, and one below UNDER whether or not they
    // do; else its OW bound decides.
    bool beaten(StepBlock& b) const {
        return !missing(b.os_up) && beaten(double(b.os_up), b.first, b.w_up);
    }
    // Whether no step from FIRST on whose wet bulbs' OS is at most UP can
    // be the one kept; W_UP the TSA of UP at 1000 hPa, worked out here
    // when needed (NaN: not yet).
    bool beaten(double up, int32_t first, float& w_up) const {
        if (cannot_win(up, first)) return true;
        const bool loses_ties = best_step < 0 || first > best_step;
        // Before any step is kept nothing is beaten; where the thresholds of
        // BEST are known, TSA could show the steps beaten only within their
        // margins: neither is worth its work.
        if (best_step < 0) return false;
        if (std::isfinite(under) && (!loses_ties || std::isfinite(below))) return false;
        if (std::isnan(w_up)) w_up = TSA(float(up), 1000.0f);
        if (missing(w_up)) return false;
        return w_up < best || (w_up == best && loses_ties);
    }
    // Whether no step from FIRST on whose wet bulbs' OS is at most UP can
    // be the one kept, by the kept OW's thresholds alone (no TSA).
    bool cannot_win(double up, int32_t first) const {
        const bool loses_ties = best_step < 0 || first > best_step;
        return (loses_ties && (up <= bound || up < below)) || up < under;
    }
    // The block's steps. Each step's condensation OS worked out near its
    // value (condensation_os_near), with the rise of the wet bulb's OS
    // over it, bounds the OS whose OW the step gives: a step shown unable
    // to be kept is passed over without its exact condensation step.
    void walk(const StepBlock& b) {
        std::array<double, kMostUnstableSteps> near;
        alignas(16) std::array<float, kMostUnstableSteps + 3> ts, tds, ps;  // room for a last four
        const auto m = std::size_t(b.j1 - b.j0 + 1);
#if defined(__AVX2__)
        // Four steps at a time: their pressures p[a] - j as floats, as below.
        const std::size_t a = b.a;
        const __m256d t0 = _mm256_set1_pd(t[a]), t1 = _mm256_set1_pd(t[a + 1]);
        const __m256d td0 = _mm256_set1_pd(td[a]), td1 = _mm256_set1_pd(td[a + 1]);
        for (std::size_t k = 0; k < m; k += 4) {
            const __m128i j = _mm_add_epi32(_mm_set1_epi32(b.j0 + int(k)), _mm_setr_epi32(0, 1, 2, 3));
            const __m128 pk = _mm_sub_ps(_mm_set1_ps(p[a]), _mm_cvtepi32_ps(j));
            const __m256d x = _mm256_cvtps_pd(pk);
            _mm_store_ps(ps.data() + k, pk);
            _mm_store_ps(ts.data() + k, lerp_p_lanes(p[a], t0, p[a + 1], t1, x));
            _mm_store_ps(tds.data() + k, lerp_p_lanes(p[a], td0, p[a + 1], td1, x));
        }
#else
        for (std::size_t k = 0; k < m; ++k) {
            const int j = b.j0 + int(k);
            ts[k] = t_at(b.a, j), tds[k] = td_at(b.a, j), ps[k] = p[b.a] - float(j);
        }
#endif
        condensation_os_near(std::span(ts).first(m), std::span(tds).first(m),
                             std::span(ps).first(m), std::span(near).first(m));
        double os_lo = std::numeric_limits<double>::infinity(), os_hi = -os_lo;
        float t_hi = -std::numeric_limits<float>::infinity();
        for (std::size_t k = 0; k < m; ++k) {
            if (std::isnan(near[k])) continue;
            os_lo = std::min(os_lo, near[k]), os_hi = std::max(os_hi, near[k]);
            t_hi = std::max(t_hi, ts[k]);
        }
        const double rise = os_lo <= os_hi ? wet_bulb_os_rise(os_lo - kCondensationNearError,
                                                              os_hi + kCondensationNearError,
                                                              t_hi, p[b.a] - float(b.j1),
                                                              p[b.a] - float(b.j0))
                                           : std::numeric_limits<double>::infinity();
        for (std::size_t k = 0; k < m; ++k) {
            const int32_t step = b.first + int32_t(k);
            const double nk = near[k];
            if (!std::isnan(nk) && cannot_win(nk + kCondensationNearError + rise, step)) continue;
            try_step(step, ps[k], ts[k], tds[k], nk);
        }
    }
    // NEAR: the step's condensation_os_near, which spares the condensation
    // step where it decides the wet bulb's OS (NaN: not known).
    void try_step(int32_t step, float pj, float tj, float tdj, double near) {
        // A step below the kept one wins a tie, so its OW is needed
        // even where it cannot exceed the kept one: it is passed over
        // only where its wet bulb's OS lies below UNDER (its OW then
        // below BEST), an OS whose OW is at most BEST too.
        const bool ties_win = best_step >= 0 && step < best_step;
        double kept = ties_win ? under_below : bound;
        float w = kMissingField, os_wb = kMissingField;
        if (wet_bulb_os_near(near, pj, os_wb)) {
            // OW_above's outcome: an OS no higher than KEPT gives no OW.
            if (!(double(os_wb) > kept)) return;
            w = TSA(os_wb, 1000.0f);
            if (!missing(w)) kept = os_wb;
        } else {
            w = OW_above(tj, tdj, pj, kept);
        }
        if (missing(w)) return;
        if (w > best || (w == best && ties_win)) {
            if (w != best) {
                below = OS_below_OW(w), under = OS_under_OW(w);
                under_below = std::nextafter(under, -std::numeric_limits<double>::infinity());
            }
            best = w, best_step = step;
            pp = pj, tp = tj, tdp = tdj;
        }
        bound = std::max(bound, kept);  // an OS whose OW is at most BEST
    }
};

}  // namespace

bool PMAX(std::span<const float> p, std::span<const float> t, std::span<const float> td,
          int32_t n, float& pp, float& tp, float& tdp) {
    none(pp, tp, tdp);
    n = levels(n, p, t, td);
    if (n < 1) return false;
    if (n == 1) {
        pp = p[0], tp = t[0], tdp = td[0];
        return true;
    }
    // Levels from the bottom within 150 hPa of it; the first layer is
    // searched whatever its depth.
    const float top = p[0] - kMostUnstableDepth;
    int32_t k = 0;
    while (k < n && p[std::size_t(k)] >= top) ++k;
    const int32_t layers = std::min(std::max(2, k) - 1, n - 1);
    // The walk through every step, best first: blocks whose bound lies
    // below the OW kept so far are passed over, the others split until
    // they are small enough to walk. The step kept is the walk's.
    MostUnstable search{p, t, td};
    thread_local std::vector<StepBlock> open;  // kept between calls: no allocation per point
    thread_local std::vector<LayerEnds> ends;
    thread_local std::vector<float> bounds;
    open.clear();
    ends.clear();
    int32_t steps = 0;
    for (int32_t lo = 0; lo < layers; ++lo) {
        const std::size_t a = std::size_t(lo);
        const int m = steps_down_to(p[a], p[a + 1], kMostUnstableSteps);
        if (m == 0) continue;
        open.push_back({a, 0, m - 1, steps, kMissingField});
        ends.push_back(search.ends_of(a, 0, m - 1));
        steps += m;
    }
    // The layers' bounds at once.
    bounds.resize(ends.size());
    OS_layer_bound(ends, bounds, &search.hint);
    for (std::size_t i = 0; i < open.size(); ++i) open[i].os_up = bounds[i];
    // Unknown bounds first, then the highest, the lowest steps on a tie
    // (no two blocks tie: their steps differ; the order changes only the
    // work). The open blocks are kept in the reverse of that order, the
    // next one last.
    auto before = [](const StepBlock& x, const StepBlock& y) {
        const bool unknown = missing(x.os_up);
        if (unknown != missing(y.os_up)) return unknown;
        if (!unknown && x.os_up != y.os_up) return x.os_up > y.os_up;
        return x.first < y.first;
    };
    auto later = [&](const StepBlock& x, const StepBlock& y) { return before(y, x); };
    std::sort(open.begin(), open.end(), later);
    auto add = [&](const StepBlock& x) {
        auto at = open.end();
        while (at != open.begin() && before(*(at - 1), x)) --at;
        open.insert(at, x);
    };
    thread_local SplitShare share;
    while (!open.empty()) {
        StepBlock b = open.back();
        open.pop_back();
        const bool beaten = search.beaten(b);
        if (b.walk_part) share.met(beaten);
        if (beaten) continue;
        const int size = b.j1 - b.j0 + 1;
        if (missing(b.os_up) || size <= kBlockLeaf || (size <= 2 * kBlockLeaf && !share.split())) {
            search.walk(b);
            continue;
        }
        if (size >= 2 * kBlockLeaf) {
            // A block of twice the leaf or more is cut in four, their bounds
            // worked out at once in the lanes: for about the cost of two
            // halves' bounds one at a time, parts a quarter as long.
            std::array<LayerEnds, 4> part_ends;
            std::array<float, 4> part_bounds;
            std::array<int, 5> cut;
            for (std::size_t q = 0; q < cut.size(); ++q) cut[q] = b.j0 + size * int(q) / 4;
            for (std::size_t q = 0; q < 4; ++q)
                part_ends[q] = search.ends_of(b.a, cut[q], cut[q + 1] - 1);
            OS_layer_bound(part_ends, part_bounds, &search.hint);
            for (std::size_t q = 0; q < 4; ++q)
                add({b.a, cut[q], cut[q + 1] - 1, b.first + (cut[q] - b.j0), part_bounds[q],
                     std::numeric_limits<float>::quiet_NaN(), size == 2 * kBlockLeaf});
            continue;
        }
        // Shorter than that (but longer than the leaf): in two, both walked.
        const int mid = b.j0 + (b.j1 - b.j0) / 2;
        add({b.a, b.j0, mid, b.first, search.bound_of(b.a, b.j0, mid),
             std::numeric_limits<float>::quiet_NaN(), true});
        add({b.a, mid + 1, b.j1, b.first + (mid + 1 - b.j0), search.bound_of(b.a, mid + 1, b.j1),
             std::numeric_limits<float>::quiet_NaN(), true});
    }
    if (search.best_step < 0) return false;
    pp = search.pp, tp = search.tp, tdp = search.tdp;
    return true;
}

bool MEAN(std::span<const float> p, std::span<const float> t, std::span<const float> td,
          int32_t n, float& pp, float& tp, float& tdp) {
    none(pp, tp, tdp);
    n = levels(n, p, t, td);
    if (n < 2) return false;
    const float ptop = p[0] - kMixedDepth;
    int32_t top = 0;  // 0-based: the first level above the layer
    while (top < n && !(p[std::size_t(top)] < ptop)) ++top;
    if (top >= n) return false;  // the sounding is not that deep
    const std::size_t a = std::size_t(top - 1), b = std::size_t(top);
    // Both values at the top from the same three logarithms.
    const double l_a = ln_step(p[a], true), l_b = ln_step(p[b], true), l_top = ln_step(ptop, false);
    const float t_top = lerp_ln(l_a, t[a], l_b, t[b], l_top);
    const float td_top = lerp_ln(l_a, td[a], l_b, td[b], l_top);
    // The levels inside the layer and its top point.
    double th_sum = O(t_top, ptop), rh_sum = HUM(t_top, td_top);
    for (std::size_t k = 0; k < b; ++k) {
        th_sum += O(t[k], p[k]);
        rh_sum += HUM(t[k], td[k]);
    }
    const float thm = float(th_sum / double(top + 1)), rhm = float(rh_sum / double(top + 1));
    if (missing(thm) || thermo::bad_humidity(rhm)) return false;
    for (std::size_t lo = 0; lo < b && lo + 1 < std::size_t(n); ++lo) {
        const float o1 = O(t[lo], p[lo]), o2 = O(t[lo + 1], p[lo + 1]);
        if (!(o1 <= thm && thm < o2)) continue;
        for (int j = 0; j < kMixedSteps; ++j) {
            const float pj = std::max(p[lo] - float(j), p[lo + 1]);
            float tj = lerp_lnp(p[lo], t[lo], p[lo + 1], t[lo + 1], pj, true);
            if (O(tj, pj) < thm) continue;
            const float tparcel = tj;
            const float dk = DWPT(tj, rhm);
            if (missing(dk)) return false;
            pp = pj, tp = tparcel, tdp = std::min(dk - kDwptOffset, tparcel);
            return true;
        }
    }
    return false;
}

bool CCLPAR(float w, std::span<const float> p, std::span<const float> z,
            std::span<const float> t, int32_t n, float& pccl, float& tccl, float& hccl) {
    none(pccl, tccl, hccl);
    n = levels(n, p, z, t);
    if (n < 1 || missing(w) || !(w > 0)) return false;
    auto tw = [w](float px) {
        float tk = kMissingField;
        TEMP_MIXRATIO(0.001f * w, px, tk);
        return missing(tk) ? kMissingField : tk - kDwptOffset;
    };
    int32_t k = 0;
    for (; k < n; ++k) {
        const float v = tw(p[std::size_t(k)]);
        if (!missing(v) && v >= t[std::size_t(k)]) break;
    }
    if (k >= n) return false;
    if (k == 0) {
        pccl = p[0], tccl = t[0], hccl = z[0];
        return true;
    }
    const std::size_t a = std::size_t(k - 1), b = std::size_t(k);
    float pb = p[a], pt = p[b];
    for (int pass = 0; pass < kCclHalvings; ++pass) {  // ends at 0.05 K or 100 halvings
        const float pm = 0.5f * (pb + pt);
        const float te = lerp_lnp(p[a], t[a], p[b], t[b], pm);
        const float twm = tw(pm);
        if (missing(twm)) return false;
        if (std::fabs(twm - te) <= kCclTolerance) {
            pccl = pm, tccl = twm, hccl = lerp_lnp(p[a], z[a], p[b], z[b], pm);
            return true;
        }
        if (twm - te > kCclTolerance) pt = pm;
        else pb = pm;
    }
    return false;
}

float lcl_adiabat(float tlcl, float plcl) {
    thread_local bool filled = false;
    thread_local uint64_t key = 0;  // the bits of TLCL and PLCL
    thread_local float kept = 0;
    const uint64_t k = uint64_t(std::bit_cast<uint32_t>(tlcl)) << 32 | std::bit_cast<uint32_t>(plcl);
    if (!filled || k != key) filled = true, key = k, kept = OS(tlcl, plcl);
    return kept;
}

float parcel_temperature(float os, float p, bool virtual_t) {
    // The searches and the areas ask for the parcel's temperature at some
    // pressures more than once: the last ones of each thread are kept.
    // The virtual one too, once asked for (NaN until then), from the
    // vapour pressure that TSA's search holds for its result.
    struct Kept {
        std::array<uint64_t, 64> key{};  // the bits of OS and P, plus one; 0: empty
        std::array<float, 64> t{};
        std::array<float, 64> tv{};
        std::array<double, 64> es{};
    };
    thread_local Kept kept;
    const uint64_t key = (uint64_t(std::bit_cast<uint32_t>(os)) << 32 | std::bit_cast<uint32_t>(p)) + 1;
    const std::size_t slot = (std::bit_cast<uint32_t>(p) * 2654435761u) >> 26;
    if (kept.key[slot] != key) {
        kept.key[slot] = key, kept.t[slot] = TSA(os, p, kept.es[slot]);
        kept.tv[slot] = std::numeric_limits<float>::quiet_NaN();
    }
    const float tp = kept.t[slot];
    if (missing(tp)) return kMissingField;
    if (!virtual_t) return tp;
    if (std::isnan(kept.tv[slot])) kept.tv[slot] = TV_of_es(tp, tp, p, kept.es[slot]);
    return kept.tv[slot];
}

namespace {

// A cheaper exact test first for the steps of a layer with virtual
// temperatures: at a step whose plain parcel temperature TP is at most
// T_HI, the parcel's at the layer's first step, and whose pressure is at
// least P_LO, the layer's top, the virtual temperature is at most TP plus
// the bound of its rise (saturated_virtual_rise_bound), so where that is
// below the environment the step is not buoyant, without its TV.
class VirtualCap {
public:
    VirtualCap(bool virt, float os, float p_first, float p_lo)
        : on_(virt), t_hi_(virt ? parcel_temperature(os, p_first, false) : kMissingField),
          rise_(on_ && !missing(t_hi_) ? saturated_virtual_rise_bound(t_hi_, p_lo)
                                       : std::numeric_limits<double>::infinity()) {}
    // Whether the step with the plain parcel temperature TP and the
    // environment TE is shown not buoyant.
    bool colder(float tp, float te) const {
        if (!on_ || !(rise_ < std::numeric_limits<double>::infinity()) || missing(te)) return false;
        return !missing(tp) && tp <= t_hi_ && double(tp) + rise_ < double(te);
    }

private:
    bool on_;
    float t_hi_;
    double rise_;
};

// The first buoyant step of steps Q0..Q1 of one layer in the search's
// order with virtual temperatures, or -1: first_buoyant's halving, a part
// passed over when its ends' plain parcel temperatures T0, T1 less the
// (virtual) environment ENV(q), raised by the most the parcel's virtual
// rise can be in the part (parcel_rise), stay colder. PLAIN(q) the plain
// parcel temperature at a step, BUOYANT(q, RISE) whether the step is
// buoyant (RISE a bound of the virtual rise there), PRESSURE(q) its
// pressure. RISE: a bound of the rise that holds in the
// whole part (the part it was split from: its parcel is no warmer there, its
// pressure no lower), tried first; the part's own is worked out only where
// that cannot pass it over.
template <class Plain, class Env, class Buoyant, class Pressure>
int first_buoyant_virtual(int q0, float t0, int q1, float t1, const Plain& plain, const Env& env,
                          const Buoyant& buoyant, const Pressure& pressure, bool linear_in_lnp,
                          double rise = std::numeric_limits<double>::infinity()) {
    if (q1 - q0 < kWalkLeaf) {
        for (int q = q0; q <= q1; ++q)
            if (buoyant(q, rise)) return q;
        return -1;
    }
    const float pa = std::max(pressure(q0), pressure(q1)), pb = std::min(pressure(q0), pressure(q1));
    const float e0 = env(q0), e1 = env(q1);
    const auto colder = [&](double r) {
        return stays_colder(float(t0 - e0 + r), float(t1 - e1 + r), pa, pb, linear_in_lnp);
    };
    if (rise < std::numeric_limits<double>::infinity() && colder(rise)) return -1;
    rise = std::min(rise, parcel_rise(true, t0, t1, pa, pb));
    if (colder(rise)) return -1;
    const int mid = q0 + (q1 - q0) / 2;
    const float tm = plain(mid);
    const int found = first_buoyant_virtual(q0, t0, mid, tm, plain, env, buoyant, pressure,
                                            linear_in_lnp, rise);
    return found >= 0 ? found
                      : first_buoyant_virtual(mid, tm, q1, t1, plain, env, buoyant, pressure,
                                              linear_in_lnp, rise);
}

}  // namespace

bool FREECL(std::span<const float> p, std::span<const float> t, std::span<const float> td,
            int32_t n, float plcl, float tlcl, float& plfc, float& tlfc, float& tdlfc,
            bool& badsounding, const ParcelSettings& settings) {
    none(plfc, tlfc, tdlfc);
    badsounding = false;
    n = levels(n, p, t, td);
    int32_t k = 1;  // 0-based: the first level from the second up above the LCL
    while (k < n && !(p[std::size_t(k)] < plcl)) ++k;
    if (n < 2 || k >= n) {
        badsounding = true;
        return false;
    }
    const float os = lcl_adiabat(tlcl, plcl);
    if (missing(os)) return false;
    const bool virt = settings.lvtmp;
    const LevelEnv env(p, t, td, n, virt);
    const float ptop = p[std::size_t(n - 1)];
    // The parcel's plain temperature at the last step worked out, and its
    // pressure. TSA never rises as the pressure falls, so a step at or above
    // it whose environment is warmer than that (with virtual temperatures:
    // than that plus the most the virtual rise can be) is no LFC either and
    // needs no TSA of its own. A layer's first step can lie below the last
    // step of the layer under it.
    float below = kMissingField, p_below = 0.0f;
    const std::size_t first = std::size_t(k - 1);
    auto start_of = [&](std::size_t lo) { return lo == first ? std::min(plcl, p[lo]) : p[lo]; };
    // The walk through a layer's steps: 1 at the LFC, -1 where the search
    // ends near the top, 0 past the layer.
    auto walk = [&](std::size_t lo) {
        const std::size_t up = lo + 1;
        const float start = start_of(lo);
        const float ea = env(lo), eb = env(up);
        const double l_lo = ln_step(p[lo], true), l_up = ln_step(p[up], true);
        const bool from_level = start == p[lo];
        const VirtualCap cap(virt, os, start, p[up]);  // the steps lie at p[up] or above
        // Whether the environment TE at step PJ is warmer than BELOW plus
        // the most its virtual rise can be there: the bound for the whole
        // layer (at its top) is tried first, then the step's own. Both are
        // worked out when first asked for after BELOW changed.
        SaturatedRiseBound rise_below = virt ? SaturatedRiseBound(p[up], start) : SaturatedRiseBound();
        double rise_top = std::numeric_limits<double>::infinity();
        bool rise_known = false;
        auto warmer_than_rise = [&](float pj, float te) {
            if (!rise_known) {
                rise_below.up_to(below);
                rise_top = rise_below.at(p[up]);
                rise_known = true;
            }
            return double(below) + rise_top < double(te) ||
                   double(below) + rise_below.at(pj) < double(te);
        };
        for (int j = 0; j < kLayerSteps; ++j) {
            // The last step is the layer's top: one past it would take the
            // environment from beyond the layer (boundary layers and
            // pressure levels may lie a fraction of a hPa apart).
            const float pj = std::max(start - float(j), p[up]);
            const float te = lerp_ln(l_lo, ea, l_up, eb, ln_step(pj, from_level || pj == p[up]));
            // At or above the last step worked out the parcel is at most
            // BELOW, and its virtual temperature at most BELOW plus the
            // most its rise can be there.
            const bool passed = !missing(below) && pj <= p_below && !missing(te) && te > below &&
                                (!virt || warmer_than_rise(pj, te));
            if (!passed) {
                const float tplain = parcel_temperature(os, pj, false);
                if (!missing(tplain)) {
                    below = tplain, p_below = pj;
                    rise_known = false;
                }
                const float tpar =
                    !virt ? tplain : cap.colder(tplain, te) ? kMissingField
                                                            : parcel_temperature(os, pj, true);
                if (!missing(tpar) && !missing(te) && tpar >= te) {
                    plfc = pj;
                    tlfc = lerp_lnp(p[lo], t[lo], p[up], t[up], pj);
                    tdlfc = lerp_lnp(p[lo], td[lo], p[up], td[up], pj);
                    return 1;
                }
            }
            if (std::fabs(ptop - pj) <= kTopMargin) return -1;
            if (pj <= p[up]) break;
        }
        return 0;
    };
    std::size_t lo = first;
    {
        // The layers whose steps all lie well below the top (the step
        // there ends the search): a layer's last step is the first at or
        // above its top level. The environment is the walk's: the plain
        // or virtual temperature straight in ln p within a layer.
        auto env_at = [&](std::size_t lo, float px) {
            const float ea = env(lo), eb = env(lo + 1);
            return lerp_ln(ln_step(p[lo], true), ea, ln_step(p[lo + 1], true), eb,
                           ln_step(px, true));
        };
        // They are taken in groups from the bottom up, each group searched
        // before the next is laid out (the LFC mostly lies in the first),
        // each twice the one before.
        thread_local std::vector<LayerSpan> spans;
        bool near_top = false;
        for (std::size_t count = kFirstGroup; !near_top; count *= 2) {
            spans.clear();
            for (; lo + 1 < std::size_t(n) && spans.size() < count; ++lo) {
                const float start = start_of(lo);
                const int last = steps_down_to(start, p[lo + 1], kLayerSteps - 1);
                const float plast = std::max(start - float(last), p[lo + 1]);
                if (!(plast > ptop + kTopMargin + 1.0f)) {
                    near_top = true;
                    break;
                }
                spans.push_back(
                    {lo, last + 1, start, plast, env_at(lo, start), env_at(lo, plast), 0.0});
            }
            if (spans.empty()) break;
            const auto parcel = [&](float px) { return parcel_temperature(os, px, false); };
            // A layer whose ends stay colder is passed over; the others are
            // walked (the walk passes over steps the parcel cannot reach).
            // With virtual temperatures the parcel's ends are raised by the
            // most its virtual rise can be in the layer.
            const auto walk_span = [&](std::size_t i, float ta, float tb) {
                const LayerSpan& l = spans[i];
                const double rise = parcel_rise(virt, ta, tb, l.p_first, l.p_last);
                if (stays_colder(float(ta - l.e_first + rise), float(tb - l.e_last + rise),
                                 l.p_first, l.p_last, true))
                    return false;
                return walk(l.lo) == 1;
            };
            if (search_layers(std::span<const LayerSpan>(spans), 0, spans.size() - 1,
                              parcel(spans.front().p_first), parcel(spans.back().p_last), parcel,
                              walk_span, virt))
                return true;
        }
    }
    for (; lo + 1 < std::size_t(n); ++lo) {
        const int r = walk(lo);
        if (r != 0) return r == 1;
    }
    return false;
}

bool EQLEV(std::span<const float> p, std::span<const float> t, std::span<const float> td,
           int32_t n, float plcl, float tlcl, float& peql, float& teql, float& tdeql,
           const ParcelSettings& settings) {
    none(peql, teql, tdeql);
    n = levels(n, p, t, td);
    if (n < 2) return false;
    const float os = lcl_adiabat(tlcl, plcl);
    if (missing(os)) return false;
    const bool virt = settings.lvtmp;
    const LevelEnv env(p, t, td, n, virt);
    // The steps of a layer are start - j, j = 0, 1, ... while above the
    // layer's top (at most kLayerSteps). The highest buoyant step is wanted,
    // so the same steps are visited from the top of the sounding down and
    // the first buoyant one ends the search.
    auto start_of = [&](std::size_t lo) { return std::min(p[lo], plcl); };
    auto steps_of = [&](std::size_t lo) {
        const float start = start_of(lo);
        return steps_down_to(start, p[lo + 1], kLayerSteps);  // the number of steps in the layer
    };
    // The layers above the LCL with steps, from the top down. The
    // environment, the plain or virtual temperature, runs straight in p
    // within a layer, so in ln p it bends by at most |dT/dp| p (K per
    // (ln p)^2) at the layer's highest pressure.
    auto env_at = [&](std::size_t lo, float px) {
        return lerp_p(p[lo], t[lo], p[lo + 1], t[lo + 1], px);
    };
    auto walk_env_at = [&](std::size_t lo, float px) {  // the plain one is env_at's
        return lerp_p(p[lo], env(lo), p[lo + 1], env(lo + 1), px);
    };
    thread_local std::vector<LayerSpan> spans;
    // The next layer's upper level: the layers are taken in groups from the
    // top down, each group searched before the next is laid out (the EL
    // mostly lies in the first), each twice the one before.
    std::size_t next_up = std::size_t(n - 1);
    const auto lay_out = [&](std::size_t count) {
        spans.clear();
        for (; next_up >= 1 && p[next_up] < plcl && spans.size() < count; --next_up) {
            const std::size_t up = next_up, lo = up - 1;
            const int last = steps_of(lo);
            if (last == 0) continue;
            const float start = start_of(lo), top = start - float(last - 1);
            const double gradient = (double(env(lo)) - env(up)) / (double(p[lo]) - p[up]);
            LayerSpan l{lo, last, top, start, walk_env_at(lo, top), walk_env_at(lo, start), 0.0};
            const double w = l.x_last - l.x_first;  // ln(start / top)
            const double bend = std::fabs(gradient) * start * w * w / 8.0;
            l.env_bend = std::isfinite(bend) ? bend : std::numeric_limits<double>::infinity();
            spans.push_back(l);
        }
    };
    const auto parcel = [&](float px) { return parcel_temperature(os, px, false); };
    // A layer's highest buoyant step by halving, from the top down; with
    // virtual temperatures a part of it is passed over when the parcel's
    // ends, raised by the most its virtual rise can be there, stay colder.
    const auto walk_span = [&](std::size_t i, float ta, float tb) {
        const LayerSpan& l = spans[i];
        const std::size_t lo = l.lo, up = lo + 1;
        const auto pressure = [&](int q) { return l.p_last - float(l.steps - 1 - q); };
        // The EL at step Q of the layer, or none.
        const auto take = [&](int q) {
            if (q < 0) return false;
            peql = pressure(q);
            teql = env_at(lo, peql);
            tdeql = lerp_p(p[lo], td[lo], p[up], td[up], peql);
            return true;
        };
        if (virt) {
            const auto walk_env = [&](int q) { return walk_env_at(lo, pressure(q)); };
            // The virtual temperature is worked out only where the plain
            // one raised by the bound of its rise reaches the environment.
            const auto buoyant = [&](int q, double rise) {
                const float px = pressure(q), te = walk_env_at(lo, px);
                const float tp = parcel(px);
                if (missing(te) || missing(tp) || double(tp) + rise < double(te)) return false;
                const float tpar = parcel_temperature(os, px, true);
                return !missing(tpar) && tpar >= te;
            };
            const auto plain = [&](int q) { return parcel(pressure(q)); };
            return take(first_buoyant_virtual(0, ta, l.steps - 1, tb, plain, walk_env, buoyant,
                                              pressure, false));
        }
        const auto excess = [&](int q) {
            const float px = pressure(q);
            return parcel(px) - env_at(lo, px);
        };
        return take(first_buoyant(0, ta - l.e_first, l.steps - 1, tb - l.e_last, excess,
                                  pressure, false));
    };
    for (std::size_t count = kFirstGroup;; count *= 2) {
        lay_out(count);
        if (spans.empty()) return false;
        if (search_layers(std::span<const LayerSpan>(spans), 0, spans.size() - 1,
                          parcel(spans.front().p_first), parcel(spans.back().p_last), parcel,
                          walk_span, virt))
            return true;
    }
}

}  // namespace zlv
