// Bulk Richardson number. The mean winds are pressure-weighted layer means,
// sum of (U(k) + U(k+1))/2 (P(k) - P(k+1)) over the summed weights, from
// the first column level up to and including the first layer that reaches
// the depth above the ground.
//
// Notation: SNDARR as fields/sounding_assembly.h; grid k (1-based) of a
// grid array starts at (k - 1) NX NY.
#include "fields/bulk_richardson.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <string>

#include "common/blocks.h"
#include "common/constants.h"
#include "diagnostics/cape_cin.h"
#include "diagnostics/column_threads.h"
#include "fields/sounding_assembly.h"
#include "platform/window.h"
#include "support/calculating_text.h"
#include "support/console.h"
#include "support/progress_line.h"

namespace zlv {
namespace {

constexpr float kLowDepth = 500.0f;    // m above the ground
constexpr float kDeepDepth = 6000.0f;  // m above the ground
constexpr float kHalf = 0.5f;
constexpr float kInputMissing = 1.0e25f;
constexpr int32_t kColumn = 500;

bool missing(float v) { return !(std::fabs(v) < kInputMissing); }

// The mean wind from entry 1 up to the first level DEPTH above ZSFC; false
// when the column ends below it.
bool mean_wind(std::span<const float> p, std::span<const float> z, std::span<const float> u,
               std::span<const float> v, int32_t n, float zsfc, float depth, double& um,
               double& vm) {
    double w = 0, su = 0, sv = 0;
    for (int32_t k = 0; k + 1 < n; ++k) {
        const std::size_t a = std::size_t(k), b = a + 1;
        const double dp = double(p[a]) - p[b];
        w += dp;
        su += dp * 0.5 * (double(u[a]) + u[b]);
        sv += dp * 0.5 * (double(v[a]) + v[b]);
        if (z[b] - zsfc >= depth) {
            um = su / w, vm = sv / w;
            return w > 0;
        }
    }
    return false;
}

}  // namespace

float bulk_shear_term(std::span<const float> p, std::span<const float> z,
                      std::span<const float> u, std::span<const float> v, int32_t n, float zsfc) {
    n = std::clamp<int32_t>(n, 0, int32_t(std::min({p.size(), z.size(), u.size(), v.size()})));
    if (n < 2 || missing(zsfc)) return kMissingField;
    double u1, v1, u2, v2;
    if (!mean_wind(p, z, u, v, n, zsfc, kLowDepth, u1, v1) ||
        !mean_wind(p, z, u, v, n, zsfc, kDeepDepth, u2, v2))
        return kMissingField;
    return float(kHalf * ((u2 - u1) * (u2 - u1) + (v2 - v1) * (v2 - v1)));
}

float bulk_richardson(float cape, float brsh) {
    if (missing(cape) || missing(brsh)) return kMissingField;
    // No shear: the number is unbounded where there is CAPE.
    float brn = brsh > 0.0f ? cape / brsh : (cape > 0.0f ? kBrnCapped : 0.0f);
    if (brn > kBrnCap) brn = kBrnCapped;
    if (brn < 0.0f) brn = 0.0f;
    return brn;
}

void CALCBRSH(std::span<float> OUT, std::span<const float> SNDARR, int32_t NSND,
              std::span<const Word>, std::span<const float> TERHGT, int32_t K, int32_t NX,
              int32_t NY, int32_t&) {
    if (NX <= 0 || NY <= 0 || K < 1) return;
    const std::size_t n = std::size_t(NX) * std::size_t(NY);
    if (OUT.size() < std::size_t(K) * n || TERHGT.size() < n) return;
    const int32_t levels = std::clamp<int32_t>(NSND, 0, int32_t(SNDARR.size() / (10 * n)));
    std::span<float> out = OUT.subspan(std::size_t(K - 1) * n, n);
    ProgressLine progress(calculating_text("BRSH", DIAGSET.IESTIM != 0), int64_t(n));
    for_each_column(
        NX, NY,
        [&](int32_t i) {
            std::array<float, kColumn> p, z, u, v;
            for (int32_t j = 0; j < NY; ++j) {
                const std::size_t at = std::size_t(j) * std::size_t(NX) + std::size_t(i);
                const float zsfc = TERHGT[at];
                int32_t c = 0;
                // Levels 2 up; levels under the ground and unusable ones are left out.
                for (int32_t l = 1; l < levels && c < kColumn; ++l) {
                    const std::size_t b = std::size_t(l) * 10 * n + at;
                    const float pl = SNDARR[b], zl = SNDARR[b + n], ul = SNDARR[b + 4 * n],
                                vl = SNDARR[b + 5 * n];
                    if (missing(pl) || missing(zl) || missing(ul) || missing(vl) || !(pl > 0)) continue;
                    if (!missing(zsfc) && zl < zsfc) continue;
                    if (c > 0 && !(pl < p[std::size_t(c - 1)])) continue;
                    p[std::size_t(c)] = pl, z[std::size_t(c)] = zl, u[std::size_t(c)] = ul,
                    v[std::size_t(c)] = vl;
                    ++c;
                }
                out[at] = bulk_shear_term(p, z, u, v, c, zsfc);
            }
        },
        progress);
}

void CALCBRCH(std::span<float> G, std::span<const float> SNDARR, int32_t NSND, int32_t NX,
              int32_t NY, int32_t& IOPT, int32_t& IRET) {
    IOPT = 1;
    if (NX <= 0 || NY <= 0) return;
    const std::size_t n = std::size_t(NX) * std::size_t(NY);
    if (G.size() < 5 * n) return;
    CALCCAPE(G, SNDARR, NSND, NX, NY, IOPT, parcel_settings(NSND));
    // The shear term from the pressure levels, as the shear word "BRSH"
    // computes it, into grid 5.
    std::vector<float> snd, terrain;
    std::vector<Word> lvl(1000);
    int32_t nsnd = 0, st = 0;
    GETPARCEL(snd, nsnd, lvl, terrain, NX, NY, 2, st);
    if (st != 0) nsnd = 0;  // no level list or no pressure level at the hour: no shear term
    if (terrain.size() < n) terrain.assign(n, kMissingField);
    CALCBRSH(G, snd, nsnd, lvl, terrain, 5, NX, NY, IRET);
    auto cape = G.subspan(0, n), brsh = G.subspan(4 * n, n);
    for (std::size_t k = 0; k < n; ++k) cape[k] = bulk_richardson(cape[k], brsh[k]);
}

}  // namespace zlv
