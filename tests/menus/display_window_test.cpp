// The Display window and the display-mode change: the drop-down, its keys
// and hand-overs, the forms it opens, and the one-word statements of F2,
// recorded through the interpreter hook.
#include <gtest/gtest.h>

#include <array>
#include <filesystem>
#include <string>
#include <vector>

#include "common/blocks.h"
#include "common/blocks_plot.h"
#include "fields/display_state.h"
#include "menus/display_window.h"
#include "menus/menu_hooks.h"
#include "tests/menus/forms_fixture.h"

namespace zlv {
namespace {

using test::kDown;
using test::kEnter;
using test::kF1;
using test::kF12;
using test::kF2;
using test::kLeft;
using test::kRight;
using test::kUp;

// The list is a function-local static, built on first use and shared by the tests of the process,
// so what is recorded lasts until SetUp clears it.
std::vector<std::string>& statements() {
    static std::vector<std::string> s;
    return s;
}

// Stands in for the statement interpreter: it has the signature of the run_statement hook, ignores
// delimiters and grid, and only notes the words it was given.
void record_statement(std::span<Word> words, std::span<Delim>, int32_t n, std::span<float>,
                      int32_t& ierr) {
    std::string s;
    // The words are joined with nothing between them and the trailing blanks cut, so "PLAN"
    // followed by a blank word is recorded as "PLAN".
    for (int32_t i = 0; i < n; ++i) s += words[std::size_t(i)].str();
    while (!s.empty() && s.back() == ' ') s.pop_back();
    statements().push_back(s);
    // Zero reports success, so the caller goes on as after a statement that ran.
    ierr = 0;
}

// Saved section definitions in the layout the forms read: four numbers on the first line for the
// two ends of a cross section, two for the point of a time section.
const char kXsctInf[] = "   40.0   105.0   35.0   90.0\n 2 19 'MYLV'\n '    ' '    '\n";
const char kTsctInf[] = "   40.0   105.0\n 1 1 19 'MYLV' 'HR06'\n '    '\n";

class DisplayWindow : public test::FormsTest {
protected:
    void SetUp() override {
        test::FormsTest::SetUp();
        saved_ = menu_hooks();
        // One member of a copy is replaced, so the other hooks stay as they were.
        MenuHooks h = saved_;
        h.run_statement = record_statement;
        set_menu_hooks(h);
        statements().clear();
        // Without overwrite_existing, copy_file throws when the target is already there.
        std::filesystem::copy_file(std::filesystem::path(ZLV_SOURCE_DIR) / "data/USER/MNUCLR.DAT",
                                   home.dir() / "USER/MNUCLR.DAT",
                                   std::filesystem::copy_options::overwrite_existing);
        home.write_file("HELP/DSP_MNU.HLP", "HELP OF THE DISPLAY WINDOW\n");
        MAPCTR.CENLAT = 40.0f;
        MAPCTR.CENLON = 105.0f;
        MAPCTR.NSDIST = 10.0f;
        // The window opens on the item of the current mode, so scripts start on item 1 unless a
        // test sets another mode first.
        SECTN.IDSPMD = 1;
        // Filled with text that is not blank, so a blank first word afterwards shows that the code
        // under test wrote it.
        for (auto& w : words) w = "WORD";
        for (auto& d : delims) d = ",";
    }
    void TearDown() override { set_menu_hooks(saved_); }

    struct Result {
        int16_t sel;
        bool reo;
        char sta;
    };
    Result run(const std::string& keys) {
        // The status starts as 'x', so a '0' afterwards must have been set by the window. The
        // selection starts at 4, the value Left lowers to 3.
        Result r{4, false, 'x'};
        plat::kbd_use_script(keys);
        MENUDISPLAYWIN(words, delims, 16, grid, r.sel, r.reo, r.sta);
        return r;
    }
    // Runs with KEYS that end while the window waits for a key.
    void run_until_waiting(const std::string& keys) {
        // The window takes the added "x" without acting on it and asks for another key; the
        // exception then leaves the window before it can erase itself, so the drop-down is still
        // there for the pixel checks.
        EXPECT_THROW(run(keys + "x"), plat::KeySourceEnded);
    }
    // The highlighted item of the drop-down (0: none): its bar is blue.
    static int highlighted() {
        int found = 0;
        // Item rows are 14 pixels apart, so item 3 is sampled at y = 43 + 28 = 71. A second blue
        // bar turns the result into -1, which matches no expected item.
        for (int item = 1; item <= 3; ++item)
            if (plat::gfx_get_pixel_rgb(201, 43 + 14 * (item - 1)) == plat::rgb(0, 0, 255))
                found = found == 0 ? item : -1;
        return found;
    }
    // Searches the whole 8 by 14 character cell, since a glyph covers only some of its pixels.
    static bool white_in_cell(int x, int y) {
        for (int r = 0; r < 14; ++r)
            for (int c = 0; c < 8; ++c)
                if (plat::gfx_get_pixel_rgb(x + c, y + r) == plat::rgb(255, 255, 255)) return true;
        return false;
    }
    std::array<Word, 16> words{};
    std::array<Delim, 16> delims{};
    std::vector<float> grid = std::vector<float>(100);
    MenuHooks saved_;
};

TEST_F(DisplayWindow, OpensOnTheCurrentModeWithItsMarker) {
    SECTN.IDSPMD = 3;
    run_until_waiting("");
    EXPECT_EQ(highlighted(), 3);
    EXPECT_EQ(screen().text_at(216, 44, 8), "lan View");
    EXPECT_TRUE(white_in_cell(200, 72));   // the "*" of the current mode
    EXPECT_FALSE(white_in_cell(200, 44));  // none on item 1
    // Down on the last item and Up on the first change nothing.
    run_until_waiting(kDown);
    EXPECT_EQ(highlighted(), 3);
    SECTN.IDSPMD = 1;
    run_until_waiting(kUp);
    EXPECT_EQ(highlighted(), 1);
    run_until_waiting(kDown + kDown);
    EXPECT_EQ(highlighted(), 3);
}

TEST_F(DisplayWindow, KeysAndHandOver) {
    struct Row {
        std::string keys;
        int16_t sel;
        bool reo;
        std::string word1;
        const char* why;
    };
    // "000%" stands for a completed form, blanks for a window left without one. After F1, F12
    // closes the help and a single ENTER completes the form, where the plain case needs two. ";"
    // has character code 59, the same number as the F1 scan code, so the row checks that the two
    // are kept apart.
    const Row rows[] = {
        {kF12, 4, false, "    ", "F12 leaves; the first word is blank"},
        {kLeft, 3, true, "    ", "Left: the Specs window"},
        {kRight + kF12, 4, false, "    ", "Right does nothing"},
        {kEnter + kEnter, 4, false, "000%", "ENTER opens the plan form, ENTER completes it"},
        {"p" + kEnter, 4, false, "000%", "\"p\" opens the plan form at once"},
        {"C" + kF12 + kF12, 4, false, "    ", "a form left with F12: the drop-down again"},
        {kF1 + kF12 + kEnter, 4, false, "000%", "F1 and its help: the form opens at once"},
        {";" + kF12, 4, false, "    ", "\";\" is not F1"},
    };
    for (const Row& r : rows) {
        SetUp();
        const Result res = run(r.keys);
        EXPECT_EQ(res.sel, r.sel) << r.why;
        EXPECT_EQ(res.reo, r.reo) << r.why;
        EXPECT_EQ(res.sta, '0') << r.why;
        EXPECT_EQ(words[0], r.word1) << r.why;
        if (r.word1 == "000%") {
            EXPECT_EQ(delims[0], ".") << r.why;
        }
        // The drop-down and the help row are erased.
        EXPECT_EQ(plat::gfx_get_pixel_rgb(194, 31), 0u) << r.why;
        EXPECT_EQ(plat::gfx_get_pixel_rgb(40, 7), 0u) << r.why;
        TearDown();
    }
}

TEST_F(DisplayWindow, LetterOpensItsFormAndF12ComesBackToTheDropDown) {
    // 7 differs from the 1 expected later, so the check shows that the form really opened. The
    // mode is still 1 from SetUp, so highlighted item 3 comes from the letter typed.
    RUNSET.ILVSRC = 7;
    RUNSET.ITMSRC = 7;
    // "t": the time-section form at once (it sets both kinds to 1); F12 in
    // it: the drop-down with "Time Section" highlighted, waiting.
    run_until_waiting("t" + kF12);
    EXPECT_EQ(RUNSET.ILVSRC, 1);
    EXPECT_EQ(RUNSET.ITMSRC, 1);
    EXPECT_EQ(highlighted(), 3);
}

TEST_F(DisplayWindow, ModeChangeRunsTheStatementOfTheMode) {
    struct Row {
        int16_t mode;
        bool xsdef, tsdef;
        bool xinf, tinf;
        std::string ran;  // "" nothing
        int32_t idspmd;   // afterwards
        const char* why;
    };
    // A section already set up in this run takes precedence and needs no file; otherwise the saved
    // definition decides between "XSCT" or "TSCT" and nothing.
    const Row rows[] = {
        {1, true, true, true, true, "PLAN", 1, "plan view: no file is read"},
        {2, true, false, false, false, "CROS", 2, "a cross section set up in this run"},
        {2, false, false, false, false, "", 3, "none set up and no XSCT.INF"},
        {2, false, false, true, false, "XSCT", 3, "XSCT.INF holds a definition"},
        {3, false, true, false, false, "TIME", 3, "a time section set up in this run"},
        {3, false, false, false, true, "TSCT", 3, "TSCT.INF holds a definition"},
        {3, false, false, false, false, "", 3, "none set up and no TSCT.INF"},
        {4, true, true, true, true, "", 3, "any other mode runs nothing"},
    };
    for (const Row& r : rows) {
        SetUp();
        // Starting from 3 shows who changes the mode: "CROS" ends at 2, while "XSCT" stays at 3
        // because RSTDSP leaves the mode alone there and the recorder does not touch it.
        SECTN.IDSPMD = 3;
        SECTN.XSDEF = r.xsdef;
        SECTN.TSDEF = r.tsdef;
        SECTN.MAPRDR = true;
        SECTN.AREACH = true;
        // Both files go first, so that xinf and tinf alone decide which definition exists.
        std::filesystem::remove(home.dir() / "XSCT.INF");
        std::filesystem::remove(home.dir() / "TSCT.INF");
        if (r.xinf) home.write_file("XSCT.INF", kXsctInf);
        if (r.tinf) home.write_file("TSCT.INF", kTsctInf);
        RSTDSP(r.mode, words, delims, 16, grid);
        // Has to stop the test on a wrong count, because element 0 is read next.
        ASSERT_EQ(statements().size(), r.ran.empty() ? 0u : 1u) << r.why;
        if (!r.ran.empty()) {
            EXPECT_EQ(statements()[0], r.ran) << r.why;
        }
        EXPECT_EQ(SECTN.IDSPMD, r.idspmd) << r.why;
        // Only plan view clears AREACH; even mode 4, which runs nothing, leaves it set.
        EXPECT_EQ(SECTN.AREACH, r.mode != 1) << r.why;
        // MAPRDR starts true and is cleared only when "CROS" or "TIME" runs.
        EXPECT_EQ(SECTN.MAPRDR, !(r.ran == "CROS" || r.ran == "TIME")) << r.why;
        EXPECT_EQ(words[0], "    ") << r.why;
        EXPECT_EQ(words[1], "    ") << r.why;
        TearDown();
    }
}

// Both damaged files are tried before the one check at the end, so a statement run for either
// would fail it.
TEST_F(DisplayWindow, UnreadableSavedDefinitionRunsNothing) {
    home.write_file("XSCT.INF", "   40.0   105.0   35.0\n");  // three ends only
    RSTDSP(2, words, delims, 16, grid);
    home.write_file("TSCT.INF", "   40.0   105.0\n 1 1\n");
    RSTDSP(3, words, delims, 16, grid);
    EXPECT_TRUE(statements().empty());
}

TEST_F(DisplayWindow, F2FromTheWindowAndBackToPlanView) {
    // Cross section: "XSCT" from the saved definition; then plan view.
    home.write_file("XSCT.INF", kXsctInf);
    // F2 keeps the window open, so one script runs two statements: Down goes from item 1 to 2 and
    // F2 runs "XSCT", Up and F2 run "PLAN", and F12 leaves.
    const Result r = run(kDown + kF2 + kUp + kF2 + kF12);
    EXPECT_EQ(r.sta, '0');
    ASSERT_EQ(statements().size(), 2u);
    EXPECT_EQ(statements()[0], "XSCT");
    EXPECT_EQ(statements()[1], "PLAN");
    EXPECT_EQ(SECTN.IDSPMD, 1);
}

}  // namespace
}  // namespace zlv
