// Opening a grid file (GRDOPN) and the directory walk with its caches
// (GRDDIR, GRDDRX1, GRDDRX2).
//
// GRDOPN chooses the file name, probes the format version, checks the
// file, decides whether the grid changes, lets the walk read the directory
// (or take the cached inventory) and insists on "ALAT" at " SFC". The walk
// keeps one slot record per file of the run in "GRIDRCTY.DAT" (unit 29),
// the grid description words in "GRIDGDS.DAT" (unit 30) and spills
// directory entries beyond the 10000th to "EXTRA.GRD" (unit 291). The grid
// file stays open on unit 4, read only.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string>

#include "common/text.h"

namespace zlv {

inline constexpr int kUnitGridFile = 4;
inline constexpr int kUnitGridProbe = 61;
inline constexpr int kUnitExtraDirectory = 291;
inline constexpr int32_t kMaxGridFiles = 35;
inline constexpr int32_t kEntriesInMemory = 10000;  // entries kept before the spill

// The display set-up an open owes, which belongs to the plotting layer
// above this one: its caller does it once GRDOPN has returned
// (set_up_open_display), then calls grid_open_display_done.
//   None         nothing was opened
//   GridChanged  the grid changed: the display area is set up again
//                (SETQCN with 999 codes); IER stays -1
//   FirstFile    the first file of the run: a new frame (PLOTS) outside
//                the menus, then the display area; IER its status
//   SameGrid     a file on the active grid: the read window (SUBSET), then
//                the map fields (MPFLTN1); IER its status
enum class OpenDisplay { None, GridChanged, FirstFile, SameGrid };

// NEWFILE true: choose and open a new file; false: open again the file of
// slot IFILE. NX, NY: the file grid size. IER: 0 opened (grid unchanged or
// first file), -1 opened and the grid changed, -99 no "ALAT" at " SFC"
// (the run ends), 9999 "EXIT" or "X" at the prompt, 999 or another
// positive value: nothing opened, a message was shown. IN_SECTION: a cross
// or time section is shown, where a file on another grid is refused
// (message 225). Returns the display set-up the caller owes.
OpenDisplay GRDOPN(bool NEWFILE, int32_t& NX, int32_t& NY, std::span<float> WORK, int32_t& IER,
                   bool in_section);

// After the caller's display set-up (which reads the map fields): the next
// field search starts at the first directory entry again, as the open left it.
void grid_open_display_done();

// The path of a grid file name: a plain name is looked up in the data
// folder (SETUP.DATDIR, "\", the name); a name that is a path of its own
// (it holds "\", "/" or ":", plat::names_a_path) is used as it stands,
// "\ZELVAROX32\" meaning the working folder. With no data folder set a
// plain name stays relative to the working folder.
std::string grid_file_path(std::string_view name);

// Number of the last message GRDOPN showed for a refusal (0 none yet).
int16_t grid_open_last_message();

// What the last GRDOPN call refused: the name it tried and why, as its
// run-log line gives it (both empty when the call refused nothing).
struct GridOpenRefusal {
    std::string name;
    std::string why;
};
const GridOpenRefusal& grid_open_refusal();

// Restores the private state of the opening, the walk and the file switch
// to that of a new run (the count of opened files, the first-call flag,
// the next free inventory record, the last switch's target), as
// reset_run_state does for the blocks.
void reset_grid_open_state();

}  // namespace zlv
