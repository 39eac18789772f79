// A small reader of grid data files for the tools' tests, written from the
// format description on its own (not from the writer): version probe,
// header sizes, the directory walk with its entry numbering, and the field
// decoding in the reader's order of operations (increments in extended
// precision, single-precision running sums).
#pragma once

#include <array>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace gridtest {

// One decoded field. values holds the points row after row, with the column varying fastest.
struct DecodedField {
    std::string parm, level;
    int hour = 0;
    int position = 0;       // directory position E
    int first_record = 0;   // R(E)
    float start = 0, v1 = 0, v2 = 0;
    int base = 0, steps = 0;
    float delta = 0;
    std::vector<float> values;
};

// On an error the fields decoded before it stay in fields, so callers must look at error first.
struct DecodedFile {
    std::string error;  // empty when the file was read
    int version = 0;
    std::string grid_id;
    int32_t gsz = 0, f = 0, last = 0;
    int xs = 0, xe = 0, ys = 0, ye = 0;
    int year = 0, month = 0, day = 0, hour = 0;
    int32_t p = 0, b = 0, nword = 0, rl = 0;
    std::array<int32_t, 100> gds{};
    std::vector<DecodedField> fields;
};

// The rd_ helpers do no bounds check; the caller must know that the bytes exist.
inline int16_t rd_i2(const std::vector<uint8_t>& d, size_t at) {
    return static_cast<int16_t>(static_cast<uint16_t>(d[at] | (d[at + 1] << 8)));
}
inline int32_t rd_i4(const std::vector<uint8_t>& d, size_t at) {
    uint32_t u = 0;
    // Taking the highest byte first assembles a little-endian value whatever the host's byte
    // order.
    for (int k = 3; k >= 0; --k) u = (u << 8) | d[at + k];
    return static_cast<int32_t>(u);
}
inline float rd_r4(const std::vector<uint8_t>& d, size_t at) {
    uint32_t u = static_cast<uint32_t>(rd_i4(d, at));
    float f = 0;
    std::memcpy(&f, &u, 4);
    return f;
}
inline std::string rd_a4(const std::vector<uint8_t>& d, size_t at) {
    return std::string(reinterpret_cast<const char*>(d.data() + at), 4);
}

// A path that cannot be opened gives an empty vector, which decode_grid_file reports as too short.
inline std::vector<uint8_t> read_bytes(const std::string& path) {
    std::ifstream is(path, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(is), {});
}

// An empty slot is marked in its first four bytes by the integer 9999, zero or four blanks.
inline bool slot_empty(const std::vector<uint8_t>& d, size_t at) {
    int32_t v = rd_i4(d, at);
    return v == 9999 || v == 0 || rd_a4(d, at) == "    ";
}

// Decodes the field whose first record starts at byte offset `at`.
inline void decode_field(const std::vector<uint8_t>& d, const DecodedFile& h, size_t at,
                         DecodedField& f, std::string& error) {
    const int nx = h.xe - h.xs + 1, ny = h.ye - h.ys + 1;
    const int w = h.rl / 2;
    f.start = rd_r4(d, at);
    f.v1 = rd_r4(d, at + 4);
    f.v2 = rd_r4(d, at + 8);
    float vmin = 0, vmax = 0;
    // The order of V1 and V2 carries the base. Equal ends fall under base 100 with a delta of 0,
    // so every increment is V1.
    if (f.v1 <= f.v2) {
        f.base = 100; f.steps = 87; vmin = f.v1; vmax = f.v2;
    } else {
        f.base = 181; f.steps = 179; vmin = f.v2; vmax = f.v1;
        // The lowest bytes of V1 and V2 act as a marker for 178 steps.
        if (d[at + 4] == 0x41 && d[at + 8] == 0x61) f.steps = 178;
    }
    f.delta = static_cast<float>((static_cast<long double>(vmax) - vmin) / f.steps);
    size_t rec = at;
    // START, V1 and V2 fill words 1 to 6 of the first record, so the codes begin at word 7.
    int word = 7;  // word k at byte 2*(k-1) of the record
    bool high = true, first_word = true;
    int16_t cur = 0;
    // Each word holds two codes, the quotient and the remainder by the base: 1453 with base 181
    // gives 8, then 5. cur keeps the word between the two calls. On running out of data it sets
    // error and returns 0, so the caller must test error after each call.
    auto next_code = [&]() -> long {
        if (high) {
            // Further records of a field have no header; their codes start at word 1.
            if (word > w) {
                rec += static_cast<size_t>(h.rl);
                word = 1;
            }
            if (rec + 2 * static_cast<size_t>(word) > d.size()) {
                error = "field runs past the end of the file";
                return 0;
            }
            cur = rd_i2(d, rec + 2 * static_cast<size_t>(word - 1));
            ++word;
            high = false;
            // Only the field's very first code keeps its sign: -301 with base 100 gives -3, then
            // 1.
            if (first_word) {
                first_word = false;
                return cur / f.base;  // truncated toward zero
            }
            return std::labs(cur) / f.base;
        }
        high = true;
        return std::labs(cur) % f.base;
    };
    f.values.assign(static_cast<size_t>(nx) * ny, 0);
    float s = f.start, row = f.start;
    for (int j = 0; j < ny; ++j) {
        // A row's first increment applies to the first value of the row before, not to its last.
        // With START 10, delta 1, vmin 0 and three columns, codes 0 1 2 2 0 3 give 10 11 13, then
        // 12 12 15.
        if (j > 0) s = row;
        for (int i = 0; i < nx; ++i) {
            long c = next_code();
            if (!error.empty()) return;
            // In base 181, code 180 means exactly no change, which the step codes may be unable to
            // express.
            long double inc = (f.base == 181 && c == 180)
                                  ? 0.0L
                                  : static_cast<long double>(c) * f.delta + static_cast<long double>(vmin);
            // The sum is rounded to float at each point; a wider running sum would break the
            // bit-for-bit match with the writer's values.
            s = static_cast<float>(static_cast<long double>(s) + inc);
            f.values[static_cast<size_t>(j) * nx + i] = s;
            if (i == 0) row = s;
        }
    }
}

inline DecodedFile decode_grid_file(const std::vector<uint8_t>& d) {
    DecodedFile h;
    if (d.size() < 44) { h.error = "file too short"; return h; }
    std::string probe = rd_a4(d, 40);
    // Byte 40 is the parameter name of the third 20-byte place in version 1, but the third
    // description word in version 2.
    h.version = (probe == "ALAT" || probe == "MSG0") ? 1 : 2;
    h.grid_id = rd_a4(d, 0);
    h.gsz = rd_i4(d, 4);
    h.xs = rd_i2(d, 8); h.xe = rd_i2(d, 10); h.ys = rd_i2(d, 12); h.ye = rd_i2(d, 14);
    if (h.version == 1) {
        h.f = rd_i2(d, 16); h.last = rd_i2(d, 18);
    } else {
        h.f = rd_i4(d, 16); h.last = rd_i4(d, 20);
        h.year = rd_i2(d, 24); h.month = rd_i2(d, 26); h.day = rd_i2(d, 28); h.hour = rd_i2(d, 30);
    }
    if (h.gsz > 999999 || !(h.xs < h.xe) || !(h.ys < h.ye) || h.f < 2) { h.error = "bad header"; return h; }
    h.p = (h.xe - h.xs + 1) * (h.ye - h.ys + 1);
    if (h.version == 2 && h.p < 2000) h.p = 2000;
    // A gsz equal to P means one record per field; otherwise gsz is itself the number of records
    // per field.
    h.b = (std::fabs(static_cast<double>(h.gsz) - h.p) <= 0.1) ? 1 : h.gsz;
    // Rounds half of P up: 49 points need 25 words, 48 need 24.
    h.nword = static_cast<int32_t>(h.p * 0.5 + 0.51);
    // With b 1 and nword 1000 this gives 2013, cut to the even length 2012.
    int32_t rl = static_cast<int32_t>((h.b + 2.0 * h.nword + 11) / h.b + 1.02);
    h.rl = rl - rl % 2;
    const size_t rl_bytes = static_cast<size_t>(h.rl);
    if (h.version == 2) {
        if (d.size() < 432) { h.error = "short directory"; return h; }
        for (int k = 0; k < 100; ++k) h.gds[static_cast<size_t>(k)] = rd_i4(d, 32 + 4 * static_cast<size_t>(k));
    }
    int e = 0;
    // A block is one directory record plus F - 1 fields of b records. With F 4 and b 1 the
    // directories are records 1, 5 and 9.
    for (int64_t r = 1; r <= h.last; r += static_cast<int64_t>(h.b) * (h.f - 1) + 1) {
        const size_t dir = static_cast<size_t>(r - 1) * rl_bytes;
        if (dir + rl_bytes > d.size()) { h.error = "directory record past the end"; return h; }
        if (h.version == 1 && (rd_i4(d, dir) != rd_i4(d, 0) || rd_i2(d, dir + 16) != h.f ||
                               rd_i2(d, dir + 18) != h.last)) {
            h.error = "later header differs"; return h;
        }
        // Place 1 is the header itself. Version 2 has one more 10-byte slot after those of the F -
        // 1 fields.
        const int places = h.f + (h.version == 2 ? 1 : 0);
        for (int place = 1; place <= places; ++place) {
            size_t at = 0;
            if (place == 1) at = dir;
            else at = (h.version == 1) ? dir + 20 * static_cast<size_t>(place - 1)
                                       : dir + 432 + 10 * static_cast<size_t>(place - 2);
            if (slot_empty(d, at)) continue;
            // Only occupied places are numbered, and each block's header counts as one.
            ++e;
            if (place == 1) continue;
            DecodedField f;
            f.parm = rd_a4(d, at);
            f.level = rd_a4(d, at + 4);
            if (f.level == "0000") f.level = " SFC";
            if (h.version == 1) {
                f.hour = rd_i2(d, at + 16);
                // In version 1 the date comes from the first occupied field slot.
                if (h.fields.empty()) {
                    int y = rd_i2(d, at + 8);
                    // Short years are widened, 7 to 2007 and 99 to 1999; four-digit years pass
                    // unchanged.
                    if (y >= 0 && y <= 49) y += 2000;
                    else if (y >= 51 && y <= 199) y += 1900;
                    h.year = y; h.month = rd_i2(d, at + 10); h.day = rd_i2(d, at + 12); h.hour = rd_i2(d, at + 14);
                }
            } else {
                f.hour = rd_i2(d, at + 8);
            }
            f.position = e;
            // hb is the block counted from 0 and p the position in it. E 6 with F 4 and b 1 gives
            // hb 1, p 2 and first record 6.
            const int hb = (e - 1) / h.f, p = e - hb * h.f;
            f.first_record = hb * ((h.f - 1) * h.b + 1) + (p - 2) * h.b + 2;
            std::string err;
            decode_field(d, h, static_cast<size_t>(f.first_record - 1) * rl_bytes, f, err);
            if (!err.empty()) { h.error = err; return h; }
            h.fields.push_back(std::move(f));
        }
    }
    return h;
}

// Returns the first match or null. The pointer refers into f.fields, so f must outlive it
// unchanged. Codes are compared with their padding, as in " SFC".
inline const DecodedField* find_field(const DecodedFile& f, const std::string& parm,
                                      const std::string& level, int hour) {
    for (const auto& x : f.fields)
        if (x.parm == parm && x.level == level && x.hour == hour) return &x;
    return nullptr;
}

}  // namespace gridtest
