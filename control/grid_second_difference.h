// The second-difference test of a grid.
#pragma once

#include <cstdint>
#include <span>

namespace zlv {
void TEST2(std::span<float> a, std::span<float> b, std::span<const float> c,
           std::span<const float> d, int32_t nx, int32_t ny, std::span<const float> e);

}  // namespace zlv
