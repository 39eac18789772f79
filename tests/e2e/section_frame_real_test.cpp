// The frame of a tall section on the converted real runs starts below the
// text rows of its label lines: row 0 and the six label lines of three
// statements. Before, the top levels of the global run's all-level section
// (50, 30, 20 hPa) and the 400 K row of the isentropic section lay under
// the labels.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/e2e/bitmap_pixels.h"
#include "tests/e2e/converted_samples.h"
#include "tests/e2e/run_program.h"

namespace zlv::e2e {
namespace {

constexpr int kTextRowsOfSixLabelLines = 7 * 14;  // row 0 and six label lines, 14 pixels each
constexpr int kRightOfLabelText = 600;            // the label lines' text ends before this column

// The topmost window row that a level line crosses: more than half of the
// pixels between columns 200 and 900 lit (a label line lights far fewer).
// The top level itself has no line (its contour lies at the edge).
int top_frame_row(const std::string& bmp) {
    for (int y = 0; y < 768; ++y) {
        int lit = 0;
        for (int x = 200; x < 900; ++x) lit += pixel(bmp, x, y) != 0;
        if (lit > 350) return y;
    }
    return -1;
}

TEST(SectionFrameReal, TallSectionsStartBelowTheirLabelLines) {
    REQUIRE_CONVERTER();
    struct Row {
        const char* why;
        const char* file;
        std::string statements;  // the section and three statements (six label lines)
    };
    const std::vector<Row> rows = {
        {"GFS all levels, SNP to CYYT", "GFS.GRD",
         "HGHT 500 F72\nXSTN SNP CYYT & ALVL\nTEMP F72 C005\nBARB WIND F72\nHGHT F72 C100\n"},
        {"ETA isentropic, INL to BRO", "ETA.GRD",
         "XSTI INL BRO\nPRES F24\nBARB WIND F24\nTEMP F24 C005\n"},
        {"SAF time section, 26S 28E", "SAF.GRD",
         "ATIM\nTSCT 26S 28E\nPWAT SFC C002\nPWAT SFC C004\nPWAT SFC C008\n"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.why);
        Home home;
        ASSERT_TRUE(convert(home, by_name(row.file)));
        const RunResult r =
            run_macro(home, row.file, "XF", "LOOP\n" + row.statements + "SAVS XF\nENDL\n", "", 180);
        ASSERT_EQ(r.exit_code, 0) << r.stderr_text << home.read("M.OUT");
        const std::string bmp = home.read("PRTFIL/XF.BMP");
        ASSERT_GT(bmp.size(), 54u);
        // The six label lines are there; right of their text nothing of
        // the section (contours, labels, barbs of the top level) is drawn on
        // their rows, and the first level line lies below them.
        EXPECT_GT(lit_pixels(bmp, 0, 400, 5 * 14, 6 * 14), 40);
        EXPECT_EQ(lit_pixels(bmp, kRightOfLabelText, 1024, 0, kTextRowsOfSixLabelLines), 0);
        EXPECT_GE(top_frame_row(bmp), kTextRowsOfSixLabelLines);
    }
}

}  // namespace
}  // namespace zlv::e2e
