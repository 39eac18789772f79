// The file switch (REOPEN), the list of opened files (LSTFIL), and the
// open keeping the active file when a refusal comes after it gave the file
// up (the walk, the grid tables, "ALAT"), with the prompt's "stay with it".
#include <gtest/gtest.h>

#include <string>

#include "gridfile/directory_walk.h"
#include "gridfile/file_switch.h"
#include "gridfile/field_read.h"
#include "open_env.h"

namespace zlv::test {
namespace {

// The words and their targets with file 2 of 3 active.
TEST(FileSwitchTarget, WordsAndTheirTargets) {
    struct Row {
        const char* word;
        int32_t ifile, nfiles, previous;
        std::optional<int32_t> target;
    };
    const Row rows[] = {
        {"FI+1", 2, 3, 0, 3},
        {"FI+5", 2, 3, 0, 3},   // lowered to the last file
        {"FI-1", 2, 3, 0, 1},
        {"FI-9", 2, 3, 0, 1},   // raised to the first
        {"FILA", 2, 3, 0, 3},   // file 10 lowered to 3
        {"FIL2", 2, 3, 0, 2},   // the active file: the caller changes nothing
        {"FILZ", 2, 35, 0, 35},
        {"FIX2", 2, 3, 1, 1},   // any other mode: the last switch's target
        {"FIX2", 2, 3, 0, 1},   // none yet: raised to 1
        {"FIL3", 0, 0, 0, 0},   // no file open
        {"FIL0", 2, 3, 0, std::nullopt},  // count 0
        {"FOO1", 2, 3, 0, std::nullopt},
        {"FIL?", 2, 3, 0, std::nullopt},
        {"FIL ", 2, 3, 0, std::nullopt},
        {"fil1", 2, 3, 0, std::nullopt},  // the interpreter's words are upper case
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(std::string(r.word) + " previous " + std::to_string(r.previous));
        EXPECT_EQ(file_switch_target(Word(r.word), r.ifile, r.nfiles, r.previous), r.target);
    }
}

class FileSwitchTest : public OpenTest {
protected:
    void SetUp() override {
        OpenTest::SetUp();
        GlyphReader::get();  // drawn once in a scratch window, before the test draws
    }
    // A file on a grid of nx x ny with the grid identifier ID, "ALAT" at
    // " SFC" (unless without_alat) and TEMP at 850 hPa, hour 6.
    void grid(const std::string& name, int version, int nx, int ny, const char* id = "211E",
              bool without_alat = false) {
        gw::FileDesc d = open_desc(version, nx, ny, {open_field("TEMP", " 850", 6, nx, ny, 4)});
        d.grid_id = gw::code4(id);
        if (without_alat) d.fields[0].level = gw::code4(" 500");
        write(name, d);
    }
    // The switch as its callers run it, without the display set-up and the
    // menu status line of the layers above.
    int32_t reopen_word(const char* word, int32_t preset = 0) {
        int32_t ier = preset;
        last_switch_ = REOPEN(Word(word), work_, ier, false);
        if (last_switch_.opened && file_switch_kept(last_switch_, ier))
            list_switched_file(last_switch_, work_, ier);
        return ier;
    }
    FileSwitch last_switch_;
    std::string unit4() const { return io::unit_path(kUnitGridFile).filename().string(); }
    int count_logged_prefix(const std::string& prefix) const {
        int n = 0;
        for (const auto& l : log_lines())
            if (l.rfind(prefix, 0) == 0) ++n;
        return n;
    }
    bool reads_temp() {
        int32_t st = 0;
        CHEKIT(Word("TEMP"), work_, Word(" 850"), 6, st);
        return st == 0;
    }
};

// Three files, two on one grid: the switch takes the cached inventory (no
// walk), lists the fields only when the grid changes (99), does nothing
// for the active file, and refuses illegal words with 999.
TEST_F(FileSwitchTest, SwitchesWithoutWalkingAndListsTheFieldsOnAGridChange) {
    grid("A.GRD", 2, 8, 6);
    grid("B.GRD", 1, 8, 6);
    grid("C.GRD", 2, 9, 7);
    for (const char* n : {"A.GRD", "B.GRD", "C.GRD"}) ASSERT_LE(open_new(n), 0) << n;
    ASSERT_EQ(GRDFILE.IFILE, 3);
    const int32_t walks = grid_walk_stats().walks;
    const std::string listing = " V:ZLV-32 3.3 --GRID FILE ";

    EXPECT_EQ(reopen_word("FIL1"), 99);  // 9 x 7 to 8 x 6
    EXPECT_EQ(GRDFILE.IFILE, 1);
    EXPECT_EQ(unit4(), "A.GRD");
    EXPECT_EQ(GRDGEO.IGRWIN, (std::array<int32_t, 4>{1, 8, 1, 6}));
    EXPECT_TRUE(reads_temp());
    EXPECT_EQ(count_logged_prefix(listing + "1 (FIL1) --> A.GRD"), 1);

    EXPECT_EQ(reopen_word("FI+1"), 0);  // the same grid: no listing
    EXPECT_EQ(GRDFILE.IFILE, 2);
    EXPECT_EQ(GDSCOM.IFVERS, 1);
    EXPECT_EQ(unit4(), "B.GRD");
    EXPECT_TRUE(reads_temp());
    EXPECT_EQ(count_logged_prefix(listing), 1);

    // The active file: nothing is opened and the status stays as it was.
    const int opened = count_logged_prefix(" OPENED - ");
    EXPECT_EQ(reopen_word("FIL2", 7), 7);
    EXPECT_EQ(reopen_word("FI-0", 7), 999);
    EXPECT_EQ(GlyphReader::get().row_text(1, 1, 47), " ILLEGAL COMMAND TO CHANGE FORECAST FILE:  FI-0");
    EXPECT_EQ(reopen_word("FOO1"), 999);
    EXPECT_EQ(count_logged_prefix(" OPENED - "), opened);
    EXPECT_EQ(GRDFILE.IFILE, 2);

    // "SFIL" asks; the answer is taken in upper case.
    keys("fi+1\r");
    EXPECT_EQ(reopen_word("SFIL"), 99);
    EXPECT_EQ(GRDFILE.IFILE, 3);
    EXPECT_EQ(unit4(), "C.GRD");
    // "FIX1": back to the last switch's target, here the active file.
    EXPECT_EQ(reopen_word("FIX1", 5), 5);

    EXPECT_EQ(grid_walk_stats().walks, walks);
    EXPECT_EQ(GRDFILE.NFILES, 3);
}

// The switch leaves the display set-up of its open to the caller: the same
// grid's read window and map fields, the area for a changed grid, nothing
// for the active file or a refused word. With the menu screen shown the
// fields of a file on the same grid are listed too.
TEST_F(FileSwitchTest, SwitchLeavesTheDisplaySetUpToItsCaller) {
    grid("A.GRD", 2, 8, 6);
    grid("B.GRD", 2, 8, 6);
    grid("C.GRD", 2, 9, 7);
    for (const char* n : {"A.GRD", "B.GRD", "C.GRD"}) ASSERT_LE(open_new(n), 0) << n;
    const std::string listing = " V:ZLV-32 3.3 --GRID FILE ";
    EXPECT_EQ(reopen_word("FIL1"), 99);
    EXPECT_TRUE(last_switch_.opened);
    EXPECT_EQ(last_switch_.display, OpenDisplay::GridChanged);
    EXPECT_EQ(last_switch_.before, 3);
    EXPECT_EQ(reopen_word("FIL1", 7), 7);
    EXPECT_FALSE(last_switch_.opened);
    EXPECT_EQ(last_switch_.display, OpenDisplay::None);
    const int listed = count_logged_prefix(listing);
    MODEFLG.MENUON = true;
    keys(std::string("\0\x86", 2));  // F12 leaves the field listing's viewer
    EXPECT_EQ(reopen_word("FIL2"), 0);
    MODEFLG.MENUON = false;
    EXPECT_EQ(last_switch_.display, OpenDisplay::SameGrid);
    EXPECT_EQ(count_logged_prefix(listing), listed + 1);
}

// The listing: one line a file on the screen and in the run log, the
// active one marked, files 10 on named by letters; FNAME keeps the path of
// the active file.
TEST_F(FileSwitchTest, ListMarksTheActiveFileAndNamesFilesTenOnByLetters) {
    for (int k = 1; k <= 11; ++k) {
        const std::string n = "F" + std::to_string(k) + ".GRD";
        grid(n, 2, 8, 6);
        ASSERT_EQ(open_new(n), 0) << n;
    }
    ASSERT_EQ(reopen_word("FIL2"), 0);
    const Text<60> fname = GRDFILE.FNAME;
    LSTFIL();
    EXPECT_EQ(GlyphReader::get().row_text(3, 1, 49), "      -->> LISTING OF OPENED GRID DATA FILES <<--");
    const auto line = [](const char* mark, const char* num, char c, const std::string& name) {
        return std::string(mark) + " FILE # " + num + " (FIL" + c + ") IS ---> " + padded(name, 40);
    };
    const std::string l1 = line("          ", " 1", '1', "F1.GRD");
    const std::string l2 = line(" ACTIVE =>", " 2", '2', "F2.GRD");
    const std::string l10 = line("          ", "10", 'A', "F10.GRD");
    const std::string l11 = line("          ", "11", 'B', "F11.GRD");
    EXPECT_EQ(GlyphReader::get().row_text(4, 1, int(l1.size())), l1);
    EXPECT_EQ(GlyphReader::get().row_text(5, 1, int(l2.size())), l2);
    EXPECT_EQ(GlyphReader::get().row_text(13, 1, int(l10.size())), l10);
    EXPECT_EQ(GlyphReader::get().row_text(14, 1, int(l11.size())), l11);
    for (const auto& l : {l1, l2, l10, l11}) EXPECT_TRUE(logged(l)) << l;
    EXPECT_EQ(count_logged_prefix(" ACTIVE =>"), 1);
    EXPECT_EQ(GRDFILE.FNAME, fname);
}

// Refusals that come after the active file was given up: the grid letter
// not in "GRIB\GRID.DAT" (version 2), a grid in neither table (version 1),
// no "ALAT" at " SFC". The active file stays open and current, its blocks
// as they were; the refused file takes no number and leaves no slot.
TEST_F(FileSwitchTest, RefusalAfterTheGiveUpKeepsTheActiveFile) {
    struct Row {
        const char* what;
        int version;
        const char* id;
        bool without_alat;
        int32_t status;
    };
    const Row rows[] = {
        {"grid letter not listed (version 2)", 2, "211#", false, 2},
        {"grid in neither table (version 1)", 1, "211#", false, 999},
        {"no ALAT at SFC", 2, "211E", true, -99},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.what);
        TearDown();
        SetUp();
        grid("GOOD.GRD", 2, 9, 7);
        grid("BAD.GRD", r.version, 8, 6, r.id, r.without_alat);
        grid("NEXT.GRD", 2, 8, 6);
        ASSERT_EQ(open_new("GOOD.GRD"), 0);
        const GrdFile file = GRDFILE;
        const GrdGeo geo = GRDGEO;
        const InvCom inv = INVCOM;
        const GdsCom gds = GDSCOM;

        EXPECT_EQ(open_new("BAD.GRD"), r.status);
        EXPECT_TRUE(logged(" GRID FILE NOT OPENED - THE ACTIVE FILE STAYS IN USE"));
        EXPECT_EQ(unit4(), "GOOD.GRD");
        EXPECT_EQ(GRDFILE.IFILE, 1);
        EXPECT_EQ(GRDFILE.NFILES, 1);
        EXPECT_EQ(FILSEL.NFOPEN, 1);
        EXPECT_EQ(GRDFILE.FNAME, file.FNAME);
        EXPECT_EQ(GRDFILE.IGRDID, file.IGRDID);
        EXPECT_EQ(GRDFILE.IRECL, file.IRECL);
        EXPECT_EQ(GRDFILE.LASTREC, file.LASTREC);
        EXPECT_EQ(GRDGEO.IGRWIN, geo.IGRWIN);
        EXPECT_EQ(GRDGEO.PROJ, geo.PROJ);
        EXPECT_EQ(GRDGEO.KGDSC, geo.KGDSC);
        EXPECT_EQ(INVCOM.IINVB, inv.IINVB);
        EXPECT_EQ(INVCOM.NPRM, inv.NPRM);
        EXPECT_EQ(GDSCOM.KGDS, gds.KGDS);
        EXPECT_EQ(GDSCOM.IFVERS, gds.IFVERS);
        EXPECT_EQ(last_display_, OpenDisplay::None);
        EXPECT_TRUE(read_cache_slot(2).name.blank());
        EXPECT_TRUE(reads_temp());
        // The next new file takes number 2.
        EXPECT_LE(open_new("NEXT.GRD"), 0);
        EXPECT_EQ(GRDFILE.IFILE, 2);
        EXPECT_EQ(read_cache_slot(2).name.trimmed(), "NEXT.GRD");
    }
}

// The first file of a run refused after the walk: no file is open, and the
// next file is the first again.
TEST_F(FileSwitchTest, FirstFileRefusedAfterTheWalkLeavesNoFile) {
    grid("BAD.GRD", 2, 8, 6, "211#");
    grid("GOOD.GRD", 2, 8, 6);
    EXPECT_EQ(open_new("BAD.GRD"), 2);
    EXPECT_FALSE(io::is_open(kUnitGridFile));
    EXPECT_EQ(GRDFILE.NFILES, 0);
    EXPECT_EQ(GRDFILE.IFILE, 0);
    EXPECT_EQ(open_new("GOOD.GRD"), 0);
    EXPECT_EQ(GRDFILE.IFILE, 1);
    EXPECT_TRUE(reads_temp());
}

// A file damaged on disk after it was opened: the switch to it is refused
// and the file in use stays; the damaged file keeps its name in the list
// and is walked again at the next switch.
TEST_F(FileSwitchTest, SwitchToAFileDamagedSinceItWasOpenedKeepsTheActiveFile) {
    grid("A.GRD", 2, 8, 6);
    grid("B.GRD", 2, 9, 7);
    ASSERT_EQ(open_new("A.GRD"), 0);
    ASSERT_EQ(open_new("B.GRD"), -1);  // another grid
    grid("A.GRD", 2, 8, 6, "211#");
    EXPECT_EQ(reopen_word("FIL1"), 2);
    EXPECT_EQ(GRDFILE.IFILE, 2);
    EXPECT_EQ(unit4(), "B.GRD");
    EXPECT_EQ(GRDGEO.IGRWIN, (std::array<int32_t, 4>{1, 9, 1, 7}));
    EXPECT_TRUE(reads_temp());
    EXPECT_EQ(read_cache_slot(1).name.trimmed(), "A.GRD");
    EXPECT_FALSE(read_cache_slot(1).valid());
    // Mended on disk: the switch walks it again and takes it.
    grid("A.GRD", 2, 8, 6);
    const int32_t walks = grid_walk_stats().walks;
    EXPECT_EQ(reopen_word("FIL1"), 99);
    EXPECT_EQ(grid_walk_stats().walks, walks + 1);
    EXPECT_EQ(unit4(), "A.GRD");
}

// At the prompt the name of the file in use means "stay with it": after a
// refused file (and after the history's name, refused as already open)
// the user types it and the open ends with the file still in use.
TEST_F(FileSwitchTest, ThePromptTakesTheNameOfTheFileInUseAsStayWithIt) {
    grid("GOOD.GRD", 2, 9, 7);
    grid("BAD.GRD", 2, 8, 6, "211#");
    ASSERT_EQ(open_new("GOOD.GRD"), 0);
    const int32_t walks = grid_walk_stats().walks;
    DIAGSET.LAUTO = false;
    home_.write_file("CMDS.LST", "OPEN GOOD.GRD" + std::string(66, ' ') + "\n");
    keys("BAD.GRD\r\r\r\rgood.grd\r");
    int32_t nx = 0, ny = 0, ier = 0;
    GRDOPN(true, nx, ny, work_, ier, false);
    EXPECT_EQ(ier, 0);
    EXPECT_EQ(grid_open_last_message(), 134);  // the history's name (the walk shows its own)
    EXPECT_TRUE(logged(" STAYING WITH THE ACTIVE FILE: GOOD.GRD"));
    EXPECT_EQ(nx, GRDFILE.NX);
    EXPECT_EQ(ny, GRDFILE.NY);
    EXPECT_EQ(GRDFILE.NFILES, 1);
    EXPECT_EQ(GRDFILE.IFILE, 1);
    EXPECT_EQ(unit4(), "GOOD.GRD");
    EXPECT_EQ(grid_walk_stats().walks, walks + 1);  // BAD.GRD's walk only
    EXPECT_TRUE(reads_temp());
}

}  // namespace
}  // namespace zlv::test
