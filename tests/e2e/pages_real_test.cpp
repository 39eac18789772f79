// Plot pages on the converted regional run: a picture recorded as a page
// and replayed with "name;" comes back pixel for pixel as first drawn, its
// labels included; the page listing names it.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "tests/e2e/converted_samples.h"
#include "tests/e2e/run_program.h"

namespace zlv::e2e {
namespace {

// The pixel bytes of a BMP as the program writes it (after the headers).
std::string pixels(const std::string& bmp) {
    if (bmp.size() < 54) return {};
    const uint32_t offset = uint32_t(uint8_t(bmp[10])) | uint32_t(uint8_t(bmp[11])) << 8 |
                            uint32_t(uint8_t(bmp[12])) << 16 | uint32_t(uint8_t(bmp[13])) << 24;
    return offset < bmp.size() ? bmp.substr(offset) : std::string{};
}

TEST(PagesRealE2E, ReplayedPageRedrawsThePictureAndItsLabels) {
    REQUIRE_CONVERTER();
    Home home;
    if (!fs::exists(home / "DATA/WORLD.MAP")) GTEST_SKIP() << "generated map files missing";
    ASSERT_TRUE(convert(home, by_name("ETA.GRD")));
    // Typed at the prompt: the picture recorded as page TEST and saved as
    // ORIG; the window cleared by a new map frame; the page replayed with
    // "TEST;" and saved as REPL.
    RunResult res = run_program(home, {},
                                "ETA.GRD\nSAVE TEST\nHGHT 500 F24 C060\nENDS\nSAVS ORIG\n MAP\n"
                                "SAVS BARE\nTEST;\nSAVS REPL\nEXIT\n");
    ASSERT_NE(res.exit_code, -2) << res.stderr_text;
    const std::string orig = pixels(home.read("PRTFIL/ORIG.BMP"));
    const std::string bare = pixels(home.read("PRTFIL/BARE.BMP"));
    const std::string repl = pixels(home.read("PRTFIL/REPL.BMP"));
    ASSERT_FALSE(orig.empty()) << home.read("M.OUT");
    ASSERT_FALSE(repl.empty()) << home.read("M.OUT");
    EXPECT_NE(orig, bare);  // the new frame really took the picture away
    ASSERT_EQ(orig.size(), repl.size());
    // Rows are stored from the bottom; the top text row (14 pixel rows)
    // holds the typed command, which differs.
    const std::size_t stride = 1024 * 3, prompt = 14 * stride;
    ASSERT_GT(orig.size(), prompt);
    std::size_t differ = 0;
    for (std::size_t k = 0; k + prompt < orig.size(); ++k) differ += orig[k] != repl[k];
    EXPECT_EQ(differ, 0u) << "bytes below the prompt row that differ after the replay";
}

// Bytes below the top text row that differ between two pictures of the
// window (rows are stored from the bottom; the top row holds the prompt or
// a message, whose box reaches two pixel rows further down).
std::size_t differ_below_prompt(const std::string& a, const std::string& b) {
    const std::size_t prompt = 16 * 1024 * 3;
    if (a.size() != b.size() || a.size() <= prompt) return std::string::npos;
    std::size_t differ = 0;
    for (std::size_t k = 0; k + prompt < a.size(); ++k) differ += a[k] != b[k];
    return differ;
}

// The page words of a macro work as they do typed: "TEST;" replays the page
// (it is not fetched as a field), PRNT prints the window and the macro goes
// on after it, and a macro whose last statement is "ENDS" ends the run
// without an error status.
TEST(PagesRealE2E, MacroReplaysAndPrintsLikeTheTypedWordsAndEndsWell) {
    REQUIRE_CONVERTER();
    Home home;
    if (!fs::exists(home / "DATA/WORLD.MAP")) GTEST_SKIP() << "generated map files missing";
    ASSERT_TRUE(convert(home, by_name("ETA.GRD")));
    home.write("MACROS/PG.CMD",
               "LOOP\nSAVE TEST\nHGHT 500 F24 C060\nENDS\nSAVS ORIG\n MAP\nSAVS BARE\n"
               "TEST;\nSAVS REPL\nPRNT\nSAVS AFTR\nSAVE LAST\nTEMP 850 F24\nENDS\nENDL\n");
    // PRNT finds no print scheduler at this address.
    ::setenv("CUPS_SERVER", "127.0.0.1:1", 1);
    const RunResult r = run_program(home, {"ETA.GRD", "PG"}, "");
    ::unsetenv("CUPS_SERVER");
    ASSERT_EQ(r.exit_code, 0) << r.stderr_text << home.read("M.OUT").substr(0, 4000);
    const std::string log = home.read("M.OUT");
    EXPECT_EQ(log.find("NOT FOUND"), std::string::npos) << log;
    const std::string orig = pixels(home.read("PRTFIL/ORIG.BMP"));
    const std::string bare = pixels(home.read("PRTFIL/BARE.BMP"));
    const std::string repl = pixels(home.read("PRTFIL/REPL.BMP"));
    ASSERT_FALSE(orig.empty());
    EXPECT_NE(orig, bare);
    EXPECT_EQ(differ_below_prompt(orig, repl), 0u);
    EXPECT_TRUE(fs::exists(home / "Screen.bmp"));
    EXPECT_TRUE(fs::exists(home / "PRTFIL/AFTR.BMP")) << "the macro ended at PRNT";
    EXPECT_TRUE(fs::exists(home / "PRTFIL/LAST.SVG"));
}

// A page recorded in one run is replayed whole in the next, whatever the
// page option and however "PG3;" is given: on a line between LOOP and
// ENDL, on a macro line after a key, typed at the prompt. Under C the
// command page is being recorded when the replay comes: the named page is
// replayed all the same (not the command page) and goes into the command
// page, so that a print of that page holds it. A page recorded while
// another is replayed holds the replayed picture.
TEST(PagesRealE2E, AStoredPageReplaysWholeUnderEveryOptionAndFromEveryPlace) {
    REQUIRE_CONVERTER();
    Home home;
    if (!fs::exists(home / "DATA/WORLD.MAP")) GTEST_SKIP() << "generated map files missing";
    ASSERT_TRUE(convert(home, by_name("ETA.GRD")));
    home.write("MACROS/REC.CMD",
               "LOOP\nSAVE PG3\nHGHT 500 F24 C060\nTEMP 500 F24 C002\nENDS\nSAVS ORIG\nENDL\n");
    ASSERT_EQ(run_program(home, {"ETA.GRD", "REC"}, "").exit_code, 0) << home.read("M.OUT");
    const std::string orig = pixels(home.read("PRTFIL/ORIG.BMP"));
    const std::string page = home.read("PRTFIL/PG3.SVG");
    ASSERT_FALSE(orig.empty());
    ASSERT_FALSE(page.empty());

    for (const char* opt : {"C", "O", "N", "A"}) {
        const std::string o = opt;
        struct Place {
            const char* what;
            std::vector<std::string> args;
            std::string input;
        };
        home.write("MACROS/RL" + o + ".CMD", "LOOP\nPOPT " + o + "\nPG3;\nSAVS L" + o + "\nENDL\n");
        home.write("MACROS/RM" + o + ".CMD", "POPT " + o + "\nPG3;\nSAVS M" + o + "\n");
        const Place places[] = {
            {"a line between LOOP and ENDL", {"ETA.GRD", "RL" + o}, ""},
            {"a macro line after a key", {"ETA.GRD", "RM" + o}, "\n\n\n\n"},
            {"typed at the prompt", {}, "ETA.GRD\nPOPT " + o + "\nPG3;\nSAVS P" + o + "\nEXIT\n"},
        };
        const char* shot[] = {"L", "M", "P"};
        for (std::size_t k = 0; k < 3; ++k) {
            const Place& p = places[k];
            SCOPED_TRACE(std::string("option ") + o + ", " + p.what);
            const RunResult r = run_program(home, p.args, p.input);
            ASSERT_EQ(r.exit_code, 0) << r.stderr_text << home.read("M.OUT");
            const std::string repl = pixels(home.read("PRTFIL/" + std::string(shot[k]) + o + ".BMP"));
            EXPECT_EQ(differ_below_prompt(orig, repl), 0u);
            EXPECT_EQ(home.read("M.OUT").find("NOT FOUND"), std::string::npos);
            if (o == "C") {
                // The command page holds the replayed records.
                EXPECT_NE(home.read("PRTFIL/&PRT.SVG").find(page), std::string::npos);
            }
        }
    }

    // Recorded while PG3 is replayed, the page CMB holds PG3's picture.
    home.write("MACROS/CMB1.CMD", "LOOP\nPOPT N\nSAVE CMB\nPG3;\nENDS\nENDL\n");
    home.write("MACROS/CMB2.CMD", "LOOP\nCMB;\nSAVS CMBR\nENDL\n");
    ASSERT_EQ(run_program(home, {"ETA.GRD", "CMB1"}, "").exit_code, 0) << home.read("M.OUT");
    ASSERT_EQ(run_program(home, {"ETA.GRD", "CMB2"}, "").exit_code, 0) << home.read("M.OUT");
    EXPECT_EQ(differ_below_prompt(orig, pixels(home.read("PRTFIL/CMBR.BMP"))), 0u);
}

// A page recorded across a map redraw and nothing after it holds the map
// layers' own strokes: replayed, they come back in their own colours and
// the picture is the map the redraw left (its background bitmap).
TEST(PagesRealE2E, APageOfAMapRedrawReplaysTheOutlinesInTheirOwnColours) {
    REQUIRE_CONVERTER();
    Home home;
    if (!fs::exists(home / "DATA/WORLD.MAP")) GTEST_SKIP() << "generated map files missing";
    ASSERT_TRUE(convert(home, by_name("ETA.GRD")));
    home.write("MACROS/REC.CMD", "LOOP\nSAVE AR3\nAREA 35 80 20\nENDS\nENDL\n");
    ASSERT_EQ(run_program(home, {"ETA.GRD", "REC"}, "").exit_code, 0) << home.read("M.OUT");
    const std::string map = pixels(home.read("PLAN.BMP"));
    const std::string page = home.read("PRTFIL/AR3.SVG");
    ASSERT_FALSE(map.empty());
    ASSERT_GT(page.size(), 10000u);  // the layers' strokes are in it
    home.write("MACROS/RPL.CMD", "LOOP\nAR3;\nSAVS REPL\nENDL\n");
    ASSERT_EQ(run_program(home, {"ETA.GRD", "RPL"}, "").exit_code, 0) << home.read("M.OUT");
    EXPECT_EQ(differ_below_prompt(map, pixels(home.read("PRTFIL/REPL.BMP"))), 0u);
}

}  // namespace
}  // namespace zlv::e2e
