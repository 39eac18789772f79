// Latitudes and longitudes as text: degrees and minutes to numbers and back.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>

namespace zlv {
void DEG2RL(int16_t n, std::string_view text, char hemi, int32_t itype, float& value, char& ierr);
void IN2RL(std::span<char> text, int32_t nval, std::span<float> values, char& ierr);
void RL2DEG(float value, int16_t n, int32_t itype, std::span<char> text, char& hemi);

}  // namespace zlv
