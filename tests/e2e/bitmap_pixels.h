// Pixels of the bitmaps the program saves (PRTFIL/NAME.BMP, the section
// and plan-view backgrounds), for the end-to-end checks of what a picture
// shows.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace zlv::e2e {

// The BMP's pixel (x, y), y from the top, as 0xRRGGBB; the file as
// platform/bmp.cpp writes it (32-bit, rows bottom up).
inline uint32_t pixel(const std::string& bmp, int x, int y) {
    if (bmp.size() < 54) return 0xFFFFFFFFu;
    auto u32 = [&](std::size_t at) {
        return uint32_t(uint8_t(bmp[at])) | uint32_t(uint8_t(bmp[at + 1])) << 8 |
               uint32_t(uint8_t(bmp[at + 2])) << 16 | uint32_t(uint8_t(bmp[at + 3])) << 24;
    };
    const uint32_t off = u32(10);
    const int32_t w = int32_t(u32(18)), h = int32_t(u32(22));
    const int bpp = uint8_t(bmp[28]);
    const int bytes = bpp / 8;
    const std::size_t row = (std::size_t(w) * std::size_t(bytes) + 3) / 4 * 4;
    const int yy = h > 0 ? h - 1 - y : y;
    const std::size_t at = off + std::size_t(yy) * row + std::size_t(x) * std::size_t(bytes);
    if (at + 3 > bmp.size()) return 0xFFFFFFFFu;
    return uint32_t(uint8_t(bmp[at + 2])) << 16 | uint32_t(uint8_t(bmp[at + 1])) << 8 |
           uint32_t(uint8_t(bmp[at]));
}

// Pixels (every other one) that are not black, below the label rows at
// the top.
inline int drawn_pixels(const std::string& a) {
    int n = 0;
    for (int y = 60; y < 768; y += 2)
        for (int x = 0; x < 1024; x += 2)
            if (pixel(a, x, y) != 0) ++n;
    return n;
}

// Pixels (every other one) that differ between two bitmaps of the same
// size, below the label rows at the top.
inline int changed_pixels(const std::string& a, const std::string& b) {
    int n = 0;
    for (int y = 60; y < 768; y += 2)
        for (int x = 0; x < 1024; x += 2)
            if (pixel(a, x, y) != pixel(b, x, y)) ++n;
    return n;
}

// Share (in hundredths) of the non-black pixels of BG that PIC shows too.
inline int background_kept(const std::string& bg, const std::string& pic) {
    int on = 0, kept = 0;
    for (int y = 100; y < 768; y += 2)
        for (int x = 0; x < 1024; x += 2) {
            const uint32_t c = pixel(bg, x, y);
            if (c == 0) continue;
            ++on;
            if (pixel(pic, x, y) == c) ++kept;
        }
    return on == 0 ? 0 : 100 * kept / on;
}

// Lit pixels (every other one) in the window rectangle X0..X1, Y0..Y1.
inline int lit_pixels(const std::string& a, int x0, int x1, int y0, int y1) {
    int n = 0;
    for (int y = y0; y < y1; y += 2)
        for (int x = x0; x < x1; x += 2)
            if (pixel(a, x, y) != 0) ++n;
    return n;
}

}  // namespace zlv::e2e
