// Entry fields of the menu forms and the editing model of the Display
// forms: one field at a time, typed characters replace what is at the
// cursor, a full field passes editing to the next one, Tab moves on, F6
// blanks the field; the other function keys and ENTER go back to the form.
#include "menus/form_fields.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <cmath>
#include <string>

#include "common/unit_numbers.h"
#include "menus/menu_screen.h"
#include "platform/listio.h"
#include "platform/units.h"
#include "plot/display_area.h"
#include "support/coordinate_text.h"
#include "support/dirikeys.h"
#include "support/messages.h"

namespace zlv::form {

namespace {

constexpr char kMacroFile[] = "MACROS\\0000.CMD";

// Refusals of a form's values, on the menu message row, waiting for ENTER.
constexpr int16_t kMsgIncompletePosition = 143;  // a number or its letter missing
constexpr int16_t kMsgBadValue = 241;            // not a number, or out of range

// The result has exactly width characters: longer text loses its end, shorter text gets blanks.
// The width must not be negative, because it is converted to an unsigned size.
std::string fitted(std::string_view text, int width) {
    std::string s(text.substr(0, std::min<std::size_t>(text.size(), std::size_t(width))));
    s.resize(std::size_t(width), ' ');
    return s;
}

// Any number of points passes here, so "1.2.3" can be typed; read_position and read_plain_number
// refuse such text when the form is read.
bool is_digit_char(int32_t c) { return (c >= '0' && c <= '9') || c == '.'; }
bool is_name_char(int32_t c) {
    return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

}  // namespace

// Rows and columns count from 1, hence the subtraction: column 19 starts at pixel 18 * 8 = 144.
// The fill also wipes the field's former text.
void draw_field(const FieldBox& b, std::string_view text) {
    const int x = (b.col - 1) * menu::kCharW;
    const int y = (b.row - 1) * kRowH;
    menu::fill(menu::kBlue, x, y, x + (b.width + 1) * menu::kCharW - 1, y + kRowH - 1);
    menu::text_at(menu::kWhite, x, y + 1, fitted(text, b.width));
}

void mark_field(const FieldBox& b, bool on) {
    const int x = (b.col - 1) * menu::kCharW;
    const int y = (b.row - 1) * kRowH;
    menu::outline(on ? menu::kYellow : menu::kBlack, x - 1, y - 1, x + b.width * menu::kCharW,
                  y + kRowH);
}

// A negative count blanks nothing, and a count beyond either span stops at that span's end, so the
// two spans may differ in length.
void blank_command_line(std::span<Word> words, std::span<Delim> delims, int32_t n) {
    const std::size_t m = std::size_t(std::max<int32_t>(n, 0));
    for (std::size_t i = 0; i < std::min(m, words.size()); ++i) words[i].clear_blank();
    for (std::size_t i = 0; i < std::min(m, delims.size()); ++i) delims[i].clear_blank();
}

// The first failure is what the caller gets: a failed open returns at once, and a failed write
// outranks the status of the close.
int write_display_macro(const std::vector<std::string>& lines) {
    int st = io::open_text(unit::kEndRecord, kMacroFile, io::Status::Unknown);
    if (st != io::kOk) return st;
    for (const std::string& l : lines)
        if (st == io::kOk) st = io::write_line(unit::kEndRecord, l);
    // The close runs after a failed write too, so the unit does not stay open.
    const int cst = io::close(unit::kEndRecord);
    return st != io::kOk ? st : cst;
}

// The result has 1 + 6 + 1 + 7 = 15 characters: 45.5 and -100.25 give "  45.50 -100.25".
std::string position_text(float lat, float lon) {
    return " " + io::fmt_f(lat, 6, 2) + " " + io::fmt_f(lon, 7, 2);
}

void complete_form(std::span<Word> words, std::span<Delim> delims, int32_t n,
                   const std::vector<std::string>& lines, char& status) {
    // Blanking comes before the write, so after a failed write the command line is empty and the
    // status is still the caller's.
    blank_command_line(words, delims, n);
    if (write_display_macro(lines) != 0) return;
    if (!words.empty()) words[0] = "000%";
    if (!delims.empty()) delims[0] = ".";
    status = '0';
}

// Uses four lines from first on, so first + 3 must be a valid index. Each coordinate passes the
// same steps in order: not blank, a plain number, a number with its letter, within its limit. The
// first failing step shows its message and ends the reading.
bool read_position(const FormLines& lines, std::size_t first, float& lat, float& lon) {
    auto blank = [](const FormLine& l, std::size_t w) {
        return l.view().substr(0, w).find_first_not_of(' ') == std::string_view::npos;
    };
    auto refuse = [](int16_t msg, std::string_view text) {
        WRTMSG(3, msg, 12, 1, 1, text, int16_t(text.size()));
        return false;
    };
    struct Part {
        std::size_t line, width;
        int16_t code;     // DEG2RL's coordinate code
        float limit;      // largest magnitude
    };
    // Each row is the number's line, its width in characters, the coordinate code and the limit.
    // The letter is always in the line after the number, so the longitude starts two lines on.
    const Part parts[2] = {{first, 5, 5, 90.0f}, {first + 2, 6, 6, 360.0f}};
    float v[2] = {lat, lon};
    for (int i = 0; i < 2; ++i) {
        const Part& p = parts[i];
        const std::string text(lines[p.line].view().substr(0, p.width));
        if (blank(lines[p.line], p.width)) return refuse(kMsgIncompletePosition, "");
        // A number first, then its letter: "1.2.3" is no number whatever
        // the letter, and a number without its letter is incomplete.
        float probe = 0.0f;
        char e = '0';
        DEG2RL(-6, text, ' ', 1, probe, e);
        if (e != '0') return refuse(kMsgBadValue, text);
        DEG2RL(p.code, lines[p.line].view(), lines[p.line + 1][0], 1, v[i], e);
        if (e != '0') return refuse(kMsgIncompletePosition, text + " " + std::string(1, lines[p.line + 1][0]));
        // The limit itself is accepted: a latitude of 90 passes, 90.5 is refused. The magnitude is
        // compared, so the same limit serves both hemispheres.
        if (std::fabs(v[i]) > p.limit) return refuse(kMsgBadValue, text);
    }
    // Reached only when both coordinates are good, so a bad longitude does not leave the caller
    // with a new latitude and an old longitude.
    lat = v[0];
    lon = v[1];
    return true;
}

// The conversion works on the copy v, so a refused text cannot disturb the caller's value.
// Characters after the sixth are ignored.
bool read_plain_number(const FormLine& line, float& value) {
    const std::string text(line.view().substr(0, 6));
    char e = '0';
    float v = value;
    DEG2RL(-6, text, ' ', 1, v, e);
    if (e != '0') {
        WRTMSG(3, kMsgBadValue, 12, 1, 1, text, int16_t(text.size()));
        return false;
    }
    value = v;
    return true;
}

// Both numbers share one buffer: the latitude uses 5 of its characters and the longitude all 6, so
// each must be copied to its line before the next conversion.
void put_position_texts(float lat, float lon, FormLines& lines, std::size_t first) {
    std::array<char, 6> t{};
    char hemi = ' ';
    RL2DEG(lat, 5, 1, std::span<char>(t.data(), 5), hemi);
    lines[first].assign(std::string_view(t.data(), 5));
    lines[first + 1].assign(std::string_view(&hemi, 1));
    RL2DEG(lon, 6, 1, std::span<char>(t.data(), 6), hemi);
    lines[first + 2].assign(std::string_view(t.data(), 6));
    lines[first + 3].assign(std::string_view(&hemi, 1));
}

void put_position_lines(float lat, float lon, FormLines& lines, std::size_t first) {
    float lim = lon;
    LONGLIM(lon, lim);
    put_position_texts(lat, lim, lines, first);
}

char list_kind_letter(int32_t kind) {
    switch (kind) {
        case 1: return 'U';
        case 2: return 'A';
        case 3: return 'I';
        case 4: return 'H';
        case 10: return 'X';
        default: return ' ';
    }
}

// Inverse of list_kind_letter for the five known kinds. Lower case is not recognised here: 'u'
// gives 0. Letter fields of the editor store upper case, so their text fits.
int16_t list_kind_of(char letter) {
    switch (letter) {
        case 'U': return 1;
        case 'A': return 2;
        case 'I': return 3;
        case 'H': return 4;
        case 'X': return 10;
        default: return 0;
    }
}

void draw_form_frame(int x2, int y2) {
    menu::outline(menu::kHotLetter, 0, 112, x2, y2);
    menu::outline(menu::kHotLetter, 2, 114, x2 - 2, y2 - 2);
}

// The box does not grow with its texts, and the text column is fixed at x 24 whatever x1 is; the
// caller has to choose a box that holds them.
void draw_text_box(int x1, int y1, int x2, int y2, int y,
                   std::initializer_list<std::string_view> texts) {
    menu::fill(menu::kBoxColour, x1, y1, x2, y2);
    for (std::string_view t : texts) {
        menu::text_at(menu::kWhite, 24, y, t);
        y += menu::kLineH;
    }
}

// Five lines of 14 pixels need 70 pixels from ty, which y2 must allow for. The lower box has a
// fixed height because its two lines take 2 + 28 = 30 pixels.
void draw_level_kind_boxes(int y1, int y2, int ty, int ny1) {
    draw_text_box(16, y1, 368, y2, ty,
                  {"Enter [U] Preset Pressure Levels", "Enter [A] All Model Pressure Levels",
                   "Enter [I] Isentropic Levels", "Enter [H] Height Levels",
                   "Enter [X] User Defined Levels (CMD: XLVL)"});
    draw_text_box(16, ny1, 296, ny1 + 30, ny1 + 2,
                  {"Enter 4 Letter File Name for User", "Defined Levels (****.LVL)"});
}

// ---- editor -------------------------------------------------------------------

void FormEditor::to_lines(FormLines& lines, std::size_t count) const {
    // Stops at the smallest of count, fields and lines; exchange lines beyond that keep their
    // content.
    for (std::size_t k = 0; k < count && k < fields.size() && k < lines.size(); ++k)
        lines[k].assign(fields[k].text);
}

// Changes only the stored texts; draw_all has to follow for the screen to show them.
void FormEditor::from_lines(const FormLines& lines, std::size_t count) {
    for (std::size_t k = 0; k < count && k < fields.size() && k < lines.size(); ++k)
        set(k, lines[k].view());
}

// The letters are kept as a view, not copied, so their characters must outlive the editor, as
// string literals do. The text starts at full box width, and edit takes its size as the field's
// length.
void FormEditor::add(FieldBox box, FieldKind kind, std::string_view letters,
                     bool other_keys_move_on) {
    Field f;
    f.box = box;
    f.kind = kind;
    f.letters = letters;
    f.other_keys_move_on = other_keys_move_on;
    f.text.assign(std::size_t(box.width), ' ');
    fields.push_back(std::move(f));
}

// The order of these calls is both the Tab order and the exchange line order. A box is one cell
// wider than its field: with lat_col 10 the latitude box covers columns 10 to 15 and the letter
// stands at 16.
void add_position_fields(FormEditor& ed, int row, int lat_col, int lon_col) {
    ed.add({row, lat_col, 5}, FieldKind::Digits);
    ed.add({row, lat_col + 6, 1}, FieldKind::Letter, "NS");
    ed.add({row, lon_col, 6}, FieldKind::Digits);
    ed.add({row, lon_col + 7, 1}, FieldKind::Letter, "EW");
}

void FormEditor::set(std::size_t i, std::string_view text) {
    fields[i].text = fitted(text, fields[i].box.width);
}

// An empty range counts as blank, and an end beyond the last field is cut to it.
bool FormEditor::all_blank(std::size_t from, std::size_t to) const {
    for (std::size_t i = from; i < to && i < fields.size(); ++i)
        if (fields[i].text.find_first_not_of(' ') != std::string::npos) return false;
    return true;
}

void FormEditor::draw_all() const {
    for (const Field& f : fields) draw_field(f.box, f.text);
}

void FormEditor::clear_all() {
    for (Field& f : fields) {
        f.text.assign(f.text.size(), ' ');
        draw_field(f.box, f.text);
    }
}

// Erases every mark first, so no earlier one survives. An index out of range falls back to the
// first field, whereas move_to wraps round.
void FormEditor::start(std::size_t i) {
    for (const Field& f : fields) mark_field(f.box, false);
    current_ = i < fields.size() ? i : 0;
    cursor_ = 0;
    if (!fields.empty()) mark_field(fields[current_].box, true);
}

void FormEditor::move_to(std::size_t i) {
    if (fields.empty()) return;
    mark_field(fields[current_].box, false);
    // Wraps from the last field to the first: with four fields, 3 + 1 = 4 becomes 0.
    current_ = i % fields.size();
    cursor_ = 0;
    mark_field(fields[current_].box, true);
}

// Field and cursor are members, so after a command key the form can call this again and typing
// resumes at the same place.
FormCommand FormEditor::edit() {
    for (;;) {
        int32_t code = 0;
        int16_t ext = 0;
        DIRIKEYS(code, ext);
        if (ext == 1) {
            switch (code) {
                case menu::kF12: return FormCommand::Quit;
                case menu::kF1: return FormCommand::Help;
                case menu::kF5: return FormCommand::ClearForm;
                case menu::kF9: return FormCommand::Lookup;
                case menu::kF11: return FormCommand::Station;
                case menu::kF6: {
                    Field& f = fields[current_];
                    f.text.assign(f.text.size(), ' ');
                    draw_field(f.box, f.text);
                    cursor_ = 0;
                    break;
                }
                default: break;  // other extended keys are never typed
            }
            continue;
        }
        if (code == menu::kEnter) return FormCommand::Enter;
        // The code below indexes the current field, which does not exist in an empty form; ENTER
        // is handled above and still works.
        if (fields.empty()) continue;
        if (code == kTab) {
            move_to(current_ + 1);
            continue;
        }
        Field& f = fields[current_];
        if (f.kind == FieldKind::Letter) {
            const char up = char(std::toupper(code & 0xFF));
            // The range test is needed beside the mask: code 334 masked to 8 bits is 78, 'N', but
            // is no typed N.
            if (code > 0 && code < 128 && f.letters.find(up) != std::string_view::npos) {
                f.text.assign(f.text.size(), ' ');
                f.text[0] = up;
                draw_field(f.box, f.text);
                // Runs before the move, while current_ is still this field. If the callback calls
                // start, the move below counts from the field it chose.
                if (on_letter) on_letter(current_, up);
                move_to(current_ + 1);
            } else if (f.other_keys_move_on) {
                move_to(current_ + 1);
            }
            continue;
        }
        const bool ok = f.kind == FieldKind::Digits ? is_digit_char(code) : is_name_char(code);
        if (!ok) continue;
        // Typing overwrites and does not insert. The cursor is always inside the text, since it
        // returns to 0 as soon as it reaches the end.
        f.text[cursor_] = char(code);
        draw_field(f.box, f.text);
        if (++cursor_ >= f.text.size()) move_to(current_ + 1);
    }
}

}  // namespace zlv::form
