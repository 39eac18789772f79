// End-to-end runs of the Display window in menu mode on the converted
// regional run: a plan-view area and a cross section between two stations
// defined in the forms, written as "MACROS\0000.CMD" and run by the
// command loop. Keys come as a byte stream on standard input (extended
// keys as 0 and the scan code).
#include <gtest/gtest.h>

#include <sstream>
#include <string>

#include "tests/e2e/converted_samples.h"
#include "tests/e2e/run_program.h"

namespace zlv::e2e {
namespace {

const std::string kF5("\0\x3f", 2), kF11("\0\x85", 2), kF12("\0\x86", 2), kDown("\0\x50", 2);

// A home with ETA.GRD as the only grid file, starting in menu mode.
void menu_home(const Home& home) {
    ASSERT_TRUE(convert(home, converted_files()[0]));
    home.remove("GRIDDATA/README.txt");
    std::string mode = home.read("USER/ZLVMODE.DAT");
    mode.replace(mode.find("\nCMND\n"), 6, "\nMENU\n");
    home.write("USER/ZLVMODE.DAT", mode);
}

// ENTER on the file list opens ETA.GRD; F12 closes its field listing and
// F12 the File window; "d" and ENTER open the Display window.
const std::string kToDisplay = "\r" + kF12 + kF12 + "d\r";
// After the macro: the command loop's key, the Display window reopened
// and the bar left, Exit.
const std::string kToExit = "\r" + kF12 + kF12 + "e\r";

TEST(MenuDisplayE2E, PlanViewAreaFromTheFormRedrawsTheMap) {
    Home home;
    menu_home(home);
    // The plan-view form: cleared, then 40 N, 100 W, 15 degrees.
    const std::string keys = kToDisplay + "\r" + kF5 + "40\tN100\tW15\r" + kToExit;
    RunResult r = run_program(home, {}, keys);
    ASSERT_EQ(r.exit_code, 0) << r.stderr_text;
    EXPECT_EQ(home.read("MACROS/0000.CMD"), "LOOP\nAREA  40.00  100.00  15.00\nEMAP\nENDL\n");
    const auto log = home.lines("M.OUT");
    const int run = find_line(log, " OPENING COMMAND FILE MACROS\\0000.CMD");
    ASSERT_GE(run, 0);
    const int area = find_prefix(log, "  MAP CENTER LAT/LON/N-S DIST=", run);
    ASSERT_GT(area, run);
    std::string line = log[std::size_t(area)];
    while (!line.empty() && line.back() == ' ') line.pop_back();
    EXPECT_EQ(line, "  MAP CENTER LAT/LON/N-S DIST=   40.0000000       100.000000       15.0000000");
}

TEST(MenuDisplayE2E, CrossSectionBetweenTwoStationsIsSetUp) {
    Home home;
    menu_home(home);
    // Down to "Cross Section", ENTER: the form; F11 with DEN and TOP from
    // the station table; ENTER writes the section with preset levels.
    const std::string keys = kToDisplay + kDown + "\r" + kF11 + "DEN\tTOP\r" + "\r" + kToExit;
    RunResult r = run_program(home, {}, keys);
    ASSERT_EQ(r.exit_code, 0) << r.stderr_text;
    EXPECT_EQ(home.read("MACROS/0000.CMD"),
              "LOOP\nXSCT  39.77  104.87  39.07   95.63\nEMAP\nENDL\n");
    const auto log = home.lines("M.OUT");
    const int run = find_line(log, " OPENING COMMAND FILE MACROS\\0000.CMD");
    ASSERT_GE(run, 0);
    EXPECT_GT(find_prefix(log, " XSCT  39.77  104.87  39.07   95.63", run), run);
    // The set-up saved the definition the form reads next time.
    const auto inf = home.lines("XSCT.INF");
    ASSERT_GE(inf.size(), 2u);
    std::istringstream ends(inf[0]);
    float v[4] = {};
    ends >> v[0] >> v[1] >> v[2] >> v[3];
    const float want[4] = {39.77f, 104.87f, 39.07f, 95.63f};
    for (int k = 0; k < 4; ++k) EXPECT_NEAR(v[k], want[k], 1e-4) << inf[0];
}

}  // namespace
}  // namespace zlv::e2e
