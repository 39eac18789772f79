// The examples of README.md run literally on the converted sample runs, so
// that the README cannot drift from the program: every macro block (an
// indented block that starts with LOOP) is saved under the name of the
// first "../zelvarox32 FILE ... NAME" quoted after it and run with those
// arguments; its SAVS pictures, SAVE pages and DUMP grids must be there.
// The statements the README quotes in its text are run too, each checked
// for the file it leaves, and must still stand in the README as written.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "platform/window.h"
#include "tests/e2e/converted_samples.h"
#include "tests/e2e/run_program.h"
#include "tests/e2e/terminal_run.h"
#include "tests/support/console_fixture.h"

namespace zlv::e2e {
namespace {

std::string readme_text() {
    std::ifstream in(fs::path(ZLV_SOURCE_DIR) / "README.md", std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

std::vector<std::string> split_lines(const std::string& text) {
    std::vector<std::string> out;
    std::istringstream in(text);
    for (std::string l; std::getline(in, l);) out.push_back(l);
    return out;
}

std::vector<std::string> words_of(const std::string& line) {
    std::vector<std::string> w;
    std::istringstream in(line);
    for (std::string x; in >> x;) w.push_back(x);
    return w;
}

// One macro example: its lines and the program's arguments quoted after it
// (empty when the README gives none).
struct MacroExample {
    std::vector<std::string> lines;
    std::vector<std::string> args;
};

std::vector<MacroExample> macro_examples(const std::string& readme) {
    const auto lines = split_lines(readme);
    std::vector<MacroExample> out;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        if (lines[i] != "    LOOP" || (i > 0 && !lines[i - 1].empty())) continue;
        MacroExample ex;
        std::size_t j = i;
        for (; j < lines.size() && lines[j].rfind("    ", 0) == 0; ++j) ex.lines.push_back(lines[j].substr(4));
        // The text up to the next indented block; lines joined, as a
        // quotation may be broken across them.
        std::string after;
        for (; j < lines.size() && lines[j].rfind("    ", 0) != 0; ++j) after += lines[j] + " ";
        const std::size_t p = after.find("`../zelvarox32 ");
        if (p != std::string::npos) {
            const std::size_t q = after.find('`', p + 1);
            ex.args = words_of(after.substr(p + 15, q - p - 15));
        }
        out.push_back(ex);
        i = j - 1;
    }
    return out;
}

bool is_bitmap_of_the_window(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    char h[26] = {};
    if (!in.read(h, sizeof h) || h[0] != 'B' || h[1] != 'M') return false;
    int32_t w = 0, ht = 0;
    std::memcpy(&w, h + 18, 4);
    std::memcpy(&ht, h + 22, 4);
    return w == 1024 && (ht == 768 || ht == -768);
}

// Text rows 1 to 3 of a saved picture (where the label lines go).
std::string label_rows(const fs::path& bmp) {
    const auto& reader = test::GlyphReader::get();
    plat::window_reset();
    if (!plat::img_load_bmp(bmp, 0, 0)) return "(unreadable)";
    std::string s;
    for (int r = 1; r <= 3; ++r) s += reader.row_text(r, 1, 80) + "\n";
    return s;
}

// A home with the files of the arguments converted (every argument but
// the last names a grid file).
bool convert_files(const Home& home, const std::vector<std::string>& args) {
    for (std::size_t k = 0; k + 1 < args.size(); ++k)
        if (!convert(home, by_name(args[k]))) return false;
    return true;
}

TEST(ReadmeExamples, EveryMacroBlockRunsAndLeavesItsPicturesPagesAndDumps) {
    REQUIRE_CONVERTER();
    const auto examples = macro_examples(readme_text());
    ASSERT_FALSE(examples.empty()) << "no macro block found in README.md";
    for (const MacroExample& ex : examples) {
        const std::string first = ex.lines.size() > 1 ? ex.lines[1] : "";
        SCOPED_TRACE("README macro block starting with " + first);
        ASSERT_GE(ex.args.size(), 2u) << "the README gives no `../zelvarox32 FILE NAME` after the block";
        Home home;
        ASSERT_TRUE(convert_files(home, ex.args));
        std::string text;
        for (const auto& l : ex.lines) text += l + "\n";
        home.write("MACROS/" + ex.args.back() + ".CMD", text);
        const RunResult run = run_program(home, ex.args, "", 300);
        ASSERT_EQ(run.exit_code, 0) << run.stderr_text;
        const std::string log = home.read("M.OUT");
        EXPECT_EQ(log.find("NOT FOUND - TRY AGAIN"), std::string::npos) << log;
        EXPECT_NE(log.find("ZELVAROX32 ENDING - GOODBYE"), std::string::npos);
        for (const auto& l : ex.lines) {
            const auto w = words_of(l);
            if (w.size() >= 2 && w[0] == "SAVS") {
                const fs::path bmp = home / ("PRTFIL/" + w[1] + ".BMP");
                EXPECT_TRUE(is_bitmap_of_the_window(bmp)) << bmp;
                // Saved after the statement, the picture carries its labels.
                EXPECT_NE(label_rows(bmp).find("FIL1=" + ex.args[0]), std::string::npos) << label_rows(bmp);
            }
            if (w.size() >= 2 && w[0] == "SAVE") {
                EXPECT_GT(fs::file_size(home / ("PRTFIL/" + w[1] + ".SVG")), 0u) << w[1];
            }
            if (!w.empty() && w[0] == "DUMP") {
                EXPECT_GT(fs::file_size(home / "GRIDS.OUT"), 0u);
            }
        }
    }
}

// "PRTFIL/SCRN1.BMP" is saved before the label lines are written; a
// picture saved with SAVS after the statement has them.
TEST(ReadmeExamples, TheLastPictureIsSavedBeforeItsLabelsAndSavsKeepsThem) {
    REQUIRE_CONVERTER();
    Home home;
    ASSERT_TRUE(convert(home, by_name("ETA.GRD")));
    ASSERT_EQ(run_macro(home, "ETA.GRD", "H500", "LOOP\nHGHT 500 F24 C060\nSAVS H500\nENDL\n", "", 300).exit_code, 0);
    EXPECT_EQ(label_rows(home / "PRTFIL/SCRN1.BMP").find("FIL1=ETA.GRD"), std::string::npos)
        << label_rows(home / "PRTFIL/SCRN1.BMP");
    EXPECT_NE(label_rows(home / "PRTFIL/H500.BMP").find("FIL1=ETA.GRD"), std::string::npos)
        << label_rows(home / "PRTFIL/H500.BMP");
}

// Statements quoted in the README's text, each run alone on the file it
// names, with the file it must leave (and must not, for the example that
// fails) and a text that file must hold.
struct Quoted {
    const char* statement;
    const char* file;
    const char* leaves;
    const char* holding;  // "" when only the file's presence is checked
    bool fails = false;
};

const Quoted kQuoted[] = {
    {"HGHT 500 F24 C060", "ETA.GRD", "PRTFIL/SCRN1.BMP", ""},
    {"DUMP HGHT 500 F24", "ETA.GRD", "GRIDS.OUT", ""},
    {"AREA 35 80 20", "ETA.GRD", "INITMAP.CRD", ""},
    {"WIND 250 F24", "ETA.GRD", "PRTFIL/SCRN1.BMP", ""},
    {"VGRD UGRD 250 F24", "ETA.GRD", "PRTFIL/SCRN1.BMP", ""},
    {"BARB VMLC 1.94 WIND 250 F24", "ETA.GRD", "PRTFIL/SCRN1.BMP", ""},
    {"RVRT WIND 500 F24", "ETA.GRD", "PRTFIL/SCRN1.BMP", ""},
    {"GEOS 500 F24", "ETA.GRD", "PRTFIL/SCRN1.BMP", ""},
    {"ADVT TEMP WIND 850 F24", "ETA.GRD", "PRTFIL/SCRN1.BMP", ""},
    {"TEMP 850 F24 C002 & HGHT 850 F24 C030", "ETA.GRD", "PRTFIL/SCRN1.BMP", ""},
    {"XSCT 49N 93W 26N 97W", "ETA.GRD", "XSCT.INF", ""},
    {"XSTN INL BRO", "ETA.GRD", "XSCT.INF", "' INL' ' BRO'"},
    {"XSTN KORD FFC", "ETA.GRD", "XSCT.INF", "'KORD' ' FFC'"},
    {"XSTN ORD ATL", "ETA.GRD", "XSCT.INF", "", true},
    {"XSTH INL BRO", "ETA.GRD", "XSCT.INF", "' INL' ' BRO'"},
    {"XSTI INL BRO", "ETA.GRD", "XSCT.INF", "' INL' ' BRO'"},
    {"TSCT 25S 28E", "SAF.GRD", "TSCT.INF", ""},
    {"HGHT 500 F24 C060 & TEMP 500 F24 C002", "ETA.GRD", "PRTFIL/SCRN1.BMP", ""},
};

TEST(ReadmeExamples, QuotedStatementsStandInTheReadmeAndLeaveTheirFiles) {
    REQUIRE_CONVERTER();
    // The README breaks lines inside quotations: compare with single blanks.
    std::string readme;
    for (char c : readme_text()) readme += (c == '\n') ? ' ' : c;
    for (const Quoted& q : kQuoted) {
        SCOPED_TRACE(q.statement);
        EXPECT_NE(readme.find(std::string("`") + q.statement + "`"), std::string::npos)
            << "no longer quoted in README.md";
        Home home;
        ASSERT_TRUE(convert(home, by_name(q.file)));
        const RunResult r = run_macro(home, q.file, "Q", std::string("LOOP\n") + q.statement + "\nENDL\n", "", 300);
        // A refused statement fails the run and names itself in the run log.
        ASSERT_EQ(r.exit_code, q.fails ? 1 : 0) << r.stderr_text;
        const std::string log = home.read("M.OUT");
        EXPECT_EQ(log.find("NOT FOUND - TRY AGAIN"), std::string::npos) << log;
        EXPECT_EQ(log.find(" STATEMENT REFUSED: ") != std::string::npos, q.fails) << log;
        EXPECT_EQ(fs::exists(home / q.leaves), !q.fails) << q.leaves;
        if (*q.holding) {
            EXPECT_NE(home.read(q.leaves).find(q.holding), std::string::npos) << home.read(q.leaves);
        }
    }
}


// The README with its line breaks as single blanks, for quotations broken
// across lines.
std::string readme_one_line() {
    std::string readme;
    for (char c : readme_text()) readme += (c == '\n') ? ' ' : c;
    // Indented list lines leave runs of blanks: one blank for each run.
    std::string out;
    for (char c : readme)
        if (!(c == ' ' && !out.empty() && out.back() == ' ')) out += c;
    return out;
}

void expect_quoted(const std::string& readme, const std::string& text) {
    EXPECT_NE(readme.find(text), std::string::npos) << "no longer in README.md: " << text;
}

// "ALVL" takes the levels of the current hour: as the first line of an
// automatic run that is hour 0, whose list holds SFC alone; a line of hour
// 24 before it brings the 19 pressure levels.
TEST(ReadmeExamples, TheAllLevelsSectionOfAnAutomaticRunNeedsALineOfItsHourBefore) {
    REQUIRE_CONVERTER();
    const std::string readme = readme_one_line();
    expect_quoted(readme, "`XSTN INL BRO & ALVL`");
    expect_quoted(readme, "which every open writes for hour 0, the automatic runs' too");
    expect_quoted(readme, "a line of hour 24 before it, `HGHT 500 F24`, brings the 19 pressure levels");
    Home home;
    ASSERT_TRUE(convert(home, by_name("ETA.GRD")));
    RunResult r = run_macro(home, "ETA.GRD", "XA", "LOOP\nXSTN INL BRO & ALVL\nENDL\n", "", 300);
    EXPECT_EQ(r.exit_code, 1) << r.stderr_text;
    EXPECT_EQ(home.read("CURRLEV.DSP"), " SFC");
    const std::string log = home.read("M.OUT");
    EXPECT_NE(log.find(" STATEMENT REFUSED: XSTN  INL  BRO - A CROSS SECTION NEEDS TWO LEVELS OR MORE"
                       " - ALVL FOUND AT HOUR 0 ONLY SFC - A LINE OF THE HOUR WANTED BEFORE IT"
                       " (HGHT 500 F24) BRINGS THAT HOUR'S LEVELS"),
              std::string::npos)
        << log;
    r = run_macro(home, "ETA.GRD", "XA", "LOOP\nHGHT 500 F24\nXSTN INL BRO & ALVL\nENDL\n", "", 300);
    EXPECT_EQ(r.exit_code, 0) << r.stderr_text;
    const auto info = home.lines("XSCT.INF");
    ASSERT_GE(info.size(), 2u);
    std::istringstream second(info[1]);
    int kind = 0, levels = 0;
    second >> kind >> levels;
    EXPECT_EQ(kind, 2);
    EXPECT_EQ(levels, 19);
}

// At the prompt every line starts a new picture and the page being
// recorded starts again with it, under each page option: the page holds
// the last line typed before ENDS. In a macro it holds every line.
TEST(ReadmeExamples, PagesAtThePromptHoldTheLastLineTypedUnderEachOption) {
    REQUIRE_CONVERTER();
    const std::string readme = readme_one_line();
    expect_quoted(readme, "In a macro, `SAVE TEST` ... `ENDS` records the pictures in between");
    expect_quoted(readme, "there the page holds the last line typed before `ENDS`, so type "
                          "`SAVE TEST` alone, then the statements on one line (`HGHT 500 F24 C060 & "
                          "TEMP 500 F24 C002`), then `ENDS`");
    expect_quoted(readme, "\"NOT NEEDED WITH THE CURRENT PAGE OPTION: ENDS\"");
    const std::string both = "HGHT 500 F24 C060 & TEMP 500 F24 C002", last = "TEMP 500 F24 C002";
    Home home;
    ASSERT_TRUE(convert(home, by_name("ETA.GRD")));
    auto macro_page = [&](const std::string& lines) {
        home.remove("PRTFIL/TEST.SVG");
        EXPECT_EQ(run_macro(home, "ETA.GRD", "PG", "LOOP\nSAVE TEST\n" + lines + "ENDS\nENDL\n", "", 300)
                      .exit_code,
                  0);
        return home.read("PRTFIL/TEST.SVG");
    };
    const std::string page_both = macro_page(both + "\n");
    const std::string page_last = macro_page(last + "\n");
    ASSERT_GT(page_last.size(), 0u);
    // Two lines of a macro: both pictures. The two lines draw the heights
    // first, the one line the temperature first (its statements run from
    // the last), so a few contour labels give way elsewhere and the sizes
    // differ a little.
    const double two_lines = double(macro_page("HGHT 500 F24 C060\n" + last + "\n").size());
    EXPECT_NEAR(two_lines, double(page_both.size()), 0.05 * double(page_both.size()));
    EXPECT_GT(two_lines, 1.2 * double(page_last.size()));
    auto prompt_page = [&](const std::string& option, const std::string& lines, const std::string& page) {
        home.remove("PRTFIL/TEST.SVG");
        home.remove("PRTFIL/" + page + ".SVG");
        const RunResult r = run_program(home, {}, "ETA.GRD\r" + option + "SAVE TEST\r" + lines + "ENDS\rEXIT\r", 300);
        EXPECT_EQ(r.exit_code, 0) << r.stderr_text;
        return home.read("PRTFIL/" + page + ".SVG");
    };
    // The same pen records as the macro's pages (the label records may
    // differ in their text).
    EXPECT_EQ(prompt_page("", both + "\r", "TEST").size(), page_both.size());
    for (const char* option : {"", "POPT O\r", "POPT N\r"}) {
        SCOPED_TRACE(option);
        EXPECT_EQ(prompt_page(option, "HGHT 500 F24 C060\r" + last + "\r", "TEST").size(), page_last.size());
    }
    EXPECT_EQ(prompt_page("POPT A\r", "HGHT 500 F24 C060\r" + last + "\r", "!AAB").size(), page_last.size());
    EXPECT_LT(page_last.size(), page_both.size());
    EXPECT_FALSE(fs::exists(home / "PRTFIL/TEST.SVG"));
}

// A headless run on a terminal echoes the text rows there, those drawn as
// graphics text too: the ENDS answer, LSVG's listing.
TEST(ReadmeExamples, TheTerminalOfAHeadlessRunShowsTheTextRows) {
    REQUIRE_CONVERTER();
    const std::string readme = readme_one_line();
    expect_quoted(readme, "(the listings such as `LSVG`'s, the messages, and during an animation its "
                          "control row \"(S)STOP,(UP-ARROW)SPEED UP,...\")");
    Home home;
    ASSERT_TRUE(convert(home, by_name("ETA.GRD")));
    const PtyRun run = run_on_terminal(
        home, {}, "ETA.GRD\rSAVE TEST\rHGHT 500 F24 C060\rENDS\rLSVG\rEXIT\r", 300);
    EXPECT_EQ(run.exit_code, 0) << home.read(".stderr");
    EXPECT_NE(run.screen.find("NOT NEEDED WITH THE CURRENT PAGE OPTION:  ENDS"), std::string::npos)
        << run.screen;
    const std::size_t head = run.screen.find("STORED PLOT PAGES:");
    ASSERT_NE(head, std::string::npos) << run.screen;
    EXPECT_NE(run.screen.find("TEST", head), std::string::npos) << run.screen;
}

// The animation's control row, shown while the frames play, reaches the
// terminal; S then stops it.
TEST(ReadmeExamples, TheTerminalShowsTheControlRowOfAnAnimation) {
    REQUIRE_CONVERTER();
    Home home;
    ASSERT_TRUE(convert(home, by_name("SAF.GRD")));
    home.write("MACROS/AN.CMD", "ANIM\nLOOP\nPWAT SFC C005\nENDL\n");
    int master = -1;
    const pid_t pid = start_on_terminal(home, {"SAF.GRD", "AN"}, master);
    ASSERT_GT(pid, 0);
    const std::string row = "(S)STOP,(UP-ARROW)SPEED UP,(DN-ARROW)SLOW DOWN,(F)STEP FWD,(B)STEP BACK (L)TO LOOP";
    std::string screen;
    bool stopped = false;
    int status = 0;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(300);
    for (;;) {
        pollfd p{master, POLLIN, 0};
        if (poll(&p, 1, 50) > 0 && (p.revents & POLLIN)) {
            char buf[4096];
            const ssize_t n = read(master, buf, sizeof buf);
            if (n > 0) screen.append(buf, std::size_t(n));
        }
        if (!stopped && screen.find(row) != std::string::npos) {
            stopped = write(master, "S", 1) == 1;
        }
        if (waitpid(pid, &status, WNOHANG) == pid) break;
        if (std::chrono::steady_clock::now() > deadline) {
            kill(pid, SIGKILL);
            waitpid(pid, &status, 0);
            break;
        }
    }
    close(master);
    EXPECT_TRUE(stopped) << screen;
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
}

// The traps the README warns of, each as it says.
TEST(ReadmeExamples, TheTrapsOfTheFirstHourAreAsTheReadmeTellsThem) {
    REQUIRE_CONVERTER();
    const std::string readme = readme_one_line();
    Home home;
    ASSERT_TRUE(convert(home, by_name("ETA.GRD")));
    auto picture = [&](const std::string& lines) {
        home.remove("PRTFIL/SCRN1.BMP");
        EXPECT_EQ(run_macro(home, "ETA.GRD", "TR", "LOOP\n" + lines + "ENDL\n", "", 300).exit_code, 0)
            << lines;
        return home.read("PRTFIL/SCRN1.BMP");
    };
    {
        SCOPED_TRACE("every line of a macro draws over the picture before it");
        expect_quoted(readme, "Every line of a macro draws over the picture before it");
        const std::string temp = picture("TEMP 850 F24 C002\n");
        EXPECT_TRUE(picture("HGHT 500 F24 C060\nTEMP 850 F24 C002\n") != temp);
        // At the prompt the second line starts a new picture.
        home.remove("PRTFIL/SCRN1.BMP");
        EXPECT_EQ(run_program(home, {}, "ETA.GRD\rHGHT 500 F24 C060\rTEMP 850 F24 C002\rEXIT\r", 300)
                      .exit_code,
                  0);
        EXPECT_TRUE(home.read("PRTFIL/SCRN1.BMP") == temp);
    }
    {
        SCOPED_TRACE("the statements of a line run from the last to the first");
        expect_quoted(readme, "`SAVE TEST & HGHT 500 F24 C060 & ENDS` records nothing (`ENDS` runs first)");
        home.remove("PRTFIL/TEST.SVG");
        EXPECT_EQ(run_macro(home, "ETA.GRD", "TR", "LOOP\nSAVE TEST & HGHT 500 F24 C060 & ENDS\nENDL\n", "", 300)
                      .exit_code,
                  0);
        const std::string one_line = home.read("PRTFIL/TEST.SVG");
        EXPECT_EQ(run_macro(home, "ETA.GRD", "TR", "LOOP\nSAVE TEST\nHGHT 500 F24 C060\nENDS\nENDL\n", "", 300)
                      .exit_code,
                  0);
        EXPECT_LT(one_line.size() * 100, home.read("PRTFIL/TEST.SVG").size());
    }
    {
        SCOPED_TRACE("a thinning word thins from where it runs");
        expect_quoted(readme,
                      "`DAT1 HGHT 500 F24 & THN4` thins that statement, as `THN4` on the line before does, while "
                      "`THN4 & DAT1 HGHT 500 F24` thins only the lines after it");
        expect_quoted(readme, "so `THN2` changes nothing there (`FULG` takes every point)");
        // The stride the last 500 hPa height was read with: the last column
        // of its fetch line in the run log. The picture is saved as PICT.
        auto stride = [&](const std::string& lines) {
            home.remove("INITMAP.CRD");
            home.remove("PRTFIL/PICT.BMP");
            picture(lines + "SAVS PICT\n");
            const std::vector<std::string> log = home.lines("M.OUT");
            for (auto k = log.size(); k-- > 0;)
                if (log[k].find("HGHT/ 500/") != std::string::npos && log[k].find("V,GN/X=") != std::string::npos)
                    return std::stoi(log[k].substr(log[k].find_last_of(' ') + 1));
            return 0;
        };
        EXPECT_EQ(stride("DAT1 HGHT 500 F24\n"), 2);
        EXPECT_EQ(stride("DAT1 HGHT 500 F24 & THN4\n"), 4);
        const std::string after = label_rows(home / "PRTFIL/PICT.BMP");
        EXPECT_EQ(stride("THN4\nDAT1 HGHT 500 F24\n"), 4);
        // The same values as with the word on the line before: the label
        // rows differ only by the statement's own text.
        const std::string before = label_rows(home / "PRTFIL/PICT.BMP");
        auto stats = [](const std::string& rows) {
            const auto p = rows.find("N/X/MN/SD=");
            return p == std::string::npos ? std::string() : rows.substr(p);
        };
        EXPECT_NE(stats(after), "") << after;
        EXPECT_EQ(stats(after), stats(before));
        EXPECT_EQ(stride("THN4 & DAT1 HGHT 500 F24\n"), 2);
        EXPECT_EQ(stride("THN4 & DAT1 HGHT 500 F24\nDAT1 HGHT 500 F24\n"), 4);
        EXPECT_EQ(stride("THN2\nDAT1 HGHT 500 F24\n"), 2);
        EXPECT_EQ(stride("DAT1 HGHT 500 F24 & FULG\n"), 1);
        EXPECT_EQ(stride("THN4\nXSCT 49N 93W 26N 97W\nPLAN\nDAT1 HGHT 500 F24\n"), 2);
        EXPECT_EQ(stride("THN4\nAREA 40 100 30\nDAT1 HGHT 500 F24\n"), 1);
        home.remove("INITMAP.CRD");
    }
    {
        SCOPED_TRACE("SAVS names are four characters");
        expect_quoted(readme, "`SAVS ETA500` saves no picture and fails the run");
        EXPECT_EQ(run_macro(home, "ETA.GRD", "SV", "LOOP\nHGHT 500 F24 C060\nSAVS ETA500\nENDL\n", "", 300)
                      .exit_code,
                  1);
        EXPECT_FALSE(fs::exists(home / "PRTFIL/ETA500.BMP"));
    }
    {
        SCOPED_TRACE("a single argument is a macro name");
        expect_quoted(readme, "`../zelvarox32 ETA.GRD` opens no file and looks for `MACROS/ETA..CMD`");
        EXPECT_EQ(run_program(home, {"ETA.GRD"}, "", 120).exit_code, 1);
        EXPECT_NE(home.read("M.OUT").find("MACROS\\ETA..CMD"), std::string::npos) << home.read("M.OUT");
        EXPECT_EQ(home.read("M.OUT").find(" OPENED - "), std::string::npos);
    }
    {
        SCOPED_TRACE("an automatic run rewrites CMDS.LST");
        expect_quoted(readme, "An automatic run rewrites `CMDS.LST`");
        ASSERT_EQ(run_program(home, {}, "ETA.GRD\rHGHT 500 F24 C060\rEXIT\r", 300).exit_code, 0);
        EXPECT_NE(home.read("CMDS.LST").find("HGHT  500  F24 C060"), std::string::npos);
        picture("TEMP 850 F24 C002\n");
        EXPECT_EQ(home.read("CMDS.LST").find("HGHT  500  F24 C060"), std::string::npos);
    }
}

}  // namespace
}  // namespace zlv::e2e
