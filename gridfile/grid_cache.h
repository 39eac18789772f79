// The grid-file caches kept open for the run:
//   "GRIDRCTY.DAT" (unit 29, 164-byte direct records): records 1..35 hold
//   one slot record per file opened in the run (record number = file
//   number), records from 36 on the inventory blocks of the walks;
//   "GRIDGDS.DAT" (unit 30, 400-byte direct records): record k holds the
//   100 grid description words of the file in slot k.
// This file holds the byte layout of a slot record and the record-level
// reads and writes; the walk (directory_walk.cpp) decides what goes in.
#pragma once

#include <array>
#include <cstdint>
#include <span>

#include "common/text.h"
#include "gridfile/grid_format.h"

namespace zlv {

inline constexpr int kUnitGridCache = 29;   // "GRIDRCTY.DAT"
inline constexpr int kUnitGridGds = 30;     // "GRIDGDS.DAT"
inline constexpr int kCacheRecordBytes = 164;
inline constexpr int kGdsRecordBytes = 400;
inline constexpr int kCacheSlots = 35;      // slot records 1..35
// The inventory block layout (first record 36, 64 hours, 32 codes or 64
// pointers per record) is in gridfile/grid_format.h.

// One slot record (RCTYSLOT), member order = byte order.
struct RctySlot {
    Text<60> name = Text<60>::blanks();  // 0-59   file name as given to the open
    int32_t f = 0;                       // 60-63  slots per directory record
    int32_t inventory = 0;               // 64-67  first record of the inventory block
    int32_t grid_id = 0;                 // 68-71
    std::array<int16_t, 4> date{};       // 72-79  year (four digits), month, day, hour
    int32_t gsz = 0;                     // 80-83
    int16_t xs = 0, xe = 0, ys = 0, ye = 0;  // 84-91
    int32_t last = 0;                    // 92-95  record of the last directory record
    int16_t recl = 0;                    // 96-97  record length of the grid file
    int16_t b = 0;                       // 98-99  records per field
    int16_t reserved = 0;                // 100-101
    Text<4> proj;                        // 102-105 (zero bytes in a blank slot)
    float orienw = 0, poleiw = 0, polejw = 0, xmeshw = 0, trultw = 0;  // 106-125
    float alat1 = 0, alon1 = 0;          // 126-133
    int16_t nxw = 0, nyw = 0;            // 134-137
    int32_t nprm = 0, nlvl = 0, nfhr = 0;  // 138-149
    int32_t ltlnok = 0;                  // 150-153

    // A slot counts as holding a cached inventory when the low 2 bytes of F
    // are at least 3.
    bool valid() const { return int16_t(uint32_t(f) & 0xFFFFu) >= 3; }
};

using CacheRecord = std::array<char, kCacheRecordBytes>;

CacheRecord encode_slot_record(const RctySlot& s);
RctySlot decode_slot_record(std::span<const char, kCacheRecordBytes> rec);

// Slot k (1..35). A record that cannot be read (beyond the end of a new
// cache) reads as a blank slot. Returns the i/o status of the write.
RctySlot read_cache_slot(int k);
int write_cache_slot(int k, const RctySlot& s);
// The first 45 characters of slot k's name (the listings and the
// duplicate check use only these).
Text<45> read_cache_slot_name45(int k);

int read_cache_gds(int k, std::array<int32_t, 100>& kgds);
int write_cache_gds(int k, const std::array<int32_t, 100>& kgds);

// Inventory records: rec is the cache record number (>= 36).
int write_cache_i2_record(int32_t rec, std::span<const int16_t> values);   // up to 64
int write_cache_code_record(int32_t rec, std::span<const Text<4>> codes);  // up to 32

// Records an inventory block of NFHR hours, NLVL levels and NPRM names
// takes: the three lists, then one pointer table per hour.
int64_t inventory_block_records(int64_t nfhr, int64_t nlvl, int64_t nprm);

}  // namespace zlv
