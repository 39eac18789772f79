// End-to-end runs of the program binary: start-up, the exits, automatic
// mode and a scripted keyboard session in command mode.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "tests/e2e/run_program.h"

namespace zlv::e2e {
namespace {

const std::string kBanner = "   ZELVAROX32 Release - VERSION 3.3 04/03/2007";

std::string pad(std::string s, std::size_t n) {
    s.resize(std::max(s.size(), n), ' ');
    return s;
}

int count_prefix(const std::vector<std::string>& lines, const std::string& prefix) {
    return int(std::count_if(lines.begin(), lines.end(),
                             [&](const std::string& l) { return l.rfind(prefix, 0) == 0; }));
}
std::string rtrim(std::string s) {
    while (!s.empty() && s.back() == ' ') s.pop_back();
    return s;
}

TEST(StartupE2E, WithoutUserSettingsStartsInMenuModeAndExitsNormally) {
    Home home;
    home.remove("USER/ZLVMODE.DAT");
    // The menu's first pass opens the File window's list: F12 leaves the
    // list, F12 the window, "e" and ENTER choose Exit.
    const std::string f12("\0\x86", 2);
    RunResult r = run_program(home, {}, f12 + f12 + "e\n");
    ASSERT_EQ(r.exit_code, 0) << r.stderr_text;

    auto log = home.lines("M.OUT");
    ASSERT_GE(log.size(), 6u);
    EXPECT_EQ(log[0], pad(kBanner, 81));
    EXPECT_EQ(log[1], "ZELVAROX32 STARTING - HELLO");
    EXPECT_EQ(log[2].rfind("FONT TYPE = ", 0), 0u);
    EXPECT_EQ(log[2].size(), 12u + 32u);
    int req = find_prefix(log, "LVL,BTM,TOP,IFHR,HR1,HR2,LYR?,TIM?=");
    ASSERT_GT(req, 2);
    // Menu mode by default: the first pass enters the menu, whose Exit
    // item stops the run from inside the menu; the run log ends as on the
    // other normal ends.
    int loop1 = find_line(log, " ** BEGIN LOOP TO PROCESS COMMANDS  ", req);
    ASSERT_GT(loop1, req);
    EXPECT_EQ(log.back(), "ZELVAROX32 ENDING - GOODBYE");
    EXPECT_EQ(int(log.size()) - 2, loop1);
    EXPECT_TRUE(r.stderr_text.find("ERROR") == std::string::npos) << r.stderr_text;
    EXPECT_EQ(find_line(log, "ZELVAROX32 IN AUTOMATIC MODE "), -1);
    // No grid file was open: no end-of-run record.
    EXPECT_FALSE(fs::exists(home / "MTHSPECS.DAT"));
    // The history was reset to 22 blank lines and the typed exit not kept.
    auto hist = home.lines("CMDS.LST");
    EXPECT_EQ(hist.size(), 22u);
    for (auto& l : hist) EXPECT_EQ(rtrim(l), "");
}

TEST(StartupE2E, MissingInitialRequestEndsWithTheErrorExit) {
    Home home;
    home.remove("USER/INITGRID.SPC");
    RunResult r = run_program(home, {}, "");
    EXPECT_EQ(r.exit_code, 1);
    EXPECT_NE(r.stderr_text.find("ZELVAROX32 ERROR EXIT"), std::string::npos);
    auto log = home.lines("M.OUT");
    ASSERT_GE(log.size(), 4u);
    EXPECT_EQ(log[0], pad(kBanner, 81));
    EXPECT_EQ(log[1], "ZELVAROX32 STARTING - HELLO");
    EXPECT_EQ(log.back(), "ZELVAROX32 ENDING - GOODBYE");
    EXPECT_EQ(find_line(log, " ** BEGIN LOOP TO PROCESS COMMANDS  "), -1);
}

TEST(StartupE2E, MissingMenuColoursIsAnErrorExit) {
    Home home;
    home.remove("USER/MNUCLR.DAT");
    RunResult r = run_program(home, {}, "");
    EXPECT_EQ(r.exit_code, 1);
    EXPECT_NE(r.stderr_text.find("ZELVAROX32 ERROR EXIT"), std::string::npos);
    EXPECT_EQ(home.lines("M.OUT").back(), "ZELVAROX32 ENDING - GOODBYE");
}

TEST(AutomaticE2E, SingleArgumentRunsTheMacroAndEnds) {
    Home home;
    home.write("MACROS/T1.CMD", "LOOP\nDELT 6\nENDT 36\nENDL\n");
    RunResult r = run_program(home, {"T1"}, "");
    ASSERT_EQ(r.exit_code, 0) << r.stderr_text;
    auto log = home.lines("M.OUT");
    int a = find_line(log, "ZELVAROX32 IN AUTOMATIC MODE ");
    ASSERT_GT(a, 2);
    int m = find_line(log, "ZELVAROX32 AUTOMACRO = T1", a);
    ASSERT_GT(m, a);
    int c = find_line(log, "ZELVAROX: CMDFIL = MACROS\\T1.CMD  ", m);
    ASSERT_GT(c, m);
    EXPECT_EQ(log[std::size_t(c + 1)], " OPENING COMMAND FILE MACROS\\T1.CMD  ");
    // Macro lines are tokenised and, as with ":", end with "&".
    int d = find_line(log, " " + pad("DELT    6&", 79), c);
    ASSERT_GT(d, c);
    int e = find_line(log, " " + pad("ENDT   36&", 79), d);
    ASSERT_GT(e, d);
    EXPECT_EQ(log.back(), "ZELVAROX32 ENDING - GOODBYE");
    // No grid file was opened and nothing went through the prompt.
    EXPECT_EQ(find_line(log, " ** BEGIN LOOP TO PROCESS COMMANDS  "), -1);
    EXPECT_EQ(home.read("CMDS.OUT"), "");
    EXPECT_EQ(home.lines("CMDS.LST").size(), 22u);
}

TEST(AutomaticE2E, FileArgumentsAreOpenedInTurnBeforeTheMacro) {
    Home home;
    ASSERT_TRUE(make_grid_file(home, "GRIDDATA/TEST.GRD"));
    home.write("MACROS/T1.CMD", "LOOP\nDELT 6\nENDL\n");
    // A missing file is passed over; the next one opens and the macro runs,
    // and the run ends failed for the file it could not open.
    RunResult r = run_program(home, {"NONE.GRD", "TEST.GRD", "T1"}, "");
    ASSERT_EQ(r.exit_code, 1) << r.stderr_text;
    auto log = home.lines("M.OUT");
    EXPECT_GT(find_line(log, " STATEMENT REFUSED: OPEN NONE.GRD - NO SUCH FILE"), 0);
    int fa = find_line(log, "ZELVAROX32 AUTOFILE = NONE.GRD");
    int fb = find_line(log, "ZELVAROX32 AUTOFILE = TEST.GRD", fa + 1);
    int mc = find_line(log, "ZELVAROX32 AUTOMACRO = T1", fb + 1);
    ASSERT_GT(fa, 0);
    ASSERT_GT(fb, fa);
    ASSERT_GT(mc, fb);
    EXPECT_GT(find_line(log, "FILE IS VERSION 2", fb), fb);
    // Each file gets a pass that issues "OPEN"; no field listing in automatic mode.
    EXPECT_EQ(count_prefix(log, " ** BEGIN LOOP TO PROCESS COMMANDS"), 2);
    EXPECT_EQ(find_prefix(log, " V:ZLV-32 3.3 --GRID FILE"), -1);
    auto cmds = home.lines("CMDS.OUT");
    ASSERT_EQ(cmds.size(), 2u);
    EXPECT_EQ(cmds[0], pad("OPEN", 79));
    EXPECT_EQ(cmds[1], pad("OPEN", 79));
    EXPECT_EQ(rtrim(home.lines("CMDS.LST")[0]), "OPEN");
    EXPECT_EQ(log.back(), "ZELVAROX32 ENDING - GOODBYE");
    // The end-of-run record names the open file and the hour.
    auto mth = home.lines("MTHSPECS.DAT");
    ASSERT_EQ(mth.size(), 5u);
    EXPECT_EQ(mth[0], " 3");
    EXPECT_EQ(mth[1], pad("\\ZELVAROX32\\GRIDDATA\\TEST.GRD", 40));
    EXPECT_EQ(mth[2], "    ");
    EXPECT_EQ(mth[3], std::string(11, ' '));
    EXPECT_EQ(mth[4], " 1   0");
}

// A macro whose last statement lists the fields ends the run as done: the
// listing's status is no failure. A failed last statement still is one.
TEST(AutomaticE2E, ListingAtTheEndIsNoFailureButAFailedStatementIs) {
    Home home;
    ASSERT_TRUE(make_grid_file(home, "GRIDDATA/TEST.GRD"));
    home.write("MACROS/LS.CMD", "LOOP\nLIST\nENDL\n");
    home.write("MACROS/NF.CMD", "LOOP\nNONE 500\nENDL\n");
    RunResult r = run_program(home, {"TEST.GRD", "LS"}, "");
    EXPECT_EQ(r.exit_code, 0) << r.stderr_text;
    EXPECT_GE(find_prefix(home.lines("M.OUT"), " MODEL="), 0) << home.read("M.OUT");
    r = run_program(home, {"TEST.GRD", "NF"}, "");
    EXPECT_EQ(r.exit_code, 1) << r.stderr_text;
}

TEST(CommandModeE2E, TypedLinesHistoryListingRepeatAndExit) {
    Home home;  // the shipped settings start in command mode
    ASSERT_TRUE(make_grid_file(home, "GRIDDATA/TEST.GRD"));
    // Pass 1 issues OPEN, which asks for the file name.
    RunResult r =
        run_program(home, {}, "TEST.GRD\nHGHT 500 F24\nTEMP 850\nCMDS\nRPT2\nX\n");
    ASSERT_EQ(r.exit_code, 0) << r.stderr_text;
    auto log = home.lines("M.OUT");
    // Pass 1 issues OPEN without reading the keyboard.
    EXPECT_GT(find_line(log, pad("OPEN", 79)), 0);
    // Typed text as obtained, then the executed statement after tokenising.
    int typed = find_line(log, pad("HGHT 500 F24", 79));
    ASSERT_GT(typed, 0);
    int exec = find_line(log, " " + pad("HGHT  500  F24", 79), typed);
    ASSERT_GT(exec, typed);
    // RPT2 repeats the second most recent line, HGHT 500 F24.
    int rpt = find_line(log, pad("RPT2", 79), exec);
    ASSERT_GT(rpt, exec);
    EXPECT_GT(find_line(log, " " + pad("HGHT  500  F24", 79), rpt), rpt);

    auto cmds = home.lines("CMDS.OUT");
    std::vector<std::string> want{pad("OPEN", 79), pad("HGHT 500 F24", 79), pad("TEMP 850", 79),
                                  pad("CMDS", 79), pad("RPT2", 79)};
    EXPECT_EQ(cmds, want);
    auto hist = home.lines("CMDS.LST");
    ASSERT_EQ(hist.size(), 21u);
    EXPECT_EQ(rtrim(hist[0]), "TEMP  850");
    EXPECT_EQ(rtrim(hist[1]), "HGHT  500  F24");
    EXPECT_EQ(rtrim(hist[2]), "OPEN");
    EXPECT_EQ(log.back(), "ZELVAROX32 ENDING - GOODBYE");
    // The field listing of the opened file, and the hour of the last line.
    EXPECT_GT(find_prefix(log, " V:ZLV-32 3.3 --GRID FILE 1 (FIL1) --> TEST.GRD"), 0);
    EXPECT_EQ(home.lines("MTHSPECS.DAT").at(4), " 1  24");
}

TEST(CommandModeE2E, EndedKeyboardEndsTheRunWithTheErrorExit) {
    Home home;
    RunResult r = run_program(home, {}, "X.GRD\n");
    EXPECT_EQ(r.exit_code, 1);
    auto log = home.lines("M.OUT");
    EXPECT_GT(find_prefix(log, "ZELVAROX32: KEYBOARD INPUT ENDED"), 0);
    EXPECT_EQ(log.back(), "ZELVAROX32 ENDING - GOODBYE");
}

TEST(CommandModeE2E, BadInputNeverBreaksTheLoop) {
    Home home;
    home.write("MACROS/LONG.CMD", "LOOP\n" + std::string(300, 'A') + "\n" + "DELT 6" +
                                      std::string(200, ' ') + "X\nENDL\n");
    ASSERT_TRUE(make_grid_file(home, "GRIDDATA/TEST.GRD"));
    std::string keys = "TEST.GRD\n" +                  // the file to open
                       std::string(500, 'Z') + "\n" +  // over-long typed line
                       "NOPE:\n" +                     // macro that does not exist
                       "..\\X:\n" +                    // not a plain macro name
                       "LONG.\n" +                     // macro with over-long lines
                       "BEGT\nQ\n" +                   // hour-cycle prompt answered Q
                       "X\n";
    RunResult r = run_program(home, {}, keys);
    ASSERT_EQ(r.exit_code, 0) << r.stderr_text;
    auto log = home.lines("M.OUT");
    // The over-long typed line is kept to its 79 columns.
    EXPECT_GT(find_line(log, std::string(79, 'Z')), 0);
    EXPECT_GT(find_line(log, "ZELVAROX: CMDFIL = MACROS\\NOPE.CMD"), 0);
    EXPECT_GT(find_prefix(log, "ZELVAROX: CMDFIL = MACROS\\LONG.CMD"), 0);
    EXPECT_EQ(log.back(), "ZELVAROX32 ENDING - GOODBYE");
}

}  // namespace
}  // namespace zlv::e2e
