// Graphics window: lines and their styles, clipping, rectangles, the
// palette-index plane, graphics text, console text windows, configuration.
#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <string>
#include <vector>

#include "platform/font.h"
#include "platform/window.h"

namespace zlv::plat {
namespace {

constexpr uint32_t kRed = rgb(255, 0, 0);
constexpr uint32_t kOdd = rgb(1, 2, 3);  // no palette colour

class WindowTest : public ::testing::Test {
protected:
    void SetUp() override { window_reset(); }

    // Lit pixels of row y from x0 to x1 as '#' and '.'.
    static std::string row(int y, int x0, int x1) {
        std::string s;
        for (int x = x0; x <= x1; ++x) s += gfx_get_pixel_rgb(x, y) != 0 ? '#' : '.';
        return s;
    }
    static size_t lit_pixels() {
        size_t n = 0;
        for (uint32_t p : framebuffer().pixels) n += p != 0;
        return n;
    }
};

TEST_F(WindowTest, LargestConfigurationIs1024By768With128By54Text) {
    WinConfig cfg;
    const char* title = "ZELVAROX32";
    std::memcpy(cfg.title.data(), title, std::strlen(title));
    ASSERT_TRUE(win_set_config(cfg));
    WinConfig got;
    ASSERT_TRUE(win_get_config(got));
    EXPECT_EQ(got.numxpixels, 1024);
    EXPECT_EQ(got.numypixels, 768);
    EXPECT_EQ(got.numtextcols, 128);
    EXPECT_EQ(got.numtextrows, 54);
    EXPECT_EQ(got.numcolors, 16);
    EXPECT_STREQ(got.title.data(), "ZELVAROX32");
    EXPECT_EQ(framebuffer().width, 1024);
    EXPECT_EQ(framebuffer().height, 768);
    EXPECT_EQ(framebuffer().pixels.size(), size_t(1024 * 768));
}

TEST_F(WindowTest, LineStyleTable) {
    struct Case { uint16_t mask; const char* expected; };
    const Case cases[] = {
        {0xFFFF, "################################"},
        {0xF0F0, "####....####....####....####...."},
        {0x5555, ".#.#.#.#.#.#.#.#.#.#.#.#.#.#.#.#"},
        {0xE4E4, "###..#..###..#..###..#..###..#.."},
        {0xFCFC, "######..######..######..######.."},
        {0x0000, "................................"},
    };
    for (const Case& c : cases) {
        window_reset();
        gfx_set_line_style(c.mask);
        gfx_move_to(0, 5);
        gfx_line_to(31, 5);
        EXPECT_EQ(row(5, 0, 31), c.expected) << std::hex << c.mask;
        EXPECT_EQ(gfx_get_line_style(), c.mask);
    }
}

TEST_F(WindowTest, StylePhaseCarriesAcrossSegmentsAndRestartsWithTheMask) {
    gfx_set_line_style(0xF0F0);
    // A polyline of short pieces draws the same dashes as one long line:
    // the joint pixel belongs to the segment that ends there.
    gfx_move_to(0, 5);
    for (int x : {2, 3, 7, 7, 10, 23, 31}) gfx_line_to(x, 5);
    EXPECT_EQ(row(5, 0, 31), "####....####....####....####....");

    // Going round a corner keeps the rhythm too.
    gfx_move_to(40, 20);
    gfx_line_to(45, 20);  // 6 pixels: bits 0..5
    gfx_line_to(45, 29);  // 9 more: bits 6..14
    EXPECT_EQ(row(20, 40, 45), "####..");
    std::string down;
    for (int y = 21; y <= 29; ++y) down += gfx_get_pixel_rgb(45, y) ? '#' : '.';
    EXPECT_EQ(down, "..####...");

    // A move keeps the phase; setting the mask restarts it.
    gfx_move_to(0, 40);
    gfx_line_to(3, 40);  // bits 15.. continue: phase was 15
    EXPECT_EQ(row(40, 0, 3), ".###");
    gfx_set_line_style(0xF0F0);
    gfx_move_to(0, 41);
    gfx_line_to(7, 41);
    EXPECT_EQ(row(41, 0, 7), "####....");
}

TEST_F(WindowTest, LinesIncludeBothEndsAndSinglePixelPen) {
    gfx_move_to(0, 0);
    gfx_line_to(4, 2);
    EXPECT_EQ(row(0, 0, 4), "#....");
    EXPECT_EQ(row(1, 0, 4), ".##..");
    EXPECT_EQ(row(2, 0, 4), "...##");
    // Steep line in the other direction ends on its end point.
    gfx_move_to(100, 50);
    gfx_line_to(98, 40);
    EXPECT_NE(gfx_get_pixel_rgb(100, 50), 0u);
    EXPECT_NE(gfx_get_pixel_rgb(98, 40), 0u);
    int x = 0, y = 0;
    gfx_get_position(x, y);
    EXPECT_EQ(x, 98);
    EXPECT_EQ(y, 40);
    // Move and line to the same point: one pixel.
    window_reset();
    gfx_move_to(7, 9);
    gfx_line_to(7, 9);
    EXPECT_EQ(lit_pixels(), 1u);
    EXPECT_NE(gfx_get_pixel_rgb(7, 9), 0u);
}

TEST_F(WindowTest, ClippingFarOutsideIsExactAndStaysInTheBuffer) {
    // Horizontal line from far left to far right: the whole row, with the
    // dash phase counted over the invisible part (1000000 = 62500 * 16).
    gfx_set_line_style(0xF0F0);
    gfx_move_to(-1000000, 384);
    gfx_line_to(1000000, 384);
    EXPECT_EQ(row(384, 0, 15), "####....####....");
    EXPECT_EQ(lit_pixels(), 512u);

    // The full diagonal of the int range crosses the window on x == y.
    window_reset();
    gfx_move_to(INT_MIN, INT_MIN);
    gfx_line_to(INT_MAX, INT_MAX);
    EXPECT_EQ(lit_pixels(), 768u);
    for (int i : {0, 1, 383, 767}) EXPECT_NE(gfx_get_pixel_rgb(i, i), 0u) << i;

    // A nearly flat line over the int range steps from row 0 to row 1 at x = 0.
    window_reset();
    gfx_move_to(INT_MIN, 0);
    gfx_line_to(INT_MAX, 1);
    EXPECT_EQ(row(1, 0, 1023), std::string(1024, '#'));
    EXPECT_EQ(lit_pixels(), 1024u);

    // Lines, pixels, rectangles and text wholly outside change nothing.
    window_reset();
    gfx_move_to(-5, -5);
    gfx_line_to(2000, -1);
    gfx_line_to(INT_MAX, INT_MIN);
    gfx_line_to(1024, 0);
    gfx_line_to(1024, 767);
    gfx_set_pixel(-1, 0);
    gfx_set_pixel(0, 768);
    gfx_rectangle(3, INT_MIN, INT_MIN, -1, INT_MAX);
    gfx_rectangle(2, 1024, 768, INT_MAX, INT_MAX);
    gfx_rectangle(3, 2000, 10, 2100, 20);  // right of the window, rows inside
    gfx_rectangle(2, -300, 10, -200, 20);  // left of it
    gfx_move_to(INT_MAX - 3, 10);
    gfx_out_text("text beyond the right edge");
    gfx_move_to(10, INT_MIN);
    gfx_out_text("above the top");
    EXPECT_EQ(lit_pixels(), 0u);
    EXPECT_EQ(framebuffer().pixels.size(), size_t(1024 * 768));
    int x = 0, y = 0;
    gfx_get_position(x, y);
    EXPECT_EQ(x, 10 + 13 * 8);

    // A filled rectangle over the whole int range fills the window.
    gfx_rectangle(3, INT_MIN, INT_MIN, INT_MAX, INT_MAX);
    EXPECT_EQ(lit_pixels(), size_t(1024 * 768));
}

TEST_F(WindowTest, RectanglesIncludeBothCorners) {
    gfx_rectangle(2, 10, 10, 20, 15);
    for (auto [x, y] : {std::pair{10, 10}, {20, 10}, {10, 15}, {20, 15}, {15, 10}, {10, 12}})
        EXPECT_NE(gfx_get_pixel_rgb(x, y), 0u) << x << "," << y;
    for (auto [x, y] : {std::pair{11, 11}, {19, 14}, {21, 10}, {10, 16}, {9, 10}})
        EXPECT_EQ(gfx_get_pixel_rgb(x, y), 0u) << x << "," << y;
    EXPECT_EQ(lit_pixels(), size_t(2 * 11 + 2 * 4));

    window_reset();
    gfx_rectangle(3, 20, 15, 10, 10);  // corners in either order
    EXPECT_EQ(lit_pixels(), size_t(11 * 6));
    EXPECT_NE(gfx_get_pixel_rgb(20, 15), 0u);
    EXPECT_EQ(gfx_get_pixel_rgb(21, 15), 0u);
}

TEST_F(WindowTest, PaletteIndexPlaneReadsBack) {
    for (int slot = 0; slot < 16; ++slot) {
        gfx_set_color_index(slot);
        gfx_set_pixel(slot, 0);
        EXPECT_EQ(gfx_get_pixel_index(slot, 0), slot);
        EXPECT_EQ(gfx_get_pixel_rgb(slot, 0), kStandardPalette[size_t(slot)]);
        EXPECT_EQ(gfx_get_color_rgb(), kStandardPalette[size_t(slot)]);
    }
    EXPECT_EQ(kStandardPalette[6], rgb(170, 85, 0));
    EXPECT_EQ(kStandardPalette[9], rgb(85, 85, 255));

    gfx_set_color_rgb(kOdd);  // drawn by RGB: no slot
    gfx_move_to(0, 1);
    gfx_line_to(3, 1);
    EXPECT_EQ(gfx_get_pixel_index(2, 1), -1);
    EXPECT_EQ(gfx_get_pixel_rgb(2, 1), kOdd);
    gfx_set_color_rgb(rgb(255, 255, 85));  // an RGB value that is a palette colour
    gfx_set_pixel(5, 5);
    EXPECT_EQ(gfx_get_pixel_index(5, 5), 14);

    EXPECT_EQ(gfx_get_pixel_index(-1, 0), -1);
    EXPECT_EQ(gfx_get_pixel_index(0, 768), -1);
    EXPECT_EQ(gfx_get_pixel_rgb(1024, 0), 0u);

    // Clearing paints the background colour with its slot.
    gfx_set_bk_color_rgb(kStandardPalette[1]);
    gfx_clear_screen();
    EXPECT_EQ(gfx_get_pixel_index(500, 500), 1);
    EXPECT_EQ(gfx_get_pixel_rgb(1023, 767), kStandardPalette[1]);
    text_clear(0);
    EXPECT_EQ(gfx_get_pixel_index(500, 500), 0);
    EXPECT_EQ(gfx_get_pixel_rgb(500, 500), 0u);
}

TEST_F(WindowTest, GraphicsTextLandsInItsCellAndLeavesTheBackground) {
    const Glyph& a = window_font().glyphs['A'];
    int bits = 0;
    for (uint8_t r : a) bits += __builtin_popcount(r);
    ASSERT_GT(bits, 10) << "glyph A is blank";

    const uint32_t blue = kStandardPalette[1];
    gfx_set_color_index(1);
    gfx_rectangle(3, 0, 0, 63, 63);
    const uint64_t before = framebuffer_generation();
    gfx_set_color_rgb(kRed);
    gfx_move_to(16, 28);
    gfx_out_text("A");
    EXPECT_GT(framebuffer_generation(), before);
    for (int y = 20; y < 50; ++y)
        for (int x = 8; x < 40; ++x) {
            const bool in_cell = x >= 16 && x < 24 && y >= 28 && y < 42;
            const bool bit = in_cell && (a[size_t(y - 28)] & (0x80 >> (x - 16)));
            ASSERT_EQ(gfx_get_pixel_rgb(x, y), bit ? kRed : blue) << x << "," << y;
        }
    int x = 0, y = 0;
    gfx_get_position(x, y);
    EXPECT_EQ(x, 24);
    EXPECT_EQ(y, 28);
}

TEST_F(WindowTest, ConsoleTextWindowCursorWrapAndScroll) {
    text_set_window(2, 3, 4, 10);  // 3 rows x 8 columns, pixels x 16..79, y 14..55
    text_set_color_rgb(kRed);
    text_set_bg_rgb(kOdd);
    EXPECT_EQ(text_get_color_rgb(), kRed);
    text_write("AB");
    int r = 0, c = 0;
    text_get_position(r, c);
    EXPECT_EQ(r, 1);
    EXPECT_EQ(c, 3);
    // The cell of 'A' is the window's first cell, filled with the background.
    const Glyph& a = window_font().glyphs['A'];
    for (int yy = 0; yy < kCellH; ++yy)
        for (int xx = 0; xx < kCellW; ++xx)
            ASSERT_EQ(gfx_get_pixel_rgb(16 + xx, 14 + yy), (a[size_t(yy)] & (0x80 >> xx)) ? kRed : kOdd);
    EXPECT_EQ(gfx_get_pixel_rgb(15, 14), 0u);  // left of the window

    // A full row leaves the cursor after it; the next character wraps.
    text_set_position(2, 1);
    text_write("12345678");
    text_get_position(r, c);
    EXPECT_EQ(r, 2);
    EXPECT_EQ(c, 9);
    text_write("9");
    text_get_position(r, c);
    EXPECT_EQ(r, 3);
    EXPECT_EQ(c, 2);

    // Newline on the last row scrolls the window by one text row.
    const Image row2 = img_get(16, 28, 79, 41);
    const Image row3 = img_get(16, 42, 79, 55);
    text_write("\n");
    text_get_position(r, c);
    EXPECT_EQ(r, 3);
    EXPECT_EQ(c, 1);
    EXPECT_EQ(img_get(16, 14, 79, 27).pixels, row2.pixels);
    EXPECT_EQ(img_get(16, 28, 79, 41).pixels, row3.pixels);
    const Image last = img_get(16, 42, 79, 55);
    for (uint32_t p : last.pixels) ASSERT_EQ(p, kOdd);
    EXPECT_EQ(gfx_get_pixel_rgb(80, 20), 0u);  // right of the window untouched
    EXPECT_EQ(gfx_get_pixel_rgb(20, 56), 0u);  // below it

    // Positions are clamped to the window; clearing it fills the background.
    text_set_position(99, -4);
    text_get_position(r, c);
    EXPECT_EQ(r, 3);
    EXPECT_EQ(c, 1);
    text_set_bg_rgb(kStandardPalette[2]);
    text_clear(1);
    EXPECT_EQ(gfx_get_pixel_index(16, 14), 2);
    EXPECT_EQ(gfx_get_pixel_index(79, 55), 2);
    EXPECT_EQ(gfx_get_pixel_rgb(80, 55), 0u);
    text_get_position(r, c);
    EXPECT_EQ(r, 1);
    EXPECT_EQ(c, 1);
}

TEST_F(WindowTest, BottomTextRowOfTheWholeWindow) {
    text_set_window(1, 1, 54, 128);
    text_set_position(54, 128);
    text_set_color_rgb(kRed);
    text_write("W");  // last cell: pixels 1016..1023, 742..755
    bool lit = false;
    for (int y = 742; y < 756; ++y)
        for (int x = 1016; x < 1024; ++x) lit = lit || gfx_get_pixel_rgb(x, y) == kRed;
    EXPECT_TRUE(lit);
    text_set_window(0, 0, 500, 500);  // clamped to the grid
    text_set_position(100, 200);
    int r = 0, c = 0;
    text_get_position(r, c);
    EXPECT_EQ(r, 54);
    EXPECT_EQ(c, 128);
}

// ---- the font --------------------------------------------------------------

std::vector<uint8_t> psf2(uint32_t width, uint32_t height, uint32_t count, bool table) {
    std::vector<uint8_t> b;
    auto put32 = [&](uint32_t v) { for (int i = 0; i < 4; ++i) b.push_back(uint8_t(v >> (8 * i))); };
    put32(0x864AB572);
    put32(0);
    put32(32);
    put32(table ? 1 : 0);
    put32(count);
    put32(height * ((width + 7) / 8));
    put32(height);
    put32(width);
    for (uint32_t g = 0; g < count; ++g)
        for (uint32_t r = 0; r < height; ++r) b.push_back(uint8_t(g + 1));
    if (table) {
        for (uint32_t g = 0; g < count; ++g) {
            if (g == 1) { b.push_back('A'); b.push_back(0xC3); b.push_back(0xA9); }  // 'A' and U+00E9
            if (g == 2) { b.push_back(0xFE); b.push_back('B'); }                    // a sequence only
            b.push_back(0xFF);
        }
    }
    return b;
}

TEST(FontTest, BuiltInFontIsLatin1) {
    const FontTable& f = window_font();
    for (uint8_t r : f.glyphs[' ']) EXPECT_EQ(r, 0);
    EXPECT_NE(f.glyphs['e'], f.glyphs[0xE9]);  // e acute has its own glyph
    int bits = 0;
    for (uint8_t r : f.glyphs[0xE9]) bits += __builtin_popcount(r);
    EXPECT_GT(bits, 5);
}

TEST(FontTest, Psf2UnicodeTableAndBadFonts) {
    const auto good = psf2(8, 14, 4, true);
    std::string why;
    const auto f = parse_psf(good, &why);
    ASSERT_TRUE(f) << why;
    EXPECT_EQ(f->glyphs['A'][0], 2);   // glyph 1 through the table
    EXPECT_EQ(f->glyphs[0xE9][0], 2);  // Latin-1 e acute through UTF-8
    EXPECT_EQ(f->glyphs[0][0], 1);     // glyph order where the table says nothing
    EXPECT_EQ(f->glyphs[2][0], 3);     // a sequence entry does not claim 'B' ...
    EXPECT_EQ(f->glyphs['B'][0], 0);   // ... and 'B' lies beyond the 4 glyphs: blank

    struct Bad { const char* name; std::vector<uint8_t> bytes; };
    auto truncated = good;
    truncated.resize(32 + 14 * 4 - 1);
    std::vector<uint8_t> psf1_short = {0x36, 0x04, 0x00, 14, 1, 2, 3};
    std::vector<uint8_t> psf1_tall = {0x36, 0x04, 0x00, 16};
    psf1_tall.resize(4 + 256 * 16);
    const Bad bad[] = {
        {"empty", {}},
        {"garbage", {1, 2, 3, 4, 5, 6, 7, 8}},
        {"8x16", psf2(8, 16, 4, false)},
        {"9x14", psf2(9, 14, 4, false)},
        {"psf2 truncated", truncated},
        {"psf1 truncated", psf1_short},
        {"psf1 16 high", psf1_tall},
    };
    for (const Bad& b : bad) EXPECT_FALSE(parse_psf(b.bytes)) << b.name;
}

}  // namespace
}  // namespace zlv::plat
