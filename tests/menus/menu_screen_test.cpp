// The menu screen: key classification, the menu bar, the help rows and
// the hot-key alphabet, read back from the framebuffer.
#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

#include "common/blocks.h"
#include "menus/menu_screen.h"
#include "platform/keyboard.h"
#include "support/messages.h"
#include "tests/support/console_fixture.h"

namespace zlv {
namespace {

using menu::Key;
using test::GlyphReader;

TEST(MenuKeys, ExtendedAndPlainCodesNeverMix) {
    // ";" is F1's code, "C" F9's, "P" Down's: only the EXT flag tells them apart.
    plat::kbd_use_script(std::string("\x00\x3b;\xe0\x43" "C\x00\x50P\r", 10));
    const Key f1 = menu::read_key(), semi = menu::read_key(), f9 = menu::read_key(),
              c = menu::read_key(), down = menu::read_key(), p = menu::read_key(),
              enter = menu::read_key();
    EXPECT_TRUE(f1.is(menu::kF1));
    EXPECT_FALSE(semi.is(menu::kF1));
    EXPECT_TRUE(semi.is_char(';'));
    EXPECT_TRUE(f9.is(menu::kF9));
    EXPECT_FALSE(f9.is_letter('C'));
    EXPECT_TRUE(c.is_letter('C'));
    EXPECT_FALSE(c.is(menu::kF9));
    EXPECT_TRUE(down.is(menu::kDown));
    EXPECT_FALSE(down.is_letter('P'));
    EXPECT_TRUE(p.is_letter('P'));
    EXPECT_TRUE(enter.enter());
}

TEST(MenuKeys, HotKeyAlphabetAndLines) {
    std::array<char, 36> keys{};
    BUILDALFNUMARRAY(keys);
    EXPECT_EQ(keys[0], 'A');
    EXPECT_EQ(keys[25], 'Z');
    EXPECT_EQ(keys[26], '1');
    EXPECT_EQ(keys[34], '9');
    EXPECT_EQ(keys[35], '0');
    struct Row { Key key; int line; };
    const Row rows[] = {
        {{'a', 0}, 1}, {{'Z', 0}, 26}, {{'1', 0}, 27}, {{'0', 0}, 36},
        {{'C', 1}, 0},   // F9 is no hot key
        {{';', 0}, 0}, {{'<', 0}, 0},
    };
    for (const Row& r : rows) EXPECT_EQ(menu::hot_key_line(r.key, keys), r.line) << r.key.code;
}

class MenuScreenTest : public test::ConsoleTest {};

// Pixels of the cells from (x, y), n cells wide, that differ from the
// background function's colour: the ink of the text drawn there.
template <class Background>
std::vector<bool> ink(int x, int y, int n, Background bg) {
    std::vector<bool> v;
    for (int r = 0; r < plat::kCellH; ++r)
        for (int c = 0; c < 8 * n; ++c)
            v.push_back(plat::gfx_get_pixel_rgb(x + c, y + r) != bg(x + c, y + r));
    return v;
}

TEST_F(MenuScreenTest, MenuBarHighlightsTheSelectedItem) {
    // The text as it would be drawn alone, white on black, far below the bar.
    const std::string names = "File  Products  Specs  Display  Command  Exit";
    menu::text_at(menu::kWhite, 8, 400, names);
    const auto expected = ink(8, 400, int(names.size()), [](int, int) { return 0u; });
    DRAWLINETWO(4);
    const auto drawn = ink(8, 16, int(names.size()), [](int x, int y) {
        if (y > 28) return 0u;
        return x >= 192 && x <= 248 ? menu::kBoxColour : menu::kBlue;
    });
    ASSERT_EQ(drawn.size(), expected.size());
    for (std::size_t i = 0; i < drawn.size(); ++i)
        ASSERT_EQ(drawn[i], expected[i]) << "cell row " << i / (8 * names.size()) << " x "
                                         << 8 + i % (8 * names.size());
    // Display's box x 192 to 248 in the box colour, the bar blue elsewhere.
    EXPECT_EQ(plat::gfx_get_pixel_rgb(192, 14), menu::kBoxColour);
    EXPECT_EQ(plat::gfx_get_pixel_rgb(248, 28), menu::kBoxColour);
    EXPECT_EQ(plat::gfx_get_pixel_rgb(249, 20), menu::kBlue);
    EXPECT_EQ(plat::gfx_get_pixel_rgb(1, 14), menu::kBlue);
    EXPECT_EQ(plat::gfx_get_pixel_rgb(1023, 28), menu::kBlue);
    EXPECT_EQ(plat::gfx_get_pixel_rgb(0, 20), 0u);
    // Selected hot letter blue, the others light cyan, names white.
    EXPECT_EQ(GlyphReader::color_at(192, 16), menu::kBlue);
    EXPECT_EQ(GlyphReader::color_at(8, 16), menu::kHotLetter);
    EXPECT_EQ(GlyphReader::color_at(336, 16), menu::kHotLetter);
    EXPECT_EQ(GlyphReader::color_at(200, 16), menu::kWhite);
}

TEST_F(MenuScreenTest, MenuBarOutsideItsItemsDrawsNothing) {
    for (int16_t n : {0, 7, -1}) {
        DRAWLINETWO(n);
        EXPECT_EQ(plat::gfx_get_pixel_rgb(100, 20), 0u) << n;
    }
}

TEST_F(MenuScreenTest, HelpRowsShowKeysOverRedBoxes) {
    struct Row { int16_t n; std::string keys, words; int box_x; };
    const Row rows[] = {
        {1, "F1      ENTER", "  Help       Select", 120},
        {4, "F12      PgUp           PgDn", "   Quit      Frst Page      Nxt Page", 240},
        {6, "F1      F12          ENTER        F2         F3          F9",
         "  Help     Category       Select    Overlay    Printopt    Command", 488},
        {12, "F12      ENTER      F5          F6", "   Quit       Save    Clr Form    Clr Field", 288},
    };
    for (const Row& r : rows) {
        DRAWLINEONE(r.n);
        // The words on the red boxes; the key names in the gaps between them.
        for (std::size_t i = 0; i < r.words.size(); ++i) {
            const int x = 16 + 8 * int(i);
            if (r.words[i] != ' ') {
                EXPECT_EQ(screen().char_at(x, 1), r.words[i]) << r.n << " at " << x;
                EXPECT_EQ(GlyphReader::color_at(x, 1), menu::kWhite) << r.n << " at " << x;
            }
        }
        for (std::size_t i = 0; i < r.keys.size(); ++i) {
            const int x = 16 + 8 * int(i);
            if (r.keys[i] != ' ' && (i >= r.words.size() || r.words[i] == ' ')) {
                EXPECT_EQ(GlyphReader::color_at(x, 1), menu::kYellow) << r.n << " at " << x;
            }
        }
        EXPECT_EQ(plat::gfx_get_pixel_rgb(r.box_x, 0), menu::kRed) << r.n;
        EXPECT_EQ(plat::gfx_get_pixel_rgb(r.box_x, 14), menu::kRed) << r.n;
    }
}

TEST_F(MenuScreenTest, ErasingTheWindowAreaTakesAMessageFromColumnZeroToo) {
    // A console message on the menu screen starts at x 0; the windows'
    // erasing must not leave a sliver of its first letter there.
    MODEFLG.MENUON = true;
    WTZLVMSG(0, "GRID THINNED", 0, 0);
    auto ink_in_column_0 = [] {
        for (int y = menu::kWindowTop; y <= menu::max_y() - 14; ++y)
            if (plat::gfx_get_pixel_rgb(0, y) != 0u) return true;
        return false;
    };
    ASSERT_TRUE(ink_in_column_0());
    menu::erase_window_area();
    EXPECT_FALSE(ink_in_column_0());
    MODEFLG.MENUON = false;
}

TEST_F(MenuScreenTest, HelpRowOutsideItsVariantsOnlyClears) {
    DRAWLINEONE(5);
    DRAWLINEONE(13);
    for (int x : {16, 40, 300, 500}) EXPECT_EQ(plat::gfx_get_pixel_rgb(x, 5), 0u) << x;
    EXPECT_EQ(screen().text_at(16, 1, 20), std::string(20, ' '));
}

}  // namespace
}  // namespace zlv
