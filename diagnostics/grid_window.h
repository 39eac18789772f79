// The grid and window helpers the grid operators, the kinematics and the
// wind operators share. Notation: column i fastest, 1-based windows I1..I2,
// J1..J2 as the routines take them, 0-based half-open inside.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <string_view>

#include "common/grid_stack.h"

namespace zlv::grid_window {

// Number of values of one grid; 0 for dimensions that describe no grid.
inline std::size_t grid_size(int32_t nx, int32_t ny) {
    if (nx <= 0 || ny <= 0) return 0;
    return std::size_t(nx) * std::size_t(ny);
}

// A window clipped to the grid, 0-based and half-open.
struct Window {
    std::size_t i0 = 0, i1 = 0, j0 = 0, j1 = 0, nx = 0;
    bool empty() const { return i0 >= i1 || j0 >= j1; }
};

inline Window clip(int32_t nx, int32_t ny, int32_t i1, int32_t i2, int32_t j1, int32_t j2) {
    Window w;
    if (nx <= 0 || ny <= 0) return w;
    w.nx = std::size_t(nx);
    w.i0 = std::size_t(std::max<int32_t>(i1, 1) - 1);
    w.i1 = std::size_t(std::clamp<int32_t>(i2, 0, nx));
    w.j0 = std::size_t(std::max<int32_t>(j1, 1) - 1);
    w.j1 = std::size_t(std::clamp<int32_t>(j2, 0, ny));
    return w;
}

// True when every listed grid holds at least n values (n > 0).
inline bool long_enough(std::size_t n, std::initializer_list<std::size_t> sizes) {
    if (n == 0) return false;
    for (std::size_t s : sizes)
        if (s < n) return false;
    return true;
}

// Names stack slot K (1-based) in NAMES; slots beyond the labels stay unnamed.
inline void name_slot(StackNames names, int32_t k, std::string_view name) {
    if (k >= 1 && k <= kStackLabels) names[std::size_t(k - 1)] = name;
}

}  // namespace zlv::grid_window
