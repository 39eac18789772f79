// Sections drawn again and sections on the global run, on the converted
// real runs: "CROS" and "TIME" go back to the section with its own levels
// (and hours) whatever lists are in force by then; a saved background that
// belongs to another file is drawn anew; a section on the global grid takes
// the short way round, across the date line too, with longitudes that run
// on smoothly and read -180 .. 180 on the axis.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "tests/e2e/bitmap_pixels.h"
#include "tests/e2e/converted_samples.h"
#include "tests/e2e/grid_dump_reader.h"
#include "tests/e2e/run_program.h"

namespace zlv::e2e {
namespace {

// The levels of the dumps of one run: LV1/LV2 of each dump's header.
std::vector<std::string> dump_levels(const Home& home) {
    std::vector<std::string> out;
    for (const Dump& d : parse_dumps(home.lines("GRIDS.OUT"))) out.push_back(d.lv1 + "-" + d.lv2);
    return out;
}

TEST(SectionRedrawReal, CrosAndTimeKeepTheSectionsOwnLevels) {
    REQUIRE_CONVERTER();
    struct Row {
        const char* why;
        bool real;           // the converted regional run, else the 5-hour synthetic file
        std::string macro;
        const char* levels;  // LV1-LV2 of every dump
    };
    const std::vector<Row> rows = {
        {"CROS after another level list", true,
         "XLVL UPPR\nXSTN INL BRO\nDUMP TEMP F24 C005\nPLAN\nXLVL STND\nHGHT 500 F24 C060\n"
         "CROS\nDUMP TEMP F24 C005\n",
         " 500- 100"},
        {"TIME after another level list", false,
         "XLVL TOP2\nTSCT 40N 100W\nDUMP HGHT C060\nPLAN\nXLVL ALL5\nHGHT 500 C060\n"
         "TIME\nDUMP HGHT C060\n",
         " 500- 300"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.why);
        Home home;
        home.write("USER/TOP2.LVL", " 2 500 300\n");
        home.write("USER/ALL5.LVL", " 51000 850 700 500 300\n");
        if (row.real) {
            ASSERT_TRUE(convert(home, by_name("ETA.GRD")));
        } else {
            ASSERT_TRUE(make_section_file(home));
        }
        const RunResult r = run_macro(home, row.real ? "ETA.GRD" : "TS.GRD", "XR",
                                      "LOOP\n" + row.macro + "ENDL\n", "", 120);
        ASSERT_EQ(r.exit_code, 0) << r.stderr_text << home.read("M.OUT");
        // Every dump (the section grid and its rows, before and after the
        // way back) holds the section's own levels.
        const std::vector<std::string> lv = dump_levels(home);
        ASSERT_GE(lv.size(), 2u) << home.read("M.OUT");
        for (const std::string& l : lv) EXPECT_EQ(l, row.levels);
        // The background was drawn with those levels: it is reused.
        EXPECT_EQ(home.read("M.OUT").find("DOES NOT FIT"), std::string::npos);
    }
}

TEST(SectionRedrawReal, BackgroundOfAnotherFileIsDrawnAgain) {
    REQUIRE_CONVERTER();
    Home home;
    for (const char* n : {"ETA.GRD", "GFS.GRD"}) ASSERT_TRUE(convert(home, by_name(n)));
    // The global run is active after the opens; the section is defined on
    // the regional run and redrawn after the switch back to the global one.
    home.write("MACROS/XF.CMD",
               "LOOP\nFIL1\nXSTN INL BRO\nPLAN\nFIL2\nCROS\nTEMP F72 C005\nSAVS XF\nENDL\n");
    const RunResult r = run_program(home, {"ETA.GRD", "GFS.GRD", "XF"}, "", 120);
    ASSERT_EQ(r.exit_code, 0) << r.stderr_text;
    const std::string log = home.read("M.OUT");
    EXPECT_NE(log.find(" CROS: THE SAVED CROSS SECTION BACKGROUND DOES NOT FIT - DRAWN AGAIN"),
              std::string::npos)
        << log;
}

// The dumped longitudes (west positive) of the points of a section on the
// global run.
std::vector<double> section_longitudes(const std::string& ends) {
    Home home;
    EXPECT_TRUE(convert(home, by_name("GFS.GRD")));
    const RunResult r =
        run_macro(home, "GFS.GRD", "XG", "LOOP\nXSCT " + ends + "\nDUMP ALON F72\nENDL\n", "", 120);
    EXPECT_EQ(r.exit_code, 0) << r.stderr_text;
    const std::vector<Dump> d = parse_dumps(home.lines("GRIDS.OUT"));
    if (d.empty() || d[0].nx < 2) return {};
    return {d[0].values.begin(), d[0].values.begin() + d[0].nx};
}

TEST(SectionRedrawReal, GlobalSectionTakesTheShortWay) {
    REQUIRE_CONVERTER();
    struct Row {
        const char* ends;
        double first, last;  // longitudes of the ends, west positive, one turn from the middle
    };
    for (const Row& row : {Row{"50N 10W 50N 10E", 10.0, -10.0},
                           Row{"50N 160E 50N 160W", -160.0, -200.0},
                           // An end on the seam column: the read window
                           // stopped one column short of the whole width.
                           Row{"45N 0E 45N 20E", 0.0, -20.0},
                           Row{"45N 20E 45N 0E", -20.0, 0.0}}) {
        SCOPED_TRACE(row.ends);
        const std::vector<double> lon = section_longitudes(row.ends);
        ASSERT_GE(lon.size(), 3u);
        EXPECT_NEAR(lon.front(), row.first, 0.1);
        EXPECT_NEAR(lon.back(), row.last, 0.1);
        // The points run from one end to the other without a jump.
        const double way = row.last < row.first ? 1.0 : -1.0;
        for (std::size_t i = 1; i < lon.size(); ++i) {
            EXPECT_GT(way * (lon[i - 1] - lon[i]), 0.0) << i;
            EXPECT_LT(way * (lon[i - 1] - lon[i]), 12.0) << i;
        }
    }
}

// Along the parallel 50N across the seam of the global run every point of
// the section reads latitude 50: the point at 0E, a hair below a grid
// column, read 40 (a row off) and drew a bump into every field there.
TEST(SectionRedrawReal, PointsAtTheSeamTakeTheirOwnRow) {
    REQUIRE_CONVERTER();
    Home home;
    ASSERT_TRUE(convert(home, by_name("GFS.GRD")));
    const RunResult r =
        run_macro(home, "GFS.GRD", "XG", "LOOP\nXSCT 50N 10W 50N 10E\nDUMP ALAT F72\nENDL\n", "", 120);
    ASSERT_EQ(r.exit_code, 0) << r.stderr_text;
    const std::vector<Dump> d = parse_dumps(home.lines("GRIDS.OUT"));
    ASSERT_FALSE(d.empty());
    ASSERT_GE(d[0].values.size(), 30u);
    for (std::size_t i = 0; i < d[0].values.size(); ++i) EXPECT_NEAR(d[0].values[i], 50.0, 0.05) << i;
}

// The latitude and longitude rows a section DUMP writes after its field
// take the seam of the global run as the field does: east of 0E they were
// missing (the map grids were interpolated without the wrap).
TEST(SectionRedrawReal, TheDumpsPositionRowsCrossTheSeam) {
    REQUIRE_CONVERTER();
    Home home;
    ASSERT_TRUE(convert(home, by_name("GFS.GRD")));
    const RunResult r = run_macro(home, "GFS.GRD", "XG",
                                  "LOOP\nXSCT 50N 10W 50N 10E\nDUMP TEMP F72 C005\nENDL\n", "", 120);
    ASSERT_EQ(r.exit_code, 0) << r.stderr_text;
    const std::vector<Dump> d = parse_dumps(home.lines("GRIDS.OUT"));
    ASSERT_EQ(d.size(), 3u);
    const std::vector<double>& lat = d[1].values;
    const std::vector<double>& lon = d[2].values;
    ASSERT_GE(lon.size(), 30u);
    ASSERT_EQ(lat.size(), lon.size());
    for (std::size_t i = 0; i < lon.size(); ++i) {
        EXPECT_NEAR(lat[i], 50.0, 0.05) << i;
        if (i > 0) {
            EXPECT_LT(lon[i], lon[i - 1]) << i;  // west positive: 10 down to -10
        }
    }
    EXPECT_NEAR(lon.front(), 10.0, 0.1);
    EXPECT_NEAR(lon.back(), -10.0, 0.1);
}

// Statements that would draw a picture its axis does not describe are
// refused with their reason in the run log and the exit status; an end off
// the grid is allowed, and the log says where the section leaves it.
TEST(SectionRedrawReal, RefusedWithTheirReasonOrLogged) {
    REQUIRE_CONVERTER();
    struct Row {
        const char* file;
        std::string macro;
        const char* line;  // a run-log line that must be there
        int exit_code;
    };
    const std::vector<Row> rows = {
        {"ETA.GRD", "XSCT 40N 900W 30N 90W\nTEMP F24 C005\n",
         " STATEMENT REFUSED: XSCT 40N 900W 30N 90W - BAD POSITION - LATITUDE, LONGITUDE OR "
         "IDENTICAL POINTS - LONGITUDE 900.00 IS NOT A POSITION",
         1},
        {"ETA.GRD", "TSCT 40N 900W\nTEMP C005\n", "LONGITUDE 900.00 IS NOT A POSITION", 1},
        {"ETA.GRD", "XSCT 40N 90W 30N 170E\nTEMP F24 C005\n",
         " ---- THE CROSS SECTION LEAVES THE GRID AT 41.9N 146.7W - THE PART BEYOND IS BLANK ----", 0},
        {"ETA.GRD", "XSCT -90 0 26 97\nTEMP F24 C005\n",
         " ---- THE CROSS SECTION ENTERS THE GRID AT 43.4N 54.7W - THE PART BEFORE IS BLANK ----", 0},
        // The regional run holds levels at hour 24 only (hour 0: the map grids).
        {"ETA.GRD", "TSTN DEN\nTEMP F24 C002\n",
         " STATEMENT REFUSED: TSTN  DEN - A TIME SECTION NEEDS AT LEAST TWO FORECAST HOURS - THE "
         "FILE HOLDS LEVELS AT HOUR 24 ONLY",
         1},
        {"SAF.GRD", "THRS DAY2\nXLVL UPPR\nTSCT 26S 28E\n",
         "THE HOUR LIST OF THRS DAY2 WAS SET BACK TO ONE HOUR BY A STATEMENT SINCE", 1},
        {"SAF.GRD", "THRS DAY2 & TSCT 26S 28E\n",
         "THRS DAY2 ON THE LINE OF A SECTION WOULD BE TAKEN ONLY AFTER THE SECTION", 1},
        {"SAF.GRD", "THRS JUNK\nTSCT 26S 28E\n",
         " STATEMENT REFUSED: THRS JUNK - THE HOUR LIST USER\\JUNK.HRS CANNOT BE READ",
         1},
        // A surface field over the hours of a run with the surface alone.
        {"SAF.GRD", "ATIM\nTSCT 26S 28E\nPWAT SFC C002\n", " TSCT LT/LN=  -26.0000000      -28.0000000    ", 0},
        // The 300 hPa run: a field at one level of a cross section makes no
        // contour.
        {"CMCPS.GRD", "XSCT 50N 100W 50N 80E\nSPED 300 F12 C005\n",
         " STATEMENT REFUSED: SPED 300 F12 C005 - ---- A SECTION NEEDS ITS FIELDS AT TWO LEVELS OR MORE - "
         "THE FIELDS WERE FOUND AT LEVEL 300 ONLY ----",
         1},
        {"CMCPS.GRD", "XSCT 50N 100W 50N 80E\nSPED 300 F12 C005\n",
         " ---- THE CROSS SECTION LEAVES THE GRID AT 81.3N 100.0W - THE PART BEYOND IS BLANK ----", 1},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.macro);
        Home home;
        ASSERT_TRUE(convert(home, by_name(row.file)));
        home.write("USER/JUNK.HRS", "xx yy zz\n");
        const RunResult r = run_macro(home, row.file, "XB", "LOOP\n" + row.macro + "ENDL\n", "", 120);
        const std::vector<std::string> log = home.lines("M.OUT");
        bool found = false;
        for (const std::string& l : log) found = found || l.find(row.line) != std::string::npos;
        EXPECT_TRUE(found) << home.read("M.OUT");
        EXPECT_EQ(r.exit_code, row.exit_code);
    }
}

// A section after a plan view carries only its own label lines: the plan
// view's statement and statistics lines (text rows 3 and 4) are gone.
TEST(SectionRedrawReal, SectionCarriesOnlyItsOwnLabels) {
    REQUIRE_CONVERTER();
    Home home;
    ASSERT_TRUE(convert(home, by_name("ETA.GRD")));
    const RunResult r = run_macro(home, "ETA.GRD", "XL",
                                  "LOOP\nHGHT 500 F24 C060\nXSTN INL BRO\nTHTA F24 C004\nSAVS XL\nENDL\n");
    ASSERT_EQ(r.exit_code, 0) << r.stderr_text;
    const std::string bmp = home.read("PRTFIL/XL.BMP");
    ASSERT_FALSE(bmp.empty());
    // Rows 1 and 2 hold the section's label lines, rows 3 and 4 stay empty
    // above the frame (which starts lower).
    EXPECT_GT(lit_pixels(bmp, 0, 600, 14, 42), 100);
    EXPECT_EQ(lit_pixels(bmp, 0, 600, 43, 70), 0);
}

// Poles, seams and corners of the sample grids, level lists with levels
// the file lacks, and a redraw after a file switch: each section draws what its axis says and the log says where it
// leaves the grid (never at a pole row of the global grid, whose poles are
// rows of it), or it is refused with its reason and a failed exit.
TEST(SectionRedrawReal, PolesSeamsCornersAndFileSwitches) {
    REQUIRE_CONVERTER();
    struct Row {
        std::vector<std::string> files;
        std::string macro;
        const char* line;     // a run-log line that must be there ("" none)
        const char* absent;   // a text that must not be in the run log
        int exit_code;
    };
    const char* blank = "THE PART BE";  // either log line of a part off the grid
    const std::vector<Row> rows = {
        {{"GFS.GRD"}, "XSCT 90N 0E 90S 0E\nTEMP F72 C005\n", "", blank, 0},
        {{"GFS.GRD"}, "XSCT 90N 0E 80N 0E\nTEMP F72 C005\n", "", blank, 0},
        {{"GFS.GRD"}, "ATIM\nTSCT 90N 0E\nTEMP C005\n",
         " STATEMENT REFUSED: TSCT 90N 0E - A TIME SECTION NEEDS AT LEAST TWO FORECAST HOURS - THE FILE "
         "HOLDS LEVELS AT HOUR 72 ONLY",
         "OUTSIDE THE GRID", 1},
        {{"ETA.GRD"}, "XSCT 14.3N 65.1W 54.5N 152.8W\nTEMP F24 C005\n", "", blank, 0},
        {{"ETA.GRD"}, "XSCT 40N 100W 40N 80E\nTEMP F24 C005\n",
         " ---- THE CROSS SECTION LEAVES THE GRID AT 57.8N 46.4W - THE PART BEYOND IS BLANK ----", "ENTERS", 0},
        {{"ETAV1.GRD"}, "XSCT 50N 170E 50N 170W\nTEMP F24 C005\n",
         " STATEMENT REFUSED: XSCT 50N 170E 50N 170W - OUTSIDE THE GRID", "NOT FOUND", 1},
        {{"CMCPS.GRD"}, "XSCT 50N 60E 50N 80E\nSPED 300 F12 C005\n",
         " STATEMENT REFUSED: XSCT 50N 60E 50N 80E - OUTSIDE THE GRID", "NOT FOUND", 1},
        {{"NGMPS.GRD"}, "XSCT 50N 100W 50N 80E\nPRES SFC F48 C005\n",
         " ---- THE CROSS SECTION LEAVES THE GRID AT 83.5N 99.9W - THE PART BEYOND IS BLANK ----", "ENTERS", 0},
        {{"SAF.GRD"}, "XSCT 60S 0E 60S 180E\nPWAT SFC F24 C002\n",
         " STATEMENT REFUSED: XSCT 60S 0E 60S 180E - OUTSIDE THE GRID", "NOT FOUND", 1},
        {{"SAF.GRD"}, "ATIM\nTSCT 0.5S 52.9E\nPWAT SFC C002\n", "", "REFUSED", 0},
        {{"SAF.GRD"}, "ATIM\nTSCT 32.7S 21.4W\nPWAT SFC C002\n", "", "REFUSED", 0},
        // After a file switch the section's own point and hours are taken
        // to the new file: off it, or at one hour of it, TIME is refused.
        {{"ETA.GRD", "SAF.GRD"}, "ATIM\nTSCT 26S 28E\nPWAT SFC C002\nPLAN\nFIL1\nTIME\nPWAT SFC C002\n",
         " STATEMENT REFUSED: TIME - OUTSIDE THE GRID", "NOT FOUND", 1},
        {{"GFS.GRD", "SAF.GRD"}, "ATIM\nTSCT 26S 28E\nPWAT SFC C002\nPLAN\nFIL1\nTIME\nTEMP C005\n",
         " STATEMENT REFUSED: TIME - A TIME SECTION NEEDS AT LEAST TWO FORECAST HOURS - THE FILE HOLDS "
         "LEVELS AT HOUR 72 ONLY",
         "NOT FOUND", 1},
        // Level lists with levels the file lacks: one lacking level is
        // named and its row filled between its neighbours; none held is a
        // refusal.
        {{"ETA.GRD"}, "XLVL ODD\nXSTN INL BRO\nTEMP F24 C005\n",
         " ---- TEMP  777  24 NOT FOUND - TRY AGAIN  ----", "REFUSED", 0},
        {{"ETA.GRD"}, "XLVL NONE\nXSTN INL BRO\nTEMP F24 C005\n",
         " STATEMENT REFUSED: TEMP F24 C005 - ---- TEMP  333  24 NOT FOUND - TRY AGAIN  ----", "DOES NOT FIT", 1},
        // A section during a time section may not switch the file.
        {{"ETA.GRD", "SAF.GRD"}, "ATIM\nTSCT 26S 28E\nPWAT SFC C002\nFIL1\nTIME\n",
         " STATEMENT REFUSED: FIL1 - NOT ALLOWED WHILE A SECTION IS DEFINED", "NOT FOUND", 1},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.files.front() + ": " + row.macro);
        Home home;
        for (const std::string& f : row.files) ASSERT_TRUE(convert(home, by_name(f)));
        home.write("USER/ODD.LVL", " 41000 777 500 300\n");
        home.write("USER/NONE.LVL", " 2 777 333\n");
        home.write("MACROS/XP.CMD", "LOOP\n" + row.macro + "ENDL\n");
        std::vector<std::string> args = row.files;
        args.push_back("XP");
        const RunResult r = run_program(home, args, "", 120);
        const std::string log = home.read("M.OUT");
        if (*row.line) {
            EXPECT_NE(log.find(row.line), std::string::npos) << log;
        }
        EXPECT_EQ(log.find(row.absent), std::string::npos) << log;
        EXPECT_EQ(r.exit_code, row.exit_code) << log;
    }
}

// The southern Africa run (precipitable water at its 25 hours) with
// temperatures at 500 and 700 hPa at hour 24 only: copies of its hour-24
// precipitable-water message whose section 4 names the temperature on a
// pressure level. A run with the surface at every hour and levels aloft at
// one hour.
bool convert_with_levels_at_one_hour(const Home& home) {
    std::ifstream in(kSamples + "/safrica.grib2", std::ios::binary);
    const std::string d((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    auto be = [](const std::string& m, std::size_t at, int bytes) {
        uint64_t v = 0;
        for (int b = 0; b < bytes; ++b) v = (v << 8) | uint8_t(m[at + std::size_t(b)]);
        return v;
    };
    std::string out = d;
    for (std::size_t i = d.find("GRIB"); i != std::string::npos && i + 16 <= d.size();) {
        const std::size_t len = std::size_t(be(d, i + 8, 8));
        if (len < 16 || i + len > d.size()) return false;
        const std::string m = d.substr(i, len);
        std::size_t p = 16;  // section 4: product (category, number), hour, level
        while (p + 5 <= m.size() && m[p + 4] != 4) p += std::size_t(be(m, p, 4));
        if (p + 28 <= m.size() && m[p + 9] == 1 && m[p + 10] == 3 && be(m, p + 18, 4) == 24) {
            for (uint32_t pa : {50000u, 70000u}) {
                std::string t = m;
                t[p + 9] = 0;    // temperature
                t[p + 10] = 0;
                t[p + 22] = 100; // isobaric surface, in Pa
                t[p + 23] = 0;
                for (int b = 0; b < 4; ++b) t[p + 24 + std::size_t(b)] = char((pa >> (24 - 8 * b)) & 0xff);
                out += t;
            }
        }
        i = d.find("GRIB", i + len);
    }
    const fs::path grib = home / "GRIB/ALOFT.GRB";
    std::ofstream(grib, std::ios::binary) << out;
    return run_quiet({std::string(ZLV_TOOLS_DIR) + "/zlvgrib2grid", "--quiet", "--version", "2", "--id",
                      "255C", grib.string(), (home / "GRIDDATA/ALOFT.GRD").string()});
}

// A time section is judged by the hours its statement's fields exist at,
// not by the hours the file holds levels at: on a run with the surface at
// every hour and levels aloft at one, a surface field draws over the
// hours and a field aloft is refused with the hour it was found at.
TEST(SectionRedrawReal, TimeSectionStatementsNeedTheirFieldsAtTwoHours) {
    REQUIRE_CONVERTER();
    struct Row {
        const char* macro;
        const char* line;    // a run-log line that must be there ("" none)
        const char* absent;  // a text that must not be in the run log
        int exit_code;
    };
    const std::vector<Row> rows = {
        {"ATIM\nTSCT 26S 28E\nPWAT SFC C002\n", "", "REFUSED", 0},
        {"ATIM\nTSCT 26S 28E\nTEMP C002\n",
         " STATEMENT REFUSED: TEMP C002 - ---- A TIME SECTION NEEDS AT LEAST TWO FORECAST HOURS - THE "
         "FIELDS WERE FOUND AT HOUR 24 ONLY ----",
         "TSCT 26S 28E -", 1},
        {"ATIM\nTSCT 26S 28E\nTEMP C002\nPWAT SFC C004\n", "TEMP C002 - ---- A TIME SECTION", "PWAT SFC C004 -", 1},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.macro);
        Home home;
        ASSERT_TRUE(convert_with_levels_at_one_hour(home));
        const RunResult r =
            run_macro(home, "ALOFT.GRD", "XH", std::string("LOOP\n") + row.macro + "ENDL\n", "", 180);
        const std::string log = home.read("M.OUT");
        ASSERT_NE(log.find(" OPENED - 255C"), std::string::npos) << log;
        if (*row.line) {
            EXPECT_NE(log.find(row.line), std::string::npos) << log;
        }
        EXPECT_EQ(log.find(row.absent), std::string::npos) << log;
        EXPECT_EQ(r.exit_code, row.exit_code);
    }
}

// After a section refused in a batch run, the statements meant for it are
// not drawn (nor saved) as plan views, but a file switch and a level list
// are carried out: the plan view after the way back is on the file
// switched to, and the next section has the list's levels.
TEST(SectionRedrawReal, AfterARefusedSectionFileSwitchesAndListsHold) {
    REQUIRE_CONVERTER();
    Home home;
    for (const char* n : {"ETA.GRD", "GFS.GRD"}) ASSERT_TRUE(convert(home, by_name(n)));
    home.write("MACROS/XS.CMD",
               "LOOP\nFIL1\nTSTN DEN\nTEMP F24 C002\nFIL2\nXLVL UPPR\nSAVS XA\nPLAN\n"
               "HGHT 500 F72 C060\nSAVS XB\nXSTN INL BRO\nDUMP TEMP F72 C005\nENDL\n");
    const RunResult r = run_program(home, {"ETA.GRD", "GFS.GRD", "XS"}, "", 180);
    EXPECT_EQ(r.exit_code, 1);
    const std::string log = home.read("M.OUT");
    EXPECT_NE(log.find(" STATEMENT REFUSED: TSTN  DEN - A TIME SECTION NEEDS AT LEAST TWO FORECAST HOURS"),
              std::string::npos) << log;
    EXPECT_NE(log.find(" STATEMENT NOT EVALUATED - NO SECTION (REFUSED ABOVE): TEMP  F24 C002"),
              std::string::npos) << log;
    EXPECT_NE(log.find(" STATEMENT NOT EVALUATED - NO SECTION (REFUSED ABOVE): SAVS   XA"),
              std::string::npos) << log;
    EXPECT_EQ(log.find("NO SECTION (REFUSED ABOVE): FIL2"), std::string::npos) << log;
    EXPECT_EQ(log.find("NOT FOUND"), std::string::npos) << log;
    EXPECT_FALSE(fs::exists(home / "PRTFIL/XA.BMP"));
    EXPECT_TRUE(fs::exists(home / "PRTFIL/XB.BMP"));
    const std::vector<std::string> lv = dump_levels(home);
    ASSERT_FALSE(lv.empty()) << log;
    for (const std::string& l : lv) EXPECT_EQ(l, " 500- 100");
    EXPECT_NE(home.read("GRIDS.OUT").find("FIL2=GFS.GRD"), std::string::npos);
}

}  // namespace
}  // namespace zlv::e2e
