// Byte layout of the grid data files (versions 1 and 2) and of the field
// inventory block of the cache "GRIDRCTY.DAT".
//
// This header is the one place that knows where each item of a grid file
// lies: the version probe, the directory record headers, the field slots,
// the size rules (P, B, NWORD, RL), the record of a directory position and
// the field encoding (code base, steps, the exact-zero code and the split
// of a code word). Everything is little-endian; every reader here checks
// that the item lies inside the bytes it was given and reports failure
// instead of reading past them.
//
// Notation: records count from 1; bytes within a record from 0; a
// directory position E counts the non-empty slots of the directory records
// in file order, the header slot of each record included.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

#include "common/little_endian.h"
#include "common/text.h"

namespace zlv::gridfmt {

// ---- general limits ---------------------------------------------------------
inline constexpr int32_t kMaxRecordLength = 32766;  // even, fits a 2-byte length
inline constexpr int32_t kMaxGsz = 999999;          // largest valid GSZ
inline constexpr int32_t kMaxEntries = 32767;       // positions are 2-byte integers
inline constexpr int64_t kMinPointsV2 = 2000;       // version 2 sizes use P >= 2000

// ---- version probe ----------------------------------------------------------
// Bytes 40..43 of record 1: "ALAT" or "MSG0" marks version 1.
inline constexpr int32_t kProbeOffset = 40;
inline constexpr int32_t kProbeBytes = 44;        // bytes the probe needs
// 1 or 2; 0 when fewer than kProbeBytes bytes are given.
int probe_version(std::span<const char> record1);

// ---- directory records ------------------------------------------------------
inline constexpr int32_t kHeaderBytesV1 = 20;     // also the slot size of version 1
inline constexpr int32_t kSlotBytesV1 = 20;
inline constexpr int32_t kHeaderBytesV2 = 32;
inline constexpr int32_t kGdsOffsetV2 = 32;       // 100 I4 grid description words
inline constexpr int32_t kGdsWords = 100;
inline constexpr int32_t kSlotOffsetV2 = 432;     // first field slot of version 2
inline constexpr int32_t kSlotBytesV2 = 10;
// Version 1: byte offset of the run date of the first field slot (slot 2).
inline constexpr int32_t kFirstSlotDateV1 = 28;

// Header of a directory record (the same items in both versions; F and
// LAST are 2-byte in version 1, 4-byte in version 2; the run date is in
// the header of version 2 only, so it stays 0 for version 1).
struct Header {
    int32_t grid_id = 0;  // four bytes compared as a unit; byte 3 the grid letter
    int32_t gsz = 0;
    int16_t xs = 0, xe = 0, ys = 0, ye = 0;
    int32_t f = 0;        // slots per directory record, header slot included
    int32_t last = 0;     // record number of the last directory record
    int16_t year = 0, month = 0, day = 0, hour = 0;  // version 2 only
    bool operator==(const Header&) const = default;
};
// Header bytes a version needs (20 or 32).
int32_t header_bytes(int version);
// Decodes the header at the start of rec; nullopt when rec is too short or
// the version is not 1 or 2. No validity check (see header_valid).
std::optional<Header> decode_header(std::span<const char> rec, int version);
// Validity rule of the opening: GSZ in 1..kMaxGsz, XS < XE, YS < YE.
// (A GSZ of 0 or below is refused too: it would give no records per field.)
bool header_valid(const Header& h);

// One field slot: parameter code, level code ("0000" kept as read), hour.
// Version 1 slots also carry the run date (two- or four-digit year).
struct Slot {
    Text<4> parm;
    Text<4> level;
    int16_t hour = 0;
    int16_t year = 0, month = 0, day = 0, run_hour = 0;  // version 1 only
};
// The field slot at place k of a directory record (k >= 2; place 1 is the
// header). Version 1: the 20-byte slot k, places 2..F. Version 2: the
// ten-byte slot at byte 432 + 10 (k - 2), places 2..F+1, the last of them
// the trailing empty slot. nullopt when the slot does not lie inside rec.
std::optional<Slot> decode_slot(std::span<const char> rec, int version, int32_t k);
// Byte offset of place k as decode_slot counts it (k >= 2).
int64_t slot_offset(int version, int32_t k);
// Bytes a directory record of F slots needs: 20 F (version 1), 432 + 10 F
// (version 2, which reads F ten-byte slots).
int64_t directory_bytes(int version, int32_t f);
// A parameter code read as I4 equal to 9999 or 0, or four blanks.
bool is_empty_code(const Text<4>& parm);
// "0000" stands for " SFC".
Text<4> level_name(const Text<4>& level);
// Grid description word k (1-based) of a version-2 directory record.
std::optional<int32_t> gds_word(std::span<const char> rec, int32_t k);

// ---- sizes ------------------------------------------------------------------
struct Sizes {
    int64_t points = 0;   // NXF * NYF, the codes of one field
    int64_t p = 0;        // P of the size rule (version 2: at least 2000)
    int32_t b = 0;        // records per field
    int64_t nword = 0;    // code words per field
    int64_t recl = 0;     // record length RL in bytes
    int32_t words = 0;    // RL / 2
};
// Sizes of a file from its header bounds, GSZ and version. The result is
// computed in 64 bits; sizes_valid tells whether it is usable (record
// length in 12..kMaxRecordLength and the field's records hold its codes).
Sizes sizes_of(int32_t nxf, int32_t nyf, int32_t gsz, int version);
Sizes sizes_of(const Header& h, int version);
bool sizes_valid(const Sizes& s);

// First record of block H and of the field in slot p (2 <= p <= F) of it.
int64_t block_record(int64_t h, int32_t f, int32_t b);
int64_t field_record(int64_t h, int32_t p, int32_t f, int32_t b);
// The field with directory position E: block H = (E-1) div F, slot p = E - H F.
struct Place { int64_t h = 0; int32_t p = 0; int64_t record = 0; };
Place place_of(int64_t e, int32_t f, int32_t b);

// ---- field encoding ---------------------------------------------------------
inline constexpr int32_t kFieldHeaderBytes = 12;  // START, V1, V2
inline constexpr int32_t kFirstCodeWord = 7;      // 1-based word of the first codes
inline constexpr int kBase100 = 100;
inline constexpr int kSteps100 = 87;
inline constexpr int kBase181 = 181;
inline constexpr int kSteps181 = 179;
inline constexpr int kSteps178 = 178;             // with the "A"/"a" marker
inline constexpr int kZeroCode = 180;             // increment exactly 0 (base 181)
inline constexpr char kMarkV1 = 'A';              // lowest byte of the stored V1
inline constexpr char kMarkV2 = 'a';              // lowest byte of the stored V2

struct Packing {
    float start = 0, v1 = 0, v2 = 0;  // as stored
    int base = kBase100;
    int steps = kSteps100;
    float vmin = 0, vmax = 0;
    float delta = 0;                  // (VMAX - VMIN) / STEPS rounded to single
};
// START, V1, V2 and the code base and steps from the first 12 bytes of a
// field's first record; nullopt when fewer than 12 bytes are given.
std::optional<Packing> decode_packing(std::span<const char> first_record);

// The two codes of one word. The first word of a field takes its high code
// from the signed word (quotient truncated toward zero); every other code
// uses the word's absolute value.
struct CodePair { int high = 0, low = 0; };
inline CodePair split_word(int16_t w, int base, bool first_word) {
    const int a = w < 0 ? -static_cast<int>(w) : static_cast<int>(w);
    return {first_word ? static_cast<int>(w) / base : a / base, a % base};
}
// The increment of one code, formed in extended precision.
inline long double code_increment(int code, const Packing& k) {
    if (k.base == kBase181 && code == kZeroCode) return 0.0L;
    return static_cast<long double>(code) * static_cast<long double>(k.delta) +
           static_cast<long double>(k.vmin);
}
// The running sum after one more increment, rounded to single precision.
inline float add_increment(float sum, long double inc) {
    return static_cast<float>(static_cast<long double>(sum) + inc);
}

// ---- little-endian items ----------------------------------------------------
// Read at byte offset at; the caller checks the bounds (in_bounds).
inline bool in_bounds(std::span<const char> b, int64_t at, int64_t n) {
    return at >= 0 && n >= 0 && at + n <= static_cast<int64_t>(b.size());
}
inline uint8_t u8(std::span<const char> b, int64_t at) {
    return static_cast<uint8_t>(b[static_cast<std::size_t>(at)]);
}
inline int16_t get_i2(std::span<const char> b, int64_t at) {
    return le::get_i2(b, static_cast<std::size_t>(at));
}
inline int32_t get_i4(std::span<const char> b, int64_t at) {
    return le::get_i4(b, static_cast<std::size_t>(at));
}
float get_r4(std::span<const char> b, int64_t at);
Text<4> get_a4(std::span<const char> b, int64_t at);
void put_i2(std::span<char> b, int64_t at, int16_t v);
void put_i4(std::span<char> b, int64_t at, int32_t v);

// ---- inventory block of "GRIDRCTY.DAT" --------------------------------------
// Unit 29, direct access, 164-byte records. Records 1..35 are the slot
// records of the files of the run; inventory blocks start at record 36:
// hours (64 I2 per record, ascending), levels (32 A4 per record), parameter
// codes (32 A4 per record), then for each hour ceil(NLVL NPRM / 64) records
// of 64 I2 pointers, entry (l-1) NPRM + n = directory position of
// (level l, parameter n) at that hour, 0 when absent.
inline constexpr int32_t kInventoryRecordLength = 164;
inline constexpr int32_t kInventoryBytesUsed = 128;
inline constexpr int32_t kHoursPerRecord = 64;
inline constexpr int32_t kCodesPerRecord = 32;
inline constexpr int32_t kPointersPerRecord = 64;
inline constexpr int32_t kFirstInventoryRecord = 36;
inline constexpr int32_t kSlotRecords = 35;
// ceil(n / per) for n >= 0 (0 for n <= 0).
inline int64_t records_for(int64_t n, int64_t per) { return n <= 0 ? 0 : (n + per - 1) / per; }

}  // namespace zlv::gridfmt
