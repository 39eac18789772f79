// The fuzz entry of the field reader, shared by the libFuzzer target and
// the replay test: the input is taken as a whole grid file. It is made the
// active file (its directory read into an inventory block of
// "GRIDRCTY.DAT", the file opened on unit 4), and up to eight of its fields
// are read through GETIT with a window and stride chosen from the input's
// last bytes, plus one probe and one check. Every status is acceptable;
// what must never happen is a crash, a hang or an access outside a buffer.
#pragma once

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>
#include <vector>

#include "common/blocks.h"
#include "control/run_state.h"
#include "fuzz/fuzz_home.h"
#include "gridfile/field_read.h"
#include "gridfile/field_search.h"
#include "platform/paths.h"
#include "platform/system.h"
#include "platform/units.h"
#include "tests/gridfile/grid_fixture.h"

namespace zlv::fuzz {

// A private working folder for the run (fuzz_home.h), with a message file.
inline const std::string& fuzz_dir() {
    static const FuzzHome home("zlv-fuzz-");
    static const std::string dir = [] {
        const std::string d = home.dir().string();
        std::filesystem::create_directories(d + "/DATA");
        std::string msgs(77 * 245, ' ');
        msgs.replace(77 * 97, 16, "FILE READ ERROR:");
        msgs.replace(77 * 244, 23, "UNEXPECTED END OF FILE:");
        std::ofstream(d + "/DATA/MESSAGES.FTN", std::ios::binary) << msgs;
        return d;
    }();
    plat::set_home_dir(dir);
    plat::sys_set_fast_clock(true);
    return dir;
}

inline int field_read_one(const uint8_t* data, std::size_t size) {
    constexpr std::size_t kMaxInput = 1 << 20;
    constexpr int64_t kMaxGrid = 1 << 22;  // floats of one output grid
    if (size < 44 || size > kMaxInput) return 0;
    const std::string& dir = fuzz_dir();
    reset_run_state();
    reset_field_search();
    set_fuzz_screen();

    const std::string path = dir + "/FUZZ.GRD";
    std::ofstream(path, std::ios::binary | std::ios::trunc)
        .write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    // At most 32 directory entries: the inventory block the activation
    // writes grows with hours x levels x names, and only the first eight
    // fields are read.
    const auto act = testfix::activate_grid_file(path, dir, 1, 36, 32);
    if (act.ok) {
        // Window and stride from the last four bytes.
        const uint8_t* t = data + size - 4;
        const auto& g = GRDGEO.IGRWIN;
        const int64_t nx = int64_t{g[1]} - g[0] + 1, ny = int64_t{g[3]} - g[2] + 1;
        const int32_t stride = 1 + (t[0] & 7);
        const int32_t i1 = g[0] + static_cast<int32_t>(t[1] % nx);
        const int32_t j1 = g[2] + static_cast<int32_t>(t[2] % ny);
        GRDGEO.ISTRID = stride;
        GRDGEO.IRDWIN = {i1, g[1], j1, g[3]};
        if (t[3] & 1) GRDGEO.IRDWIN = {g[0], g[1], g[2], g[3]};
        if ((t[3] & 0x30) == 0x30) GRDGEO.IRDWIN[1] += 1;  // a window outside the grid
        const int64_t nxo = (int64_t{GRDGEO.IRDWIN[1]} - GRDGEO.IRDWIN[0]) / stride + 1;
        const int64_t nyo = (int64_t{GRDGEO.IRDWIN[3]} - GRDGEO.IRDWIN[2]) / stride + 1;
        const int64_t need = nxo * nyo + GRDFILE.IRECL / 4 + 1;
        if (need > 0 && need <= kMaxGrid) {
            std::vector<float> grid(static_cast<std::size_t>(need));
            int n = 0;
            for (const auto& e : act.entries) {
                if (++n > 8) break;
                int32_t ier = 0;
                GETIT(e.parm, grid, e.level, e.hour, ier);
            }
            if (!act.entries.empty()) {
                const auto& e = act.entries.front();
                int32_t ier = 0;
                GDSCOM.IQPROB = 1;
                GETIT(e.parm, grid, e.level, e.hour, ier);
                GDSCOM.IQPROB = 0;
                CHEKIT(Word("ZZZZ"), grid, e.level, e.hour, ier);
            }
        }
    }
    io::close_all();
    return 0;
}

}  // namespace zlv::fuzz
