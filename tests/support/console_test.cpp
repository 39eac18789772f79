// Console rows, the 25-row model, waits, the key codes of GETCHAR and the
// console line input.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/blocks.h"
#include "common/blocks_plot.h"
#include "platform/keyboard.h"
#include "platform/system.h"
#include "platform/units.h"
#include "platform/window.h"
#include "support/console.h"
#include "support/dirikeys.h"
#include "tests/support/console_fixture.h"

namespace zlv {
namespace {

using test::ConsoleTest;
using test::bytes;
using test::now_ms;

// ---- GETCHAR ------------------------------------------------------------------------

struct KeyRow {
    // Extended keys arrive as two bytes, a lead of 0 or 224 and then a code; ordinary keys are a
    // single byte.
    std::string keys;  // bytes as kbd_get_char delivers them
    int16_t mode;
    // Two characters in each row: a name such as "UA" for an extended key, or the character itself
    // followed by a blank.
    const char* code;
    const char* what;
};

TEST_F(ConsoleTest, GetcharMapsEveryKeyOfTheTable) {
    // The extended rows use bytes() because a plain literal would end at its first zero byte. In
    // the last row GETCHAR has to pass over eight two-byte keys without a code before 0, 59 gives
    // "1F".
    const std::vector<KeyRow> rows = {
        {"\r", 0, "RE", "Enter"},
        {"\b", 0, "BS", "Backspace"},
        {"\t", 0, "TB", "Tab"},
        {"\x1b", 0, "4F", "Esc gives the code of F4"},
        {bytes({0, 62}), 0, "4F", "F4"},
        {bytes({0, 59}), 0, "1F", "F1"},
        {bytes({0, 67}), 0, "9F", "F9"},
        {bytes({0, 68}), 0, "0F", "F10"},
        {bytes({0, 84}), 0, "1S", "Shift+F1"},
        {bytes({0, 93}), 0, "0S", "Shift+F10"},
        {bytes({224, 133}), 0, "BF", "F11"},
        {bytes({224, 134}), 0, "CF", "F12"},
        {bytes({0, 15}), 0, "BT", "Shift+Tab"},
        {bytes({224, 72}), 0, "UA", "Up"},
        {bytes({224, 80}), 0, "DA", "Down"},
        {bytes({224, 75}), 0, "LA", "Left"},
        {bytes({224, 77}), 0, "RA", "Right"},
        {bytes({224, 73}), 0, "UP", "Page Up"},
        {bytes({224, 81}), 0, "DP", "Page Down"},
        {bytes({224, 71}), 0, "HO", "Home"},
        {bytes({224, 79}), 0, "EN", "End"},
        {bytes({224, 82}), 0, "IN", "Insert"},
        {bytes({224, 83}), 0, "DE", "Delete"},
        {bytes({0, 30}), 0, "AA", "Alt+A"},
        {bytes({0, 16}), 0, "AQ", "Alt+Q"},
        {bytes({0, 50}), 0, "AM", "Alt+M"},
        {bytes({0, 44}), 0, "AZ", "Alt+Z"},
        {"a", 0, "A ", "mode 0 upper-cases"},
        {"a", 1, "a ", "mode 1 keeps the case"},
        {"z", 2, "Z ", "any mode but 1 upper-cases"},
        {"Q", 1, "Q ", "capital stays"},
        {" ", 0, "  ", "blank"},
        {"5", 0, "5 ", "digit"},
        {"-", 0, "- ", "sign"},
        {bytes({0, 94}) + "x", 0, "X ", "Ctrl+F1 beeps and is skipped"},
        {bytes({0, 69, 0, 70, 224, 74, 0, 76, 0, 78, 0, 2, 0, 57, 0, 135, 0, 59}), 0, "1F",
         "a run of unassigned keys is skipped"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        // The '#' is a sentinel for the second GETCHAR below. For F4, bytes 0 and 62, reading one
        // byte too few would leave 62 as the next key, and reading one too many would swallow the
        // '#'.
        plat::kbd_use_script(row.keys + "#");
        KeyCode key;
        GETCHAR(row.mode, key);
        EXPECT_EQ(key.str(), row.code);
        // Exactly the key's bytes were consumed.
        KeyCode next;
        GETCHAR(0, next);
        EXPECT_EQ(next.str(), "# ");
    }
}

TEST_F(ConsoleTest, Inkey32LeavesSecondByteAloneForOrdinaryKeys) {
    plat::kbd_use_script(bytes({'k', 224, 83}));
    // The preset 'q' tells a second byte left alone from one that was cleared to zero.
    char c1 = 0, c2 = 'q';
    INKEY32(c1, c2);
    EXPECT_EQ(c1, 'k');
    EXPECT_EQ(c2, 'q');
    INKEY32(c1, c2);
    // The cast is needed where char is signed: 224 would then compare as -32. The code 83 fits
    // either way.
    EXPECT_EQ(static_cast<unsigned char>(c1), 224);
    EXPECT_EQ(c2, char(83));
}

// DIRIKEYS drops the lead byte and reports it through the flag. Without the flag Up, code 72,
// could not be told from the letter H, which is also 72.
TEST_F(ConsoleTest, DirikeysSplitsExtendedKeys) {
    struct Row {
        std::string keys;
        int32_t k;
        int16_t ext;
    };
    const std::vector<Row> rows = {
        {bytes({224, 72}), 72, 1}, {bytes({0, 59}), 59, 1}, {"a", 'a', 0}, {"\r", 13, 0}};
    for (const auto& row : rows) {
        plat::kbd_use_script(row.keys);
        // No row expects -5, so an output that is left unwritten fails the comparison.
        int32_t k = -5;
        int16_t ext = -5;
        DIRIKEYS(k, ext);
        EXPECT_EQ(k, row.k);
        EXPECT_EQ(ext, row.ext);
    }
}

// ---- text rows ----------------------------------------------------------------------

TEST_F(ConsoleTest, WtzlvlnBlanksTheRowAndShowsAtMost78Characters) {
    // Junk on rows 0 and 1 first.
    plat::gfx_set_color_rgb(kWhite);
    // Cells are 8 pixels wide and 14 high, so 128 characters fill a whole row, and y 14 is the top
    // of row 1.
    plat::gfx_move_to(0, 0);
    plat::gfx_out_text(std::string(128, '#'));
    plat::gfx_move_to(0, 14);
    plat::gfx_out_text(std::string(128, '#'));

    std::string text;
    for (int i = 0; i < 100; ++i) text.push_back(char('A' + i % 26));
    plat::text_set_color_rgb(kYellow);
    WTZLVLN(1, text);

    // Columns count from 1: the text keeps 78 of its 100 characters, and columns 79 and 80 must
    // have lost their junk. The next check covers columns 81 to 128, the rest of the row.
    EXPECT_EQ(screen().row_text(1, 1, 80), text.substr(0, 78) + "  ");
    EXPECT_EQ(screen().row_text(1, 81, 48), std::string(48, ' '));
    EXPECT_EQ(test::GlyphReader::color_at(0, 14), kYellow);
    EXPECT_EQ(screen().row_text(0, 1, 128), std::string(128, '#'));  // row 0 untouched
    EXPECT_EQ(SCRNGEO.IROW, 2);
}

TEST_F(ConsoleTest, WtzlvlnWritesOnTheRowItIsGivenForEveryRow) {
    for (int16_t n : {0, 1, 2, 7, 30, 52, 53}) {
        SCOPED_TRACE(n);
        // A fresh screen for each row keeps the text of the previous pass out of the checks.
        test::setup_screen();
        const std::string shown = "ROW " + std::to_string(n) + " TEXT";
        WTZLVLN(n, shown + "   ");
        EXPECT_EQ(screen().row_text(n, 1, 12), test::padded(shown, 12));
        // The line is not ended: the next write continues after the text.
        plat::text_write("+");
        // The three trailing blanks passed in do not move the write position. For row 7 the shown
        // text has 10 characters, so the '+' stands at x 80, y 98.
        EXPECT_EQ(screen().char_at(8 * int(shown.size()), 14 * n), '+');
    }
}

TEST_F(ConsoleTest, CuzlvlnRecomputesTheSecondRowAndColumnCounts) {
    // Zeroed first, so that the expected counts can only come from the call itself.
    SCRNGEO.NCOLS2 = 0;
    SCRNGEO.NROWS2 = 0;
    CUZLVLN(0);
    // Both divisions drop the remainder: 127 columns cover 1016 pixels and 54 rows cover 756.
    EXPECT_EQ(SCRNGEO.NCOLS2, 127);  // 1023 / 8
    EXPECT_EQ(SCRNGEO.NROWS2, 54);   // 767 / 14
}

TEST_F(ConsoleTest, CuzlvlnThenALineEndMovesToTheNextRow) {
    BLZLVLN(3);
    CUZLVLN(3);
    plat::text_write("FIRST\nSECOND");
    EXPECT_EQ(screen().row_text(3, 1, 6), "FIRST ");
    EXPECT_EQ(screen().row_text(4, 1, 6), "SECOND");
}

// ---- 25-row model -------------------------------------------------------------------

TEST_F(ConsoleTest, LocateMapsLegacyRowsAndColumnsToPixels) {
    struct Row {
        int16_t row, col;
        int x, y;
    };
    // x is 8 * (col + 1), with a negative column taken as 0: column 5 gives 48. Rows 22 to 25 are
    // counted up from the bottom row 54, so 23 lands on row 52; the other rows keep their number,
    // even 26, which lies past the legacy screen.
    const std::vector<Row> rows = {
        {25, 0, 8, 14 * 54},  // legacy bottom row: row NROWS
        {24, 0, 8, 14 * 53},  {23, 5, 48, 14 * 52}, {22, -1, 8, 14 * 51},
        {21, 79, 640, 14 * 21}, {1, 1, 16, 14},     {0, 0, 8, 14},  // row 0 counts as 1
        {26, 3, 32, 14 * 26},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(std::to_string(r.row) + "," + std::to_string(r.col));
        LOCATE(r.row, r.col);
        int x = -1, y = -1;
        plat::gfx_get_position(x, y);
        EXPECT_EQ(x, r.x);
        EXPECT_EQ(y, r.y);
    }
    // POSLIN divides the pixel position by the cell size and drops the remainder: 50 / 14 gives 3
    // and 100 / 8 gives 12. It does not undo LOCATE, which would put row 3, column 12 at x 104, y
    // 42.
    plat::gfx_move_to(100, 50);
    int16_t row = 0, col = 0;
    POSLIN(row, col);
    EXPECT_EQ(row, 3);
    EXPECT_EQ(col, 12);
}

TEST_F(ConsoleTest, PalettesHoldTheirSixteenColours) {
    EXPECT_EQ(chrwrt_color(1), plat::rgb(0, 0, 255));
    EXPECT_EQ(chrwrt_color(6), plat::rgb(255, 119, 0));
    EXPECT_EQ(chrwrt_color(14), plat::rgb(255, 255, 0));
    // The message colours on the full 0..255 scale (their channels are
    // given on the 0..63 scale of the colour registers).
    EXPECT_EQ(cwrite_color(6), plat::rgb(170, 85, 0));
    // On the 0..63 scale 85 is 21 and 170 is 42, since 21 * 255 / 63 is 85.
    EXPECT_EQ(cwrite_color(12), plat::rgb(255, 85, 85));
    EXPECT_EQ(cwrite_color(14), plat::rgb(255, 255, 85));
    EXPECT_EQ(cwrite_color(15), plat::rgb(255, 255, 255));
    // Index 0 and the tested indices outside the sixteen entries give black, so a bad colour
    // number still yields a defined colour.
    for (int i : {0, 16, 17, -1}) {
        EXPECT_EQ(chrwrt_color(i), kBlack) << i;
        EXPECT_EQ(cwrite_color(i), kBlack) << i;
    }
}

TEST_F(ConsoleTest, CwriteStopsAtNulAndAfter80Characters) {
    int32_t istat = 0;
    LOCATE(5, 0);
    // The explicit length 5 carries the zero byte and "CD" into the call; without it the string
    // would already end after "AB" and the stop at NUL would go untested.
    CWRITE(std::string("AB\0CD", 5), 15, istat);
    EXPECT_EQ(istat, 1);
    EXPECT_EQ(screen().text_at(8, 70, 4), "AB  ");
    EXPECT_EQ(test::GlyphReader::color_at(8, 70), cwrite_color(15));
    LOCATE(6, 0);
    CWRITE(std::string(80, 'X') + "YYY", 15, istat);
    // Reading 83 cells covers the three where "YYY" would have appeared.
    EXPECT_EQ(screen().text_at(8, 84, 83), std::string(80, 'X') + "   ");
}

TEST_F(ConsoleTest, WrtstrDrawsContiguousCellsOnTheirBackground) {
    LOCATE(5, 9);  // pixel (80, 70)
    WRTSTR("ABCDEF", 3, 15, 1);
    EXPECT_EQ(screen().text_at(80, 70, 4), "ABC ");
    EXPECT_EQ(test::GlyphReader::bg_color_at(80, 70), plat::rgb(0, 0, 255));  // blue cells
    EXPECT_EQ(test::GlyphReader::color_at(80, 70), kWhite);
    int x = 0, y = 0;
    plat::gfx_get_position(x, y);
    // The pen ends just after the last cell drawn, 80 + 3 * 8, so a following string would join on
    // without a gap.
    EXPECT_EQ(x, 104);
    EXPECT_EQ(y, 70);
    // Redrawing replaces what was there.
    LOCATE(5, 9);
    WRTSTR("XY", 2, 14, 0);
    // Only two cells are redrawn, so the C of the first string stays in the third.
    EXPECT_EQ(screen().text_at(80, 70, 3), "XYC");
}

TEST_F(ConsoleTest, ClrmsgClearsTheLegacyRowAndPutsThePenBack) {
    int32_t istat = 0;
    LOCATE(23, 1);
    CWRITE("SOME MESSAGE", 15, istat);
    plat::gfx_move_to(333, 222);
    CLRMSG(2);  // legacy row 23
    // Legacy row 23 lies two rows above the bottom row 54, which makes it pixel row 14 * 52.
    EXPECT_EQ(screen().text_at(16, 14 * 52, 12), std::string(12, ' '));
    int x = 0, y = 0;
    plat::gfx_get_position(x, y);
    EXPECT_EQ(x, 333);
    EXPECT_EQ(y, 222);
}

// ---- screen ------------------------------------------------------------------------------

TEST_F(ConsoleTest, ErscrnRewindsTheMenuAndCommandPagesAndStopsOthers) {
    struct Row {
        const char* option;
        bool still_open;
    };
    const std::vector<Row> rows = {{"M", true}, {"P", true}, {"A", false}, {"C", false}};
    for (const auto& row : rows) {
        SCOPED_TRACE(row.option);
        PRTSET.POPTL = {Text<1>("A"), Text<1>("M"), Text<1>("C"), Text<1>("D"), Text<1>("P")};
        PRTSET.POPTC = row.option;
        // ERSCRN needs a page in progress to act on: unit 85 open and LPAGE set. Only POPTC
        // differs between the passes, so it alone decides whether the page stays open.
        ASSERT_EQ(io::open_text(85, "PAGE.SVG", io::Status::Unknown), 0);
        PAGEON.LPAGE = true;
        PRTSET.PAGFUL = true;
        LBLCOM.LLBPND = true;
        LBLCOM.NLREQ = 4;
        ERSCRN();
        EXPECT_EQ(io::is_open(85), row.still_open);
        EXPECT_EQ(PAGEON.LPAGE, row.still_open);
        // The page-full flag and the pending label state are reset for each option, whether or not
        // the page stays open.
        EXPECT_FALSE(PRTSET.PAGFUL);
        EXPECT_FALSE(LBLCOM.LLBPND);
        EXPECT_EQ(LBLCOM.NLREQ, 0);
        // Options M and P leave unit 85 open; closing it lets the next pass open the page anew.
        if (io::is_open(85)) io::close(85);
    }
}

TEST_F(ConsoleTest, ErscrnClearsTheWindowUnlessTheMenuIsShown) {
    for (bool menu : {false, true}) {
        test::setup_screen();
        plat::gfx_set_color_rgb(kWhite);
        plat::gfx_move_to(500, 400);
        plat::gfx_out_text("MARK");
        MODEFLG.MENUON = menu;
        ERSCRN();
        EXPECT_EQ(screen().text_at(500, 400, 4), menu ? "MARK" : "    ") << menu;
    }
}

// ---- waits ---------------------------------------------------------------------------------

TEST_F(ConsoleTest, TwaitNegativeWaitsSilently) {
    plat::gfx_set_color_rgb(kWhite);
    plat::gfx_move_to(0, 0);
    plat::gfx_out_text("KEEP");
    const int64_t t0 = now_ms();
    TWAIT(-3);
    const int64_t dt = now_ms() - t0;
    EXPECT_GE(dt, 2990);
    EXPECT_LE(dt, 3100);
    // Row 0 is where a positive wait writes its countdown, so the text surviving there shows that
    // nothing was displayed.
    EXPECT_EQ(screen().row_text(0, 1, 4), "KEEP");
}

TEST_F(ConsoleTest, TwaitZeroReturnsAtOnce) {
    const int64_t t0 = now_ms();
    TWAIT(0);
    EXPECT_LE(now_ms() - t0, 20);
}

TEST_F(ConsoleTest, TwaitShowsTheCountdownOnRowZero) {
    const int64_t t0 = now_ms();
    TWAIT(2);
    const int64_t dt = now_ms() - t0;
    EXPECT_GE(dt, 1990);
    EXPECT_LE(dt, 2100);
    const std::string row = screen().row_text(0, 1, 60);
    // The last countdown shown is 1; time fields are blank-filled.
    EXPECT_EQ(row.substr(0, 46), " PAUSING  1 SECONDS ----- THE CURRENT TIME IS ");
    // The time starts at index 46 with a three-character hour field, followed by two characters
    // each for minutes and seconds. That puts the colons at 49 and 52.
    EXPECT_EQ(row[49], ':');
    EXPECT_EQ(row[52], ':');
    for (int i : {46, 47, 48, 50, 51, 53, 54}) {
        const char c = row[std::size_t(i)];
        EXPECT_TRUE(c == ' ' || (c >= '0' && c <= '9')) << i;
    }
    // Five minutes past reads " 5", so the tens place holds a blank or a digit from 1 to 5.
    EXPECT_NE(row[50], '0') << "minutes are blank-filled, not zero-filled";
    EXPECT_EQ(test::GlyphReader::color_at(8, 0), kYellow);
}

TEST_F(ConsoleTest, MstwaitCountsRisesOfTheHundredths) {
    const int64_t t0 = now_ms();
    MSTWAIT(50);
    const int64_t dt = now_ms() - t0;
    EXPECT_GE(dt, 490);
    // The upper limit allows 24 ms for each of the 50 rises, because a clock that advances in
    // steps coarser than a hundredth shows fewer rises than hundredths.
    EXPECT_LE(dt, 1200);
    const int64_t t1 = now_ms();
    MSTWAIT(0);
    EXPECT_LE(now_ms() - t1, 20);
}

// ---- console line input ------------------------------------------------------------------

TEST_F(ConsoleTest, ReadConsoleLineEditsAndEnds) {
    struct Row {
        std::string keys;
        std::size_t max;
        const char* line;
        const char* what;
    };
    // The codes 72 and 83 are also the letters H and S, so an extended key must be dropped as a
    // pair; dropping only the lead byte would turn "AB" into "AHBS".
    const std::vector<Row> rows = {
        {"HGHT 500\r", 80, "HGHT 500", "plain line"},
        {"AB\bC\r", 80, "AC", "backspace removes the last"},
        {"\b\bX\r", 80, "X", "backspace on an empty line"},
        {"A" + bytes({0, 72}) + "B" + bytes({224, 83}) + "\r", 80, "AB", "extended keys ignored"},
        {"ABCDEF\r", 3, "ABC", "beyond max read and dropped"},
        {"AB" + bytes({7, 27}) + "C\r", 80, "ABC", "control bytes ignored"},
        {"\r", 80, "", "empty line"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        // The 'Z' after Enter must still be waiting afterwards. With a limit of 3, this also
        // proves that D, E and F were read and not left for the next reader.
        plat::kbd_use_script(row.keys + "Z");
        EXPECT_EQ(read_console_line(row.max), row.line);
        EXPECT_EQ(plat::kbd_get_char(), 'Z');  // the line ended at Enter
    }
}

TEST_F(ConsoleTest, ReadConsoleLineEchoesAndErases) {
    BLZLVLN(0);
    CUZLVLN(0);
    plat::text_set_color_rgb(kYellow);
    plat::text_write("PROMPT>");
    plat::kbd_use_script("AB\bC\r");
    EXPECT_EQ(read_console_line(10), "AC");
    // The prompt fills columns 1 to 7. Backspace removes the B from the screen as well as from the
    // line, so C takes its place in column 9 and column 10 stays blank.
    EXPECT_EQ(screen().row_text(0, 1, 10), "PROMPT>AC ");
}

}  // namespace
}  // namespace zlv
