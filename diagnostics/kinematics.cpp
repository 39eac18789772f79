// Horizontal finite differences, advection and the kinematic quantities
// (divergence, vorticity, stretching and shearing deformation, the axis of
// dilatation).
//
// Notation: i is the column (x, eastward), j the row (y, northward), both
// 1-based in comments; in the code k = (j-1)*NX + (i-1) and the loops use
// 0-based i, j. Slot s of the work array G starts at (s-1)*NX*NY.
#include "diagnostics/kinematics.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <iterator>
#include <limits>
#include <vector>

#include "common/grid_stack.h"
#include "diagnostics/grid_operators.h"
#include "diagnostics/grid_window.h"

namespace zlv {

namespace {

using namespace grid_window;

// True when the first n values of the two arrays share memory.
bool overlaps(std::span<const float> a, std::span<const float> b, std::size_t n) {
    const auto a0 = reinterpret_cast<std::uintptr_t>(a.data());
    const auto b0 = reinterpret_cast<std::uintptr_t>(b.data());
    const std::uintptr_t len = n * sizeof(float);
    return a0 < b0 + len && b0 < a0 + len;
}

// An input that a routine reads at neighbouring points while writing an
// output that shares its memory is read from a private copy.
std::span<const float> unaliased(std::span<const float> in, std::span<const float> out,
                                 std::size_t n, std::vector<float>& copy) {
    if (!overlaps(in, out, n)) return in.first(n);
    copy.assign(in.begin(), in.begin() + std::ptrdiff_t(n));
    return copy;
}

// The constant y spacing: the grid length DXM of the working grid when it is
// set (latitude-longitude and Mercator grids), else 0, meaning "use D at the
// point".
float constant_y_spacing(const GridSpacing& spacing) {
    return spacing.dxm >= kDxmMinimum ? spacing.dxm : 0.0f;
}

inline float y_spacing(float dxm, float d) { return dxm > 0.0f ? dxm : d; }

// One difference of DDX or DDY: missing neighbours, a too-small interval and
// a result outside single precision all give 9.9E31.
inline float difference(float lo, float hi, float interval) {
    if (lo > kDerivMissingTest || hi > kDerivMissingTest) return kDerivMissing;
    if (!(interval > kDerivMinInterval)) return kDerivMissing;
    const float r = (hi - lo) / interval;
    return std::isfinite(r) ? r : kDerivMissing;
}

// Lower and upper neighbour (0-based) and interval factor of index m along
// a run first..last (inclusive): centred inside, one-sided at either end, the
// same index twice (giving 0) for a run of one.
struct Stencil {
    std::size_t lo, hi;
    float factor;
};
inline Stencil stencil(std::size_t m, std::size_t first, std::size_t last) {
    return {m == first ? m : m - 1, m == last ? m : m + 1, (m == first || m == last) ? 1.0f : 2.0f};
}

}  // namespace

void DDX(std::span<const float> a, std::span<float> b, const GridSpacing& spacing, int32_t nx,
         int32_t ny, int16_t i1, int16_t i2, int16_t j1, int16_t j2) {
    const std::span<const float> d = spacing.d;
    const std::size_t n = grid_size(nx, ny);
    if (!long_enough(n, {a.size(), b.size(), d.size()})) return;
    const Window w = clip(nx, ny, i1, i2, j1, j2);
    if (w.empty()) return;
    std::vector<float> copy;
    const std::span<const float> src = unaliased(a, b, n, copy);
    const std::size_t row_len = std::size_t(nx);
    for (std::size_t j = w.j0; j < w.j1; ++j) {
        const std::size_t row = j * row_len;
        for (std::size_t i = w.i0; i < w.i1; ++i) {
            const Stencil s = stencil(i, w.i0, w.i1 - 1);
            b[row + i] = difference(src[row + s.lo], src[row + s.hi], s.factor * d[row + i]);
        }
    }
}

void DDY(std::span<const float> a, std::span<float> b, const GridSpacing& spacing, int32_t nx,
         int32_t ny, int16_t i1, int16_t i2, int16_t j1, int16_t j2) {
    const std::span<const float> d = spacing.d;
    const std::size_t n = grid_size(nx, ny);
    if (!long_enough(n, {a.size(), b.size(), d.size()})) return;
    const Window w = clip(nx, ny, i1, i2, j1, j2);
    if (w.empty()) return;
    std::vector<float> copy;
    const std::span<const float> src = unaliased(a, b, n, copy);
    const float dxm = constant_y_spacing(spacing);
    const std::size_t row_len = std::size_t(nx);
    for (std::size_t j = w.j0; j < w.j1; ++j) {
        const Stencil s = stencil(j, w.j0, w.j1 - 1);
        for (std::size_t i = w.i0; i < w.i1; ++i) {
            const std::size_t k = j * row_len + i;
            const float g = y_spacing(dxm, d[k]);
            b[k] = difference(src[s.lo * row_len + i], src[s.hi * row_len + i], s.factor * g);
        }
    }
}

void GRAD(std::span<float> a, int32_t nx, int32_t ny, int32_t& nstk, const GridSpacing& spacing,
          int16_t i1, int16_t i2, int16_t j1, int16_t j2, int32_t& status) {
    status = 11;
    const std::size_t n = grid_size(nx, ny);
    if (n == 0 || a.size() / n < 3 || spacing.d.size() < n) return;
    const std::span<float> top = a.first(n);
    const std::span<float> dy = a.subspan(n, n);
    const std::span<float> dx = a.subspan(2 * n, n);
    DDY(top, dy, spacing, nx, ny, i1, i2, j1, j2);
    DDX(top, dx, spacing, nx, ny, i1, i2, j1, j2);
    const Window w = clip(nx, ny, i1, i2, j1, j2);
    if (!w.empty()) {
        for (std::size_t j = w.j0; j < w.j1; ++j) {
            const std::size_t row = j * std::size_t(nx);
            std::copy(dx.begin() + std::ptrdiff_t(row + w.i0), dx.begin() + std::ptrdiff_t(row + w.i1),
                      top.begin() + std::ptrdiff_t(row + w.i0));
        }
    }
    nstk += 1;
    status = 0;
}

void VDDELS(std::span<const float> s, std::span<const float> u, std::span<const float> v,
            std::span<float> out, const GridSpacing& spacing, int32_t nx, int32_t ny, int16_t i1,
            int16_t i2, int16_t j1, int16_t j2) {
    const std::span<const float> d = spacing.d;
    const std::size_t n = grid_size(nx, ny);
    if (!long_enough(n, {s.size(), u.size(), v.size(), out.size(), d.size()})) return;
    const Window w = clip(nx, ny, i1, i2, j1, j2);
    if (w.empty()) return;
    std::vector<float> copy;
    const std::span<const float> src = unaliased(s, out, n, copy);
    const float dxm = constant_y_spacing(spacing);
    const std::size_t row_len = std::size_t(nx);
    const std::size_t last_i = row_len - 1, last_j = std::size_t(ny) - 1;
    for (std::size_t j = w.j0; j < w.j1; ++j) {
        const Stencil sy = stencil(j, 0, last_j);
        for (std::size_t i = w.i0; i < w.i1; ++i) {
            const Stencil sx = stencil(i, 0, last_i);
            const std::size_t k = j * row_len + i;
            const std::size_t row = j * row_len;
            const float x_term = (src[row + sx.hi] - src[row + sx.lo]) * u[k] / (sx.factor * d[k]);
            const float y_term = (src[sy.hi * row_len + i] - src[sy.lo * row_len + i]) * v[k] /
                                 (sy.factor * y_spacing(dxm, d[k]));
            const float r = x_term + y_term;
            out[k] = std::isfinite(r) ? r : kCalcMissing;
        }
    }
}

void ADVECT(std::span<float> g, int32_t nx, int32_t ny, const GridSpacing& spacing, int32_t& nstk,
            int16_t i1, int16_t i2, int16_t j1, int16_t j2, int32_t& status, StackNames names) {
    status = 11;
    const std::size_t n = grid_size(nx, ny);
    if (n == 0 || nstk < 3 || std::size_t(nstk) + 1 > g.size() / n || spacing.d.size() < n) return;
    const std::span<float> u = slot_span(g, nx, ny, nstk - 2);
    const std::span<float> v = slot_span(g, nx, ny, nstk - 1);
    const std::span<float> s = slot_span(g, nx, ny, nstk);
    const std::span<float> out = slot_span(g, nx, ny, nstk + 1);
    VDDELS(s, u, v, out, spacing, nx, ny, 1, int16_t(nx), 1, int16_t(ny));
    nstk -= 2;
    const std::span<float> top = u;
    const Window w = clip(nx, ny, i1, i2, j1, j2);
    if (!w.empty()) {
        for (std::size_t j = w.j0; j < w.j1; ++j)
            for (std::size_t i = w.i0; i < w.i1; ++i) {
                const std::size_t k = j * std::size_t(nx) + i;
                top[k] = -out[k];
            }
    }
    // The corner point takes the value of the point above it.
    if (ny >= 2) top[0] = top[std::size_t(nx)];
    name_slot(names, nstk, "ADVT");
    status = 0;
}

namespace {

// The four quantities of KNMTC: which derivatives enter and with which sign.
struct Quantity {
    const char* word;
    bool of_u_in_x;  // true: du/dx and dv/dy; false: dv/dx and du/dy
    int16_t sign;    // GSUMDF sign: +1 sum, -1 difference
};
constexpr Quantity kQuantities[] = {
    {"DVRG", true, 1},    // divergence du/dx + dv/dy
    {"STDF", true, -1},   // stretching deformation du/dx - dv/dy
    {"RVRT", false, -1},  // relative vorticity dv/dx - du/dy
    {"SHDF", false, 1},   // shearing deformation dv/dx + du/dy
};

const Quantity* find_quantity(const Word& word) {
    for (const Quantity& q : kQuantities)
        if (word == q.word) return &q;
    return nullptr;
}

}  // namespace

void KNMTC(const KinematicsRequest& r) {
    const auto [p, u, v, out, spacing, nx, ny, i1, i2, j1, j2, f, word] = r;
    const std::size_t n = grid_size(nx, ny);
    if (!long_enough(n, {u.size(), v.size(), out.size(), spacing.d.size()})) return;
    if (f != 0) {
        if (p.size() < n) return;
        if (f > 0)
            GMLTDV(u, p, u, 1, nx, ny, i1, i2, j1, j2);  // U := P * U
        else
            GMLTDV(p, u, u, -1, nx, ny, i1, i2, j1, j2);  // U := P / U
    }
    const Quantity* q = find_quantity(word);
    if (q == nullptr) return;
    std::vector<float> first(n, 0.0f), second(n, 0.0f);
    if (q->of_u_in_x) {
        DDX(u, first, spacing, nx, ny, i1, i2, j1, j2);
        DDY(v, second, spacing, nx, ny, i1, i2, j1, j2);
    } else {
        DDX(v, first, spacing, nx, ny, i1, i2, j1, j2);
        DDY(u, second, spacing, nx, ny, i1, i2, j1, j2);
    }
    GSUMDF(first, second, out, q->sign, nx, ny, i1, i2, j1, j2);
}

void KNMTCS(std::span<float> g, int32_t nx, int32_t ny, const GridSpacing& spacing, int32_t& nstk,
            int16_t, int16_t, int16_t, int16_t, const Word& word, int32_t& status) {
    status = 11;
    const std::size_t n = grid_size(nx, ny);
    if (n == 0 || nstk < 2 || std::size_t(nstk) + 1 > g.size() / n || spacing.d.size() < n) return;
    status = 0;
    if (find_quantity(word) == nullptr) return;
    const std::span<float> u = slot_span(g, nx, ny, nstk - 1);
    const std::span<float> v = slot_span(g, nx, ny, nstk);
    const std::span<float> out = slot_span(g, nx, ny, nstk + 1);
    KNMTC({.u = u, .v = v, .out = out, .spacing = spacing, .nx = nx, .ny = ny, .i2 = int16_t(nx),
           .j2 = int16_t(ny), .word = word});
    nstk -= 1;
    GCOPY(slot_span(g, nx, ny, nstk + 2), slot_span(g, nx, ny, nstk), nx, ny, 0);
}

void CALGRIDINT(const GridSpacing& spacing, std::span<float> dxi, std::span<float> dyi, int32_t nx,
                int32_t ny) {
    const std::span<const float> d = spacing.d;
    const std::size_t n = grid_size(nx, ny);
    if (!long_enough(n, {d.size(), dxi.size(), dyi.size()})) return;
    const float dxm = constant_y_spacing(spacing);
    const std::size_t last_i = std::size_t(nx) - 1, last_j = std::size_t(ny) - 1;
    for (std::size_t j = 0; j <= last_j; ++j) {
        const float fy = (j == 0 || j == last_j) ? 1.0f : 2.0f;
        for (std::size_t i = 0; i <= last_i; ++i) {
            const std::size_t k = j * std::size_t(nx) + i;
            const float dk = d[k];  // read once, so D may share memory with DXI or DYI
            dxi[k] = ((i == 0 || i == last_i) ? 1.0f : 2.0f) * dk;
            dyi[k] = fy * y_spacing(dxm, dk);
        }
    }
}

// With the deformation resolved as e1 = total*cos(2b), e2 = total*sin(2b),
// (P, C) = total*(cos b, sin b): the half-angle vector, by the half-angle
// identities cos b = sqrt((1 + cos 2b)/2) and sin b = sin 2b / (2 cos b).
void G2G13(std::span<const float> u, std::span<const float> v, std::span<float> c,
           std::span<const float> dxi, std::span<const float> dyi, int32_t nx, int32_t ny,
           std::span<float> p) {
    const std::size_t n = grid_size(nx, ny);
    if (!long_enough(n, {u.size(), v.size(), c.size(), dxi.size(), dyi.size(), p.size()})) return;
    if (nx < 3 || ny < 3) return;
    std::vector<float> ucopy, vcopy;
    std::span<const float> uu = u.first(n), vv = v.first(n);
    if (overlaps(u, p, n) || overlaps(u, c, n)) {
        ucopy.assign(u.begin(), u.begin() + std::ptrdiff_t(n));
        uu = ucopy;
    }
    if (overlaps(v, p, n) || overlaps(v, c, n)) {
        vcopy.assign(v.begin(), v.begin() + std::ptrdiff_t(n));
        vv = vcopy;
    }
    const std::size_t row_len = std::size_t(nx);
    for (std::size_t j = 1; j + 1 < std::size_t(ny); ++j) {
        for (std::size_t i = 1; i + 1 < row_len; ++i) {
            const std::size_t k = j * row_len + i;
            const std::size_t e = k + 1, wst = k - 1, nth = k + row_len, sth = k - row_len;
            const float nb[8] = {uu[e], uu[wst], uu[nth], uu[sth], vv[e], vv[wst], vv[nth], vv[sth]};
            if (std::any_of(std::begin(nb), std::end(nb),
                            [](float x) { return x > kDilatationMissingTest; })) {
                p[k] = c[k] = kDilatationMissing;
                continue;
            }
            // In double: the squares of values near 1E36 leave single precision.
            const double a = 0.5 / double(dxi[k]);
            const double b = 0.5 / double(dyi[k]);
            // The shearing term: the x difference of V over the x interval and
            // the y difference of U over the y interval.
            const double e2 = a * (double(vv[e]) - vv[wst]) + b * (double(uu[nth]) - uu[sth]);
            const double e1 = b * (double(vv[sth]) - vv[nth]) + a * (double(uu[e]) - uu[wst]);
            const double total = std::sqrt(e1 * e1 + e2 * e2);
            // |e1| <= total, so the radicand is not negative but for rounding.
            const double pk = std::sqrt(std::max(0.0, (total * total + e1 * total) * 0.5));
            const double ck = pk != 0.0 ? e2 * total / (2.0 * pk) : total;
            constexpr double kFloatMax = std::numeric_limits<float>::max();
            const bool ok = std::fabs(pk) <= kFloatMax && std::fabs(ck) <= kFloatMax;  // NaN fails
            p[k] = ok ? float(pk) : kDilatationMissing;
            c[k] = ok ? float(ck) : kDilatationMissing;
        }
    }
}

}  // namespace zlv
