// Console text rows, the 25-row screen model, screen erase, waits, the tone,
// and the keyboard (INKEY32, GETCHAR, the console line input).
//
// Row notation, once for the whole file: text rows count from 0 at the top
// (row r covers pixel rows 14r .. 14r + 13). The platform's text grid counts
// from 1, so text row r is platform row r + 1 in every text_set_window call.
// The 25-row model (LOCATE) places graphics text by pixel instead: legacy
// row r is drawn at pixel y = 14r, its four bottom rows 22..25 mapped onto
// the window's real bottom rows.
//
// Blocks: SCRNGEO (geometry, IROW, NCOLS2/NROWS2, previous positions),
// MODEFLG (MENUON).
#include "support/console.h"

#include <algorithm>
#include <array>
#include <cstdlib>
#include <string>

#include "common/blocks.h"
#include "platform/keyboard.h"
#include "platform/listio.h"
#include "platform/system.h"
#include "platform/window.h"

namespace zlv {

namespace {

constexpr int kGraphicsRowBlanks = 80;  // GRFTXT clears 80 columns first

using plat::rgb;

// CHRWRT/WRTSTR palette: a bright 8-bit palette, index 0 and 16 black.
constexpr std::array<uint32_t, 17> kChrwrtPalette{
    rgb(0, 0, 0),       rgb(0, 0, 255),     rgb(0, 255, 0),     rgb(0, 255, 255),
    rgb(255, 0, 0),     rgb(255, 0, 255),   rgb(255, 119, 0),   rgb(221, 221, 221),
    rgb(160, 160, 160), rgb(153, 153, 255), rgb(153, 255, 153), rgb(153, 255, 255),
    rgb(255, 153, 153), rgb(255, 153, 255), rgb(255, 255, 0),   rgb(255, 255, 255),
    rgb(0, 0, 0)};

// CWRITE palette: the 16 text colours, their channels given on the 0..63
// scale of the colour registers and scaled to 0..255 (63 is 255, 42 is 170,
// 21 is 85).
constexpr uint32_t vga_rgb(int r, int g, int b) {
    return rgb(r * 255 / 63, g * 255 / 63, b * 255 / 63);
}
constexpr std::array<uint32_t, 17> kCwritePalette{
    vga_rgb(0, 0, 0),    vga_rgb(0, 0, 42),   vga_rgb(0, 42, 0),   vga_rgb(0, 42, 42),
    vga_rgb(42, 0, 0),   vga_rgb(42, 0, 42),  vga_rgb(42, 21, 0),  vga_rgb(42, 42, 42),
    vga_rgb(21, 21, 21), vga_rgb(21, 21, 63), vga_rgb(21, 63, 21), vga_rgb(21, 63, 63),
    vga_rgb(63, 21, 21), vga_rgb(63, 21, 63), vga_rgb(63, 63, 21), vga_rgb(63, 63, 63),
    vga_rgb(0, 0, 0)};

constexpr int kCellW = plat::kCellW;  // 8
constexpr int kCellH = plat::kCellH;  // 14
constexpr int kMaxLineChars = 78;     // WTZLVLN shows at most 78 characters

// Window size in pixels and text cells; falls back to the framebuffer when
// the start-up has not filled SCRNGEO yet.
int window_width() {
    if (SCRNGEO.IWIDTH > 0) return SCRNGEO.IWIDTH;
    return std::max(plat::framebuffer().width, kCellW);
}
int text_cols() {
    if (SCRNGEO.NCOLS > 0) return SCRNGEO.NCOLS;
    return std::max(window_width() / kCellW, 1);
}
int text_rows() {
    if (SCRNGEO.NROWS > 0) return SCRNGEO.NROWS;
    return std::max(plat::framebuffer().height / kCellH, 1);
}

bool is_extended_lead(int byte) { return byte == 0 || byte == 224; }

// ---- key code table ---------------------------------------------------------

// Scan codes of the letter keys, A to Z in order (Alt+letter).
constexpr std::array<int, 26> kLetterScan{30, 48, 46, 32, 18, 33, 34, 35, 23,
                                          36, 37, 38, 50, 49, 24, 25, 16, 19,
                                          31, 20, 22, 47, 17, 45, 21, 44};

// Codes of the second bytes 59..93; "NA" marks a key that is not assigned.
constexpr std::array<const char*, 35> kExtendedCodes{
    "1F", "2F", "3F", "4F", "5F", "6F", "7F", "8F", "9F", "0F",  // 59..68 F1..F10
    "NA", "NA",                                                  // 69, 70
    "HO", "UA", "UP", "NA", "LA", "NA", "RA", "NA",              // 71..78
    "EN", "DA", "DP", "IN", "DE",                                // 79..83
    "1S", "2S", "3S", "4S", "5S", "6S", "7S", "8S", "9S", "0S"}; // 84..93 Shift+F1..F10

// The code of an extended key by its second byte; "NA" when not assigned.
KeyCode extended_code(int b) {
    if (b == 15) return KeyCode("BT");
    if (b == 133) return KeyCode("BF");
    if (b == 134) return KeyCode("CF");
    if (b < 59) {
        for (std::size_t i = 0; i < kLetterScan.size(); ++i) {
            if (kLetterScan[i] == b) {
                char code[2] = {'A', char('A' + i)};
                return KeyCode(std::string_view(code, 2));
            }
        }
        return KeyCode("NA");
    }
    if (b <= 93) return KeyCode(kExtendedCodes[std::size_t(b - 59)]);
    return KeyCode("NA");
}

// Countdown line of TWAIT.
std::string countdown_line(int n, int h, int m, int s) {
    std::string line = " PAUSING ";
    line += io::fmt_i(n, 2);
    line += " SECONDS ----- THE CURRENT TIME IS ";
    line += io::fmt_i(h, 3);
    line += ':';
    line += io::fmt_i(m, 2);
    line += ':';
    line += io::fmt_i(s, 2);
    return line;
}

// The countdown of a pause on row 0: the seconds left and the time of day.
void show_countdown(int left, int16_t h, int16_t m, int16_t s) {
    BLZLVLN(0);
    CUZLVLN(0);
    plat::text_set_color_rgb(kYellow);
    plat::text_write(countdown_line(left, h, m, s));
}

}  // namespace

int console_text_rows() { return text_rows(); }
int console_text_cols() { return text_cols(); }

uint32_t chrwrt_color(int index) {
    if (index < 0 || index >= int(kChrwrtPalette.size())) return kBlack;
    return kChrwrtPalette[std::size_t(index)];
}

uint32_t cwrite_color(int index) {
    if (index < 0 || index >= int(kCwritePalette.size())) return kBlack;
    return kCwritePalette[std::size_t(index)];
}

// ---- rows and blanking --------------------------------------------------------

// Blanks pixel rows 14N .. 14N + 15 over the whole width, pixel column 0
// included (starting at 1 would leave a sliver of the old text).
void BLNKLN(int16_t n) {
    uint32_t old = plat::gfx_get_color_rgb();
    plat::gfx_set_color_rgb(kBlack);
    plat::gfx_rectangle(3, 0, kCellH * n, window_width(), kCellH * n + 15);
    plat::gfx_set_color_rgb(old);
}

void BLZLVLN(int16_t n) {
    auto& geo = SCRNGEO;
    geo.IROW = int16_t(n + 1);
    int first = std::clamp<int>(n, 0, text_rows() - 1);
    int last = std::min(first + 1, text_rows() - 1);
    plat::text_set_window(first + 1, 1, last + 1, text_cols());
    plat::text_set_bg_rgb(kBlack);
    BLNKLN(n);
}

// Puts the cursor at column 1 of text row R (absolute). The text window is
// set to start at that row and reach to the bottom of the window, so that a
// following line end moves on to the next row instead of scrolling the row
// away; after BLZLVLN(N) it therefore starts where BLZLVLN's did. Outside
// the menu screen R is kept on the window's full text rows.
void CUZLVLN(int16_t n) {
    auto& geo = SCRNGEO;
    geo.NCOLS2 = int16_t(geo.MAXX / kCellW);
    geo.NROWS2 = int16_t(geo.MAXY / kCellH);
    const int rows = text_rows();
    int r = n;
    if (!MODEFLG.MENUON && geo.NROWS2 > 0) r = std::min(r, geo.NROWS2 - 1);
    r = std::clamp(r, 0, rows - 1);
    int row = 0, col = 0;
    plat::text_get_position(row, col);
    geo.RCPOS = {int16_t(row), int16_t(col)};
    plat::text_set_window(r + 1, 1, rows, text_cols());
    plat::text_set_position(1, 1);
}

namespace {
ShownMessage g_shown;
}  // namespace

void note_shown_message(std::string_view text) {
    const std::size_t a = text.find_first_not_of(" \0", 0, 2);
    const std::size_t b = text.find_last_not_of(" \0", std::string_view::npos, 2);
    if (a == std::string_view::npos) return;  // a blanked row says nothing
    ++g_shown.count;
    g_shown.text.assign(text.substr(a, b - a + 1));
}

const ShownMessage& last_shown_message() { return g_shown; }

void WTZLVLN(int16_t n, std::string_view text) {
    note_shown_message(text);
    show_progress(n, text);
}

void show_progress(int16_t n, std::string_view text) {
    BLZLVLN(n);
    CUZLVLN(n);
    std::size_t len = text.size();
    while (len > 0 && (text[len - 1] == ' ' || text[len - 1] == '\0')) --len;
    plat::text_write(text.substr(0, std::min<std::size_t>(len, kMaxLineChars)));
}

// ---- 25-row screen model ----------------------------------------------------------

void LOCATE(int16_t row, int16_t col) {
    auto& geo = SCRNGEO;
    int c = std::max(col + 1, 1);
    int r = std::max<int>(row, 1);
    const int nrows = text_rows();
    switch (r) {
        case 25: r = nrows; break;
        case 24: r = nrows - 1; break;
        case 23: r = nrows - 2; break;
        case 22: r = nrows - 3; break;
        default: break;
    }
    int px = 0, py = 0;
    plat::gfx_get_position(px, py);
    geo.XYPOS = {int16_t(px), int16_t(py)};
    plat::gfx_move_to(kCellW * c, kCellH * r);
}

void POSLIN(int16_t& row, int16_t& col) {
    int x = 0, y = 0;
    plat::gfx_get_position(x, y);
    row = int16_t(y / kCellH);
    col = int16_t(x / kCellW);
}

void CWRITE(std::string_view text, int16_t icolor, int32_t& istat) {
    plat::gfx_set_color_rgb(cwrite_color(icolor));
    std::string_view t = text.substr(0, std::min<std::size_t>(text.size(), 80));
    std::size_t nul = t.find('\0');
    if (nul != std::string_view::npos) t = t.substr(0, nul);
    plat::gfx_out_text(t);
    istat = 1;
}

// One character cell with its own background: the cell is filled with the
// background colour first, so that redrawing a field replaces what was
// there instead of overprinting it.
void CHRWRT(char ch, int16_t ibg, int16_t ifg, int16_t n) {
    for (int i = 0; i < n; ++i) {
        plat::text_set_bg_rgb(chrwrt_color(ibg));
        int x = 0, y = 0;
        plat::gfx_get_position(x, y);
        plat::gfx_set_color_rgb(chrwrt_color(ibg));
        plat::gfx_rectangle(3, x, y, x + kCellW - 1, y + kCellH - 1);
        plat::gfx_move_to(x, y);
        plat::gfx_set_color_rgb(chrwrt_color(ifg));
        plat::gfx_out_text(std::string_view(&ch, 1));
    }
}

// Draws the first N characters cell by cell from the pen; the pen ends on
// the cell after the last one (no further than column 80 of the model).
void WRTSTR(std::string_view text, int16_t n, int16_t ifg, int16_t ibg) {
    int16_t row = 0, col = 0;
    POSLIN(row, col);
    int x0 = 0, y0 = 0;
    plat::gfx_get_position(x0, y0);
    const int count = std::clamp<int>(n, 0, int(text.size()));
    for (int i = 0; i < count; ++i) {
        CHRWRT(text[std::size_t(i)], ibg, ifg, 1);
        int running = col + 1 + i;
        if (running <= 79) plat::gfx_move_to(x0 + kCellW * (i + 1), y0);
    }
}

// Writes 79 blanks on legacy row 25 - N and fills that row's cells black,
// so that the message there is really gone; the pen goes back to where it was.
void CLRMSG(int16_t n) {
    int px = 0, py = 0;
    plat::gfx_get_position(px, py);
    LOCATE(int16_t(25 - n), 0);
    int x = 0, y = 0;
    plat::gfx_get_position(x, y);
    plat::gfx_set_color_rgb(kBlack);
    plat::gfx_rectangle(3, x, y, x + 79 * kCellW - 1, y + kCellH - 1);
    plat::gfx_move_to(x, y);
    std::string blanks(79, ' ');
    blanks.push_back('\0');
    int32_t istat = 0;
    CWRITE(blanks, 7, istat);
    plat::gfx_move_to(px, py);
}

// ---- one text line drawn on a row -------------------------------------------------

void GRFTXT(int16_t row, int16_t col, int16_t colour, std::string_view text) {
    const int ncols = SCRNGEO.NCOLS > 0 ? SCRNGEO.NCOLS
                                        : std::max(plat::framebuffer().width / plat::kCellW, 1);
    const int r = std::max<int>(row, 1);
    const int c = std::clamp<int>(col, 1, ncols);
    const int top = std::max(r - 1, 1);
    const int left = std::max(c - 1, 1);
    plat::text_set_window(top, left, r, ncols);
    // Only what fits on the row is written, so nothing wraps and scrolls
    // the two-row window.
    const std::size_t room = std::size_t(ncols - c + 1);
    plat::text_set_bg_rgb(kBlack);
    plat::text_set_color_rgb(kBlack);
    plat::text_set_position(r - top + 1, c - left + 1);
    plat::text_write(std::string(std::min<std::size_t>(kGraphicsRowBlanks, room), ' '));
    uint32_t colour_rgb = kBlack;
    if (colour == 1) colour_rgb = kWhite;
    if (colour == 2) colour_rgb = kYellow;
    plat::text_set_color_rgb(colour_rgb);
    plat::text_set_position(r - top + 1, c - left + 1);
    plat::text_write(text.substr(0, std::min(text.size(), room)));
}

// ---- screen, waits and tone -------------------------------------------------------

namespace {
ScreenEraseHook g_erase_hook = nullptr;
}  // namespace

void set_screen_erase_hook(ScreenEraseHook hook) { g_erase_hook = hook; }

void ERSCRN() {
    if (g_erase_hook) g_erase_hook();
    if (!MODEFLG.MENUON) plat::text_clear(0);
}

void BEEP() { plat::sys_beep(1000, 100); }

void TWAIT(int16_t nsec) {
    if (nsec == 0) return;
    int n = std::abs(int(nsec));
    int16_t h = 0, m = 0, s = 0, hs = 0;
    if (plat::sys_fast_clock()) {
        // The virtual clock (tests, fuzzing) moves on at once, a second at a
        // time under a countdown, instead of being polled every 10 ms.
        if (nsec < 0) {
            plat::sys_sleep_ms(1000 * n);
            return;
        }
        for (int k = n; k >= 1; --k) {
            plat::sys_sleep_ms(1000);
            plat::sys_get_time(h, m, s, hs);
            show_countdown(k, h, m, s);
        }
        return;
    }
    plat::sys_get_time(h, m, s, hs);
    const int h0 = hs;
    int last_second = s;
    // Ends after |NSEC| changes of the clock's second and the hundredths
    // back at their starting value; the clock is polled every 10 ms.
    for (;;) {
        plat::sys_sleep_ms(10);
        plat::sys_get_time(h, m, s, hs);
        if (s != last_second) {
            if (nsec > 0) show_countdown(n, h, m, s);
            --n;
            last_second = s;
        }
        if (n < 0 || (n == 0 && hs >= h0)) break;
    }
}

void MSTWAIT(int32_t n) {
    if (n <= 0) return;
    int16_t h = 0, m = 0, s = 0, hs = 0;
    plat::sys_get_time(h, m, s, hs);
    int last = hs;
    int32_t rises = 0;
    // Counts the rises of the hundredths reading; a lower reading (the
    // second rolled over) restarts the comparison from 0.
    while (rises < n) {
        plat::sys_sleep_ms(10);
        plat::sys_get_time(h, m, s, hs);
        if (hs > last) {
            ++rises;
            last = hs;
        } else if (hs < last) {
            last = 0;
        }
    }
}

// ---- keyboard -------------------------------------------------------------------------

void INKEY32(char& c1, char& c2) {
    plat::kbd_set_direct_keys(-1);
    int b = plat::kbd_get_char();
    c1 = char(b);
    if (is_extended_lead(b)) c2 = char(plat::kbd_get_char());
}

void GETCHAR(int16_t mode, KeyCode& key) {
    key = "  ";
    char c1 = 0, c2 = 0;
    INKEY32(c1, c2);
    // Unassigned extended keys beep and are skipped; the loop ends with the
    // first key that has a code.
    while (is_extended_lead(static_cast<unsigned char>(c1))) {
        KeyCode code = extended_code(static_cast<unsigned char>(c2));
        if (!(code == "NA")) {
            key = code;
            return;
        }
        BEEP();
        INKEY32(c1, c2);
    }
    switch (static_cast<unsigned char>(c1)) {
        case 13: key = "RE"; return;
        case 8: key = "BS"; return;
        case 9: key = "TB"; return;
        case 27: key = "4F"; return;
        default: break;
    }
    char c = c1;
    if (mode != 1 && c >= 'a' && c <= 'z') c = char(c - 'a' + 'A');
    char code[2] = {c, ' '};
    key = KeyCode(std::string_view(code, 2));
}

std::string read_console_line(std::size_t max) {
    std::string line;
    for (;;) {
        int b = plat::kbd_get_char();
        if (b == 13) break;
        if (is_extended_lead(b)) {
            plat::kbd_get_char();  // the second byte of an extended key: ignored
            continue;
        }
        if (b == 8) {
            if (line.empty()) continue;
            line.pop_back();
            int row = 0, col = 0;
            plat::text_get_position(row, col);
            if (col > 1) {
                plat::text_set_position(row, col - 1);
                plat::text_write(" ");
                plat::text_set_position(row, col - 1);
            }
            continue;
        }
        if (b < 32 || b > 126) continue;  // other control bytes
        if (line.size() >= max) continue;  // beyond the field: read and dropped
        line.push_back(char(b));
        plat::text_write(std::string_view(&line.back(), 1));
    }
    return line;
}

}  // namespace zlv
