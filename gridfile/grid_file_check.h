// Checks that a grid file can be opened safely, run before the active file
// is given up: the header's sizes, every directory record of the chain and
// the presence of every record the directory points to. A file refused
// here is never handed to the directory walk, so a malformed file leaves
// the active file open and untouched.
//
// What is refused (why is a short text for the run log):
//   - version 2: grid description words out of their ranges (see
//     grid_description_refusal), in any directory record;
//   - sizes: GSZ, XS/XE/YS/YE giving no usable record length, grids wider
//     or taller than 2-byte counts hold, F below 2, F slots not fitting
//     the record, LAST below 1 or off the block chain;
//   - a file shorter than its last directory record or its last field;
//   - a later directory header that differs from record 1 (run date words
//     of version 2 excepted), an empty header slot;
//   - an empty slot followed by a field or by a further directory record,
//     a non-empty trailing slot of version 2;
//   - more directory entries than 2-byte positions hold (32767), a file
//     without fields;
//   - more than 9999 distinct codes, levels or hours, a per-hour pointer
//     table beyond 100000 entries, an inventory block beyond
//     kMaxInventoryRecords cache records.
#pragma once

#include <cstdint>
#include <span>
#include <string>

#include "gridfile/grid_format.h"

namespace zlv {

inline constexpr int32_t kMaxDistinct = 9999;          // entries of each distinct list
inline constexpr int64_t kMaxPointerTable = 100000;    // entries of one hour's table
inline constexpr int64_t kMaxInventoryRecords = 262144;  // records of one inventory block
inline constexpr int32_t kMaxGridSide = 32767;         // columns or rows of a grid

struct GridFileCheck {
    bool ok = false;
    std::string why;          // reason of a refusal
    bool table_too_big = false;  // the pointer table would exceed kMaxPointerTable
    gridfmt::Sizes sizes;
    int64_t entries = 0;      // directory positions, header entries included
    int64_t fields = 0;       // non-empty field slots
    int64_t blocks = 0;       // directory records in the chain
    int32_t nprm = 0, nlvl = 0, nfhr = 0;  // distinct codes, levels, hours
};

// The grid description words of a version-2 directory record (word k at
// index k - 1; 100 words) against the ranges of what they mean for the
// grid they describe, judged before any arithmetic on them: empty when
// usable, else the reason ("GRID DESCRIPTION WORD 2 (COLUMNS) 2147483647
// NOT IN 1..32767"). Word 100 selects a world-area grid (1 or 2) or none
// (0); otherwise word 1 is the type: 0 latitude/longitude, 1 Mercator,
// 3 Lambert conformal, 5 polar stereographic. The words the geometry and
// the projections read are judged: columns and rows 1..32767 (at least 2
// columns for Mercator), latitudes -90000..90000 millidegrees (Mercator's
// inside the poles), longitudes -360000..360000, flags and scanning mode
// 0..255, grid lengths 1..20000000 m or 1..360000 millidegrees where a
// projection divides by them (0..: where nothing does). Beyond the ranges:
// a Lambert true latitude of 0 or one too near the equator for the grid
// length (the cone's constants leave single precision), a polar grid's
// first point at the far pole. Words nothing reads are not judged.
std::string grid_description_refusal(std::span<const int32_t> kgds);

// The header alone: sizes, record length, chain and grid size rules.
GridFileCheck check_grid_header(const gridfmt::Header& h, int version);

// The whole file open on UNIT with binary access (file_bytes its size):
// the header rules, then every directory record and the extent of the
// last field.
GridFileCheck check_grid_file(int unit, int version, const gridfmt::Header& h,
                              int64_t file_bytes);

// For a file whose cached inventory is still valid: the header rules and
// that the last directory record lies inside the file.
GridFileCheck check_grid_extent(const gridfmt::Header& h, int version, int64_t file_bytes);

}  // namespace zlv
