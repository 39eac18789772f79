// Packing of one field into the grid file's code words.
//
// The reader rebuilds the values as running sums along each row: value(i, j)
// = value(i-1, j) + increment, column 1 running down the rows from START.
// An increment is code * DELTA + VMIN, with DELTA = (VMAX - VMIN) / STEPS,
// formed in extended precision and added to a single-precision sum. Two
// codes share one 16-bit word, w = high * BASE + low.
//
// The packer simulates that decoding while it chooses the codes, so every
// value's error stays within half a step (no drift along a row).
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace zlv::gridwrite {

enum class Base { Auto, B100, B181 };

struct PackOptions {
    Base base = Base::Auto;            // Auto: BASE 181 (179 steps, exact-zero code)
    bool steps178 = false;             // BASE 181: mark V1/V2 so 178 steps are used
    bool zero_code = true;             // BASE 181: use code 180 where it is better
    std::optional<int> first_code;     // force the first point's code (may be < 0)
    std::optional<float> vmin, vmax;   // force the increment range
    std::optional<float> start;        // force START (needs first_code unset)
};

// Values at or above this (or NaN) are missing on input.
inline constexpr float kMissingInput = 1.0e25F;

struct PackResult {
    bool ok = false;
    const char* error = "";
    float start = 0, v1 = 0, v2 = 0;   // as stored
    int base = 100, steps = 87;
    float vmin = 0, vmax = 0, delta = 0;
    int filled_missing = 0;            // missing points replaced by neighbours
    bool all_missing = false;          // the field decodes to START everywhere
    double max_error = 0;              // largest |decoded - input| (valid points)
    int zero_codes = 0;                // number of code-180 increments
    std::vector<int> codes;            // one per point
    std::vector<int16_t> words;        // ceil(points / 2) words
    std::vector<float> decoded;        // the values a reader rebuilds
};

// Packs nx * ny values (x fastest, rows from the south).
PackResult pack_field(std::span<const float> values, int nx, int ny,
                      const PackOptions& opt);

// The reader's increment of one code (extended precision, BASE 181 code 180
// meaning exactly 0).
long double code_increment(int code, int base, float delta, float vmin);

}  // namespace zlv::gridwrite
