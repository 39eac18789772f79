// Damaged, missing, oversized and junk input files of the menus, and key
// input that ends part way: each gives its message or an empty list, and
// nothing already on disk is lost.
#include <gtest/gtest.h>

#include <array>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "common/blocks.h"
#include "common/blocks_plot.h"
#include "menus/file_window.h"
#include "menus/form_fields.h"
#include "menus/list_viewer.h"
#include "menus/lookup_table.h"
#include "menus/menu_screen.h"
#include "menus/menu_hooks.h"
#include "menus/plan_form.h"
#include "menus/products_window.h"
#include "menus/specs_forms.h"
#include "menus/status_line.h"
#include "platform/keyboard.h"
#include "platform/window.h"
#include "tests/menus/handed_back_line.h"
#include "tests/menus/menu_fixture.h"

namespace zlv {
namespace {

using namespace test::mk;
namespace fs = std::filesystem;

const std::string F7 = ext(65), F8 = ext(66), kTab = "\t";
const std::string kJunk = std::string("\x01\x7f\xff\xfe\x00\x1b[2J\t\x80", 11);

std::string repeat_lines(int n, const std::function<std::string(int)>& line) {
    std::string s;
    for (int i = 1; i <= n; ++i) s += line(i) + "\n";
    return s;
}

class BadInput : public test::MenuTest {
protected:
    void SetUp() override {
        test::MenuTest::SetUp();
        words.fill(Word::blanks());
        delims.fill(Delim::blanks());
        for (const auto& e : fs::directory_iterator(home.dir() / "MACROS"))
            if (e.path().filename().string().starts_with("Cmdmenu")) fs::remove(e.path());
    }
    // Runs F with KEYS; false when the keys ran out first.
    bool run(const std::string& keys, const std::function<void()>& f) {
        return test::run_on_keys(keys, f);
    }
    bool on_screen(const std::string& text) const {
        const int rows = (SCRNGEO.MAXY + 1) / plat::kCellH;
        for (int r = 0; r < rows; ++r)
            if (screen().row_text(r, 1, 80).find(text) != std::string::npos) return true;
        return false;
    }
    std::string result() const { return words[0].str() + delims[0].str() + words[1].str(); }

    std::array<Word, 16> words;
    std::array<Delim, 16> delims;
};

TEST_F(BadInput, ProductListsThatAreMissingEmptyJunkOrTooLong) {
    struct Case {
        const char* why;
        std::optional<std::string> categories;  // CMDMENU.LST; none: missing
        std::optional<std::string> products;    // Cmdmenu.001; none: missing
        std::string keys;
        std::string result;     // words 1, delimiter 1 and word 2 after the run
        std::string shown;      // a message on the screen when the keys ended, or ""
    };
    const std::string kNothing(9, ' ');
    const std::string long_line = std::string(300, 'L');
    const Case cases[] = {
        {"no category file (the keys end while the message waits)", std::nullopt,
         "HGHT heights\n", "", kNothing,
         "PRODUCT MENU FILE NOT FOUND"},
        {"an empty category file", "", "HGHT heights\n", Enter + "A" + Enter, kNothing, ""},
        {"an empty product list", "Heights\n", "", Enter + Enter + "A" + F2, kNothing, ""},
        {"a missing product list", "Heights\n", std::nullopt, Enter + Enter + "A", kNothing, ""},
        {"junk and an over-long line", kJunk + "\n" + long_line + "\n",
         kJunk + long_line + "\n", Enter + Enter, "0000." + kJunk.substr(0, 4), ""},
        {"a CR LF file", "Heights\r\n", "HGHT heights\r\n", Enter + Enter, "0000.HGHT", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        reset_products_window_state();
        fs::remove(home.dir() / "MACROS/CMDMENU.LST");
        fs::remove(home.dir() / "MACROS/Cmdmenu.001");
        if (c.categories) home.write_file("MACROS/CMDMENU.LST", *c.categories);
        if (c.products) home.write_file("MACROS/Cmdmenu.001", *c.products);
        words.fill(Word::blanks());
        delims.fill(Delim::blanks());
        bool opn = false, reo = false;
        int16_t sel = 2;
        char sta = '0';
        run(c.keys, [&] { MENUPRODUCTSWIN(opn, words, delims, 16, sel, reo, sta); });
        EXPECT_EQ(result(), c.result);
        EXPECT_EQ(sta, '0');
        if (!c.shown.empty()) {
            EXPECT_TRUE(on_screen(c.shown));
        }
    }
}

TEST_F(BadInput, AnOverLongTitleIsCutTo75Characters) {
    home.write_file("MACROS/CMDMENU.LST", std::string(300, 'L') + "\n");
    bool opn = false, reo = false;
    int16_t sel = 2;
    char sta = '0';
    EXPECT_FALSE(run("", [&] { MENUPRODUCTSWIN(opn, words, delims, 16, sel, reo, sta); }));
    // Line 1 on its highlight bar (8, 42)-(632, 56) in the box (to x 640);
    // the title starts after "A. " at x 40, its 75th character crosses the
    // frame at x 636, and nothing is drawn from the 76th on.
    const auto bg = [](int x, int y) {
        return x > 640 ? 0u : (x > 632 || y > 56) ? menu::kBoxColour : menu::kBlue;
    };
    EXPECT_EQ(box_text().text(40, 44, 74, bg), std::string(74, 'L'));
    EXPECT_EQ(box_text().text(40 + 75 * 8, 44, 3, bg), "   ");
}

TEST_F(BadInput, ListsLongerThanTheyHoldKeepTheFirstThousand) {
    // 1,500 categories: the last page of the thousand held is page 28
    // (lines 973 to 1000); its line "1" (the 27th) is category 999.
    home.write_file("MACROS/CMDMENU.LST",
                    repeat_lines(1500, [](int i) { return "Category " + std::to_string(i); }));
    home.write_file("MACROS/Cmdmenu.999",
                    repeat_lines(1500, [](int i) { return "P" + std::to_string(100 + i % 900); }));
    std::string keys;
    for (int i = 0; i < 40; ++i) keys += PgDn;
    keys += "1";
    for (int i = 0; i < 2000; ++i) keys += Down;
    keys += Enter;
    bool opn = false, reo = false;
    int16_t sel = 2;
    char sta = '0';
    ASSERT_TRUE(run(keys, [&] { MENUPRODUCTSWIN(opn, words, delims, 16, sel, reo, sta); }));
    // Down stops on the thousandth product.
    EXPECT_EQ(result(), "0000.P200");
}

// One area record (46 bytes): a 16-character identifier and five fields of 6.
std::string area_record(const std::string& id, const std::string& lat) {
    std::string r = id;
    r.resize(16, ' ');
    std::string f = lat;
    f.resize(6, ' ');
    return r + f + "N     " + "105   " + "W     " + "10    ";
}

TEST_F(BadInput, LookupTablesThatAreEmptyTruncatedJunkOrFull) {
    struct Case {
        const char* why;
        std::string table;  // DATA\AREA.DSP
        std::string keys;
        std::string line1;  // exchange line 1 afterwards
        std::string shown;  // a message on the screen when the keys ended, or ""
    };
    const std::string boston = area_record("BOSTON", "42.36");
    std::string full;
    for (int i = 0; i < kLookupMaxRecords; ++i) full += area_record("ID" + std::to_string(10000 + i), "1");
    const Case cases[] = {
        {"an empty table (the keys end while the message waits)", "", Enter, "keep",
         "THE TABLE IS EMPTY"},
        // A damaged table is named first (the message waits for ENTER and one more key).
        {"a truncated last record is no entry", boston + boston.substr(0, 20), "",
         "keep", "DATA\\AREA.DSP ENDS IN 20 BYTES OF A PARTIAL RECORD - NOT AN ENTRY"},
        {"the entries before it are used", boston + boston.substr(0, 20), Enter + " " + Down + Enter,
         "42.36", ""},
        {"junk records are no entries", kJunk + std::string(35, '\xff') + boston, "",
         "keep", "DATA\\AREA.DSP RECORD 1 NOT TEXT - THE 0 ENTRIES BEFORE IT USED"},
        {"a table of junk is empty", kJunk + std::string(35, '\xff') + boston, Enter + " " + Enter,
         "keep", "THE TABLE IS EMPTY"},
        // F8 is refused with a message (the keys end while it waits) ...
        {"a full table refuses an insertion", full, F8 + "ZZZZ", "keep", "THE TABLE IS FULL"},
        // ... after which ENTER takes the first entry.
        {"a full table is still used after the refusal", full, F8 + "ZZZZ" + Enter + " " + Enter,
         "1", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        menu::fill(menu::kBlack, 0, 0, menu::max_x(), menu::max_y());  // an earlier message
        home.write_file("DATA/AREA.DSP", c.table);
        FormLines lines;
        for (auto& l : lines) l.clear_blank();
        lines[0] = "keep";
        run(c.keys, [&] { MENUDISPLAYLOOKTABLE(1, 5, lines); });
        EXPECT_EQ(lines[0].trimmed(), c.line1);
        if (!c.shown.empty()) {
            EXPECT_TRUE(on_screen(c.shown));
        }
        // Nothing on disk was lost.
        EXPECT_TRUE(home.read_file("DATA/AREA.DSP") == c.table);
    }
}

TEST_F(BadInput, MissingHelpColoursAndGridFiles) {
    // A help file that is missing: the viewer reports it and the window stays.
    fs::remove(home.dir() / "HELP/PRD1_MNU.HLP");
    home.write_file("MACROS/CMDMENU.LST", "Heights\n");
    bool opn = false, reo = false;
    int16_t sel = 2;
    char sta = '0';
    EXPECT_FALSE(run(F1, [&] { MENUPRODUCTSWIN(opn, words, delims, 16, sel, reo, sta); }));
    EXPECT_TRUE(on_screen("HELP\\PRD1_MNU.HLP"));
    EXPECT_TRUE(run(F1 + Enter + Enter + F12,
                    [&] { MENUPRODUCTSWIN(opn, words, delims, 16, sel, reo, sta); }));
    EXPECT_TRUE(words[0].blank());

    // A colour file of junk: the status line is not drawn and is tried again.
    home.write_file("USER/MNUCLR.DAT", kJunk + "\n" + kJunk + "\n");
    run("", [] { WTSPECLN(); });
    EXPECT_NE(plat::gfx_get_pixel_rgb(600, SCRNGEO.MAXY - 2), plat::rgb(0, 255, 0));

    // An empty grid folder and one of other files: nothing to choose, or the
    // open of the chosen file reports its own failure.
    Text<25> cfsel = Text<25>::blanks();
    bool nef = true, filok = false;
    EXPECT_FALSE(run(Enter + Enter, [&] { MENUFILESELECTWIN(cfsel, nef, filok); }));
    EXPECT_TRUE(cfsel.blank());
    EXPECT_TRUE(nef);
    fs::create_directories(home.dir() / "GRIDDATA/SUBFOLDER");
    home.write_file("GRIDDATA/notes.txt", kJunk);
    EXPECT_EQ(grid_folder_names("\\ZELVAROX32\\GRIDDATA\\*"), std::vector<std::string>{"notes.txt"});
}

TEST_F(BadInput, KeysThatEndPartWayThroughAFormLeaveTheFilesAsTheyWere) {
    MAPCTR.CENLAT = 40.0f;
    MAPCTR.CENLON = 105.0f;
    MAPCTR.NSDIST = 10.0f;
    home.write_file("MACROS/0000.CMD", "LOOP\nPLAN\nENDL\n");
    const std::string table = area_record("BOSTON", "42.36");
    home.write_file("DATA/AREA.DSP", table);
    FLDSPEC.IFHR = 12;
    const std::string partway[] = {"35", kTab + "s", F9 + F8 + "NEW", F9 + Down};
    for (const std::string& keys : partway) {
        SCOPED_TRACE(keys);
        FormLines lines;
        char sta = '0';
        EXPECT_FALSE(run(keys, [&] { MENUDISPLAYPLANENTRY(lines, words, delims, 16, sta); }));
        EXPECT_EQ(home.read_file("MACROS/0000.CMD"), "LOOP\nPLAN\nENDL\n");
        EXPECT_TRUE(words[0].blank());
    }
    EXPECT_EQ(home.read_file("DATA/AREA.DSP"), table);
    HourFormLines hours;
    char sta = '0';
    EXPECT_FALSE(run("3", [&] { MENUSPECSFORCASTENTRY(hours, sta); }));
    EXPECT_EQ(FLDSPEC.IFHR, 12);
}

}  // namespace
}  // namespace zlv
