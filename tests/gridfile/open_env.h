// Set-up of the grid-file opening tests: a fresh home folder with the
// shipped messages and grid tables, the run log and the two caches open as
// the start-up leaves them, grid files written by the writer tool into
// "GRIDDATA" (the data folder), and helpers that open them through GRDOPN.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "common/blocks.h"
#include "common/blocks_grid.h"
#include "control/run_state.h"
#include "gridfile/field_read.h"
#include "gridfile/field_search.h"
#include "gridfile/grid_cache.h"
#include "gridfile/grid_open.h"
#include "gridwrite/grid_file_writer.h"
#include "platform/keyboard.h"
#include "platform/listio.h"
#include "platform/system.h"
#include "platform/units.h"
#include "support/runlog.h"
#include "tests/support/console_fixture.h"

namespace zlv::test {

namespace gw = gridwrite;

inline std::string source_file(const std::string& rel) {
    std::ifstream in(std::string(ZLV_SOURCE_DIR) + "/" + rel, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// A plain field of nx x ny values that differs by seed.
inline gw::Field open_field(const char* parm, const char* level, int16_t hour, int nx, int ny,
                            int seed) {
    gw::Field f;
    f.parm = gw::code4(parm);
    f.level = gw::code4(level);
    f.hour = hour;
    f.values.resize(std::size_t(nx) * std::size_t(ny));
    for (std::size_t k = 0; k < f.values.size(); ++k)
        f.values[k] = float(100 * seed + int(k % 97));
    return f;
}

// A file of one Lambert grid ("211E", listed in "GRIB\GRID.DAT") with
// "ALAT" at " SFC" and the given further fields.
inline gw::FileDesc open_desc(int version, int nx, int ny, std::vector<gw::Field> more = {}) {
    gw::FileDesc d;
    d.version = version;
    d.year = 2024;
    d.month = 3;
    d.day = 7;
    d.hour = 12;
    d.grid_id = gw::code4("211E");
    d.xs = 1;
    d.xe = int16_t(nx);
    d.ys = 1;
    d.ye = int16_t(ny);
    d.gds = {3, nx, ny, 12190, -133459, 8, -95000, 81271, 81271, 0, 64, 25000, 25000};
    d.fields.push_back(open_field("ALAT", " SFC", 0, nx, ny, 1));
    for (auto& f : more) d.fields.push_back(std::move(f));
    // Version 1 needs a second entry (the version marker's place is the first field's).
    if (version == 1 && d.fields.size() < 2) d.fields.push_back(open_field("ALON", " SFC", 0, nx, ny, 2));
    return d;
}

class OpenTest : public ::testing::Test {
protected:
    void SetUp() override {
        reset_run_state();
        reset_grid_open_state();
        reset_field_search();
        plat::sys_set_fast_clock(true);
        setup_screen();
        home_.write_file("DATA/MESSAGES.FTN", source_file("data/DATA/MESSAGES.FTN"));
        std::filesystem::create_directories(home_.dir() / "GRIB");
        std::filesystem::create_directories(home_.dir() / "GRIDDATA");
        home_.write_file("GRIB/GRID.DAT", source_file("data/GRIB/GRID.DAT"));
        home_.write_file("DATA/MAPTYPE.DAT", source_file("data/DATA/MAPTYPE.DAT"));
        home_.write_file("CMDS.LST", std::string(79, ' ') + "\n");
        io::open_text(kUnitRunLog, "M.OUT", io::Status::Replace);
        io::open(kUnitGridCache, {.file = "GRIDRCTY.DAT", .status = io::Status::Unknown,
                                  .access = io::Access::Direct, .form = io::Form::Unformatted,
                                  .recl = kCacheRecordBytes});
        io::open(kUnitGridGds, {.file = "GRIDGDS.DAT", .status = io::Status::Unknown,
                                .access = io::Access::Direct, .form = io::Form::Unformatted,
                                .recl = kGdsRecordBytes});
        SETUP.DATDIR = "GRIDDATA";
        DIAGSET.LAUTO = true;
        keys(std::string(200, '\r'));
        work_.assign(1200000, 0.0f);
    }
    void TearDown() override { io::close_all(); }

    static void keys(const std::string& k) { plat::kbd_use_script(k); }

    std::string data_path(const std::string& name) const {
        return (home_.dir() / "GRIDDATA" / name).string();
    }
    gw::WriteResult write(const std::string& name, const gw::FileDesc& d) const {
        gw::WriteResult r = gw::write_grid_file(data_path(name), d);
        EXPECT_TRUE(r.ok) << r.error;
        return r;
    }
    std::vector<char> bytes_of(const std::string& name) const {
        std::ifstream in(data_path(name), std::ios::binary);
        return std::vector<char>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    void put_bytes(const std::string& name, const std::vector<char>& b) const {
        std::ofstream out(data_path(name), std::ios::binary | std::ios::trunc);
        out.write(b.data(), std::streamsize(b.size()));
    }

    // Opens NAME as a new file in automatic mode (IN_SECTION: a section is
    // shown); returns the status.
    int32_t open_new(const std::string& name, bool in_section = false) {
        DIAGSET.AUTOFILE = name;
        int32_t nx = 0, ny = 0, ier = 0;
        last_display_ = GRDOPN(true, nx, ny, work_, ier, in_section);
        nx_ = nx;
        ny_ = ny;
        return ier;
    }
    // Opens file number k again (the file switch's call).
    int32_t reopen(int16_t k) {
        GRDFILE.IFILE = k;
        int32_t nx = 0, ny = 0, ier = 0;
        last_display_ = GRDOPN(false, nx, ny, work_, ier, false);
        return ier;
    }

    std::vector<std::string> log_lines() const {
        io::flush(kUnitRunLog);
        std::istringstream in(home_.read_file("M.OUT"));
        std::vector<std::string> out;
        for (std::string l; std::getline(in, l);) out.push_back(l);
        return out;
    }
    bool logged(const std::string& line) const {
        for (const auto& l : log_lines())
            if (l == line) return true;
        return false;
    }
    bool logged_prefix(const std::string& prefix) const {
        for (const auto& l : log_lines())
            if (l.rfind(prefix, 0) == 0) return true;
        return false;
    }
    // Record k of a cache file as bytes (flushed first).
    std::vector<char> cache_record(int unit, int32_t k, std::size_t len) const {
        std::vector<char> r(len, 0);
        io::read_record(unit, k, r);
        return r;
    }

    TempHome home_;
    std::vector<float> work_;
    OpenDisplay last_display_ = OpenDisplay::None;  // what the last open left to its caller
    int32_t nx_ = 0, ny_ = 0;
};

}  // namespace zlv::test
