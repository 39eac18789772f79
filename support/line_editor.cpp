// The one-field line editor: GETSTR edits a field of NCHR characters drawn
// with graphics text at the pen, CSRCNTRL applies one editing key, INSCHR
// inserts a character, INSSWTCH switches insert mode.
//
// Positions: POS is the 1-based position in the field; for left-justified
// editing (JUST 0) CPOS, the column offset of the cursor from the field's
// first cell, equals POS; XCOL is the text column of the field's first cell.
// The field's cell k (1-based) lies at pixel x0 + 8(k - 1) of the pen
// position the editing started from.
#include <algorithm>
#include <cctype>
#include <string>

#include "platform/window.h"
#include "support/console.h"
#include "support/line_editor.h"
#include "support/messages.h"

namespace zlv {

namespace {

constexpr int kCellW = plat::kCellW;

// Message numbers of the editor.
constexpr int16_t kMsgBadCharacter = 8;   // a character the field does not take
constexpr int16_t kMsgNotANumber = 9;     // mode 4: the field is no number

// Editing modes.
constexpr int16_t kModeInteger = 3;  // digits and a leading "-"
constexpr int16_t kModeReal = 4;     // digits, "-" first, "."; must read as a number
constexpr int16_t kModeHidden = 9;   // typed characters are not echoed

int field_length(std::span<char> text, int16_t nchr) {
    return std::clamp<int>(nchr, 0, int(text.size()));
}

// A real number over the field, blanks ignored: an optional "-", digits and
// at most one ".", with at least one digit; an all-blank field reads as 0.
bool reads_as_number(std::string_view field) {
    std::string s;
    for (char c : field)
        if (c != ' ' && c != '\0') s.push_back(c);
    if (s.empty()) return true;
    std::size_t i = 0;
    if (s[0] == '-' || s[0] == '+') i = 1;
    int digits = 0, points = 0;
    for (; i < s.size(); ++i) {
        if (std::isdigit(static_cast<unsigned char>(s[i]))) {
            ++digits;
        } else if (s[i] == '.') {
            if (++points > 1) return false;
        } else {
            return false;
        }
    }
    return digits > 0;
}

bool accepted(int16_t mode, char ch, int16_t pos) {
    if (mode != kModeInteger && mode != kModeReal) return true;
    if (ch >= '0' && ch <= '9') return true;
    if (ch == '-' && pos == 1) return true;
    return mode == kModeReal && ch == '.';
}

void delete_at(std::span<char> text, int n, int16_t pos) {
    for (int i = pos - 1; i + 1 < n; ++i) text[std::size_t(i)] = text[std::size_t(i + 1)];
    if (n > 0) text[std::size_t(n - 1)] = ' ';
}

}  // namespace

void INSSWTCH(bool& insflg) {
    insflg = !insflg;
    int px = 0, py = 0;
    plat::gfx_get_position(px, py);
    LOCATE(23, 48);
    int x = 0, y = 0;
    plat::gfx_get_position(x, y);
    // Graphics text does not paint its background: clear the nine cells first.
    plat::gfx_set_color_rgb(kBlack);
    plat::gfx_rectangle(3, x, y, x + 9 * kCellW - 1, y + plat::kCellH - 1);
    plat::gfx_move_to(x, y);
    int32_t istat = 0;
    CWRITE(insflg ? "(Insert) " : "         ", 11, istat);
    plat::gfx_move_to(px, py);
}

void INSCHR(int16_t /*just*/, std::span<char> text, int16_t nchr, int16_t& pos, int16_t& cpos,
            char ch, int16_t& /*xcol*/) {
    const int n = field_length(text, nchr);
    if (pos < 1 || pos > n) return;
    for (int i = n - 1; i > pos - 1; --i) text[std::size_t(i)] = text[std::size_t(i - 1)];
    text[std::size_t(pos - 1)] = ch;
    if (pos < n) {
        ++pos;
        ++cpos;
    }
}

void CSRCNTRL(int16_t /*just*/, const KeyCode& key, std::span<char> text, int16_t nchr,
              int16_t& pos, int16_t& cpos, int16_t& /*xcol*/, bool& insflg, char& ierr) {
    const int n = field_length(text, nchr);
    ierr = '0';
    KeyCode k = key;
    if (k == "BS" && !insflg) k = "LA";  // Backspace moves left while insert is off
    if (k == "LA") {
        if (pos <= 1) {
            ierr = '1';
            return;
        }
        --pos;
        --cpos;
    } else if (k == "RA") {
        if (pos >= n) {
            ierr = '2';
            return;
        }
        ++pos;
        ++cpos;
    } else if (k == "6F") {
        std::fill_n(text.begin(), n, ' ');
        pos = 1;
        cpos = 1;
    } else if (k == "DE") {
        delete_at(text, n, pos);
    } else if (k == "BS") {
        if (pos <= 1) {
            ierr = '1';
            return;
        }
        --pos;
        --cpos;
        delete_at(text, n, pos);
    } else if (k == "IN") {
        INSSWTCH(insflg);
    } else {
        ierr = '3';
    }
}

void GETSTR(int16_t mode, std::span<char> text, int16_t nchr, int16_t ifg, int16_t ibg,
            KeyCode& key) {
    const int n = field_length(text, nchr);
    int x0 = 0, y0 = 0;
    plat::gfx_get_position(x0, y0);
    int16_t pos = 1;
    int16_t cpos = 1;
    int16_t xcol = int16_t(x0 / kCellW);
    bool insflg = false;
    const std::string_view field(text.data(), std::size_t(n));

    auto pen_to_position = [&] { plat::gfx_move_to(x0 + kCellW * (pos - 1), y0); };
    auto redraw = [&] {
        plat::gfx_move_to(x0, y0);
        WRTSTR(field, int16_t(n), ifg, ibg);
        pen_to_position();
    };

    if (n == 0) {
        key = "  ";
        return;
    }
    redraw();
    for (;;) {
        bool done = false;
        KeyCode k;
        GETCHAR(mode, k);
        if (k[1] == ' ') {
            // A character key.
            key = "  ";
            const char ch = k[0];
            if (!accepted(mode, ch, pos)) {
                WRTMSG(2, kMsgBadCharacter, 12, 1, 0, "", 0);
                pen_to_position();
                continue;
            }
            if (insflg) {
                INSCHR(0, text, int16_t(n), pos, cpos, ch, xcol);
                if (mode == kModeHidden) {
                    pen_to_position();
                } else {
                    redraw();
                }
                continue;
            }
            if (mode != kModeHidden) CHRWRT(ch, ibg, ifg, 1);
            text[std::size_t(pos - 1)] = ch;
            ++pos;
            ++cpos;
            if (pos > n) {
                pos = int16_t(n);
                done = true;
            } else {
                pen_to_position();
            }
        } else {
            key = k;
            char ierr = '0';
            CSRCNTRL(0, k, text, int16_t(n), pos, cpos, xcol, insflg, ierr);
            if (ierr == '0') {
                if ((k == "6F" || k == "DE") && mode != kModeHidden) {
                    redraw();
                } else {
                    pen_to_position();
                }
                continue;
            }
            done = true;
        }
        if (!done) continue;
        // End of the editing.
        if (insflg) INSSWTCH(insflg);
        if (mode == kModeReal && !reads_as_number(field)) {
            WRTMSG(2, kMsgNotANumber, 12, 1, 0, "", 0);
            pos = 1;
            cpos = 1;
            redraw();
            continue;
        }
        return;
    }
}

}  // namespace zlv
