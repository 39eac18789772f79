// The settings words (FLGSET): statements evaluated the way the interpreter
// offers their words (from the last to the first, skipping the operands a
// word used), with the field request each field word would be fetched
// for; the level and hour lists; the display-mode letters.
#include "control/settings_words.h"

#include <gtest/gtest.h>

#include <cmath>
#include <sstream>
#include <string>
#include <vector>

#include "common/blocks.h"
#include "common/blocks_grid.h"
#include "common/blocks_plot.h"
#include "control/display_mode.h"
#include "control/run_state.h"
#include "fields/display_state.h"
#include "platform/keyboard.h"
#include "platform/units.h"
#include "platform/window_internal.h"
#include "support/plot_lists.h"
#include "support/runlog.h"
#include "tests/support/console_fixture.h"

namespace zlv {
namespace {

using test::TempHome;
namespace fs = std::filesystem;

// ---- console text capture (row-0 messages and prompts) ---------------------
using test::console_text;

// The field request at the moment a field word is reached.
struct Fetch {
    std::string code;
    std::string clvl;
    int16_t ifhr;
    int16_t lvlop, timop;
    std::string clvl1, clvl2;
    int16_t ifhr1, ifhr2;
};

struct Outcome {
    int32_t status = 0;            // status of the last FLGSET call
    std::vector<Fetch> fetches;    // field words in evaluation order
};

class SettingsWords : public test::ConsoleTest {
protected:
    void SetUp() override {
        test::ConsoleTest::SetUp();
        reset_flgset_state();
        reset_display_letters();
        fs::create_directories(home.dir() / "GRIB");
        home.write_messages({{16, "ERROR SPLITTING A TEXT INTO WORDS:"},
                             {61, "A PAGE NAME IS NEEDED AFTER"},
                             {98, "READ ERROR:"},
                             {117, "MUST BE THE FIRST WORD OF THE STATEMENT:"},
                             {118, "TYPE A NAME OF UP TO 4 CHARACTERS"},
                             {126, "NOT NEEDED WITH THE CURRENT PAGE OPTION:"},
                             {225, "NOT ALLOWED WHILE A SECTION IS DEFINED:"},
                             {230, "M, X, T"},
                             {239, "DISPLAY MODE / THINNING:"},
                             {241, "NOT A VALID VALUE:"},
                             {245, "UNEXPECTED END OF FILE:"},
                             {255, "DISPLAY AREA SET"},
                             {314, "NO LEVEL NAMES IN GRIB\\GRIBLEVL.DAT"},
                             {315, "CANNOT READ GRIB\\GRIBLEVL.DAT - STATUS"},
                             {324, "NOT A VALID THINNING:"}});
        home.write_file("GRIB/GRIBLEVL.DAT",
                        "  1 1000 1000 HPA\n 22  SFC SURFACE\n 26  TRP TROPOPAUSE\n");
        ASSERT_EQ(io::open_text(kUnitRunLog, "M.OUT", io::Status::Replace), io::kOk);
        test::capture_console();
        FLDSPEC.CLVL = " 850";
        FLDSPEC.IFHR = 12;
        PRTSET.POPTL = {Text<1>("N"), Text<1>("P"), Text<1>("W"), Text<1>("A"), Text<1>("Q")};
        PRTSET.POPTC = "N";
    }
    void TearDown() override { plat::detail::set_text_echo({}); }

    static std::vector<Word> words_of(std::string_view line) {
        std::vector<Word> w;
        std::istringstream in{std::string(line)};
        std::string t;
        while (in >> t) w.push_back(right_justified(t));
        return w;
    }

    // One call for word I of LINE with NSTK grids on the stack.
    int32_t call(std::string_view line, int32_t i, int32_t nstk = 0, int32_t* nskip = nullptr) {
        auto w = words_of(line);
        std::vector<Delim> d(w.size(), Delim::blanks());
        int32_t ns = -1, st = -1;
        FLGSET(g_, 5, 4, nstk, w, d, i, ns, st);
        if (nskip) *nskip = ns;
        return st;
    }

    // The statement evaluated from its last word to its first, as the
    // interpreter offers the words: a word FLGSET does not take stands for
    // a field fetched for the request in force and pushed on the stack.
    Outcome evaluate(std::string_view line) {
        auto w = words_of(line);
        std::vector<Delim> d(w.size(), Delim::blanks());
        Outcome out;
        int32_t nstk = 0, pending = 0;
        for (int32_t i = int32_t(w.size()); i >= 1; --i) {
            if (pending > 0) {
                --pending;
                continue;
            }
            int32_t ns = 0, st = 0;
            FLGSET(g_, 5, 4, nstk, w, d, i, ns, st);
            out.status = st;
            if (st == 900 || st == 999) return out;
            if (st == 1000) {
                pending = ns;
                if (nstk == 0 && i - ns <= 1) return out;
                continue;
            }
            const auto& f = FLDSPEC;
            out.fetches.push_back({w[std::size_t(i - 1)].str(), f.CLVL.str(), f.IFHR, f.LVLOP,
                                   f.TIMOP, f.CLVL1.str(), f.CLVL2.str(), f.IFHR1, f.IFHR2});
            ++nstk;
        }
        return out;
    }

    std::string runlog_text() {
        io::flush(kUnitRunLog);
        return home.read_file("M.OUT");
    }

    std::vector<float> g_ = std::vector<float>(200, 0.0f);
};

// ---- contour interval and value limits -------------------------------------

TEST_F(SettingsWords, ContourAndLimitWordsSetTheirValue) {
    struct Row {
        const char* word;
        char target;       // 'C' CINTU, 'G' VMN, 'L' VMX
        float value;
    };
    const Row rows[] = {
        {"C060", 'C', 60.0f},   {"CI.5", 'C', 0.5f},     {"CI+2", 'C', 100.0f},
        {"CIN5", 'C', 5.0f},    {"C-25", 'C', -25.0f},   {"C2+3", 'C', 2000.0f},
        {"C5-2", 'C', 0.05f},   {"CI-1", 'C', 0.1f},     {"G500", 'G', 500.0f},
        {"G-10", 'G', -10.0f},  {"GT25", 'G', 25.0f},    {"L500", 'L', 500.0f},
        {"LT.5", 'L', 0.5f},    {"L123", 'L', 123.0f},
        // Malformed operands reset the value they aim at.
        {"C0X0", 'C', 0.0f},    {"C12A", 'C', 0.0f},     {"CI+X", 'C', 0.0f},
        {"G5A5", 'G', -9.0e31f}, {"L12X", 'L', 9.0e31f}, {"CINX", 'C', 0.0f},
        {"LTXX", 'L', 9.0e31f}, {"GTXX", 'G', -9.0e31f},
    };
    for (const auto& r : rows) {
        PLTSTAT.CINTU = 7.0f;
        DRWLIM.VMN = 7.0f;
        DRWLIM.VMX = 7.0f;
        EXPECT_EQ(call(r.word, 1, 1), 1000) << r.word;
        const float got = r.target == 'C' ? PLTSTAT.CINTU : r.target == 'G' ? DRWLIM.VMN : DRWLIM.VMX;
        EXPECT_FLOAT_EQ(got, r.value) << r.word;
        EXPECT_EQ(FLDSPEC.CLVL, " 850") << r.word << " must not be a level";
    }
}

TEST_F(SettingsWords, WordsThatAreNoSettingsAreLeftForTheInterpreter) {
    // A word that does not parse as any settings word, a parameter code
    // that looks like an interval word, a level step, a bad hour word.
    for (const char* w : {"XQZW", "CINH", "CAPE", "C.5", "LV+2", "F2X4", "ABKM", "HGHT"}) {
        RUNSET.CLVLP = "????";
        EXPECT_EQ(call(w, 1, 1), 0) << w;
        EXPECT_EQ(RUNSET.CLVLP, "????") << w << ": nothing is staged for status 0";
    }
    EXPECT_EQ(FLDSPEC.CLVL, " 850");
    EXPECT_EQ(FLDSPEC.IFHR, 12);
}

// ---- levels, layers, hours and their operators -----------------------------

TEST_F(SettingsWords, StatementsReachTheRequestBeforeTheirFieldWords) {
    struct Row {
        const char* line;
        int32_t status;       // 999: the statement ends; 0: a field word is reached
        const char* clvl;     // request at the (first) fetch, or after the statement
        int16_t ifhr;
        int16_t lvlop, timop;
    };
    const Row rows[] = {
        {"C060 HGHT 500 F24", 0, " 500", 24, 0, 0},
        {"HGHT 0000", 0, " SFC", 12, 0, 0},
        {"HGHT TRP", 0, " TRP", 12, 0, 0},        // a name of GRIBLEVL.DAT
        {"HGHT I300 ANAL", 0, "I300", -1, 0, 0},
        {"HGHT  10M GES6", 0, " 10M", -6, 0, 0},
        {"HGHT SFHR 36", 0, " 850", 36, 0, 0},
        {"HGHT SLVL 700", 0, " 700", 12, 0, 0},
        {"L500 HGHT", 0, " 850", 12, 0, 0},      // a limit, never a level
        {"HGHT 500 F24 LAVE", 0, " 500", 24, 3, 0},
        {"TEMP TDIF F06", 0, " 850", 6, 0, 4},   // an hour word clears TIMOP
        {"TEMP F06 TDIF", 0, " 850", 6, 0, 0},
        {"SLVL 700", 999, " 700", 12, 0, 0},
        {"SFHR F48", 999, " 850", 48, 0, 0},
        {"SFHR 48", 999, " 850", 48, 0, 0},
    };
    for (const auto& r : rows) {
        FLDSPEC.CLVL = " 850";
        FLDSPEC.IFHR = 12;
        FLDSPEC.LVLOP = 0;
        FLDSPEC.TIMOP = 0;
        const Outcome o = evaluate(r.line);
        if (r.status == 0) {
            ASSERT_FALSE(o.fetches.empty()) << r.line;
            const Fetch& f = o.fetches.front();
            EXPECT_EQ(f.clvl, r.clvl) << r.line;
            EXPECT_EQ(f.ifhr, r.ifhr) << r.line;
            EXPECT_EQ(f.lvlop, r.lvlop) << r.line;
            EXPECT_EQ(f.timop, r.timop) << r.line;
        } else {
            EXPECT_EQ(o.status, r.status) << r.line;
            EXPECT_TRUE(o.fetches.empty()) << r.line;
            EXPECT_EQ(FLDSPEC.CLVL, r.clvl) << r.line;
            EXPECT_EQ(FLDSPEC.IFHR, r.ifhr) << r.line;
        }
    }
    EXPECT_FLOAT_EQ(PLTSTAT.CINTU, 60.0f);
}

TEST_F(SettingsWords, LayersAndHourPairsTakeTwoOperands) {
    Outcome o = evaluate("HGHT LAYR 1000 500 LDIF");
    ASSERT_EQ(o.fetches.size(), 1u) << "the operands are skipped, not fetched";
    EXPECT_EQ(o.fetches[0].clvl1, "1000");
    EXPECT_EQ(o.fetches[0].clvl2, " 500");
    EXPECT_EQ(o.fetches[0].lvlop, 4);

    o = evaluate("TEMP FHRS F12 24 TAVE");
    ASSERT_EQ(o.fetches.size(), 1u);
    EXPECT_EQ(o.fetches[0].ifhr1, 12);
    EXPECT_EQ(o.fetches[0].ifhr2, 24);
    EXPECT_EQ(o.fetches[0].timop, 3);

    // As the first words of a statement they end it.
    EXPECT_EQ(evaluate("SLYR 0000 700").status, 999);
    EXPECT_EQ(FLDSPEC.CLVL1, " SFC");
    EXPECT_EQ(FLDSPEC.CLVL2, " 700");
    EXPECT_EQ(evaluate("SFHS 6 18").status, 999);
    EXPECT_EQ(FLDSPEC.IFHR1, 6);
    EXPECT_EQ(FLDSPEC.IFHR2, 18);

    int32_t nskip = -1;
    EXPECT_EQ(call("HGHT SLYR 850 500", 4, 0, &nskip), 1000);
    EXPECT_EQ(nskip, 2);
}

TEST_F(SettingsWords, BareNumberIsNoHour) {
    // "24" reads as a number, not an hour word: the hour stays.
    evaluate("HGHT 24");
    EXPECT_EQ(FLDSPEC.IFHR, 12);
    evaluate("HGHT F24");
    EXPECT_EQ(FLDSPEC.IFHR, 24);
    EXPECT_EQ(RUNSET.IFHR0, 24);
}

TEST_F(SettingsWords, KeptLevelAndLayerAreRestored) {
    evaluate("SVLV 850");
    evaluate("HGHT 500");
    EXPECT_EQ(FLDSPEC.CLVL, " 500");
    evaluate("RSLV");
    EXPECT_EQ(FLDSPEC.CLVL, " 850");

    FLDSPEC.CLVL1 = "1000";
    FLDSPEC.CLVL2 = " 500";
    evaluate("SVLY");
    evaluate("SLYR 850 700");
    evaluate("RSLY");
    EXPECT_EQ(FLDSPEC.CLVL1, "1000");
    EXPECT_EQ(FLDSPEC.CLVL2, " 500");
}

TEST_F(SettingsWords, RestoreWithNothingKeptLeavesTheLevel) {
    evaluate("RSLV");
    EXPECT_EQ(FLDSPEC.CLVL, " 850");
}

TEST_F(SettingsWords, SectionsKeepTheirLevelAndHourButStageThePicture) {
    SECTN.NLEV = 5;
    evaluate("HGHT 500 F24");
    EXPECT_EQ(FLDSPEC.CLVL, " 850") << "a cross section steps its own levels";
    EXPECT_EQ(FLDSPEC.IFHR, 24);
    EXPECT_EQ(RUNSET.CLVLP, " 500");
    SECTN.NTIMES = 3;
    evaluate("HGHT F36");
    EXPECT_EQ(FLDSPEC.IFHR, 24) << "a time section steps its own hours";
    EXPECT_EQ(RUNSET.IFHRP, 36);
}

TEST_F(SettingsWords, FailedWordLeavesTheRequest) {
    // "SAVE" later in a statement fails (message 117); nothing is staged.
    EXPECT_EQ(evaluate("HGHT SAVE 500").status, 900);
    EXPECT_EQ(FLDSPEC.CLVL, " 500") << "the level word ran before the failing word";
    FLDSPEC.CLVL = " 850";
    EXPECT_EQ(call("HGHT 500 SAVE", 3, 0), 900);
    EXPECT_EQ(FLDSPEC.CLVL, " 850");
    EXPECT_NE(console_text().find("MUST BE THE FIRST WORD OF THE STATEMENT:  SAVE"),
              std::string::npos);
}

// ---- word-packed values ------------------------------------------------------

TEST_F(SettingsWords, LabelFormatWordsCombine) {
    struct Row {
        std::vector<const char*> words;   // applied in this order
        int32_t lfmt;
    };
    const std::vector<Row> rows = {
        {{"2DGT"}, 2},
        {{"2DGT", "3DGT"}, 2},          // digits only while no format is set
        {{"SC+2"}, -200},
        {{"SC-2"}, 200},
        {{"DM-3"}, -300},
        {{"DM+1"}, 100},
        {{"SC00"}, -9900},
        {{"2DGT", "SC+1"}, -100},        // a digit count is dropped first
        {{"SC+2", "MOD5"}, -250},
        {{"MOD3"}, 30},
        {{"DM+4", "MOD2", "SCL1"}, -120},
    };
    for (const auto& r : rows) {
        PLTSTAT.LFMT = 0;
        std::string all;
        for (const char* w : r.words) {
            EXPECT_EQ(call(w, 1, 1), 1000) << w;
            all += std::string(w) + " ";
        }
        EXPECT_EQ(PLTSTAT.LFMT, r.lfmt) << all;
    }
}

TEST_F(SettingsWords, ShearStylesParcelsAndSwitches) {
    EXPECT_EQ(call("03KM", 1, 1), 1000);
    EXPECT_EQ(DIAGSET.ISHRBT, 0);
    EXPECT_EQ(DIAGSET.ISHRTP, 3000);
    EXPECT_EQ(DIAGSET.ISHEARFLG, 1);
    call("10KM", 1, 1);
    EXPECT_EQ(DIAGSET.ISHRBT, 1000);
    EXPECT_EQ(DIAGSET.ISHRTP, 500);

    call("BARB", 1, 1);
    EXPECT_EQ(PLTSTAT.IVSTYL, 1);
    call("LDSH", 1, 1);
    EXPECT_EQ(CLRSTY.LSTYLE, 4);
    call("PPLS", 1, 1);
    EXPECT_EQ(CLRSTY.ISGN, 1);
    call("MLSI", 1, 1);
    EXPECT_EQ(DIAGSET.IPARCL, 2);
    call("STOF", 1, 1);
    EXPECT_EQ(VERTAG.ISTATL, 0);

    // "ALVL" and "ATIM" last for their own call only.
    call("ALVL", 1, 1);
    EXPECT_TRUE(SECTN.ALLLVL);
    call("HGHT", 1, 1);
    EXPECT_FALSE(SECTN.ALLLVL);

    call("TEMP CNSM 2.6", 3, 1);
    EXPECT_EQ(PLTSTAT.NSMTH, 3);
    call("CNSM -4", 2, 1);
    EXPECT_EQ(PLTSTAT.NSMTH, 1);
}

TEST_F(SettingsWords, CountAndIncrementOperands) {
    EXPECT_EQ(call("CNUM 120", 2), 999);
    EXPECT_EQ(PLTSTAT.NCMAX, 120);
    EXPECT_EQ(call("CNUM ABC", 2), 999);
    EXPECT_EQ(PLTSTAT.NCMAX, 120);
    EXPECT_NE(console_text().find("NOT A VALID VALUE:   ABC"), std::string::npos);

    EXPECT_EQ(call("TINC 6", 2), 999);
    EXPECT_EQ(RUNSET.TINC, 6);
    SECTN.NLEV = 4;
    EXPECT_EQ(call("TINC 3", 2), 999);
    EXPECT_EQ(RUNSET.TINC, 6);
    EXPECT_NE(console_text().find("NOT ALLOWED WHILE A SECTION IS DEFINED:  TINC"),
              std::string::npos);
}

TEST_F(SettingsWords, ThinningWords) {
    // A 60 x 60 grid, small enough for every stride under the point cap:
    // SUBSET takes the factor the word set (and clears it) and thins the read
    // window with the stride it gives, the largest power of two not above it
    // (64 from 256 on).
    auto& geo = GRDGEO;
    geo.NXF = geo.NYF = 60;
    geo.IGRWIN = {1, 60, 1, 60};
    struct Row {
        const char* word;
        int32_t stride;
    };
    for (const Row& r : {Row{"THNA", 16}, Row{"THN3", 2}, Row{"THNC", 64}, Row{"THNK", 64},
                         Row{"THN1", 1}}) {
        PLTSTAT.ISKIP = 0;
        geo.ISTRID = 4;
        EXPECT_EQ(call(r.word, 1), 999) << r.word;
        EXPECT_EQ(PLTSTAT.ISKIP, 0) << r.word;  // one SUBSET call only
        EXPECT_EQ(geo.ISTRID, r.stride) << r.word;
    }
    EXPECT_NE(console_text().find("DISPLAY MODE / THINNING:  M/"), std::string::npos);

    // "0" changes nothing; characters without a factor are refused, also
    // letters whose power of two does not fit the 2-byte factor.
    for (const char* w : {"THN0", "THN-", "THNZ"}) {
        PLTSTAT.ISKIP = 5;
        EXPECT_EQ(call(w, 1), 999) << w;
        EXPECT_EQ(PLTSTAT.ISKIP, 5) << w;
    }
    EXPECT_NE(console_text().find("NOT A VALID THINNING:  THNZ"), std::string::npos);
}

// ---- the level-name table -----------------------------------------------------

TEST_F(SettingsWords, MissingLevelTableEndsTheFirstStatementOnly) {
    fs::remove(home.dir() / "GRIB/GRIBLEVL.DAT");
    EXPECT_EQ(call("HGHT 500", 2), 999);
    EXPECT_NE(console_text().find("CANNOT READ GRIB\\GRIBLEVL.DAT - STATUS    29"),
              std::string::npos)
        << console_text();
    EXPECT_EQ(FLDSPEC.CLVL, " 850");
    // The table is not read again; the words work without its names.
    home.write_file("GRIB/GRIBLEVL.DAT", " 26  TRP TROPOPAUSE\n");
    EXPECT_EQ(call("HGHT 500", 2), 1000);
    EXPECT_EQ(FLDSPEC.CLVL, " 500");
    EXPECT_EQ(call("HGHT TRP", 2), 0);
}

TEST_F(SettingsWords, LevelTableWithoutNames) {
    home.write_file("GRIB/GRIBLEVL.DAT", "\n  1\n");
    EXPECT_EQ(call("HGHT 500", 2), 999);
    EXPECT_NE(console_text().find("NO LEVEL NAMES IN GRIB\\GRIBLEVL.DAT"), std::string::npos);
}

TEST_F(SettingsWords, BlankLineOfTheLevelTableIsNoName) {
    home.write_file("GRIB/GRIBLEVL.DAT", "\n 26  TRP\n");
    EXPECT_EQ(call("HGHT TRP", 2), 1000);
    EXPECT_EQ(FLDSPEC.CLVL, " TRP");
    // A blank word (beyond the statement's words) is no level.
    EXPECT_EQ(call("HGHT", 2, 1), 0);
    EXPECT_EQ(FLDSPEC.CLVL, " TRP");
}

// ---- user level and hour lists -------------------------------------------------

TEST_F(SettingsWords, UserListsAreRead) {
    home.write_file("USER/STND.LVL", " 3 850 700 500\n");
    std::string hours = " 3   0  12  24";
    hours.resize(78, ' ');
    home.write_file("USER/DAY2.HRS", hours + " 6\n");
    EXPECT_EQ(evaluate("XLVL STND").status, 999);
    EXPECT_EQ(RUNSET.NPLVL, 3);
    EXPECT_EQ(RUNSET.PLVL[2], " 500");
    EXPECT_EQ(RUNSET.ILVSRC, 10);
    EXPECT_EQ(SECTN.CLVLFN, "STND");
    EXPECT_NE(runlog_text().find(" XLVL RESET FILE=USER\\STND.LVL\n"), std::string::npos);

    EXPECT_EQ(evaluate("THRS DAY2").status, 999);
    EXPECT_EQ(RUNSET.NTIM, 3);
    EXPECT_EQ(RUNSET.TIM[2], 24);
    EXPECT_EQ(RUNSET.TINC, 6);
    EXPECT_EQ(RUNSET.ITMSRC, 10);
    EXPECT_EQ(SECTN.CHRSFN, "DAY2");

    EXPECT_EQ(evaluate("ULVL").status, 999);
    EXPECT_EQ(RUNSET.ILVSRC, 1);
}

TEST_F(SettingsWords, BadUserListsAreReportedAndChangeNothing) {
    struct Row {
        const char* line;
        const char* file;      // written before the word (empty: none)
        const char* content;
    };
    fs::create_directories(home.dir() / "USER/A");
    const Row rows[] = {
        {"XLVL NONE", "", ""},                               // missing
        {"XLVL BAD", "USER/BAD.LVL", "XX 850 700\n"},        // count not a number
        {"XLVL EMPT", "USER/EMPT.LVL", ""},                  // ends before its line
        {"THRS BAD", "USER/BAD.HRS", " 2  12  1X\n"},        // hour not a number
        {"XLVL A/BC", "USER/A/BC.LVL", " 1 500\n"},          // not a plain name
        {"XLVL ..\\U", "U.LVL", " 1 500\n"},                 // out of USER
        {"XLVL A..B", "USER/A..B.LVL", " 1 500\n"},          // ".." in a built name
        {"XLVL", "", ""},                                    // no name at all
    };
    RUNSET.NPLVL = 9;
    for (const auto& r : rows) {
        if (*r.file) home.write_file(r.file, r.content);
        RUNSET.ILVSRC = 1;
        RUNSET.ITMSRC = 1;
        RUNSET.NTIM = 7;
        console_text().clear();
        EXPECT_EQ(evaluate(r.line).status, 999) << r.line;
        EXPECT_EQ(RUNSET.ILVSRC, 1) << r.line;
        EXPECT_EQ(RUNSET.ITMSRC, 1) << r.line;
        EXPECT_EQ(RUNSET.NTIM, 7) << r.line;
        EXPECT_NE(console_text().find("FLGSET"), std::string::npos) << r.line << console_text();
    }
    EXPECT_EQ(RUNSET.NPLVL, 0) << "the level list is emptied before a read that fails";
}

// ---- keyboard prompts ----------------------------------------------------------

TEST_F(SettingsWords, PromptsReadTheOperandThatIsMissing) {
    plat::kbd_use_script("0000\r");
    EXPECT_EQ(evaluate("SLVL").status, 999);
    EXPECT_EQ(FLDSPEC.CLVL, " SFC");
    EXPECT_NE(console_text().find(" INPUT DESIRED LEVEL (4 CHARACTERS-RIGHT JUSTIFIED):"),
              std::string::npos);

    plat::kbd_use_script("1000  500\r");
    EXPECT_EQ(evaluate("SLYR").status, 999);
    EXPECT_EQ(FLDSPEC.CLVL1, "1000");
    EXPECT_EQ(FLDSPEC.CLVL2, " 500");

    plat::kbd_use_script("36\r");
    Outcome o = evaluate("HGHT FHOR");
    ASSERT_EQ(o.fetches.size(), 1u);
    EXPECT_EQ(o.fetches[0].ifhr, 36);

    plat::kbd_use_script("12 x\r");
    EXPECT_EQ(evaluate("FHRS").status, 1000);
    EXPECT_EQ(FLDSPEC.IFHR1, 0) << "an answer that is not two integers changes nothing";
    EXPECT_NE(console_text().find("NOT A VALID VALUE:  12 x"), std::string::npos);
}

// ---- pages -----------------------------------------------------------------------

TEST_F(SettingsWords, PageWords) {
    PRTSET.POPTC = "W";  // option 3: the name from the word
    int32_t nskip = -1;
    EXPECT_EQ(call("SAVE", 1), 900);
    EXPECT_NE(console_text().find("A PAGE NAME IS NEEDED AFTER  SAVE"), std::string::npos);
    EXPECT_EQ(call("SAVE PG1", 2), 999);
    EXPECT_EQ(call("SAVE PG1 HGHT", 2, 1, &nskip), 1000);
    EXPECT_EQ(nskip, 1);

    // Not needed under this option, but the page is stopped: a notice and
    // the statement ends as handled, not as failed.
    EXPECT_EQ(call("ENDS", 1), 999);
    EXPECT_NE(console_text().find("NOT NEEDED WITH THE CURRENT PAGE OPTION:  ENDS"),
              std::string::npos);
    EXPECT_FALSE(PAGEON.LPAGE);
    PRTSET.POPTC = "N";
    EXPECT_EQ(call("ENDS", 1), 1000);

    EXPECT_EQ(call("REST", 1), 900);
    EXPECT_EQ(call("REST PG1", 2), 999);
}

// ---- statement words: the display area ----------------------------------------------

TEST_F(SettingsWords, AreaWordEndsTheStatementAtItsFirstCall) {
    EXPECT_EQ(call("AREA 40 -100 20", 4), 999);
    EXPECT_FALSE(SECTN.AREACH);
    // Inside a statement the area word asks for the area (an empty answer
    // changes nothing), then fails and leaves the request.
    plat::kbd_use_script("\r");
    EXPECT_EQ(call("HGHT AREA 500", 2), 900);
    EXPECT_EQ(XSCOM.CDSPMD, "M");
    EXPECT_EQ(FLDSPEC.CLVL, " 850");
}

TEST_F(SettingsWords, WordsWaitingForUnbuiltRoutinesFailAndSaySo) {
    // While a routine is only a stand-in, its word fails and the run log
    // names the word; once built, the word is taken.
    for (const char* w : {"ERAS", "CLR5", "BKG3"}) {
        const int32_t st = call(w, 1, 1);
        if (st == 900) {
            EXPECT_NE(runlog_text().find(std::string(" SETTINGS WORD ") + w + " NOT DONE"),
                      std::string::npos)
                << w;
        } else {
            EXPECT_EQ(st, 1000) << w;
        }
    }
}

// ---- display mode and thinning letters -------------------------------------------

TEST_F(SettingsWords, DisplayModeAndThinningLetters) {
    struct Row {
        int16_t nlev, ntimes;
        int32_t stride;
        int16_t mode;
        char letter, thin;
    };
    const Row rows[] = {
        {1, 1, 1, 1, 'M', '1'}, {1, 1, 8, 1, 'M', '8'},   {5, 1, 16, 2, 'X', 'A'},
        {1, 4, 256, 3, 'T', 'E'}, {5, 4, 64, 3, 'T', 'C'},
        {1, 1, 512, 1, 'M', '?'},  // no letter: message 324, left as it was
    };
    for (const auto& r : rows) {
        SECTN.NLEV = r.nlev;
        SECTN.NTIMES = r.ntimes;
        GRDGEO.ISTRID = r.stride;
        int16_t mode = 0;
        char letter = '?', thin = '?';
        GETDSRS(mode, letter, thin);
        EXPECT_EQ(mode, r.mode) << r.stride;
        EXPECT_EQ(letter, r.letter) << r.stride;
        EXPECT_EQ(thin, r.thin) << r.stride;
    }
    EXPECT_NE(console_text().find("NOT A VALID THINNING:    512"), std::string::npos);
}

TEST_F(SettingsWords, DisplayLettersThatDoNotSplit) {
    home.write_messages({{16, "ERROR SPLITTING A TEXT INTO WORDS:"}, {230, "MXT"}});
    plat::kbd_use_script("\r \r \r \r \r \r \r \r ");  // the splitting error waits for keys
    int16_t mode = 0;
    char letter = '?', thin = '?';
    GETDSRS(mode, letter, thin);
    EXPECT_EQ(mode, 0);
    EXPECT_EQ(letter, '?');
    EXPECT_NE(console_text().find("ERROR SPLITTING A TEXT INTO WORDS:"), std::string::npos);
}

}  // namespace
}  // namespace zlv
