// Numbered messages: the line layouts, GETMSG on a small message file, the
// display and wait modes of WTZLVMSG and WRTMSG, and the error reporters.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "common/blocks.h"
#include "platform/keyboard.h"
#include "platform/system.h"
#include "platform/units.h"
#include "platform/window.h"
#include "support/console.h"
#include "support/messages.h"
#include "tests/support/console_fixture.h"

namespace zlv {
namespace {

using test::padded;
using test::bytes;
using test::now_ms;

// The letters run on in order and start again after 26, so a line cut or shifted by one column
// differs from the expected text. A row of equal characters would hide a shift.
std::string letters(std::size_t n, char first = 'A') {
    std::string s;
    for (std::size_t i = 0; i < n; ++i) s.push_back(char(first + i % 26));
    return s;
}

// ---- line layouts ---------------------------------------------------------------------

TEST(MessageLines, WtzlvmsgLineLayouts) {
    struct Row {
        std::string message, insert, expected;
        const char* what;
    };
    // 70 characters and two blanks leave columns 73 to 78, which is room for six of the ten
    // digits.
    const std::string m70 = letters(70);
    // After 76 characters the two blanks take columns 77 and 78, so the insert would start at
    // column 79 and is dropped.
    const std::string m76 = letters(76);
    // An empty message and a blank one differ. With no message the insert starts in column 1,
    // while 77 blanks are trimmed to nothing but still get the two separating blanks, so the
    // insert starts in column 3.
    const std::vector<Row> rows = {
        {"", "ABC", "ABC", "no message: the insert from column 1"},
        {"HELLO", "XY", "HELLO  XY", "two blanks after the message"},
        {"HELLO     ", "XY", "HELLO  XY", "trailing blanks of the message removed"},
        {"HELLO", "", "HELLO", "blank insert"},
        {"HELLO", "   ", "HELLO", "all-blank insert"},
        {m70, "0123456789", m70 + "  012345", "insert cut at column 78"},
        {m76, "ABC", m76, "no room for the insert after 76 characters"},
        {std::string(77, ' '), "AB", "  AB", "blank message text: the insert from column 3"},
        {"", letters(100, 'a'), letters(78, 'a'), "long insert cut at 78"},
        {letters(90), "", letters(77), "message limited to its 77 characters"},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.what);
        const std::string line = wtzlvmsg_line(r.message, r.insert);
        // The length is checked apart from the text because callers get a full 78-column line even
        // when the text is short.
        EXPECT_EQ(line.size(), 78u);
        EXPECT_EQ(line, padded(r.expected, 78));
    }
}

TEST(MessageLines, WtzlvmsgSuffixOnlyWhenItFits) {
    struct Row {
        std::size_t line_len;
        std::string suffix;
        bool fits;
    };
    // The limit is 77 columns, one less than the line: 50 + 27 = 77 fits and 51 + 27 = 78 does
    // not. In the second row 40 + 15 + 20 = 75, so that suffix fits even with its trailing blanks
    // counted.
    const std::vector<Row> rows = {
        {60, letters(20, 'a'), false},         // 60 + 20 does not fit in 77
        {40, "  PRESS ANY KEY" + std::string(20, ' '), true},
        {50, letters(27, 'a'), true},          // 77 in all
        {51, letters(27, 'a'), false},         // 78
        {0, letters(35, 'a'), true},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.line_len);
        const std::string line = padded(letters(r.line_len), 78);
        // Starts as the opposite of the expected answer, so a call that leaves the flag alone
        // fails.
        bool fits = !r.fits;
        const std::string out = wtzlvmsg_append_suffix(line, r.suffix, fits);
        EXPECT_EQ(fits, r.fits);
        if (r.fits) {
            EXPECT_EQ(out, padded(letters(r.line_len) + r.suffix, 78));  // directly after the text
        } else {
            // When the suffix does not fit, the line must come back whole, not with a part of the
            // suffix.
            EXPECT_EQ(out, line);
        }
    }
}

TEST(MessageLines, WrtmsgLineLayouts) {
    struct Row {
        std::string message, insert;
        int16_t nchr;
        std::string expected;  // columns 1 to 77
        const char* what;
    };
    // The insert starts one blank after the message but never later than column 77. After 76
    // letters the blank would push it to column 78, so the blank is given up and X lands in column
    // 77; after 77 letters X overwrites the last letter.
    const std::vector<Row> rows = {
        {"HELLO", "WORLD", 5, "HELLO WORLD", "one blank after the message"},
        {"HELLO", "WORLD", 3, "HELLO WOR", "first NCHR characters"},
        {"HELLO", "WORLD", 0, "HELLO", "NCHR 0: no insert"},
        {"HELLO", "AB", 10, "HELLO AB", "NCHR beyond the insert"},
        {"", "ABC", 3, "ABC", "no message: column 1"},
        {"A", "XY", 2, "A XY", "short message"},
        {letters(76), "XYZ", 3, letters(76) + "X", "cut at column 77"},
        {letters(77), "XYZ", 3, letters(76) + "X", "insert from column 77 at most"},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.what);
        const std::string line = wrtmsg_line(r.message, r.insert, r.nchr);
        ASSERT_EQ(line.size(), 78u);
        // Columns 1 to 77 are compared apart from column 78, which holds a zero byte and not a
        // blank. Comparing the whole line with a blank-padded text would fail.
        EXPECT_EQ(line.substr(0, 77), padded(r.expected, 77));
        EXPECT_EQ(line[77], '\0');
    }
}

TEST(MessageLines, RderrInsertLayouts) {
    struct Row {
        std::string routine, file;
        int16_t ierr;
        std::string expected;
    };
    // The layout is the file name cut to 20 characters, a blank, the routine in 8 columns, a blank
    // and the code in 4 digits: 20 + 1 + 8 + 1 + 4 = 34. The name is trimmed first, so a short one
    // pulls the rest to the left. A negative code leaves its columns blank, while zero is written
    // as 0000.
    const std::vector<Row> rows = {
        {"POSFIL", "DATA\\FILTBL.DAT", 29, "DATA\\FILTBL.DAT POSFIL   0029"},
        {"POSFIL", "DATA\\FILTBL.DAT   ", -1, "DATA\\FILTBL.DAT POSFIL"},
        {"LBINIT", "USER\\A-VERY-LONG-FILE-NAME.DAT", 7, "USER\\A-VERY-LONG-FIL LBINIT   0007"},
        {"VERYLONGNAME", "X", 1234, "X VERYLONG 1234"},
        {"R", "", 0, " R        0000"},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.routine + " " + r.file);
        const std::string ins = rderr_insert(r.routine, r.file, r.ierr);
        EXPECT_EQ(ins, padded(r.expected, 34));
    }
}

// ---- GETMSG --------------------------------------------------------------------------------

class MessagesTest : public test::ConsoleTest {
protected:
    void SetUp() override {
        test::ConsoleTest::SetUp();
        // A problem with the message file is logged once, so what was already reported has to be
        // forgotten here. Otherwise the log test would depend on which tests ran before it.
        reset_message_file_reports();
        // Numbers left out of the list, such as 4 and 50, become blank records, and 260 is the
        // last record of the file. Message 3 fills its record to the last of the 77 columns. The
        // tests rely on these gaps and limits.
        home.write_messages({{1, "WORD SPLIT ERROR"},
                             {2, "SECOND message"},
                             {3, letters(77)},
                             {5, "MESSAGE FIVE"},
                             {8, "ONLY DIGITS"},
                             {24, "PRESS ENTER"},
                             {98, "FILE READ ERROR"},
                             {119, "  - HIT A KEY"},
                             {245, "END OF FILE"},
                             {251, "PRESS ANY KEY TO GO ON"},
                             {260, "LAST ONE"}});
    }
    std::string get(int16_t n, std::size_t width) {
        // The stars show any position that GETMSG fails to fill, since it has to blank the rest of
        // the buffer itself.
        std::string t(width, '*');
        GETMSG(n, std::span<char>(t.data(), t.size()));
        return t;
    }
};

TEST_F(MessagesTest, GetmsgReadsRecordsIntoAnyLength) {
    EXPECT_EQ(get(2, 77), padded("SECOND message", 77));
    EXPECT_EQ(get(2, 10), "SECOND mes");
    // A buffer longer than the 77-column record must be filled with blanks, not with the start of
    // message 3.
    EXPECT_EQ(get(2, 90), padded("SECOND message", 90));
    EXPECT_EQ(get(3, 77), letters(77));
    EXPECT_EQ(get(260, 8), "LAST ONE");
    EXPECT_TRUE(io::is_open(18));  // open until 999
    // Number 999 reads nothing and closes unit 18, so an empty buffer is enough. Other numbers
    // leave the unit open for the next read.
    GETMSG(999, {});
    EXPECT_FALSE(io::is_open(18));
}

TEST_F(MessagesTest, GetmsgNumbersOutsideTheFileGiveBlanksQuietly) {
    plat::kbd_use_script("");  // any key read would end the source
    // 0 and -5 lie before the first record and 261 just after the last. 32767 is the largest
    // int16_t, and its place in the file, over 2.5 million bytes in, needs more than 16 bits.
    for (int16_t n : {0, -5, 261, 999 - 1, 32767}) {
        SCOPED_TRACE(n);
        EXPECT_EQ(get(n, 20), std::string(20, ' '));
    }
    EXPECT_EQ(get(4, 20), std::string(20, ' '));  // a blank record inside
    GETMSG(999, {});
}

TEST_F(MessagesTest, GetmsgPartialLastRecordReadsAsBlanks) {
    // Record 2 starts at byte 77 and the file ends at byte 80, so only three of its characters
    // exist.
    home.write_file("DATA/MESSAGES.FTN", padded("ONE", 77) + "TWO");
    EXPECT_EQ(get(2, 10), padded("TWO", 10));
    GETMSG(999, {});
}

// the missing file is said in plain words on the
// console and in the run log, and the message that could not be shown
// reads no key.
TEST_F(MessagesTest, GetmsgWithoutFileShowsItsErrorAndRetriesNextTime) {
    std::filesystem::remove(home.dir() / "DATA/MESSAGES.FTN");
    // The waiting Z is read back after the failed call, which shows that the error display did not
    // take it.
    plat::kbd_use_script("Z");
    EXPECT_EQ(get(5, 30), std::string(30, ' '));
    EXPECT_FALSE(io::is_open(18));
    EXPECT_EQ(plat::kbd_get_char(), 'Z');  // no key was read
    // The two error lines go on the two bottom rows of the window, 52 and 53.
    EXPECT_EQ(screen().text_at(0, 14 * 52, 66),
              "MESSAGE FILE DATA\\MESSAGES.FTN IS MISSING: NO MESSAGE CAN BE SHOWN");
    EXPECT_EQ(test::GlyphReader::color_at(0, 14 * 52), kRed);
    EXPECT_EQ(screen().text_at(0, 14 * 53, 35), "MESSAGE NUMBER    5 CANNOT BE SHOWN");
    // The file is looked for again on the next call.
    home.write_messages({{5, "BACK AGAIN"}});
    // The missing file is not remembered as missing: a later call opens the new file with no reset
    // in between.
    EXPECT_EQ(get(5, 10), "BACK AGAIN");
    GETMSG(999, {});
}

TEST_F(MessagesTest, MessageFileProblemsGoIntoTheRunLogOnce) {
    // Unit 25 is opened before the first failure so that the reports have a log to go to.
    ASSERT_EQ(io::open_text(25, "M.OUT", io::Status::Replace), io::kOk);
    std::filesystem::remove(home.dir() / "DATA/MESSAGES.FTN");
    plat::kbd_use_script("");  // any key read would end the source
    // Three failed reads of two different numbers must leave a single line in the log, because the
    // problem belongs to the file and not to the message.
    for (int16_t n : {5, 6, 5}) EXPECT_EQ(get(n, 10), std::string(10, ' '));
    // Damaged: not whole records, and a control character in a message.
    home.write_file("DATA/MESSAGES.FTN", padded("ONE", 77) + "TW\x02");
    // Damage does not stop the reading: the first record is whole and still gives its text, while
    // the warning appears on the screen.
    EXPECT_EQ(get(1, 3), "ONE");
    EXPECT_EQ(screen().text_at(0, 14 * 52, 71),
              "MESSAGE FILE DATA\\MESSAGES.FTN IS DAMAGED: 80 BYTES, NOT WHOLE MESSAGES");
    EXPECT_EQ(screen().text_at(0, 14 * 53, 30), "MESSAGES MAY BE WRONG OR BLANK");
    // Closing makes the next read open the file again. The wrong size is then met a second time
    // but must not be logged again.
    GETMSG(999, {});
    // The control character is passed on unchanged; it is only reported.
    EXPECT_EQ(get(2, 4), "TW\x02 ");
    GETMSG(999, {});
    // The log is closed before it is read, so that all its lines are in the file.
    io::close(25);
    std::vector<std::string> log;
    {
        std::ifstream in(home.dir() / "M.OUT");
        for (std::string l; std::getline(in, l);) log.push_back(l);
    }
    // Two kinds of damage in the same file are separate problems, so each gets its own line. The
    // lines stand in the order in which the problems were met.
    const std::vector<std::string> want{
        " MESSAGE FILE DATA\\MESSAGES.FTN IS MISSING: NO MESSAGE CAN BE SHOWN",
        " MESSAGE FILE DATA\\MESSAGES.FTN IS DAMAGED: 80 BYTES, NOT WHOLE MESSAGES",
        " MESSAGE FILE DATA\\MESSAGES.FTN IS DAMAGED: MESSAGE 2 HOLDS CONTROL CHARACTERS"};
    EXPECT_EQ(log, want);
}

// The waits for a key of a message whose text (or key prompt) is not in
// the file become the 3-second pause: the key stays for what follows.
TEST_F(MessagesTest, WtzlvmsgWithoutItsTextReadsNoKey) {
    for (bool file : {false, true}) {
        if (!file) std::filesystem::remove(home.dir() / "DATA/MESSAGES.FTN");
        else home.write_messages({{5, "MESSAGE FIVE"}});  // no key prompts 119, 251
        for (int16_t mode : {2, 3, 4}) {
            SCOPED_TRACE(std::to_string(mode) + (file ? " short file" : " no file"));
            test::setup_screen();
            plat::kbd_use_script("Z");
            const int64_t t0 = now_ms();
            // In the short file modes 2 and 4 use message 5, whose text exists but whose key
            // prompt does not. Mode 3 gets number 7, which lies past the end of the file, so there
            // the text itself is missing.
            WTZLVMSG(int16_t(file && mode == 3 ? 7 : 5), "INS", 1, mode);
            // The bound is 10 ms under three seconds to allow for the clock's steps.
            EXPECT_GE(now_ms() - t0, 2990);
            EXPECT_EQ(plat::kbd_get_char(), 'Z');
            EXPECT_FALSE(io::is_open(18));
        }
    }
}

// ---- WTZLVMSG -----------------------------------------------------------------------------

TEST_F(MessagesTest, WtzlvmsgInsertOnlyOnTheTopRowReturnsAtOnce) {
    plat::kbd_use_script("");
    const int64_t t0 = now_ms();
    // Message number 0 means no message text, so the insert stands alone and starts in column 1.
    WTZLVMSG(0, "ABC", 0, 0);
    EXPECT_LE(now_ms() - t0, 100);
    EXPECT_EQ(screen().row_text(0, 1, 6), "ABC   ");
    EXPECT_EQ(test::GlyphReader::color_at(0, 0), kYellow);
    EXPECT_FALSE(io::is_open(18));
}

TEST_F(MessagesTest, WtzlvmsgOnALowerRowLeavesTheLine) {
    plat::gfx_set_color_rgb(kWhite);
    plat::gfx_move_to(0, 14 * 4);
    // Marks the row over its whole width, so that any cell the message line leaves undrawn can be
    // seen.
    plat::gfx_out_text(std::string(128, '#'));
    WTZLVMSG(5, "INS", 4, 0);
    // Columns 79 to 82 lie beyond the 78-column line, yet they must be blank too: the old marks
    // are cleared past the end of the text.
    EXPECT_EQ(screen().row_text(4, 1, 82), padded("MESSAGE FIVE  INS", 82));
    EXPECT_EQ(test::GlyphReader::color_at(0, 14 * 4), kYellow);
    EXPECT_FALSE(io::is_open(18));
}

TEST_F(MessagesTest, WtzlvmsgWaitModes) {
    struct Row {
        int16_t mode;
        int64_t min_ms, max_ms;
        bool key_read;
        bool line_stays;
    };
    // Modes 2, 3 and 4 take one key, modes 1 and 5 pause for three seconds, and modes 0 and 7
    // return at once. The line stays in modes 0, 5 and 7 and is cleared in the others.
    const std::vector<Row> rows = {
        {0, 0, 100, false, true},      {1, 2990, 3200, false, false}, {2, 0, 100, true, false},
        {3, 0, 100, true, false},      {4, 0, 100, true, false},      {5, 2990, 3200, false, true},
        {7, 0, 100, false, true},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.mode);
        test::setup_screen();
        // Where a key is read, "k" is the one to be taken and Z must be left, so taking none or
        // two fails. In the other modes Z alone must survive.
        plat::kbd_use_script(r.key_read ? "kZ" : "Z");
        const int64_t t0 = now_ms();
        WTZLVMSG(5, "", 1, r.mode);
        const int64_t dt = now_ms() - t0;
        EXPECT_GE(dt, r.min_ms);
        EXPECT_LE(dt, r.max_ms);
        EXPECT_EQ(plat::kbd_get_char(), 'Z');
        EXPECT_EQ(screen().row_text(1, 1, 12), r.line_stays ? "MESSAGE FIVE" : std::string(12, ' '));
        EXPECT_EQ(screen().row_text(2, 1, 22), std::string(22, ' '));  // mode 2 blanks its prompt row
        EXPECT_FALSE(io::is_open(18));
    }
}

TEST_F(MessagesTest, WtzlvmsgModeFourWithoutRoomWaitsThreeSeconds) {
    // 74 characters of line and a 13-character suffix do not fit in 77.
    plat::kbd_use_script("Z");
    const int64_t t0 = now_ms();
    // The text has 12 characters, so 12 + 2 + 60 = 74, and 74 + 13 = 87 is over the limit. With no
    // prompt on the screen the user would not know to press a key, so a pause takes its place.
    WTZLVMSG(5, letters(60), 1, 4);
    EXPECT_GE(now_ms() - t0, 2990);
    EXPECT_EQ(plat::kbd_get_char(), 'Z');  // no key was read
    EXPECT_EQ(screen().row_text(1, 1, 12), std::string(12, ' '));
}

TEST_F(MessagesTest, WtzlvmsgOnTheMenuScreenCountsRowsFromTheBottom) {
    MODEFLG.MENUON = true;
    // Rows 0 and 1 both land on window row 43, and row 2 below lands on 42, so the numbers grow
    // upwards and 0 counts as 1.
    for (int16_t row : {0, 1}) {
        test::setup_screen();
        WTZLVMSG(5, "", row, 0);
        EXPECT_EQ(screen().row_text(43, 1, 12), "MESSAGE FIVE") << row;
    }
    // Row 2 with mode 2 waits 3 seconds instead of for a key.
    test::setup_screen();
    plat::kbd_use_script("Z");
    const int64_t t0 = now_ms();
    WTZLVMSG(5, "", 2, 2);
    EXPECT_GE(now_ms() - t0, 2990);
    EXPECT_EQ(plat::kbd_get_char(), 'Z');
    EXPECT_EQ(screen().row_text(42, 1, 12), std::string(12, ' '));
}

// While a routine waits for a key its display is complete; an ended key
// source ends the wait there, so the screen can be read as the user sees it.
TEST_F(MessagesTest, DisplaysWhileWaitingForAKey) {
    // An empty script throws at the first read, which freezes the screen just as the wait begins.
    // The clearing that follows a key is never reached.
    plat::kbd_use_script("");
    EXPECT_THROW(WTZLVMSG(5, "INS", 3, 2), plat::KeySourceEnded);
    EXPECT_EQ(screen().row_text(3, 1, 18), "MESSAGE FIVE  INS ");
    // In mode 2 the prompt has its own row below the message; mode 4 further down puts its prompt
    // on the message line.
    EXPECT_EQ(screen().row_text(4, 1, 23), "PRESS ANY KEY TO GO ON ");

    test::setup_screen();
    EXPECT_THROW(WTZLVMSG(5, "", 1, 4), plat::KeySourceEnded);
    EXPECT_EQ(screen().row_text(1, 1, 26), "MESSAGE FIVE  - HIT A KEY ");

    test::setup_screen();
    EXPECT_THROW(WRTMSG(1, 5, 15, 0, 1, "", 0), plat::KeySourceEnded);
    EXPECT_EQ(screen().text_at(16, 14 * 53, 12), "MESSAGE FIVE");  // legacy row 24
    EXPECT_EQ(screen().text_at(8, 14 * 52, 12), "PRESS ENTER ");  // legacy row 23

    test::setup_screen();
    home.write_messages({{1, "SPLIT:"}, {16, "WORDS:"}, {17, "TOO MANY"}, {18, "TOO LONG"},
                         {19, "BAD END"}, {325, "TEXT IS:"}});
    // Code '4' picks messages 17 and 18 for the diagnosis. Message 19 is in the file but must not
    // appear.
    EXPECT_THROW(PARSERR('4', "BAD TEXT"), plat::KeySourceEnded);
    EXPECT_EQ(screen().text_at(8, 14 * 21, 26), "WORDS: TOO MANY TOO LONG  ");
    // Message 1 and one blank come first, as in other WRTMSG lines. The insert is message 325
    // joined directly to the bad text.
    EXPECT_EQ(screen().text_at(16, 14 * 51, 24), "SPLIT: TEXT IS:BAD TEXT ");  // legacy row 22
    // The exception skipped the normal end of PARSERR, so the unit is closed here.
    io::close(18);
}

// ---- WRTMSG ----------------------------------------------------------------------------------

TEST_F(MessagesTest, WrtmsgDrawsOnTheLegacyRowAndPutsThePenBack) {
    // A position off the character grid cannot be mistaken for one that the drawing left behind.
    plat::gfx_move_to(333, 222);
    // The first argument counts rows from the bottom: 1 is legacy row 24 and 3 is row 22. An NCHR
    // of 3 takes "INS" from the insert.
    WRTMSG(1, 5, 15, 0, 0, "INSERTED", 3);
    // Legacy row 24 is the window's row NROWS - 1; LOCATE(24, 1) starts at x = 16.
    EXPECT_EQ(screen().text_at(16, 14 * 53, 18), "MESSAGE FIVE INS  ");
    EXPECT_EQ(test::GlyphReader::color_at(16, 14 * 53), cwrite_color(15));
    int x = 0, y = 0;
    plat::gfx_get_position(x, y);
    EXPECT_EQ(x, 333);
    EXPECT_EQ(y, 222);
    EXPECT_FALSE(io::is_open(18));
}

TEST_F(MessagesTest, WrtmsgWaitsForEnterThenOneMoreKeyAndClears) {
    // "a", "b" and the extended pair are passed over until Enter comes. Then "q" is taken as the
    // one further key, and Z is left. Reading the pair as two plain keys, or taking 28 for Enter,
    // would change which key remains.
    plat::kbd_use_script("ab" + bytes({0, 28}) + "\rqZ");  // extended 28 is not Enter
    WRTMSG(1, 5, 15, 0, 1, "", 0);
    EXPECT_EQ(plat::kbd_get_char(), 'Z');
    EXPECT_EQ(screen().text_at(16, 14 * 53, 12), std::string(12, ' '));  // message row 24
    EXPECT_EQ(screen().text_at(8, 14 * 52, 11), std::string(11, ' '));   // prompt row 23
}

TEST_F(MessagesTest, WrtmsgShowsWhichMessageIsMissing) {
    plat::kbd_use_script("Z");
    // Number 50 has a record, but it is blank, and that counts as missing. GETMSG returns such a
    // record quietly, while WRTMSG tells the user the number.
    WRTMSG(1, 50, 15, 0, 0, "", 0);
    EXPECT_EQ(plat::kbd_get_char(), 'Z');  // no key was read
    EXPECT_EQ(screen().text_at(8, 14 * 52, 41), "MESSAGE FILE DATA\\MESSAGES.FTN IS DAMAGED");
    EXPECT_EQ(screen().text_at(8, 14 * 53, 32), "MESSAGE NUMBER   50 IS NOT IN IT");
    EXPECT_EQ(test::GlyphReader::color_at(8, 14 * 53), chrwrt_color(12));
    EXPECT_FALSE(io::is_open(18));
}

TEST_F(MessagesTest, WrtmsgMissingMessageWithAnInsertShowsTheInsert) {
    plat::kbd_use_script("");
    // With an insert to show, the error lines are not drawn, and the insert starts where the
    // message would have.
    WRTMSG(3, 50, 14, 0, 0, "JUST THIS", 9);
    EXPECT_EQ(screen().text_at(16, 14 * 51, 9), "JUST THIS");
}

// ---- RDERR, PARSERR ------------------------------------------------------------------------

TEST_F(MessagesTest, RderrShowsForThreeSecondsThenClears) {
    plat::kbd_use_script("Z");
    const int64_t t0 = now_ms();
    RDERR("POSFIL", "DATA\\FILTBL.DAT", 29);
    EXPECT_GE(now_ms() - t0, 2990);
    // The pause runs on time alone, so a key typed meanwhile is kept for the program.
    EXPECT_EQ(plat::kbd_get_char(), 'Z');
    EXPECT_EQ(screen().row_text(0, 1, 40), std::string(40, ' '));
}

TEST_F(MessagesTest, ParserrWaitsForEnterAndClearsItsRows) {
    home.write_messages({{1, "SPLIT:"},
                         {16, "WORDS:"},
                         {17, "TOO MANY"},
                         {18, "TOO LONG"},
                         {24, "PRESS ENTER"},
                         {325, "TEXT IS"}});
    // Enter ends the wait, "x" is the one further key, and Z must remain.
    plat::kbd_use_script("\rxZ");
    PARSERR('4', "BAD TEXT");
    EXPECT_EQ(plat::kbd_get_char(), 'Z');
    // Rows 21 (the diagnosis) and 22, 23 (message and prompt) are cleared.
    for (int y : {14 * 21, 14 * 51, 14 * 52})
        EXPECT_EQ(screen().text_at(8, y, 40), std::string(40, ' ')) << y;
    EXPECT_FALSE(io::is_open(18));
}

}  // namespace
}  // namespace zlv
