// The wind plot driver: a pair of wind component grids (u along the grid's
// x axis, v along its y axis) drawn as arrows, barbs or streamlines on a new
// frame over the map background or as an overlay, with the wind statistics
// of the field left in FSTAT of PLTSTAT for the statistics label line.
//
// The hemisphere of each point travels in the lowest bit of its v value (1
// southern, 0 northern), set by HEMIFL before the call; barb feathers and
// arrow heads are mirrored by it.
#pragma once

#include <cstdint>
#include <span>

namespace zlv {

// Draws U, V (NX by NY). The displayed sub-area of U, V and W is packed
// into UO, VO and WO (which may be U, V and W themselves); the u values of
// the packed copy are consumed (every point drawn or left out becomes
// 9.9E31). S and IERR are neither read nor changed. MODE 'M' plan view (the
// sub-area of PLTSTAT), 'X' cross section, 'T' time section (the whole
// grid).
void VECTOR(std::span<const float> U, std::span<const float> V, std::span<float> UO,
            std::span<float> VO, std::span<const float> W, std::span<float> WO, int32_t NX,
            int32_t NY, float S, char MODE, int32_t& IERR);

// Draws the packed NC by NR pair with the vector scale SCALE (0 automatic).
// W is the work area behind the packed copy: when it holds NC*NR + 200
// values its last 200 are the two point lists of one symbol.
void ARROW(std::span<float> U, std::span<float> V, std::span<float> W, int32_t NC,
           int32_t NR, float SCALE);

// Draws the field with the point lists XW and YW (100 values each): the
// streamlines for vector style 2, else one arrow or barb per point, five
// passes from the strongest winds down; FSTAT receives the largest and the
// smallest speed, the speed of the mean vector and the root-mean-square
// speed. Streamlines rescale U and V in place.
void ARROWX(std::span<float> U, std::span<float> V, std::span<float> XW,
            std::span<float> YW, int32_t NC, int32_t NR, float SCALE);

// The points of one symbol at grid position (PX, PY) of the drawn area, in
// the same positions, into X and Y (the count is returned; at most their
// size). An arrow of speed R is one grid interval long, centred on the
// point, with one head line (right of the shaft in the northern
// hemisphere, left in the southern), M2 the field's largest squared speed.
// A barb's staff points to where the wind comes from; pennants, full and
// half feathers for 50, 10 and 5, the speed rounded to the nearest 5.
int32_t arrow_points(float PX, float PY, float U, float V, float R, float M2, bool SOUTH,
                     std::span<float> X, std::span<float> Y);
int32_t barb_points(float PX, float PY, float U, float V, bool SOUTH, std::span<float> X,
                    std::span<float> Y);

}  // namespace zlv
