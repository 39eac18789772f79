// Runs a macro of dumps in automatic mode and reads the dumps back, for the
// checks of fetched and derived fields against values formed outside the
// program.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/e2e/grid_dump_reader.h"
#include "tests/e2e/run_program.h"

namespace zlv::e2e {

// Runs TEXT as the macro MACROS/<NAME>.CMD on FILE and reads the dumps of
// "GRIDS.OUT" into D. The run must end with status 0 and leave COUNT dumps;
// otherwise the calling test fails, so call it in ASSERT_NO_FATAL_FAILURE.
inline void run_dumps(const Home& home, const std::string& file, const std::string& name,
                      const std::string& text, std::size_t count, std::vector<Dump>& d) {
    const RunResult r = run_macro(home, file, name, text);
    ASSERT_EQ(r.exit_code, 0) << r.stderr_text;
    d = parse_dumps(home.lines("GRIDS.OUT"));
    ASSERT_EQ(d.size(), count) << home.read("M.OUT");
}

}  // namespace zlv::e2e
