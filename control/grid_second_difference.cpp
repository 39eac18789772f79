// TEST2: two fields built from the second differences of a grid E over its
// 3 x 3 neighbourhoods, scaled by the map factors C and D.
//
// Notation: grids of NX x NY reals, i along x fastest, point (i, j) at
// index (j - 1) * NX + (i - 1); e(p, q) = E(i + p, j + q).

#include <cmath>
#include <cstddef>

#include "control/grid_second_difference.h"
#include "support/text_utils.h"

namespace zlv {

namespace {

constexpr float kMissing = 1.0e37f;     // value of points not computed
constexpr float kMissingTest = 1.0e36f; // a neighbour above this is missing
constexpr float kScale = 1.0e10f;       // output scaling

}  // namespace

void TEST2(std::span<float> a, std::span<float> b, std::span<const float> c,
           std::span<const float> d, int32_t nx, int32_t ny, std::span<const float> e) {
    if (nx < 1 || ny < 1) return;
    const std::size_t n = std::size_t(nx) * std::size_t(ny);
    // Grids smaller than NX x NY are not touched.
    if (a.size() < n || b.size() < n || c.size() < n || d.size() < n || e.size() < n) return;
    for (std::size_t k = 0; k < n; ++k) a[k] = b[k] = kMissing;

    const std::size_t sx = std::size_t(nx);
    for (std::size_t j = 1; j + 1 < std::size_t(ny); ++j) {
        for (std::size_t i = 1; i + 1 < sx; ++i) {
            auto at = [&](int p, int q) {
                return e[std::size_t(std::ptrdiff_t(j) + q) * sx + std::size_t(std::ptrdiff_t(i) + p)];
            };
            bool missing = false;
            for (int q = -1; q <= 1 && !missing; ++q)
                for (int p = -1; p <= 1; ++p)
                    if (at(p, q) > kMissingTest) missing = true;
            if (missing) continue;

            const float e00 = at(0, 0);
            const float s = at(-1, -1) + at(0, -1) + at(1, -1) + at(-1, 0) + at(1, 0) +
                            at(-1, 1) + at(0, 1) + at(1, 1) - 2.0f * e00;
            const float u = s - 3.0f * (at(1, 0) + at(-1, 0));
            const float v = s - 3.0f * (at(0, -1) + at(0, 1));
            const float pp = u * u - v * v;
            const float t = at(0, -1) + at(1, 0) + at(-1, 0) + at(0, 1) + s - 4.0f * e00;
            const float x = t - 3.0f * (at(-1, -1) + at(1, 1));
            const float y = t - 3.0f * (at(-1, 1) + at(1, -1));
            const float qq = 0.707f * (x * x - y * y);

            float sgn = 1.0f;
            if (std::fabs(pp) > std::fabs(qq)) {
                if ((pp > 0 && u > 0) || (pp < 0 && v > 0)) sgn = -1.0f;
            } else {
                if ((qq > 0 && x > 0) || (qq < 0 && y > 0)) sgn = -1.0f;
            }

            const std::size_t k = j * sx + i;
            const float cd = c[k] * d[k];
            if (cd == 0.0f) continue;   // no map factor: the point stays missing
            const float f = 1.0f / cd;
            const float av = std::copysign(f * std::sqrt(std::fabs(pp)), pp);
            const float bv = std::copysign(f * std::sqrt(std::fabs(qq)), qq);
            const float r = std::sqrt(av * av + bv * bv);
            // r >= |a|, so the radicand is never negative but for rounding.
            const float h = std::sqrt(std::fmax(0.0f, (r * r + av * r) / 2.0f));
            a[k] = h * sgn * kScale;
            b[k] = (h == 0.0f) ? r * sgn * kScale : bv * r * sgn / (2.0f * h) * kScale;
        }
    }
}

}  // namespace zlv
