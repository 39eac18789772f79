// Test helpers for the console: a temporary home folder with a small
// message file, the 1024 x 768 screen geometry, and a reader that turns
// the framebuffer's character cells back into text by comparing each cell
// with the font's glyphs drawn in a scratch window.
#pragma once

#include <gtest/gtest.h>

#include <array>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <map>
#include <string>
#include <unistd.h>

#include "common/blocks.h"
#include "control/run_state.h"
#include "platform/paths.h"
#include "platform/system.h"
#include "platform/units.h"
#include "platform/window.h"
#include "platform/window_internal.h"
#include "tests/common/temp_home.h"

namespace zlv::test {

namespace fs = std::filesystem;

// The bytes B as kbd_get_char delivers them (0 and 224 lead extended keys).
inline std::string bytes(std::initializer_list<int> b) {
    std::string s;
    for (int c : b) s.push_back(char(c));
    return s;
}

// Milliseconds of the day on the (fast) clock.
inline int64_t now_ms() {
    int16_t h = 0, m = 0, s = 0, hs = 0;
    plat::sys_get_time(h, m, s, hs);
    return ((int64_t(h) * 60 + m) * 60 + s) * 1000 + int64_t(hs) * 10;
}

// The geometry the start-up sets for the largest window (1024 x 768).
inline void setup_screen() {
    plat::window_reset();
    auto& geo = SCRNGEO;
    geo.IWIDTH = 1024;
    geo.IHEIGT = 768;
    geo.ICHRW = 8;
    geo.NCOLS = 128;
    geo.NROWS = 54;
    geo.MAXX = 1023;
    geo.MAXY = 767;
    geo.NCOLS2 = 127;
    geo.NROWS2 = 54;
    geo.IXMAX = 1023;
    geo.IYMAX = 767;
}

// Cell masks of the printable characters, drawn once in a scratch window.
class GlyphReader {
public:
    using Mask = std::array<uint8_t, plat::kCellH>;

    static const GlyphReader& get() {
        static const GlyphReader reader;
        return reader;
    }

    // The character drawn in the 8 x 14 cell whose top left is (x, y):
    // ' ' for an empty cell, '?' for a pattern that is no known glyph.
    char char_at(int x, int y) const {
        Mask m = mask_at(x, y);
        if (m == Mask{}) return ' ';
        for (int c = 33; c < 127; ++c)
            if (masks_[std::size_t(c)] == m) return char(c);
        return '?';
    }
    // Characters of text row `row` (0 at the top), columns col .. col+n-1
    // (1-based cells).
    std::string row_text(int row, int col, int n) const {
        std::string s;
        for (int i = 0; i < n; ++i) s += char_at(8 * (col - 1 + i), 14 * row);
        return s;
    }
    // The text of pixel position (x, y), n cells.
    std::string text_at(int x, int y, int n) const {
        std::string s;
        for (int i = 0; i < n; ++i) s += char_at(x + 8 * i, y);
        return s;
    }
    // The cell's background: the colour most of its pixels have.
    static uint32_t bg_color_at(int x, int y) {
        std::map<uint32_t, int> count;
        for (int r = 0; r < plat::kCellH; ++r)
            for (int b = 0; b < 8; ++b) ++count[plat::gfx_get_pixel_rgb(x + b, y + r)];
        uint32_t best = 0;
        int most = -1;
        for (const auto& [c, n] : count)
            if (n > most) {
                best = c;
                most = n;
            }
        return best;
    }
    // Colour of the first pixel of the cell that differs from its
    // background (the glyph's colour; 0 for an empty cell).
    static uint32_t color_at(int x, int y) {
        const uint32_t bg = bg_color_at(x, y);
        for (int r = 0; r < plat::kCellH; ++r)
            for (int b = 0; b < 8; ++b) {
                uint32_t p = plat::gfx_get_pixel_rgb(x + b, y + r);
                if (p != bg) return p;
            }
        return 0;
    }

private:
    GlyphReader() {
        plat::window_reset();
        plat::gfx_set_color_rgb(0xFFFFFF);
        for (int c = 33; c < 127; ++c) {
            plat::gfx_move_to(8 * (c - 33), 0);
            plat::gfx_out_text(std::string(1, char(c)));
        }
        for (int c = 33; c < 127; ++c) masks_[std::size_t(c)] = mask_at(8 * (c - 33), 0);
        plat::window_reset();
    }
    static Mask mask_at(int x, int y) {
        const uint32_t bg = bg_color_at(x, y);
        Mask m{};
        for (int r = 0; r < plat::kCellH; ++r)
            for (int b = 0; b < 8; ++b)
                if (plat::gfx_get_pixel_rgb(x + b, y + r) != bg) m[std::size_t(r)] |= uint8_t(0x80 >> b);
        return m;
    }
    std::array<Mask, 128> masks_{};
};

// Common set-up: clean blocks, fast clock, the glyph reader ready, the
// screen geometry, a temporary home.
class ConsoleTest : public ::testing::Test {
protected:
    void SetUp() override {
        reset_run_state();
        plat::sys_set_fast_clock(true);
        (void)GlyphReader::get();
        setup_screen();
    }
    const GlyphReader& screen() const { return GlyphReader::get(); }
    TempHome home;
};

// The text the console echoes (headless runs), collected for the tests:
// capture_console() clears it and routes the echo here.
inline std::string& console_text() {
    static std::string s;
    return s;
}
inline void capture_console() {
    console_text().clear();
    plat::detail::set_text_echo({[](std::string_view t) { console_text() += t; },
                                 [] { console_text() += '\n'; }});
}

inline std::string padded(std::string s, std::size_t n) {
    s.resize(n, ' ');
    return s;
}

}  // namespace zlv::test
