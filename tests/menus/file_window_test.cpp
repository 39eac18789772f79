// The File window: the folder list, choosing and opening a file, the
// open-files list's words, and the window's keys.
#include <gtest/gtest.h>

#include <array>
#include <filesystem>
#include <string>
#include <vector>

#include "common/blocks.h"
#include "common/blocks_grid.h"
#include "common/unit_numbers.h"
#include "fields/display_state.h"
#include "gridfile/grid_cache.h"
#include "menus/file_window.h"
#include "menus/menu_hooks.h"
#include "menus/menu_screen.h"
#include "platform/keyboard.h"
#include "platform/units.h"
#include "tests/menus/menu_fixture.h"

namespace zlv {
namespace {

using namespace test::mk;

// What the hooks saw.
struct Seen {
    std::vector<std::string> opened;      // CFSEL at each open
    std::vector<std::string> recorded;    // words 1 to 4 of each recorded line
    std::vector<std::string> statements;  // word 1 of each statement run
    int32_t open_status = 0;
};
Seen& seen() {
    static Seen s;
    return s;
}

MenuHooks fake_hooks() {
    MenuHooks h;
    h.open_file = [](std::span<float>, int32_t&, int32_t&, int32_t& ier) {
        seen().opened.push_back(FILSEL.CFSEL.trimmed());
        ier = seen().open_status;
        if (ier == 0) FILSEL.NFOPEN = int16_t(FILSEL.NFOPEN + 1);
    };
    h.record_line = [](std::span<Word> w, std::span<Delim> d, int32_t, int32_t& ier) {
        std::string s;
        for (int k = 0; k < 4; ++k) s += w[std::size_t(k)].str() + d[std::size_t(k)].str();
        seen().recorded.push_back(s);
        ier = 0;
    };
    h.run_statement = [](std::span<Word> w, std::span<Delim>, int32_t, std::span<float>, int32_t&) {
        seen().statements.push_back(w[0].str());
    };
    return h;
}

class FileWindowTest : public test::MenuTest {
protected:
    void SetUp() override {
        test::MenuTest::SetUp();
        seen() = Seen{};
        set_menu_hooks(fake_hooks());
        words.fill(Word::blanks());
        delims.fill(Delim::blanks());
    }
    void TearDown() override { set_menu_hooks(MenuHooks{}); }
    void add_grid_files(const std::vector<std::string>& names) {
        for (const auto& n : names) home.write_file("GRIDDATA/" + n, "x");
    }
    // Runs the window with the keys; false when the key script ran out first.
    bool run(const std::string& keys) {
        plat::kbd_use_script(keys);
        try {
            MENUFILEWIN(mnuopn, mnunef, words, delims, 16, grid, lfilok, mnusel, mnureo, mnusta);
        } catch (const plat::KeySourceEnded&) {
            return false;
        }
        return true;
    }
    // The text of list line R (1 at the top) and whether its bar is highlighted.
    std::string list_line(int r, int n, bool highlighted) const {
        return box_text().text(276, 56 + 14 * (r - 1), n, bar_background(highlighted ? r : r - 1));
    }
    // The box colour, blue on the highlighted line HL's bar.
    static test::BoxTextReader::Background bar_background(int hl) {
        return [hl](int, int y) {
            const int top = 54 + 14 * (hl - 1);
            return y >= top && y <= top + 14 ? menu::kBlue : menu::kBoxColour;
        };
    }

    std::array<Word, 16> words;
    std::array<Delim, 16> delims;
    std::vector<float> grid = std::vector<float>(4000);
    bool mnuopn = false, mnunef = false, lfilok = false, mnureo = false;
    int16_t mnusel = 1;
    char mnusta = '0';
};

TEST_F(FileWindowTest, TheFolderListLeavesOutTheFolderEntriesAndCutsLongNames) {
    add_grid_files({"ETA.GRD", "A_VERY_LONG_GRID_FILE_NAME_OF_40_CHARS.GRD"});
    const auto names = grid_folder_names("\\ZELVAROX32\\GRIDDATA\\*");
    ASSERT_EQ(names.size(), 2u);
    EXPECT_EQ(names[0], "A_VERY_LONG_GRID_FILE_NAM");
    EXPECT_EQ(names[1], "ETA.GRD");
    std::filesystem::remove_all(home.dir() / "GRIDDATA");
    EXPECT_TRUE(grid_folder_names("\\ZELVAROX32\\GRIDDATA\\*").empty());  // a missing folder
}

TEST(FileChangeWord, DigitsThenLetters) {
    struct Row { int k; const char* word; };
    for (const Row& r : {Row{1, "FIL1"}, Row{9, "FIL9"}, Row{10, "FILA"}, Row{12, "FILC"}, Row{35, "FILZ"}})
        EXPECT_EQ(file_change_word(r.k), r.word) << r.k;
}

TEST_F(FileWindowTest, FirstPassShowsTheListAtOnceAndF12LeavesTheDropDownOpen) {
    add_grid_files({"ETA.GRD", "GFS.GRD"});
    mnuopn = mnunef = true;
    // The list at once; F12 leaves it; "c" is refused (no file yet); F12 closes.
    EXPECT_FALSE(run(""));
    EXPECT_EQ(list_line(1, 7, true), "ETA.GRD");
    EXPECT_EQ(list_line(2, 7, false), "GFS.GRD");
    EXPECT_EQ(box_text().text(280, 42, 23, bar_background(1)), "Select new forcast file");
    EXPECT_EQ(box_text().text(32, 1, 4, plat::rgb(255, 0, 0)), "Help");  // help row 3
    EXPECT_EQ(box_text().text(288, 1, 9, plat::rgb(255, 0, 0)), "Prev Page");

    ASSERT_TRUE(run(F12 + "c" + F12));
    EXPECT_TRUE(mnunef);
    EXPECT_FALSE(lfilok);
    EXPECT_FALSE(mnuopn);
    EXPECT_TRUE(seen().opened.empty());
    EXPECT_EQ(plat::gfx_get_pixel_rgb(100, 60), 0u);  // the drop-down erased
}

// A choice the open refuses (a bad header) opens nothing: the other items
// stay locked as before the choice.
TEST_F(FileWindowTest, AChoiceTheOpenRefusesKeepsTheItemsLocked) {
    add_grid_files({"README.txt"});
    seen().open_status = 1;
    mnuopn = mnunef = true;
    ASSERT_TRUE(run(Enter + F12));
    EXPECT_EQ(seen().opened, std::vector<std::string>{"README.txt"});
    EXPECT_TRUE(mnunef);
    EXPECT_FALSE(lfilok);
    seen().open_status = 0;
}

TEST_F(FileWindowTest, ChoosingAFileOpensItAndRecordsTheOpenLine) {
    add_grid_files({"A_LONG_NAME_OF_20CH.GRD", "ETA.GRD"});
    ASSERT_TRUE(io::open_text(unit::kCmdLog, "CMDS.OUT", io::Status::Unknown) == io::kOk);
    mnuopn = mnunef = true;
    ASSERT_TRUE(run(Enter + F12));
    EXPECT_EQ(seen().opened, std::vector<std::string>{"A_LONG_NAME_OF_20CH.GRD"});
    EXPECT_TRUE(lfilok);
    EXPECT_FALSE(mnunef);
    EXPECT_FALSE(mnuopn);
    EXPECT_EQ(MODEFLG.ILSTR, 1);
    EXPECT_EQ(MODEFLG.ILSTC, 0);
    // The "OPEN" line holds only the first 15 characters of the name.
    ASSERT_EQ(seen().recorded.size(), 1u);
    EXPECT_EQ(seen().recorded[0], "OPEN A_LONG_NAME_OF_");
    io::close(unit::kCmdLog);
    const std::string rec = home.read_file("CMDS.OUT");
    EXPECT_EQ(rec.substr(0, 21), "OPEN A_LONG_NAME_OF_ ");
    EXPECT_EQ(rec.find_first_not_of(' ', 20), 79u);  // one 79-column line
    EXPECT_TRUE(words[0].blank());  // the line blanked after the open
    EXPECT_TRUE(seen().statements.empty());  // no section to set up again
}

TEST_F(FileWindowTest, ClosingAfterAnOpenSetsADisplayedSectionUpAgain) {
    add_grid_files({"ETA.GRD"});
    struct Row { int16_t nlev, ntimes; std::vector<std::string> run; };
    const Row rows[] = {
        {5, 1, {"CROS"}},
        {1, 3, {"TIME"}},
        {5, 3, {"TIME"}},  // both on: the time section
    };
    for (const Row& r : rows) {
        seen().statements.clear();
        SECTN.NLEV = r.nlev;
        SECTN.NTIMES = r.ntimes;
        mnuopn = mnunef = true;
        ASSERT_TRUE(run(Enter + F12));
        EXPECT_EQ(seen().statements, r.run) << r.nlev << " " << r.ntimes;
    }
    // The flag stays set: a later visit without an open sets it up again too.
    seen().statements.clear();
    ASSERT_TRUE(run(F12));
    EXPECT_EQ(seen().statements, std::vector<std::string>{"TIME"});
}

TEST_F(FileWindowTest, AnOpenThatEndsTheRunInCommandModeClosesTheWindowWithStatusOne) {
    add_grid_files({"NOALAT.GRD"});
    seen().open_status = -99;
    mnuopn = mnunef = true;
    ASSERT_TRUE(run(Enter));  // no F12 needed: the window closes at once
    EXPECT_EQ(mnusta, '1');
}

TEST_F(FileWindowTest, DownFromTheLastLineOfAPageShowsTheNextPage) {
    SCRNGEO.MAXY = 479;  // a 480-pixel-high window: 28 names a page
    std::vector<std::string> names;
    for (int i = 1; i <= 30; ++i) names.push_back("F" + std::string(i < 10 ? "0" : "") + std::to_string(i) + ".GRD");
    add_grid_files(names);
    mnuopn = mnunef = true;
    std::string keys;
    for (int i = 0; i < 28; ++i) keys += Down;
    EXPECT_FALSE(run(keys));
    EXPECT_EQ(list_line(1, 7, true), "F29.GRD");
    EXPECT_EQ(list_line(2, 7, false), "F30.GRD");
    EXPECT_EQ(box_text().text(280, 465 - 14, 9, menu::kBoxColour), "Page    2");
    ASSERT_TRUE(run(keys + Down + Enter + F12));  // on to file 30, which opens
    EXPECT_EQ(seen().opened, std::vector<std::string>{"F30.GRD"});
}

TEST_F(FileWindowTest, AHotLetterAfterLeavingTheFileListCarriesItsItemOutAtOnce) {
    add_grid_files({"ETA.GRD"});
    lfilok = true;  // a file was opened earlier in the run
    // "s" opens the file list, F12 leaves it, one "c" opens the open-files
    // list (the key script ends while it waits).
    EXPECT_FALSE(run("s" + F12 + "c"));
    EXPECT_EQ(box_text().text(280, 42, 4, bar_background(1)), "Chan");  // the "g" reaches the bar
    // F1 there: the help viewer, then the highlighted item at once.
    EXPECT_FALSE(run("s" + F12 + F1 + F12));
    EXPECT_EQ(box_text().text(280, 42, 23, bar_background(1)), "Select new forcast file");
}

TEST_F(FileWindowTest, RightHandsOverToProducts) {
    ASSERT_TRUE(run(Right));
    EXPECT_EQ(mnusel, 2);
    EXPECT_TRUE(mnureo);
}


// The open-files list: slot names of "GRIDRCTY.DAT", the active one marked.
class OpenFilesListTest : public FileWindowTest {
protected:
    void SetUp() override {
        FileWindowTest::SetUp();
        io::OpenSpec spec;
        spec.file = "GRIDRCTY.DAT";
        spec.access = io::Access::Direct;
        spec.form = io::Form::Unformatted;
        spec.recl = kCacheRecordBytes;
        ASSERT_EQ(io::open(kUnitGridCache, spec), io::kOk);
        for (int k = 1; k <= 2; ++k) {
            RctySlot slot;
            slot.name = Text<60>(k == 1 ? "ETA.GRD" : "GFS.GRD");
            ASSERT_EQ(write_cache_slot(k, slot), io::kOk);
        }
    }
    // Names are drawn at x 280, the "*" at x 276 (overlapping the name's
    // first cell): the name from its second character, and whether pixels
    // of x 276 to 279 were drawn.
    std::string name_rest(int r, bool highlighted) const {
        return box_text().text(288, 56 + 14 * (r - 1), 6, bar_background(highlighted ? r : r - 1));
    }
    static bool starred(int r, bool highlighted) {
        const auto bg = bar_background(highlighted ? r : r - 1);
        for (int y = 56 + 14 * (r - 1); y < 70 + 14 * (r - 1); ++y)
            for (int x = 276; x < 280; ++x)
                if (plat::gfx_get_pixel_rgb(x, y) != bg(x, y)) return true;
        return false;
    }
};

TEST_F(OpenFilesListTest, MarksTheActiveFileAndChoosingItChangesNothing) {
    FILSEL.NFOPEN = 2;
    GRDFILE.IFILE = 2;
    bool newfile = false;
    plat::kbd_use_script("");
    EXPECT_THROW(MENUFILECHANGEWIN(words, delims, 16, grid, newfile), plat::KeySourceEnded);
    EXPECT_EQ(name_rest(1, true), "TA.GRD");
    EXPECT_EQ(name_rest(2, false), "FS.GRD");
    EXPECT_FALSE(starred(1, true));
    EXPECT_TRUE(starred(2, false));
    EXPECT_EQ(GRDFILE.NFILES, 2);
    words[0] = "KEEP";
    plat::kbd_use_script(Down + Enter);  // the active file: no switch
    MENUFILECHANGEWIN(words, delims, 16, grid, newfile);
    EXPECT_EQ(words[0], "KEEP");
    EXPECT_FALSE(newfile);
}

TEST_F(OpenFilesListTest, WithNoFileOpenedItShowsOneLineThatChoosesNothing) {
    FILSEL.NFOPEN = 0;
    GRDFILE.IFILE = 0;
    bool newfile = false;
    // The line is blank: the slots hold what an earlier run left until the
    // first open empties them.
    plat::kbd_use_script("");
    EXPECT_THROW(MENUFILECHANGEWIN(words, delims, 16, grid, newfile), plat::KeySourceEnded);
    EXPECT_EQ(name_rest(1, true), "      ");
    words[0] = "KEEP";
    plat::kbd_use_script(Enter);
    MENUFILECHANGEWIN(words, delims, 16, grid, newfile);
    EXPECT_EQ(words[0], "KEEP");
    EXPECT_EQ(FILSEL.NFOPEN, 0);  // still no file opened, for the grid-file opening
}

}  // namespace
}  // namespace zlv
