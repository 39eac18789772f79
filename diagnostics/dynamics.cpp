// Frontogenesis, Q-vector, Jacobian and the geostrophic, isallobaric and
// inertial-advective winds.
//
// Notation: loops use 0-based k = j*NX + i over the whole grid; ux stands
// for du/dx, ty for dtheta/dy and so on. The derivatives come from DDX and
// DDY into private grids, so every output is written from point values only
// and may share memory with any input. The point arithmetic is in double
// and rounded once to single precision.
//
// Sources: the frontogenesis is Petterssen's kinematic form (Petterssen
// 1936; Bluestein 1993, Synoptic-Dynamic Meteorology in Midlatitudes,
// vol. II, pp. 248-253); the Q-vector follows Hoskins, Draghici and Davies
// (1978) with potential temperature and without the R/p factor; the
// isallobaric and inertial-advective winds are the two terms of the
// ageostrophic wind (1/f) k x dVg/dt (Bluestein 1992, vol. I).
#include "diagnostics/dynamics.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <vector>

#include "diagnostics/grid_window.h"
#include "diagnostics/kinematics.h"
#include "diagnostics/wind_operators.h"

namespace zlv {

namespace {

using namespace grid_window;

inline bool present(float x) { return std::fabs(x) <= kDerivMissingTest; }  // NaN fails

inline bool present(std::initializer_list<float> xs) {
    return std::all_of(xs.begin(), xs.end(), [](float x) { return present(x); });
}

// A result within the range of valid values, else the missing value.
inline float result(double r) {
    return std::isfinite(r) && std::fabs(r) <= double(kDerivMissingTest) ? float(r)
                                                                          : kDerivMissing;
}

// The Coriolis parameter at a point, or 0 where it is missing or too small
// for the balance the winds rest on (see kMinCoriolis).
inline double usable_coriolis(float f) {
    if (!present(f) || !(std::fabs(f) >= kMinCoriolis)) return 0.0;
    return double(f);
}

// The two derivatives of a grid over the whole grid.
struct Gradient {
    std::vector<float> x, y;
};

Gradient gradient(std::span<const float> a, const GridSpacing& spacing, int32_t nx, int32_t ny) {
    const std::size_t n = grid_size(nx, ny);
    Gradient g{std::vector<float>(n, kDerivMissing), std::vector<float>(n, kDerivMissing)};
    DDX(a, g.x, spacing, nx, ny, 1, int16_t(nx), 1, int16_t(ny));
    DDY(a, g.y, spacing, nx, ny, 1, int16_t(nx), 1, int16_t(ny));
    return g;
}

// Checks the grid before any work: true when the routine can go on. With
// grids too short nothing is written; on a grid of one column or one row no
// derivative can be formed and every output point is missing.
bool usable(int32_t nx, int32_t ny, std::initializer_list<std::size_t> inputs,
            std::initializer_list<std::span<float>> outputs) {
    const std::size_t n = grid_size(nx, ny);
    std::vector<std::size_t> sizes(inputs);
    for (const auto& o : outputs) sizes.push_back(o.size());
    for (std::size_t s : sizes)
        if (n == 0 || s < n) return false;
    // DDX and DDY take int16_t windows: wider grids cannot be differenced.
    if (nx < 2 || ny < 2 || nx > INT16_MAX || ny > INT16_MAX) {
        for (const auto& o : outputs) std::fill_n(o.begin(), n, kDerivMissing);
        return false;
    }
    return true;
}

}  // namespace

// Petterssen's form F = 1/2 |grad theta| (Def cos 2b - div), with b the
// angle between the axis of dilatation and the isentropes, is evaluated in
// its equivalent closed form: with the axis at the angle p, Def cos 2p and
// Def sin 2p are the stretching (ux - vy) and shearing (vx + uy)
// deformations, and cos 2b = 1 - 2 (tx cos p + ty sin p)^2 / |grad theta|^2;
// expanding gives
//     F = -(tx^2 ux + ty^2 vy + tx ty (uy + vx)) / |grad theta|,
// the rate of change of |grad theta| following the flow, with no angle, no
// arcsine and no rounding of |sin b| past 1. F > 0 is frontogenetic.
bool frontogenesis(std::span<const float> theta, std::span<const float> u, std::span<const float> v,
                   const GridSpacing& spacing, int32_t nx, int32_t ny, std::span<float> out) {
    if (!usable(nx, ny, {theta.size(), u.size(), v.size(), spacing.d.size()}, {out})) return false;
    const Gradient t = gradient(theta, spacing, nx, ny);
    const Gradient gu = gradient(u, spacing, nx, ny);
    const Gradient gv = gradient(v, spacing, nx, ny);
    for (std::size_t k = 0; k < grid_size(nx, ny); ++k) {
        if (!present({t.x[k], t.y[k], gu.x[k], gu.y[k], gv.x[k], gv.y[k]})) {
            out[k] = kDerivMissing;
            continue;
        }
        const double tx = t.x[k], ty = t.y[k];
        const double ux = gu.x[k], uy = gu.y[k], vx = gv.x[k], vy = gv.y[k];
        const double mag = std::sqrt(tx * tx + ty * ty);
        if (!(mag > 0.0)) {
            out[k] = kDerivMissing;
            continue;
        }
        const double f = -(tx * tx * ux + ty * ty * vy + tx * ty * (uy + vx)) / mag;
        out[k] = result(f * double(kFrontogenesisScale));
    }
    return true;
}

bool q_vector(std::span<const float> theta, std::span<const float> u, std::span<const float> v,
              const GridSpacing& spacing, int32_t nx, int32_t ny, std::span<float> q1,
              std::span<float> q2) {
    if (!usable(nx, ny, {theta.size(), u.size(), v.size(), spacing.d.size()}, {q1, q2}))
        return false;
    const Gradient t = gradient(theta, spacing, nx, ny);
    const Gradient gu = gradient(u, spacing, nx, ny);
    const Gradient gv = gradient(v, spacing, nx, ny);
    for (std::size_t k = 0; k < grid_size(nx, ny); ++k) {
        if (!present({t.x[k], t.y[k], gu.x[k], gu.y[k], gv.x[k], gv.y[k]})) {
            q1[k] = q2[k] = kDerivMissing;
            continue;
        }
        const double tx = t.x[k], ty = t.y[k];
        q1[k] = result(-(double(gu.x[k]) * tx + double(gv.x[k]) * ty));
        q2[k] = result(-(double(gu.y[k]) * tx + double(gv.y[k]) * ty));
    }
    return true;
}

bool jacobian(std::span<const float> a, std::span<const float> b, const GridSpacing& spacing,
              int32_t nx, int32_t ny, std::span<float> out) {
    if (!usable(nx, ny, {a.size(), b.size(), spacing.d.size()}, {out})) return false;
    const Gradient ga = gradient(a, spacing, nx, ny);
    const Gradient gb = gradient(b, spacing, nx, ny);
    for (std::size_t k = 0; k < grid_size(nx, ny); ++k) {
        out[k] = present({ga.x[k], ga.y[k], gb.x[k], gb.y[k]})
                     ? result(double(ga.x[k]) * gb.y[k] - double(ga.y[k]) * gb.x[k])
                     : kDerivMissing;
    }
    return true;
}

bool geostrophic_wind(std::span<const float> z, const GridSpacing& spacing,
                      std::span<const float> f, int32_t nx, int32_t ny, std::span<float> u,
                      std::span<float> v) {
    if (!usable(nx, ny, {z.size(), spacing.d.size(), f.size()}, {u, v})) return false;
    const Gradient gz = gradient(z, spacing, nx, ny);
    for (std::size_t k = 0; k < grid_size(nx, ny); ++k) {
        const double fk = usable_coriolis(f[k]);
        if (fk == 0.0 || !present({gz.x[k], gz.y[k]})) {
            u[k] = v[k] = kDerivMissing;
            continue;
        }
        u[k] = result(-double(kGravity) * gz.y[k] / fk);
        v[k] = result(double(kGravity) * gz.x[k] / fk);
    }
    return true;
}

// -(g/f^2) grad(dZ/dt) = (1/f) k x d(Vg)/dt for a Coriolis parameter that
// does not vary over the difference stencil; f^2 keeps the direction the
// same in both hemispheres.
bool isallobaric_wind(std::span<const float> z1, std::span<const float> z2, float seconds,
                      const GridSpacing& spacing, std::span<const float> f, int32_t nx, int32_t ny,
                      std::span<float> u, std::span<float> v) {
    if (!usable(nx, ny, {z1.size(), z2.size(), spacing.d.size(), f.size()}, {u, v})) return false;
    const std::size_t n = grid_size(nx, ny);
    if (!(std::fabs(seconds) > 0.0f) || !std::isfinite(seconds)) {
        std::fill_n(u.begin(), n, kDerivMissing);
        std::fill_n(v.begin(), n, kDerivMissing);
        return false;
    }
    // The height tendency in m/s; a missing height leaves it missing, and
    // DDX and DDY then leave the differences over it missing.
    std::vector<float> tendency(n);
    for (std::size_t k = 0; k < n; ++k)
        tendency[k] = present({z1[k], z2[k]})
                          ? result((double(z2[k]) - double(z1[k])) / double(seconds))
                          : kDerivMissing;
    const Gradient gt = gradient(tendency, spacing, nx, ny);
    for (std::size_t k = 0; k < n; ++k) {
        const double fk = usable_coriolis(f[k]);
        if (fk == 0.0 || !present({gt.x[k], gt.y[k]})) {
            u[k] = v[k] = kDerivMissing;
            continue;
        }
        const double factor = -double(kGravity) / (fk * fk);
        u[k] = result(factor * gt.x[k]);
        v[k] = result(factor * gt.y[k]);
    }
    return true;
}

bool inertial_advective_wind(std::span<const float> u1, std::span<const float> v1,
                             std::span<const float> u2, std::span<const float> v2,
                             const GridSpacing& spacing, std::span<const float> f, int32_t nx,
                             int32_t ny, std::span<float> u, std::span<float> v) {
    if (!usable(nx, ny, {u1.size(), v1.size(), u2.size(), v2.size(), spacing.d.size(), f.size()},
                {u, v}))
        return false;
    const Gradient gu = gradient(u2, spacing, nx, ny);
    const Gradient gv = gradient(v2, spacing, nx, ny);
    for (std::size_t k = 0; k < grid_size(nx, ny); ++k) {
        const double fk = usable_coriolis(f[k]);
        const float a = u1[k], b = v1[k];  // read before U or V (which may be U1, V1) is written
        if (fk == 0.0 || !present({a, b, gu.x[k], gu.y[k], gv.x[k], gv.y[k]})) {
            u[k] = v[k] = kDerivMissing;
            continue;
        }
        const double adv_u = double(a) * gu.x[k] + double(b) * gu.y[k];  // (V1 . grad) u2
        const double adv_v = double(a) * gv.x[k] + double(b) * gv.y[k];  // (V1 . grad) v2
        u[k] = result(-adv_v / fk);
        v[k] = result(adv_u / fk);
    }
    return true;
}

}  // namespace zlv
