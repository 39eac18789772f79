// End-to-end runs of the words that set up another read window in the middle
// of a line (a thinning word, an area, the full-grid switch) on the real ETA
// run: the statements of a line run from the last to the first, so a word
// written after a statement sets up the window before the statement runs,
// and the statement's grid must be read and dumped for that window, as if the
// word had stood on a line of its own before it.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/e2e/converted_samples.h"
#include "tests/e2e/dump_run.h"

namespace zlv::e2e {
namespace {

void expect_same_dump(const Dump& a, const Dump& b) {
    ASSERT_EQ(a.nx, b.nx);
    ASSERT_EQ(a.ny, b.ny);
    ASSERT_EQ(a.values.size(), b.values.size());
    for (std::size_t k = 0; k < a.values.size(); ++k) ASSERT_EQ(a.values[k], b.values[k]) << "value " << k;
}

// 500 hPa heights of the sample run, hour 24: every value a height.
void expect_heights(const Dump& d) {
    ASSERT_EQ(d.values.size(), std::size_t(d.nx) * std::size_t(d.ny));
    for (std::size_t k = 0; k < d.values.size(); ++k) {
        ASSERT_GT(d.values[k], 4500.0) << "value " << k;
        ASSERT_LT(d.values[k], 6200.0) << "value " << k;
    }
}

TEST(ThinningReal, AWindowSetUpLaterOnTheLineIsTheOneTheStatementIsReadFor) {
    REQUIRE_CONVERTER();
    Home home;
    ASSERT_TRUE(convert(home, by_name("ETA.GRD")));
    auto dump = [&](const std::string& lines) {
        home.remove("GRIDS.OUT");
        home.remove("INITMAP.CRD");  // each run from the grid's own area
        std::vector<Dump> d;
        run_dumps(home, "ETA.GRD", "TH", "LOOP\n" + lines + "ENDL\n", 1, d);
        return d.empty() ? Dump{} : d[0];
    };
    const Dump plain = dump("DUMP HGHT 500 F24\n");
    ASSERT_NO_FATAL_FAILURE(expect_heights(plain));

    struct Case {
        const char* word;  // set-up word written after the statement
        bool other_window; // its window differs from the grid's own area's
    };
    const Case cases[] = {{"THN4", true}, {"THNA", true}, {"AREA 40 100 30", true},
                          {"FULG", true}, {"THN2", false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.word);
        const std::string w = c.word;
        const Dump after = dump("DUMP HGHT 500 F24 & " + w + "\n");
        const Dump own_line = dump(w + "\nDUMP HGHT 500 F24\n");
        ASSERT_NO_FATAL_FAILURE(expect_heights(after));
        ASSERT_NO_FATAL_FAILURE(expect_same_dump(after, own_line));
        EXPECT_EQ(after.nx * after.ny != plain.nx * plain.ny, c.other_window) << after.nx << "x" << after.ny;
        // Written before the statement the word runs after it: the dump is
        // the plain one.
        if (w.starts_with("THN")) {
            ASSERT_NO_FATAL_FAILURE(expect_same_dump(dump(w + " & DUMP HGHT 500 F24\n"), plain));
        }
    }

    // The thinned grid is every fourth point of the full grid (the grid's
    // own area is the whole grid, on the stride lattice from column and row 1).
    const Dump full = dump("DUMP HGHT 500 F24 & FULG\n");
    const Dump thin = dump("DUMP HGHT 500 F24 & THN4\n");
    ASSERT_EQ(full.nx, 93);
    ASSERT_EQ(full.ny, 65);
    ASSERT_EQ(thin.nx, 24);
    ASSERT_EQ(thin.ny, 17);
    for (int j = 0; j < thin.ny; ++j)
        for (int i = 0; i < thin.nx; ++i)
            ASSERT_EQ(thin.values[std::size_t(j * thin.nx + i)], full.values[std::size_t(4 * j * full.nx + 4 * i)])
                << "column " << i + 1 << " row " << j + 1;

    // The thinning holds on the lines after it until the area is set up again.
    const Dump held = dump("THN4\nHGHT 500 F24\nDUMP HGHT 500 F24\n");
    EXPECT_EQ(held.nx, thin.nx);
    const Dump reset = dump("THN4\nAREA 40 100 30\nDUMP HGHT 500 F24\n");
    const Dump area = dump("AREA 40 100 30\nDUMP HGHT 500 F24\n");
    ASSERT_NO_FATAL_FAILURE(expect_same_dump(reset, area));
}

}  // namespace
}  // namespace zlv::e2e
