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

}  // namespace
}  // namespace zlv::e2e
