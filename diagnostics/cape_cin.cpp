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

#include "common/blocks.h"
#include "common/constants.h"
#include "common/fingerprint.h"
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
constexpr float kKelvinAbove = 180.0f;   // sounding temperatures above this are kelvin
constexpr float kKelvinOffset = 273.16f;
constexpr float kElExists = 99998.0f;    // an EL pressure below this exists
constexpr float kStartAtLfc = 2.0f;      // hPa: a parcel this close to its LFC has no CIN
constexpr float kLclMatch = 0.1f;        // hPa: the profile point that is the LCL
constexpr float kFeetPerMetre = 3.28f;
constexpr float kHcountMissing = -999.9f;

float feet(float z) { return !missing(z) && RUNSET.LFEET ? z * kFeetPerMetre : z; }
float or_missing(bool ok, float v) { return ok && !missing(v) ? v : kMissingField; }

// The sounding value V at P0 (linear in ln p), or V(k) at a level.
float at_pressure(std::span<const float> p, std::span<const float> v, int32_t n, float p0) {
    for (int32_t k = 0; k < n; ++k)
        if (p[std::size_t(k)] == p0) return v[std::size_t(k)];
    const float h = HCOUNT(p, v, n, p0);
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

// The points of the environment profile (P, Z, T) above PSTART, after the
// point (PSTART, ZSTART, TSTART): the layer that holds PSTART gives the
// start, followed by the levels above it.
void profile_from(std::span<const float> P, std::span<const float> Z, std::span<const float> T,
                  int32_t N, float pstart, float zstart, float tstart,
                  std::array<float, kMaxSoundingLevels>& pp,
                  std::array<float, kMaxSoundingLevels>& zz,
                  std::array<float, kMaxSoundingLevels>& tt, int32_t& count) {
    count = 0;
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
        if (t > kKelvinAbove) t -= kKelvinOffset;
        if (td > kKelvinAbove) td -= kKelvinOffset;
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
    double sum = 0, thp_prev = 0, the_prev = 0;
    for (int32_t k = 0; k < a.n; ++k) {
        const std::size_t m = std::size_t(k);
        const float tpc = parcel_temperature(OSL, a.p[m], VIRTUAL);
        if (missing(tpc)) return kNoCape;
        const double f = o_factor(a.p[m]);  // both potential temperatures at one pressure
        const double the = O_from_factor(a.t[m], f), thp = O_from_factor(tpc, f);
        if (k > 0) {
            const double thpm = 0.5 * (thp_prev + thp), them = 0.5 * (the_prev + the);
            if (thpm > them) sum += (thpm - them) / (them + kC15) * (double(a.z[m]) - a.z[m - 1]);
        }
        thp_prev = thp, the_prev = the;
    }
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
    double dry = 0, moist = 0;
    float the_below = lcl >= 1 ? O(a.t[0], a.p[0]) : 0.0f;  // each level's O once
    for (int32_t k = 1; k <= lcl; ++k) {
        const std::size_t m = std::size_t(k);
        const float the = O(a.t[m], a.p[m]);
        const double them = 0.5 * (double(the_below) + the);
        if (THP < them) dry += (THP - them) / (them + kC15) * (double(a.z[m]) - a.z[m - 1]);
        the_below = the;
    }
    double thp_prev = 0, the_prev = 0;
    for (int32_t k = lcl; k < a.n; ++k) {
        const std::size_t m = std::size_t(k);
        const float tpc = k == lcl ? TDA(THP, a.p[m]) : parcel_temperature(OSL, a.p[m], VIRTUAL);
        if (missing(tpc)) return kNoCin;
        const double f = o_factor(a.p[m]);
        const double thp = O_from_factor(tpc, f), the = O_from_factor(a.t[m], f);
        if (k > lcl) {
            const double thpm = 0.5 * (thp_prev + thp), them = 0.5 * (the_prev + the);
            if (thpm < them) moist += (thpm - them) / (them + kC15) * (double(a.z[m]) - a.z[m - 1]);
        }
        thp_prev = thp, the_prev = the;
    }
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
                std::vector<std::string>* trace) {
    Energies e;
    const int32_t N = std::clamp<int32_t>(s.n, 0, kMaxSoundingLevels);
    const float osl = OS(path.tlcl, path.plcl);
    if (N < 2 || missing(osl)) return e;
    const std::span<const float> P(s.p.data(), std::size_t(N)), Z(s.z.data(), std::size_t(N));
    // The environment's temperature, virtual with LVTMP: the parcel's then
    // is too, with its own moisture (saturated above the LCL), so the
    // moisture counts once on each side.
    const bool virt = DIAGSET.LVTMP;
    std::array<float, kMaxSoundingLevels> tv;
    if (virt) {
        for (int32_t k = 0; k < N; ++k) {
            const std::size_t m = std::size_t(k);
            tv[m] = TV_of_level(m, s.t[m], s.td[m], s.p[m]);
            if (missing(tv[m])) return e;
        }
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

float parcel_quantity(const PointSounding& s, int32_t iopt, ParcelPoint& out) {
    out.bad_sounding = false;
    out.cape = kNoCape;
    out.cin = kNoCin;
    const float none = iopt < 0 ? kNoCin : iopt == 1 ? kNoCape : kMissingField;
    out.value = none;
    const std::span<const float> P(s.p.data(), std::size_t(s.n)), T(s.t.data(), std::size_t(s.n)),
        TD(s.td.data(), std::size_t(s.n)), Z(s.z.data(), std::size_t(s.n));
    const int32_t n = s.n;
    float pp, tp, tdp;
    if (n < 1 || !LIFTST(P, T, TD, n, s.kpar, pp, tp, tdp)) return out.value;
    const float zp = at_pressure(P, Z, n, pp);
    switch (iopt) {
        case 2: return out.value = pp;
        case 3: return out.value = tp;
        case 4: return out.value = tdp;
        case 5: return out.value = feet(zp);
        case 6: return out.value = or_missing(true, THTA(tp, pp));
        case 7: return out.value = or_missing(true, TMCK(OS(tp, pp)));
        default: break;
    }
    // The parcel is lifted from its own temperature; with LVTMP its
    // buoyancy is taken in virtual temperatures (ENERGY, FREECL, EQLEV).
    float tlcl, plcl, zlcl, ws, tdl;
    lifted_lcl(tp, tdp, pp, tp > 0 ? 1 : -1, tlcl, plcl, zlcl, ws, tdl);
    const bool lcl = plcl > 0;
    switch (iopt) {
        case 8: return out.value = or_missing(lcl, plcl);
        case 9: return out.value = or_missing(lcl, feet(zlcl));
        case 10: return out.value = or_missing(lcl, tlcl);
        case 11: return out.value = or_missing(lcl, tdl);
        case 12: return out.value = or_missing(lcl, ws);
        case 13: return out.value = or_missing(lcl, lcl ? THTA(tlcl, plcl) : 0.0f);
        case 14: return out.value = or_missing(lcl, lcl ? TMCK(OS(tlcl, plcl)) : 0.0f);
        default: break;
    }
    if (iopt >= 15 && iopt <= 19) {
        float pccl, tccl, hccl;
        const bool ccl = lcl && CCLPAR(ws, P, Z, T, n, pccl, tccl, hccl);
        switch (iopt) {
            case 15: return out.value = or_missing(ccl, pccl);
            case 16: return out.value = or_missing(ccl, tccl);
            case 17: return out.value = or_missing(ccl, feet(hccl));
            case 18: return out.value = or_missing(ccl, ccl ? THTA(tccl, pccl) : 0.0f);
            default: return out.value = or_missing(ccl, ccl ? TMCK(OS(tccl, pccl)) : 0.0f);
        }
    }
    if (!lcl) return out.value;
    float plfc, tlfc, tdlfc;
    bool bad = false;
    if (!FREECL(P, T, TD, n, plcl, tlcl, plfc, tlfc, tdlfc, bad)) {
        out.bad_sounding = bad;
        return out.value;
    }
    const float hlfc = at_pressure(P, Z, n, plfc);
    switch (iopt) {
        case 20: return out.value = plfc;
        case 21: return out.value = tlfc;
        case 22: return out.value = tdlfc;
        case 23: return out.value = or_missing(true, feet(hlfc));
        case 24: return out.value = or_missing(true, THTA(tlfc, plfc));
        case 25: return out.value = or_missing(true, TMCK(OS(tlfc, plfc)));
        default: break;
    }
    float peql, teql, tdeql;
    const bool el = EQLEV(P, T, TD, n, plcl, tlcl, peql, teql, tdeql);
    const float heql = el ? at_pressure(P, Z, n, peql) : kMissingField;
    switch (iopt) {
        case 26: return out.value = or_missing(el, peql);
        case 27: return out.value = or_missing(el, teql);
        case 28: return out.value = or_missing(el, tdeql);
        case 29: return out.value = or_missing(el, feet(heql));
        default: break;
    }
    if (iopt != 1 && iopt != -1 && iopt != 30) return out.value = kMissingField;
    const int32_t areas = out.both_areas && (iopt == 1 || iopt == -1) ? 0 : iopt;
    const ParcelPath path{pp,   tp,   tdp,  zp,   plcl, tlcl, plfc, tlfc,
                          hlfc, el ? peql : kMissingField,    teql, heql};
    const Energies e = ENERGY(path, s, areas, out.trace);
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
std::string progress_text(int32_t iopt) {
    const auto& ds = DIAGSET;
    if (iopt == 1) return calculating_text("CAPE", ds.IESTIM != 0);
    if (iopt < 0) return calculating_text("CINH", ds.IESTIM != 0);
    return calculating_text(ds.IESTIM == 1 && ds.IAGL != 1 ? "(ASL)" : "(AGL)", false);
}

}  // namespace

void CALCCAPE(std::span<float> GRID, std::span<const float> SNDARR, int32_t NSND, int32_t NX,
              int32_t NY, int32_t IOPT) {
    const auto& ds = DIAGSET;
    if (NX <= 0 || NY <= 0) return;
    const std::size_t n = std::size_t(NX) * std::size_t(NY);
    if (GRID.size() < n) return;
    // The user's parcel level: the last sounding level named as the request's.
    const Word level = FLDSPEC.CLVL;
    int32_t kpar = 0;
    for (int32_t k = 0; k < std::min<int32_t>(NSND, int32_t(ds.PLVLST.size())); ++k)
        if (ds.PLVLST[std::size_t(k)].view() == level.view()) kpar = k + 1;

    ProgressLine progress(progress_text(IOPT), int64_t(n));

    // The debug trace writes its lines in point order, so it runs on one thread.
    const bool tracing = (DBGCOM.IDEBUG & 1) != 0;
    const int32_t threads = tracing ? 1 : column_threads();
    const bool pair = (IOPT == 1 || IOPT == -1) && !tracing;
    KeptAreas& kept = kept_areas();
    std::unique_lock<std::mutex> keep_lock(kept.lock, std::defer_lock);
    if (pair) {
        keep_lock.lock();
        const auto sounding = planes_fingerprint(SNDARR, NSND, n);
        if (kept.valid && kept.nsnd == NSND && kept.nx == NX && kept.ny == NY &&
            kept.kpar == kpar && kept.iparcl == ds.IPARCL && kept.lvtmp == ds.LVTMP &&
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
                GRID[at] = parcel_quantity(s, IOPT, pt);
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
        kept.iparcl = ds.IPARCL, kept.lvtmp = ds.LVTMP, kept.threads = threads;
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
