// Test helpers for the menus: a home folder with the shipped data files,
// the 1024 x 768 screen, and a reader of text drawn on coloured boxes.
#pragma once

#include <gtest/gtest.h>

#include <array>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "platform/window.h"
#include "tests/support/console_fixture.h"

namespace zlv::test {

// Key bytes as DIRIKEYS reads them: an extended key is 0 and its code.
namespace mk {
inline std::string ext(int code) { return std::string(1, '\0') + char(code); }
inline const std::string F1 = ext(59), F2 = ext(60), F9 = ext(67), F12 = ext(134), Up = ext(72),
                         Down = ext(80), Left = ext(75), Right = ext(77), PgUp = ext(73),
                         PgDn = ext(81);
inline const std::string Enter = "\r";
}  // namespace mk

// Reads the characters drawn in cells whose top left runs from (x, y) to
// the right: a pixel is ink when it differs from the background colour
// BG gives for it (pixels outside the window count as background). ' ' for
// an empty cell, '?' for a pattern that is no glyph.
class BoxTextReader {
public:
    using Background = std::function<uint32_t(int x, int y)>;

    static const BoxTextReader& get() {
        static const BoxTextReader r;
        return r;
    }
    std::string text(int x, int y, int n, const Background& bg) const {
        std::string s;
        for (int i = 0; i < n; ++i) s += one(x + 8 * i, y, bg);
        return s;
    }
    std::string text(int x, int y, int n, uint32_t bg) const {
        return text(x, y, n, [bg](int, int) { return bg; });
    }

private:
    using Mask = std::array<uint8_t, plat::kCellH>;
    BoxTextReader() {
        plat::window_reset();
        plat::gfx_set_color_rgb(0xFFFFFF);
        for (int c = 33; c < 127; ++c) {
            plat::gfx_move_to(8 * (c - 33), 0);
            plat::gfx_out_text(std::string(1, char(c)));
        }
        for (int c = 33; c < 127; ++c)
            masks_[std::size_t(c)] = mask(8 * (c - 33), 0, [](int, int) { return 0u; });
        plat::window_reset();
    }
    static Mask mask(int x, int y, const Background& bg) {
        const auto& fb = plat::framebuffer();
        Mask m{};
        for (int r = 0; r < plat::kCellH; ++r)
            for (int b = 0; b < 8; ++b) {
                const int px = x + b, py = y + r;
                if (px < 0 || py < 0 || px >= fb.width || py >= fb.height) continue;
                if (plat::gfx_get_pixel_rgb(px, py) != bg(px, py)) m[std::size_t(r)] |= uint8_t(0x80 >> b);
            }
        return m;
    }
    char one(int x, int y, const Background& bg) const {
        const Mask m = mask(x, y, bg);
        if (m == Mask{}) return ' ';
        for (int c = 33; c < 127; ++c)
            if (masks_[std::size_t(c)] == m) return char(c);
        return '?';
    }
    std::array<Mask, 128> masks_{};
};

// Clean blocks, the 1024 x 768 screen, a temporary home holding copies of
// the shipped DATA, USER, HELP and MACROS folders.
class MenuTest : public ConsoleTest {
protected:
    void SetUp() override {
        (void)BoxTextReader::get();
        ConsoleTest::SetUp();
        namespace fs = std::filesystem;
        const fs::path src = fs::path(ZLV_SOURCE_DIR) / "data";
        for (const char* d : {"DATA", "USER", "HELP", "MACROS", "GRIB"})
            fs::copy(src / d, home.dir() / d,
                     fs::copy_options::recursive | fs::copy_options::overwrite_existing);
        fs::create_directories(home.dir() / "GRIDDATA");
    }
    const BoxTextReader& box_text() const { return BoxTextReader::get(); }
};

}  // namespace zlv::test
