// What a batch user learns of a run that did less than it was asked: every
// statement that could not do what it asked counts in the exit status with
// its line in the run log; every failed end says why on standard error; a
// damaged field record, map file or table is named with what was used
// instead; a map layer whose write failed is never saved in the map cache.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "tests/common/small_disk.h"
#include "tests/common/random_bytes.h"
#include "tests/e2e/run_program.h"

namespace zlv::e2e {
namespace {

bool contains(const std::string& s, const std::string& part) { return s.find(part) != std::string::npos; }

using zlv::test::random_bytes;

struct StatementCase {
    const char* what;
    const char* macro;
    int exit_code;
    const char* stderr_part;  // "" for none: the run did all it was asked
    const char* log_line;     // a line the run log must hold ("" for none)
};

TEST(BatchRefusalsE2E, EveryStatementThatFailedCountsInTheExitStatus) {
    const StatementCase cases[] = {
        {"a field not found, then a save", "LOOP\nHGHT 123 F24 C060\nSAVS H500\nENDL\n", 1,
         "STATEMENTS REFUSED: 1 (SEE M.OUT)\nZELVAROX32 ERROR EXIT",
         " STATEMENT REFUSED: HGHT 123 F24 C060 - ---- HGHT  123  24 NOT FOUND - TRY AGAIN  ----"},
        {"a word not known, then a save", "LOOP\nZZZZ 500 F24\nSAVS X\nENDL\n", 1,
         "STATEMENTS REFUSED: 1 (SEE M.OUT)", " STATEMENT REFUSED: ZZZZ 500 F24 - ---- ZZZZ  500  24 NOT FOUND - TRY AGAIN  ----"},
        {"two failures in one run", "LOOP\nHGHT 123 F24\nHGHT 500 F24\nTEMP 123 F24\nENDL\n", 1,
         "STATEMENTS REFUSED: 2 (SEE M.OUT)", ""},
        {"an hour cycle value that is no number", "LOOP\nDELT ABCD\nHGHT 500 F24\nENDL\n", 1,
         "STATEMENTS REFUSED: 1 (SEE M.OUT)", " STATEMENT REFUSED: DELT ABCD - NOT A NUMBER: ABCD"},
        {"a bitmap name of five characters", "LOOP\nHGHT 500 F24 C060\nSAVS LONGP\nENDL\n", 1,
         "STATEMENTS REFUSED: 1 (SEE M.OUT)",
         " SAVS LONGP - NAME LONGER THAN 4 CHARACTERS, NOTHING SAVED OR SHOWN"},
        {"a bitmap name of seven characters", "LOOP\nHGHT 500 F24 C060\nSAVS ABCDEFG\nENDL\n", 1,
         "STATEMENTS REFUSED: 1 (SEE M.OUT)",
         " STATEMENT REFUSED: SAVS ABCDEFG - TYPE A NAME OF UP TO 4 CHARACTERS  SAVS ABCDEFG"},
        {"a page name of six characters", "LOOP\nSAVE PAGEXY\nHGHT 500 F24\nENDL\n", 1,
         "STATEMENTS REFUSED: 1 (SEE M.OUT)", " SAVE PAGEXY - NAME LONGER THAN 4 CHARACTERS, NOTHING SAVED OR SHOWN"},
        // A word that works on the grids of the stack, with none below it,
        // says how many it needs: the kinematics, the dynamics, the flux and
        // the geostrophic wind of the stack.
        {"a kinematic word without its wind", "LOOP\nDVRG 500 F24\nHGHT 500 F24\nENDL\n", 1,
         "STATEMENTS REFUSED: 1 (SEE M.OUT)",
         " STATEMENT REFUSED: DVRG 500 F24 - DVRG: TOO FEW GRIDS ON THE STACK - NEEDS 2, HAS 0"},
        {"frontogenesis without its wind", "LOOP\nFRTG 500 F24\nENDL\n", 1,
         "STATEMENTS REFUSED: 1 (SEE M.OUT)",
         " STATEMENT REFUSED: FRTG 500 F24 - FRTG: TOO FEW GRIDS ON THE STACK - NEEDS 2, HAS 0"},
        {"a flux with one grid", "LOOP\nFLUX HGHT 500 F24\nENDL\n", 1, "STATEMENTS REFUSED: 1 (SEE M.OUT)",
         " STATEMENT REFUSED: FLUX HGHT 500 F24 - FLUX: TOO FEW GRIDS ON THE STACK - NEEDS 3, HAS 1"},
        {"the geostrophic wind of an empty stack", "LOOP\nWGEO\nENDL\n", 1,
         "STATEMENTS REFUSED: 1 (SEE M.OUT)",
         " STATEMENT REFUSED: WGEO - WGEO: TOO FEW GRIDS ON THE STACK - NEEDS 1, HAS 0"},
        {"a constant on a vector of one grid", "LOOP\nVMLC 2 HGHT 500 F24\nENDL\n", 1,
         "STATEMENTS REFUSED: 1 (SEE M.OUT)",
         " STATEMENT REFUSED: VMLC 2 HGHT 500 F24 - VMLC: TOO FEW GRIDS ON THE STACK - NEEDS 2, HAS 1"},
        {"a difference of one grid", "LOOP\nSDIF HGHT 500 F24\nENDL\n", 1, "STATEMENTS REFUSED: 1 (SEE M.OUT)",
         " STATEMENT REFUSED: SDIF HGHT 500 F24 - SDIF: TOO FEW GRIDS ON THE STACK - NEEDS 2, HAS 1"},
        {"LAST before anything was drawn", "LOOP\nLAST C060\nHGHT 500 F24\nLAST C100\nENDL\n", 1,
         "STATEMENTS REFUSED: 1 (SEE M.OUT)",
         " STATEMENT REFUSED: LAST C060 - NO GRID TO PLOT - FIELD NOT FOUND OR TOO FEW GRIDS"},
        {"a replacement whose value is no number", "LOOP\nMGTN ABCD HGHT 500 F24\nENDL\n", 1,
         "STATEMENTS REFUSED: 1 (SEE M.OUT)",
         " STATEMENT REFUSED: MGTN ABCD HGHT 500 F24 - ---- MGTN NEEDS A NUMBER: ABCD ----"},
        {"a replacement without a grid", "LOOP\nMGTN 5000\nENDL\n", 1, "STATEMENTS REFUSED: 1 (SEE M.OUT)",
         " STATEMENT REFUSED: MGTN 5000 - MGTN: TOO FEW GRIDS ON THE STACK - NEEDS 1, HAS 0"},
        {"potential vorticity of a layer of no depth", "LOOP\nPVTA LAYR 500 500 500 F24\nENDL\n", 1,
         "STATEMENTS REFUSED: 1 (SEE M.OUT)",
         " STATEMENT REFUSED: PVTA LAYR 500 500 500 F24 - THE BOTTOM AND TOP LEVEL OF A LAYER MUST DIFFER"},
        {"all done", "LOOP\nHGHT 500 F24 C060\nSAVS ABCD\nENDL\n", 0, "", ""},
    };
    Home home;
    ASSERT_TRUE(make_grid_file(home, "GRIDDATA/TEST.GRD"));
    for (const StatementCase& c : cases) {
        SCOPED_TRACE(c.what);
        const RunResult r = run_macro(home, "TEST.GRD", "T", c.macro);
        ASSERT_NE(r.exit_code, -2) << "watchdog";
        EXPECT_EQ(r.exit_code, c.exit_code) << r.stderr_text;
        if (*c.stderr_part != '\0') {
            EXPECT_TRUE(contains(r.stderr_text, c.stderr_part)) << r.stderr_text;
        } else {
            EXPECT_EQ(r.stderr_text, "");
        }
        const auto log = home.lines("M.OUT");
        if (*c.log_line != '\0') {
            EXPECT_GE(find_prefix(log, c.log_line), 0) << c.log_line;
        }
        if (c.exit_code == 0) {
            EXPECT_EQ(find_prefix(log, " STATEMENT REFUSED:"), -1);
        }
        EXPECT_EQ(log.back(), "ZELVAROX32 ENDING - GOODBYE");
    }
    // The long names saved nothing under a piece of them, nor fetched one.
    for (const char* piece : {"PRTFIL/LONG.BMP", "PRTFIL/ONGP.BMP", "PRTFIL/DEFG.BMP", "PRTFIL/  AB.BMP"})
        EXPECT_FALSE(fs::exists(home / piece)) << piece;
    EXPECT_TRUE(fs::exists(home / "PRTFIL/ABCD.BMP"));
}

// An interactive run keeps its exit status as before: a failed statement
// typed at the prompt is no failure of the run.
TEST(BatchRefusalsE2E, InteractiveRunsAreNotCountedAgainst) {
    Home home;
    ASSERT_TRUE(make_grid_file(home, "GRIDDATA/TEST.GRD"));
    const RunResult r = run_program(home, {}, "TEST.GRD\nHGHT 123 F24\nX\n");
    ASSERT_NE(r.exit_code, -2) << "watchdog";
    EXPECT_EQ(r.exit_code, 0) << r.stderr_text;
    EXPECT_EQ(find_prefix(home.lines("M.OUT"), " STATEMENT REFUSED:"), -1);
}

TEST(BatchRefusalsE2E, EveryFailedEndSaysWhyOnStandardError) {
    struct Row {
        std::vector<std::string> args;
        std::vector<std::string> said;
    };
    const std::string long_name(45, 'M');
    const Row rows[] = {
        {{"TEST.GRD", "NOPE"}, {"ZELVAROX32: CANNOT OPEN MACRO FILE MACROS\\NOPE.CMD: NO SUCH FILE\n"}},
        {{"TEST.GRD"},
         {"ZELVAROX32: CANNOT OPEN MACRO FILE MACROS\\TEST.CMD: NO SUCH FILE\n",
          "ZELVAROX32: THE LAST ARGUMENT NAMES THE MACRO TO RUN; THE GRID FILES COME BEFORE IT\n"}},
        {{"TEST.GRD", long_name},
         {"ZELVAROX32: MACRO NAME LONGER THAN 44 CHARACTERS - MACRO NOT RUN: " + long_name + "\n"}},
    };
    Home home;
    ASSERT_TRUE(make_grid_file(home, "GRIDDATA/TEST.GRD"));
    for (const Row& row : rows) {
        SCOPED_TRACE(row.args.back());
        const RunResult r = run_program(home, row.args, "");
        ASSERT_NE(r.exit_code, -2) << "watchdog";
        EXPECT_EQ(r.exit_code, 1);
        for (const std::string& s : row.said) EXPECT_TRUE(contains(r.stderr_text, s)) << r.stderr_text;
        EXPECT_TRUE(r.stderr_text.ends_with("ZELVAROX32 ERROR EXIT\n")) << r.stderr_text;
    }
}

// The record and length of the first field record of HGHT at 500 hPa, from
// the location line the run log writes before the field line.
bool field_record(const std::vector<std::string>& log, int64_t& record, int64_t& recl) {
    for (std::size_t i = 1; i < log.size(); ++i) {
        if (log[i].rfind(" HGHT/ 500/", 0) != 0) continue;
        const std::string& loc = log[i - 1];
        const std::size_t eq = loc.find('=');
        if (eq == std::string::npos) return false;
        std::vector<int64_t> v;
        for (std::size_t at = eq + 1; at + 7 <= loc.size(); at += 7) v.push_back(std::stoll(loc.substr(at, 7)));
        if (v.size() < 6) return false;
        record = v[0];
        recl = v[5];
        return true;
    }
    return false;
}

TEST(BatchRefusalsE2E, DamagedPackingConstantsRefuseTheField) {
    Home home;
    ASSERT_TRUE(make_grid_file(home, "GRIDDATA/TEST.GRD"));
    const std::string macro = "LOOP\nHGHT 500 F24 C060\nENDL\n";
    ASSERT_EQ(run_macro(home, "TEST.GRD", "T", macro).exit_code, 0);
    int64_t record = 0, recl = 0;
    ASSERT_TRUE(field_record(home.lines("M.OUT"), record, recl));
    const std::string good = home.read("GRIDDATA/TEST.GRD");
    struct Row {
        const char* what;
        float start, v1, v2;
        const char* shown;
    };
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    const Row rows[] = {
        {"not numbers", nan, nan, nan, "(START,V1,V2= NAN NAN NAN)"},
        {"an infinite increment", 5500.0f, inf, -30.0f, " +INF "},
        {"increments beyond any value", 5500.0f, 3.0e38f, -3.0e38f, "0.3000E+39"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        std::string bad = good;
        const float vals[3] = {row.start, row.v1, row.v2};
        std::memcpy(bad.data() + (record - 1) * recl, vals, sizeof vals);  // little-endian floats
        home.write("GRIDDATA/TEST.GRD", bad);
        const RunResult r = run_macro(home, "TEST.GRD", "T", macro);
        EXPECT_EQ(r.exit_code, 1) << r.stderr_text;
        const auto log = home.lines("M.OUT");
        const int refused = find_prefix(log, " GETIT1: HGHT/ 500/  24 RECORD " + std::to_string(record) +
                                                 ": PACKING CONSTANTS NOT USABLE");
        ASSERT_GE(refused, 0) << home.read("M.OUT");
        EXPECT_TRUE(contains(log[std::size_t(refused)], row.shown)) << log[std::size_t(refused)];
        EXPECT_GE(find_prefix(log, " ---- HGHT  500  24 NOT FOUND - TRY AGAIN", refused), refused);
        EXPECT_EQ(find_prefix(log, " HGHT/ 500/"), -1);  // no field line: nothing contoured
        EXPECT_EQ(find_prefix(log, " CTOUR PLOT"), -1);
    }
}

TEST(BatchRefusalsE2E, InitmapDistancesTheProgramNeverWritesAreNamed) {
    Home home;
    ASSERT_TRUE(make_grid_file(home, "GRIDDATA/TEST.GRD"));
    const struct {
        const char* file;
        const char* line;
    } rows[] = {
        {"40.0 100.0 0\n", " INITMAP.CRD DISTANCE 0.000 - GRID CENTER USED"},
        {"40.0 100.0 -5\n", " INITMAP.CRD DISTANCE -5.000 - DEFAULT DISTANCE USED"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.file);
        home.write("INITMAP.CRD", row.file);
        const RunResult r = run_macro(home, "TEST.GRD", "T", "LOOP\nHGHT 500 F24\nENDL\n");
        EXPECT_EQ(r.exit_code, 0) << r.stderr_text;
        EXPECT_GE(find_line(home.lines("M.OUT"), row.line), 0) << home.read("M.OUT");
    }
}

// A layer whose write failed keeps the previous area's file on disk: the
// save refuses it, records no slot, and the batch run fails; the next run
// on that area builds its map afresh.
TEST(BatchRefusalsE2E, AMapLayerWhoseWriteFailedIsNotSaved) {
    Home home;
    ASSERT_TRUE(make_grid_file(home, "GRIDDATA/TEST.GRD"));
    ASSERT_EQ(run_macro(home, "TEST.GRD", "T", "LOOP\nHGHT 500 F24\nENDL\n").exit_code, 0);
    const std::string macro = "LOOP\nAREA 35 80 20\nHGHT 500 F24 C060\nSVMP\nENDL\n";
    home.write("MACROS/T.CMD", macro);
    // Files beyond 30 KB fail as on a full disk; the run log stays smaller.
    const RunResult r = testing::with_file_size_limit(30 * 1024, [&] { return run_program(home, {"TEST.GRD", "T"}, ""); });
    ASSERT_NE(r.exit_code, -2) << "watchdog";
    const auto log = home.lines("M.OUT");
    if (find_prefix(log, " FILE NOT WRITTEN: QCONTEMP.OUT") < 0) {
        GTEST_SKIP() << "the outline layer fits in 30 KB";
    }
    EXPECT_EQ(r.exit_code, 1);
    EXPECT_TRUE(contains(r.stderr_text, "STATEMENTS REFUSED: 1 (SEE M.OUT)")) << r.stderr_text;
    EXPECT_GE(find_line(log, " MAP CACHE: QCONTEMP.OUT WAS NOT WRITTEN (DISK FULL OR NOT WRITABLE) - MAP NOT SAVED"), 0);
    EXPECT_EQ(find_prefix(log, " MAP CACHE: MAP SAVED IN SLOT"), -1);

    const RunResult again = run_macro(home, "TEST.GRD", "T", "LOOP\nAREA 35 80 20\nHGHT 500 F24 C060\nENDL\n");
    EXPECT_EQ(again.exit_code, 0) << again.stderr_text;
    EXPECT_EQ(find_prefix(home.lines("M.OUT"), " MAP CACHE: MAP RESTORED FROM SLOT"), -1);

    // With room, the same save goes through.
    const RunResult saved = run_macro(home, "TEST.GRD", "T", macro);
    EXPECT_EQ(saved.exit_code, 0) << saved.stderr_text;
    EXPECT_GE(find_prefix(home.lines("M.OUT"), " MAP CACHE: MAP SAVED IN SLOT"), 0);
}

// The same on a real full disk (a small tmpfs mounted as the working
// folder, filled to a few sizes of free room; skipped where it cannot be
// mounted): whatever failed, a run that ended failed says why on standard
// error, and a map the cache hands back later is the area's own layer,
// never the previous area's file that a failed write left.
TEST(BatchRefusalsE2E, OnAFullDiskTheMapCacheTakesNoLayerThatWasNotWritten) {
    const std::string plan = "LOOP\nHGHT 500 F24 C060\nENDL\n";
    const std::string area = "LOOP\nAREA 35 80 20\nHGHT 500 F24 C060\nENDL\n";
    const std::string save = "LOOP\nAREA 35 80 20\nHGHT 500 F24 C060\nSVMP\nENDL\n";
    Home ref;
    ASSERT_TRUE(make_grid_file(ref, "GRIDDATA/TEST.GRD"));
    ASSERT_EQ(run_macro(ref, "TEST.GRD", "T", plan).exit_code, 0);
    const std::string stale = ref.read("QCONTEMP.OUT");
    ASSERT_EQ(run_macro(ref, "TEST.GRD", "T", area).exit_code, 0);
    const std::string own = ref.read("QCONTEMP.OUT");
    ASSERT_NE(own, stale);
    int refused = 0, saved = 0;
    for (const uintmax_t free_kb : {16, 128, 1024}) {
        SCOPED_TRACE(std::to_string(free_kb) + " KB free");
        Home home;
        ASSERT_TRUE(make_grid_file(home, "GRIDDATA/TEST.GRD"));
        ASSERT_EQ(run_macro(home, "TEST.GRD", "T", plan).exit_code, 0);
        testing::SmallDisk disk(home.dir());
        if (!disk.mount(free_kb * 1024)) GTEST_SKIP() << "no tmpfs can be mounted here";
        // Standard error goes to a file off the full disk.
        const Home outside;
        std::filesystem::remove(home / ".stderr");
        std::filesystem::create_symlink(outside / "stderr", home / ".stderr");
        const RunResult r = run_macro(home, "TEST.GRD", "T", save);
        ASSERT_NE(r.exit_code, -2) << "watchdog";
        if (r.exit_code != 0) {
            EXPECT_TRUE(contains(r.stderr_text, "FILES NOT WRITTEN: ") ||
                        contains(r.stderr_text, "STATEMENTS REFUSED: "))
                << r.stderr_text;
        }
        // The run log may be cut by the full disk: standard error says what
        // was lost and that a statement (the save) was refused.
        const bool layer_lost = contains(r.stderr_text, "FILES NOT WRITTEN: ") &&
                                contains(r.stderr_text.substr(0, r.stderr_text.find('\n')), " QCONTEMP.OUT");
        if (layer_lost && contains(r.stderr_text, "STATEMENTS REFUSED: ")) ++refused;
        // With room again, the area's map from the cache, or drawn afresh.
        std::filesystem::remove(home / ".filler");
        const RunResult again = run_macro(home, "TEST.GRD", "T", area);
        EXPECT_EQ(again.exit_code, 0) << again.stderr_text;
        if (contains(home.read("M.OUT"), " MAP CACHE: MAP RESTORED FROM SLOT")) ++saved;
        EXPECT_EQ(home.read("QCONTEMP.OUT"), own);
    }
    // The sizes reach both ends: a layer lost and a save that went through.
    EXPECT_GT(refused, 0);
    EXPECT_GT(saved, 0);
}

// One damaged data file: which, how, the run-log line that names it (and
// what was used instead), and how the run ends.
struct FileDamage {
    const char* file;
    const char* damage;
    std::string bytes;
    const char* macro;
    const char* line;
    int exit_code;
};

const char* const kPlan = "LOOP\nHGHT 500 F24 C060\nENDL\n";

TEST(BatchRefusalsE2E, DamagedDataFilesAreNamedWithWhatWasUsedInstead) {
    const FileDamage rows[] = {
        {"DATA/WORLD.MAP", "empty", "", kPlan,
         " MAP FILE DATA\\WORLD.MAP CANNOT BE READ AS A MAP FILE (NO OUTLINE POINTS) - NO OUTLINES OF IT DRAWN", 1},
        {"DATA/WORLD.MAP", "random", random_bytes(8000), kPlan,
         " MAP FILE DATA\\WORLD.MAP CANNOT BE READ AS A MAP FILE (", 1},
        {"DATA/ALIAS.DAT", "random", random_bytes(4000), kPlan, " DATA\\ALIAS.DAT: ", 0},
        {"GRIB/GRIBLEVL.DAT", "random", random_bytes(4000), "LOOP\nXLVL STND\nHGHT 500 F24\nENDL\n",
         " GRIB\\GRIBLEVL.DAT: ", 0},
        {"USER/INITGRID.SPC", "hour 9999",
         " 500 850 5009999   0  12   0   0\n191000 950 900 850 800 750 700 650 600 550 500 450 400 350 300 250 "
         "200 150 100\n 9   0   6  12  18  24  30  36  42  48                                         6\n",
         kPlan, " USER\\INITGRID.SPC: HOUR 9999 IS NOT A FORECAST HOUR - HOUR 0 USED", 0},
        {"DATA/STNID.DAT", "empty", "", "LOOP\nXSTN INL BRO\nTHTA F24 C004\nENDL\n",
         " STATEMENT REFUSED: XSTN  INL  BRO - CANNOT READ THE STATION TABLE DATA\\STNID.DAT", 1},
    };
    for (const FileDamage& d : rows) {
        SCOPED_TRACE(std::string(d.file) + " " + d.damage);
        Home home;
        ASSERT_TRUE(make_grid_file(home, "GRIDDATA/TEST.GRD"));
        home.write(d.file, d.bytes);
        const RunResult r = run_macro(home, "TEST.GRD", "T", d.macro);
        ASSERT_NE(r.exit_code, -2) << "watchdog";
        EXPECT_EQ(r.exit_code, d.exit_code) << r.stderr_text;
        EXPECT_GE(find_prefix(home.lines("M.OUT"), d.line), 0) << home.read("M.OUT");
    }
}

// The hour cycle of the user settings: a step of 0 is named, the default
// cycle used.
TEST(BatchRefusalsE2E, AnHourCycleThatCannotStepIsNamed) {
    Home home;
    ASSERT_TRUE(make_grid_file(home, "GRIDDATA/TEST.GRD"));
    std::string settings = home.read("USER/ZLVMODE.DAT");
    const std::size_t at = settings.find("\n0 48 12");
    ASSERT_NE(at, std::string::npos);
    settings.replace(at, 8, "\n0 48 0");
    home.write("USER/ZLVMODE.DAT", settings);
    const RunResult r = run_macro(home, "TEST.GRD", "T", kPlan);
    EXPECT_EQ(r.exit_code, 0) << r.stderr_text;
    EXPECT_GE(find_line(home.lines("M.OUT"),
                        " ZLVMODE.DAT ITEM 14 (HOUR CYCLE 0 48 0) NOT USABLE, STEP NOT ABOVE 0 - 0 48 12 USED"),
              0);
}

// A macro line longer than a line holds, and one with more words than it
// holds: the cut is named, and each did less than asked.
TEST(BatchRefusalsE2E, CutMacroLinesAreNamed) {
    Home home;
    ASSERT_TRUE(make_grid_file(home, "GRIDDATA/TEST.GRD"));
    const std::string wide = "HGHT 500 F24 C060" + std::string(70, ' ') + std::string(150000, 'X');
    const std::string many = "C060 F24 500 HGHT A B C D E F G H I J K L M N O P";
    const RunResult r = run_macro(home, "TEST.GRD", "T", "LOOP\n" + wide + "\n" + many + "\nENDL\n");
    ASSERT_NE(r.exit_code, -2) << "watchdog";
    const auto log = home.lines("M.OUT");
    EXPECT_GE(find_line(log, " MACRO T LINE 2 CUT AT COLUMN 79: 150008 CHARACTERS AFTER IT NOT RUN"), 0);
    EXPECT_GE(find_prefix(log, " MACRO T LINE 3 HAS MORE WORDS THAN A LINE HOLDS (16): THE WORDS AFTER "), 0);
    EXPECT_GE(find_line(log, " STATEMENT REFUSED: MACRO T LINE 2 - LINE CUT AT COLUMN 79: 150008 CHARACTERS AFTER IT NOT RUN"), 0);
    EXPECT_GE(find_prefix(log, " STATEMENT REFUSED: MACRO T LINE 3 - LINE HAS MORE WORDS THAN A LINE HOLDS (16)"), 0);
    EXPECT_EQ(r.exit_code, 1);
    EXPECT_NE(r.stderr_text.find("STATEMENTS REFUSED: 2 (SEE M.OUT)"), std::string::npos) << r.stderr_text;
}

}  // namespace
}  // namespace zlv::e2e
