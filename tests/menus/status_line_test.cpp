// WTSPECLN: the fields of the status line, its colours and its failures.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "common/blocks.h"
#include "common/blocks_grid.h"
#include "menus/menu_hooks.h"
#include "menus/menu_screen.h"
#include "menus/status_line.h"
#include "platform/keyboard.h"
#include "tests/menus/menu_fixture.h"

namespace zlv {
namespace {

// Serves both as the colour of the bar in the pixel checks and as the colour handed to the text
// reader in line().
constexpr uint32_t kGreen = plat::rgb(0, 255, 0);

class StatusLineTest : public test::MenuTest {
protected:
    void SetUp() override {
        test::MenuTest::SetUp();
        // The status line keeps state between calls, so it is reset here to keep one test from
        // depending on another.
        reset_status_line_state();
        MenuHooks h;
        // These letters come out at the end of the line as "M/2".
        h.display_letters = [](int16_t& mode, char& letter, char& thin) {
            mode = 1;
            letter = 'M';
            thin = '2';
        };
        set_menu_hooks(h);
        auto& gf = GRDFILE;
        gf.IYR = 2007;
        gf.IMO = 4;
        gf.IDY = 4;
        gf.IHR = 0;
        // The four characters are packed into one integer with the first in the lowest byte, so
        // the grid shows as "211E".
        gf.IGRDID = int32_t('2') | int32_t('1') << 8 | int32_t('1') << 16 | int32_t('E') << 24;
    }
    // The hooks outlive the test object, so the defaults are put back for the tests that follow.
    void TearDown() override { set_menu_hooks(MenuHooks{}); }
    // Reads 90 columns from the left edge; y 755 is one pixel below the top of the bar.
    std::string line() const { return box_text().text(0, 767 - 12, 90, kGreen); }
};

TEST_F(StatusLineTest, ShowsTheRequestTheGridTheDateAndTheMode) {
    struct Row { const char* clvl; const char* clvl1; const char* clvl2; int16_t h, h1, h2; std::string shown; };
    const Row rows[] = {
        // blank layer levels show as four blanks, "/", four blanks; a
        // negative hour stays right-justified in its three columns
        {" 500", "    ", "    ", -6, 0, 12,
         "LVL= 500 LYR=    /     HR= -6 HRS=  0/ 12 GRID=211E   4 APR 2007 M/2"},
        {" 850", "1000", " 500", 24, 12, 36,
         "LVL= 850 LYR=1000/ 500 HR= 24 HRS= 12/ 36 GRID=211E   4 APR 2007 M/2"},
    };
    for (const Row& r : rows) {
        auto& fs = FLDSPEC;
        fs.CLVL = r.clvl;
        fs.CLVL1 = r.clvl1;
        fs.CLVL2 = r.clvl2;
        fs.IFHR = r.h;
        fs.IFHR1 = r.h1;
        fs.IFHR2 = r.h2;
        WTSPECLN();
        // The text read back has a fixed width of 90, so the expected one is filled with blanks to
        // match, which also shows that nothing follows it.
        std::string want = r.shown;
        want.resize(90, ' ');
        EXPECT_EQ(line(), want);
        EXPECT_EQ(RUNSET.CBUF.trimmed(), r.shown);  // composed in the shared buffer
    }
    // The bar spans the full width and the 14 rows from y 754 to 767; the row above it, 753, stays
    // black.
    EXPECT_EQ(plat::gfx_get_pixel_rgb(0, 767 - 13), kGreen);
    EXPECT_EQ(plat::gfx_get_pixel_rgb(1023, 767), kGreen);
    EXPECT_EQ(plat::gfx_get_pixel_rgb(0, 767 - 14), 0u);
}

TEST_F(StatusLineTest, AMissingColourFileDrawsNothingAndIsTriedAgain) {
    std::filesystem::rename(home.dir() / "USER/MNUCLR.DAT", home.dir() / "USER/MNUCLR.OLD");
    plat::kbd_use_script("\r\r\r\r");  // for the file-error message, if it waits
    WTSPECLN();
    EXPECT_EQ(plat::gfx_get_pixel_rgb(500, 767 - 5), 0u);
    std::filesystem::rename(home.dir() / "USER/MNUCLR.OLD", home.dir() / "USER/MNUCLR.DAT");
    // There is no reset between the two calls, so this one succeeds only if the failed read was
    // not remembered as done. A change that marks the colours as loaded too early would leave the
    // line missing.
    WTSPECLN();
    EXPECT_EQ(plat::gfx_get_pixel_rgb(500, 767 - 5), kGreen);
}

}  // namespace
}  // namespace zlv
