// What the Display forms, the lookup window and the station lookup share:
// the form exchange lines, the entry fields on the form text grid and the
// editing model of the three Display forms.
//
// Form text grid: cells 8 pixels wide and 16 high, row 1 and column 1 at
// the top left of the window (the graphics text of the menus uses 14-pixel
// lines; the entry fields sit on this coarser grid). A field of width w at
// row r, column c shows its text in cells c .. c + w - 1 on a blue box one
// cell wider; the field being edited is outlined in yellow about one pixel
// outside its cells.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "common/text.h"

namespace zlv {

// CFRMLN: the form exchange lines, field k in line k (0-based k - 1 here),
// left-justified and blank-padded.
using FormLine = Text<72>;
using FormLines = std::array<FormLine, 8>;

// Eight blank lines.
inline FormLines blank_form_lines() {
    FormLines l;
    for (FormLine& x : l) x.clear_blank();
    return l;
}

namespace form {

inline constexpr int kRowH = 16;   // pixel height of a form text row
inline constexpr int32_t kTab = 9; // plain character

// A field's place on the form text grid.
struct FieldBox {
    int row = 1, col = 1, width = 1;
};
// The blue box (width + 1 cells) with TEXT (cut or blank-padded to the
// width) in white.
void draw_field(const FieldBox& b, std::string_view text);
// The yellow mark around the field's cells (ON) or its erasure in black.
void mark_field(const FieldBox& b, bool on);

// The command words and delimiters blanked (the command line's CLRCMD).
void blank_command_line(std::span<Word> words, std::span<Delim> delims, int32_t n);

// Writes LINES as "MACROS\0000.CMD" (unit 62, status UNKNOWN, from its
// first line, closed). Returns the record service's status.
int write_display_macro(const std::vector<std::string>& lines);

// Completes a Display form: the command words blanked and LINES written as
// the display macro; when it was written, the first word "000%" with the
// delimiter "." and STATUS '0' make the menu loop run it (a macro that
// could not be written is not run: STATUS stays).
void complete_form(std::span<Word> words, std::span<Delim> delims, int32_t n,
                   const std::vector<std::string>& lines, char& status);

// A latitude (6 columns) and a longitude (7 columns), two decimals, with a
// blank before each: " lat lon".
std::string position_text(float lat, float lon);

// The latitude text (5 characters) and its letter, the longitude text
// (6 characters) and its letter, as RL2DEG writes them, into exchange
// lines FIRST .. FIRST + 3.
void put_position_texts(float lat, float lon, FormLines& lines, std::size_t first);
// The same with the longitude brought into -180..180 first.
void put_position_lines(float lat, float lon, FormLines& lines, std::size_t first);

// Reads the latitude (line FIRST, letter in FIRST + 1) and the longitude
// (FIRST + 2, FIRST + 3) of the exchange lines as DEG2RL does. False, with
// a message on the menu message row that waits for ENTER, when a number
// field is blank (a blank would read as 0) or its letter is missing or
// wrong, when a number does not read, or when the latitude is beyond 90
// or the longitude beyond 360 degrees. The values are changed only when
// both read.
bool read_position(const FormLines& lines, std::size_t first, float& lat, float& lon);
// Reads the first 6 characters of LINE as a plain number (a blank reads as
// 0); false, with the message of a value that does not read, when it is no
// number. VALUE is changed only when it reads.
bool read_plain_number(const FormLine& line, float& value);

// Level and time list kinds and their letters: 1 "U", 2 "A", 3 "I", 4 "H",
// 10 "X"; blank for any other kind, 0 for any other letter.
char list_kind_letter(int32_t kind);
int16_t list_kind_of(char letter);

// The frame of a Display form: two outlines in (0, 238, 238), (0, 112)-(X2, Y2)
// and two pixels inside it.
void draw_form_frame(int x2, int y2);
// A box (X1, Y1)-(X2, Y2) in (0, 204, 204) holding TEXTS in white at x 24,
// the first at Y and each next 14 pixels lower.
void draw_text_box(int x1, int y1, int x2, int y2, int y,
                   std::initializer_list<std::string_view> texts);
// The two boxes of the section forms on their level kinds: the five kind
// letters in (16, Y1)-(368, Y2) from text y TY, the note on the level-list
// file name in (16, NY1)-(296, NY1 + 30) from NY1 + 2.
void draw_level_kind_boxes(int y1, int y2, int ty, int ny1);

// ---- the editing model of the Display forms ----------------------------------
enum class FieldKind {
    Digits,  // digits and "."
    Letter,  // one of LETTERS (either case, stored upper case)
    Name,    // letters and digits, stored as typed
};

struct Field {
    FieldBox box;
    FieldKind kind = FieldKind::Digits;
    std::string_view letters;        // Letter: the accepted letters, upper case
    bool other_keys_move_on = false; // Letter: a key it refuses moves to the next field
    std::string text;                // box.width characters
};

// What a command key asks of the form.
enum class FormCommand { Quit, Help, ClearForm, Lookup, Station, Enter };

class FormEditor {
public:
    std::vector<Field> fields;
    // Called when a Letter field stores its letter (field index, letter).
    std::function<void(std::size_t, char)> on_letter;

    // Adds a field whose text starts blank.
    void add(FieldBox box, FieldKind kind, std::string_view letters = {},
             bool other_keys_move_on = false);
    // The field's text, cut or blank-padded to its width.
    void set(std::size_t i, std::string_view text);
    const std::string& text(std::size_t i) const { return fields[i].text; }
    bool all_blank(std::size_t from, std::size_t to) const;  // fields from .. to - 1

    void draw_all() const;
    // Every field blank, on the screen too.
    void clear_all();
    // Editing goes on at field I, cursor on its first position.
    void start(std::size_t i);
    std::size_t current() const { return current_; }

    // Reads keys (DIRIKEYS), editing the fields, until a command key:
    // F12 Quit, F1 Help, F5 ClearForm, F9 Lookup, F11 Station, ENTER Enter.
    // F6 blanks the field being edited and Tab moves to the next one; other
    // keys are typed into the field as its kind allows.
    FormCommand edit();

    // Fields 1 .. COUNT into exchange lines 1 .. COUNT, and back (each
    // field takes the first characters of its line).
    void to_lines(FormLines& lines, std::size_t count) const;
    void from_lines(const FormLines& lines, std::size_t count);

private:
    void move_to(std::size_t i);
    std::size_t current_ = 0;
    std::size_t cursor_ = 0;
};

// The four fields of one position on ROW, in the order of the exchange
// lines (put_position_lines): the latitude (5 digits) at column LAT_COL with
// its "N"/"S" right after its box, the longitude (6 digits) at LON_COL with
// its "E"/"W" right after its box.
void add_position_fields(FormEditor& ed, int row, int lat_col, int lon_col);

}  // namespace form
}  // namespace zlv
