// Help: the menu loop and its options, the paged texts, the sorted list,
// the detailed help and the one-line description, hostile words and help
// files without their end line or with lines too long to read.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "common/blocks.h"
#include "platform/keyboard.h"
#include "support/help.h"
#include "tests/support/console_fixture.h"

namespace zlv {
namespace {

using test::capture_console;
using test::console_text;
using test::setup_screen;

int count_of(const std::string& text, const std::string& part) {
    int n = 0;
    for (std::size_t p = text.find(part); p != std::string::npos; p = text.find(part, p + 1)) ++n;
    return n;
}

class HelpTest : public test::ConsoleTest {
protected:
    void SetUp() override {
        test::ConsoleTest::SetUp();
        home.write_messages({{247, "NO HELP FOR"},
                             {248, "HELP FOR"},
                             {249, "NO DETAILED HELP FOR"},
                             {250, "PRESS ENTER FOR MORE"}});
        std::filesystem::create_directories(home.dir() / "HELP");
        std::filesystem::create_directories(home.dir() / "MACROS");
        home.write_file("DATA/CMDHLP.MNU", " THE HELP MENU\n 1 GENERAL\n X LEAVE\n");
        home.write_file("HELP/HELP.DAT", "GENERAL PAGE ONE\nMORE OF ONE\n**- PAGE TWO\nTWO\n%\nNOT SHOWN\n");
        home.write_file("HELP/HLPC.DAT",
                        " ... COMMANDS\n\nGRAD Gradient of the top grid.\n**- MORE\n"
                        "CINT Ask for the contour interval.\nMAP  A new map frame.\n%%%%\n"
                        "ZZZZ After the end line.\n");
        home.write_file("HELP/HLPG.DAT", " ... CODES\nHGHT Geopotential height.\n%%%%\n");
        home.write_file("HELP/HGHT.HLP", "HGHT Height from its own file.\n  DETAIL OF HGHT\n%%%%\n");
        home.write_file("HELP/ONLY.HLP", "ONLY Described by its file alone.\n%%%%\n");
        capture_console();
    }
    std::string row(int r) const { return test::padded(screen().row_text(r, 1, 60), 60); }
};

std::string rtrim(std::string s) {
    while (!s.empty() && s.back() == ' ') s.pop_back();
    return s;
}

// Every menu option runs what it names, and "x" leaves.
TEST_F(HelpTest, EveryMenuOptionWorksAndXLeaves) {
    plat::kbd_use_script(
        "1\r\r\r"      // the general help: page one, Enter, page two, Enter ends it
        "2\rx\r"       // the command list paged: X at the first page ends it
        "3\r\r"        // the sorted command list: one page
        "4\r\r"        // the parameter-code list paged
        "5\r\r"        // the sorted parameter-code list
        "hght\r\r"     // a word: its detailed help, Enter after the page
        "x\r");
    HELP();
    const std::string& out = console_text();
    EXPECT_EQ(count_of(out, "THE HELP MENU"), 7);  // shown before every answer
    EXPECT_EQ(count_of(out, " OPTION? "), 7);
    EXPECT_NE(out.find("GENERAL PAGE ONE"), std::string::npos);
    EXPECT_NE(out.find("**- PAGE TWO"), std::string::npos);  // the held line opens page two
    EXPECT_EQ(out.find("NOT SHOWN"), std::string::npos);
    EXPECT_NE(out.find("GRAD Gradient of the top grid."), std::string::npos);
    EXPECT_NE(out.find("ALPHABETIZING"), std::string::npos);
    EXPECT_EQ(count_of(out, "ALPHABETICAL HELP"), 2);
    EXPECT_NE(out.find("HGHT Geopotential height."), std::string::npos);
    EXPECT_NE(out.find("DETAIL OF HGHT"), std::string::npos);
    EXPECT_EQ(out.find("ZZZZ"), std::string::npos);  // after the list's end line
    EXPECT_TRUE(io::is_open(61));  // the menu stays connected, rewound
}

// Enter alone at " OPTION? " shows the menu again without looking up a word.
TEST_F(HelpTest, ABlankAnswerShowsTheMenuAgain) {
    plat::kbd_use_script("\r  \rx\r");
    HELP();
    const std::string& out = console_text();
    EXPECT_EQ(count_of(out, " OPTION? "), 3);
    EXPECT_EQ(out.find("NO HELP FOR"), std::string::npos);
    EXPECT_EQ(out.find("NO DETAILED HELP FOR"), std::string::npos);
}

TEST_F(HelpTest, MenuWithoutItsFileSaysSo) {
    home.write_file("DATA/CMDHLP.MNU", "");
    std::filesystem::remove(home.dir() / "DATA/CMDHLP.MNU");
    plat::kbd_use_script("");
    HELP();  // no key is read
    EXPECT_EQ(rtrim(row(0)), " ---- THE HELP MENU DATA\\CMDHLP.MNU CANNOT BE OPENED ----");
}

// An answer that is no option is a word: its detailed help, or message 249
// with the list's line, or message 247 when neither list holds it.
TEST_F(HelpTest, AWordWithoutItsFileShowsTheListLineOrNoHelp) {
    struct Case {
        const char* word;
        std::string row1, row2;
    };
    const Case cases[] = {
        {"GRAD", " GRAD Gradient of the top grid.", "NO DETAILED HELP FOR  GRAD"},
        {" MAP", " MAP  A new map frame.", "NO DETAILED HELP FOR   MAP"},  // as the list writes it
        {"NOPE", "NO HELP FOR  NOPE", "NO DETAILED HELP FOR  NOPE"},
        {"    ", "NO HELP FOR", "NO DETAILED HELP FOR"},  // a blank word matches no layout line
    };
    for (const Case& c : cases) {
        setup_screen();
        HLPX(Word(c.word));
        EXPECT_EQ(rtrim(row(1)), c.row1) << c.word;
        EXPECT_EQ(rtrim(row(2)), c.row2) << c.word;
    }
    // A word with a mark finds its file by the spelled-out name.
    home.write_file("HELP/FH%2B1.HLP", "FH+1 Step the hour.\n  STEP DETAIL\n%%%%\n");
    plat::kbd_use_script("\r");
    HLPX(Word("FH+1"));
    EXPECT_NE(console_text().find("STEP DETAIL"), std::string::npos);
    // One-line descriptions: from the lists, then from the word's file.
    setup_screen();
    HLPC(Word("HGHT"));
    EXPECT_EQ(rtrim(row(1)), " HGHT Geopotential height.");
    HLPC(Word("ONLY"));
    EXPECT_EQ(rtrim(row(1)), " ONLY Described by its file alone.");
}

TEST_F(HelpTest, DetailedHelpPagesNineteenLinesAtATime) {
    std::string text;
    for (int i = 1; i <= 45; ++i) text += "LINE " + std::to_string(i) + "\n";
    home.write_file("HELP/LONG.HLP", text);  // no end line: the file's end ends it
    // Three pages (19, 19, 7), each followed by message 250 and a line; the
    // script ends at the last page's line, so that page stays on the screen.
    plat::kbd_use_script("\r\r");
    EXPECT_THROW(HLPX(Word("LONG")), plat::KeySourceEnded);
    EXPECT_EQ(count_of(console_text(), "PRESS ENTER FOR MORE"), 3);
    EXPECT_EQ(rtrim(row(3)), "LINE 39");
    EXPECT_EQ(rtrim(row(9)), "LINE 45");
    EXPECT_EQ(rtrim(row(10)), "");  // nothing of the page before stays
    EXPECT_EQ(rtrim(row(21)), "");
    EXPECT_EQ(rtrim(row(22)), "PRESS ENTER FOR MORE");
    EXPECT_EQ(rtrim(row(1)), " LINE 1");  // in no list: its first line describes it
}

TEST_F(HelpTest, SortedListKeepsDuplicatesTheLaterFirst) {
    home.write_file("HELP/SORT.DAT",
                    " ... HEADING\n"
                    "ZETA last\n"
                    "ALFA read first\n"
                    "**- PAGE\n"
                    "    \n"
                    "ALFA read second\n"
                    "\xC1XYZ a high code sorts first\n"
                    "%%%%\n"
                    "AAAA after the end\n");
    std::vector<HelpRow> work(kHelpListRows);
    plat::kbd_use_script("\r");
    HELPA(work, "SORT.DAT");
    const std::string& out = console_text();
    const std::size_t high = out.find("XYZ a high code");
    const std::size_t second = out.find("ALFA read second");
    const std::size_t first = out.find("ALFA read first");
    const std::size_t zeta = out.find("ZETA last");
    ASSERT_NE(high, std::string::npos);
    EXPECT_LT(high, second);
    EXPECT_LT(second, first);
    EXPECT_LT(first, zeta);
    EXPECT_EQ(out.find("HEADING"), std::string::npos);  // layout lines are no rows
    EXPECT_EQ(out.find("AAAA"), std::string::npos);
    EXPECT_EQ(count_of(out, "ALPHABETICAL HELP"), 1);
}

TEST_F(HelpTest, SortedListPagesTwentyThreeRows) {
    std::string text;
    for (int i = 0; i < 30; ++i) text += std::string("W") + char('A' + i % 26) + char('A' + i / 26) + "X row\n";
    home.write_file("HELP/MANY.DAT", text);
    std::vector<HelpRow> work(kHelpListRows);
    plat::kbd_use_script("\r\r");  // page one (23 rows), then page two (7)
    HELPA(work, "MANY.DAT");
    EXPECT_EQ(count_of(console_text(), "ALPHABETICAL HELP"), 2);
    EXPECT_EQ(count_of(console_text(), "> To Continue HELP"), 2);
    // An X at the first page ends the list there.
    capture_console();
    plat::kbd_use_script("x\r");
    HELPA(work, "MANY.DAT");
    EXPECT_EQ(count_of(console_text(), "ALPHABETICAL HELP"), 1);
}

// Words from input become paths only as plain names.
TEST_F(HelpTest, HostileWordsNeverBecomePaths) {
    home.write_file("X.HLP", "X    OUTSIDE THE HELP FOLDER\n%%%%\n");
    home.write_file("HELP/X.HLP", "X    INSIDE\n%%%%\n");
    for (const char* w : {"../X", "..\\X", "/X", "\\X", "C:X", "A B", ".."}) {
        EXPECT_EQ(help_file_name(Word(w)), "") << w;
        setup_screen();
        plat::kbd_use_script("");
        HLPX(Word(w));  // no file: nothing paged, no key read
        EXPECT_EQ(console_text().find("OUTSIDE"), std::string::npos) << w;
        EXPECT_EQ(console_text().find("INSIDE"), std::string::npos) << w;
    }
    EXPECT_EQ(help_file_name(Word("FH+1")), "FH%2B1");  // marks spelled out
    EXPECT_EQ(help_file_name(Word("   ?")), "%3F");
    EXPECT_EQ(help_file_name(Word(" MAP")), "MAP");
}

// A text without its end line ends at the end of the file; lines too long
// are cut, and a line too long to read at all ends the text with a message.
TEST_F(HelpTest, BadHelpFilesEndWithAMessageNeverAHang) {
    const std::string huge(2 << 20, 'A');  // longer than a line can be read
    home.write_file("HELP/NOEND.DAT", "FIRST\nSECOND\n");
    home.write_file("HELP/WIDE.DAT", std::string(300, 'W') + "\nNEXT\n%\n");
    home.write_file("HELP/HUGE.DAT", "BEFORE\n" + huge + "\nAFTER\n%\n");
    home.write_file("HELP/HUGE.HLP", "HUGE A word\n" + huge + "\n%%%%\n");
    struct Case {
        const char* file;
        const char* shown;
        const char* not_shown;
        bool message;
    };
    const Case cases[] = {
        {"NOEND.DAT", "SECOND", nullptr, false},
        {"WIDE.DAT", "NEXT", "WWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWW", false},
        {"HUGE.DAT", "BEFORE", "AFTER", true},
    };
    for (const Case& c : cases) {
        capture_console();
        plat::kbd_use_script("\r");  // one page prompt, then the text has ended
        HELPX(c.file);
        const std::string& out = console_text();
        EXPECT_NE(out.find(c.shown), std::string::npos) << c.file;
        if (c.not_shown) {
            EXPECT_EQ(out.find(c.not_shown), std::string::npos) << c.file;
        }
        EXPECT_EQ(out.find("A LINE CANNOT BE READ") != std::string::npos, c.message) << c.file;
        EXPECT_EQ(count_of(out, "> To Continue HELP"), 1) << c.file;
    }
    capture_console();
    plat::kbd_use_script("\r");
    HLPX(Word("HUGE"));
    EXPECT_NE(console_text().find("HELP\\HUGE.HLP: A LINE CANNOT BE READ"), std::string::npos);
    capture_console();
    std::vector<HelpRow> work(kHelpListRows);
    plat::kbd_use_script("\r");
    HELPA(work, "HUGE.DAT");
    EXPECT_NE(console_text().find("A LINE CANNOT BE READ"), std::string::npos);
    EXPECT_NE(console_text().find("BEFORE"), std::string::npos);
}

}  // namespace
}  // namespace zlv
