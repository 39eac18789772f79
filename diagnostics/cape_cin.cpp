// CAPE and CIN by the parcel method: the buoyant energy g dz (thP - thE)/thE
// summed layer by layer (potential temperatures of Stipanuk 1973, kappa
// 0.286, offset 273.16; the parcel on its dry adiabat up to the LCL and on
// the saturated adiabat OS(TLCL, PLCL) above it), each path refined to at
// least 25 layers (INTPOS). Heights of levels between sounding levels are
// interpolated in ln p (HCOUNT).
//
// The parcel's saturated adiabat is the one through its condensation
// level: the environment's temperature at the LFC would put the parcel on
// another adiabat. The environment's points that the CIN path inserts (the
// parcel's start, its LCL) carry the environment's own temperature and
// height there, interpolated in ln p, so the area measures the parcel
// against its surroundings.
#include "diagnostics/cape_cin.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <mutex>
#include <string>

#include "common/constants.h"
#include "common/fingerprint.h"
#include "common/temperature_scale.h"
#include "diagnostics/bounded_math.h"
#include "diagnostics/column_threads.h"
#include "diagnostics/parcel_levels.h"
#include "diagnostics/thermo_adiabats.h"
#include "diagnostics/thermo_checks.h"
#include "diagnostics/thermo_functions.h"
#include "diagnostics/thermo_moist.h"
#include "diagnostics/thermo_parcel.h"
#include "diagnostics/thermo_sounding.h"
#include "support/calculating_text.h"
#include "support/progress_line.h"
#include "support/runlog.h"

namespace zlv {
namespace {

using thermo::missing;

constexpr int kAreaPoints = 200;         // working profile of one area
constexpr float kStepFraction = 0.04f;   // refine to 1/25 of the path
constexpr double kGravity = 9.8;         // m/s2
constexpr double kC15 = kCelsiusToKelvin;
constexpr float kKelvinOffset = 273.16f;
constexpr float kElExists = 99998.0f;    // an EL pressure below this exists
constexpr float kStartAtLfc = 2.0f;      // hPa: a parcel this close to its LFC has no CIN
constexpr float kLclMatch = 0.1f;        // hPa: the profile point that is the LCL
constexpr float kFeetPerMetre = 3.28f;
constexpr float kHcountMissing = -999.9f;

float feet(float z, bool lfeet) { return !missing(z) && lfeet ? z * kFeetPerMetre : z; }
float or_missing(bool ok, float v) { return ok && !missing(v) ? v : kMissingField; }

// The sounding value V at P0 (linear in ln p, as HCOUNT), or V(k) at a
// level. P falls strictly, as a point sounding's pressures do, so the
// level or the pair of levels around P0 is found by halving: the one a
// scan from the ground finds, without the scan.
float at_pressure(std::span<const float> p, std::span<const float> v, int32_t n, float p0) {
    n = std::min<int32_t>(n, int32_t(std::min(p.size(), v.size())));
    // Levels 0 .. above - 1 have P >= P0 (none for a missing P0).
    int32_t above = 0, below = n;
    while (above < below) {
        const int32_t mid = above + (below - above) / 2;
        if (p[std::size_t(mid)] >= p0)
            above = mid + 1;
        else
            below = mid;
    }
    if (above == 0) return kMissingField;
    const auto k = std::size_t(above - 1);
    if (p[k] == p0) return v[k];
    if (above == n) return kMissingField;
    const float h = HCOUNT_between(p, v, above - 1, p0);
    return h == kHcountMissing ? kMissingField : h;
}

struct Area {
    std::array<float, kAreaPoints> p, z, t;
    int32_t n = 0;
    void add(float pp, float zz, float tt) {
        if (n >= kAreaPoints) return;
        p[std::size_t(n)] = pp, z[std::size_t(n)] = zz, t[std::size_t(n)] = tt;
        ++n;
    }
};

// The parcel's temperature on its saturated adiabat at the points of an
// area, worked out for all of them at once: what parcel_temperature gives
// at each, the virtual one from the vapour pressure TSA holds for it.
class AdiabatPoints {
public:
    // The points FROM .. N - 1 of P on the adiabat OS, virtual with VIRTUAL_T.
    void along(float os, const std::array<float, kAreaPoints>& p, int32_t from, int32_t n,
               bool virtual_t) {
        virtual_ = virtual_t;
        if (from >= n) return;
        const auto first = std::size_t(from), count = std::size_t(n - from);
        const auto t = std::span(t_).subspan(first, count);
        const auto es = std::span(es_).subspan(first, count);
        TSA(os, std::span(p).subspan(first, count), t, es);
        if (virtual_t)
            TV_of_es(t, t, std::span(p).subspan(first, count), es,
                     std::span(tv_).subspan(first, count));
    }
    // The parcel's temperatures, at the points along() worked out.
    std::array<float, kAreaPoints>& temperatures() { return virtual_ ? tv_ : t_; }

private:
    bool virtual_ = false;
    std::array<float, kAreaPoints> t_, tv_;
    std::array<double, kAreaPoints> es_;
};

// The potential temperatures of the environment (THE) at the points of an
// area and of the parcel (THP, from its temperatures TP) at the points from
// FROM up, both from one factor of the point's pressure.
struct AreaThetas {
    std::array<double, kAreaPoints> factor;
    std::array<float, kAreaPoints> the, thp;
    AreaThetas(const Area& a, const std::array<float, kAreaPoints>& tp, int32_t from) {
        const auto n = std::size_t(std::max(a.n, 0));
        for (std::size_t m = 0; m < n; ++m) factor[m] = o_factor(a.p[m]);
        O_from_factor(std::span<const float>(a.t).first(n),
                      std::span<const double>(factor).first(n), std::span(the).first(n));
        if (from >= a.n) return;
        const auto first = std::size_t(from), count = n - first;
        O_from_factor(std::span<const float>(tp).subspan(first, count),
                      std::span<const double>(factor).subspan(first, count),
                      std::span(thp).subspan(first, count));
    }
};

// The sum over the layers K = FROM + 1 .. N - 1 of an area (between points
// K - 1 and K) of (thpm - them) / (them + 273.15) (Z[K] - Z[K - 1]), thpm and
// them the layer's means of THP and THE, over the layers where the parcel
// is the warmer (WARMER) or the colder, added in layer order. A layer that
// does not count adds -0: x + (-0) is x for every x, -0, infinities and NaN
// included, so the sum is the one that leaves such layers out.
double layer_sum(const std::array<float, kAreaPoints>& thp,
                 const std::array<float, kAreaPoints>& the, const std::array<float, kAreaPoints>& z,
                 int32_t from, int32_t n, bool warmer) {
    std::array<double, kAreaPoints> term;
    int32_t k = from + 1;
#if defined(__AVX2__)
    // Four layers' terms at once, each lane the one-layer code's operations.
    using namespace bounded;
    const Lanes half = lanes(0.5), c15 = lanes(kC15), none = lanes(-0.0);
    for (; k + 4 <= n; k += 4) {
        const auto lo = std::size_t(k - 1), hi = std::size_t(k);
        const Lanes thp0 = _mm256_cvtps_pd(_mm_loadu_ps(&thp[lo])),
                    thp1 = _mm256_cvtps_pd(_mm_loadu_ps(&thp[hi]));
        const Lanes the0 = _mm256_cvtps_pd(_mm_loadu_ps(&the[lo])),
                    the1 = _mm256_cvtps_pd(_mm_loadu_ps(&the[hi]));
        const Lanes z0 = _mm256_cvtps_pd(_mm_loadu_ps(&z[lo])),
                    z1 = _mm256_cvtps_pd(_mm_loadu_ps(&z[hi]));
        const Lanes thpm = mul(half, add(thp0, thp1)), them = mul(half, add(the0, the1));
        const Lanes counted = warmer ? _mm256_cmp_pd(thpm, them, _CMP_GT_OQ) : less(thpm, them);
        const Lanes t = mul(_mm256_div_pd(sub(thpm, them), add(them, c15)), sub(z1, z0));
        _mm256_storeu_pd(&term[hi], lanes_where(counted, t, none));
    }
#endif
    for (; k < n; ++k) {
        const auto m = std::size_t(k);
        const double thpm = 0.5 * (double(thp[m - 1]) + thp[m]),
                     them = 0.5 * (double(the[m - 1]) + the[m]);
        const bool counted = warmer ? thpm > them : thpm < them;
        term[m] = counted ? (thpm - them) / (them + kC15) * (double(z[m]) - z[m - 1]) : -0.0;
    }
    double sum = 0;
    for (int32_t j = from + 1; j < n; ++j) sum += term[std::size_t(j)];
    return sum;
}

// The points of the environment profile (P, Z, T) above PSTART, after the
// point (PSTART, ZSTART, TSTART): the layer that holds PSTART gives the
// start, followed by the levels above it.
void profile_from(std::span<const float> P, std::span<const float> Z, std::span<const float> T,
                  int32_t N, float pstart, float zstart, float tstart,
                  std::array<float, kMaxSoundingLevels>& pp,
                  std::array<float, kMaxSoundingLevels>& zz,
                  std::array<float, kMaxSoundingLevels>& tt, int32_t& count) {
    count = 0;
    // A parcel starts in the lowest layers, so a scan from the ground finds
    // its layer in a step or two, sooner than halving would.
    for (int32_t k = 1; k < N; ++k) {
        if (!(P[std::size_t(k - 1)] >= pstart && pstart > P[std::size_t(k)])) continue;
        pp[0] = pstart, zz[0] = zstart, tt[0] = tstart;
        count = 1;
        for (int32_t m = k; m < N && count < kMaxSoundingLevels; ++m, ++count) {
            pp[std::size_t(count)] = P[std::size_t(m)];
            zz[std::size_t(count)] = Z[std::size_t(m)];
            tt[std::size_t(count)] = T[std::size_t(m)];
        }
        return;
    }
}

}  // namespace

void point_sounding(std::span<const float> sndarr, int32_t nsnd, int32_t nx, int32_t ny,
                    int32_t i, int32_t j, int32_t kpar, PointSounding& s) {
    s.n = 0;
    s.kpar = 0;
    if (nx <= 0 || ny <= 0 || i < 0 || i >= nx || j < 0 || j >= ny) return;
    const std::size_t plane = std::size_t(nx) * std::size_t(ny);
    const std::size_t at = std::size_t(j) * std::size_t(nx) + std::size_t(i);
    const int32_t levels =
        std::clamp<int32_t>(nsnd, 0, int32_t(sndarr.size() / (plane * kSoundingPlanes)));
    // The ground: the pressure of the first level that has one (the
    // surface, when the list starts with it).
    float ground = kMissingField;
    for (int32_t l = 0; l < levels && missing(ground); ++l) {
        const float p = sndarr[std::size_t(l) * kSoundingPlanes * plane + at];
        if (!missing(p) && p > 0) ground = p;
    }
    std::array<int32_t, kMaxSoundingLevels> from;  // the list level of each kept level
    for (int32_t l = 0; l < levels && s.n < kMaxSoundingLevels; ++l) {
        const std::size_t base = std::size_t(l) * kSoundingPlanes * plane + at;
        const float p = sndarr[base], z = sndarr[base + plane];
        float t = sndarr[base + 2 * plane], td = sndarr[base + 3 * plane];
        if (missing(p) || missing(z) || missing(t) || missing(td) || !(p > 0) || p > ground)
            continue;
        if (is_kelvin(t)) t -= kKelvinOffset;
        if (is_kelvin(td)) td -= kKelvinOffset;
        if (!(t > -kKelvinOffset) || !(td > -kKelvinOffset)) continue;
        // In pressure order: the boundary layers and the pressure levels
        // above the ground interleave; of two levels at one pressure the
        // first listed stays.
        int32_t k = s.n;
        while (k > 0 && s.p[std::size_t(k - 1)] < p) --k;
        if (k > 0 && s.p[std::size_t(k - 1)] == p) continue;
        for (int32_t m = s.n; m > k; --m) {
            const std::size_t a = std::size_t(m), b = std::size_t(m - 1);
            s.p[a] = s.p[b], s.z[a] = s.z[b], s.t[a] = s.t[b], s.td[a] = s.td[b];
            from[a] = from[b];
        }
        const std::size_t q = std::size_t(k);
        s.p[q] = p, s.z[q] = z, s.t[q] = t, s.td[q] = std::min(td, t);
        from[q] = l + 1;
        ++s.n;
    }
    for (int32_t k = 0; k < s.n && kpar > 0; ++k)
        if (from[std::size_t(k)] == kpar) s.kpar = k + 1;
}

float POSAREA(float PLFC, float PEQL, float TLFC, float TEQL, float HLFC, float HEQL, float OSL,
              std::span<const float> PROFP, std::span<const float> PROFZ,
              std::span<const float> PROFT, int32_t COUNT, bool VIRTUAL) {
    if (COUNT < 1 || missing(OSL) || missing(HLFC)) return kNoCape;
    float ptop = PROFP[std::size_t(COUNT - 1)], ztop = PROFZ[std::size_t(COUNT - 1)],
          ttop = PROFT[std::size_t(COUNT - 1)];
    if (PEQL < kElExists && !missing(HEQL) && !missing(TEQL)) ptop = PEQL, ztop = HEQL, ttop = TEQL;
    Area a;
    a.add(PLFC, HLFC, TLFC);
    for (int32_t k = 0; k < COUNT; ++k) {
        const std::size_t m = std::size_t(k);
        if (PROFP[m] < PLFC && PROFP[m] >= ptop && a.n < kAreaPoints - 1)
            a.add(PROFP[m], PROFZ[m], PROFT[m]);
    }
    a.add(ptop, ztop, ttop);
    INTPOS(kStepFraction * (ztop - HLFC), a.z, a.p, a.t, a.n);
    AdiabatPoints path;
    path.along(OSL, a.p, 0, a.n, VIRTUAL);
    const auto& tp = path.temperatures();
    for (int32_t k = 0; k < a.n; ++k)
        if (missing(tp[std::size_t(k)])) return kNoCape;
    AreaThetas th(a, tp, 0);
    const double sum = layer_sum(th.thp, th.the, a.z, 0, a.n, true);
    const double cape = kGravity * sum;
    return cape < 1.0 || !std::isfinite(cape) ? kNoCape : float(cape);
}

float NEGAREA(float PLCL, float PLFC, float HLFC, float TLFC, float THP, float OSL,
              std::span<const float> PROFP, std::span<const float> PROFZ,
              std::span<const float> PROFT, int32_t COUNT, bool VIRTUAL,
              std::vector<std::string>* trace) {
    if (COUNT < 1 || missing(OSL) || missing(THP) || missing(HLFC)) return kNoCin;
    Area a;
    for (int32_t k = 0; k < COUNT; ++k) {
        const std::size_t m = std::size_t(k);
        if (PROFP[m] > PLFC && a.n < kAreaPoints - 1) a.add(PROFP[m], PROFZ[m], PROFT[m]);
    }
    a.add(PLFC, HLFC, TLFC);
    INTPOS(kStepFraction * (HLFC - a.z[0]), a.z, a.p, a.t, a.n);
    int32_t lcl = a.n - 1;
    for (int32_t k = 0; k < a.n; ++k) {
        if (std::fabs(a.p[std::size_t(k)] - PLCL) <= kLclMatch) {
            lcl = k;
            break;
        }
    }
    if (trace != nullptr) trace->push_back("NEGAREA: IDXLCL = " + std::to_string(lcl + 1));
    // From the LCL up the parcel is on its saturated adiabat (at the LCL
    // itself on its dry adiabat, at the LCL's pressure).
    AdiabatPoints path;
    path.along(OSL, a.p, lcl + 1, a.n, VIRTUAL);
    auto& tp = path.temperatures();
    tp[std::size_t(lcl)] = TDA(THP, a.p[std::size_t(lcl)]);
    for (int32_t k = lcl; k < a.n; ++k)
        if (missing(tp[std::size_t(k)])) return kNoCin;
    AreaThetas th(a, tp, lcl);
    const double moist = layer_sum(th.thp, th.the, a.z, lcl, a.n, false);
    // Below it the parcel keeps its dry adiabat THP (its layers' mean).
    for (int32_t k = 0; k <= lcl; ++k) th.thp[std::size_t(k)] = THP;
    const double dry = layer_sum(th.thp, th.the, a.z, 0, lcl + 1, false);
    const double cin = kGravity * moist + kGravity * dry;
    if (!std::isfinite(cin)) return kNoCin;
    if (trace != nullptr) {
        char buf[64];
        std::snprintf(buf, sizeof buf, "NEGAREA: NEGBUOY = %g", cin);
        trace->push_back(buf);
    }
    return float(cin);
}

Energies ENERGY(const ParcelPath& path, const PointSounding& s, int32_t IOPT,
                const ParcelSettings& settings, std::vector<std::string>* trace) {
    Energies e;
    const int32_t N = std::clamp<int32_t>(s.n, 0, kMaxSoundingLevels);
    const float osl = lcl_adiabat(path.tlcl, path.plcl);
    if (N < 2 || missing(osl)) return e;
    const std::span<const float> P(s.p.data(), std::size_t(N)), Z(s.z.data(), std::size_t(N));
    // The environment's temperature, virtual with LVTMP: the parcel's then
    // is too, with its own moisture (saturated above the LCL), so the
    // moisture counts once on each side.
    const bool virt = settings.lvtmp;
    std::array<float, kMaxSoundingLevels> tv;
    if (virt) {
        const auto m = std::size_t(N);
        TV_of_levels(std::span(s.t).first(m), std::span(s.td).first(m), std::span(s.p).first(m),
                     std::span(tv).first(m));
        if (std::any_of(tv.begin(), tv.begin() + N, [](float v) { return missing(v); })) return e;
    }
    const std::span<const float> T(virt ? tv.data() : s.t.data(), std::size_t(N));
    const float tlfc = virt ? at_pressure(P, T, N, path.plfc) : path.tlfc;
    const float teql = virt && path.peql < kElExists ? at_pressure(P, T, N, path.peql) : path.teql;
    std::array<float, kMaxSoundingLevels> pp, zz, tt;
    int32_t count = 0;
    if (IOPT >= 0 && !missing(tlfc)) {
        profile_from(P, Z, T, N, path.plfc, path.hlfc, tlfc, pp, zz, tt, count);
        if (count > 0)
            e.cape = POSAREA(path.plfc, path.peql, tlfc, teql, path.hlfc, path.heql, osl, pp, zz,
                             tt, count, virt);
    }
    if (IOPT <= 0 && std::fabs(path.pp - path.plfc) > kStartAtLfc && !missing(tlfc)) {
        // Below the LCL the parcel keeps its mixing ratio, so its virtual
        // potential temperature is that of its start.
        const float thp = virt ? O(TV(path.tp, path.tdp, path.pp), path.pp) : O(path.tp, path.pp);
        const float tstart = at_pressure(P, T, N, path.pp), zstart = path.zp;
        profile_from(P, Z, T, N, path.pp, zstart, tstart, pp, zz, tt, count);
        if (count > 0 && !missing(tstart) && !missing(zstart) && !missing(thp)) {
            // The LCL point between the two profile points around it.
            const float plcl = path.plcl;
            const float tl = at_pressure(P, T, N, plcl), zl = at_pressure(P, Z, N, plcl);
            for (int32_t k = 0; k + 1 < count && !missing(tl) && !missing(zl) &&
                                count < kMaxSoundingLevels;
                 ++k) {
                if (!(pp[std::size_t(k)] >= plcl && plcl > pp[std::size_t(k + 1)])) continue;
                for (int32_t m = count; m > k + 1; --m) {
                    pp[std::size_t(m)] = pp[std::size_t(m - 1)];
                    zz[std::size_t(m)] = zz[std::size_t(m - 1)];
                    tt[std::size_t(m)] = tt[std::size_t(m - 1)];
                }
                pp[std::size_t(k + 1)] = plcl, zz[std::size_t(k + 1)] = zl, tt[std::size_t(k + 1)] = tl;
                ++count;
                break;
            }
            e.cin = NEGAREA(plcl, path.plfc, path.hlfc, tlfc, thp, osl, pp, zz, tt, count, virt,
                            trace);
        }
    }
    // EMPL starts at the EL, which lies inside the sounding when it exists.
    if (IOPT == 30 && path.peql < kElExists && !missing(path.heql) && e.cape != kNoCape) {
        const std::span<const float> TP(s.t.data(), std::size_t(N));
        e.mpcl = EMPL(P, Z, TP, N, osl, path.peql, path.teql, path.heql, e.cape);
    }
    return e;
}

ParcelLevels parcel_path_levels(const PointSounding& s, ParcelStage upto,
                                const ParcelSettings& settings) {
    ParcelLevels l;
    const std::span<const float> P(s.p.data(), std::size_t(s.n)), T(s.t.data(), std::size_t(s.n)),
        TD(s.td.data(), std::size_t(s.n)), Z(s.z.data(), std::size_t(s.n));
    const int32_t n = s.n;
    if (n < 1 || !LIFTST(P, T, TD, n, s.kpar, l.pp, l.tp, l.tdp, settings)) return l;
    l.parcel = true;
    l.zp = at_pressure(P, Z, n, l.pp);
    if (upto == ParcelStage::Parcel) return l;
    // The parcel is lifted from its own temperature; with LVTMP its
    // buoyancy is taken in virtual temperatures (ENERGY, FREECL, EQLEV).
    lifted_lcl(l.tp, l.tdp, l.pp, l.tp > 0 ? 1 : -1, l.tlcl, l.plcl, l.zlcl, l.wlcl, l.tdlcl);
    l.lcl = l.plcl > 0;
    if (upto == ParcelStage::Lcl) return l;
    if (upto == ParcelStage::Ccl) {
        l.ccl = l.lcl && CCLPAR(l.wlcl, P, Z, T, n, l.pccl, l.tccl, l.hccl);
        return l;
    }
    if (!l.lcl) return l;
    if (!FREECL(P, T, TD, n, l.plcl, l.tlcl, l.plfc, l.tlfc, l.tdlfc, l.bad_sounding, settings))
        return l;
    l.lfc = true;
    l.hlfc = at_pressure(P, Z, n, l.plfc);
    if (upto == ParcelStage::Lfc) return l;
    l.el = EQLEV(P, T, TD, n, l.plcl, l.tlcl, l.peql, l.teql, l.tdeql, settings);
    l.heql = l.el ? at_pressure(P, Z, n, l.peql) : kMissingField;
    return l;
}

namespace {

// How far the parcel's path is followed for the quantity Q.
ParcelStage stage_of(ParcelQuantity q) {
    const int32_t iopt = int32_t(q);
    if (iopt >= 2 && iopt <= 7) return ParcelStage::Parcel;
    if (iopt >= 8 && iopt <= 14) return ParcelStage::Lcl;
    if (iopt >= 15 && iopt <= 19) return ParcelStage::Ccl;
    if (iopt >= 20 && iopt <= 25) return ParcelStage::Lfc;
    return ParcelStage::El;
}

// The value of a quantity of the parcel, the LCL, the CCL, the LFC or the
// EL from the levels L; kMissingField where its level was not found.
float level_value(ParcelQuantity q, const ParcelLevels& l, bool lfeet) {
    using Q = ParcelQuantity;
    switch (q) {
        case Q::ParcelPressure: return l.pp;
        case Q::ParcelTemperature: return l.tp;
        case Q::ParcelDewPoint: return l.tdp;
        case Q::ParcelHeight: return feet(l.zp, lfeet);
        case Q::ParcelTheta: return or_missing(true, THTA(l.tp, l.pp));
        case Q::ParcelThetaES: return or_missing(true, TMCK(OS(l.tp, l.pp)));
        case Q::LclPressure: return or_missing(l.lcl, l.plcl);
        case Q::LclHeight: return or_missing(l.lcl, feet(l.zlcl, lfeet));
        case Q::LclTemperature: return or_missing(l.lcl, l.tlcl);
        case Q::LclDewPoint: return or_missing(l.lcl, l.tdlcl);
        case Q::LclMixingRatio: return or_missing(l.lcl, l.wlcl);
        case Q::LclTheta: return or_missing(l.lcl, l.lcl ? THTA(l.tlcl, l.plcl) : 0.0f);
        case Q::LclThetaES: return or_missing(l.lcl, l.lcl ? TMCK(OS(l.tlcl, l.plcl)) : 0.0f);
        case Q::CclPressure: return or_missing(l.ccl, l.pccl);
        case Q::CclTemperature: return or_missing(l.ccl, l.tccl);
        case Q::CclHeight: return or_missing(l.ccl, feet(l.hccl, lfeet));
        case Q::CclTheta: return or_missing(l.ccl, l.ccl ? THTA(l.tccl, l.pccl) : 0.0f);
        case Q::CclThetaES: return or_missing(l.ccl, l.ccl ? TMCK(OS(l.tccl, l.pccl)) : 0.0f);
        case Q::LfcPressure: return l.plfc;
        case Q::LfcTemperature: return l.tlfc;
        case Q::LfcDewPoint: return l.tdlfc;
        case Q::LfcHeight: return or_missing(true, feet(l.hlfc, lfeet));
        case Q::LfcTheta: return or_missing(true, THTA(l.tlfc, l.plfc));
        case Q::LfcThetaES: return or_missing(true, TMCK(OS(l.tlfc, l.plfc)));
        case Q::ElPressure: return or_missing(l.el, l.peql);
        case Q::ElTemperature: return or_missing(l.el, l.teql);
        case Q::ElDewPoint: return or_missing(l.el, l.tdeql);
        case Q::ElHeight: return or_missing(l.el, feet(l.heql, lfeet));
        default: return kMissingField;
    }
}

bool is_energy(ParcelQuantity q) {
    return q == ParcelQuantity::Cape || q == ParcelQuantity::Cin ||
           q == ParcelQuantity::MaximumParcelLevel;
}

}  // namespace

float parcel_quantity(const PointSounding& s, ParcelQuantity q, ParcelPoint& out,
                      const ParcelSettings& settings) {
    const int32_t iopt = int32_t(q);
    out.bad_sounding = false;
    out.cape = kNoCape;
    out.cin = kNoCin;
    const float none = iopt < 0 ? kNoCin : iopt == 1 ? kNoCape : kMissingField;
    out.value = none;
    const ParcelStage stage = stage_of(q);
    const ParcelLevels l = parcel_path_levels(s, stage, settings);
    out.bad_sounding = l.bad_sounding;
    // A level below the one the quantity is of was not found: the
    // quantity's "none" (the CCL's, the LCL's and the EL's own values say
    // "missing" by themselves).
    if (!l.parcel) return out.value;
    if (stage == ParcelStage::Lfc && !l.lfc) return out.value;
    if (stage == ParcelStage::El && !l.lfc) return out.value;
    if (!is_energy(q)) return out.value = level_value(q, l, settings.lfeet);
    const int32_t areas = out.both_areas && (iopt == 1 || iopt == -1) ? 0 : iopt;
    const ParcelPath path{l.pp,   l.tp,   l.tdp,  l.zp,   l.plcl, l.tlcl, l.plfc, l.tlfc,
                          l.hlfc, l.el ? l.peql : kMissingField,  l.teql, l.heql};
    const Energies e = ENERGY(path, s, areas, settings, out.trace);
    out.cape = e.cape;
    out.cin = e.cin;
    out.value = iopt == 1 ? e.cape : iopt == -1 ? e.cin : e.mpcl;
    return out.value;
}

namespace {

// The CAPE and CIN grids of the last pair worked out, with everything they
// were made from (see CALCCAPE).
struct KeptAreas {
    std::mutex lock;
    bool valid = false;
    std::array<uint64_t, 2> sounding{};  // fingerprint of planes 0..3 (p, z, t, td) of every level used
    int32_t nsnd = 0, nx = 0, ny = 0, kpar = 0, iparcl = 0, threads = 0;
    bool lvtmp = false;
    std::vector<float> cape, cin;
    int64_t bad_points = 0;
};

KeptAreas& kept_areas() {
    static KeptAreas k;
    return k;
}

// The levels of SNDARR that point_sounding reads, and the length of one
// level's planes 0..3 (p, z, t, td), which it reads.
int32_t sounding_levels(std::span<const float> sndarr, int32_t nsnd, std::size_t plane) {
    return std::clamp<int32_t>(nsnd, 0, int32_t(sndarr.size() / (plane * kSoundingPlanes)));
}
constexpr std::size_t kPlanesRead = 4;

// The planes of each level as point_sounding reads them.
std::span<const float> level_planes(std::span<const float> sndarr, int32_t l, std::size_t plane) {
    return sndarr.subspan(std::size_t(l) * kSoundingPlanes * plane, kPlanesRead * plane);
}

// The fingerprint of the planes point_sounding reads from SNDARR, level
// after level: the pair kept is used again only for the same sounding,
// without a copy of its tens of megabytes (whose fresh pages the system
// must clear first).
std::array<uint64_t, 2> planes_fingerprint(std::span<const float> sndarr, int32_t nsnd,
                                           std::size_t plane) {
    Fingerprint f;
    const int32_t levels = sounding_levels(sndarr, nsnd, plane);
    for (int32_t l = 0; l < levels; ++l) f.add(level_planes(sndarr, l, plane));
    return f.value();
}

// The progress line's text for the option and the sounding's state.
std::string progress_text(int32_t iopt, const ParcelSettings& ds) {
    if (iopt == 1) return calculating_text("CAPE", ds.iestim != 0);
    if (iopt < 0) return calculating_text("CINH", ds.iestim != 0);
    return calculating_text(ds.iestim == 1 && ds.iagl != 1 ? "(ASL)" : "(AGL)", false);
}

}  // namespace

void CALCCAPE(std::span<float> GRID, std::span<const float> SNDARR, int32_t NSND, int32_t NX,
              int32_t NY, int32_t IOPT, const ParcelSettings& settings) {
    const auto& ds = settings;
    if (NX <= 0 || NY <= 0) return;
    const std::size_t n = std::size_t(NX) * std::size_t(NY);
    if (GRID.size() < n) return;
    const int32_t kpar = ds.parcel_level;

    ProgressLine progress(progress_text(IOPT, ds), int64_t(n));

    // The debug trace writes its lines in point order, so it runs on one thread.
    const bool tracing = ds.trace;
    const int32_t threads = tracing ? 1 : column_threads();
    const bool pair = (IOPT == 1 || IOPT == -1) && !tracing;
    KeptAreas& kept = kept_areas();
    std::unique_lock<std::mutex> keep_lock(kept.lock, std::defer_lock);
    if (pair) {
        keep_lock.lock();
        const auto sounding = planes_fingerprint(SNDARR, NSND, n);
        if (kept.valid && kept.nsnd == NSND && kept.nx == NX && kept.ny == NY &&
            kept.kpar == kpar && kept.iparcl == ds.iparcl && kept.lvtmp == ds.lvtmp &&
            kept.threads == threads && kept.sounding == sounding) {
            const auto& from = IOPT == 1 ? kept.cape : kept.cin;
            std::copy(from.begin(), from.end(), GRID.begin());
            progress(int64_t(n));
            if (kept.bad_points > 0) runlog(" ERROR AT THE SOUNDING DATA");
            return;
        }
        kept.valid = false;
        kept.sounding = sounding;  // the sounding as it was before the pass
        kept.cape.assign(n, kNoCape);
        kept.cin.assign(n, kNoCin);
    }
    std::mutex bad_lock;
    int64_t bad_points = 0;
    // Row by row: the points of a row lie side by side in every plane, so
    // their soundings share cache lines. The debug trace keeps the order of
    // the points, column by column.
    const bool by_rows = !tracing;
    const int32_t outer = by_rows ? NY : NX, inner = by_rows ? NX : NY;
    for_each_column(
        outer, inner,
        [&](int32_t k) {
            PointSounding s;
            std::vector<std::string> lines;
            ParcelPoint pt;
            if (tracing) pt.trace = &lines;
            pt.both_areas = pair;
            int64_t bad = 0;
            for (int32_t m = 0; m < inner; ++m) {
                const int32_t i = by_rows ? m : k, j = by_rows ? k : m;
                point_sounding(SNDARR, NSND, NX, NY, i, j, kpar, s);
                const std::size_t at = std::size_t(j) * std::size_t(NX) + std::size_t(i);
                GRID[at] = parcel_quantity(s, ParcelQuantity(IOPT), pt, ds);
                if (pair) kept.cape[at] = pt.cape, kept.cin[at] = pt.cin;
                if (pt.bad_sounding) ++bad;
                if (tracing) {
                    for (const auto& l : lines) runlog(l);
                    lines.clear();
                }
            }
            if (bad > 0) {
                std::lock_guard<std::mutex> g(bad_lock);
                bad_points += bad;
            }
        },
        progress, threads);
    if (bad_points > 0) runlog(" ERROR AT THE SOUNDING DATA");
    if (pair) {
        kept.nsnd = NSND, kept.nx = NX, kept.ny = NY, kept.kpar = kpar;
        kept.iparcl = ds.iparcl, kept.lvtmp = ds.lvtmp, kept.threads = threads;
        kept.bad_points = bad_points;
        kept.valid = true;
    }
}

void forget_kept_cape_cin() {
    KeptAreas& kept = kept_areas();
    std::lock_guard<std::mutex> g(kept.lock);
    kept.valid = false;
    kept.cape.clear();
    kept.cin.clear();
}

}  // namespace zlv
