// The two stroke fonts of the plotted numbers and marker letters, and the
// grid-point box.
//
// A glyph is a count byte followed by that many signed stroke codes. A code
// k stands for the point c = |k| div 10, r = |k| mod 10 (c to the right, r
// up from the glyph's lower left corner); a negative code moves there, any
// other draws a line to it. No glyph moves to (0, 0), so code 0 is a draw.
//
// Digits "-+0123456789", the point and the longitude letters "EW" on a 5 x 9
// grid (c 0..4, r 0..8), drawn at fixed
// pixel size (6 by 10 at most) whatever the requested size; letters
// "LHXN" on a 9 x 9 grid scaled with the size. Every glyph is bracketed in
// the plot page by pen records 19 (0, 0 opens, 0, 1 closes).
#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <span>
#include <string>
#include <string_view>

#include "common/blocks.h"
#include "common/blocks_plot.h"
#include "plot/colours.h"
#include "plot/grid_values.h"
#include "plot/pen.h"
#include "plot/plot_page.h"
#include "plot/stroke_glyphs.h"

namespace zlv {

namespace {

// ---- font tables ----------------------------------------------------------

inline constexpr std::string_view kDigitChars = "-+0123456789.EW";
inline constexpr std::array<int8_t, 88> kDigitFont{
    2, -4,  44,                          // -
    4, -4,  44, -22, 26,                 // +
    5, -8,  48, 40,  0,  8,              // 0
    2, -20, 28,                          // 1
    6, -8,  48, 44,  4,  0, 40,          // 2
    7, -8,  48, 44,  4, 44, 40, 0,       // 3
    5, -8,  4,  44, 48, 40,              // 4
    6, -48, 8,  4,  44, 40, 0,           // 5
    5, -8,  0,  40, 44, 4,               // 6
    3, -8,  48, 40,                      // 7
    8, -8,  48, 44, 4,  44, 40, 0, 8,    // 8
    5, -40, 48, 8,  4,  44,              // 9
    4, -10, 11, 21, 20,                  // . (a small box on the base line)
    6, -48, 8,  0,  40, -4,  34,         // E (east of a longitude)
    5, -8,  0,  22, 40, 48,              // W (west)
};

inline constexpr std::string_view kLetterChars = "LHXN";
inline constexpr std::array<int8_t, 21> kLetterFont{
    3, -8,  0,  80,                      // L
    6, -88, 80, 84, 4, 8, 0,             // H
    4, -88, 0,  -8, 80,                  // X
    4, -88, 80, 8,  0,                   // N
};

// The box on a 3 x 3 grid around its centre: a code k stands for
// c = |k| div 10 - 2, r = |k| mod 10 - 2 (each -1..1).
//
//   (-1,1) +---+ (1,1)     rectangle, the diagonal from the top left
//          |\|/|           corner down, the other diagonal, and the
//          +-+-+           centre cross
//          |/|\|
//  (-1,-1) +---+ (1,-1)
inline constexpr std::array<int8_t, 12> kBoxStrokes{-13, 11, 31, 33, 13, 31,
                                                    -11, 33, -23, 21, -32, 12};

// Strokes of character ch in a font, or an empty span when it has none.
constexpr std::span<const int8_t> glyph_of(std::span<const int8_t> font, std::string_view chars,
                                           char ch) {
    const std::size_t index = chars.find(ch);
    if (index == std::string_view::npos) return {};
    std::size_t at = 0;
    for (std::size_t k = 0; k < index; ++k) at += std::size_t(font[at]) + 1;
    return font.subspan(at + 1, std::size_t(font[at]));
}

static_assert(glyph_of(kDigitFont, kDigitChars, '9').size() == 5);
static_assert(glyph_of(kDigitFont, kDigitChars, '9')[0] == -40);
static_assert(glyph_of(kDigitFont, kDigitChars, '.').size() == 4);
static_assert(glyph_of(kDigitFont, kDigitChars, 'W').size() == 5);
static_assert(glyph_of(kLetterFont, kLetterChars, 'N').size() == 4);
static_assert(glyph_of(kLetterFont, kLetterChars, 'N')[3] == 0);

int16_t stroke_pen(int8_t code) { return code < 0 ? kPenMove : kPenDraw; }
int stroke_col(int8_t code) { return std::abs(int(code)) / 10; }
int stroke_row(int8_t code) { return std::abs(int(code)) % 10; }

// Nearest whole number, kept inside the 2-byte pixel range.
int nearest(double v) {
    if (!(v > -32768.0)) return -32768;
    if (v > 32767.0) return 32767;
    return int(std::lround(v));
}

// Pixel origin of a glyph whose lower left corner is (x, y) of the unit square.
void glyph_origin(float x, float y, int& col, int& row) {
    const auto& geo = SCRNGEO;
    col = nearest(double(geo.IXMAX) * double(x));
    row = int(geo.IYMAX) - nearest(double(geo.IYMAX) * double(y));
}

// A digit's strokes span columns 0 .. 4 of its cell, 6 / 4 pixel a column:
// 7 pixels; the least advance keeps two pixels between digits.
constexpr int kDigitGlyphWidth = 7;
constexpr int kDigitLeastAdvance = 9;
// The decimal point's box spans pixels 1 .. 3 of its cell; the next digit
// follows 6 pixels after it.
constexpr int kPointAdvance = 6;
constexpr int kPointGlyphWidth = 4;

// The size a glyph is drawn at: at least 0.002, which also stands in for a
// size that is no finite number.
double glyph_size(float size) {
    const double s = double(size);
    return std::isfinite(s) && s > 0.002 ? s : 0.002;
}

// The marker pixel size of the previous PLOTXN call (9999 before the first).
int g_last_marker_pixels = 9999;

// Runs a drawing with solid lines: a line style, or a colour code that
// carries one, is overridden for its length and put back afterwards. A
// pending one-shot override (ICLRN) is kept for the caller's next colour.
template <typename Draw>
void draw_solid(Draw&& draw) {
    auto& cs = CLRSTY;
    const bool force = cs.LSTYLE > 0 || cs.ICLR > 16;
    if (!force) {
        draw();
        return;
    }
    const int16_t saved_style = cs.LSTYLE;
    const int16_t code = cs.ICLR;
    const int16_t pending = cs.ICLRN;
    cs.ICLRN = 0;
    cs.LSTYLE = -1;
    SETCOLR(code);
    draw();
    cs.LSTYLE = saved_style;
    SETCOLR(code);
    cs.ICLRN = pending;
}

}  // namespace

int digit_advance_pixels(float SIZE) {
    return std::max(nearest(double(SCRNGEO.IXMAX) * glyph_size(SIZE)), kDigitLeastAdvance);
}

float digit_label_width(float V, float SIZE, int16_t ISGN) {
    if (!std::isfinite(V) || !(std::fabs(double(V)) < 999999999.5)) return 0.0f;
    const long long number = std::llround(double(V));
    int chars = 1;
    for (long long mag = std::llabs(number); mag >= 10; mag /= 10) ++chars;
    const bool no_sign = (ISGN == 1 && number <= 0) || (ISGN == 0 && number >= 0);
    if (!no_sign) chars = std::min(chars + 1, 9);
    const int ixmax = std::max<int>(SCRNGEO.IXMAX, 1);
    // The last digit is as wide as the glyph, not the advance.
    const int pixels = (chars - 1) * digit_advance_pixels(SIZE) + kDigitGlyphWidth;
    return float(pixels) / float(ixmax);
}

std::string longitude_text(double LON, int DECIMALS) {
    const int decimals = std::clamp(DECIMALS, 0, 6);
    std::array<char, 48> buf{};
    std::snprintf(buf.data(), buf.size(), "%.*f", decimals, std::fabs(LON));
    std::string text(buf.data());
    // As written: 0 and 180 have no side (nor does what rounds to them).
    const double shown = std::strtod(text.c_str(), nullptr);
    if (shown == 0.0 || shown == 180.0 || !std::isfinite(LON)) return text;
    return text + (LON > 0.0 ? "W" : "E");
}

float digit_text_width(std::string_view TEXT, float SIZE) {
    if (TEXT.empty()) return 0.0f;
    const int advance = digit_advance_pixels(SIZE);
    int pixels = 0;
    for (std::size_t k = 0; k + 1 < TEXT.size(); ++k) pixels += TEXT[k] == '.' ? kPointAdvance : advance;
    pixels += TEXT.back() == '.' ? kPointGlyphWidth : kDigitGlyphWidth;
    return float(pixels) / float(std::max<int>(SCRNGEO.IXMAX, 1));
}

void PLOTDT(float X, float Y, std::string_view TEXT, float SIZE) {
    PLOTPX(0.0f, 0.0f, kPenDigitGroup);
    const int advance = digit_advance_pixels(SIZE);
    int col = 0, row = 0;
    glyph_origin(X, Y, col, row);
    for (char ch : TEXT) {
        for (int8_t code : glyph_of(kDigitFont, kDigitChars, ch)) {
            const int px = col + (6 * stroke_col(code)) / 4;
            const int py = row - (5 * stroke_row(code)) / 4;
            PLOTPX(float(px), float(py), stroke_pen(code));
        }
        col += ch == '.' ? kPointAdvance : advance;
    }
    PLOTPX(0.0f, 1.0f, kPenDigitGroup);
}

void PLTDTX(float X, float Y, std::string_view TEXT, float SIZE) {
    draw_solid([&] { PLOTDT(X, Y, TEXT, SIZE); });
}

void PLOTDG(float X, float Y, float V, float SIZE, int16_t ISGN) {
    PLOTPX(0.0f, 0.0f, kPenDigitGroup);

    // The number as I9 would write it: right-justified in 9 characters,
    // asterisks when it does not fit (those draw nothing). A value that is
    // no number draws nothing either.
    std::array<char, 9> field;
    field.fill(' ');
    std::size_t first = field.size();
    long long number = 0;
    if (std::isfinite(V) && std::fabs(double(V)) < 999999999.5) {
        number = std::llround(double(V));
        long long mag = std::llabs(number);
        do {
            field[--first] = char('0' + mag % 10);
            mag /= 10;
        } while (mag > 0);
        const bool no_sign = (ISGN == 1 && number <= 0) || (ISGN == 0 && number >= 0);
        if (!no_sign) {
            if (first > 0) --first;  // a nine-digit number loses its first digit
            field[first] = number < 0 ? '-' : '+';
        }
    } else {
        field.fill('*');
        first = 0;
    }

    const int advance = digit_advance_pixels(SIZE);
    int col = 0, row = 0;
    glyph_origin(X, Y, col, row);
    for (std::size_t k = first; k < field.size(); ++k) {
        for (int8_t code : glyph_of(kDigitFont, kDigitChars, field[k])) {
            const int px = col + (6 * stroke_col(code)) / 4;
            const int py = row - (5 * stroke_row(code)) / 4;
            PLOTPX(float(px), float(py), stroke_pen(code));
        }
        col += advance;
    }

    PLOTPX(0.0f, 1.0f, kPenDigitGroup);
}

void PLOTXN(float X, float Y, float SIZE, char CH) {
    PLOTPX(0.0f, 0.0f, kPenDigitGroup);
    const auto& geo = SCRNGEO;
    double s = glyph_size(SIZE);
    // A marker size that differs from the previous call's is drawn smaller
    // this once.
    const int pixels = nearest(double(geo.IXMAX) * s);
    if (pixels != g_last_marker_pixels) {
        g_last_marker_pixels = pixels;
        s *= 0.6;
    }
    int col = 0, row = 0;
    glyph_origin(X, Y, col, row);
    const int sx = nearest(double(geo.IXMAX) * s);
    const int sy = nearest(1.1 * double(geo.IYMAX) * s);
    for (int8_t code : glyph_of(kLetterFont, kLetterChars, CH)) {
        const int px = col + (stroke_col(code) * sx) / 2;
        const int py = row - (stroke_row(code) * sy) / 2;
        PLOTPX(float(px), float(py), stroke_pen(code));
    }
    PLOTPX(0.0f, 1.0f, kPenDigitGroup);
}

void PLTDIG(float X, float Y, float V, float SIZE, int16_t /*UNUSED*/) {
    draw_solid([&] { PLOTDG(X, Y, V, SIZE, CLRSTY.ISGN); });
}

void PLTMXN(float X, float Y, float SIZE, char CH) {
    draw_solid([&] { PLOTXN(X, Y, SIZE, CH); });
}

void PLTBOX(float X, float Y, float S) {
    const float dx = 0.333f * S;
    const float dy = std::max(0.5f * S, 0.001f);
    for (int8_t code : kBoxStrokes) {
        const float c = float(stroke_col(code) - 2);
        const float r = float(stroke_row(code) - 2);
        PLOT(X + c * dx, Y + r * dy, stroke_pen(code));
    }
}

void reset_grid_values_state() { g_last_marker_pixels = 9999; }

}  // namespace zlv
