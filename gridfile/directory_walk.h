// The directory walk of a grid file and its caches.
#pragma once

#include <array>
#include <cstdint>
#include <span>

#include "common/text.h"

namespace zlv {

// The walk of a file's directory for its version. IER: 0 walked or taken
// from the cache, -1 the same but the working geometry changed, 999 the
// file cannot be opened or its directory is inconsistent (or its grid is
// not listed, version 1), 2 the grid letter is not listed, 3
// "GRIB\GRID.DAT" cannot be opened and 4 a grid description word is out of
// its range (version 2).
void GRDDIR(const Text<60>& NAME, int32_t& NX, int32_t& NY, std::span<float> WORK,
            int16_t VERSION, int32_t& IER);

// The walks themselves. IDATE: the run-date words of the file walked;
// INVBAS: its inventory base; NEXTRC: the next free inventory record of
// "GRIDRCTY.DAT" (advanced past a block written). The work arrays live in
// the walk (entries, distinct lists, slots of one record, one pointer
// table), not in WORK.
void GRDDRX1(const Text<60>& NAME, int32_t& NX, int32_t& NY, std::span<float> WORK,
             std::array<int16_t, 4>& IDATE, int32_t& INVBAS, int32_t& NEXTRC, int32_t& IER);
void GRDDRX2(const Text<60>& NAME, int32_t& NX, int32_t& NY, std::span<float> WORK,
             std::array<int16_t, 4>& IDATE, int32_t& INVBAS, int32_t& NEXTRC, int32_t& IER);

// Counters of the walks of this run, for tests and the benchmark.
struct GridWalkStats {
    int32_t walks = 0;            // directories read
    int32_t cache_hits = 0;       // opens that took the cached inventory
    int64_t directory_records = 0;  // directory records read by the walks
    int64_t spilled_entries = 0;  // entries written to "EXTRA.GRD"
};
const GridWalkStats& grid_walk_stats();

}  // namespace zlv
