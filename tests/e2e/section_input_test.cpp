// End-to-end section set-ups on a small synthetic grid file, driven by the
// statement words and by answers typed at the prompts: the definitions that
// succeed, and bad input of every kind (empty, junk and out-of-range
// answers, unknown stations, points off the grid, damaged station and
// overlay files, a file on another grid) that must end in a clear state -
// the last good definition kept, nothing half written, no crash or hang.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "tests/e2e/grid_dump_reader.h"
#include "tests/e2e/run_program.h"

namespace zlv::e2e {
namespace {

// "XSCT.INF" and "TSCT.INF" as the set-ups write them: a definition keeps
// the section's levels (the 19 preset ones) and a time section its hours
// (the preset ones, latest first).
const std::string kPresetLevels =
    " '1000' ' 950' ' 900' ' 850' ' 800' ' 750' ' 700' ' 650' ' 600' ' 550' ' 500' ' 450' ' 400' ' 350' ' 300' ' 250' ' 200' ' 150' ' 100'\n";
const std::string kPresetHours = "           5          48          36          24          12           0\n";
const std::string kXsDefined =
    "   40.0000000       100.000000       41.0000000       90.0000000    \n"
    "           1          19 '    '\n"
    " '    ' '    '\n" + kPresetLevels;
const std::string kXsStations =
    "   39.7700005       104.870003       41.3199997       96.3700027    \n"
    "           1          19 '    '\n"
    " ' DEN' ' OAX'\n" + kPresetLevels;
const std::string kTsDefined =
    "   40.0000000       100.000000    \n"
    "           1           1          19 '    ' '    '\n"
    " '    '\n" + kPresetLevels + kPresetHours;
const std::string kTsDenver =
    "   39.7700005       104.870003    \n"
    "           1           1          19 '    ' '    '\n"
    " ' DEN'\n" + kPresetLevels + kPresetHours;
const std::string kTsCancelled =
    "   99.9899979       99.9899979    \n"
    "           1           1          19 '    ' '    '\n"
    " '    '\n";
const char* const kAbsent = "(absent)";

struct Row {
    const char* why;
    std::string macro;   // macro lines between LOOP and ENDL
    std::string keys;    // the answers typed at the prompts
    std::string xsct;    // expected "XSCT.INF" (kAbsent: not written)
    std::string tsct;    // expected "TSCT.INF"
    int exit_code = 0;   // 1: a section was refused, which fails the batch run
};

std::string file_or_absent(const Home& home, const std::string& rel) {
    return fs::exists(home / rel) ? home.read(rel) : std::string(kAbsent);
}

// Runs each row in a fresh home on a 5-level, 5-hour Lambert file.
void run_rows(const std::vector<Row>& rows, const std::vector<std::pair<std::string, std::string>>& files = {}) {
    for (const Row& r : rows) {
        SCOPED_TRACE(r.why);
        Home home;
        ASSERT_TRUE(make_section_file(home));
        for (const auto& [rel, text] : files) home.write(rel, text);
        const RunResult run = run_macro(home, "TS.GRD", "IN",
                                        "LOOP\n" + r.macro + "PLAN\nENDL\n", r.keys, 30);
        ASSERT_EQ(run.exit_code, r.exit_code) << run.stderr_text;
        EXPECT_EQ(file_or_absent(home, "XSCT.INF"), r.xsct);
        EXPECT_EQ(file_or_absent(home, "TSCT.INF"), r.tsct);
    }
}

TEST(SectionInputE2E, DefinitionsFromTheWordsAndFromTypedAnswers) {
    run_rows({
        {"ends in the words", "XSCT 40 100 41 90\n", "", kXsDefined, kAbsent},
        {"ends typed (message 211)", "XSCT\n", "40 100 41 90\n", kXsDefined, kAbsent},
        {"one end in the words: asked for both", "XSCT 99N\n", "40 100 41 90\n", kXsDefined,
         kAbsent},
        {"stations typed (lower case) after an empty answer and a single one (message 259)", "XSTN\n",
         "\n DEN\nden oax\n", kXsStations, kAbsent},
        {"second station missing from the words", "XSTN DEN\n", "DEN OAX\n", kXsStations,
         kAbsent},
        {"ends off the grid, corrected by the answer", "XSCT 10 10 11 11\n", "40 100 41 90\n",
         kXsDefined, kAbsent},
        {"time-section point in the words", "TSCT 40N 100W\n", "", kAbsent, kTsDefined},
        {"time-section point typed (message 212)", "TSCT\n", "40N 100W\n", kAbsent, kTsDefined},
        {"station typed in lower case after an empty answer and an unknown one", "TSTN\n", "\nZZZZ\nden\n",
         kAbsent, kTsDenver},
        {"point off the grid, corrected by the answer", "TSCT 10N 10E\n", "40N 100W\n", kAbsent,
         kTsDefined},
    });
}

TEST(SectionInputE2E, RefusedAnswersKeepTheLastDefinition) {
    run_rows({
        {"latitude beyond 90 typed: plan view, nothing written", "XSCT 99N\n", "95 100 41 90\n",
         kAbsent, kAbsent, 1},
        {"identical ends", "XSCT 40 100 40 100\n", "", kAbsent, kAbsent, 1},
        {"unknown stations", "XSTN ZZZZ YYYY\n", "", kAbsent, kAbsent, 1},
        {"9999 typed for the stations cancels", "XSTN\n", "9999\n",
         "   99.9899979       99.9899979       0.00000000       0.00000000    \n"
         "           1          19 '    '\n"
         " '    ' '    '\n",
         kAbsent},
        {"a bad answer after a refusal by the grid cancels", "XSCT 10 10 11 11\n", "95 0 0 0\n",
         "   99.9899979       99.9899979       0.00000000       0.00000000    \n"
         "           1          19 '    '\n"
         " '    ' '    '\n",
         kAbsent, 1},
        {"a later bad cross section keeps the good one", "XSCT 40 100 41 90\nXSCT 40 100 40 100\n",
         "", kXsDefined, kAbsent, 1},
        {"empty answer for the point: plan view, nothing written", "TSCT\n", "\n", kAbsent,
         kAbsent, 1},
        {"empty answer for the ends: plan view, nothing written", "XSCT\n", "\n", kAbsent,
         kAbsent, 1},
        {"an answer without four values: plan view, nothing written", "XSCT\n", "99N\n",
         kAbsent, kAbsent, 1},
        {"a later point beyond 90 keeps the good one", "TSCT 40N 100W\nTSCT 91N 100W\n", "",
         kAbsent, kTsDefined, 1},
        {"junk after a refusal by the grid cancels", "TSCT 10N 10E\n", "junk\n", kAbsent,
         kTsCancelled, 1},
        {"TIMH at an unknown station: plan view", "TIMH ZZZZ\n", "", kAbsent, kAbsent, 1},
        {"TIME and CROS before any definition", "TIME\nCROS\n", "", kAbsent, kAbsent, 1},
    });
}

// A damaged station table: every lookup fails with message 278, the set-ups
// fall back to the plan view (or to the typed "9999").
TEST(SectionInputE2E, DamagedStationTable) {
    std::string junk(3000, '\0');
    for (std::size_t i = 0; i < junk.size(); ++i) junk[i] = char((i * 37) & 0xff);
    run_rows(
        {
            {"cross section by stations", "XSTN DEN OAX\n", "", kAbsent, kAbsent, 1},
            {"time section by station, then 9999", "TSTN DEN\n", "9999\n", kAbsent,
             kTsCancelled},
        },
        {{"DATA/STNID.DAT", junk}});
}

// Overlay files with empty, over-long, binary and 16-plus-word lines: every
// line is one statement (cut to 16 words), the bad ones fail on their own,
// and the good ones still draw; the backgrounds are saved.
TEST(SectionInputE2E, DamagedOverlayFiles) {
    std::string bad = "\n\n   \n" + [] {
        std::string s;
        for (int i = 0; i < 400; ++i) s += "HGHT ";
        return s;
    }() + "\n";
    for (int i = 1; i < 256; ++i)
        if (i != '\n') bad += char(i);
    bad += "\n";
    for (int i = 0; i < 20; ++i) bad += "NLBL ";
    bad += "\nNCLB NLBL PRES CLRY&\nXLBL SCL0 NLBL CLRF LAST\n" + std::string(5000, '\xff');
    for (const char* file : {"USER/CROSSSECTION.DAT", "USER/TIMESECTION.DAT"}) {
        SCOPED_TRACE(file);
        Home home;
        ASSERT_TRUE(make_section_file(home));
        home.write(file, bad);
        const RunResult run = run_macro(home, "TS.GRD", "IN",
                                        "LOOP\nXSCT 40 100 41 90\nTSCT 40N 100W\nPLAN\nENDL\n");
        // The bad lines could not do what they asked: the batch run fails.
        ASSERT_EQ(run.exit_code, 1) << run.stderr_text;
        EXPECT_NE(run.stderr_text.find("STATEMENTS REFUSED: "), std::string::npos) << run.stderr_text;
        EXPECT_EQ(home.read("XSCT.INF"), kXsDefined);
        EXPECT_EQ(home.read("TSCT.INF"), kTsDefined);
        EXPECT_GT(home.read("CROS.BMP").size(), 54u);
        EXPECT_GT(home.read("TIME.BMP").size(), 54u);
        // The good statement after the bad lines was evaluated in both passes.
        const std::vector<std::string> log = home.lines("M.OUT");
        int good = 0;
        for (const std::string& l : log) good += l.rfind(" NCLB NLBL PRES CLRY&", 0) == 0;
        EXPECT_GE(good, 2);
        // After the file is read to its end no word is left to evaluate: no
        // section pass runs on an empty statement.
        for (const std::string& l : log) {
            if (l.rfind(" DOIT: IEND 1 =", 0) == 0) {
                EXPECT_GT(std::atoi(l.c_str() + 15), 0) << l;
            }
        }
    }
}

// A cross section on the synthetic file with a user level list: defined
// from the words, its background drawn and saved, and a field drawn over it
// level by level from the bottom up.
TEST(SectionInputE2E, SyntheticCrossSectionOverItsBackground) {
    Home home;
    ASSERT_TRUE(make_section_file(home));
    home.write("USER/XSL5.LVL", " 51000 850 700 500 300\n");
    const RunResult run = run_macro(home, "TS.GRD", "IN",
                                    "LOOP\nXLVL XSL5\nXSCT 40N 100W 41N 90W\nHGHT C060\nSAVS XSEC\n"
                                    "PLAN\nENDL\n");
    ASSERT_EQ(run.exit_code, 0) << run.stderr_text;
    EXPECT_EQ(home.read("XSCT.INF"),
              "   40.0000000       100.000000       41.0000000       90.0000000    \n"
              "          10           5 'XSL5'\n"
              " '    ' '    '\n"
              " '1000' ' 850' ' 700' ' 500' ' 300'\n");
    const std::vector<std::string> log = home.lines("M.OUT");
    const int stmt = find_prefix(log, " HGHT C060");
    ASSERT_GT(stmt, 0);
    int at = stmt;
    for (const char* level : {" HGHT/1000/", " HGHT/ 850/", " HGHT/ 700/", " HGHT/ 500/", " HGHT/ 300/"}) {
        SCOPED_TRACE(level);
        at = find_prefix(log, level, at + 1);
        EXPECT_GT(at, stmt);
    }
    const std::string bg = home.read("CROS.BMP"), drawn = home.read("PRTFIL/XSEC.BMP");
    ASSERT_GT(bg.size(), 54u);
    ASSERT_EQ(drawn.size(), bg.size());
    int changed = 0;
    for (std::size_t i = 54; i < bg.size(); ++i) changed += bg[i] != drawn[i];
    EXPECT_GT(changed, 300);
}

// A file on another grid while a section is shown is refused and the
// section stays; after the way back to the plan view the file opens, and
// "CROS" and "TIME" on the new grid end cleanly.
TEST(SectionInputE2E, FileOnAnotherGridWhileASectionIsShown) {
    Home home;
    ASSERT_TRUE(make_section_file(home));
    ASSERT_TRUE(make_grid_file(home, "GRIDDATA/LL.GRD",
                               {"--proj", "latlon", "--nx", "40", "--ny", "30"}));
    const RunResult run = run_program(
        home, {},
        "TS.GRD\nXSCT 40 100 41 90\nOPEN LL.GRD\nTS.GRD\nDUMP HGHT 500\nPLAN\nOPEN LL.GRD\n"
        "CROS\nTIME\nPLAN\nX\n",
        60);
    ASSERT_EQ(run.exit_code, 0) << run.stderr_text;
    const std::vector<std::string> log = home.lines("M.OUT");
    const int stays = find_line(log, " STAYING WITH THE ACTIVE FILE: TS.GRD");
    ASSERT_GT(stays, 0);
    // The statement after the refusal is still drawn in the section.
    EXPECT_GT(find_prefix(log, " DOIT: IEND 1 =", stays), stays);
    EXPECT_EQ(home.read("XSCT.INF"), kXsDefined);
}

// Refused section definitions in a batch run: the reason in the run log,
// the statements meant for the section not drawn as plan views until the
// plan view is asked for again, the run taken to its normal end, and the
// exit status of a failed run. End of input at a prompt is a failed answer
// with its read-error line.
TEST(SectionInputE2E, RefusalsOfABatchRun) {
    struct Case {
        const char* statement;
        const char* log_line;  // a run-log line that begins so
        const char* refusal;   // the refusal's line
        const char* stations = nullptr;  // "DATA/STNID.DAT" instead of the shipped one
    };
    const Case cases[] = {
        {"XSCT 99N 999W 26N 97W", nullptr,
         " STATEMENT REFUSED: XSCT 99N 999W 26N 97W - BAD POSITION - LATITUDE, LONGITUDE OR IDENTICAL POINTS"
         " - LATITUDE 99.00 IS NOT A POSITION"},
        {"XSCT 40N 100W 40N 100W", nullptr,
         " STATEMENT REFUSED: XSCT 40N 100W 40N 100W - BAD POSITION - LATITUDE, LONGITUDE OR IDENTICAL POINTS"},
        {"XSTN ZZZ DEN", nullptr,
         " STATEMENT REFUSED: XSTN  ZZZ  DEN - STATION NOT FOUND IN DATA\\STNID.DAT: ZZZ"},
        {"XSTN ZZZ YYY", nullptr,
         " STATEMENT REFUSED: XSTN  ZZZ  YYY - STATION NOT FOUND IN DATA\\STNID.DAT: ZZZ"},
        {"XSTN DEN DEN", nullptr,
         " STATEMENT REFUSED: XSTN  DEN  DEN - BAD POSITION - LATITUDE, LONGITUDE OR IDENTICAL POINTS"},
        {"TSCT 95S 28E", nullptr,
         " STATEMENT REFUSED: TSCT 95S 28E - BAD POSITION - LATITUDE, LONGITUDE OR IDENTICAL POINTS"
         " - LATITUDE -95.00 IS NOT A POSITION"},
        // An empty table is one that cannot be read, not one without the station.
        {"XSTN DEN OAX", nullptr,
         " STATEMENT REFUSED: XSTN  DEN  OAX - CANNOT READ THE STATION TABLE DATA\\STNID.DAT: DEN", ""},
        {"XSCT", " XSCT 31 KEYBD READ ERROR  ISTAT=",
         " STATEMENT REFUSED: XSCT - NO ANSWER AT THE PROMPT - KEYBOARD INPUT ENDED"},
        {"XSTN", " XSTN 31 KEYBD READ ERROR  ISTAT=",
         " STATEMENT REFUSED: XSTN - NO ANSWER AT THE PROMPT - KEYBOARD INPUT ENDED"},
        {"TSCT", " TSCT 41 KEYBD READ ERROR  ISTAT=",
         " STATEMENT REFUSED: TSCT - NO ANSWER AT THE PROMPT - KEYBOARD INPUT ENDED"},
        {"TSTN", " TSTN 41 KEYBD READ ERROR  ISTAT=",
         " STATEMENT REFUSED: TSTN - NO ANSWER AT THE PROMPT - KEYBOARD INPUT ENDED"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.statement);
        Home home;
        ASSERT_TRUE(make_section_file(home));
        if (c.stations) home.write("DATA/STNID.DAT", c.stations);
        const RunResult run = run_macro(
            home, "TS.GRD", "IN",
            std::string("LOOP\n") + c.statement + "\nHGHT 500 C060\nSAVS XSEC\nPLAN\nTEMP 500\nENDL\n", "", 30);
        EXPECT_EQ(run.exit_code, 1) << run.stderr_text;
        const std::vector<std::string> log = home.lines("M.OUT");
        if (c.log_line) {
            EXPECT_GT(find_prefix(log, c.log_line), 0);
        }
        const int refused = find_line(log, c.refusal);
        ASSERT_GT(refused, 0) << home.read("M.OUT");
        // The lookup stops at the first missing station: it is reported once.
        int not_found = 0;
        for (const std::string& l : log) not_found += l.find("NOT FOUND IN DATA") != std::string::npos;
        EXPECT_LE(not_found, 1);
        EXPECT_GT(find_line(log, " STATEMENT NOT EVALUATED - NO SECTION (REFUSED ABOVE): HGHT  500 C060"),
                  refused);
        EXPECT_GT(find_line(log, " STATEMENT NOT EVALUATED - NO SECTION (REFUSED ABOVE): SAVS XSEC"),
                  refused);
        EXPECT_FALSE(fs::exists(home / "PRTFIL/XSEC.BMP"));
        // After "PLAN" the plan view is drawn again, and the run ends normally.
        EXPECT_GT(find_prefix(log, " TEMP/ 500/"), refused);
        EXPECT_GT(find_line(log, "ZELVAROX32 ENDING - GOODBYE"), refused);
        EXPECT_NE(run.stderr_text.find("STATEMENTS REFUSED: 1"), std::string::npos) << run.stderr_text;
    }
}

// Words after the positions ("&" then settings), a time section with one
// level, the way back to a time section of a user hour list after the plan
// view, and a height section after the plan view over its own background.
TEST(SectionInputE2E, SettingsAfterThePositionsAndTheWaysBack) {
    run_rows({
        {"all levels after the cross-section ends", "XSCT 40 100 41 90 & ALVL\n", "",
         "   40.0000000       100.000000       41.0000000       90.0000000    \n"
         "           2           5 '    '\n"
         " '    ' '    '\n"
         " '1000' ' 850' ' 700' ' 500' ' 300'\n",
         kAbsent},
        {"all hours after the point", "TSCT 40N 100W & ATIM\n", "", kAbsent,
         "   40.0000000       100.000000    \n"
         "           1           2          19 '    ' '    '\n"
         " '    '\n" + kPresetLevels +
         "           5          24          18          12           6           0\n"},
        {"a time section of one level is refused", "XLVL ONE\nTSCT 40N 100W\n", "", kAbsent,
         kAbsent, 1},
    },
            {{"USER/ONE.LVL", " 1 SFC\n"}});

    Home home;
    ASSERT_TRUE(make_section_file(home));
    home.write("USER/TSH5.HRS", " 5  24  18  12   6   0" + std::string(56, ' ') + " 6\n");
    const RunResult run = run_macro(home, "TS.GRD", "IN",
                                    "LOOP\nTHRS TSH5\nTSCT 40N 100W\nPLAN\nHGHT 500\nTIME\n"
                                    "DUMP HGHT\nPLAN\nXSCT 40 100 41 90\nPLAN\nCRSH\nPLAN\nENDL\n",
                                    "", 60);
    ASSERT_EQ(run.exit_code, 0) << run.stderr_text;
    const std::vector<std::string> log = home.lines("M.OUT");
    EXPECT_EQ(find_prefix(log, " STATEMENT REFUSED"), -1);
    // "TIME" took the five hours of the list again: the dump of the section
    // has a column for each, then the hours.
    const std::vector<Dump> d = parse_dumps(home.lines("GRIDS.OUT"));
    ASSERT_EQ(d.size(), 2u);
    EXPECT_EQ(d[0].nx, 5);
    EXPECT_EQ(d[1].values, (std::vector<double>{24, 18, 12, 6, 0}));
    // "CRSH" drew its background (the overlay sets, twice) over height
    // levels, whose values 2 .. 24 km "PRES" contours.
    const int crsh = find_prefix(log, " CRSH");
    ASSERT_GT(crsh, 0);
    int sets = 0;
    for (std::size_t i = std::size_t(crsh); i < log.size(); ++i)
        sets += log[i].rfind(" NCLB NLBL PRES CLRY&", 0) == 0;
    EXPECT_EQ(sets, 2);
    double mn = 0, mx = 0;
    std::vector<std::string> after(log.begin() + crsh, log.end());
    ASSERT_TRUE(contour_range(after, "NCLB NLBL PRES CLRY&", mn, mx));
    EXPECT_NEAR(mn, 2.0, 1e-4);
    EXPECT_NEAR(mx, 24.0, 1e-4);
}

}  // namespace
}  // namespace zlv::e2e
