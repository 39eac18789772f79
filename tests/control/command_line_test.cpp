// Tokenising of command lines (CHSTRP), the CMDREC layout helpers, CLRCMD
// and the command history (LSTCMD with "CMDS.LST" / "CMDS.CPY").
#include "control/command_line.h"

#include <gtest/gtest.h>

#include <array>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "common/blocks.h"
#include "control/run_state.h"
#include "platform/paths.h"
#include "platform/units.h"
#include "platform/window.h"
#include "support/console.h"
#include "support/runlog.h"

namespace zlv {
namespace {

namespace fs = std::filesystem;

struct Line {
    std::array<Word, 16> w{};
    std::array<Delim, 16> d{};
};

Line typed(std::string_view text) {
    Line l;
    parse_cmdrec(text, l.w, l.d);
    return l;
}

// Tokenises in place, as the command loop does.
Line tokenised(std::string_view text) {
    Line l = typed(text);
    CHSTRP(l.w, l.d, l.w, l.d, 16);
    return l;
}

// The line as "word|delim" pairs up to the last non-blank group, for
// readable failure messages.
std::string groups_of(const Line& l) {
    int last = 0;
    for (int k = 0; k < 16; ++k)
        if (!l.w[k].blank() || !l.d[k].blank()) last = k + 1;
    std::string s;
    for (int k = 0; k < last; ++k) {
        s += '[';
        s += l.w[k].str();
        s += '|';
        s += l.d[k].str();
        s += ']';
    }
    return s;
}

// ---- CMDREC layout ----------------------------------------------------------

TEST(CmdRec, ColumnsOfWordsAndDelimiters) {
    // Word k in columns 5k-4..5k-1, delimiter k in 5k, word 16 in 76..79.
    std::string text;
    for (int k = 1; k <= 15; ++k) text += "W" + std::string(1, char('A' + k - 1)) + "00" + char('a' + k - 1);
    text += "WP00";
    ASSERT_EQ(text.size(), 79u);
    Line l = typed(text + "TAIL AFTER COLUMN 79");
    EXPECT_EQ(l.w[0], "WA00");
    EXPECT_EQ(l.d[0], "a");
    EXPECT_EQ(l.w[14], "WO00");
    EXPECT_EQ(l.d[14], "o");
    EXPECT_EQ(l.w[15], "WP00");
    EXPECT_EQ(l.d[15], " ");  // not part of the record
    EXPECT_EQ(cmdrec_text(l.w, l.d), text);
}

TEST(CmdRec, ShortTextIsBlankPaddedAndEmptyFieldsWriteBlanks) {
    Line l = typed("HG");
    EXPECT_EQ(l.w[0], "HG  ");
    for (int k = 1; k < 16; ++k) EXPECT_EQ(l.w[k], "    ");
    std::array<Word, 16> empty_words{};  // NUL-filled
    std::array<Delim, 16> empty_delims{};
    EXPECT_EQ(cmdrec_text(empty_words, empty_delims), std::string(79, ' '));
    // Shorter spans than a line: the rest of the record is blank.
    std::array<Word, 2> two{Word("ABCD"), Word("EFGH")};
    std::array<Delim, 1> one{Delim("&")};
    EXPECT_EQ(cmdrec_text(two, one), "ABCD&EFGH" + std::string(70, ' '));
}

TEST(ClearCommand, BlanksTheFirstNEntriesOnly) {
    std::array<Word, 150> w;
    std::array<Delim, 150> d;
    w.fill(Word("XXXX"));
    d.fill(Delim("X"));
    CLRCMD(std::span<Word>(w).first(150), d, 150);
    for (int i = 0; i < 150; ++i) {
        EXPECT_EQ(w[i], "    ");
        EXPECT_EQ(d[i], " ");
    }
    w.fill(Word("XXXX"));
    d.fill(Delim("X"));
    CLRCMD(w, d, 3);
    EXPECT_EQ(w[2], "    ");
    EXPECT_EQ(w[3], "XXXX");
    EXPECT_EQ(d[3], "X");
    // N beyond the storage stops at its end.
    std::array<Word, 16> w16;
    std::array<Delim, 16> d16;
    w16.fill(Word("XXXX"));
    CLRCMD(w16, d16, 150);
    EXPECT_EQ(w16[15], "    ");
}

// ---- CHSTRP -----------------------------------------------------------------

struct TokenCase {
    const char* typed;     // text as typed under the prompt, from column 1
    const char* expected;  // [word|delim] groups after tokenising
    const char* why;
};

const TokenCase kTokenCases[] = {
    {"HGHT 500 F24 C060", "[HGHT| ][ 500| ][ F24| ][C060| ]", "free words right-justified"},
    {"500,HGHT", "[ 500| ][HGHT| ]", "comma separates like a blank"},
    {"500/HGHT", "[ 500|&][HGHT| ]", "slash is stored as &"},
    {"1.5", "[ 1.5| ]", "a dot inside a value stays in the word"},
    {"X.CMD", "[   X|.][ CMD| ]", "dot before C is a delimiter: macro call"},
    {"X. ABC", "[   X|.][ ABC| ]", "dot before a blank is a delimiter"},
    {".ABC", "[ ABC| ]", "leading dot goes with the removed empty group"},
    {"STOP COMMAND", "[STOP| ][  CO|M][MAND| ]", "long word runs into the group on its left"},
    {"   HGHT     500", "[HGHT| ][ 500| ]", "leading and repeated blanks"},
    {"HGHT 500 & TEMP 850", "[HGHT| ][ 500|&][TEMP| ][ 850| ]", "statement separator"},
    {"ABCD CMD", "[ABCD| ][ CMD| ]", "blank before CMD: not a macro call"},
    {"ABCD:", "[ABCD|:]", "colon lands after its word"},
    {"HGHT(500)", "[HGHT| ][ 500| ]", "brackets become blanks"},
    {"A[1]{2}", "[   A| ][   1| ][   2| ]", "square and curly brackets become blanks"},
    {"HGHT&&TEMP", "[HGHT|&][TEMP| ]", "two delimiters share one column"},
    {"ABCDE", "[BCDE| ]", "a five-letter word loses its first letter with the empty group"},
    {"", "", "blank line stays blank"},
};

TEST(CommandTokenise, CasesOfTypedLines) {
    for (const TokenCase& c : kTokenCases) {
        EXPECT_EQ(groups_of(tokenised(c.typed)), c.expected) << c.typed << ": " << c.why;
    }
}

TEST(CommandTokenise, LinesLeftAsTheyAre) {
    // First delimiter ";" or ".", or a text word: copied unchanged, commas too.
    for (const char* text : {"HGHT;500  F24,C060", "ABCD.  500", "TXT1 hello, (world)",
                             "TEXT 1,2"}) {
        Line in = typed(text);
        Line out;
        out.w.fill(Word("ZZZZ"));
        CHSTRP(in.w, in.d, out.w, out.d, 16);
        EXPECT_EQ(cmdrec_text(out.w, out.d), cmdrec_text(in.w, in.d)) << text;
    }
}

// "AREA 35 80 20 & DUMP HGHT 500 F24" read the statement
// after "&" one column off ("HGH 500 24 NOT FOUND"). The untokenised
// statement ends at its "&"; what follows is tokenised.
struct CutCase {
    const char* typed;
    bool cut;
    const char* expected;
    const char* why;
};

const CutCase kCutCases[] = {
    {"AREA 35 80 20 & DUMP HGHT 500 F24", true,
     "[AREA| ][35 8|0][ 20 |&][DUMP| ][HGHT| ][ 500| ][ F24| ]", "the \"&\" in a delimiter column"},
    {"AREA 35 80 20& DUMP", true, "[AREA| ][35 8|0][ 20 |&][DUMP| ]", "the \"&\" inside a word column"},
    {"AREA 35 80& DUMP", true, "[AREA| ][35 8|0][    |&][DUMP| ]",
     "the \"&\" in the first column of a group: the group before keeps its last character"},
    {"AREA 35 80 20", false, "[AREA| ][35 8|0][ 20 | ]", "no \"&\": the line as it is"},
    {"AREA 35 80 20 & HGHT 500 & TEMP 850", true,
     "[AREA| ][35 8|0][ 20 |&][HGHT| ][ 500|&][TEMP| ][ 850| ]", "the later statements keep their \"&\""},
    {"XSCT 40 100 30 90&HGHT 500", true, "[XSCT| ][40 1|0][0 30| ][90  |&][HGHT| ][ 500| ]",
     "a section line the same way"},
};

TEST(CommandTokenise, UntokenisedStatementEndsAtItsAmpersand) {
    for (const CutCase& c : kCutCases) {
        Line l = typed(c.typed);
        EXPECT_EQ(cut_after_untokenised_statement(l.w, l.d), c.cut) << c.typed;
        EXPECT_EQ(groups_of(l), c.expected) << c.typed << ": " << c.why;
    }
}

TEST(CommandTokenise, FullLineOfFixedColumnsIsUnchangedAndRetokenisingIsStable) {
    Line l;
    for (int k = 0; k < 16; ++k) {
        l.w[k] = right_justified(std::to_string(100 + k));
        l.d[k] = (k == 7) ? "&" : " ";
    }
    const std::string before = cmdrec_text(l.w, l.d);
    CHSTRP(l.w, l.d, l.w, l.d, 16);
    EXPECT_EQ(cmdrec_text(l.w, l.d), before);
    Line again = tokenised("HGHT 500 F24 C060 & TEMP 850 X.CMD STOP COMMAND");
    const std::string once = cmdrec_text(again.w, again.d);
    CHSTRP(again.w, again.d, again.w, again.d, 16);
    EXPECT_EQ(cmdrec_text(again.w, again.d), once);
}

TEST(CommandTokenise, SeparateOutputLeavesInputUntouched) {
    Line in = typed("500/HGHT");
    const std::string before = cmdrec_text(in.w, in.d);
    Line out;
    CHSTRP(in.w, in.d, out.w, out.d, 16);
    EXPECT_EQ(cmdrec_text(in.w, in.d), before);
    EXPECT_EQ(groups_of(out), "[ 500|&][HGHT| ]");
}

// Lines whose words need more than the 80 columns keep their beginning;
// what does not fit at the end is dropped, nothing is written outside.
TEST(CommandTokenise, OverLongLineKeepsItsBeginning) {
    // 20 one-letter words need 20 groups: the first 16 are kept.
    Line l = tokenised("A B C D E F G H I J K L M N O P Q R S T");
    std::string expect;
    for (char c = 'A'; c <= 'P'; ++c) expect += std::string("[   ") + c + "| ]";
    EXPECT_EQ(groups_of(l), expect);

    // A long first word takes two groups, so the last word does not fit.
    Line m = tokenised("ABCDEFGH B C D E F G H I J K L M N O P");
    EXPECT_EQ(m.w[0], " ABC");
    EXPECT_EQ(m.d[0], "D");
    EXPECT_EQ(m.w[1], "EFGH");
    EXPECT_EQ(m.w[2], "   B");
    EXPECT_EQ(m.w[15], "   O");

    // 80 characters without a blank: one word running through every group.
    Line x;
    x.w.fill(Word("XXXX"));
    x.d.fill(Delim("X"));
    CHSTRP(x.w, x.d, x.w, x.d, 16);
    EXPECT_EQ(cmdrec_text(x.w, x.d), std::string(79, 'X'));
    EXPECT_EQ(x.d[15], " ");
}

TEST(CommandTokenise, ShortSpansAreNotOverrun) {
    // Only as many words as given are read and written.
    std::array<Word, 3> w{Word("HGHT"), Word(" 500"), Word("ZZZZ")};
    std::array<Delim, 3> d{Delim(" "), Delim(" "), Delim(" ")};
    std::array<Word, 2> ow{};
    std::array<Delim, 2> od{};
    CHSTRP(w, d, ow, od, 16);
    EXPECT_EQ(ow[0], "HGHT");
    EXPECT_EQ(ow[1], " 500");
}

// ---- LSTCMD -----------------------------------------------------------------

// Yellow pixels in text row `row` (1-based, as the window counts), columns
// c1..c2.
int yellow_in_cells(int row, int c1, int c2) {
    const plat::Framebuffer& fb = plat::framebuffer();
    int n = 0;
    for (int y = (row - 1) * plat::kCellH; y < row * plat::kCellH && y < fb.height; ++y)
        for (int x = (c1 - 1) * plat::kCellW; x < c2 * plat::kCellW && x < fb.width; ++x)
            if (fb.pixels[std::size_t(y) * fb.width + x] == kYellow) ++n;
    return n;
}

class CommandHistory : public ::testing::Test {
protected:
    void SetUp() override {
        reset_run_state();
        plat::window_reset();
        old_cwd_ = fs::current_path();
        dir_ = fs::temp_directory_path() /
               ("zlv_cmdline_" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) +
                "_" + ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(dir_);
        fs::create_directories(dir_);
        fs::current_path(dir_);
        plat::set_home_dir(dir_);
        // As the start-up leaves them: 22 blank records each.
        write_file("CMDS.LST", std::vector<std::string>(22, std::string(79, ' ')));
        write_file("CMDS.CPY", std::vector<std::string>(22, std::string(79, ' ')));
    }
    void TearDown() override {
        io::close_all();
        fs::current_path(old_cwd_);
        std::error_code ec;
        fs::remove_all(dir_, ec);
    }

    void write_file(const std::string& name, const std::vector<std::string>& lines) {
        std::ofstream f(dir_ / name, std::ios::binary | std::ios::trunc);
        for (const std::string& s : lines) f << s << '\n';
    }
    std::vector<std::string> history() const {
        std::ifstream f(dir_ / "CMDS.LST", std::ios::binary);
        std::vector<std::string> lines;
        std::string s;
        while (std::getline(f, s)) lines.push_back(s);
        return lines;
    }
    // A typed line through the tokeniser and the history, as the loop does.
    int32_t enter(std::string_view text, Line* out = nullptr, int32_t nlines = 1) {
        Line l = tokenised(text);
        int32_t ier = -7;
        LSTCMD(l.w, l.d, nlines, ier);
        if (out) *out = l;
        return ier;
    }
    static std::string rec(std::string_view text) {
        Line l = tokenised(text);
        return cmdrec_text(l.w, l.d);
    }
    void enter_numbered(int count) {
        for (int i = 1; i <= count; ++i) ASSERT_EQ(enter("HGHT " + std::to_string(i)), 0);
    }

    fs::path dir_;
    fs::path old_cwd_;
};

TEST_F(CommandHistory, NewestFirstAndAtMost21Lines) {
    enter_numbered(25);
    std::vector<std::string> h = history();
    ASSERT_EQ(h.size(), 21u);
    for (int i = 0; i < 21; ++i) {
        EXPECT_EQ(h[i], rec("HGHT " + std::to_string(25 - i))) << "record " << i + 1;
        EXPECT_EQ(h[i].size(), 79u);
    }
    EXPECT_FALSE(io::is_open(kUnitHistory));
    EXPECT_FALSE(io::is_open(kUnitHistoryCopy));
}

TEST_F(CommandHistory, FirstUpdateLeaves21LinesWithTheLineOnTop) {
    Line l;
    EXPECT_EQ(enter("OPEN GRIDFILE.GRD", &l), 0);
    std::vector<std::string> h = history();
    ASSERT_EQ(h.size(), 21u);
    EXPECT_EQ(h[0], cmdrec_text(l.w, l.d));
    for (int i = 1; i < 21; ++i) EXPECT_EQ(h[i], std::string(79, ' '));
}

// A line from a product list or a macro may carry control bytes: the
// history keeps (and later lists and repeats) it as the run log shows it.
TEST_F(CommandHistory, ControlBytesAreKeptAsTheRunLogShowsThem) {
    ASSERT_EQ(enter(std::string("CNUM 1\x07\x1b" "2 HGHT\x7f")), 0);
    const std::string top = history().at(0);
    EXPECT_EQ(top, runlog_text(rec(std::string("CNUM 1\x07\x1b" "2 HGHT\x7f"))));
    EXPECT_NE(top.find("1??2"), std::string::npos) << top;
    for (char c : top) EXPECT_TRUE(c >= ' ' && c <= '~') << int(c);
}

TEST_F(CommandHistory, RepeatWithOverlayDelimiterAddsAmpersandAndIsNotKept) {
    enter("HGHT 500");
    enter("TEMP 850 C2");
    const std::vector<std::string> before = history();
    Line l;
    EXPECT_EQ(enter("RPT1&", &l), 0);
    EXPECT_EQ(groups_of(l), "[TEMP| ][ 850| ][  C2|&]");
    EXPECT_EQ(history(), before);
    // Without "&" the line comes back as it was.
    EXPECT_EQ(enter("RPT2", &l), 0);
    EXPECT_EQ(groups_of(l), "[HGHT| ][ 500| ]");
    EXPECT_EQ(history(), before);
}

TEST_F(CommandHistory, RepeatOfAFullLinePutsAmpersandInDelimiter16) {
    std::string full;
    for (int k = 0; k < 16; ++k) full += "W" + std::to_string(10 + k) + " ";
    enter(full);
    Line l;
    EXPECT_EQ(enter("RPT1&", &l), 0);
    EXPECT_EQ(l.w[15], " W25");
    EXPECT_EQ(l.d[15], "&");
    EXPECT_EQ(l.d[14], " ");
}

TEST_F(CommandHistory, LettersLabelTheTenthToTwentyFirstLines) {
    enter_numbered(21);
    Line l;
    EXPECT_EQ(enter("RPTA", &l), 0);
    EXPECT_EQ(groups_of(l), "[HGHT| ][  12| ]");  // tenth most recent of 1..21
    EXPECT_EQ(enter("RPTL", &l), 0);
    EXPECT_EQ(groups_of(l), "[HGHT| ][   1| ]");
    EXPECT_EQ(enter("RPT9", &l), 0);
    EXPECT_EQ(groups_of(l), "[HGHT| ][  13| ]");
}

TEST_F(CommandHistory, ShowLineReturnsOneAndChangesNothing) {
    enter_numbered(4);
    const std::vector<std::string> before = history();
    Line l;
    EXPECT_EQ(enter("CMD3", &l), 1);
    EXPECT_EQ(groups_of(l), "[HGHT| ][   2| ]");
    // "  RPT3-" on the second row of the window of rows 2 and 3 from column 2.
    EXPECT_EQ(yellow_in_cells(3, 2, 3), 0);
    EXPECT_GT(yellow_in_cells(3, 4, 7), 0);
    EXPECT_EQ(history(), before);
}

TEST_F(CommandHistory, LabelsOutOfRangeAreOrdinaryLines) {
    enter_numbered(2);
    for (const char* word : {"RPT0", "RPTM", "CMDZ", "RPT-"}) {
        Line l;
        EXPECT_EQ(enter(word, &l), 0) << word;
        EXPECT_EQ(l.w[0], word);
        EXPECT_EQ(history()[0], rec(word)) << word << " is added to the history";
    }
    EXPECT_EQ(history()[4], rec("HGHT 2"));
}

TEST_F(CommandHistory, MacroCallsAreNotKept) {
    enter("HGHT 500");
    const std::vector<std::string> before = history();
    for (const char* text : {"X.CMD", "ABCD:", "ABCD."}) {
        Line l;
        EXPECT_EQ(enter(text, &l), 0) << text;
        EXPECT_EQ(history(), before) << text;
    }
}

TEST_F(CommandHistory, ListingReturnsOneAndLeavesTheHistory) {
    enter_numbered(3);
    const std::vector<std::string> before = history();
    for (const char* word : {"CMDS", "LCMD"}) {
        EXPECT_EQ(enter(word), 1) << word;
        EXPECT_EQ(history(), before) << word;
        EXPECT_EQ(SCRNGEO.IROW, 26);
    }
    // " RPT1-" and the words on the first listed row, nothing below row 25.
    EXPECT_GT(yellow_in_cells(5, 2, 6), 0);
    EXPECT_GT(yellow_in_cells(25, 2, 6), 0);
    EXPECT_EQ(yellow_in_cells(26, 1, 128), 0);
    // Shown in the middle of a macro the listing is still only shown.
    EXPECT_EQ(enter("CMDS", nullptr, 9999), 1);
    EXPECT_EQ(history(), before);
}

TEST_F(CommandHistory, MacroLinesDoNotChangeTheHistory) {
    enter("HGHT 500");
    const std::vector<std::string> before = history();
    Line l;
    EXPECT_EQ(enter("TEMP 850", &l, 9999), 0);
    EXPECT_EQ(enter("RPT1&", &l, 9999), 0);
    EXPECT_EQ(l.w[0], "RPT1");  // not replaced either
    EXPECT_EQ(history(), before);
}

TEST_F(CommandHistory, ShortAndOverlongHistoryFilesAreCutAndPadded) {
    write_file("CMDS.LST", {"HGHT  500" + std::string(150, 'Z'), "TEMP"});
    Line l;
    EXPECT_EQ(enter("RPT1", &l), 0);
    EXPECT_EQ(groups_of(l).substr(0, 16), "[HGHT| ][ 500|Z]");
    EXPECT_EQ(l.w[15], "ZZZZ");
    EXPECT_EQ(enter("RPT7", &l), 0);  // beyond the end of the file: a blank line
    EXPECT_EQ(groups_of(l), "");
    EXPECT_EQ(enter("DWPT 700"), 0);
    std::vector<std::string> h = history();
    ASSERT_EQ(h.size(), 21u);
    EXPECT_EQ(h[0], rec("DWPT 700"));
    EXPECT_EQ(h[1], ("HGHT  500" + std::string(150, 'Z')).substr(0, 79));
    EXPECT_EQ(h[2], "TEMP" + std::string(75, ' '));
    EXPECT_EQ(h[3], std::string(79, ' '));
}

TEST_F(CommandHistory, MissingHistoryFileIsCreated) {
    fs::remove(dir_ / "CMDS.LST");
    fs::remove(dir_ / "CMDS.CPY");
    EXPECT_EQ(enter("HGHT 500"), 0);
    std::vector<std::string> h = history();
    ASSERT_EQ(h.size(), 21u);
    EXPECT_EQ(h[0], rec("HGHT 500"));
}

}  // namespace
}  // namespace zlv
