// Reads the pen records of a plot page file back for the tests. The page is
// a sequence of unformatted records, each framed by its 4-byte byte count
// before and after: pen records of 8 bytes (x, y, colour, pen code, 2-byte
// little-endian) and label text records of 134 bytes, which are skipped.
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
    std::size_t at = 0;
    while (at + 4 <= bytes.size()) {
        const std::size_t n = std::size_t(uint32_t(le::get_i4(b, at)));
        if (at + 8 + n > bytes.size()) break;  // a cut-off record ends the page
        if (n == 8)
            out.push_back({le::get_i2(b, at + 4), le::get_i2(b, at + 6), le::get_i2(b, at + 8),
                           le::get_i2(b, at + 10)});
        at += 8 + n;
    }
    return out;
}

}  // namespace zlv::test
