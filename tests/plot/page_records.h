// Reads the pen records of a plot page file back for the tests: 16-byte
// records whose words at bytes 4, 6, 8 and 10 hold x, y, the colour and
// the pen code (2-byte little-endian).
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "common/little_endian.h"

namespace zlv::test {

struct PenRecord {
    int16_t x, y, c, pen;
    bool operator==(const PenRecord&) const = default;
};

inline std::vector<PenRecord> pen_records(const std::string& bytes) {
    std::vector<PenRecord> out;
    const std::span<const char> b(bytes.data(), bytes.size());
    for (std::size_t at = 0; at + 16 <= bytes.size(); at += 16)
        out.push_back({le::get_i2(b, at + 4), le::get_i2(b, at + 6), le::get_i2(b, at + 8),
                       le::get_i2(b, at + 10)});
    return out;
}

}  // namespace zlv::test
