// Sounding helpers. HCOUNT interpolates linearly in ln p, the usual vertical
// coordinate for temperature and height between pressure levels. EMPL sums
// the parcel's buoyant energy g dz (thP - thE)/thE layer by layer, with the
// potential temperatures of Stipanuk (1973) (kappa 0.286, offset 273.16),
// the parcel on the saturated adiabat TSA.
#include "diagnostics/thermo_sounding.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <vector>

#include "common/constants.h"
#include "diagnostics/thermo_adiabats.h"
#include "diagnostics/thermo_checks.h"
#include "diagnostics/thermo_functions.h"
#include "platform/units.h"

namespace zlv {
namespace {

using thermo::missing;

constexpr float kHcountMissing = -999.9f;
constexpr int kEmplLevels = 200;          // working profile
constexpr float kEmplStepFraction = 0.04f;    // 1/25 of the parcel's path
constexpr double kGravity = 9.81;         // m/s2
constexpr double kC16 = kCelsiusToKelvinTheta;
constexpr double kC15 = kCelsiusToKelvin;
constexpr int kWarnUnit = 99;
constexpr const char* kWarnFile = "FORT.99";  // the record service's default for unit 99
constexpr const char* kWarnText = " EMPL: NO SOUNDING LEVEL AT OR ABOVE THE PARCEL START";

// The index (1-based) of the first sounding level with P <= P0 found by the
// last successful search; 0 before any, which copies from the first level.
thread_local int32_t empl_k = 0;

// The working profile: height, pressure, temperature (rebuilt every call).
struct EmplProfile {
    std::array<float, kEmplLevels> z, p, t;
};
thread_local EmplProfile empl_work;

void warn_unit99() {
    if (io::is_open(kWarnUnit)) {
        io::write_line(kWarnUnit, kWarnText);
        return;
    }
    io::OpenSpec spec;
    spec.file = kWarnFile;
    spec.append = true;
    if (io::open(kWarnUnit, spec) != io::kOk) return;
    io::write_line(kWarnUnit, kWarnText);
    io::close(kWarnUnit);
}

}  // namespace

float INTERP(float y1, float y2, float x1, float x, float x2) {
    if (missing(y1) || missing(y2) || missing(x1) || missing(x) || missing(x2) || x1 == x2)
        return kMissingField;
    return thermo::result(y1 + (double(y2) - y1) * (double(x) - x1) / (double(x2) - x1));
}

float INTERP1(float y1, float y2, float x1, float x, float x2) {
    return INTERP(y1, y2, x1, x, x2);
}

float HCOUNT(std::span<const float> p, std::span<const float> v, int32_t n, float px) {
    if (!(px > 0)) return kHcountMissing;
    const int32_t levels = std::min<int32_t>(n, int32_t(std::min(p.size(), v.size())));
    for (int32_t i = 0; i + 1 < levels; ++i) {
        if (p[i] >= px && px > p[i + 1]) return HCOUNT_between(p, v, i, px);
    }
    return kHcountMissing;
}

float HCOUNT_between(std::span<const float> p, std::span<const float> v, int32_t i, float px) {
    const auto a = std::size_t(i), b = a + 1;
    if (!(p[b] > 0)) return kHcountMissing;
    const double lp = std::log(double(px)), l1 = std::log(double(p[a])), l2 = std::log(double(p[b]));
    return static_cast<float>(v[a] + (double(v[b]) - v[a]) * (lp - l1) / (l2 - l1));
}

void INTPOS(float dz, std::span<float> z, std::span<float> a, std::span<float> b, int32_t& n) {
    if (missing(dz) || !(dz > 0)) return;
    const int32_t room = int32_t(std::min({z.size(), a.size(), b.size()}));
    n = std::min(n, room);
    // The levels below the first layer deeper than DZ stay where they are.
    int32_t first = 1;
    while (first < n && !(z[std::size_t(first)] - z[std::size_t(first - 1)] > dz)) ++first;
    if (first >= n || n >= room) return;
    // From there the profile is written anew in one pass. A layer deeper
    // than DZ gets its middle level, and its lower half is tested again
    // before its upper half: the levels of a layer come out bottom up in
    // the order the halving inserts them, so the profile is the one that
    // inserting each level into the arrays in turn gives, without moving
    // the levels above at every insertion. Once the arrays are full no
    // layer is halved any more; the levels not yet written follow as they
    // are.
    struct Level {
        float z, a, b;
    };
    thread_local std::vector<Level> rest, upper;
    rest.clear();
    for (int32_t k = first; k < n; ++k) {
        const auto m = std::size_t(k);
        rest.push_back({z[m], a[m], b[m]});
    }
    Level lo{z[std::size_t(first - 1)], a[std::size_t(first - 1)], b[std::size_t(first - 1)]};
    auto out = std::size_t(first);
    int32_t count = n;
    bool full = false;
    const auto present = [](const Level& v) { return !missing(v.z) && !missing(v.a) && !missing(v.b); };
    for (const Level& top : rest) {
        // Between two levels with every value present, each level put in
        // lies between them in height and so in its values: present too,
        // and the checks of the interpolation all pass.
        const bool whole = present(lo) && present(top);
        // UPPER: the upper ends of the pieces of this layer not yet
        // written, the next one last.
        upper.clear();
        upper.push_back(top);
        while (!upper.empty()) {
            const Level up = upper.back();
            if (!full && up.z - lo.z > dz) {
                if (count >= room) {
                    full = true;
                    continue;
                }
                ++count;
                const float zl = lo.z, zu = up.z;
                const float zm = 0.5f * (zl + zu);
                Level mid{zm, kMissingField, kMissingField};
                // INTERP of both, the checks of the heights made once (and
                // none where the layer's values are all present).
                if (whole || !(missing(zl) || missing(zm) || missing(zu) || zl == zu)) {
                    const double w = double(zm) - zl, d = double(zu) - zl;
                    const auto interp = [&](float y1, float y2) {
                        const double y = y1 + (double(y2) - y1) * w / d;
                        if (whole) return static_cast<float>(y);
                        return missing(y1) || missing(y2) ? kMissingField : thermo::result(y);
                    };
                    mid.a = interp(lo.a, up.a);
                    mid.b = interp(lo.b, up.b);
                }
                upper.push_back(mid);
                continue;
            }
            upper.pop_back();
            z[out] = up.z, a[out] = up.a, b[out] = up.b;
            ++out;
            lo = up;
        }
    }
    n = count;
}

float EMPL(std::span<const float> p, std::span<const float> z, std::span<const float> t,
           int32_t n, float os, float p0, float t0, float z0, float e0) {
    const int32_t levels = std::min<int32_t>(n, int32_t(std::min({p.size(), z.size(), t.size()})));
    if (levels < 1 || missing(os)) return kMissingField;
    int32_t k = 0;
    for (int32_t i = 0; i < levels; ++i) {
        if (p[i] <= p0) {
            k = i + 1;
            break;
        }
    }
    if (k > 0) {
        empl_k = k;
    } else {
        warn_unit99();
        k = std::clamp<int32_t>(empl_k, 1, levels);
    }
    auto& w = empl_work;
    int32_t nw = 0;
    w.p[nw] = p0;
    w.z[nw] = z0;
    w.t[nw] = t0;
    ++nw;
    for (int32_t i = k - 1; i < levels && nw < kEmplLevels; ++i, ++nw) {
        w.p[nw] = p[i];
        w.z[nw] = z[i];
        w.t[nw] = t[i];
    }
    INTPOS(kEmplStepFraction * (z[levels - 1] - z0), w.z, w.p, w.t, nw);

    double e = 0, the_prev = 0, thp_prev = 0;
    for (int32_t i = 0; i < nw; ++i) {
        const float tp = TSA(os, w.p[i]);
        if (tp == kMissingField || missing(w.t[i]) || !(w.p[i] > 0)) return kMissingField;
        const double exn = std::pow(1000.0 / w.p[i], double(kKappaStipanuk));
        const double th_e = (w.t[i] + kC16) * exn - kC16;
        const double th_p = (tp + kC16) * exn - kC16;
        // A layer of no depth (the start on a sounding level) adds no
        // energy and is not where the parcel stops.
        if (i > 0 && w.z[i] > w.z[i - 1]) {
            const double m_p = 0.5 * (thp_prev + th_p), m_e = 0.5 * (the_prev + th_e);
            e += kGravity * (double(w.z[i]) - w.z[i - 1]) * (m_p - m_e) / (m_e + kC15);
            if (e + e0 <= 0) return 0.5f * (w.z[i - 1] + w.z[i]);
        }
        the_prev = th_e;
        thp_prev = th_p;
    }
    return kMissingField;
}

}  // namespace zlv
