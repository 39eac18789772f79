// Little-endian numbers inside byte records, as every file layout of the
// system stores them. Offsets are 0-based byte positions; the caller
// keeps them inside the record.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <span>

namespace zlv::le {

inline int16_t get_i2(std::span<const char> b, std::size_t at) {
    return static_cast<int16_t>(static_cast<uint16_t>(static_cast<uint8_t>(b[at]) |
                                                      (static_cast<uint8_t>(b[at + 1]) << 8)));
}
inline int32_t get_i4(std::span<const char> b, std::size_t at) {
    uint32_t u = 0;
    for (std::size_t k = 0; k < 4; ++k) u |= uint32_t(static_cast<uint8_t>(b[at + k])) << (8 * k);
    return static_cast<int32_t>(u);
}
inline float get_r4(std::span<const char> b, std::size_t at) {
    const auto u = static_cast<uint32_t>(get_i4(b, at));
    float v = 0;
    std::memcpy(&v, &u, 4);
    return v;
}
inline void put_i2(std::span<char> b, std::size_t at, int16_t v) {
    const auto u = static_cast<uint16_t>(v);
    b[at] = static_cast<char>(u & 0xFF);
    b[at + 1] = static_cast<char>(u >> 8);
}
inline void put_i4(std::span<char> b, std::size_t at, int32_t v) {
    const auto u = static_cast<uint32_t>(v);
    for (std::size_t k = 0; k < 4; ++k) b[at + k] = static_cast<char>((u >> (8 * k)) & 0xFF);
}
inline void put_r4(std::span<char> b, std::size_t at, float v) {
    uint32_t u = 0;
    std::memcpy(&u, &v, 4);
    put_i4(b, at, static_cast<int32_t>(u));
}

}  // namespace zlv::le
