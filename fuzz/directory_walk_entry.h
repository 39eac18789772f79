// The fuzz entry of the grid-file opening and the directory walk: the
// input bytes are a grid file. It is opened as a new file in automatic
// mode (version probe, checks, walk, caches, the "ALAT" check) and, when
// that worked, opened again from the cache. Used by the libFuzzer target
// (fuzz_directory_walk.cpp) and by the corpus replay test.
//
// The first call makes a private home folder (fuzz_home.h) with a blank
// message file and small grid tables; every call starts from a clean run
// state with empty caches.
#pragma once

#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "common/blocks.h"
#include "common/blocks_grid.h"
#include "control/run_state.h"
#include "fuzz/fuzz_home.h"
#include "gridfile/field_read.h"
#include "gridfile/field_search.h"
#include "gridfile/grid_cache.h"
#include "gridfile/grid_open.h"
#include "platform/keyboard.h"
#include "platform/paths.h"
#include "platform/system.h"
#include "platform/units.h"
#include "platform/window.h"

namespace zlv::fuzz {

inline const std::filesystem::path& directory_walk_home() {
    static const FuzzHome home("zlv-fuzz-walk-");
    static const bool ready = [] {
        namespace fs = std::filesystem;
        const fs::path& dir = home.dir();
        for (const char* sub : {"DATA", "GRIB", "GRIDDATA", "USER"}) fs::create_directories(dir / sub);
        write_blank_messages(dir);
        std::ofstream(dir / "GRIB" / "GRID.DAT") << "211 E\n  6 N\n  3 A\n  2 G\n";
        std::ofstream(dir / "DATA" / "MAPTYPE.DAT")
            << "GL25     0.0000    1.0000    1.0000    2.5000  -90.0000  144   73 LTLN\n";
        plat::window_reset();
        return true;
    }();
    (void)ready;
    return home.dir();
}

// Opens DATA as a grid file; returns 0 (the libFuzzer convention).
inline int directory_walk_one(const uint8_t* data, std::size_t size) {
    static std::vector<float> work(1200000, 0.0f);
    const auto& home = directory_walk_home();
    io::close_all();
    plat::set_home_dir(home);
    plat::sys_set_fast_clock(true);
    reset_run_state();
    reset_grid_open_state();
    reset_field_search();
    {
        std::ofstream out(home / "GRIDDATA" / "FUZZ.GRD", std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(data), std::streamsize(size));
    }
    set_fuzz_screen();
    io::open(kUnitGridCache, {.file = "GRIDRCTY.DAT", .status = io::Status::Replace,
                              .access = io::Access::Direct, .form = io::Form::Unformatted,
                              .recl = kCacheRecordBytes});
    io::open(kUnitGridGds, {.file = "GRIDGDS.DAT", .status = io::Status::Replace,
                            .access = io::Access::Direct, .form = io::Form::Unformatted,
                            .recl = kGdsRecordBytes});
    SETUP.DATDIR = "GRIDDATA";
    DIAGSET.LAUTO = true;
    DIAGSET.AUTOFILE = "FUZZ.GRD";
    plat::kbd_use_script(std::string(64, '\r'));
    try {
        int32_t nx = 0, ny = 0, ier = 0;
        GRDOPN(true, nx, ny, work, ier, false);
        if (ier == 0 || ier == -1) {
            GRDFILE.IFILE = 1;
            GRDOPN(false, nx, ny, work, ier, false);
            int32_t st = 0;
            CHEKIT(Word("ALAT"), work, Word(" SFC"), 0, st);
        }
    } catch (const plat::KeySourceEnded&) {
        // More key waits than scripted keys: the run would end here.
    }
    io::close_all();
    return 0;
}

}  // namespace zlv::fuzz
