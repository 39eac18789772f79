// Sections drawn again and sections on the global run, on the converted
// real runs: "CROS" and "TIME" go back to the section with its own levels
// (and hours) whatever lists are in force by then; a saved background that
// belongs to another file is drawn anew; a section on the global grid takes
// the short way round, across the date line too, with longitudes that run
// on smoothly and read -180 .. 180 on the axis.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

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
        std::string macro;
    };
    const std::vector<Row> rows = {
        {"CROS after another level list",
         "XLVL UPPR\nXSTN INL BRO\nDUMP TEMP F24 C005\nPLAN\nXLVL STND\nHGHT 500 F24 C060\n"
         "CROS\nDUMP TEMP F24 C005\n"},
        {"TIME after another level list",
         "XLVL UPPR\nTSTN DEN & ATIM\nDUMP TEMP C005\nPLAN\nXLVL STND\nHGHT 500 F24 C060\n"
         "TIME\nDUMP TEMP C005\n"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.why);
        Home home;
        ASSERT_TRUE(convert(home, by_name("ETA.GRD")));
        const RunResult r = run_macro(home, "ETA.GRD", "XR", "LOOP\n" + row.macro + "ENDL\n", "", 120);
        ASSERT_EQ(r.exit_code, 0) << r.stderr_text;
        // Every dump (the section grid and its rows, before and after the
        // way back) holds the levels of "USER\UPPR.LVL", 500 .. 100 hPa.
        const std::vector<std::string> lv = dump_levels(home);
        ASSERT_GE(lv.size(), 2u) << home.read("M.OUT");
        for (const std::string& l : lv) EXPECT_EQ(l, " 500- 100");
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
                           Row{"50N 160E 50N 160W", -160.0, -200.0}}) {
        SCOPED_TRACE(row.ends);
        const std::vector<double> lon = section_longitudes(row.ends);
        ASSERT_GE(lon.size(), 3u);
        EXPECT_NEAR(lon.front(), row.first, 0.1);
        EXPECT_NEAR(lon.back(), row.last, 0.1);
        // The points run from one end to the other without a jump.
        for (std::size_t i = 1; i < lon.size(); ++i) {
            EXPECT_LT(lon[i], lon[i - 1]) << i;
            EXPECT_LT(lon[i - 1] - lon[i], 12.0) << i;
        }
    }
}

}  // namespace
}  // namespace zlv::e2e
