// Opening grid files: both versions, the run log lines, the name choice,
// the limit of 35 files, the duplicate check and the grid change.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdlib>
#include <utility>

#include "gridfile/directory_walk.h"
#include "gridfile/grid_format.h"
#include "open_env.h"
#include "plot/open_display.h"

namespace zlv::test {
namespace {

namespace gf = gridfmt;

// Both versions, one record per field and B > 1: the header members, the
// version lines and the " OPENED - " lines of the run log.
TEST_F(OpenTest, OpensBothVersionsAndLogsTheHeader) {
    struct Row {
        int version, nx, ny, b;
    };
    const Row rows[] = {{1, 8, 6, 1}, {2, 8, 6, 1}, {2, 60, 50, 2}};
    for (const Row& row : rows) {
        SCOPED_TRACE("version " + std::to_string(row.version) + " B " + std::to_string(row.b));
        TearDown();
        SetUp();
        gw::FileDesc d = open_desc(row.version, row.nx, row.ny,
                                   {open_field("HGHT", " 500", 12, row.nx, row.ny, 2)});
        d.records_per_field = row.b;
        const gw::WriteResult w = write("A.GRD", d);
        ASSERT_EQ(open_new("A.GRD"), 0);
        const auto& g = GRDFILE;
        EXPECT_EQ(GDSCOM.IFVERS, row.version);
        EXPECT_EQ(g.IRECL, w.record_length);
        EXPECT_EQ(g.NENTRY, w.slots);
        EXPECT_EQ(g.LASTREC, w.last);
        EXPECT_EQ(g.IGSZ, w.gsz);
        EXPECT_EQ(g.NWORD, w.nword);
        EXPECT_EQ(g.IFILE, 1);
        EXPECT_EQ(g.NFILES, 1);
        EXPECT_EQ(g.IDIRP, 2);
        EXPECT_EQ(g.IYR, 2024);
        EXPECT_EQ(g.IHR, 12);
        EXPECT_EQ(nx_, row.nx);
        EXPECT_EQ(ny_, row.ny);
        EXPECT_EQ(INVCOM.NPRM, 2);
        EXPECT_EQ(INVCOM.NFHR, 2);
        EXPECT_EQ(INVCOM.IINVB, 36);
        EXPECT_EQ(GRDGEO.PROJ, "NLCC");
        EXPECT_EQ(GRDGEO.IGRWIN, (std::array<int32_t, 4>{1, row.nx, 1, row.ny}));
        EXPECT_TRUE(io::is_open(kUnitGridFile));
        EXPECT_TRUE(logged(row.version == 1 ? "FILE IS VERSION 1" : "FILE IS VERSION 2"));
        EXPECT_TRUE(logged("GRIDDATA\\A.GRD"));
        EXPECT_TRUE(logged(std::string(" OPENED -     ") + "     0     0     0     0     0"));
        std::string second = " OPENED - 211E" + io::fmt_i(w.gsz, 6) + "     1" +
                             io::fmt_i(row.nx, 6) + "     1" + io::fmt_i(row.ny, 6) +
                             io::fmt_i(w.slots, 6) + io::fmt_i(w.last, 6);
        EXPECT_TRUE(logged(second)) << second;
        EXPECT_TRUE(logged_prefix(row.version == 1 ? " GRDDRX1: GRID DESCRIPTION SECTION ="
                                                   : " GRDDRX2: GRID DESCRIPTION SECTION ="));
        io::ListLine gsz;
        gsz << " GSZ,XS/E,YS/E=" << w.gsz << 1 << row.nx << 1 << row.ny;
        EXPECT_TRUE(logged(gsz.str()));
    }
}

// Version 1 run years: two digits are widened, four stay.
TEST_F(OpenTest, Version1RunYearIsWidened) {
    const std::pair<int, int> rows[] = {{1999, 1999}, {2007, 2007}, {1987, 1987}};
    for (auto [year, shown] : rows) {
        for (bool two : {true, false}) {
            TearDown();
            SetUp();
            gw::FileDesc d = open_desc(1, 8, 6);
            d.year = int16_t(year);
            d.two_digit_year = two;
            write("A.GRD", d);
            ASSERT_EQ(open_new("A.GRD"), 0);
            EXPECT_EQ(GRDFILE.IYR, shown) << year << (two ? " two digits" : "");
        }
    }
}

// The file name: plain names are looked up in the data folder, names with a
// drive, a backslash or a slash are used as they stand.
TEST(GridFilePath, DataFolderUnlessTheNameHoldsAPath) {
    reset_run_state();
    SETUP.DATDIR = "D:\\GRIDS   ";
    EXPECT_EQ(grid_file_path("ETA.GRD   "), "D:\\GRIDS\\ETA.GRD");
    EXPECT_EQ(grid_file_path("C:ETA.GRD"), "C:ETA.GRD");
    EXPECT_EQ(grid_file_path("OTHER\\ETA.GRD"), "OTHER\\ETA.GRD");
    const std::pair<const char*, const char*> paths[] = {
        {"/DATA/RUNS/ETA.GRD", "/DATA/RUNS/ETA.GRD"},
        {"  /DATA/RUNS/ETA.GRD  ", "/DATA/RUNS/ETA.GRD"},
        {"RUNS/ETA.GRD", "RUNS/ETA.GRD"},  // relative to the working folder
        {"/ZELVAROX32/GRIDDATA/ETA.GRD", "/ZELVAROX32/GRIDDATA/ETA.GRD"},
    };
    for (const auto& [name, path] : paths) EXPECT_EQ(grid_file_path(name), path) << name;
    SETUP.DATDIR = Text<55>();
    EXPECT_EQ(grid_file_path("ETA.GRD"), "ETA.GRD");  // no data folder: the working folder
}

// Automatic mode opens AUTOFILE; the name is logged as given.
TEST_F(OpenTest, NameFromTheHistoryAndThePrompt) {
    write("A.GRD", open_desc(2, 8, 6));
    write("B.GRD", open_desc(2, 8, 6));
    DIAGSET.LAUTO = false;
    // "OPEN" typed with a name: the history's first record, columns 6 to 50.
    home_.write_file("CMDS.LST", "OPEN a.grd" + std::string(69, ' ') + "\n");
    int32_t nx = 0, ny = 0, ier = 0;
    GRDOPN(true, nx, ny, work_, ier, false);
    EXPECT_EQ(ier, 0);
    EXPECT_EQ(GRDFILE.FNAME.trimmed(), "GRIDDATA\\A.GRD");
    // "OPEN" alone prompts: a missing name is refused and asked again, then
    // "help" shows the help and asks again, then "x" ends the run.
    home_.write_file("CMDS.LST", "OPEN" + std::string(75, ' ') + "\n");
    keys("NOSUCH.GRD\r" + std::string(3, '\r') + "help\rx\r");
    GRDOPN(true, nx, ny, work_, ier, false);
    EXPECT_EQ(ier, 9999);
    EXPECT_EQ(grid_open_last_message(), 133);
    EXPECT_TRUE(logged("NOSUCH.GRD"));
    EXPECT_TRUE(logged(" ---- THE HELP MENU DATA\\CMDHLP.MNU CANNOT BE OPENED ----"));
    EXPECT_EQ(GRDFILE.NFILES, 1);
    EXPECT_EQ(GRDFILE.IFILE, 1);
    // "EXIT" too.
    keys("exit\r");
    GRDOPN(true, nx, ny, work_, ier, false);
    EXPECT_EQ(ier, 9999);
    // The menu's choice while the menu screen is shown; a blank choice is 132.
    MODEFLG.MENUON = true;
    FILSEL.CFSEL = "B.GRD";
    GRDOPN(true, nx, ny, work_, ier, false);
    EXPECT_EQ(ier, 0);
    EXPECT_EQ(GRDFILE.IFILE, 2);
    FILSEL.CFSEL = Text<25>::blanks();
    GRDOPN(true, nx, ny, work_, ier, false);
    EXPECT_EQ(ier, 999);
    EXPECT_EQ(grid_open_last_message(), 132);
}

// A file outside the home named by an absolute path in lower and mixed
// case: the name is upper-cased, used as its own path (no data folder in
// front) and found folder by folder in any letter case; the slot and FNAME
// record that path.
TEST_F(OpenTest, AbsolutePathOutsideTheHomeInAnyLetterCase) {
    std::string templ = (std::filesystem::temp_directory_path() / "zlv_Runs_XXXXXX").string();
    ASSERT_NE(::mkdtemp(templ.data()), nullptr);
    const std::filesystem::path out = templ;
    std::filesystem::create_directories(out / "Day1");
    ASSERT_TRUE(gw::write_grid_file((out / "Day1/Eta.Grd").string(), open_desc(2, 8, 6)).ok);
    std::string given = out.string() + "/day1/eta.grd";
    std::string upper = given;
    for (char& c : upper)
        if (c >= 'a' && c <= 'z') c = char(c - 'a' + 'A');
    ASSERT_LE(given.size(), 44u);

    EXPECT_EQ(open_new(given), 0);
    EXPECT_TRUE(logged(upper));
    EXPECT_FALSE(logged("GRIDDATA\\" + upper));
    EXPECT_EQ(read_cache_slot(1).name.trimmed(), upper);
    EXPECT_EQ(GRDFILE.FNAME.trimmed(), upper);
    EXPECT_TRUE(io::is_open(kUnitGridFile));
    // The same path in another letter case is the file already open.
    EXPECT_EQ(open_new(out.string() + "/DAY1/ETA.GRD"), 999);
    EXPECT_EQ(grid_open_last_message(), 134);
    io::close_all();
    std::filesystem::remove_all(out);
}

// A name that runs past the 45 name columns is refused (133) wherever it
// comes from, never cut to the 45-character name of another file; a name
// of exactly 45 characters opens.
TEST_F(OpenTest, NamesLongerThanTheNameColumnsAreRefused) {
    const std::string n45 = std::string(41, 'L') + ".GRD";
    const std::string n46 = n45 + "2";
    write(n45, open_desc(2, 8, 6));
    write(n46, open_desc(2, 8, 6));
    DIAGSET.LAUTO = false;
    // From the history, then typed twice at the prompt (the second time past
    // the 60 characters the prompt keeps), then the 45-character name.
    home_.write_file("CMDS.LST", "OPEN " + n46 + std::string(28, ' ') + "\n");
    keys(n46 + "\r" + n46 + std::string(20, 'Z') + "\r" + n45 + "\r");
    int32_t nx = 0, ny = 0, ier = 0;
    GRDOPN(true, nx, ny, work_, ier, false);
    EXPECT_EQ(ier, 0);
    int refused = 0;
    for (const auto& l : log_lines())
        if (l == " GRID FILE NAME LONGER THAN 45 CHARACTERS - NOT OPENED") ++refused;
    EXPECT_EQ(refused, 3);
    EXPECT_EQ(GRDFILE.NFILES, 1);
    EXPECT_EQ(read_cache_slot(1).name.trimmed(), n45);
    EXPECT_EQ(GRDFILE.FNAME.trimmed(), "GRIDDATA\\" + n45);
    // In automatic mode the refusal returns (nothing else to ask).
    DIAGSET.LAUTO = true;
    home_.write_file("CMDS.LST", "OPEN " + n46 + std::string(28, ' ') + "\n");
    GRDOPN(true, nx, ny, work_, ier, false);
    EXPECT_EQ(ier, 999);
    EXPECT_EQ(grid_open_last_message(), 133);
    EXPECT_EQ(GRDFILE.NFILES, 1);
}

// Thirty-five files open; the 36th is refused with 329 and the 35th stays
// active; a name already open is refused with 134.
TEST_F(OpenTest, LimitOf35FilesAndDuplicates) {
    write("F.GRD", open_desc(1, 8, 6));
    for (int k = 1; k <= 36; ++k) {
        std::filesystem::copy_file(data_path("F.GRD"), data_path("F" + std::to_string(k) + ".GRD"));
    }
    for (int k = 1; k <= 35; ++k) {
        ASSERT_EQ(open_new("F" + std::to_string(k) + ".GRD"), 0) << k;
        EXPECT_EQ(GRDFILE.IFILE, k);
        EXPECT_EQ(read_cache_slot(k).name.trimmed(), "F" + std::to_string(k) + ".GRD");
    }
    const GrdFile before = GRDFILE;
    EXPECT_EQ(open_new("F36.GRD"), 999);
    EXPECT_EQ(grid_open_last_message(), 329);
    EXPECT_EQ(GRDFILE.IFILE, 35);
    EXPECT_EQ(GRDFILE.NFILES, 35);
    EXPECT_EQ(GRDFILE.FNAME, before.FNAME);
    EXPECT_TRUE(io::is_open(kUnitGridFile));

    TearDown();
    SetUp();
    write("A.GRD", open_desc(2, 8, 6));
    write("B.GRD", open_desc(2, 8, 6));
    ASSERT_EQ(open_new("A.GRD"), 0);
    ASSERT_EQ(open_new("B.GRD"), 0);
    const int32_t walks = grid_walk_stats().walks;
    EXPECT_EQ(open_new("a.grd"), 999);  // upper-cased first
    EXPECT_EQ(grid_open_last_message(), 134);
    EXPECT_EQ(GRDFILE.IFILE, 2);
    EXPECT_EQ(grid_walk_stats().walks, walks);
}

// A grid with other bounds changes the grid (-1); with a section defined
// it is refused (225) before the active file is given up. A version-2 file
// of the same bounds and identifier after a version-1 file keeps it (0).
// The display set-up each open leaves to its caller says which it was.
TEST_F(OpenTest, GridChange) {
    write("A.GRD", open_desc(1, 8, 6));
    write("B.GRD", open_desc(2, 8, 6));
    write("C.GRD", open_desc(2, 10, 6));
    write("D.GRD", open_desc(2, 12, 6));
    ASSERT_EQ(open_new("A.GRD"), 0);
    EXPECT_EQ(last_display_, OpenDisplay::FirstFile);
    EXPECT_EQ(open_new("B.GRD"), 0);
    EXPECT_EQ(last_display_, OpenDisplay::SameGrid);
    EXPECT_EQ(open_new("C.GRD"), -1);
    EXPECT_EQ(last_display_, OpenDisplay::GridChanged);
    EXPECT_EQ(GRDGEO.IGRWIN[1], 10);
    EXPECT_EQ(open_new("D.GRD", true), 999);  // while a section is shown
    EXPECT_EQ(grid_open_last_message(), 225);
    EXPECT_EQ(last_display_, OpenDisplay::None);
    EXPECT_EQ(GRDFILE.IFILE, 3);
    EXPECT_EQ(GRDGEO.IGRWIN[1], 10);
    EXPECT_TRUE(io::is_open(kUnitGridFile));
}

// A new grid sets the display area up, as the open's caller does it once
// the open has returned: the default area of the grid centre, its read
// window on the stride lattice from column and row 1 with at most 5000
// points, and the map grids of the window written.
TEST_F(OpenTest, NewGridSetsUpTheDisplayArea) {
    write("A.GRD", open_desc(2, 150, 120));
    ASSERT_EQ(open_new("A.GRD"), 0);
    ASSERT_EQ(last_display_, OpenDisplay::FirstFile);
    int32_t st = 0;
    set_up_open_display(last_display_, st);
    EXPECT_EQ(st, 0);
    const auto& geo = GRDGEO;
    const int32_t s = geo.ISTRID;
    ASSERT_GE(s, 2);  // 18000 points do not fit unthinned
    for (int k : {0, 1, 2, 3}) EXPECT_EQ((geo.IRDWIN[std::size_t(k)] - 1) % s, 0) << k;
    EXPECT_EQ(GRDFILE.NX, (geo.IRDWIN[1] - geo.IRDWIN[0]) / s + 1);
    EXPECT_EQ(GRDFILE.NY, (geo.IRDWIN[3] - geo.IRDWIN[2]) / s + 1);
    EXPECT_LE(int(GRDFILE.NX) * GRDFILE.NY, 5000);
    EXPECT_TRUE(logged_prefix("  SETQCN - FLAT,FLON,BLOWUP"));
    EXPECT_TRUE(logged_prefix("  ===>>> MPFLTN1 CALLED"));
}

// A file without "ALAT" at " SFC" ends the open with -99.
TEST_F(OpenTest, MissingAlatIsMinus99) {
    gw::FileDesc d = open_desc(2, 8, 6);
    d.fields[0].level = gw::code4(" 500");
    write("A.GRD", d);
    EXPECT_EQ(open_new("A.GRD"), -99);
}

// The file is only read: a read-only file opens and its bytes stay as they were.
TEST_F(OpenTest, GridFileIsOnlyRead) {
    write("A.GRD", open_desc(2, 8, 6, {open_field("TEMP", " 850", 0, 8, 6, 3)}));
    const std::vector<char> before = bytes_of("A.GRD");
    ::chmod(data_path("A.GRD").c_str(), 0444);
    ASSERT_EQ(open_new("A.GRD"), 0);
    int32_t st = 0;
    CHEKIT(Word("TEMP"), work_, Word(" 850"), 0, st);
    EXPECT_EQ(st, 0);
    io::close(kUnitGridFile);
    EXPECT_EQ(bytes_of("A.GRD"), before);
}

}  // namespace
}  // namespace zlv::test
