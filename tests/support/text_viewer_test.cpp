// DSPFIL: the paged viewer's layout, its page keys and its refusals.
#include <gtest/gtest.h>

#include <string>

#include "common/blocks.h"
#include "platform/keyboard.h"
#include "support/text_viewer.h"
#include "tests/support/console_fixture.h"

namespace zlv {
namespace {

const std::string kPgDn("\x00\x51", 2), kPgUp("\x00\x49", 2), kF12("\x00\x86", 2);

TEST(ViewerLayout, PagedOnlyWhenTheTextDoesNotFit) {
    struct Row { int n, maxy; bool paged; int bottom, per; };
    const Row rows[] = {
        {60, 479, true, 465, 24},   // 480-pixel window: 24 lines a page
        {28, 477, false, 518, 28},  // 14 N + 70 = MAXY - 14 just fits
        {29, 477, true, 463, 24},
        {0, 767, false, 126, 0},    // an empty file: an empty box
    };
    for (const Row& r : rows) {
        const ViewerLayout l = viewer_layout(r.n, r.maxy);
        EXPECT_EQ(l.paged, r.paged) << r.n;
        EXPECT_EQ(l.bottom, r.bottom) << r.n;
        EXPECT_EQ(l.per_page, r.per) << r.n;
    }
}

class ViewerTest : public test::ConsoleTest {
protected:
    void SetUp() override {
        test::ConsoleTest::SetUp();
        SCRNGEO.MAXY = 479;  // a 480-pixel-high window
        home.write_messages({{2, "ERROR OPENING FILE"}, {21, "NO HELP"}, {22, "NO LISTING"},
                             {24, "PRESS ENTER"}, {99, "NO SUCH FILE"}});
        std::filesystem::create_directories(home.dir() / "HELP");
        std::string text;
        for (int i = 1; i <= 60; ++i) text += "LINE " + std::to_string(i) + "\n";
        home.write_file("HELP/MAIN_MNU.HLP", text);
    }
};

TEST_F(ViewerTest, PageKeysStopAtTheEnds) {
    // PgUp on page 1 and PgDn on page 3 do nothing; the key source then ends
    // with the viewer still showing its page.
    plat::kbd_use_script(kPgUp + kPgDn + kPgDn + kPgDn + "x");
    EXPECT_THROW(DSPFIL(0, 0, "MAIN_MNU       ", 1), plat::KeySourceEnded);
    EXPECT_EQ(screen().text_at(16, 112, 7), "LINE 49");
    EXPECT_EQ(screen().text_at(16, 112 + 14 * 11, 7), "LINE 60");
    EXPECT_EQ(screen().text_at(16, 465 - 14, 9), "Page    3");
    EXPECT_EQ(test::GlyphReader::color_at(16, 112), plat::rgb(0, 0, 255));  // help text: blue
}

TEST_F(ViewerTest, F12ErasesTheBox) {
    plat::kbd_use_script(kPgDn + kPgUp + kF12);
    DSPFIL(0, 0, "MAIN_MNU", 1);
    EXPECT_EQ(screen().text_at(16, 112, 7), "       ");
    EXPECT_EQ(plat::gfx_get_pixel_rgb(300, 200), 0u);
}

TEST_F(ViewerTest, AMissingOrBadlyNamedFileIsRefusedWithAMessage) {
    for (const char* name : {"NOSUCH", "../USER/X", "   "}) {
        plat::kbd_use_script("\r ");  // the message waits for Enter, then one key
        DSPFIL(0, 0, name, 2);        // returns without drawing a box
        EXPECT_EQ(plat::gfx_get_pixel_rgb(300, 200), 0u) << name;
    }
    EXPECT_EQ(RUNSET.CBUF.trimmed(), "");  // the blank name's insert
}

}  // namespace
}  // namespace zlv
