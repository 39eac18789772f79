// The program binary on missing and damaged files:
// every start-up file that ends the run, and every grid file or grid table
// that makes the open refuse, leaves a run-log line naming the file and
// what is wrong with it, not "ZELVAROX32 ERROR EXIT" alone.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "tests/e2e/run_program.h"

namespace zlv::e2e {
namespace {

// One damaged home: how it is damaged, how the run must end and the line
// its run log must hold.
struct Damage {
    std::string what;
    std::function<void(const Home&)> apply;
    int exit_code;
    std::string line;
};

// Every line of the shipped file with its numbers replaced by letters.
std::string lettered(const std::string& text) {
    std::string out = text;
    for (char& c : out)
        if (c >= '0' && c <= '9') c = 'X';
    return out;
}

std::vector<Damage> start_up_damage() {
    return {
        {"no USER\\MNUCLR.DAT", [](const Home& h) { h.remove("USER/MNUCLR.DAT"); }, 1,
         " FILE ERROR: USER\\MNUCLR.DAT: NO SUCH FILE (ZELVAROX)"},
        {"USER\\MNUCLR.DAT without numbers",
         [](const Home& h) { h.write("USER/MNUCLR.DAT", lettered(h.read("USER/MNUCLR.DAT"))); }, 1,
         " FILE ERROR: USER\\MNUCLR.DAT: A VALUE IS NOT A NUMBER (ZELVAROX)"},
        {"USER\\MNUCLR.DAT cut short", [](const Home& h) { h.write("USER/MNUCLR.DAT", "15 1\n"); },
         1, " FILE ERROR: MNUCLR.DAT: ENDS TOO EARLY (POSFIL)"},
        {"no DATA\\FILTBL.DAT", [](const Home& h) { h.remove("DATA/FILTBL.DAT"); }, 1,
         " FILE ERROR: DATA\\FILTBL.DAT: NO SUCH FILE (POSFIL)"},
        {"DATA\\FILTBL.DAT without numbers",
         [](const Home& h) { h.write("DATA/FILTBL.DAT", lettered(h.read("DATA/FILTBL.DAT"))); }, 1,
         " FILE ERROR: DATA\\FILTBL.DAT: A VALUE IS NOT A NUMBER (POSFIL)"},
        {"DATA\\FILTBL.DAT with only its end",
         [](const Home& h) { h.write("DATA/FILTBL.DAT", "0 $$$$$$\n"); }, 1,
         " FILE ERROR: DATA\\FILTBL.DAT: NO ITEMS FOR ZLVLBL (POSFIL)"},
        {"no USER\\INITGRID.SPC", [](const Home& h) { h.remove("USER/INITGRID.SPC"); }, 1,
         " FILE ERROR: USER\\INITGRID.SPC: NO SUCH FILE (ZELVAROX)"},
        {"USER\\INITGRID.SPC without numbers",
         [](const Home& h) { h.write("USER/INITGRID.SPC", lettered(h.read("USER/INITGRID.SPC"))); },
         1, " FILE ERROR: USER\\INITGRID.SPC: A VALUE IS NOT A NUMBER (ZELVAROX)"},
        {"USER\\INITGRID.SPC empty", [](const Home& h) { h.write("USER/INITGRID.SPC", ""); }, 1,
         " FILE ERROR: USER\\INITGRID.SPC: ENDS TOO EARLY (ZELVAROX)"},
        {"no USER\\ZLVLBL.USR", [](const Home& h) { h.remove("USER/ZLVLBL.USR"); }, 1,
         " FILE ERROR: USER\\ZLVLBL.USR: NO SUCH FILE (LBINIT)"},
        {"USER\\ZLVLBL.USR empty", [](const Home& h) { h.write("USER/ZLVLBL.USR", ""); }, 1,
         " FILE ERROR: ZLVLBL.USR: ENDS TOO EARLY (POSFIL)"},
        {"USER\\ZLVLBL.USR without numbers",
         [](const Home& h) { h.write("USER/ZLVLBL.USR", lettered(h.read("USER/ZLVLBL.USR"))); }, 1,
         " FILE ERROR: USER\\ZLVLBL.USR: A VALUE IS NOT A NUMBER (LBINIT)"},
    };
}

TEST(StartupRefusalsE2E, EachDamagedStartUpFileIsNamedWithWhatIsWrong) {
    for (const Damage& d : start_up_damage()) {
        SCOPED_TRACE(d.what);
        Home home;
        d.apply(home);
        RunResult r = run_program(home, {"NONE.GRD", "T"}, "");
        EXPECT_EQ(r.exit_code, d.exit_code) << r.stderr_text;
        auto log = home.lines("M.OUT");
        EXPECT_GE(find_line(log, d.line), 0) << d.line;
        ASSERT_FALSE(log.empty());
        EXPECT_EQ(log.back(), "ZELVAROX32 ENDING - GOODBYE");
    }
}

// The grid files and the grid table: the open refuses with the reason and
// the run goes on to the next file.
TEST(StartupRefusalsE2E, RefusedGridFilesAndAMissingGridTableAreNamed) {
    Home home;
    ASSERT_TRUE(make_grid_file(home, "GRIDDATA/V2.GRD"));
    ASSERT_TRUE(make_grid_file(home, "GRIDDATA/V1.GRD", {"--version", "1"}));
    std::string v2 = home.read("GRIDDATA/V2.GRD");
    home.write("GRIDDATA/TINY.GRD", v2.substr(0, 10));
    std::string gsz = v2;
    gsz[4] = gsz[5] = gsz[6] = gsz[7] = '\0';
    home.write("GRIDDATA/GSZ.GRD", gsz);
    home.write("MACROS/T.CMD", "LOOP\nDELT 6\nENDL\n");

    RunResult r = run_program(home, {"NONE.GRD", "TINY.GRD", "GSZ.GRD", "V2.GRD", "T"}, "");
    ASSERT_NE(r.exit_code, -2) << "watchdog";
    auto log = home.lines("M.OUT");
    EXPECT_GE(find_line(log, " GRID FILE REFUSED: NO SUCH FILE - NONE.GRD"), 0);
    EXPECT_GE(find_line(log, " GRID FILE REFUSED: FILE HAS 10 BYTES, A HEADER NEEDS 44 - TINY.GRD"), 0);
    EXPECT_GE(find_line(log, " GRID FILE REFUSED: GSZ 0 NOT IN 1..999999 - GSZ.GRD"), 0);
    EXPECT_GE(find_prefix(log, " GRDDRX2: GRID DESCRIPTION SECTION ="), 0);  // V2.GRD opened

    // Without "GRIB\GRID.DAT" neither version finds its grid.
    home.remove("GRIB/GRID.DAT");
    for (const char* name : {"V2.GRD", "V1.GRD"}) {
        SCOPED_TRACE(name);
        RunResult r2 = run_program(home, {name, "T"}, "");
        ASSERT_NE(r2.exit_code, -2) << "watchdog";
        auto log2 = home.lines("M.OUT");
        EXPECT_GE(find_line(log2, std::string(" GRID FILE REFUSED: GRIB\\GRID.DAT: NO SUCH FILE - "
                                              "\\ZELVAROX32\\GRIDDATA\\") + name),
                  0);
    }
}

// A batch run whose grid file is refused at the open could not do what it
// was asked: the refusal is named in the run log as a refused statement,
// the macro still runs, and the run ends failed. The same file undamaged
// ends the run well.
TEST(StartupRefusalsE2E, AGridFileRefusedAtTheOpenFailsTheBatchRun) {
    Home home;
    ASSERT_TRUE(make_grid_file(home, "GRIDDATA/V2.GRD"));
    const std::string v2 = home.read("GRIDDATA/V2.GRD");
    ASSERT_GT(v2.size(), 432u);
    // Grid description word K (1-based, 4 bytes from byte 32) set to 0.
    auto word_zero = [&v2](int k) {
        std::string d = v2;
        for (int b = 0; b < 4; ++b) d[std::size_t(32 + 4 * (k - 1) + b)] = '\0';
        return d;
    };
    home.write("GRIDDATA/TINY.GRD", v2.substr(0, 10));
    home.write("GRIDDATA/LEN0.GRD", word_zero(8));
    home.write("GRIDDATA/LAT0.GRD", word_zero(12));
    home.write("MACROS/T.CMD", "LOOP\nDELT 6\nENDL\n");
    struct Row {
        const char* file;
        const char* why;
    };
    const Row rows[] = {
        {"NONE.GRD", "NO SUCH FILE"},
        {"TINY.GRD", "FILE HAS 10 BYTES, A HEADER NEEDS 44"},
        {"LEN0.GRD", "DESCRIPTION WORD 8 (COLUMN LENGTH) 0 NOT IN 1..20000000"},
        {"LAT0.GRD", "DESCRIPTION WORD 12 (TRUE LATITUDE 1) 0: NO CONE"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.file);
        const RunResult r = run_program(home, {row.file, "T"}, "");
        ASSERT_NE(r.exit_code, -2) << "watchdog";
        EXPECT_EQ(r.exit_code, 1) << r.stderr_text;
        EXPECT_NE(r.stderr_text.find("STATEMENTS REFUSED: 1 (SEE M.OUT)"), std::string::npos)
            << r.stderr_text;
        const auto log = home.lines("M.OUT");
        const int refused =
            find_line(log, std::string(" STATEMENT REFUSED: OPEN ") + row.file + " - " + row.why);
        EXPECT_GT(refused, 0);
        EXPECT_GT(find_line(log, "ZELVAROX32 AUTOMACRO = T", refused), refused);
        EXPECT_EQ(log.back(), "ZELVAROX32 ENDING - GOODBYE");
    }
    const RunResult good = run_program(home, {"V2.GRD", "T"}, "");
    EXPECT_EQ(good.exit_code, 0) << good.stderr_text;
    EXPECT_EQ(find_prefix(home.lines("M.OUT"), " STATEMENT REFUSED:"), -1);
}

}  // namespace
}  // namespace zlv::e2e
