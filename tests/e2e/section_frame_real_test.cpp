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
#include "tests/e2e/grid_dump_reader.h"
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

// The frame lies below the label rows in use: with one statement's two
// lines the section starts higher than below six (it was pressed down by
// the room for six); with four statements' eight lines the section is drawn
// again lower, and its top rows stay clear of the labels.
TEST(SectionFrameReal, TheFrameStartsBelowTheLabelRowsInUse) {
    REQUIRE_CONVERTER();
    struct Row {
        const char* why;
        const char* file;
        std::string statements;
        int lines;            // label lines of the statements
        bool higher;          // the section reaches above the room of six label lines
    };
    const std::vector<Row> rows = {
        {"GFS all levels, one statement", "GFS.GRD", "HGHT 500 F72\nXSTN SNP CYYT & ALVL\nTEMP F72 C005\n", 2, true},
        {"SAF time section, one statement", "SAF.GRD", "ATIM\nTSCT 26S 28E\nPWAT SFC C002\n", 2, true},
        {"GFS all levels, four statements", "GFS.GRD",
         "HGHT 500 F72\nXSTN SNP CYYT & ALVL\nDUMP TEMP F72 C005\nBARB WIND F72\nHGHT F72 C100\nRELH F72 C020\n", 8,
         false},
        {"ETA isentropic, five statements", "ETA.GRD",
         "XSTI INL BRO\nPRES F24\nBARB WIND F24\nTEMP F24 C005\nRELH F24 C020\nHGHT F24 C100\n", 10, false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.why);
        Home home;
        ASSERT_TRUE(convert(home, by_name(row.file)));
        const RunResult r =
            run_macro(home, row.file, "XF", "LOOP\n" + row.statements + "SAVS XF\nENDL\n", "", 180);
        ASSERT_EQ(r.exit_code, 0) << home.read("M.OUT");
        const std::string bmp = home.read("PRTFIL/XF.BMP");
        ASSERT_GT(bmp.size(), 54u);
        const int label_rows = (1 + row.lines) * 14;
        // The last label line is there; right of the lines' text nothing of
        // the section lies on their rows.
        EXPECT_GT(lit_pixels(bmp, 0, 400, label_rows - 14, label_rows), 40);
        EXPECT_EQ(lit_pixels(bmp, kRightOfLabelText, 1024, 0, label_rows), 0);
        if (row.higher) {
            EXPECT_GT(lit_pixels(bmp, kRightOfLabelText, 1024, label_rows, kTextRowsOfSixLabelLines), 0);
        }
        const std::string log = home.read("M.OUT");
        if (row.lines > 2) {
            EXPECT_NE(log.find(" ---- THE SECTION IS DRAWN AGAIN BELOW ITS " + std::to_string(row.lines) +
                               " LABEL LINES ----"),
                      std::string::npos);
            // A dump is written once, when its statement first ran (the
            // section grid and the positions of its columns).
            if (row.statements.find("DUMP") != std::string::npos) {
                EXPECT_EQ(parse_dumps(home.lines("GRIDS.OUT")).size(), 3u);
            }
        } else {
            EXPECT_EQ(log.find("DRAWN AGAIN"), std::string::npos);
        }
    }
}

}  // namespace
}  // namespace zlv::e2e
