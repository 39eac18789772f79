// Horizontal finite differences and the kinematic quantities built on them.
//
// Grids, windows and stack slots as in diagnostics/grid_operators.h: point
// (i, j), both 1-based, is value (j-1)*NX + i - 1; a window I1..I2, J1..J2 is
// clipped to the grid; slot k of the work array G starts at (k-1)*NX*NY. A
// routine whose grids are shorter than NX*NY values does nothing (the stack
// routines report status 11), so no call reaches past a grid.
//
// Spacing (GridSpacing): D is the grid of distances between neighbouring
// points in metres (the map auxiliary grid "DMAP"). x differences always use
// D. y differences use the working grid's length DXM when it is at least
// 1E-20 (latitude-longitude and Mercator grids), otherwise D at the point.
//
// Missing values: DDX and DDY treat inputs above 1E29 as missing and write
// 9.9E31 where they cannot form a difference (a missing neighbour, an
// interval of 1E-10 or less); combining such points by GSUMDF gives 1E30.
// G2G13 treats inputs above 1E36 as missing and writes 1E37. The other
// routines have no missing-value test; a non-finite result (from a zero
// spacing) is written as 1E30 (VDDELS) or 1E37 (G2G13) rather than an
// infinity or NaN.
//
// Inputs and outputs may be the same array for every routine here.
#pragma once

#include <cstdint>
#include <span>

#include "common/grid_stack.h"
#include "common/text.h"

namespace zlv {

inline constexpr float kDerivMissing = 9.9e31f;      // written by DDX, DDY
inline constexpr float kDerivMissingTest = 1.0e29f;  // inputs above it are missing
inline constexpr float kDerivMinInterval = 1.0e-10f; // intervals at or below it skip the point
inline constexpr float kDxmMinimum = 1.0e-20f;       // DXM at or above it is the y spacing
inline constexpr float kDilatationMissing = 1.0e37f;      // written by G2G13
inline constexpr float kDilatationMissingTest = 1.0e36f;  // G2G13 inputs above it are missing

// The spacing the differences take (see above); the field request layer
// hands it in with the working grid's length (YGDIST).
struct GridSpacing {
    std::span<const float> d;  // distances between neighbouring points, m
    float dxm;                 // the working grid's length, m (0: none)
};

// B := dA/dx over the window: centred differences over 2*D inside the window,
// one-sided over D on its first and last column (a one-column window gives 0).
void DDX(std::span<const float> a, std::span<float> b, const GridSpacing& spacing, int32_t nx,
         int32_t ny, int16_t i1, int16_t i2, int16_t j1, int16_t j2);
// B := dA/dy over the window, likewise along the rows with the y spacing.
void DDY(std::span<const float> a, std::span<float> b, const GridSpacing& spacing, int32_t nx,
         int32_t ny, int16_t i1, int16_t i2, int16_t j1, int16_t j2);

// A starts at the top slot of the stack and holds at least three slots. The
// top grid becomes dA/dx over the window (outside it keeps its values) and
// dA/dy is pushed above it (u below v); NSTK + 1; status 0 (11 when A is
// shorter than three grids, nothing changed). No name is set.
void GRAD(std::span<float> a, int32_t nx, int32_t ny, int32_t& nstk, const GridSpacing& spacing,
          int16_t i1, int16_t i2, int16_t j1, int16_t j2, int32_t& status);

// OUT := U*dS/dx + V*dS/dy over the window; differences are centred, and
// one-sided on the border columns and rows of the grid (not of the window).
void VDDELS(std::span<const float> s, std::span<const float> u, std::span<const float> v,
            std::span<float> out, const GridSpacing& spacing, int32_t nx, int32_t ny, int16_t i1,
            int16_t i2, int16_t j1, int16_t j2);

// Stack (u, v, s), s on top: replaced by the advection -(u*ds/dx + v*ds/dy)
// over the window, named "ADVT"; the value at column 1, row 1 is then that of
// column 1, row 2. NSTK - 2; status 0, or 11 with fewer than three grids.
void ADVECT(std::span<float> g, int32_t nx, int32_t ny, const GridSpacing& spacing, int32_t& nstk,
            int16_t i1, int16_t i2, int16_t j1, int16_t j2, int32_t& status, StackNames names);

// What KNMTC computes, and on which grids.
struct KinematicsRequest {
    std::span<const float> p{};  // the factor grid, read when f is not 0
    std::span<float> u;          // u component (changed in place when f is not 0)
    std::span<const float> v;    // v component
    std::span<float> out;        // the quantity, over the window
    GridSpacing spacing;         // grid spacing
    int32_t nx = 0, ny = 0;      // grid size
    int16_t i1 = 1, i2 = 0;      // window columns, 1-based
    int16_t j1 = 1, j2 = 0;      // window rows, 1-based
    int16_t f = 0;               // > 0: U := U*P first; < 0: U := P/U first
    Word word;                   // the quantity's name
};

// OUT := the kinematic quantity of the wind (U, V) named by the word over the
// window: "DVRG" du/dx + dv/dy, "STDF" du/dx - dv/dy, "RVRT" dv/dx - du/dy,
// "SHDF" dv/dx + du/dy; any other word computes nothing. First, when f is not
// 0, U is replaced in place over the window by U*P (f > 0) or P/U (f < 0).
void KNMTC(const KinematicsRequest& r);

// Stack (u, v) on top: replaced by KNMTC's quantity over the whole grid; NSTK
// - 1; no name is set; status 0, or 11 with fewer than two grids. An unknown
// word leaves the stack as it is (status 0).
void KNMTCS(std::span<float> g, int32_t nx, int32_t ny, const GridSpacing& spacing, int32_t& nstk,
            int16_t i1, int16_t i2, int16_t j1, int16_t j2, const Word& word, int32_t& status);

// Interval grids of centred differences over the whole grid: DXI = D on the
// first and last column and 2*D elsewhere; DYI = g on the first and last row
// and 2*g elsewhere, g the y spacing. Its D may be the same array as DXI or DYI.
void CALGRIDINT(const GridSpacing& spacing, std::span<float> dxi, std::span<float> dyi, int32_t nx,
                int32_t ny);

// (P, C) := the axis of dilatation of the wind (U, V) as a vector whose
// length is the total deformation, at interior points only (columns 2 to
// NX-1, rows 2 to NY-1), with the difference intervals DXI and DYI of
// CALGRIDINT. 1E37 where a neighbour of U or V exceeds 1E36.
void G2G13(std::span<const float> u, std::span<const float> v, std::span<float> c,
           std::span<const float> dxi, std::span<const float> dyi, int32_t nx, int32_t ny,
           std::span<float> p);

}  // namespace zlv
