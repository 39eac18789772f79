// The one-field line editor GETSTR with scripted keys, and its helpers.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/keyboard.h"
#include "platform/window.h"
#include "support/console.h"
#include "support/line_editor.h"
#include "tests/support/console_fixture.h"

namespace zlv {
namespace {

using test::padded;
using test::bytes;

// Each extended key is a pair of bytes: a lead byte of 0 or 224, then the scan code. A script must
// hold both bytes together, since the editor takes the pair as one key.
const std::string kF1 = bytes({0, 59});
const std::string kF6 = bytes({0, 64});
const std::string kLeft = bytes({224, 75});
const std::string kRight = bytes({224, 77});
const std::string kInsert = bytes({224, 82});
const std::string kDelete = bytes({224, 83});

// The field starts at LOCATE(10, 9): pixel (80, 140).
constexpr int kFieldX = 80;
// Row 10 times 14 pixels gives 140. Column 9 gives 80 because column 1 already starts at x = 16,
// with 8 pixels to a column.
constexpr int kFieldY = 140;

class LineEditorTest : public test::ConsoleTest {
protected:
    // Messages 8 and 9 are the texts that the refusal tests look for on the screen.
    void SetUp() override {
        test::ConsoleTest::SetUp();
        home.write_messages({{8, "ONLY DIGITS HERE"}, {9, "NOT A NUMBER"}});
    }
    // Runs GETSTR on a field with the given keys; the script ends with "#"
    // so that the test can tell the editing read no more than it should.
    std::string edit(int16_t mode, const std::string& initial, const std::string& keys, KeyCode& key) {
        std::string field = initial;
        plat::kbd_use_script(keys + "#");
        LOCATE(10, 9);
        // GETSTR edits the string's own buffer in place, so the field keeps its length and the
        // result is read from the same variable. The 15 and the 1 are the text and background
        // colours that ScreenShowsTheRedrawnField checks.
        GETSTR(mode, std::span<char>(field.data(), field.size()), int16_t(field.size()), 15, 1, key);
        KeyCode next;
        GETCHAR(0, next);
        // A plain key comes back as a two-character code padded with a blank, hence "# " for the
        // marker.
        EXPECT_EQ(next.str(), "# ") << "keys left over";
        return field;
    }
};

TEST_F(LineEditorTest, EditingTable) {
    struct Row {
        int16_t mode;
        std::string initial, keys, text;
        const char* key;
        const char* what;
    };
    // Keys are traced against a 1-based position. With "XY\bZ", Backspace goes from position 3
    // back to 2 and Z overwrites Y, giving "XZ". With insert on at position 5 of "ABCDE", Z
    // replaces E and Y then replaces Z, giving "ABCDY"; typing there does not end the editing, as
    // it does in overwrite mode.
    const std::vector<Row> rows = {
        {0, "     ", "abc\r", "ABC  ", "RE", "mode 0 upper-cases"},
        {1, "     ", "abc\r", "abc  ", "RE", "mode 1 keeps the case"},
        {0, "     ", "ABCDE", "ABCDE", "  ", "filling the field ends the editing"},
        {0, "ABCDE", "XY\t", "XYCDE", "TB", "overwrite, Tab ends"},
        {0, "ABCDE", kF1, "ABCDE", "1F", "a function key ends"},
        {3, "     ", "12.3\r", "123  ", "RE", "mode 3 refuses the point"},
        {3, "     ", "-12\r", "-12  ", "RE", "mode 3 takes - first"},
        {3, "     ", "1-2\r", "12   ", "RE", "mode 3 refuses - later"},
        {3, "     ", "1a 2\r", "12   ", "RE", "mode 3 refuses letters and blanks"},
        {4, "     ", "-1.5\r", "-1.5 ", "RE", "mode 4 takes a number"},
        {4, "     ", "1.2.3" + kF6 + "7\r", "7    ", "RE",
         "mode 4: no number, message 9, editing again from position 1"},
        {4, "     ", "-\r5\r", "5    ", "RE", "mode 4: a lone sign is no number"},
        {0, "ABCDE", kInsert + "X\r", "XABCD", "RE", "insert at position 1"},
        {0, "ABCDE", kRight + kInsert + "Z\r", "AZBCD", "RE", "insert after moving right"},
        {0, "ABCDE", kRight + kRight + kRight + kRight + kInsert + "Z" + "Y\r", "ABCDY", "RE",
         "insert at the last position stays there"},
        {0, "ABCDE", kDelete + "\r", "BCDE ", "RE", "Delete pulls the rest left"},
        {0, "ABCDE", kRight + kDelete + kDelete + "\r", "ADE  ", "RE", "Delete twice"},
        {0, "     ", "XY\bZ\r", "XZ   ", "RE", "Backspace moves left while insert is off"},
        {0, "ABCDE", kRight + kRight + kInsert + "\b\r", "ACDE ", "RE",
         "Backspace in insert mode deletes to the left"},
        {0, "ABCDE", kInsert + "\b", "ABCDE", "BS", "Backspace at position 1 in insert mode ends"},
        {0, "ABCDE", kLeft, "ABCDE", "LA", "Left at position 1 ends"},
        {0, "ABC", kRight + kRight + kRight, "ABC", "RA", "Right at the last position ends"},
        {0, "ABCDE", kF6 + "Q\r", "Q    ", "RE", "F6 clears the field"},
        {9, "     ", "abc\r", "ABC  ", "RE", "mode 9 edits without echo"},
        {9, "ABCDE", kInsert + "X" + kDelete + "\r", "XBCD ", "RE", "mode 9 insert and Delete"},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.what);
        // A fresh screen for each row keeps the messages of an earlier row from staying on it.
        test::setup_screen();
        KeyCode key;
        EXPECT_EQ(edit(r.mode, r.initial, r.keys, key), r.text);
        EXPECT_EQ(key.str(), r.key);
    }
}

TEST_F(LineEditorTest, ScreenShowsTheRedrawnField) {
    KeyCode key;
    edit(0, "ABCDE", kDelete + kRight + "x\r", key);
    // Delete redraws "BCDE ", then X overwrites position 2.
    EXPECT_EQ(screen().text_at(kFieldX, kFieldY, 6), "BXDE  ");
    EXPECT_EQ(test::GlyphReader::bg_color_at(kFieldX, kFieldY), chrwrt_color(1));  // field background
    EXPECT_EQ(test::GlyphReader::color_at(kFieldX, kFieldY), chrwrt_color(15));
}

TEST_F(LineEditorTest, HiddenModeDrawsOnlyTheInitialField) {
    KeyCode key;
    edit(9, "     ", "abc\r", key);
    // The field itself does become "ABC  ", as the mode 9 row of the editing table shows; only the
    // screen stays blank.
    EXPECT_EQ(screen().text_at(kFieldX, kFieldY, 5), "     ");
}

TEST_F(LineEditorTest, RefusedCharacterShowsMessageEight) {
    KeyCode key;
    // The point is refused without ending the editing, so Enter is still needed to return. The
    // message is read after that and must therefore outlast the call.
    edit(3, "   ", ".\r", key);
    // Legacy row 2 from the bottom (23), from LOCATE(23, 1).
    EXPECT_EQ(screen().text_at(16, 14 * 52, 16), "ONLY DIGITS HERE");
}

TEST_F(LineEditorTest, FailedNumberShowsMessageNine) {
    KeyCode key;
    // The two points fill the field and so end the first try. Message 9 appears, editing starts
    // again at position 1, and "1" turns ".." into "1.", which Enter then accepts.
    edit(4, "  ", "..1\r", key);
    EXPECT_EQ(screen().text_at(16, 14 * 52, 12), "NOT A NUMBER");
}

TEST_F(LineEditorTest, InsertModeIsShownAndSwitchedOffAtTheEnd) {
    // Gives the pen a known cell, so that the position check below can tell whether INSSWTCH put
    // it back after drawing its sign elsewhere.
    LOCATE(10, 9);
    bool ins = false;
    INSSWTCH(ins);
    EXPECT_TRUE(ins);
    EXPECT_EQ(screen().text_at(8 * 49, 14 * 52, 8), "(Insert)");
    INSSWTCH(ins);
    EXPECT_FALSE(ins);
    EXPECT_EQ(screen().text_at(8 * 49, 14 * 52, 8), "        ");
    int x = 0, y = 0;
    plat::gfx_get_position(x, y);
    EXPECT_EQ(x, kFieldX);  // the pen is back on its cell
    EXPECT_EQ(y, kFieldY);

    KeyCode key;
    // Enter arrives while insert is still on, so GETSTR itself has to wipe the sign before it
    // returns.
    edit(0, "ABCDE", kInsert + "X\r", key);
    EXPECT_EQ(screen().text_at(8 * 49, 14 * 52, 8), "        ");
}

TEST(LineEditorHelpers, InscharAndCsrcntrlAtTheEdges) {
    std::string f = "ABC";
    std::span<char> s(f.data(), f.size());
    int16_t pos = 3, cpos = 3, xcol = 0;
    INSCHR(0, s, 3, pos, cpos, 'Z', xcol);
    EXPECT_EQ(f, "ABZ");
    EXPECT_EQ(pos, 3);  // the last position does not move on

    bool ins = false;
    // No call returns 'x', so each code below must have been written by CSRCNTRL: '3' for Enter,
    // '2' for leaving on the right, '1' for leaving on the left and '0' for editing on.
    char ierr = 'x';
    CSRCNTRL(0, KeyCode("RE"), s, 3, pos, cpos, xcol, ins, ierr);
    EXPECT_EQ(ierr, '3');
    CSRCNTRL(0, KeyCode("RA"), s, 3, pos, cpos, xcol, ins, ierr);
    EXPECT_EQ(ierr, '2');
    pos = 1;
    CSRCNTRL(0, KeyCode("BS"), s, 3, pos, cpos, xcol, ins, ierr);
    EXPECT_EQ(ierr, '1');
    // A field length beyond the buffer is held to the buffer.
    pos = 1;
    // The stated length is 40 but the buffer has 3 characters. F6 blanks the whole field, so
    // without the limit it would write 37 characters past the end of the string.
    CSRCNTRL(0, KeyCode("6F"), s, 40, pos, cpos, xcol, ins, ierr);
    EXPECT_EQ(ierr, '0');
    EXPECT_EQ(f, "   ");
}

}  // namespace
}  // namespace zlv
