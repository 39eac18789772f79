// GRIDMENU32: the first pass, refused items, the results handed back, the
// reopening after a result, the menu's own hours and the Exit item.
#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

#include "common/blocks.h"
#include "menus/menu_hooks.h"
#include "menus/menu_loop.h"
#include "menus/menu_screen.h"
#include "platform/keyboard.h"
#include "platform/system.h"
#include "support/refused_statements.h"
#include "tests/menus/handed_back_line.h"
#include "tests/menus/menu_fixture.h"

namespace zlv {
namespace {

using namespace test::mk;

struct Calls {
    int opens = 0;
    int end_records = 0;
};
Calls& calls() {
    static Calls c;
    return c;
}

class MenuLoopTest : public test::MenuTest, protected test::HandedBackLine {
protected:
    void SetUp() override {
        test::MenuTest::SetUp();
        calls() = Calls{};
        MenuHooks h;
        h.open_file = [](std::span<float>, int32_t&, int32_t&, int32_t& ier) {
            ++calls().opens;
            ier = 0;
        };
        h.write_end_record = [](int32_t& ier) {
            ++calls().end_records;
            ier = 0;
        };
        set_menu_hooks(h);
        home.write_file("GRIDDATA/ETA.GRD", "x");
        home.write_file("MACROS/CMDMENU.LST", "Heights\n");
        home.write_file("MACROS/Cmdmenu.001", "HGHT 500 hPa heights\nTHK1 thickness\n");
        line("OPEN");
    }
    void TearDown() override { set_menu_hooks(MenuHooks{}); }
    void line(const char* word1) {
        words.fill(Word::blanks());
        delims.fill(Delim::blanks());
        words[0] = word1;
    }
    // Runs the menu; false when the keys ran out first.
    bool run(const std::string& keys) {
        return test::run_on_keys(keys, [&] { GRIDMENU32(words, delims, 16, grid, lfilok); });
    }

    std::vector<float> grid = std::vector<float>(4000);
    bool lfilok = false;
};

TEST_F(MenuLoopTest, UntilAFileIsChosenOnlyFileAndExitDoAnything) {
    // The list at once; F12 leaves it, F12 closes the drop-down; Products,
    // Command and Specs are refused; Exit ends the run with the end record.
    const std::string keys = F12 + F12 + "p" + Enter + "c" + Enter + "S" + Enter + "E" + Enter;
    plat::kbd_use_script(keys);
    try {
        GRIDMENU32(words, delims, 16, grid, lfilok);
        FAIL() << "the menu returned " << result();
    } catch (const plat::ProgramStop& stop) {
        EXPECT_EQ(stop.code, 0);
        EXPECT_EQ(stop.text, " ");
    }
    EXPECT_EQ(calls().opens, 0);
    EXPECT_EQ(calls().end_records, 1);
    EXPECT_EQ(plat::gfx_get_pixel_rgb(100, 20), 0u);  // the window cleared
}

TEST_F(MenuLoopTest, ARefusalBeforeAFileIsChosenSaysWhy) {
    // The message shows on the menu message row and the next key is read
    // at once; it goes with the next window's drawing.
    const std::string why = "NO GRID FILE CHOSEN YET";
    auto shown = [&] {
        for (int r = 0; r < 54; ++r)
            if (screen().row_text(r, 1, 80).find(why) != std::string::npos) return true;
        return false;
    };
    for (const std::string& refused : {"p" + Enter, "d" + Enter, "c" + Enter, Right + Enter}) {
        line("OPEN");
        EXPECT_FALSE(run(F12 + F12 + refused));
        EXPECT_TRUE(shown()) << refused;
    }
    // In the File window: the open-files list and the listing.
    line("OPEN");
    EXPECT_FALSE(run(F12 + "c"));
    EXPECT_TRUE(shown());
    EXPECT_FALSE(run(F12 + F12 + "p" + Enter + Left + Enter));  // File again: the message is gone
    EXPECT_FALSE(shown());
}

TEST_F(MenuLoopTest, AProductIsReturnedAndItsListReopensAfterItRan) {
    // First pass: ETA.GRD chosen and opened, the drop-down closed, Products.
    ASSERT_TRUE(run(Enter + F12 + "p" + Enter + Enter + Down + Enter));
    EXPECT_EQ(calls().opens, 1);
    EXPECT_TRUE(lfilok);
    EXPECT_EQ(result(), "0000.THK1");
    EXPECT_FALSE(MODEFLG.MENUON);
    // The command loop ran the macro and comes back with "0000": the
    // product list opens at once with the last choice highlighted.
    line("0000");
    ASSERT_TRUE(run(Enter));
    EXPECT_EQ(result(), "0000.THK1");
    // F12 twice goes back to the bar; Command leaves for command mode.
    line("0000");
    ASSERT_TRUE(run(F12 + F12 + "c" + Enter));
    EXPECT_EQ(words[0], "CMND");
}

TEST_F(MenuLoopTest, BarKeysMoveTheHighlightWithinFileAndExit) {
    EXPECT_FALSE(run(Enter + F12));  // a file chosen; the bar waits with File
    line("OPEN");
    // Seven times Right stops on Exit, one Left is Command; ";" and F12 are
    // no keys of the bar, F1 shows its help.
    std::string keys = ";" + F12 + F1 + F12;  // F1: the help viewer, closed with F12
    for (int i = 0; i < 7; ++i) keys += Right;
    keys += Left + Enter;
    line("MENU");
    ASSERT_TRUE(run(keys));
    EXPECT_EQ(words[0], "CMND");
    // Down is not "P", F9 is not "C": neither moves the highlight from File.
    line("MENU");
    EXPECT_FALSE(run(Down + F9 + Enter));
    const auto on_bar = [](int, int y) { return y <= 56 ? menu::kBlue : menu::kBoxColour; };
    EXPECT_EQ(box_text().text(24, 44, 22, on_bar), "elect new forcast file");  // the File drop-down
}

TEST_F(MenuLoopTest, TheMenuKeepsItsOwnHours) {
    ASSERT_TRUE(run(Enter + F12 + "c" + Enter));  // leaves with the start-up hours
    auto& fs = FLDSPEC;
    // Entered from command mode: the hours typed there become the menu's.
    fs.IFHR = 12;
    fs.IFHR1 = 6;
    fs.IFHR2 = 18;
    MODEFLG.CMDON = true;
    line("MENU");
    ASSERT_TRUE(run("p" + Enter + Enter + Enter));
    EXPECT_EQ(MENUSAV.MFHR, (std::array<int16_t, 3>{6, 18, 12}));
    // A product macro set hour 36; back in the menu the menu's hour again.
    fs.IFHR = 36;
    MODEFLG.CMDON = false;
    line("0000");
    ASSERT_TRUE(run(Enter));
    EXPECT_EQ(fs.IFHR, 12);
    EXPECT_EQ(fs.IFHR1, 6);
    EXPECT_EQ(RUNSET.IFHRP, 12);
}

// Doubles of the Products and Display windows: each records how it was
// opened; the first one opened ends with the status under test, a later
// Products window leaves the menu for command mode.
struct WindowCall {
    char window;
    bool open_at_once;  // MNUOPN as the Products window receives it
    char status_in;
};
struct Doubles {
    std::vector<WindowCall> calls;
    char first_status = '0';
};
Doubles& doubles() {
    static Doubles d;
    return d;
}
void products_double(bool& MNUOPN, std::span<Word> CMDLIN, std::span<Delim>, int32_t, int16_t&,
                     bool&, char& MNUSTA) {
    auto& d = doubles();
    d.calls.push_back({'P', MNUOPN, MNUSTA});
    if (d.calls.size() == 1) {
        MNUSTA = d.first_status;
    } else {
        CMDLIN[0] = "CMND";
        MNUSTA = '0';
    }
}
void display_double(std::span<Word>, std::span<Delim>, int32_t, std::span<float>, int16_t&, bool&,
                    char& MNUSTA) {
    auto& d = doubles();
    d.calls.push_back({'D', false, MNUSTA});
    MNUSTA = d.calls.size() == 1 ? d.first_status : '0';
}

TEST_F(MenuLoopTest, WindowStatusesAreTakenOrEndTheProgram) {
    struct Case {
        char window;  // hot letter of the window that ends with STATUS
        char status;
        bool fatal;
        char next_status;  // what the Products window opened next receives
        bool next_open;    // and its MNUOPN
    };
    const Case cases[] = {
        {'d', '0', false, '0', false}, {'d', '+', false, '0', true}, {'p', '-', false, '0', true},
        {'d', 'A', false, 'A', true},  {'p', 'Z', false, 'Z', true}, {'d', '7', true, 0, false},
        {'p', 'a', true, 0, false},    {'d', '1', true, 0, false},
    };
    const MenuWindows real = menu_windows();
    menu_windows() = {&products_double, &display_double};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(1, c.window) + " status " + c.status);
        reset_menu_state();  // a file counts as chosen: no "OPEN" pass
        reset_refused_statements();  // the reasons of the case before
        doubles() = Doubles{};
        doubles().first_status = c.status;
        line("MENU");
        plat::kbd_use_script(std::string(1, c.window) + Enter + "p" + Enter);
        try {
            GRIDMENU32(words, delims, 16, grid, lfilok);
            EXPECT_FALSE(c.fatal) << "the menu returned " << result();
            EXPECT_EQ(words[0], "CMND");
            ASSERT_EQ(doubles().calls.size(), 2u);
            EXPECT_EQ(doubles().calls[1].status_in, c.next_status);
            EXPECT_EQ(doubles().calls[1].open_at_once, c.next_open);
        } catch (const plat::ProgramStop& stop) {
            EXPECT_TRUE(c.fatal);
            // The reason comes before the stop text, on standard error and in the run log.
            const std::string why = std::string("THE ") + (c.window == 'p' ? "PRODUCTS" : "DISPLAY") +
                                    " WINDOW ENDED WITH STATUS '" + c.status +
                                    "', WHICH THE MENU DOES NOT KNOW - THE RUN ENDS";
            EXPECT_EQ(stop.text, "ZELVAROX32: " + why + "\nZELVAROX -- ERROR EXIT");
            EXPECT_EQ(stop.code, 1);
            EXPECT_EQ(doubles().calls.size(), 1u);
            EXPECT_EQ(plat::gfx_get_pixel_rgb(20, 20), 0u);  // the menu bar cleared
        } catch (const plat::KeySourceEnded&) {
            ADD_FAILURE() << "the keys ran out";
        }
    }
    menu_windows() = real;
}

}  // namespace
}  // namespace zlv
