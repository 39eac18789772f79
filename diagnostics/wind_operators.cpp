// Geostrophic wind, stored wind, wind direction and speed codes, distances,
// hemisphere marks and the rotation of a wind into the frame of a line.
//
// Loops use 0-based i (column, x) and j (row, y); k = j*NX + i.
#include "diagnostics/wind_operators.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <initializer_list>

#include "common/constants.h"
#include "common/grid_stack.h"
#include "diagnostics/grid_operators.h"
#include "diagnostics/grid_window.h"
#include "diagnostics/kinematics.h"

namespace zlv {

namespace {

using namespace grid_window;

// One geostrophic component g*derivative/f (sign applied by the caller):
// missing where the derivative is missing, f is missing or too close to 0,
// or the quotient leaves single precision.
inline float geostrophic(float derivative, float f) {
    if (!(std::fabs(derivative) <= kDerivMissingTest)) return kDerivMissing;
    if (!(std::fabs(f) >= kMinCoriolis) || std::fabs(f) > kDerivMissingTest) return kDerivMissing;
    const float r = kGravity * derivative / f;
    return std::isfinite(r) ? r : kDerivMissing;
}

constexpr float kDegreesPerRadian = 57.295f;  // degrees per radian, to five figures
constexpr double kMetresPerDegree = 111111.11;
constexpr double kHalfDegreeInRadians = 0.00872665;  // for the cosine of the mean latitude
constexpr double kMinDistanceSquared = 1.0e-20;     // degrees^2
constexpr float kCodeMissingTest = 1.0e25f;         // F2DDFF inputs beyond it are missing
constexpr float kHemisphereMarkTest = 1.0e25f;      // HEMIFL leaves values at or above it
constexpr float kMinLineLength = 1.0e-25f;

}  // namespace

void WGEOSX(std::span<float> g, int32_t nx, int32_t ny, int32_t& nstk, const GridSpacing& spacing,
            std::span<const float> f, int16_t i1, int16_t i2, int16_t j1, int16_t j2,
            int32_t& status, StackNames names) {
    if (nstk < 1) {
        status = 99;
        return;
    }
    status = 11;
    const std::size_t n = grid_size(nx, ny);
    if (!long_enough(n, {spacing.d.size(), f.size()}) || slot_count(g, nx, ny) < nstk + 2) return;
    const std::span<float> top = slot_span(g, nx, ny, nstk);
    const std::span<float> dzdy = slot_span(g, nx, ny, nstk + 1);
    const std::span<float> dzdx = slot_span(g, nx, ny, nstk + 2);
    DDY(top, dzdy, spacing, nx, ny, i1, i2, j1, j2);
    name_slot(names, nstk + 1, "DDY ");
    DDX(top, dzdx, spacing, nx, ny, i1, i2, j1, j2);
    name_slot(names, nstk + 2, "DDX ");
    const Window w = clip(nx, ny, i1, i2, j1, j2);
    if (!w.empty()) {
        for (std::size_t j = w.j0; j < w.j1; ++j)
            for (std::size_t i = w.i0; i < w.i1; ++i) {
                const std::size_t k = j * std::size_t(nx) + i;
                const float u = geostrophic(dzdy[k], f[k]);
                top[k] = u == kDerivMissing ? u : -u;
                dzdy[k] = geostrophic(dzdx[k], f[k]);  // v, over dZ/dy already used
            }
    }
    name_slot(names, nstk, "UGEO");
    name_slot(names, nstk + 1, "VGEO");
    nstk += 1;
    status = 0;
}

void WIND(std::span<float> g, int32_t nx, int32_t ny, int32_t& nstk, int16_t, int16_t, int16_t,
          int16_t, int32_t& status, const FieldFetch& fetch, StackNames names) {
    status = 11;
    if (nstk < 0 || slot_count(g, nx, ny) < nstk + 2 || !fetch) return;
    status = 0;
    fetch("UGRD", slots_from(g, nx, ny, nstk + 1), nx, ny, status);
    if (status != 0) return;
    name_slot(names, nstk + 1, "UGRD");
    fetch("VGRD", slots_from(g, nx, ny, nstk + 2), nx, ny, status);
    if (status != 0) return;
    name_slot(names, nstk + 2, "VGRD");
    nstk += 2;
}

void GDRCTN(std::span<const float> u, std::span<const float> v, std::span<const float> e,
            std::span<float> out, int32_t nx, int32_t ny, int16_t i1, int16_t i2, int16_t j1,
            int16_t j2) {
    const std::size_t n = grid_size(nx, ny);
    if (!long_enough(n, {u.size(), v.size(), e.size(), out.size()})) return;
    const Window w = clip(nx, ny, i1, i2, j1, j2);
    for (std::size_t j = w.j0; j < w.j1; ++j)
        for (std::size_t i = w.i0; i < w.i1; ++i) {
            const std::size_t k = j * std::size_t(nx) + i;
            const float uk = u[k], vk = v[k];
            float dir;
            if (!(std::fabs(uk) <= kDirectionMissingTest) ||
                !(std::fabs(vk) <= kDirectionMissingTest)) {
                dir = kCalcMissing;
            } else if (std::fabs(uk) <= kCalmComponent) {
                if (std::fabs(vk) <= kCalmComponent)
                    dir = 0.0f;  // calm
                else
                    dir = vk > 0.0f ? 180.0f : 360.0f;
            } else if (std::fabs(vk) <= kCalmComponent) {
                dir = uk > 0.0f ? 270.0f : 90.0f;
            } else {
                // The axis cases above are exact and grid-relative; only the
                // general case turns by E.
                const float d = std::atan2(-uk, -vk) * kDegreesPerRadian + e[k];
                if (d < 0.0f)
                    dir = std::fmod(d, 360.0f) + 360.0f;
                else if (d > 360.0f)
                    dir = std::fmod(d, 360.0f);
                else
                    dir = d;
                if (!std::isfinite(dir)) dir = kCalcMissing;  // a non-finite E
            }
            out[k] = dir;
        }
}

void F2DDFF(std::span<const float> s, std::span<const float> dir, std::span<float> out,
            int32_t nx, int32_t ny, int32_t i1, int32_t i2, int32_t j1, int32_t j2) {
    const std::size_t n = grid_size(nx, ny);
    if (!long_enough(n, {s.size(), dir.size(), out.size()})) return;
    const Window w = clip(nx, ny, i1, i2, j1, j2);
    for (std::size_t i = w.i0; i < w.i1; ++i)
        for (std::size_t j = w.j0; j < w.j1; ++j) {
            const std::size_t k = j * std::size_t(nx) + i;
            const float sk = s[k], dk = dir[k];
            if (!(std::fabs(sk) <= kCodeMissingTest) || !(std::fabs(dk) <= kCodeMissingTest)) {
                out[k] = kCalcMissing;
                continue;
            }
            // Truncation towards zero as integers would do, kept in double so
            // no value can overflow an integer.
            double code = std::trunc(double(sk) + 0.5) + 100.0 * std::trunc(double(dk) * 0.1 + 0.5);
            if (code < 99.99) code += 3600.0;  // north is written as 36
            out[k] = float(code);
        }
}

void HDIST(std::span<const float> lat, std::span<const float> lon, int32_t nx, int32_t ny,
           float lat0, float lon0, std::span<float> out) {
    const std::size_t n = grid_size(nx, ny);
    if (!long_enough(n, {lat.size(), lon.size(), out.size()})) return;
    for (std::size_t k = 0; k < n; ++k) {
        const double dphi = double(lat[k]) - lat0;
        const double dx = std::cos((double(lat[k]) + lat0) * kHalfDegreeInRadians) *
                          (double(lon[k]) - lon0);
        const double d2 = dphi * dphi + dx * dx;
        if (d2 > kMinDistanceSquared) out[k] = float(std::sqrt(d2) * kMetresPerDegree);
    }
}

void HEMIFL(std::span<float> g, std::span<const float> lat, int32_t nx, int32_t ny, char mode) {
    static int32_t flag = 0;  // kept between calls: an unknown mode reuses it
    const std::size_t n = grid_size(nx, ny);
    if (!long_enough(n, {g.size(), lat.size()})) return;
    const std::size_t first = mode == 'P' ? 0 : 1;  // sections: row and column 1 are not values
    if (mode == 'T') flag = lat[0] < 0.0f ? 1 : 0;
    for (std::size_t i = first; i < std::size_t(nx); ++i) {
        if (mode == 'X' && ny >= 2) flag = lat[std::size_t(nx) + i] < 0.0f ? 1 : 0;
        for (std::size_t j = first; j < std::size_t(ny); ++j) {
            const std::size_t k = j * std::size_t(nx) + i;
            if (!(g[k] < kHemisphereMarkTest)) continue;
            if (mode == 'P') flag = lat[k] < 0.0f ? 1 : 0;
            const auto bits = std::bit_cast<uint32_t>(g[k]);
            const auto b = int32_t(int8_t(uint8_t(bits & 0xFFu)));  // lowest byte, signed
            const int32_t marked = 2 * (b / 2) + flag;  // '/' truncates towards zero
            g[k] = std::bit_cast<float>((bits & ~0xFFu) | (uint32_t(marked) & 0xFFu));
        }
    }
}

void ROTATE(std::span<float> u, std::span<float> v, int32_t nx, int32_t ny, float x1, float y1,
            float x2, float y2) {
    const std::size_t n = grid_size(nx, ny);
    if (!long_enough(n, {u.size(), v.size()})) return;
    const double dx = double(x2) - x1, dy = double(y2) - y1;
    if (std::fabs(dx) < kMinLineLength && std::fabs(dy) < kMinLineLength) return;
    const double len = std::sqrt(dx * dx + dy * dy);
    const float c = float(dx / len), s = float(dy / len);
    for (std::size_t k = 0; k < n; ++k) {
        const float uk = u[k], vk = v[k];
        u[k] = c * uk + s * vk;  // along the line
        v[k] = c * vk - s * uk;  // across it, positive to the left
    }
}

}  // namespace zlv
