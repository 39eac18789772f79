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

namespace zlv::test {

namespace fs = std::filesystem;

// A fresh home folder, removed again at the end; units are closed first
// and the home folder in force before is put back.
class TempHome {
public:
    TempHome() : saved_(plat::home_dir()) {
        std::string tmpl = (fs::temp_directory_path() / "zlv-console-XXXXXX").string();
        char* made = ::mkdtemp(tmpl.data());
        if (made == nullptr) throw std::runtime_error("mkdtemp failed");
        dir_ = made;
        fs::create_directories(dir_ / "DATA");
        fs::create_directories(dir_ / "USER");
        plat::set_home_dir(dir_);
    }
    ~TempHome() {
        io::close_all();
        plat::set_home_dir(saved_);
        std::error_code ec;
        fs::remove_all(dir_, ec);
    }
    TempHome(const TempHome&) = delete;
    TempHome& operator=(const TempHome&) = delete;
    const fs::path& dir() const { return dir_; }

    // Writes DATA/MESSAGES.FTN: record n = the 77 characters of messages[n]
    // (blank-padded), records not given blank, no line ends.
    void write_messages(const std::map<int, std::string>& messages) const {
        int last = messages.empty() ? 0 : messages.rbegin()->first;
        std::string bytes(std::size_t(77 * last), ' ');
        for (const auto& [n, text] : messages)
            bytes.replace(std::size_t(77 * (n - 1)), std::min<std::size_t>(77, text.size()),
                          text.substr(0, 77));
        write_file("DATA/MESSAGES.FTN", bytes);
    }
    // Writes DATA/MESSAGES.FTN with records 1..count reading "MESSAGE n".
    void write_numbered_messages(int count) const {
        std::string bytes;
        for (int n = 1; n <= count; ++n) {
            std::string rec = "MESSAGE " + std::to_string(n);
            rec.resize(77, ' ');
            bytes += rec;
        }
        write_file("DATA/MESSAGES.FTN", bytes);
    }
    // Written and read by name, as the command runner does: a unit open on
    // the file writes out what it buffers first, and reads the file again
    // after it was written.
    void write_file(const std::string& rel, const std::string& bytes) const {
        io::flush_files(dir_ / rel);
        {
            std::ofstream out(dir_ / rel, std::ios::binary);
            out << bytes;
        }
        io::files_changed(dir_ / rel);
    }
    std::string read_file(const std::string& rel) const {
        io::flush_files(dir_ / rel);
        std::ifstream in(dir_ / rel, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }

private:
    fs::path saved_;
    fs::path dir_;
};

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
