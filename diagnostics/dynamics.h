// Dynamic diagnostics as array arithmetic: the kinematic frontogenesis and
// the Q-vector of a wind acting on potential temperature, the Jacobian of
// two grids, and the geostrophic, isallobaric and inertial-advective winds.
// The field request layer fetches the inputs (fields/dynamic_fields.h).
//
// Grids as in diagnostics/kinematics.h: point (i, j), both 1-based, is value
// (j-1)*NX + i - 1, i along x (east), j the rows from the south. Every
// routine works on the whole grid; derivatives are DDX and DDY with the
// spacing (GridSpacing: centred inside, one-sided on the border columns and
// rows; the y spacing is the working grid's length when it is set).
//
// Missing values: inputs above 1E29 (kDerivMissingTest) are missing. A point
// whose result cannot be formed - a missing input or derivative, a Coriolis
// parameter below kMinCoriolis in magnitude, a zero potential-temperature
// gradient for the frontogenesis, a result beyond 1E29 or not finite - gets
// kDerivMissing (9.9E31). No routine writes an infinity or NaN.
//
// Each routine returns true when it formed its result. False: the grids hold
// fewer than NX*NY values (nothing is written), or the grid has fewer than
// two columns or two rows, or the isallobaric interval is zero (every output
// point is kDerivMissing). Outputs may share memory with any input.
#pragma once

#include <cstdint>
#include <span>

#include "diagnostics/kinematics.h"

namespace zlv {

// The frontogenesis is handed out in K/m per second times this factor,
// i.e. in K per 1000 km per 3 hours (1E6 m times 10800 s).
inline constexpr float kFrontogenesisScale = 1.08e10f;

// OUT := kinematic frontogenesis of THETA (K) by the wind (U, V) (m/s),
// F = 1/2 |grad theta| (Def cos 2b - div), times kFrontogenesisScale.
// Missing where |grad theta| is 0 (no isentropes, so no angle b).
bool frontogenesis(std::span<const float> theta, std::span<const float> u, std::span<const float> v,
                   const GridSpacing& spacing, int32_t nx, int32_t ny, std::span<float> out);

// (Q1, Q2) := -(du/dx dtheta/dx + dv/dx dtheta/dy, du/dy dtheta/dx + dv/dy
// dtheta/dy), the Q-vector of the wind (U, V) on THETA with no scaling
// constant, in K/m per second.
bool q_vector(std::span<const float> theta, std::span<const float> u, std::span<const float> v,
              const GridSpacing& spacing, int32_t nx, int32_t ny, std::span<float> q1,
              std::span<float> q2);

// OUT := J(A, B) = dA/dx dB/dy - dA/dy dB/dx.
bool jacobian(std::span<const float> a, std::span<const float> b, const GridSpacing& spacing,
              int32_t nx, int32_t ny, std::span<float> out);

// (U, V) := the geostrophic wind (-g dZ/dy / f, g dZ/dx / f) of the height
// Z (m) with the Coriolis parameter F (1/s), as WGEOSX forms it.
bool geostrophic_wind(std::span<const float> z, const GridSpacing& spacing,
                      std::span<const float> f, int32_t nx, int32_t ny, std::span<float> u,
                      std::span<float> v);

// (U, V) := the isallobaric wind -(g/f^2) grad(dZ/dt) of the heights Z1 and
// Z2 (m) taken SECONDS apart (Z2 the later): the wind blows down the height
// tendency gradient, towards the isallobaric low.
bool isallobaric_wind(std::span<const float> z1, std::span<const float> z2, float seconds,
                      const GridSpacing& spacing, std::span<const float> f, int32_t nx, int32_t ny,
                      std::span<float> u, std::span<float> v);

// (U, V) := the inertial-advective wind (1/f) k x (V1 . grad) V2 of the
// wind V2 = (U2, V2) advected by V1 = (U1, V1):
// U = -(V1 . grad v2) / f, V = (V1 . grad u2) / f.
bool inertial_advective_wind(std::span<const float> u1, std::span<const float> v1,
                             std::span<const float> u2, std::span<const float> v2,
                             const GridSpacing& spacing, std::span<const float> f, int32_t nx,
                             int32_t ny, std::span<float> u, std::span<float> v);

}  // namespace zlv
