// The graphics window: framebuffer, palette-index plane, pen and line
// styles, rectangles, pixels, graphics text, console text windows and the
// window configuration.
//
// Notation: pixel (x, y) is element y * width + x of both planes. Text
// rows and columns are 1-based; row r covers pixel rows 14(r-1)..14r-1 and
// column c pixel columns 8(c-1)..8c-1. Every operation takes the window
// lock once and bumps the generation when it changed pixels, so the
// presenter thread always copies a consistent picture.
#include <algorithm>
#include <atomic>
#include <cstring>
#include <limits>
#include <mutex>
#include <new>

#include <sys/mman.h>

#include "platform/font.h"
#include "platform/window.h"
#include "platform/window_internal.h"

namespace zlv::plat {

const std::array<uint32_t, 16> kStandardPalette = {
    rgb(0, 0, 0),       rgb(0, 0, 170),     rgb(0, 170, 0),     rgb(0, 170, 170),
    rgb(170, 0, 0),     rgb(170, 0, 170),   rgb(170, 85, 0),    rgb(170, 170, 170),
    rgb(85, 85, 85),    rgb(85, 85, 255),   rgb(85, 255, 85),   rgb(85, 255, 255),
    rgb(255, 85, 85),   rgb(255, 85, 255),  rgb(255, 255, 85),  rgb(255, 255, 255),
};

namespace {

__extension__ typedef __int128 Wide;  // exact Bresenham steps of lines far outside

constexpr uint16_t kSolid = 0xFFFF;
constexpr int kNumColors = 16;
constexpr int32_t kFontSize = (kCellW << 16) | kCellH;  // cell width and height
constexpr std::string_view kDefaultTitle = "ZELVAROX32";
constexpr std::string_view kFontFace = "Lat15-VGA14";
constexpr uint32_t kWhite = rgb(255, 255, 255);

// Fills n pixels: a few one by one, then by doubling copies of what is
// filled (a whole-screen clear is a handful of block copies).
void fill_run(uint32_t* p, size_t n, uint32_t c) {
    size_t done = std::min<size_t>(n, 16);
    std::fill(p, p + done, c);
    while (done < n) {
        const size_t k = std::min(done, n - done);
        std::memcpy(p + done, p, k * sizeof(uint32_t));
        done += k;
    }
}

struct WindowState {
    std::mutex m;
    Framebuffer fb;
    std::atomic<uint64_t> generation{0};

    // pen and drawing colours
    int pen_x = 0, pen_y = 0;
    bool pen_continues = false;  // the last pen operation was a line ending at the pen
    uint32_t color = kWhite;
    int8_t color_slot = 15;
    uint16_t style = kSolid;
    uint64_t phase = 0;  // style bits used since the mask was set
    uint32_t bk = 0;
    int8_t bk_slot = 0;

    // console text
    int tw_r1 = 1, tw_c1 = 1, tw_r2 = 1, tw_c2 = 1;  // text window, inclusive
    int cur_r = 1, cur_c = 1;                        // cursor inside the window
    uint32_t text_color = kWhite;
    uint32_t text_bg = 0;

    // configuration
    std::array<char, 80> title{};
    int exit_mode = 2;
    detail::TextEcho echo;

    WindowState() { reset(); }

    void reset() {
        resize(kMaxWidth, kMaxHeight);
        pen_x = pen_y = 0;
        pen_continues = false;
        color = kWhite;
        color_slot = 15;
        style = kSolid;
        phase = 0;
        bk = 0;
        bk_slot = 0;
        text_color = kWhite;
        text_bg = 0;
        set_title(kDefaultTitle);
        exit_mode = 2;
    }

    void resize(int w, int h) {
        fb.width = w;
        fb.height = h;
        fb.pixels.assign(size_t(w) * size_t(h), 0);
        fb.slots.assign(size_t(w) * size_t(h), 0);
        tw_r1 = tw_c1 = 1;
        tw_r2 = rows();
        tw_c2 = cols();
        cur_r = cur_c = 1;
        changed();
    }

    void set_title(std::string_view t) {
        title.fill(' ');
        const size_t n = std::min(t.size(), title.size() - 1);
        std::memcpy(title.data(), t.data(), n);
        title[n] = '\0';
    }

    int rows() const { return fb.height / kCellH; }
    int cols() const { return fb.width / kCellW; }
    void changed() { generation.fetch_add(1, std::memory_order_relaxed); }

    bool inside(int64_t x, int64_t y) const { return x >= 0 && y >= 0 && x < fb.width && y < fb.height; }
    void put(int64_t x, int64_t y, uint32_t c, int8_t slot) {
        if (!inside(x, y)) return;
        const size_t at = size_t(y) * size_t(fb.width) + size_t(x);
        fb.pixels[at] = c;
        fb.slots[at] = slot;
    }
    // Fills the rectangle (both corners included), clipped to the window.
    void fill(int64_t x1, int64_t y1, int64_t x2, int64_t y2, uint32_t c, int8_t slot) {
        if (x1 > x2) std::swap(x1, x2);
        if (y1 > y2) std::swap(y1, y2);
        x1 = std::max<int64_t>(x1, 0);
        y1 = std::max<int64_t>(y1, 0);
        x2 = std::min<int64_t>(x2, fb.width - 1);
        y2 = std::min<int64_t>(y2, fb.height - 1);
        if (x1 > x2 || y1 > y2) return;  // wholly outside
        const size_t w = size_t(fb.width), n = size_t(x2 - x1 + 1);
        if (n == w) {  // whole rows are one run
            const size_t at = size_t(y1) * w, len = size_t(y2 - y1 + 1) * w;
            fill_run(fb.pixels.data() + at, len, c);
            std::memset(fb.slots.data() + at, slot, len);
            return;
        }
        for (int64_t y = y1; y <= y2; ++y) {
            const size_t at = size_t(y) * w + size_t(x1);
            fill_run(fb.pixels.data() + at, n, c);
            std::memset(fb.slots.data() + at, slot, n);
        }
    }
    void draw_glyph(int64_t x, int64_t y, unsigned char ch, uint32_t c, int8_t slot) {
        const Glyph& g = window_font().glyphs[ch];
        for (int r = 0; r < kCellH; ++r)
            for (int b = 0; b < kCellW; ++b)
                if (g[size_t(r)] & (0x80 >> b)) put(x + b, y + r, c, slot);
    }
    // A console character: its cell at (X, Y) in the background, then the
    // glyph's pixels in the foreground. A cell inside the window is written
    // row by row without the per-pixel clipping.
    void draw_cell(int64_t x, int64_t y, unsigned char ch, uint32_t fg, int8_t fg_slot, uint32_t bg,
                   int8_t bg_slot) {
        if (x < 0 || y < 0 || x + kCellW > fb.width || y + kCellH > fb.height) {
            fill(x, y, x + kCellW - 1, y + kCellH - 1, bg, bg_slot);
            draw_glyph(x, y, ch, fg, fg_slot);
            return;
        }
        const Glyph& g = window_font().glyphs[ch];
        const size_t w = size_t(fb.width);
        for (int r = 0; r < kCellH; ++r) {
            const size_t at = size_t(y + r) * w + size_t(x);
            uint32_t* px = fb.pixels.data() + at;
            int8_t* sl = fb.slots.data() + at;
            const unsigned bits = g[size_t(r)];
            for (int b = 0; b < kCellW; ++b) {
                const bool on = (bits & (0x80u >> b)) != 0;
                px[b] = on ? fg : bg;
                sl[b] = on ? fg_slot : bg_slot;
            }
        }
    }
    void draw_line(int64_t x0, int64_t y0, int64_t x1, int64_t y1);
    void text_newline();
    void text_scroll();
};

WindowState& state() {
    static WindowState s;
    return s;
}

// Bresenham line from (x0, y0) to (x1, y1), both ends included, masked by
// the line style. Pixel i of the n + 1 along the major axis uses style bit
// (phase + i) mod 16 counted from bit 15. A line that continues the last
// one skips its first pixel (already drawn as that line's end) without
// using a style bit, so a dashed polyline keeps its rhythm at the joints.
// The minor coordinate of step i is floor((2 i dminor + dmajor) / (2 dmajor)),
// so the steps inside the window are found exactly without walking the
// part outside it, however far away the ends lie.
void WindowState::draw_line(int64_t x0, int64_t y0, int64_t x1, int64_t y1) {
    const int64_t dx = x1 - x0, dy = y1 - y0;
    const bool x_major = (dx < 0 ? -dx : dx) >= (dy < 0 ? -dy : dy);
    const int64_t major0 = x_major ? x0 : y0, minor0 = x_major ? y0 : x0;
    const int64_t dmaj = x_major ? dx : dy, dmin = x_major ? dy : dx;
    const int64_t n = dmaj < 0 ? -dmaj : dmaj;
    const int64_t amin = dmin < 0 ? -dmin : dmin;
    const int64_t smaj = dmaj < 0 ? -1 : 1, smin = dmin < 0 ? -1 : 1;
    const int64_t major_size = x_major ? fb.width : fb.height;
    const int64_t minor_size = x_major ? fb.height : fb.width;

    const uint64_t base = pen_continues ? phase - 1 : phase;
    int64_t lo = pen_continues ? 1 : 0, hi = n;
    phase = base + uint64_t(n) + 1;

    // Minor offset (in steps of smin) of step i.
    auto minor_at = [&](int64_t i) -> int64_t {
        if (n == 0) return 0;
        return int64_t((Wide(2) * i * amin + n) / (Wide(2) * n));
    };
    // Steps whose major coordinate lies inside the window.
    if (smaj > 0) {
        lo = std::max(lo, -major0);
        hi = std::min(hi, major_size - 1 - major0);
    } else {
        lo = std::max(lo, major0 - (major_size - 1));
        hi = std::min(hi, major0);
    }
    if (lo > hi) return;
    // Steps whose minor coordinate lies inside: minor_at is non-decreasing.
    const int64_t mlo = smin > 0 ? -minor0 : minor0 - (minor_size - 1);
    const int64_t mhi = smin > 0 ? minor_size - 1 - minor0 : minor0;
    if (minor_at(lo) < mlo) {  // first step with minor_at >= mlo
        int64_t a = lo, b = hi + 1;
        while (a < b) {
            const int64_t mid = a + (b - a) / 2;
            if (minor_at(mid) >= mlo) b = mid; else a = mid + 1;
        }
        lo = a;
    }
    if (lo > hi) return;
    if (minor_at(hi) > mhi) {  // last step with minor_at <= mhi
        int64_t a = lo - 1, b = hi;
        while (a < b) {
            const int64_t mid = b - (b - a) / 2;
            if (minor_at(mid) <= mhi) a = mid; else b = mid - 1;
        }
        hi = a;
    }
    if (lo > hi) return;

    // Walk the visible steps with the usual error term.
    const int64_t two_n = 2 * std::max<int64_t>(n, 1);
    int64_t q = minor_at(lo);
    int64_t r = n == 0 ? 0 : int64_t((Wide(2) * lo * amin + n) % (Wide(2) * n));
    for (int64_t i = lo; i <= hi; ++i) {
        const unsigned bit = unsigned((base + uint64_t(i)) & 15u);
        if (style & (0x8000u >> bit)) {
            const int64_t a = major0 + smaj * i, b = minor0 + smin * q;
            if (x_major) put(a, b, color, color_slot); else put(b, a, color, color_slot);
        }
        r += 2 * amin;
        if (r >= two_n) { r -= two_n; ++q; }
    }
}

// Scrolls the text window up one text row; the new last row is blank.
void WindowState::text_scroll() {
    const int64_t x1 = int64_t(tw_c1 - 1) * kCellW, x2 = int64_t(tw_c2) * kCellW - 1;
    const int64_t y1 = int64_t(tw_r1 - 1) * kCellH, y2 = int64_t(tw_r2) * kCellH - 1;
    const size_t w = size_t(fb.width), len = size_t(x2 - x1 + 1);
    for (int64_t y = y1; y + kCellH <= y2; ++y) {
        const size_t to = size_t(y) * w + size_t(x1), from = to + size_t(kCellH) * w;
        std::copy_n(fb.pixels.begin() + ptrdiff_t(from), len, fb.pixels.begin() + ptrdiff_t(to));
        std::copy_n(fb.slots.begin() + ptrdiff_t(from), len, fb.slots.begin() + ptrdiff_t(to));
    }
    fill(x1, y2 - kCellH + 1, x2, y2, text_bg, detail::palette_slot_of(text_bg));
}

void WindowState::text_newline() {
    cur_c = 1;
    if (cur_r < tw_r2 - tw_r1 + 1) ++cur_r; else text_scroll();
}

// The echo is called after the window lock is released.
void echo_text(const detail::TextEcho& echo, std::string_view t) {
    if (echo.text) echo.text(t);
}
void echo_break(const detail::TextEcho& echo) {
    if (echo.line_break) echo.line_break();
}

int clamp_int(int64_t v) {
    return int(std::clamp<int64_t>(v, std::numeric_limits<int>::min(), std::numeric_limits<int>::max()));
}

}  // namespace

// ---- configuration ----------------------------------------------------------

bool win_set_config(WinConfig& cfg) {
    auto& s = state();
    std::lock_guard lock(s.m);
    const int w = cfg.numxpixels <= 0 ? kMaxWidth : std::clamp<int>(cfg.numxpixels, kCellW, kMaxWidth);
    const int h = cfg.numypixels <= 0 ? kMaxHeight : std::clamp<int>(cfg.numypixels, kCellH, kMaxHeight);
    if (w != s.fb.width || h != s.fb.height) s.resize(w, h);
    const auto end = std::find(cfg.title.begin(), cfg.title.end(), '\0');
    std::string_view t(cfg.title.data(), size_t(end - cfg.title.begin()));
    while (!t.empty() && t.back() == ' ') t.remove_suffix(1);
    if (!t.empty()) s.set_title(t);
    // The text grid follows from the pixel size; the request gets what was set.
    cfg.numxpixels = int16_t(w);
    cfg.numypixels = int16_t(h);
    cfg.numtextcols = int16_t(s.cols());
    cfg.numtextrows = int16_t(s.rows());
    cfg.numcolors = int16_t(kNumColors);
    cfg.fontsize = kFontSize;
    return true;
}

bool win_get_config(WinConfig& cfg) {
    auto& s = state();
    std::lock_guard lock(s.m);
    cfg.numxpixels = int16_t(s.fb.width);
    cfg.numypixels = int16_t(s.fb.height);
    cfg.numtextcols = int16_t(s.cols());
    cfg.numtextrows = int16_t(s.rows());
    cfg.numcolors = int16_t(kNumColors);
    cfg.fontsize = kFontSize;
    cfg.title = s.title;
    return true;
}

void win_set_exit_mode(int mode) {
    auto& s = state();
    std::lock_guard lock(s.m);
    s.exit_mode = mode;
}

// There is one font, the 8 x 14 cell font; any request selects it.
bool win_select_font(std::string_view spec) { return !spec.empty(); }
std::string_view win_font_face() { return kFontFace; }

// ---- pixel graphics ---------------------------------------------------------

void gfx_move_to(int x, int y) {
    auto& s = state();
    std::lock_guard lock(s.m);
    s.pen_x = x;
    s.pen_y = y;
    s.pen_continues = false;
}

void gfx_line_to(int x, int y) {
    auto& s = state();
    std::lock_guard lock(s.m);
    s.draw_line(s.pen_x, s.pen_y, x, y);
    s.pen_x = x;
    s.pen_y = y;
    s.pen_continues = true;
    s.changed();
}

void gfx_get_position(int& x, int& y) {
    auto& s = state();
    std::lock_guard lock(s.m);
    x = s.pen_x;
    y = s.pen_y;
}

void gfx_set_color_index(int slot) {
    auto& s = state();
    std::lock_guard lock(s.m);
    s.color_slot = int8_t(slot & 15);
    s.color = kStandardPalette[size_t(s.color_slot)];
}

void gfx_set_color_rgb(uint32_t color) {
    auto& s = state();
    std::lock_guard lock(s.m);
    s.color = color & 0xFFFFFF;
    s.color_slot = detail::palette_slot_of(s.color);
}

uint32_t gfx_get_color_rgb() {
    auto& s = state();
    std::lock_guard lock(s.m);
    return s.color;
}

void gfx_set_line_style(uint16_t mask) {
    auto& s = state();
    std::lock_guard lock(s.m);
    s.style = mask;
    s.phase = 0;
}

uint16_t gfx_get_line_style() {
    auto& s = state();
    std::lock_guard lock(s.m);
    return s.style;
}

// Outlines are drawn solid; the line style applies to gfx_line_to only.
void gfx_rectangle(int mode, int x1, int y1, int x2, int y2) {
    auto& s = state();
    std::lock_guard lock(s.m);
    if (mode == 3) {
        s.fill(x1, y1, x2, y2, s.color, s.color_slot);
    } else {
        s.fill(x1, y1, x2, y1, s.color, s.color_slot);
        s.fill(x1, y2, x2, y2, s.color, s.color_slot);
        s.fill(x1, y1, x1, y2, s.color, s.color_slot);
        s.fill(x2, y1, x2, y2, s.color, s.color_slot);
    }
    s.changed();
}

void gfx_set_pixel(int x, int y) {
    auto& s = state();
    std::lock_guard lock(s.m);
    s.put(x, y, s.color, s.color_slot);
    s.changed();
}

uint32_t gfx_get_pixel_rgb(int x, int y) {
    auto& s = state();
    std::lock_guard lock(s.m);
    if (!s.inside(x, y)) return 0;
    return s.fb.pixels[size_t(y) * size_t(s.fb.width) + size_t(x)];
}

int gfx_get_pixel_index(int x, int y) {
    auto& s = state();
    std::lock_guard lock(s.m);
    if (!s.inside(x, y)) return -1;
    return s.fb.slots[size_t(y) * size_t(s.fb.width) + size_t(x)];
}

void gfx_set_bk_color_rgb(uint32_t color) {
    auto& s = state();
    std::lock_guard lock(s.m);
    s.bk = color & 0xFFFFFF;
    s.bk_slot = detail::palette_slot_of(s.bk);
}

uint32_t gfx_get_bk_color_rgb() {
    auto& s = state();
    std::lock_guard lock(s.m);
    return s.bk;
}

void gfx_clear_screen() {
    auto& s = state();
    detail::TextEcho echo;
    {
        std::lock_guard lock(s.m);
        echo = s.echo;
        s.fill(0, 0, s.fb.width - 1, s.fb.height - 1, s.bk, s.bk_slot);
        s.cur_r = s.cur_c = 1;
        s.changed();
    }
    echo_break(echo);
}

void gfx_out_text(std::string_view text) {
    auto& s = state();
    std::lock_guard lock(s.m);
    int64_t x = s.pen_x;
    for (const char ch : text) {
        if (x >= s.fb.width) break;  // the rest lies outside; the pen still moves
        if (x > -kCellW) s.draw_glyph(x, s.pen_y, static_cast<unsigned char>(ch), s.color, s.color_slot);
        x += kCellW;
    }
    s.pen_x = clamp_int(int64_t(s.pen_x) + int64_t(text.size()) * kCellW);
    s.pen_continues = false;
    s.changed();
}

// ---- console text -----------------------------------------------------------

void text_set_window(int r1, int c1, int r2, int c2) {
    auto& s = state();
    detail::TextEcho echo;
    {
        std::lock_guard lock(s.m);
        echo = s.echo;
        if (r1 > r2) std::swap(r1, r2);
        if (c1 > c2) std::swap(c1, c2);
        const int rows = std::max(s.rows(), 1), cols = std::max(s.cols(), 1);
        s.tw_r1 = std::clamp(r1, 1, rows);
        s.tw_r2 = std::clamp(r2, 1, rows);
        s.tw_c1 = std::clamp(c1, 1, cols);
        s.tw_c2 = std::clamp(c2, 1, cols);
        s.cur_r = s.cur_c = 1;
    }
    echo_break(echo);
}

void text_set_position(int row, int col) {
    auto& s = state();
    detail::TextEcho echo;
    {
        std::lock_guard lock(s.m);
        echo = s.echo;
        s.cur_r = std::clamp(row, 1, s.tw_r2 - s.tw_r1 + 1);
        s.cur_c = std::clamp(col, 1, s.tw_c2 - s.tw_c1 + 1);
    }
    echo_break(echo);
}

void text_get_position(int& row, int& col) {
    auto& s = state();
    std::lock_guard lock(s.m);
    row = s.cur_r;
    col = s.cur_c;
}

void text_set_color_rgb(uint32_t color) {
    auto& s = state();
    std::lock_guard lock(s.m);
    s.text_color = color & 0xFFFFFF;
}

uint32_t text_get_color_rgb() {
    auto& s = state();
    std::lock_guard lock(s.m);
    return s.text_color;
}

void text_set_bg_rgb(uint32_t color) {
    auto& s = state();
    std::lock_guard lock(s.m);
    s.text_bg = color & 0xFFFFFF;
}

// A character written past the last column first wraps to the next row, so
// that a full row leaves the cursor just after it without scrolling.
void text_write(std::string_view text) {
    auto& s = state();
    detail::TextEcho echo;
    {
        std::lock_guard lock(s.m);
        echo = s.echo;
        const int width = s.tw_c2 - s.tw_c1 + 1;
        const int8_t fg_slot = detail::palette_slot_of(s.text_color);
        const int8_t bg_slot = detail::palette_slot_of(s.text_bg);
        for (const char ch : text) {
            if (ch == '\n') { s.text_newline(); continue; }
            if (ch == '\r') { s.cur_c = 1; continue; }
            if (s.cur_c > width) s.text_newline();
            const int64_t x = int64_t(s.tw_c1 + s.cur_c - 2) * kCellW;
            const int64_t y = int64_t(s.tw_r1 + s.cur_r - 2) * kCellH;
            s.draw_cell(x, y, static_cast<unsigned char>(ch), s.text_color, fg_slot, s.text_bg, bg_slot);
            ++s.cur_c;
        }
        s.changed();
    }
    echo_text(echo, text);
}

void text_echo(std::string_view text) {
    auto& s = state();
    detail::TextEcho echo;
    {
        std::lock_guard lock(s.m);
        echo = s.echo;
    }
    echo_break(echo);
    echo_text(echo, text);
    echo_break(echo);
}

void text_clear(int area) {
    auto& s = state();
    detail::TextEcho echo;
    {
        std::lock_guard lock(s.m);
        echo = s.echo;
        if (area == 0) {
            s.fill(0, 0, s.fb.width - 1, s.fb.height - 1, 0, 0);
        } else {
            s.fill(int64_t(s.tw_c1 - 1) * kCellW, int64_t(s.tw_r1 - 1) * kCellH, int64_t(s.tw_c2) * kCellW - 1,
                   int64_t(s.tw_r2) * kCellH - 1, s.text_bg, detail::palette_slot_of(s.text_bg));
        }
        s.cur_r = s.cur_c = 1;
        s.changed();
    }
    echo_break(echo);
}

// ---- for presenters and tests -----------------------------------------------

const Framebuffer& framebuffer() { return state().fb; }
uint64_t framebuffer_generation() { return state().generation.load(std::memory_order_relaxed); }

void window_reset() {
    auto& s = state();
    std::lock_guard lock(s.m);
    s.reset();
}

namespace detail {

namespace {
constexpr size_t kHugePage = size_t(2) << 20;
constexpr size_t kHugeFrom = size_t(512) << 10;  // smaller planes use the heap
size_t huge_length(size_t bytes) { return (bytes + kHugePage - 1) & ~(kHugePage - 1); }
}  // namespace

void* plane_allocate(size_t bytes) {
    if (bytes < kHugeFrom) return ::operator new(bytes);
    // Map one huge page more than needed and unmap the ends around the
    // first 2 MB boundary.
    const size_t len = huge_length(bytes);
    void* raw = mmap(nullptr, len + kHugePage, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (raw == MAP_FAILED) throw std::bad_alloc();
    const uintptr_t start = reinterpret_cast<uintptr_t>(raw);
    const uintptr_t aligned = (start + kHugePage - 1) & ~uintptr_t(kHugePage - 1);
    const size_t head = size_t(aligned - start);
    if (head > 0) munmap(raw, head);
    if (kHugePage - head > 0) munmap(reinterpret_cast<void*>(aligned + len), kHugePage - head);
    // Advice only: where the system has no huge pages the plane gets small ones.
    madvise(reinterpret_cast<void*>(aligned), len, MADV_HUGEPAGE);
    return reinterpret_cast<void*>(aligned);
}

void plane_free(void* p, size_t bytes) noexcept {
    if (!p) return;
    if (bytes < kHugeFrom) {
        ::operator delete(p);
    } else {
        munmap(p, huge_length(bytes));
    }
}

int8_t palette_slot_of(uint32_t color) {
    for (size_t i = 0; i < kStandardPalette.size(); ++i)
        if (kStandardPalette[i] == (color & 0xFFFFFF)) return int8_t(i);
    return -1;
}

void read_framebuffer(const std::function<void(const Framebuffer&)>& fn) {
    auto& s = state();
    std::lock_guard lock(s.m);
    fn(s.fb);
}

void modify_framebuffer(const std::function<void(Framebuffer&)>& fn) {
    auto& s = state();
    std::lock_guard lock(s.m);
    fn(s.fb);
    s.changed();
}

uint64_t framebuffer_snapshot(std::vector<uint32_t>& pixels, int& width, int& height) {
    auto& s = state();
    std::lock_guard lock(s.m);
    pixels.assign(s.fb.pixels.begin(), s.fb.pixels.end());
    width = s.fb.width;
    height = s.fb.height;
    return s.generation.load(std::memory_order_relaxed);
}

std::string window_title() {
    auto& s = state();
    std::lock_guard lock(s.m);
    std::string t(s.title.data(), strnlen(s.title.data(), s.title.size()));
    while (!t.empty() && t.back() == ' ') t.pop_back();
    return t;
}

int window_exit_mode() {
    auto& s = state();
    std::lock_guard lock(s.m);
    return s.exit_mode;
}

void set_text_echo(TextEcho echo) {
    auto& s = state();
    std::lock_guard lock(s.m);
    s.echo = echo;
}

}  // namespace detail

}  // namespace zlv::plat
