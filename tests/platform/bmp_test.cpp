// Window rectangles as BMP files and as images in memory.
#include <gtest/gtest.h>

#include <climits>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "platform/window.h"

namespace zlv::plat {
namespace {

namespace fs = std::filesystem;

// Binary mode keeps the bytes as they are. A file that cannot be opened gives an empty vector, so
// callers check the size or know that the save succeeded.
std::vector<uint8_t> read_bytes(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}
// Replaces the whole file, which matters because cases of different lengths are written under the
// same name.
void write_bytes(const fs::path& p, const std::vector<uint8_t>& b) {
    std::ofstream out(p, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(b.data()), std::streamsize(b.size()));
}
// Puts four bytes together, lowest first: 36 00 00 00 in hex gives 54. The index is not checked,
// so at + 3 must lie inside the vector.
uint32_t le32(const std::vector<uint8_t>& b, size_t at) {
    return uint32_t(b[at]) | uint32_t(b[at + 1]) << 8 | uint32_t(b[at + 2]) << 16 | uint32_t(b[at + 3]) << 24;
}
// Writes the low n bytes of v, lowest first, over bytes that already exist: 300 with n = 4 becomes
// 2C 01 00 00 in hex. A negative height is passed as its unsigned bit pattern.
void put_le(std::vector<uint8_t>& b, size_t at, uint32_t v, int n) {
    for (int i = 0; i < n; ++i) b[at + size_t(i)] = uint8_t(v >> (8 * i));
}

// A hand-made BMP: 14 + 40 byte headers, optional palette, pixel rows.
std::vector<uint8_t> make_bmp(int w, int h, int bpp, const std::vector<uint32_t>& palette,
                              const std::vector<uint8_t>& rows) {
    // Palette entries take four bytes each, so three colours move the pixels from byte 54 to byte
    // 66.
    const uint32_t offset = 54 + uint32_t(palette.size()) * 4;
    std::vector<uint8_t> b(offset, 0);
    b[0] = 'B';
    b[1] = 'M';
    put_le(b, 2, offset + uint32_t(rows.size()), 4);
    put_le(b, 10, offset, 4);
    put_le(b, 14, 40, 4);
    put_le(b, 18, uint32_t(w), 4);
    // Width and height go in as given, so a positive height means that the first row in the file
    // is the bottom one; a test that wants the other order overwrites byte 22 afterwards.
    put_le(b, 22, uint32_t(h), 4);
    put_le(b, 26, 1, 2);
    put_le(b, 28, uint32_t(bpp), 2);
    put_le(b, 46, uint32_t(palette.size()), 4);
    for (size_t i = 0; i < palette.size(); ++i) {
        // Entries are stored as blue, green, red and a fourth byte, which stays 0 from the fill
        // above.
        b[54 + 4 * i] = uint8_t(blue_of(palette[i]));
        b[55 + 4 * i] = uint8_t(green_of(palette[i]));
        b[56 + 4 * i] = uint8_t(red_of(palette[i]));
    }
    // The rows are copied unchanged, so the caller has to supply them in file order and padded to
    // a multiple of four bytes.
    b.insert(b.end(), rows.begin(), rows.end());
    return b;
}

class BmpTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The window is shared by all tests in the program, so each starts from a fresh one.
        window_reset();
        std::string tmpl = (fs::temp_directory_path() / "zlv_bmp_XXXXXX").string();
        // mkdtemp writes the real name over the X's in place, so it needs the string's own buffer,
        // and the folder is known only after the call.
        ASSERT_NE(mkdtemp(tmpl.data()), nullptr);
        dir_ = tmpl;
    }
    void TearDown() override { fs::remove_all(dir_); }

    // A pattern of palette and RGB pixels over the rectangle.
    static void draw_pattern(int x1, int y1, int x2, int y2) {
        for (int y = y1; y <= y2; ++y)
            for (int x = x1; x <= x2; ++x) {
                // Every third diagonal is drawn by palette index and the rest by RGB value, so a
                // rectangle of some size holds pixels with a palette slot next to ordinary
                // colours.
                if ((x + y) % 3 == 0) gfx_set_color_index((x * 7 + y) % 16);
                else gfx_set_color_rgb(rgb(x * 13 + 1, y * 29 + 2, x ^ y));
                gfx_set_pixel(x, y);
            }
    }

    fs::path dir_;
};

TEST_F(BmpTest, SaveLoadRoundTripIsExact) {
    // The whole window, a 13 x 7 rectangle and a single pixel. Their rows take 3072, 39 and 3
    // bytes, so the first needs no padding and the other two one byte each.
    for (auto [x1, y1, x2, y2] : {std::array{0, 0, 1023, 767}, std::array{5, 9, 17, 15}, std::array{3, 3, 3, 3}}) {
        window_reset();
        draw_pattern(x1, y1, x2, y2);
        const Image before = img_get(x1, y1, x2, y2);
        const fs::path file = dir_ / "ROUND.BMP";
        ASSERT_TRUE(img_save_bmp(file, x2, y2, x1, y1));  // corners in either order
        // Clears the drawing, so that the pixels compared below can only come from the file.
        window_reset();
        ASSERT_TRUE(img_load_bmp(file, x1, y1));
        const Image after = img_get(x1, y1, x2, y2);
        EXPECT_EQ(after.pixels, before.pixels) << x1 << "," << y1;
        // Palette pixels get their slot back; other colours have none.
        EXPECT_EQ(after.slots, before.slots);
    }
}

TEST_F(BmpTest, SavedFileIsA24BitBottomUpBmpWithPaddedRows) {
    gfx_set_color_rgb(rgb(10, 20, 30));
    gfx_set_pixel(0, 0);   // top left
    gfx_set_color_rgb(rgb(40, 50, 60));
    gfx_set_pixel(0, 1);   // bottom left of the 13 x 2 rectangle
    const fs::path file = dir_ / "HEAD.BMP";
    ASSERT_TRUE(img_save_bmp(file, 0, 0, 12, 1));
    const auto b = read_bytes(file);
    const uint32_t stride = 40;  // 13 * 3 = 39, padded to 40
    // Two rows of 40 bytes after 54 bytes of headers make 134.
    ASSERT_EQ(b.size(), 54 + 2 * stride);
    EXPECT_EQ(b[0], 'B');
    EXPECT_EQ(b[1], 'M');
    EXPECT_EQ(le32(b, 2), b.size());
    EXPECT_EQ(le32(b, 10), 54u);
    EXPECT_EQ(le32(b, 14), 40u);
    EXPECT_EQ(le32(b, 18), 13u);
    EXPECT_EQ(le32(b, 22), 2u);  // positive height: bottom-up
    EXPECT_EQ(b[26] | b[27] << 8, 1);
    EXPECT_EQ(b[28] | b[29] << 8, 24);
    EXPECT_EQ(le32(b, 30), 0u);
    EXPECT_EQ(le32(b, 34), 2 * stride);
    // First stored row is the bottom one, pixels as blue, green, red.
    EXPECT_EQ(b[54], 60);
    // The stored row at byte 54 is the window's y 1, where rgb(40, 50, 60) was drawn, so its bytes
    // run 60, 50, 40. The row for y 0 follows one stride later, at byte 94, and starts with the
    // blue 30 of rgb(10, 20, 30).
    EXPECT_EQ(b[55], 50);
    EXPECT_EQ(b[56], 40);
    EXPECT_EQ(b[54 + stride], 30);
    EXPECT_EQ(b[54 + stride + 2], 10);
    EXPECT_EQ(b[54 + 39], 0);  // padding byte
}

TEST_F(BmpTest, EightBitPaletteFilesTopDownAndBottomUp) {
    const uint32_t odd = rgb(1, 2, 3);
    // The order differs from the window's palette on purpose of the check: index 0 in the file is
    // standard colour 12 and index 2 is standard colour 0. Taking the file's index as the slot
    // would fail below.
    const std::vector<uint32_t> palette = {kStandardPalette[12], odd, kStandardPalette[0]};
    // 3 x 2, rows padded to 4 bytes.
    const std::vector<uint8_t> rows = {0, 1, 2, 0, /* second stored row */ 2, 2, 0, 0};
    for (bool top_down : {false, true}) {
        window_reset();
        auto bmp = make_bmp(3, 2, 8, palette, rows);
        // A height of -2 says that the rows are stored from the top down; the pixel bytes stay the
        // same.
        if (top_down) put_le(bmp, 22, uint32_t(-2), 4);
        const fs::path file = dir_ / "PAL8.BMP";
        write_bytes(file, bmp);
        ASSERT_TRUE(img_load_bmp(file, 100, 200));
        // Loaded at y 200, the two rows cover 200 and 201. Bottom-up, the first stored row belongs
        // at 201; top-down, at 200.
        const int first = top_down ? 200 : 201;  // window row of the first stored row
        const int second = top_down ? 201 : 200;
        EXPECT_EQ(gfx_get_pixel_rgb(100, first), kStandardPalette[12]);
        EXPECT_EQ(gfx_get_pixel_index(100, first), 12);
        EXPECT_EQ(gfx_get_pixel_rgb(101, first), odd);
        // This colour is not in the standard palette, so the pixel keeps its RGB value and has
        // slot -1.
        EXPECT_EQ(gfx_get_pixel_index(101, first), -1);
        EXPECT_EQ(gfx_get_pixel_index(102, first), 0);
        EXPECT_EQ(gfx_get_pixel_rgb(102, second), kStandardPalette[12]);
        // The fourth byte of the row is 0, which would show as standard colour 12 if it were
        // drawn.
        EXPECT_EQ(gfx_get_pixel_rgb(103, first), 0u);  // the padding is no pixel
    }
}

TEST_F(BmpTest, DamagedFilesFailWithoutTouchingTheWindow) {
    // Two pixels take 6 bytes and are padded to 8, so two rows make the 16 bytes given here.
    const auto good = make_bmp(2, 2, 24, {}, std::vector<uint8_t>(16, 0xFF));
    struct Case { const char* name; std::vector<uint8_t> bytes; };
    // Changes one field in a copy of the good file, so that a refusal can be put down to that
    // field.
    auto with = [&](size_t at, uint32_t v, int n) {
        auto b = good;
        put_le(b, at, v, n);
        return b;
    };
    // The byte removed is padding of the last row, so a file is refused even when every colour
    // byte is there.
    auto cut = good;
    cut.pop_back();
    // The palette has one colour, so index 1 is out of range. The pixel before it is valid, so the
    // indexes must be checked before anything is drawn.
    auto bad_index = make_bmp(2, 1, 8, {kStandardPalette[1]}, {0, 1, 0, 0});
    auto big_palette = make_bmp(2, 1, 8, {kStandardPalette[1]}, {0, 0, 0, 0});
    // Claims 300 colours in a file that holds one.
    put_le(big_palette, 46, 300, 4);
    // The large numbers aim at size calculations: a width of 2^30 times 3 bytes does not fit a
    // signed 32-bit integer, a height of 0x80000000 has no positive counterpart there, and an
    // offset or header size near 2^32 wraps around when a little is added in 32 bits.
    const Case cases[] = {
        {"empty", {}},
        {"magic only", {'B', 'M'}},
        {"headers only", std::vector<uint8_t>(good.begin(), good.begin() + 54)},
        {"pixel data cut short", cut},
        {"wrong magic", with(0, 'X', 1)},
        {"16 bits per pixel", with(28, 16, 2)},
        {"compressed", with(30, 1, 4)},
        {"zero width", with(18, 0, 4)},
        {"huge width", with(18, 1u << 30, 4)},
        {"huge height", with(22, 0x7FFFFFFF, 4)},
        {"most negative height", with(22, 0x80000000u, 4)},
        {"pixel offset past the end", with(10, 0xFFFFFFF0u, 4)},
        {"info header past the end", with(14, 0xFFFFFF00u, 4)},
        {"two planes", with(26, 2, 2)},
        {"colour index beyond the palette", bad_index},
        {"palette larger than 256", big_palette},
    };
    // Something has to be on the window first, or a failed load that clears it would go unnoticed.
    gfx_set_color_index(4);
    gfx_rectangle(3, 0, 0, 9, 9);
    const Image before = img_get(0, 0, 9, 9);
    const uint64_t gen = framebuffer_generation();
    for (const Case& c : cases) {
        const fs::path file = dir_ / "BAD.BMP";
        write_bytes(file, c.bytes);
        EXPECT_FALSE(img_load_bmp(file, 0, 0)) << c.name;
    }
    EXPECT_FALSE(img_load_bmp(dir_ / "MISSING.BMP", 0, 0));
    EXPECT_FALSE(img_load_bmp(dir_, 0, 0));  // a folder
    // The comparison of pixels covers just the 10 x 10 corner; the unchanged generation number
    // goes with it as a second sign that the failed loads left the framebuffer alone.
    EXPECT_EQ(framebuffer_generation(), gen);
    EXPECT_EQ(img_get(0, 0, 9, 9).pixels, before.pixels);
    // The good file itself loads.
    write_bytes(dir_ / "GOOD.BMP", good);
    EXPECT_TRUE(img_load_bmp(dir_ / "GOOD.BMP", 0, 0));
    EXPECT_EQ(gfx_get_pixel_rgb(1, 1), rgb(255, 255, 255));
}

// Pixel (c, r) of a saved 24-bit file, r counted from the top.
uint32_t file_pixel(const std::vector<uint8_t>& b, int c, int r) {
    // Works for files with a positive height, where row r from the top is stored as row h - 1 - r.
    // With 40 x 30 pixels the stride is 123 rounded down to 120, so the top left pixel is at 54 +
    // 29 * 120 = 3534.
    const int w = int(le32(b, 18)), h = int(le32(b, 22));
    const size_t stride = (size_t(w) * 3 + 3) & ~size_t(3);
    const size_t at = 54 + size_t(h - 1 - r) * stride + size_t(c) * 3;
    return rgb(b[at + 2], b[at + 1], b[at]);
}

TEST_F(BmpTest, SavesAndLoadsAreClippedToTheWindow) {
    // The pattern reaches the bottom right corner of the window. The rectangle saved from it is 40
    // x 30, of which 24 columns and 18 rows lie inside.
    draw_pattern(990, 740, 1023, 767);
    // Past the right and bottom edges: what lies outside is saved black.
    const fs::path file = dir_ / "EDGE.BMP";
    ASSERT_TRUE(img_save_bmp(file, 1000, 750, 1039, 779));
    const auto b = read_bytes(file);
    ASSERT_EQ(le32(b, 18), 40u);
    ASSERT_EQ(le32(b, 22), 30u);
    for (int r = 0; r < 30; ++r)
        for (int c = 0; c < 40; ++c) {
            const int x = 1000 + c, y = 750 + r;
            const uint32_t want = x < 1024 && y < 768 ? gfx_get_pixel_rgb(x, y) : 0u;
            ASSERT_EQ(file_pixel(b, c, r), want) << c << "," << r;
        }
    // Loaded across each edge, only the part inside the window is drawn.
    struct At { int x, y; };
    // The four places cut the image at the top left, the bottom right, the left and the top right.
    // Each leaves part of the drawn 24 x 18 area visible; at 1010, 760, for instance, 14 columns
    // and 8 rows remain.
    for (const At at : {At{-7, -5}, At{1010, 760}, At{-10, 700}, At{1000, -10}}) {
        window_reset();
        ASSERT_TRUE(img_load_bmp(file, at.x, at.y));
        size_t lit = 0;
        for (int y = 0; y < 768; ++y)
            for (int x = 0; x < 1024; ++x) {
                const int c = x - at.x, r = y - at.y;
                const uint32_t want = c >= 0 && c < 40 && r >= 0 && r < 30 ? file_pixel(b, c, r) : 0u;
                const uint32_t got = gfx_get_pixel_rgb(x, y);
                // Black matches black, so a load that drew nothing might be hard to tell apart;
                // the count proves that coloured pixels arrived.
                lit += got != 0;
                // Stops at the first wrong pixel, since a misplaced image could otherwise report
                // thousands of the 786432 compared.
                if (got != want) FAIL() << "at " << at.x << "," << at.y << ": pixel " << x << "," << y;
            }
        EXPECT_GT(lit, 0u) << at.x << "," << at.y;
    }
}

TEST_F(BmpTest, SaveFailuresAreReported) {
    EXPECT_FALSE(img_save_bmp(dir_ / "NO_SUCH_FOLDER" / "X.BMP", 0, 0, 9, 9));
    // The width from INT_MIN to INT_MAX is 2^32, more than an int holds. The save has to refuse it
    // before creating a file, as the next check shows.
    EXPECT_FALSE(img_save_bmp(dir_ / "HUGE.BMP", INT_MIN, INT_MIN, INT_MAX, INT_MAX));
    EXPECT_FALSE(fs::exists(dir_ / "HUGE.BMP"));
}

TEST_F(BmpTest, ImagesCopyRectanglesPartlyOutsideTheWindow) {
    draw_pattern(0, 0, 20, 20);
    draw_pattern(1010, 760, 1023, 767);
    // One pixel beyond each edge, as a full-window copy asks for.
    const Image whole = img_get(0, 0, 1024, 768);
    // Both corners belong to the rectangle, so 0 to 1024 gives 1025 columns. The last pixel lies
    // outside the window and is black with slot -1.
    ASSERT_EQ(whole.width, 1025);
    ASSERT_EQ(whole.height, 769);
    EXPECT_EQ(whole.pixels.back(), 0u);
    EXPECT_EQ(whole.slots.back(), -1);
    // A 10 x 10 image whose first four columns and first three rows lie outside the window.
    const Image corner = img_get(-4, -3, 5, 6);
    // These are copies, taken before text_clear wipes the window, and the later checks compare
    // against them.
    const Plane<uint32_t> saved = framebuffer().pixels;
    const Plane<int8_t> saved_slots = framebuffer().slots;
    text_clear(0);
    img_put(whole, 0, 0);
    EXPECT_EQ(framebuffer().pixels, saved);
    EXPECT_EQ(framebuffer().slots, saved_slots);
    // Put back where it was taken, the part outside is dropped.
    text_clear(0);
    img_put(corner, -4, -3);
    // The plane is stored row by row with 1024 pixels each, so pixel (x, y) is at y * 1024 + x.
    for (int y = 0; y <= 6; ++y)
        for (int x = 0; x <= 5; ++x) ASSERT_EQ(gfx_get_pixel_rgb(x, y), saved[size_t(y) * 1024 + size_t(x)]);
    // The image ends at x 5, so the next column must still be clear.
    EXPECT_EQ(gfx_get_pixel_rgb(6, 0), 0u);

    // Too large a rectangle gives an empty image; putting it does nothing.
    const Image huge = img_get(INT_MIN, INT_MIN, INT_MAX, INT_MAX);
    EXPECT_EQ(huge.width, 0);
    EXPECT_TRUE(huge.pixels.empty());
    img_put(huge, 0, 0);
    // Adding the image's width to INT_MAX would overflow an int, so the clipping has to cope with
    // such positions.
    img_put(whole, INT_MAX, INT_MIN);  // far away: clipped away entirely

    // An image made without a palette plane gets slots from its colours.
    Image plain;
    plain.width = 2;
    plain.height = 1;
    // The slots are left empty here, so img_put has to look the colours up: standard colour 13
    // gets its slot, while rgb(9, 9, 9) has none and gives -1.
    plain.pixels = {kStandardPalette[13], rgb(9, 9, 9)};
    img_put(plain, 50, 50);
    EXPECT_EQ(gfx_get_pixel_index(50, 50), 13);
    EXPECT_EQ(gfx_get_pixel_index(51, 50), -1);
}

}  // namespace
}  // namespace zlv::plat
