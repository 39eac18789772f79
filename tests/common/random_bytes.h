// Bytes of a fixed seed (the same every run) that are no text and no map:
// the damage of a data file overwritten by random data.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace zlv::test {

inline std::string random_bytes(std::size_t n, uint32_t seed = 2463534242u) {
    std::string b(n, '\0');
    uint32_t x = seed;  // xorshift32
    for (char& c : b) {
        x ^= x << 13;
        x ^= x >> 17;
        x ^= x << 5;
        c = char(x & 0xFFu);
    }
    return b;
}

}  // namespace zlv::test
