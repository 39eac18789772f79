// Operators that build or transform wind vectors and geometric fields: the
// geostrophic wind, the stored wind pair, wind direction, the combined
// direction-and-speed code, the distance from a point, the hemisphere
// marking of values for wind symbols and the rotation of a wind into the
// frame of a line.
//
// Grids, windows and stack slots as in diagnostics/grid_operators.h: point
// (i, j), both 1-based, is value (j-1)*NX + i - 1; a window is clipped to the
// grid; slot k of the work array G starts at (k-1)*NX*NY. A routine whose
// grids are shorter than NX*NY values does nothing (the stack routines
// report status 11), so no call reaches past a grid.
//
// Directions are meteorological: where the wind blows from, in degrees
// clockwise from north. Latitudes and longitudes are in degrees, longitudes
// positive west.
#pragma once

#include <cstdint>
#include <functional>
#include <span>

#include "common/grid_stack.h"
#include "common/text.h"
#include "diagnostics/kinematics.h"

namespace zlv {

inline constexpr float kGravity = 9.80616f;  // m/s^2

// The geostrophic wind is not formed where |f| is below this (per second):
// f = 2*Omega*sin(latitude) falls under 1E-5 within about 4 degrees of the
// equator, where the balance does not hold and dividing by f gives
// meaningless winds growing without bound. Such points get kDerivMissing.
inline constexpr float kMinCoriolis = 1.0e-5f;

// GDRCTN: components of magnitude above this are missing (output 1E30);
// components of magnitude at or below kCalmComponent count as zero.
inline constexpr float kDirectionMissingTest = 1.0e20f;
inline constexpr float kCalmComponent = 1.0e-20f;

// Fetches a stored field by its parameter code into plane 1 of GRID (the
// planes after it are scratch) and reports 0 or a failure status in IER.
// The field request layer's GRDGET is handed in here by the caller.
using FieldFetch =
    std::function<void(const Word& name, std::span<float> grid, int32_t nx, int32_t ny,
                       int32_t& ier)>;

// Top grid Z (geopotential height, m) replaced over the window by the
// geostrophic wind: u = -g*(dZ/dy)/F in the top slot, v = g*(dZ/dx)/F pushed
// above it; NSTK + 1; names "UGEO", "VGEO". SPACING as for DDX and DDY, F the
// Coriolis parameter. Points where |F| < kMinCoriolis, F is missing or a
// derivative is missing get kDerivMissing (9.9E31). Slot NSTK+2 is scratch.
// Status 0, 99 on an empty stack, 11 when G cannot hold NSTK+2 slots (nothing
// changes in either case).
void WGEOSX(std::span<float> g, int32_t nx, int32_t ny, int32_t& nstk, const GridSpacing& spacing,
            std::span<const float> f, int16_t i1, int16_t i2, int16_t j1, int16_t j2,
            int32_t& status, StackNames names);

// Pushes the stored wind "UGRD", "VGRD" fetched by FETCH (named likewise);
// NSTK + 2. A failing fetch leaves NSTK as it was with its status in STATUS;
// 11 when G cannot hold the two slots. The window is not used.
void WIND(std::span<float> g, int32_t nx, int32_t ny, int32_t& nstk, int16_t i1, int16_t i2,
          int16_t j1, int16_t j2, int32_t& status, const FieldFetch& fetch, StackNames names);

// OUT := the direction of the wind (U, V) over the window, 0 to 360; calm
// gives 0, wind along an axis 90, 180, 270 or 360 exactly; otherwise the
// grid-relative direction plus the angle E (degrees). 1E30 where a component
// exceeds 1E20 in magnitude.
void GDRCTN(std::span<const float> u, std::span<const float> v, std::span<const float> e,
            std::span<float> out, int32_t nx, int32_t ny, int16_t i1, int16_t i2, int16_t j1,
            int16_t j2);

// OUT := round(S) + 100*round(DIR/10) over the window, a direction rounding
// to 0 written as 36 (3600 added when the code is below 99.99). A speed or
// direction above 1E25 in magnitude (missing) gives 1E30.
void F2DDFF(std::span<const float> s, std::span<const float> dir, std::span<float> out,
            int32_t nx, int32_t ny, int32_t i1, int32_t i2, int32_t j1, int32_t j2);

// OUT := distance in metres from (lat0, lon0) over the whole grid, on a flat
// earth scaled by the cosine of the mean latitude (111111.11 m per degree).
// Points within 1E-10 degrees of the reference point are not written.
void HDIST(std::span<const float> lat, std::span<const float> lon, int32_t nx, int32_t ny,
           float lat0, float lon0, std::span<float> out);

// Sets the lowest bit of every value of G below 1E25 to its hemisphere (1
// southern, 0 northern). Mode 'P' plan view: the latitude of each point;
// 'X' cross section: LAT(i, 2) for column i; 'T' time section: LAT(1, 1) for
// the whole grid; sections skip their first column and row. Any other mode
// skips them too and reuses the flag of the previous call.
void HEMIFL(std::span<float> g, std::span<const float> lat, int32_t nx, int32_t ny, char mode);

// Rotates the wind (U, V) in place over the whole grid into the frame of the
// line from (x1, y1) to (x2, y2): U along the line, V across it (positive to
// the left). A line shorter than 1E-25 in both directions changes nothing.
void ROTATE(std::span<float> u, std::span<float> v, int32_t nx, int32_t ny, float x1, float y1,
            float x2, float y2);

}  // namespace zlv
