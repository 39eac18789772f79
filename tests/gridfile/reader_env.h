// Common set-up of the field reader tests: a fresh home folder with a run
// log, clean blocks, and helpers that write grid files with the writer
// tool and make them the active file.
#pragma once

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <sstream>
#include <string>
#include <vector>

#include "control/run_state.h"
#include "grid_fixture.h"
#include "gridfile/field_read.h"
#include "gridfile/field_search.h"
#include "gridwrite/grid_file_writer.h"
#include "platform/system.h"
#include "support/runlog.h"
#include "tests/support/console_fixture.h"

namespace zlv::rdtest {

using test::TempHome;
using test::setup_screen;
namespace gw = gridwrite;

class ReaderTest : public ::testing::Test {
public:
    void SetUp() override {
        reset_run_state();
        reset_field_search();
        reset_field_read_stats();
        plat::sys_set_fast_clock(true);
        setup_screen();
        home_.write_messages({{98, "FILE READ ERROR:"}, {245, "UNEXPECTED END OF FILE:"}});
        io::open_text(kUnitRunLog, (home_.dir() / "M.OUT").string(), io::Status::Replace);
    }
    void TearDown() override { io::close_all(); }

    std::string path(const std::string& name) const { return (home_.dir() / name).string(); }

    // Writes DESC as NAME and makes it the active file.
    testfix::Activated open_file(const gw::FileDesc& desc, const std::string& name = "G.GRD",
                                 int16_t ifile = 1, int32_t invb = 36) {
        result_ = gw::write_grid_file(path(name), desc);
        EXPECT_TRUE(result_.ok) << result_.error;
        auto a = testfix::activate_grid_file(path(name), home_.dir().string(), ifile, invb);
        EXPECT_TRUE(a.ok);
        return a;
    }

    // Lines of the run log written so far (the file stays open).
    std::vector<std::string> log_lines() const {
        io::flush(kUnitRunLog);
        std::istringstream in(home_.read_file("M.OUT"));
        std::vector<std::string> out;
        for (std::string l; std::getline(in, l);) out.push_back(l);
        return out;
    }
    // Empties the run log.
    void clear_log() const {
        io::close(kUnitRunLog);
        io::open_text(kUnitRunLog, (home_.dir() / "M.OUT").string(), io::Status::Replace);
    }

    TempHome home_;
    gw::WriteResult result_;
};

// A smooth field of nx x ny values, different for each seed.
inline std::vector<float> smooth(int nx, int ny, int seed) {
    std::vector<float> v(static_cast<std::size_t>(nx) * ny);
    for (int j = 0; j < ny; ++j)
        for (int i = 0; i < nx; ++i)
            v[static_cast<std::size_t>(j) * nx + i] = static_cast<float>(
                500.0 + 7.0 * seed + 40.0 * std::sin(0.31 * i + seed) * std::cos(0.17 * j) - 0.5 * j);
    return v;
}

inline gw::Field field(const char* parm, const char* level, int16_t hour, int nx, int ny, int seed,
                       gw::PackOptions pack = {}) {
    gw::Field f;
    f.parm = gw::code4(parm);
    f.level = gw::code4(level);
    f.hour = hour;
    f.values = smooth(nx, ny, seed);
    f.pack = pack;
    return f;
}

// A file of one grid with the given fields (ALAT at " SFC" first).
inline gw::FileDesc file_desc(int version, int nx, int ny, std::vector<gw::Field> fields,
                              int records_per_field = 1) {
    gw::FileDesc d;
    d.version = version;
    d.grid_id = gw::code4("211E");
    d.xs = 1;
    d.xe = static_cast<int16_t>(nx);
    d.ys = 1;
    d.ye = static_cast<int16_t>(ny);
    d.gds[0] = 3;
    d.gds[1] = nx;
    d.gds[2] = ny;
    d.records_per_field = records_per_field;
    d.fields.push_back(field("ALAT", " SFC", 0, nx, ny, 99));
    for (auto& f : fields) d.fields.push_back(std::move(f));
    return d;
}

inline bool same_bits(float a, float b) { return std::memcmp(&a, &b, sizeof a) == 0; }

}  // namespace zlv::rdtest
