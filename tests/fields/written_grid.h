// The last step of the set-up of the tests that request fields: the file
// description written as a grid file in the test's home and opened as the
// active file at forecast hour 12, its level and time lists saved.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "common/blocks.h"
#include "common/blocks_grid.h"
#include "gridfile/level_hour_lists.h"
#include "gridwrite/grid_file_writer.h"
#include "tests/gridfile/grid_fixture.h"
#include "tests/support/console_fixture.h"

namespace zlv::test {

// Writes D as NAME in HOME and makes it the active grid file of NX by NY
// points at hour 12 (SAVLVTM run on it). Call it inside
// ASSERT_NO_FATAL_FAILURE: a failed step ends the set-up.
inline void open_written_grid(const TempHome& home, const char* name,
                              const gridwrite::FileDesc& d, int32_t nx, int32_t ny) {
    const std::string path = (home.dir() / name).string();
    const gridwrite::WriteResult r = gridwrite::write_grid_file(path, d);
    ASSERT_TRUE(r.ok) << r.error;
    ASSERT_TRUE(testfix::activate_grid_file(path, home.dir().string()).ok);
    GRDFILE.NX = nx;
    GRDFILE.NY = ny;
    FLDSPEC.IFHR = 12;
    char ierr = ' ';
    SAVLVTM(ierr);
    ASSERT_EQ(ierr, '0');
}

}  // namespace zlv::test
