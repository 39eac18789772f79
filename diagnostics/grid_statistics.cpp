// Grid statistics, the five-point smoother and the four-point row filter.
#include "diagnostics/grid_statistics.h"

#include <algorithm>
#include <cmath>
#include <cstddef>

#include "diagnostics/grid_operators.h"
#include "diagnostics/grid_window.h"

namespace zlv {

namespace {

using grid_window::grid_size;

// The comparisons and averages below can overflow or yield NaN; mapping both to 1E30 keeps stored
// results finite.
inline float finite_or_missing(float r) { return std::isfinite(r) ? r : kCalcMissing; }

}  // namespace

// One pass gathers the extremes and sums, and the status is then decided in order: too few values,
// flat field, normal. With no valid value gmin stays 1E30 and gmax -1E30.
void GDSTAT(std::span<const float> g, int32_t nx, int32_t ny, float threshold, int32_t& nmiss,
            float& gmin, float& gmax, float& gmean, float& gsdev, int32_t& status) {
    nmiss = 0;
    gmin = 1.0e30f;
    gmax = -1.0e30f;
    float sum = 0.0f;
    float sumsq = 0.0f;
    std::size_t n = grid_size(nx, ny);
    if (g.size() < n) n = 0;
    for (std::size_t k = 0; k < n; ++k) {
        float x = g[k];
        // The substitution comes before the threshold test and the extremes, so an all-zero field
        // reports gmin and gmax as 1E-30, not 0.
        if (x == 0.0f) x = 1.0e-30f;
        // A NaN is never below the threshold, so it is excluded like a
        // missing value.
        if (x < threshold) {
            if (x > gmax) gmax = x;
            if (x < gmin) gmin = x;
            sum += x;
            sumsq += x * x;
        } else {
            ++nmiss;
        }
    }
    const float valid = float(std::int64_t(n) - nmiss);
    // The count is a whole number, so 1 stops here and 2 passes.
    if (valid < 1.01f) {
        status = 999;
        gmean = 0.0f;
        gsdev = 0.0f;
        return;
    }
    const float rn = 1.0f / valid;
    gmean = sum * rn;
    float scale = std::max(std::fabs(gmax), std::fabs(gmin));
    // Keeps the divisor away from zero for tiny fields: with every magnitude at 1E-26 or below,
    // the ratio stays under 1E-4 and the field counts as flat.
    if (scale < 1.0e-21f) scale += 1.0e-21f;
    // Values from 1000.00 to 1000.05 give a ratio near 5E-5 and so status 998; gmean is already
    // set by then.
    if (std::fabs((gmax - gmin) / scale) < 1.0e-4f) {
        status = 998;
        gsdev = 0.0f;
        return;
    }
    float variance = sumsq * rn - gmean * gmean;
    if (!std::isfinite(variance)) {
        // Squares of values beyond about 1.8E19 leave single precision; the
        // deviation of such a field is formed in double instead.
        double dsum = 0.0, dsumsq = 0.0;
        // Must repeat the zero substitution and threshold test of the first pass, because the sums
        // are divided by the count found there.
        for (std::size_t k = 0; k < n; ++k) {
            double x = g[k] == 0.0f ? 1.0e-30 : double(g[k]);
            if (x < double(threshold)) {
                dsum += x;
                dsumsq += x * x;
            }
        }
        const double dmean = dsum / double(valid);
        const double dvar = dsumsq / double(valid) - dmean * dmean;
        const double dsd = dvar > 1.0e-30 ? std::sqrt(dvar) : 1.0e-15;
        gsdev = dsd < 3.0e38 ? float(dsd) : kCalcMissing;
        status = 0;
        return;
    }
    // Rounding can leave the difference of two nearly equal terms zero or negative; the floor
    // avoids the root of a negative number and gives 1E-15.
    gsdev = variance > 1.0e-30f ? std::sqrt(variance) : 1.0e-15f;
    status = 0;
}

void SMOOTH(std::span<float> a, std::span<float> w, int32_t nx, int32_t ny, int16_t i1,
            int16_t i2, int16_t j1, int16_t j2, float weight) {
    const std::size_t n = grid_size(nx, ny);
    if (n == 0 || a.size() < n || w.size() < n) return;
    // Clip the window to the grid.
    const int32_t ic0 = std::max<int32_t>(i1, 1);
    const int32_t ic1 = std::min<int32_t>(i2, nx);
    const int32_t jc0 = std::max<int32_t>(j1, 1);
    const int32_t jc1 = std::min<int32_t>(j2, ny);
    if (ic1 < ic0 || jc1 < jc0) return;
    // Normalises the weights to sum to 1, so a constant field is kept: weight 0.5 gives (1 + 4 *
    // 0.5) / 3 = 1.
    const float factor = 1.0f / (4.0f * weight + 1.0f);
    auto at = [&](int32_t i, int32_t j) {
        return a[std::size_t(j - 1) * std::size_t(nx) + std::size_t(i - 1)];
    };
    // Results go to W first, since later points still need the unsmoothed values of A. At a window
    // edge the clamped neighbour index is the point itself.
    for (int32_t j = jc0; j <= jc1; ++j) {
        const int32_t jm = std::max(j - 1, jc0);
        const int32_t jp = std::min(j + 1, jc1);
        for (int32_t i = ic0; i <= ic1; ++i) {
            const int32_t im = std::max(i - 1, ic0);
            const int32_t ip = std::min(i + 1, ic1);
            const float r =
                (at(i, j) + weight * (at(im, j) + at(ip, j) + at(i, jm) + at(i, jp))) * factor;
            w[std::size_t(j - 1) * std::size_t(nx) + std::size_t(i - 1)] = finite_or_missing(r);
        }
    }
    // Only the window is copied back, as W holds no results outside it.
    for (int32_t j = jc0; j <= jc1; ++j) {
        const std::size_t row = std::size_t(j - 1) * std::size_t(nx);
        std::copy(w.begin() + std::ptrdiff_t(row + std::size_t(ic0 - 1)),
                  w.begin() + std::ptrdiff_t(row + std::size_t(ic1)),
                  a.begin() + std::ptrdiff_t(row + std::size_t(ic0 - 1)));
    }
}

// The weights -1, 5, 5, -1 over 8 sum to 1: inputs 7, 9, 11, 13 give (100 - 20) / 8 = 10.
void BIQUAD(float p1, float p2, float p3, float p4, float& out) {
    out = finite_or_missing((5.0f * (p2 + p3) - p1 - p4) * 0.125f);
}

void QUAD(std::span<float> g, int32_t nx, int32_t ny, int32_t nstk) {
    const std::size_t n = grid_size(nx, ny);
    // Row 4 reads rows 1 and 7, so fewer than seven rows leave nothing to filter.
    if (n == 0 || ny < 7) return;
    const std::size_t offset = nstk <= 1 ? n : 2 * n;
    if (g.size() < offset + n) return;
    std::span<float> grid = g.subspan(0, n);
    std::span<float> work = g.subspan(offset, n);
    // Filtering reads this copy because row t + 1 and later rows would otherwise use rows already
    // replaced.
    std::copy(grid.begin(), grid.end(), work.begin());
    const std::size_t cols = std::size_t(nx);
    auto w = [&](std::size_t i, int32_t t) { return work[std::size_t(t - 1) * cols + i]; };
    for (std::size_t i = 0; i < cols; ++i) {
        // The first and last three rows keep their values, and the old value of row t itself does
        // not enter its result.
        for (int32_t t = 4; t <= ny - 3; ++t) {
            BIQUAD(w(i, t - 3), w(i, t - 1), w(i, t + 1), w(i, t + 3),
                   grid[std::size_t(t - 1) * cols + i]);
        }
    }
}

}  // namespace zlv
