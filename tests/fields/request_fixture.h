// Shared set-up of the tests that request fields from a small grid file
// written with the writer library: the run state of a fresh start, the run
// log in the test's home, and the file description of a version-2 grid
// (NCEP grid 211's identifier, the Lambert conformal description word)
// that each test fills with its own fields.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <utility>
#include <vector>

#include "common/blocks.h"
#include "control/run_state.h"
#include "fields/field_request.h"
#include "gridfile/field_search.h"
#include "gridwrite/grid_file_writer.h"
#include "platform/system.h"
#include "platform/units.h"
#include "support/runlog.h"
#include "tests/support/console_fixture.h"

namespace zlv::test {

// A fresh run with the screen set up and the run log "M.OUT" in HOME.
inline void start_request_run(const TempHome& home) {
    reset_run_state();
    reset_field_search();
    reset_field_request();
    plat::sys_set_fast_clock(true);
    (void)GlyphReader::get();
    setup_screen();
    ASSERT_EQ(io::open_text(kUnitRunLog, (home.dir() / "M.OUT").string(), io::Status::Replace),
              io::kOk);
    DIAGSET.ISTBOK = 1;
}

// A version-2 file of NX by NY points with no fields yet.
inline gridwrite::FileDesc small_grid_file(int32_t nx, int32_t ny) {
    gridwrite::FileDesc d;
    d.version = 2;
    d.grid_id = gridwrite::code4("211E");
    d.xs = 1;
    d.xe = int16_t(nx);
    d.ys = 1;
    d.ye = int16_t(ny);
    d.gds[0] = 3;
    d.gds[1] = nx;
    d.gds[2] = ny;
    return d;
}

// One field of the file.
inline gridwrite::Field file_field(const char* parm, const char* level, int16_t hour,
                                   std::vector<float> values) {
    gridwrite::Field f;
    f.parm = gridwrite::code4(parm);
    f.level = gridwrite::code4(level);
    f.hour = hour;
    f.values = std::move(values);
    return f;
}

}  // namespace zlv::test
