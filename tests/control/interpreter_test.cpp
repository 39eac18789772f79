// The statement interpreter DOIT: evaluation from the last word to the
// first, the dispatch order (early words, number operands, settings words,
// calculator, late words, fetch), the operator expansion, the failure
// path, the stack limits and what lasts between statements. Fields come
// from a stand-in for the field request that records the request in force
// and fills the slot with a value that tells code, hour and point apart.
#include "control/interpreter.h"

#include <gtest/gtest.h>

#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "common/blocks.h"
#include "common/blocks_grid.h"
#include "common/blocks_plot.h"
#include "common/constants.h"
#include "common/grid_stack.h"
#include "control/interpreter_internal.h"
#include "control/run_state.h"
#include "control/settings_words.h"
#include "diagnostics/thermo_functions.h"
#include "fields/display_state.h"
#include "platform/units.h"
#include "platform/window_internal.h"
#include "plot/grid_dump.h"
#include "support/runlog.h"
#include "tests/support/console_fixture.h"

namespace zlv {
namespace {

namespace fs = std::filesystem;

constexpr int32_t kNx = 3, kNy = 2, kN = kNx * kNy;

using test::console_text;

struct Fetch {
    std::string code;
    std::string clvl;
    int16_t hour;
    int16_t lvlop, timop;
    std::string clvl1, clvl2;
    int32_t ilbid4;  // the statement's word count while it is evaluated
};

// Base value of each code the stand-in knows; others are absent (301).
const std::map<std::string, float> kBase = {
    {"HGHT", 5000.0f}, {"TEMP", 100.0f}, {"UGRD", 10.0f}, {"VGRD", 20.0f}, {"PRES", 900.0f},
    {"THTA", 300.0f}, {"VVEL", -2.0f}};

// Value of point p (0-based) of code at hour h (a range the contouring
// draws, and whose minimum names the field in its run-log line).
float value_of(const std::string& code, int h, int p) {
    return kBase.at(code) + float(h) + float(p);
}

class Interpreter : public test::ConsoleTest {
protected:
    void SetUp() override {
        test::ConsoleTest::SetUp();
        reset_flgset_state();
        reset_grid_dump();
        fs::create_directories(home.dir() / "GRIB");
        home.write_messages({{205, "NO GRIDS TO DISPLAY"},
                             {206, "LST NOT ALLOWED IN A COMMAND FILE"},
                             {225, "NOT ALLOWED WHILE A SECTION IS DEFINED:"},
                             {241, "NOT A VALID VALUE:"}});
        home.write_file("GRIB/GRIBLEVL.DAT", "  1 1000 1000 HPA\n 22  SFC SURFACE\n");
        ASSERT_EQ(io::open_text(kUnitRunLog, "M.OUT", io::Status::Replace), io::kOk);
        test::capture_console();
        FLDSPEC.CLVL = " 850";
        FLDSPEC.IFHR = 12;
        FLDSPEC.IFHR1 = 12;
        FLDSPEC.IFHR2 = 24;
        g_.assign(std::size_t(kN) * 30, -1.0f);
        // A plan view set up on the whole grid: the plot stage draws.
        auto& ps = PLTSTAT;
        ps.NPLOT = 1;
        ps.IXWST = 1;
        ps.IXEST = kNx;
        ps.IYSTH = 1;
        ps.IYNTH = kNy;
        GRDFILE.IXS = GRDFILE.IYS = 1;
        PLTWIN = PltWin{0.5f, 0.5f, kNx + 0.5f, kNy + 0.5f, 0};
        set_fetch_stand_in([this](const Word& code, std::span<float> grid, int32_t) {
            const auto& fs = FLDSPEC;
            const int16_t hour = fs.TIMOP == 1 ? fs.IFHR1 : fs.TIMOP == 2 ? fs.IFHR2 : fs.IFHR;
            fetches_.push_back({code.trimmed(), fs.CLVL.str(), hour, fs.LVLOP, fs.TIMOP,
                                fs.CLVL1.str(), fs.CLVL2.str(), LBLIDS.ILBID4});
            if (!kBase.count(code.trimmed()) || grid.size() < std::size_t(kN)) return 301;
            for (int p = 0; p < kN; ++p) grid[std::size_t(p)] = value_of(code.trimmed(), hour, p);
            return 0;
        });
    }
    void TearDown() override {
        set_fetch_stand_in({});
        plat::detail::set_text_echo({});
    }

    // Runs LINE as one statement of a command-loop group (150 words); a
    // word followed directly by "&" gets that delimiter.
    int32_t run(std::string_view line, int32_t preset = 0, std::size_t capacity = kGroupWords) {
        std::vector<Word> w(capacity, Word::blanks());
        std::vector<Delim> d(capacity, Delim::blanks());
        std::istringstream in{std::string(line)};
        std::string t;
        int32_t n = 0;
        while (in >> t) {
            Delim dl = Delim::blanks();
            if (t.size() > 1 && t.back() == '&') {
                dl = "&";
                t.pop_back();
            }
            w[std::size_t(n)] = right_justified(t);
            d[std::size_t(n)] = dl;
            ++n;
        }
        std::vector<Word> lw(w.begin(), w.begin() + std::min<std::size_t>(16, capacity));
        std::vector<Delim> ld(d.begin(), d.begin() + std::min<std::size_t>(16, capacity));
        fetches_.clear();
        int32_t nx = kNx, ny = kNy, ierr = preset;
        DOIT(w, d, n, lw, ld, g_, nx, ny, ierr);
        last_words_ = w;
        return ierr;
    }
    float at(int slot, int p) const { return g_[std::size_t((slot - 1) * kN + p)]; }
    std::vector<std::string> codes() const {
        std::vector<std::string> c;
        for (const auto& f : fetches_) c.push_back(f.code);
        return c;
    }
    std::string runlog_text() {
        io::flush(kUnitRunLog);
        return home.read_file("M.OUT");
    }

    std::vector<float> g_;
    std::vector<Fetch> fetches_;
    std::vector<Word> last_words_;
};

// ---- evaluation order and dispatch ---------------------------------------------

TEST_F(Interpreter, StatementsEvaluateFromTheLastWordToTheFirst) {
    struct Row {
        const char* line;
        std::vector<std::string> fetched;  // in the order of the requests
        int32_t ierr;
        int32_t depth;                      // NSTKSV afterwards
    };
    const Row rows[] = {
        {"HGHT", {"HGHT"}, 0, 1},
        {"HGHT TEMP", {"TEMP", "HGHT"}, 0, 2},
        {"VGRD UGRD", {"UGRD", "VGRD"}, 0, 2},
        {"SSUM HGHT TEMP", {"TEMP", "HGHT"}, 0, 1},  // the calculator after both fetches
        {"SSUM HGHT", {"HGHT"}, 11, 0},              // too few grids: the failure path
        {"HGHT XXXX", {"XXXX"}, 11, 0},              // absent field: HGHT is never asked for
        {"C060", {}, 0, 0},                          // a settings word alone: no plot
        {"", {}, 0, 0},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.line);
        reset_interpreter_state();
        EXPECT_EQ(run(r.line), r.ierr);
        EXPECT_EQ(codes(), r.fetched);
        EXPECT_EQ(DOITSV.NSTKSV, r.depth);
    }
}

TEST_F(Interpreter, FetchedSlotsAreNamedAndTheCalculatorCombinesThem) {
    ASSERT_EQ(run("HGHT TEMP"), 0);
    EXPECT_EQ(STKLBL.CSTKLB[0], "TEMP");
    EXPECT_EQ(STKLBL.CSTKLB[1], "HGHT");
    EXPECT_EQ(STKLBL.CSTKLB[2], "    ");
    ASSERT_EQ(run("SSUM HGHT TEMP"), 0);
    for (int p = 0; p < kN; ++p)
        EXPECT_FLOAT_EQ(at(1, p), value_of("TEMP", 12, p) + value_of("HGHT", 12, p));
    EXPECT_EQ(STKLBL.CSTKLB[0], "SSUM");
}

TEST_F(Interpreter, SettingsToTheRightApplyToTheFieldsOnTheirLeft) {
    ASSERT_EQ(run("HGHT 500 F24"), 0);
    ASSERT_EQ(fetches_.size(), 1u);
    EXPECT_EQ(fetches_[0].clvl, " 500");
    EXPECT_EQ(fetches_[0].hour, 24);

    // SLYR takes both levels as operands (NSKIP 2); LDIF to HGHT's right
    // makes the fetch a layer difference.
    ASSERT_EQ(run("HGHT LDIF SLYR 850 500"), 0);
    ASSERT_EQ(fetches_.size(), 1u);
    EXPECT_EQ(fetches_[0].lvlop, 4);
    EXPECT_EQ(fetches_[0].clvl1, " 850");
    EXPECT_EQ(fetches_[0].clvl2, " 500");
    EXPECT_EQ(FLDSPEC.LVLOP, 0);  // reset at the end of the statement
}

TEST_F(Interpreter, SettingsWordAloneEndsWithoutPlotAndKeepsTheInterval) {
    EXPECT_EQ(run("C060"), 0);
    EXPECT_FLOAT_EQ(PLTSTAT.CINTU, 60.0f);
    EXPECT_EQ(runlog_text().find(" CTOUR-NC"), std::string::npos);
    // A drawn statement resets it (no CISV).
    EXPECT_EQ(run("HGHT"), 0);
    EXPECT_FLOAT_EQ(PLTSTAT.CINTU, 0.0f);
    EXPECT_NE(runlog_text().find(" CTOUR PLOT"), std::string::npos);
}

// ---- operator expansion ----------------------------------------------------------

TEST_F(Interpreter, TimeOperatorsExpandAndCombineBothHours) {
    ASSERT_EQ(run("TMAV HGHT"), 0);
    ASSERT_EQ(fetches_.size(), 2u);
    EXPECT_EQ(fetches_[0].timop, 1);
    EXPECT_EQ(fetches_[0].hour, 12);
    EXPECT_EQ(fetches_[1].timop, 2);
    EXPECT_EQ(fetches_[1].hour, 24);
    for (int p = 0; p < kN; ++p)
        EXPECT_FLOAT_EQ(at(1, p), 0.5f * (value_of("HGHT", 12, p) + value_of("HGHT", 24, p)));
    EXPECT_NE(runlog_text().find(" WRITE COMMAND SET\n TMAV HGHT FHR2 HGHT FHR1"),
              std::string::npos);
    EXPECT_EQ(fetches_[0].ilbid4, 5);

    // The difference is hour 2 minus hour 1 through the late word SDIF.
    ASSERT_EQ(run("TMDF HGHT"), 0);
    for (int p = 0; p < kN; ++p) EXPECT_NEAR(at(1, p), 12.0f, 1e-3f);
    EXPECT_EQ(DOITSV.NSTKSV, 1);
}

TEST_F(Interpreter, LayerOperatorsExpandWithLevelWords) {
    ASSERT_EQ(run("LYAV HGHT"), 0);
    ASSERT_EQ(fetches_.size(), 2u);
    EXPECT_EQ(fetches_[0].lvlop, 1);
    EXPECT_EQ(fetches_[1].lvlop, 2);
    // The time operator duplicates everything to its right, the layer
    // mean word included: each hour is a layer mean.
    ASSERT_EQ(run("TMDF HGHT LAVE"), 0);
    ASSERT_EQ(fetches_.size(), 2u);
    EXPECT_EQ(fetches_[0].lvlop, 3);
    EXPECT_EQ(fetches_[0].timop, 1);
    EXPECT_EQ(fetches_[1].lvlop, 3);
    EXPECT_EQ(fetches_[1].timop, 2);
    EXPECT_EQ(fetches_[0].ilbid4, 7);
    // Nested operators: the inner one finds three grids, which is neither a
    // scalar nor a vector pair, and is fetched as a code.
    EXPECT_EQ(run("TMDF LYAV HGHT"), 11);
    EXPECT_EQ(LBLIDS.ILBID4, 13);
    EXPECT_EQ(codes().back(), "LYAV");
}

TEST_F(Interpreter, ExpansionBeyondTheCallersArraysIsRefused) {
    // 5 words grow to 8, then 15, then 30: more than a whole line of 16.
    EXPECT_EQ(run("TMAV TMAV TMAV TMAV HGHT", 0, 16), 11);
    EXPECT_TRUE(fetches_.empty());
    EXPECT_NE(runlog_text().find("STATEMENT TOO LONG AFTER EXPANSION (16 WORDS)"),
              std::string::npos);
}

// ---- stack limits -------------------------------------------------------------------

TEST_F(Interpreter, MoreGridsThanTheNamedSlotsAreRefused) {
    std::string line;
    for (int n = 0; n < 21; ++n) line += "HGHT ";
    EXPECT_EQ(run(line), 11);
    EXPECT_EQ(fetches_.size(), 20u);
    EXPECT_EQ(DOITSV.NSTKSV, 0);
    EXPECT_NE(runlog_text().find("STACK FULL (20 GRIDS) - HGHT NOT EVALUATED"),
              std::string::npos);
}

TEST_F(Interpreter, MoreGridsThanTheWorkArrayHoldsAreRefused) {
    g_.assign(std::size_t(kN) * 3, 0.0f);  // three slots, nothing beyond
    EXPECT_EQ(run("HGHT HGHT HGHT HGHT"), 11);
    EXPECT_EQ(fetches_.size(), 3u);
    EXPECT_NE(runlog_text().find("STACK FULL (3 GRIDS)"), std::string::npos);
    // A push by the calculator meets the same limit.
    EXPECT_EQ(run("SCPY HGHT HGHT HGHT"), 11);
}

// ---- state between statements ---------------------------------------------------------

TEST_F(Interpreter, ContHandsItsStackToTheNextStatement) {
    EXPECT_EQ(run("CONT HGHT"), 11);  // the rest of the line is dropped
    EXPECT_EQ(DOITSV.NSTKCN, 1);
    ASSERT_EQ(run("SSUM TEMP"), 0);
    for (int p = 0; p < kN; ++p)
        EXPECT_FLOAT_EQ(at(1, p), value_of("TEMP", 12, p) + value_of("HGHT", 12, p));
    EXPECT_EQ(DOITSV.NSTKCN, 0);
}

TEST_F(Interpreter, LastAndLstReuseTheGridsOfThePreviousPicture) {
    ASSERT_EQ(run("VGRD UGRD"), 0);
    // The drawing stage saved and restored both grids (u through the
    // column-by-column record): the slots are unchanged.
    for (int p = 0; p < kN; ++p) {
        EXPECT_FLOAT_EQ(at(1, p), value_of("UGRD", 12, p));
        EXPECT_FLOAT_EQ(at(2, p), value_of("VGRD", 12, p));
    }
    EXPECT_EQ(run("LAST"), 0);
    EXPECT_TRUE(fetches_.empty());
    EXPECT_EQ(DOITSV.NSTKSV, 2);
    EXPECT_EQ(run("LST1"), 0);
    EXPECT_EQ(DOITSV.NSTKSV, 1);
    // In a command file "LST" + digit is refused with message 206.
    EXPECT_EQ(run("LST1", 1), 11);
    EXPECT_NE(console_text().find("LST NOT ALLOWED IN A COMMAND FILE"), std::string::npos);
}

TEST_F(Interpreter, OverlaysTakeTheNextColourAndAFailedOneGivesItBack) {
    PLTSTAT.ICOLOR = 3;
    EXPECT_EQ(run("HGHT&"), 0);
    EXPECT_EQ(PLTSTAT.ICOLOR, 4);
    EXPECT_EQ(run("XXXX&"), 11);
    EXPECT_EQ(PLTSTAT.ICOLOR, 4);
    EXPECT_EQ(run("HGHT"), 0);  // a new picture
    EXPECT_EQ(PLTSTAT.ICOLOR, 0);
}

TEST_F(Interpreter, InnerAmpersandDrawsTheRightPartFirst) {
    PLTSTAT.ICOLOR = 1;
    ASSERT_EQ(run("TEMP& HGHT"), 0);
    EXPECT_EQ(codes(), (std::vector<std::string>{"HGHT", "TEMP"}));
    const std::string log = runlog_text();
    const auto first = log.find("MN/MX/CINT=     5.01200E+03");  // HGHT
    ASSERT_NE(first, std::string::npos) << log;
    EXPECT_NE(log.find("MN/MX/CINT=     1.12000E+02", first), std::string::npos) << log;  // TEMP
    EXPECT_EQ(PLTSTAT.ICOLOR, 1);  // reset to 0 by the new picture, raised by the inner stage
    EXPECT_EQ(DOITSV.NSTKSV, 1);
}

// ---- number operands and late words -----------------------------------------------------

TEST_F(Interpreter, NumberOperandsActOnTheGridAndAreSkipped) {
    ASSERT_EQ(run("SADC 5 HGHT"), 0);
    EXPECT_FLOAT_EQ(at(1, 0), value_of("HGHT", 12, 0) + 5.0f);
    ASSERT_EQ(run("VMLC 2 VGRD UGRD"), 0);
    EXPECT_FLOAT_EQ(at(1, 1), 2.0f * value_of("UGRD", 12, 1));
    EXPECT_FLOAT_EQ(at(2, 1), 2.0f * value_of("VGRD", 12, 1));
    // "MGTN" with an operand that is no number fails before anything is fetched.
    EXPECT_EQ(run("MGTN X HGHT"), 11);
    EXPECT_EQ(codes(), (std::vector<std::string>{"HGHT"}));
    // A limit word with its number but nothing to draw: message 205.
    console_text().clear();
    EXPECT_EQ(run("GRTN 5"), 11);
    EXPECT_NE(console_text().find("NO GRIDS TO DISPLAY"), std::string::npos);
}

TEST_F(Interpreter, SlinEndsTheStatementAtOnce) {
    EXPECT_EQ(run("SLIN 5 HGHT"), 0);
    EXPECT_TRUE(DIAGSET.LONECT);
    EXPECT_FLOAT_EQ(DIAGSET.ONECTV, 5.0f);
    EXPECT_EQ(runlog_text().find(" CTOUR-NC"), std::string::npos);
}

// The potential vorticity words refuse layers of the wrong kind with their
// line and the statement goes on with the next word.
TEST_F(Interpreter, PotentialVorticityWordsRefuseLayersOfTheWrongKind) {
    struct Row {
        const char* line;
        const char* lvl;
        const char* lvl1;
        const char* lvl2;
        const char* refusal;  // "" when the word computes
    };
    const Row rows[] = {
        {"IPVO HGHT", " 500", " 500", " 300",
         "UNABLE TO CALCULATE ISENTROPIC POTENTIAL VORTICITY ON  NON-ISENTROPIC LAYERS"},
        {"IPVA HGHT", "I300", "I300", " 300",
         "UNABLE TO CALCULATE ISENTROPIC POTENTIAL VORTICITY ON  NON-ISENTROPIC LAYERS"},
        {"PVTA HGHT", "I300", " 500", " 300",
         "UNABLE TO CALCULATE ISOBARIC POTENTIAL VORTICITY ON  NON-PRESSURE LAYERS"},
        {"PVAA HGHT", " 500", " SFC", " 300",
         "UNABLE TO CALCULATE ISOBARIC POTENTIAL VORTICITY ON  NON-PRESSURE LAYERS"},
        {"PVTA HGHT", " 500", "B030", " 300",
         "UNABLE TO CALCULATE ISOBARIC POTENTIAL VORTICITY ON  NON-PRESSURE LAYERS"},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(std::string(r.line) + " " + r.lvl1 + "/" + r.lvl2);
        reset_interpreter_state();
        io::close(kUnitRunLog);
        ASSERT_EQ(io::open_text(kUnitRunLog, "M.OUT", io::Status::Replace), io::kOk);
        FLDSPEC.CLVL = r.lvl;
        FLDSPEC.CLVL1 = r.lvl1;
        FLDSPEC.CLVL2 = r.lvl2;
        run(r.line);
        EXPECT_NE(runlog_text().find(r.refusal), std::string::npos) << runlog_text();
        EXPECT_EQ(codes(), (std::vector<std::string>{"HGHT"}));  // the statement went on
    }
}

TEST_F(Interpreter, CrossSectionCancelledOrRefusedReturnsToThePlanView) {
    // "9999" cancels the definition; a station missing from the table is
    // a failed answer. Either way the statement goes back to the plan view
    // and nothing of it is fetched.
    for (const char* line : {"XSCT 9999 TEMP", "XSTN XXXX YYYY TEMP"}) {
        SCOPED_TRACE(line);
        SECTN.IDSPMD = 2;
        EXPECT_EQ(run(line), 0);
        EXPECT_EQ(SECTN.IDSPMD, 1);
        EXPECT_EQ(SECTN.NLEV, 1);
        EXPECT_FALSE(SECTN.XSDEF);
        EXPECT_TRUE(fetches_.empty());
    }
    EXPECT_NE(home.read_file("XSCT.INF").find("99.9"), std::string::npos);
}

// The section-component words are late words only once a cross section
// has been drawn (its length known); before, they pass down the late list
// to the general fetch. The file switches and the shear words come last.
TEST_F(Interpreter, LateListRulesTakeTheirWordsInOrder) {
    struct Row {
        const char* line;
        float xslen;                        // length of the last cross section
        int32_t ierr;
        std::vector<std::string> fetched;
        const char* logged;                 // a run-log text ("" none looked for)
    };
    const Row rows[] = {
        {"XREL HGHT", 0.0f, 11, {"HGHT", "XREL"}, ""},
        {"VCR2 HGHT", 0.0f, 11, {"HGHT", "VCR2"}, ""},
        {"XREL HGHT", 100.0f, 11, {"HGHT"}, "TOO FEW ARRAY FOR XREL"},
        {"NORM HGHT", 100.0f, 11, {"HGHT"}, "TOO FEW ARRAY FOR NORM/VNRM"},
        {"VCR2 HGHT", 100.0f, 11, {"HGHT"}, "TOO FEW ARRAY FOR TANG/VTNG"},
        {"EREL VGRD UGRD", 100.0f, 0, {"UGRD", "VGRD"}, ""},
        {"VCR2 VGRD UGRD", 100.0f, 0, {"UGRD", "VGRD", "VVEL"}, ""},
        {"FIL2", 0.0f, 0, {}, ""},  // no file open: the switch changes nothing
        // No wind anywhere in the file: the shear word is refused, not found.
        {"SRHL HGHT", 0.0f, 11, {"HGHT"}, "GETSHEAR: CGL1X = "},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(std::string(r.line) + " XSLEN " + std::to_string(r.xslen));
        reset_interpreter_state();
        SECTN.XSLEN = r.xslen;
        io::close(kUnitRunLog);
        ASSERT_EQ(io::open_text(kUnitRunLog, "M.OUT", io::Status::Replace), io::kOk);
        EXPECT_EQ(run(r.line), r.ierr);
        EXPECT_EQ(codes(), r.fetched);
        if (*r.logged) {
            EXPECT_NE(runlog_text().find(r.logged), std::string::npos) << runlog_text();
        }
    }
    SECTN.XSLEN = 0.0f;
}

// "VCR" + digit: the vertical motion takes the place of the across
// component, scaled by the digit, the section's length and the level's
// factor; a missing vertical motion stays missing.
TEST_F(Interpreter, VerticalCirculationReplacesTheAcrossComponent) {
    SECTN.XSLEN = 100.0f;
    SECTN.XSEND = {0.0f, 0.0f, 0.0f, 1.0f};
    ASSERT_EQ(run("VCR2 VGRD UGRD"), 0);
    const float scale = -(2.0f * 100.0f * VV2CMS(1, RUNSET.PLVL, RUNSET.NPLVL) / 1300.0f);
    for (int p = 0; p < kN; ++p) EXPECT_FLOAT_EQ(at(2, p), value_of("VVEL", 12, p) * scale) << p;
    SECTN.XSLEN = 0.0f;
    SECTN.XSEND = {};
}

TEST_F(Interpreter, DumpWritesTheFetchedGridAndRefusesAnEmptyStack) {
    // Evaluated first, the dump word would find nothing fetched yet.
    EXPECT_EQ(run("HGHT DUMP"), 0);
    EXPECT_NE(runlog_text().find("DUMP: NO GRID ON THE STACK YET - NOTHING WRITTEN"),
              std::string::npos);
    EXPECT_FALSE(fs::exists(home.dir() / "GRIDS.OUT"));
    EXPECT_EQ(run("DUMP HGHT 500"), 0);
    io::flush(kUnitGridDump);
    const std::string dump = home.read_file("GRIDS.OUT");
    EXPECT_NE(dump.find(" NX,NY,PARAM,LV1,LV2,HR1,HR2=    3    2  HGHT  500"), std::string::npos)
        << dump;
}

// The wind and kinematic words: what each asks for, the grids it needs
// and the depth it leaves (the values are the operators' own tests).
TEST_F(Interpreter, WindAndKinematicWordsLeaveTheirGrids) {
    struct Row {
        const char* line;
        int32_t ierr;
        int32_t depth;  // NSTKSV afterwards
        std::vector<std::string> fetched;
        const char* top;  // name of the top slot ("" not looked at)
    };
    const Row rows[] = {
        {"RVRT VGRD UGRD", 0, 1, {"UGRD", "VGRD"}, ""},
        {"DVRG UGRD", 11, 0, {"UGRD"}, ""},  // one grid where two are needed
        {"GEOS", 0, 2, {"HGHT"}, "VGEO"},
        {"WGEO HGHT", 0, 2, {"HGHT"}, "VGEO"},
        {"WGEO", 11, 0, {}, ""},
        {"WIND", 0, 2, {"UGRD", "VGRD"}, "VGRD"},
        {"DDFF VGRD UGRD", 0, 1, {"UGRD", "VGRD"}, ""},
        {"DRCT VGRD UGRD", 0, 1, {"UGRD", "VGRD"}, "DRCT"},
        {"GRAD HGHT", 0, 2, {"HGHT"}, ""},
        {"DSDX HGHT", 0, 1, {"HGHT"}, "HGHT"},
        {"DVDY VGRD UGRD", 0, 2, {"UGRD", "VGRD"}, ""},
        {"ADVT TEMP VGRD UGRD", 0, 1, {"UGRD", "VGRD", "TEMP"}, "ADVT"},
        {"ADVT VGRD UGRD", 11, 0, {"UGRD", "VGRD"}, ""},
        {"DFCP VGRD UGRD", 0, 2, {"UGRD", "VGRD"}, ""},
        {"DIST 40 -100", 0, 1, {}, "DIST"},
        {"STAB", 0, 1, {"PRES", "THTA"}, "STAB"},
        // The layer's second-level pressure, then the first level's
        // equivalent potential temperature (no humidity here: refused).
        {"TTHE", 11, 0, {"PRES"}, ""},
        // The dynamic words need the file's map grids, which this fixture
        // has not: they fail with the stack as it was (the values are the
        // diagnostics' tests and the runs on the regional sample).
        {"FRTG VGRD UGRD", 11, 0, {"UGRD", "VGRD"}, ""},
        {"FRTG UGRD", 11, 0, {"UGRD"}, ""},
        {"JCBN HGHT TEMP", 11, 0, {"TEMP", "HGHT"}, ""},
        {"ISAL", 11, 0, {}, ""},
        {"INAD", 11, 0, {}, ""},
        {"XVCT", 11, 0, {}, ""},  // no wind chosen yet
        {"QVCT", 11, 0, {}, ""},
        {"FVCT", 11, 0, {}, ""},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.line);
        reset_interpreter_state();
        EXPECT_EQ(run(r.line), r.ierr);
        EXPECT_EQ(codes(), r.fetched);
        EXPECT_EQ(DOITSV.NSTKSV, r.depth);
        if (*r.top && r.depth > 0) {
            EXPECT_EQ(STKLBL.CSTKLB[std::size_t(r.depth - 1)], r.top);
        }
    }
    // "TWND": the height of the layer (a layer difference).
    reset_interpreter_state();
    EXPECT_EQ(run("TWND"), 0);
    ASSERT_EQ(fetches_.size(), 1u);
    EXPECT_EQ(fetches_[0].lvlop, 4);
    EXPECT_EQ(FLDSPEC.LVLOP, 0);
}

TEST_F(Interpreter, WindWordFetchesBothComponents) {
    ASSERT_EQ(run("WIND 500"), 0);
    EXPECT_EQ(codes(), (std::vector<std::string>{"UGRD", "VGRD"}));
    EXPECT_EQ(STKLBL.CSTKLB[0], "UGRD");
    EXPECT_EQ(STKLBL.CSTKLB[1], "VGRD");
    EXPECT_EQ(fetches_[0].clvl, " 500");
}

}  // namespace
}  // namespace zlv
