// End-to-end run of menu mode on a pseudo-terminal: the File window opens
// a converted real run, the Products window chooses products, and the
// command loop runs their macros; the menu's Exit ends the run.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "tests/e2e/converted_samples.h"
#include "tests/e2e/run_program.h"
#include "tests/e2e/terminal_run.h"

namespace zlv::e2e {
namespace {

// Terminal keys as a terminal sends them.
const std::string kDown = "\x1b[B", kF12 = "\x1b[24~", kEnter = "\r";

std::string padded(std::string s) {
    s.resize(79, ' ');
    return s;
}

TEST(MenuE2E, AFileOpenedAndTwoProductsRunFromTheMenus) {
    Home home;
    const auto& files = converted_files();
    ASSERT_TRUE(convert(home, files[0]));  // ETA.GRD, the only grid file listed
    fs::remove(home / "GRIDDATA/README.txt");
    // Menu mode at start.
    std::string mode = home.read("USER/ZLVMODE.DAT");
    mode.replace(mode.find("\nCMND\n"), 6, "\nMENU\n");
    home.write("USER/ZLVMODE.DAT", mode);

    const std::string keys =
        kEnter +                       // the file list at once: ETA.GRD
        kF12 +                         // the field listing shown after the open
        kF12 +                         // the File window
        "p" + kEnter +                 // Products
        kEnter + kEnter +              // category 1, product 1 (H500)
        kEnter +                       // the command loop's key after the product
        kDown + kEnter +               // the list again at once: product 2 (T850)
        kEnter +
        kF12 + kF12 + "e" + kEnter;    // back to the bar, Exit
    const int code = run_on_terminal(home, {}, keys, 120).exit_code;
    ASSERT_EQ(code, 0) << home.read(".stderr");

    // The menu's lines as the command loop ran them.
    const auto cmds = home.lines("CMDS.OUT");
    ASSERT_GE(cmds.size(), 3u);
    EXPECT_EQ(cmds[0], padded("OPEN ETA.GRD"));
    EXPECT_EQ(cmds[1], padded("H500."));
    EXPECT_EQ(cmds[2], padded("T850."));
    const auto log = home.lines("M.OUT");
    const int h500 = find_line(log, padded("0000.H500"));
    ASSERT_GE(h500, 0);
    const int run1 = find_line(log, " OPENING COMMAND FILE MACROS\\H500.CMD", h500);
    ASSERT_GT(run1, h500);
    EXPECT_GT(find_prefix(log, " CTOUR PLOT", run1), run1);
    const int t850 = find_line(log, padded("0000.T850"), run1);
    ASSERT_GT(t850, run1);
    EXPECT_GT(find_line(log, " OPENING COMMAND FILE MACROS\\T850.CMD", t850), t850);
    EXPECT_EQ(find_prefix(log, " ---- "), -1) << "a field was not found";
    // The plots were recorded as page "MENU" and the last picture saved.
    EXPECT_TRUE(fs::exists(home / "PRTFIL/MENU.SVG"));
    EXPECT_TRUE(fs::exists(home / "PRTFIL/SCRN1.BMP"));
    // Exit wrote the end-of-run record of the open file and ended the run
    // log as the other normal ends do.
    const auto mth = home.lines("MTHSPECS.DAT");
    ASSERT_EQ(mth.size(), 5u);
    EXPECT_NE(mth[1].find("ETA.GRD"), std::string::npos) << mth[1];
    EXPECT_EQ(log.back(), "ZELVAROX32 ENDING - GOODBYE");
}

// A product list is a text file anyone may edit: control bytes in a
// product's code reach the command line, but the command record stores
// them as the run log shows them ("?"); the history keeps no macro call,
// so the product line never reaches it.
TEST(MenuE2E, ControlBytesOfAProductLineAreStoredAsTheRunLogShowsThem) {
    Home home;
    ASSERT_TRUE(convert(home, converted_files()[0]));  // ETA.GRD
    fs::remove(home / "GRIDDATA/README.txt");
    std::string mode = home.read("USER/ZLVMODE.DAT");
    mode.replace(mode.find("\nCMND\n"), 6, "\nMENU\n");
    home.write("USER/ZLVMODE.DAT", mode);
    home.write("MACROS/Cmdmenu.001", std::string("H\x01\x7f" "0 a product with control bytes\n") +
                                         home.read("MACROS/Cmdmenu.001"));

    const std::string keys = kEnter + kF12 + kF12 +  // ETA.GRD, its listing, the File window
                             "p" + kEnter +          // Products
                             kEnter + kEnter +       // category 1, product 1
                             kEnter +                // the command loop's key after the product
                             kF12 + kF12 + "e" + kEnter;
    const int code = run_on_terminal(home, {}, keys, 120).exit_code;
    ASSERT_EQ(code, 0) << home.read(".stderr");

    auto printable = [](const std::string& text) {
        for (char c : text)
            if (c != '\n' && (static_cast<unsigned char>(c) < 0x20 || c == 0x7f)) return false;
        return true;
    };
    const std::string cmds = home.read("CMDS.OUT"), history = home.read("CMDS.LST");
    EXPECT_TRUE(printable(cmds)) << cmds;
    EXPECT_TRUE(printable(history)) << history;
    const auto lines = home.lines("CMDS.OUT");
    ASSERT_GE(lines.size(), 2u);
    EXPECT_EQ(lines[0], padded("OPEN ETA.GRD"));
    EXPECT_EQ(lines[1], padded("H??0."));
    EXPECT_EQ(history.find("H"), std::string::npos) << history;
    EXPECT_GE(find_line(home.lines("M.OUT"), padded("0000.H??0")), 0);
}

TEST(MenuE2E, AGridFolderOfOtherFilesGivesMessagesAndTheMenuGoesOn) {
    Home home;
    for (const auto& e : fs::directory_iterator(home / "GRIDDATA")) fs::remove_all(e.path());
    home.write("GRIDDATA/notes.txt", std::string("not a grid\n\x01\xff\x00", 14));
    std::string mode = home.read("USER/ZLVMODE.DAT");
    mode.replace(mode.find("\nCMND\n"), 6, "\nMENU\n");
    home.write("USER/ZLVMODE.DAT", mode);
    // notes.txt chosen: the open is refused with its message; Products
    // stays locked, as no file is open, and Exit ends the run. Spare
    // ENTERs answer the messages.
    const std::string keys = kEnter + kEnter + kEnter + kF12 + kF12 + "p" + kEnter + kEnter +
                             kEnter + kEnter + kEnter + kF12 + kF12 + kF12 + "e" + kEnter;
    const PtyRun run = run_on_terminal(home, {}, keys, 60);
    EXPECT_EQ(run.exit_code, 0) << home.read(".stderr");
    const auto log = home.lines("M.OUT");
    const int refused = find_prefix(log, " GRID FILE REFUSED: ");
    EXPECT_GE(refused, 0);
    EXPECT_EQ(find_line(log, " OPENING COMMAND FILE MACROS\\H500.CMD", refused), -1);
    // The menu message, drawn as graphics text, is echoed on the terminal.
    EXPECT_NE(run.screen.find("NO GRID FILE CHOSEN YET - CHOOSE ONE IN THE FILE WINDOW FIRST"),
              std::string::npos)
        << run.screen;
}


// Every product of the shipped lists draws on the bundled regional run: the
// lines of all their macros run in one macro in automatic mode.
TEST(MenuE2E, EveryShippedProductDrawsOnTheRegionalRun) {
    Home home;
    ASSERT_TRUE(convert(home, converted_files()[0]));  // ETA.GRD
    std::string all = "LOOP\n";
    int products = 0;
    const auto categories = home.lines("MACROS/CMDMENU.LST");
    ASSERT_FALSE(categories.empty());
    for (std::size_t k = 1; k <= categories.size(); ++k) {
        char name[32];
        std::snprintf(name, sizeof name, "MACROS/Cmdmenu.%03zu", k);
        for (const std::string& product : home.lines(name)) {
            ASSERT_GE(product.size(), 4u) << name;
            const std::string macro = "MACROS/" + product.substr(0, 4) + ".CMD";
            ASSERT_TRUE(fs::exists(home / macro)) << macro << " of " << name;
            for (const std::string& l : home.lines(macro)) all += l + "\n";
            ++products;
        }
    }
    EXPECT_GE(products, 5);
    home.write("MACROS/ALLP.CMD", all + "ENDL\n");
    RunResult r = run_program(home, {"ETA.GRD", "ALLP"}, "");
    ASSERT_EQ(r.exit_code, 0) << r.stderr_text;
    const auto log = home.lines("M.OUT");
    EXPECT_EQ(find_prefix(log, " ---- "), -1) << "a field was not found";
    EXPECT_EQ(find_line(log, "ZELVAROX32 ENDING - GOODBYE"), int(log.size()) - 1);
}

}  // namespace
}  // namespace zlv::e2e
