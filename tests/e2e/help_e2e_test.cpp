// End-to-end runs of the help: the program runs on a pseudo-terminal, so
// that the console text it shows is echoed there and can be read back, and
// the keys are typed into it as a user would.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/e2e/run_program.h"
#include "tests/e2e/terminal_run.h"

namespace zlv::e2e {
namespace {

int count_of(const std::string& text, const std::string& part) {
    int n = 0;
    for (std::size_t p = text.find(part); p != std::string::npos; p = text.find(part, p + 1)) ++n;
    return n;
}

TEST(HelpE2E, HelpAtBothPromptsShowsTheMenuTheWordsAndTheSortedList) {
    Home home;  // the shipped settings start in command mode
    ASSERT_TRUE(make_grid_file(home, "GRIDDATA/TEST.GRD"));
    const std::string keys =
        "HELP\r" "x\r"           // the file-name prompt: the help menu, left at once
        "TEST.GRD\r"             // then the file
        "HLPX HGHT\r" "\r"       // the detailed help of HGHT, one page
        "HLPC CINT\r"            // the one-line description of CINT
        "HELP\r"                 // the help menu at the command prompt:
        "3\r" "\r" "x\r"         //   the sorted command list, two pages
        "1\r" "\r" "\r"          //   the general help, both pages
        "x\r"                    //   leave; the field listing follows
        "X\r";
    const PtyRun r = run_on_terminal(home, {}, keys);
    ASSERT_EQ(r.exit_code, 0) << home.read(".stderr") << "\n" << r.screen;
    const std::string& s = r.screen;

    // The menu at both prompts, then the file-name prompt again.
    EXPECT_EQ(count_of(s, "ZELVAROX32  HELP  MENU"), 4);  // file prompt 1, command prompt 3
    EXPECT_EQ(count_of(s, "OPTION?"), 4);
    const std::size_t menu1 = s.find("ZELVAROX32  HELP  MENU");
    EXPECT_NE(s.find("Input FILENAME, HELP or EXIT-->", menu1), std::string::npos);

    // HLPX HGHT and HLPC CINT.
    EXPECT_NE(s.find("HGHT Geopotential height of the level, in metres."), std::string::npos);
    EXPECT_NE(s.find("A parameter code fetches a field of the open grid file"), std::string::npos);
    EXPECT_NE(s.find("PRESS ENTER FOR MORE"), std::string::npos);
    EXPECT_NE(s.find("CINT Ask for the contour interval at the keyboard."), std::string::npos);

    // The sorted list: two pages in order, then the general help.
    const std::size_t page1 = s.find("ALPHABETICAL HELP");
    ASSERT_NE(page1, std::string::npos);
    const std::size_t page2 = s.find("ALPHABETICAL HELP", page1 + 1);
    ASSERT_NE(page2, std::string::npos);
    EXPECT_EQ(s.find("ALPHABETICAL HELP", page2 + 1), std::string::npos);  // X ended it
    const std::size_t absv = s.find("ABSV Absolute value", page1);
    const std::size_t acos = s.find("ACOS Arc cosine", page1);
    ASSERT_NE(absv, std::string::npos);
    EXPECT_LT(absv, acos);
    EXPECT_LT(s.find("#DGT", page1), absv) << s.substr(page1, 600);  // signs sort before letters
    EXPECT_NE(s.find("ZELVAROX32 GENERAL HELP                                         PAGE 2",
                     page2),
              std::string::npos);

    // The help is no stand-in any more.
    for (const std::string& line : home.lines("M.OUT"))
        EXPECT_FALSE(line.find("HELP") != std::string::npos &&
                     line.find("NOT BUILT YET") != std::string::npos)
            << line;
}

}  // namespace
}  // namespace zlv::e2e
