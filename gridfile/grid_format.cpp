// Decoding of the grid data file layout: version probe, directory headers
// and slots, the size rules and the field packing header.
#include "gridfile/grid_format.h"

#include <cmath>
#include <cstring>

namespace zlv::gridfmt {

float get_r4(std::span<const char> b, int64_t at) { return le::get_r4(b, static_cast<std::size_t>(at)); }

Text<4> get_a4(std::span<const char> b, int64_t at) {
    Text<4> t;
    for (std::size_t i = 0; i < 4; ++i) t.c[i] = b[static_cast<std::size_t>(at) + i];
    return t;
}

void put_i2(std::span<char> b, int64_t at, int16_t v) { le::put_i2(b, static_cast<std::size_t>(at), v); }

void put_i4(std::span<char> b, int64_t at, int32_t v) { le::put_i4(b, static_cast<std::size_t>(at), v); }

// Any bytes other than the two marks give 2, so a result of 2 does not show that the record
// belongs to a grid file; the header and size rules have to decide that.
int probe_version(std::span<const char> record1) {
    if (!in_bounds(record1, kProbeOffset, 4)) return 0;
    const Text<4> mark = get_a4(record1, kProbeOffset);
    return (mark == "ALAT" || mark == "MSG0") ? 1 : 2;
}

int32_t header_bytes(int version) { return version == 1 ? kHeaderBytesV1 : kHeaderBytesV2; }

std::optional<Header> decode_header(std::span<const char> rec, int version) {
    if (version != 1 && version != 2) return std::nullopt;
    // One check of the whole header length covers every fixed-offset read below.
    if (!in_bounds(rec, 0, header_bytes(version))) return std::nullopt;
    Header h;
    h.grid_id = get_i4(rec, 0);
    h.gsz = get_i4(rec, 4);
    h.xs = get_i2(rec, 8);
    h.xe = get_i2(rec, 10);
    h.ys = get_i2(rec, 12);
    h.ye = get_i2(rec, 14);
    if (version == 1) {
        h.f = get_i2(rec, 16);
        h.last = get_i2(rec, 18);
    } else {
        h.f = get_i4(rec, 16);
        h.last = get_i4(rec, 20);
        h.year = get_i2(rec, 24);
        h.month = get_i2(rec, 26);
        h.day = get_i2(rec, 28);
        h.hour = get_i2(rec, 30);
    }
    return h;
}

bool header_valid(const Header& h) {
    return h.gsz >= 1 && h.gsz <= kMaxGsz && h.xs < h.xe && h.ys < h.ye;
}

int64_t slot_offset(int version, int32_t k) {
    if (version == 1) return static_cast<int64_t>(k - 1) * kSlotBytesV1;
    return kSlotOffsetV2 + static_cast<int64_t>(k - 2) * kSlotBytesV2;
}

std::optional<Slot> decode_slot(std::span<const char> rec, int version, int32_t k) {
    // Place 1 would not yield a slot: in version 2 it falls at byte 422, inside the grid
    // description words.
    if ((version != 1 && version != 2) || k < 2) return std::nullopt;
    const int64_t at = slot_offset(version, k);
    const int64_t n = version == 1 ? kSlotBytesV1 : kSlotBytesV2;
    if (!in_bounds(rec, at, n)) return std::nullopt;
    Slot s;
    s.parm = get_a4(rec, at);
    s.level = get_a4(rec, at + 4);
    if (version == 1) {
        s.year = get_i2(rec, at + 8);
        s.month = get_i2(rec, at + 10);
        s.day = get_i2(rec, at + 12);
        s.run_hour = get_i2(rec, at + 14);
        s.hour = get_i2(rec, at + 16);
    } else {
        s.hour = get_i2(rec, at + 8);
    }
    return s;
}

// Version 2 with F = 10 needs 532 bytes: places 2..11, the last of them at bytes 522..531. Version
// 1 needs 200, its header counting as one of the ten slots.
int64_t directory_bytes(int version, int32_t f) {
    if (version == 1) return static_cast<int64_t>(kSlotBytesV1) * f;
    return kSlotOffsetV2 + static_cast<int64_t>(kSlotBytesV2) * f;
}

bool is_empty_code(const Text<4>& parm) {
    // The four bytes are compared as a binary number, so the text "9999" is not an empty code.
    const int32_t as_i4 = get_i4(std::span<const char>(parm.c.data(), 4), 0);
    return as_i4 == 9999 || as_i4 == 0 || parm == "    ";
}

Text<4> level_name(const Text<4>& level) { return level == "0000" ? Text<4>(" SFC") : level; }

std::optional<int32_t> gds_word(std::span<const char> rec, int32_t k) {
    if (k < 1 || k > kGdsWords) return std::nullopt;
    // Word 1 lies at byte 32 and word 100 at byte 428, ending just before the first slot.
    const int64_t at = kGdsOffsetV2 + 4 * static_cast<int64_t>(k - 1);
    if (!in_bounds(rec, at, 4)) return std::nullopt;
    return get_i4(rec, at);
}

Sizes sizes_of(int32_t nxf, int32_t nyf, int32_t gsz, int version) {
    Sizes s;
    s.points = static_cast<int64_t>(nxf) * nyf;
    s.p = s.points;
    // Only P is raised; points keeps the true count. A 30 x 40 grid is sized as 2000 points, so
    // GSZ must be 2000, not 1200, to give one record per field.
    if (version == 2 && s.p < kMinPointsV2) s.p = kMinPointsV2;
    // One record per field when GSZ equals P (|GSZ - P| <= 0.1), else GSZ records.
    s.b = (static_cast<int64_t>(gsz) == s.p) ? 1 : gsz;
    // NWORD = int(P * 0.5 + 0.51), which is ceil(P / 2) for whole P.
    s.nword = (s.p + 1) / 2;
    // GSZ may arrive here unjudged. When B is below 1 the division is skipped and recl stays 0,
    // which sizes_valid refuses.
    if (s.b >= 1) {
        // RL = int((B + 2 NWORD + 11) / B + 1.02), rounded down to even.
        const double x = static_cast<double>(s.b + 2 * s.nword + 11) / s.b + 1.02;
        // With P = 2000 and B = 10, x is 2021 / 10 + 1.02 = 203.12, so RL becomes 203 and then
        // 202.
        const double rl = std::floor(x);
        s.recl = rl > 4.0e9 ? int64_t{4000000000} : static_cast<int64_t>(rl);
        s.recl &= ~int64_t{1};
    }
    s.words = s.recl <= kMaxRecordLength ? static_cast<int32_t>(s.recl / 2) : 0;
    return s;
}

Sizes sizes_of(const Header& h, int version) {
    // Both bounds are inclusive: XS = 1 and XE = 65 make 65 columns.
    return sizes_of(int32_t{h.xe} - h.xs + 1, int32_t{h.ye} - h.ys + 1, h.gsz, version);
}

bool sizes_valid(const Sizes& s) {
    if (s.points < 1 || s.b < 1) return false;
    if (s.recl < kFieldHeaderBytes + 2 || s.recl > kMaxRecordLength) return false;
    // The codes of one field must fit in its B records.
    const int64_t words = static_cast<int64_t>(s.b) * (s.recl / 2) - (kFirstCodeWord - 1);
    // Each word holds two codes, and the first six words of the field are its header. P = 2000
    // with B = 1 gives RL 2012, hence 1006 - 6 = 1000 words, exactly enough.
    return 2 * words >= s.points;
}

// A block is one directory record followed by F - 1 fields of B records. With F = 10 and B = 3 it
// takes 28 records, so blocks start at records 1, 29 and 57.
int64_t block_record(int64_t h, int32_t f, int32_t b) {
    return 1 + h * (static_cast<int64_t>(f - 1) * b + 1);
}

int64_t field_record(int64_t h, int32_t p, int32_t f, int32_t b) {
    return h * (static_cast<int64_t>(f - 1) * b + 1) + static_cast<int64_t>(p - 2) * b + 2;
}

Place place_of(int64_t e, int32_t f, int32_t b) {
    Place pl;
    // The default Place has record 0, which no real record has since they count from 1.
    if (f < 1) return pl;
    // Subtracting 1 first keeps the last slot in its own block: with F = 10, E = 10 gives h = 0, p
    // = 10. E = 13 gives h = 1, p = 3. E = 11 gives p = 1, a header entry, for which the record
    // computed below is not a field's.
    pl.h = (e - 1) / f;
    pl.p = static_cast<int32_t>(e - pl.h * f);
    pl.record = field_record(pl.h, pl.p, f, b);
    return pl;
}

std::optional<Packing> decode_packing(std::span<const char> first_record) {
    if (!in_bounds(first_record, 0, kFieldHeaderBytes)) return std::nullopt;
    Packing k;
    k.start = get_r4(first_record, 0);
    k.v1 = get_r4(first_record, 4);
    k.v2 = get_r4(first_record, 8);
    // The order of the two stored limits selects the code base: ascending or equal means base 100,
    // descending means base 181. Equal limits give a delta of 0.
    if (k.v1 <= k.v2) {
        k.base = kBase100;
        k.steps = kSteps100;
        k.vmin = k.v1;
        k.vmax = k.v2;
    } else {
        k.base = kBase181;
        const bool marked = first_record[4] == kMarkV1 && first_record[8] == kMarkV2;
        k.steps = marked ? kSteps178 : kSteps181;
        k.vmin = k.v2;
        k.vmax = k.v1;
    }
    // Formed in extended precision, then rounded to single precision.
    k.delta = static_cast<float>(
        (static_cast<long double>(k.vmax) - static_cast<long double>(k.vmin)) / k.steps);
    return k;
}

}  // namespace zlv::gridfmt
