// The field request layer on files made by the writer tool: stored fields
// at a level and hour, temperatures, the level and time operators, the
// failure report and its operator reset, the quiet probe, the label log,
// the substitutes of GETLVL and the stand-ins of the derivations not built yet.
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <functional>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "common/blocks.h"
#include "common/blocks_grid.h"
#include "common/blocks_plot.h"
#include "control/run_state.h"
#include "fields/display_state.h"
#include "fields/field_request.h"
#include "gridfile/field_read.h"
#include "gridfile/field_search.h"
#include "gridwrite/grid_file_writer.h"
#include "platform/system.h"
#include "platform/units.h"
#include "plot/grid_dump.h"
#include "plot/open_display.h"
#include "support/runlog.h"
#include "tests/fields/request_fixture.h"
#include "tests/gridfile/grid_fixture.h"
#include "tests/gridfile/open_env.h"
#include "tests/support/console_fixture.h"

namespace zlv {
namespace {

namespace gw = gridwrite;
using test::GlyphReader;

constexpr int kNx = 12, kNy = 9;
constexpr std::size_t kN = std::size_t(kNx) * kNy;

std::vector<float> wave(float base, float amp, int seed) {
    std::vector<float> v(kN);
    for (int j = 0; j < kNy; ++j)
        for (int i = 0; i < kNx; ++i)
            v[std::size_t(j) * kNx + i] =
                base + amp * std::sin(0.37f * float(i) + float(seed)) * std::cos(0.23f * float(j)) +
                0.7f * float(j) + float(seed);
    return v;
}

class FieldRequestTest : public ::testing::Test {
protected:
    void SetUp() override {
        test::start_request_run(home_);
        if (HasFatalFailure()) return;
        reset_grid_dump();
        home_.write_messages({{98, "FILE READ ERROR:"}});
        ASSERT_EQ(io::open_text(698, path("ZLVLBL.GRD"), io::Status::Replace), io::kOk);
        io::write_line(698, "--START");
        LBLIDS.ILBID1 = 1;
        LBLIDS.ILBID2 = 1;
        auto& fs = FLDSPEC;
        fs.CLVL = " 500";
        fs.CLVL1 = " 850";
        fs.CLVL2 = " 500";
        fs.IFHR = 24;
        fs.IFHR1 = 12;
        fs.IFHR2 = 24;
        grid_.assign(20 * kN + 4096, 0.0f);
        open_fixture();
    }
    void TearDown() override { io::close_all(); }

    std::string path(const std::string& name) const { return (home_.dir() / name).string(); }

    void open_fixture() {
        gw::FileDesc d = test::small_grid_file(kNx, kNy);
        d.fields.push_back(test::file_field("ALAT", " SFC", 0, wave(40, 5, 0)));
        for (int16_t h : {int16_t(-1), int16_t(12), int16_t(24)}) {
            d.fields.push_back(test::file_field("HGHT", " 500", h, wave(5600, 60, h + 2)));
            d.fields.push_back(test::file_field("HGHT", " 850", h, wave(1500, 30, h + 5)));
        }
        d.fields.push_back(test::file_field("TEMP", " 500", 24, wave(250, 8, 1)));
        d.fields.push_back(test::file_field("DWPT", " 500", 24, wave(240, 6, 2)));
        d.fields.push_back(test::file_field("PRES", " SFC", 24, wave(1000, 15, 3)));
        d.fields.push_back(test::file_field("CAPE", " SFC", 24, wave(800, 400, 4)));
        std::vector<float> rain(kN, 0.0f);
        for (std::size_t i = 0; i < kN; ++i) rain[i] = i % 3 == 0 ? 0.0f : 0.01f * float(i % 17);
        d.fields.push_back(test::file_field("CPC3", " SFC", 24, rain));
        std::vector<float> rh(kN, 0.0f);
        for (std::size_t i = 0; i < kN; ++i) rh[i] = i % 4 == 0 ? 0.0f : float(i % 90) + 5.0f;
        d.fields.push_back(test::file_field("RELH", " 500", 24, rh));
        for (auto& f : d.fields) inputs_.push_back(f);

        result_ = gw::write_grid_file(path("REQ.GRD"), d);
        ASSERT_TRUE(result_.ok) << result_.error;
        ASSERT_TRUE(testfix::activate_grid_file(path("REQ.GRD"), home_.dir().string()).ok);
        GRDFILE.NX = kNx;
        GRDFILE.NY = kNy;
    }

    // The writer's input and the values a reader rebuilds for one field.
    const std::vector<float>& input(const char* parm, const char* level, int16_t hour) const {
        for (const auto& f : inputs_)
            if (f.parm == gw::code4(parm) && f.level == gw::code4(level) && f.hour == hour)
                return f.values;
        ADD_FAILURE() << "no input " << parm << level << hour;
        static const std::vector<float> none(kN, 0.0f);
        return none;
    }
    double quantum(const char* parm, const char* level, int16_t hour) const {
        for (const auto& r : result_.fields)
            if (r.parm == gw::code4(parm) && r.level == gw::code4(level) && r.hour == hour)
                return r.pack.max_error;
        ADD_FAILURE() << "no field " << parm << level << hour;
        return 0;
    }
    const std::vector<float>& decoded(const char* parm, const char* level, int16_t hour) const {
        for (const auto& r : result_.fields)
            if (r.parm == gw::code4(parm) && r.level == gw::code4(level) && r.hour == hour)
                return r.pack.decoded;
        ADD_FAILURE() << "no field " << parm << level << hour;
        static const std::vector<float> none(kN, 0.0f);
        return none;
    }

    int32_t request(const char* code, int32_t ier = 0) {
        GRDGET(Word(code), grid_, kNx, kNy, ier);
        return ier;
    }
    float at(std::size_t i) const { return grid_[i]; }

    std::vector<std::string> lines_of(const std::string& file, int unit) const {
        io::flush(unit);
        std::istringstream in(home_.read_file(file));
        std::vector<std::string> out;
        for (std::string l; std::getline(in, l);) out.push_back(l);
        return out;
    }
    std::vector<std::string> label_lines() const { return lines_of("ZLVLBL.GRD", 698); }
    std::string run_log() const {
        io::flush(kUnitRunLog);
        return home_.read_file("M.OUT");
    }
    std::string top_row() const { return GlyphReader::get().row_text(0, 1, 60); }

    test::TempHome home_;
    gw::WriteResult result_;
    std::vector<gw::Field> inputs_;
    std::vector<float> grid_;
};

TEST(Ygdist, TheSpacingCarriesTheActiveGridLength) {
    const float saved = GRDGEO.DXM;
    const std::vector<float> d(4, 20000.0f);
    const float lengths[] = {0.0f, 111'195.0f, 55'597.5f};  // not set; 1 and 0.5 degree
    for (float dxm : lengths) {
        GRDGEO.DXM = dxm;
        EXPECT_EQ(YGDIST(), dxm);
        const GridSpacing spacing = grid_spacing(d);
        EXPECT_EQ(spacing.dxm, dxm);
        EXPECT_EQ(spacing.d.data(), d.data());
        EXPECT_EQ(spacing.d.size(), d.size());
    }
    GRDGEO.DXM = saved;
}

TEST_F(FieldRequestTest, StoredFieldAtTheCurrentLevelAndHour) {
    FLDSPEC.CLVL = " 850";
    FLDSPEC.IFHR = 12;
    ASSERT_EQ(request("HGHT"), 0);
    const auto& in = input("HGHT", " 850", 12);
    const auto& dec = decoded("HGHT", " 850", 12);
    const double tol = quantum("HGHT", " 850", 12) + 1e-3;
    for (std::size_t i = 0; i < kN; ++i) {
        ASSERT_NEAR(at(i), in[i], tol) << i;
        ASSERT_FLOAT_EQ(at(i), dec[i]) << i;
    }
    EXPECT_EQ(FLDSPEC.CLVL, " 850");
    EXPECT_EQ(LBLIDS.IFUSED, 1);
    EXPECT_EQ(label_lines().back(), "  12 -999  850 -999    1");
    EXPECT_EQ(run_log().find("NOT FOUND"), std::string::npos);
}

TEST_F(FieldRequestTest, TemperaturesInCelsiusExceptTmpk) {
    struct Case {
        const char* code;
        const char* stored;
        float offset;
    };
    const Case cases[] = {{"TEMP", "TEMP", -273.16f}, {"TMPK", "TEMP", 0.0f}, {"DWPT", "DWPT", -273.16f}};
    for (const auto& c : cases) {
        ASSERT_EQ(request(c.code), 0) << c.code;
        const auto& dec = decoded(c.stored, " 500", 24);
        const auto& in = input(c.stored, " 500", 24);
        const double tol = quantum(c.stored, " 500", 24) + 1e-3;
        for (std::size_t i = 0; i < kN; ++i) {
            ASSERT_NEAR(at(i), dec[i] + c.offset, 1e-3) << c.code << " " << i;
            ASSERT_NEAR(at(i), in[i] + c.offset, tol) << c.code << " " << i;
        }
    }
}

TEST_F(FieldRequestTest, LevelOperatorsCombineTheTwoLevels) {
    struct Case {
        int16_t lvlop;
        double (*combine)(double l1, double l2);
    };
    const Case cases[] = {
        {1, [](double l1, double) { return l1; }},
        {2, [](double, double l2) { return l2; }},
        {3, [](double l1, double l2) { return 0.5 * (l1 + l2); }},
        {4, [](double l1, double l2) { return l2 - l1; }},
        {5, [](double l1, double l2) { return l1 + l2; }},
    };
    const auto& z850 = decoded("HGHT", " 850", 24);
    const auto& z500 = decoded("HGHT", " 500", 24);
    for (const auto& c : cases) {
        FLDSPEC.LVLOP = c.lvlop;
        ASSERT_EQ(request("HGHT"), 0) << c.lvlop;
        for (std::size_t i = 0; i < kN; ++i)
            ASSERT_NEAR(at(i), c.combine(z850[i], z500[i]), 2e-3) << c.lvlop << " " << i;
        EXPECT_EQ(FLDSPEC.LVLOP, c.lvlop);  // kept after a success
        EXPECT_EQ(FLDSPEC.CLVL, " 500");
    }
    EXPECT_EQ(label_lines().back(), "  24 -999  850  500    1");
}

TEST_F(FieldRequestTest, TimeOperatorsCombineTheTwoHours) {
    struct Case {
        int16_t timop, lvlop, h1;
        double (*combine)(double a, double b);
    };
    const Case cases[] = {
        {3, 0, 12, [](double a, double b) { return 0.5 * (a + b); }},
        {4, 0, 12, [](double a, double b) { return b - a; }},
        {5, 0, -1, [](double a, double b) { return (b - a) / (24.0 * 3600.0); }},
        {6, 0, 12, [](double a, double b) { return a + b; }},
        {5, 0, 24, [](double a, double b) { return b - a; }},  // equal hours: factor 1
    };
    for (const auto& c : cases) {
        FLDSPEC.TIMOP = c.timop;
        FLDSPEC.IFHR1 = c.h1;
        ASSERT_EQ(request("HGHT"), 0) << c.timop;
        const auto& a = decoded("HGHT", " 500", c.h1);
        const auto& b = decoded("HGHT", " 500", 24);
        for (std::size_t i = 0; i < kN; ++i)
            ASSERT_NEAR(at(i), c.combine(a[i], b[i]), 2e-3) << c.timop << " " << i;
    }
    FLDSPEC.TIMOP = 4;
    FLDSPEC.IFHR1 = 12;
    ASSERT_EQ(request("HGHT"), 0);
    EXPECT_EQ(label_lines().back(), "  12   24  500 -999    1");
}

TEST_F(FieldRequestTest, LayerMeanAtEachHourThenTheirDifference) {
    FLDSPEC.TIMOP = 4;
    FLDSPEC.LVLOP = 3;
    ASSERT_EQ(request("HGHT"), 0);
    const auto &a850 = decoded("HGHT", " 850", 12), &a500 = decoded("HGHT", " 500", 12);
    const auto &b850 = decoded("HGHT", " 850", 24), &b500 = decoded("HGHT", " 500", 24);
    for (std::size_t i = 0; i < kN; ++i) {
        const double mean12 = 0.5 * (a850[i] + a500[i]), mean24 = 0.5 * (b850[i] + b500[i]);
        ASSERT_NEAR(at(i), mean24 - mean12, 2e-3) << i;
    }
    EXPECT_EQ(label_lines().back(), "  12   24  850  500    1");
}

TEST_F(FieldRequestTest, MissingFieldIsReportedAndDropsTheOperators) {
    struct Case {
        const char* code;
        int16_t lvlop, timop;
        const char* clvl2;
        const char* report;
    };
    const Case cases[] = {
        // absent code at the current level and hour
        {"VVEL", 0, 0, " 500", " ---- VVEL  500  24 NOT FOUND - TRY AGAIN  ----  "},
        // the second level of a layer is absent: the first pass ran, the second fails
        {"HGHT", 3, 0, " 300", " ---- HGHT  300  24 NOT FOUND - TRY AGAIN  ----  "},
        // an hour the file does not hold, inside a time operator
        {"TEMP", 0, 4, " 500", " ---- TEMP  500  12 NOT FOUND - TRY AGAIN  ----  "},
    };
    for (const auto& c : cases) {
        const std::size_t labels_before = label_lines().size();
        FLDSPEC.LVLOP = c.lvlop;
        FLDSPEC.TIMOP = c.timop;
        FLDSPEC.CLVL2 = c.clvl2;
        EXPECT_EQ(request(c.code), 301) << c.code;
        EXPECT_EQ(FLDSPEC.LVLOP, 0) << c.code;
        EXPECT_EQ(FLDSPEC.TIMOP, 0) << c.code;
        EXPECT_EQ(FLDSPEC.CLVL, " 500") << c.code;
        EXPECT_EQ(label_lines().size(), labels_before) << c.code;
        EXPECT_NE(run_log().find(std::string(c.report) + "\n"), std::string::npos) << c.code;
        EXPECT_EQ(top_row(), test::padded(c.report, 60)) << c.code;
    }
}

TEST_F(FieldRequestTest, QuietProbeShowsNothingButStillDropsTheOperators) {
    FLDSPEC.LVLOP = 3;
    FLDSPEC.TIMOP = 4;
    // The reader logs its search; the request itself adds no report.
    EXPECT_EQ(request("VVEL", kQuietRequest), 301);
    EXPECT_EQ(run_log().find("NOT FOUND"), std::string::npos);
    EXPECT_EQ(top_row(), std::string(60, ' '));
    EXPECT_EQ(FLDSPEC.LVLOP, 0);
    EXPECT_EQ(FLDSPEC.TIMOP, 0);
    EXPECT_EQ(label_lines().size(), 1u);  // the start line only

    // A quiet request of a present field succeeds as a normal one does.
    EXPECT_EQ(request("HGHT", kQuietRequest), 0);
    EXPECT_EQ(label_lines().back(), "  24 -999  500 -999    1");
}

TEST_F(FieldRequestTest, LabelLogFollowsThePictureIdentifiers) {
    ASSERT_EQ(request("HGHT"), 0);
    ASSERT_EQ(request("TEMP"), 0);
    EXPECT_EQ(label_lines().size(), 3u);  // start line and one line per request
    EXPECT_TRUE(LBLIDS.LLBREC);

    // Another level pass of the same picture: no line until the label
    // system clears LLBREC.
    LBLIDS.ILBID2 = 2;
    ASSERT_EQ(request("HGHT"), 0);
    EXPECT_EQ(label_lines().size(), 3u);
    LBLIDS.LLBREC = false;
    ASSERT_EQ(request("HGHT"), 0);
    EXPECT_EQ(label_lines().size(), 4u);

    // "PRES" writes no line while a section is shown, one in the plan view.
    FLDSPEC.CLVL = " SFC";
    SECTN.NLEV = 5;
    ASSERT_EQ(request("PRES"), 0);
    EXPECT_EQ(label_lines().size(), 4u);
    SECTN.NLEV = 1;
    ASSERT_EQ(request("PRES"), 0);
    EXPECT_EQ(label_lines().back(), "  24 -999  SFC -999    1");
}

TEST_F(FieldRequestTest, SubstitutesAndFloorsOfTheStoredRead) {
    // CAPE asked for at 500 hPa comes from the surface; the level stays.
    ASSERT_EQ(request("CAPE"), 0);
    const auto& cape = decoded("CAPE", " SFC", 24);
    for (std::size_t i = 0; i < kN; ++i) ASSERT_FLOAT_EQ(at(i), cape[i]);
    EXPECT_EQ(FLDSPEC.CLVL, " 500");

    // CPCP absent, CPC3 present: amounts times 100, dry points -1E-6.
    FLDSPEC.CLVL = " SFC";
    ASSERT_EQ(request("CPCP"), 0);
    EXPECT_EQ(PLTWIN.IPCPFL, 1);
    const auto& rain = decoded("CPC3", " SFC", 24);
    int dry = 0;
    for (std::size_t i = 0; i < kN; ++i) {
        if (rain[i] > 0.000999f) {
            ASSERT_FLOAT_EQ(at(i), rain[i] * 100.0f) << i;
        } else {
            ASSERT_EQ(at(i), -1.0e-6f) << i;
            ++dry;
        }
    }
    EXPECT_GT(dry, 0);

    // Humidity is never below 1E-5.
    FLDSPEC.CLVL = " 500";
    ASSERT_EQ(request("RELH"), 0);
    EXPECT_EQ(PLTWIN.IPCPFL, 0);
    const auto& rh = decoded("RELH", " 500", 24);
    for (std::size_t i = 0; i < kN; ++i) ASSERT_FLOAT_EQ(at(i), std::max(rh[i], 1.0e-5f)) << i;
}

TEST_F(FieldRequestTest, DerivationsNotBuiltFailThroughTheirStandIns) {
    struct Case {
        const char* code;
        const char* level;
        int32_t status;
        const char* log;     // run-log text naming the code
        bool not_found;      // the " NOT FOUND" report follows
    };
    const Case cases[] = {
        {"CPOS", " 500", 1, " ****ERROR OPENING CURRLEV.DSP", true},  // no level list
        {"HGHT", "I310", 301, " ****ERROR OPENING CURRLEV.DSP", false},  // no level list
        {"HGHT", "I3X0", 99, nullptr, true},
    };
    for (const auto& c : cases) {
        FLDSPEC.CLVL = c.level;
        FLDSPEC.LVLOP = 3;
        FLDSPEC.CLVL2 = c.level;
        FLDSPEC.CLVL1 = c.level;
        const std::size_t log_before = run_log().size();
        EXPECT_EQ(request(c.code), c.status) << c.code << c.level;
        const std::string added = run_log().substr(log_before);
        if (c.log != nullptr) {
            EXPECT_NE(added.find(c.log), std::string::npos) << added;
        }
        EXPECT_EQ(added.find("NOT FOUND - TRY AGAIN") != std::string::npos, c.not_found) << added;
        EXPECT_EQ(FLDSPEC.LVLOP, 0) << c.code;
        EXPECT_EQ(FLDSPEC.CLVL, c.level) << c.code;
    }
    // The isentropic failure is shown on the window only.
    FLDSPEC.CLVL = "I310";
    EXPECT_EQ(request("TEMP"), 301);
    EXPECT_EQ(top_row().substr(0, 31), " NO ISENTROPIC DATA CALCULATED ");

    // "THTE" absent: back at once, quietly, with the operators kept.
    FLDSPEC.CLVL = " 500";
    FLDSPEC.LVLOP = 3;
    const std::size_t log_before = run_log().size();
    EXPECT_EQ(request("THTE"), 301);
    EXPECT_EQ(run_log().find("NOT FOUND", log_before), std::string::npos);
    EXPECT_EQ(FLDSPEC.LVLOP, 3);
}

// Pressure and potential temperature derived from the stored fields:
// pressure levels are their own value, "B" and "S" levels and heights
// above ground come from the surface pressure, the potential temperature
// from the temperature and the pressure of the level.
TEST_F(FieldRequestTest, PressureAndPotentialTemperatureOfLevelsAreDerived) {
    FLDSPEC.IFHR = 24;
    const auto& ps = decoded("PRES", " SFC", 24);
    const auto& t = decoded("TEMP", " 500", 24);
    struct Case {
        const char* code;
        const char* level;
        int32_t status;
        std::function<double(std::size_t)> want;  // value at point i
    };
    const Case cases[] = {
        {"PRES", " 500", 0, [](std::size_t) { return 500.0; }},
        {"PRES", "B030", 0, [&](std::size_t i) { return ps[i] - 30.0; }},
        {"PRES", "S900", 0, [&](std::size_t i) { return 0.9 * ps[i]; }},
        // 30 m above ground: 4 hPa (one per 7.5 m, rounded).
        {"PRES", "030M", 0, [&](std::size_t i) { return ps[i] - 4.0; }},
        {"THTA", " 500", 0,
         [&](std::size_t i) { return t[i] * std::pow(1000.0 / 500.0, 0.2857143); }},
        {"THTA", "I310", 0, [](std::size_t) { return 310.0; }},
        {"THTA", "I3X0", 99, nullptr},
        {"PRES", "BX30", 99, nullptr},
        {"THTA", " 700", 301, nullptr},  // no temperature stored there
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.code) + " at " + c.level);
        FLDSPEC.CLVL = c.level;
        ASSERT_EQ(request(c.code), c.status);
        if (!c.want) continue;
        for (std::size_t i = 0; i < kN; ++i) ASSERT_NEAR(at(i), c.want(i), 1e-3 * std::fabs(c.want(i))) << i;
    }
}

TEST_F(FieldRequestTest, AnimationHourOverridesTheRequest) {
    ANIMOV.IAFRM = 1;
    ANIMOV.IAHOUR = 12;
    ASSERT_EQ(request("HGHT"), 0);
    EXPECT_EQ(FLDSPEC.IFHR, 12);
    const auto& z = decoded("HGHT", " 500", 12);
    for (std::size_t i = 0; i < kN; ++i) ASSERT_FLOAT_EQ(at(i), z[i]);
    ANIMOV.IAOFF = 1;  // suspended: the request's own hour
    FLDSPEC.IFHR = 24;
    ASSERT_EQ(request("HGHT"), 0);
    EXPECT_EQ(FLDSPEC.IFHR, 24);
}

TEST_F(FieldRequestTest, ArrayTooShortForThePlanesFailsCleanly) {
    FLDSPEC.LVLOP = 3;
    std::vector<float> small(kN + 10, 7.0f);  // room for one plane, not the second
    int32_t ier = 0;
    GRDGET(Word("HGHT"), small, kNx, kNy, ier);
    EXPECT_NE(ier, 0);
    EXPECT_EQ(FLDSPEC.LVLOP, 0);
    EXPECT_EQ(small.back(), 7.0f);
}

TEST_F(FieldRequestTest, FetchedFieldDumpedMatchesTheWritersInput) {
    ASSERT_EQ(request("HGHT"), 0);
    std::vector<Word> words = {Word("DUMP"), Word("HGHT"), right_justified("500"),
                               right_justified("F24")};
    std::vector<Delim> delims(4, Delim(" "));
    FILDMP(std::span<const float>(grid_.data(), kN), kNx, kNy, words, delims, 4, 1);
    io::flush(kUnitGridDump);
    std::istringstream in(home_.read_file("GRIDS.OUT"));
    std::string line;
    for (int i = 0; i < 3; ++i) std::getline(in, line);
    EXPECT_EQ(line, " NX,NY,PARAM,LV1,LV2,HR1,HR2=   12    9  HGHT  500        24\r");
    std::vector<float> values;
    while (std::getline(in, line) && line.rfind(" ----END", 0) != 0) {
        ASSERT_EQ(line.back(), '\r');
        for (std::size_t p = 0; p + 11 <= line.size() - 1; p += 11)
            values.push_back(std::stof(line.substr(p, 11)));
    }
    ASSERT_EQ(values.size(), kN);
    const auto& z = input("HGHT", " 500", 24);
    const double q = quantum("HGHT", " 500", 24);
    for (std::size_t i = 0; i < kN; ++i)
        ASSERT_NEAR(values[i], z[i], q + 5e-5 * std::fabs(z[i]) + 1e-3) << i;
}


// After a real open through GRDOPN (automatic mode, the data folder) and
// the display set-up its caller does: the request reads the opened file
// through the cached inventory, over the grid size they left in GRDFILE.
class FieldRequestOpenTest : public test::OpenTest {};

TEST_F(FieldRequestOpenTest, FetchAfterARealOpen) {
    constexpr int nx = 30, ny = 20;
    std::vector<gw::Field> more;
    for (int16_t h : {int16_t(12), int16_t(24)}) {
        more.push_back(test::open_field("HGHT", " 500", h, nx, ny, 50 + h));
        more.push_back(test::open_field("HGHT", " 850", h, nx, ny, 10 + h));
    }
    more.push_back(test::open_field("TEMP", " 500", 24, nx, ny, 2));
    const gw::FileDesc desc = test::open_desc(2, nx, ny, more);
    const gw::WriteResult w = write("REQ.GRD", desc);
    ASSERT_EQ(open_new("REQ.GRD"), 0);
    int32_t st = 0;
    set_up_open_display(last_display_, st);
    ASSERT_EQ(st, 0);
    const int32_t gnx = GRDFILE.NX, gny = GRDFILE.NY;
    ASSERT_EQ(gnx, nx);
    ASSERT_EQ(gny, ny);
    ASSERT_TRUE(io::open_text(698, "ZLVLBL.GRD", io::Status::Replace) == io::kOk);
    io::write_line(698, "--START");
    LBLIDS.ILBID1 = LBLIDS.ILBID2 = 1;

    auto values_of = [&](const char* parm, const char* level, int16_t hour) {
        for (const auto& f : desc.fields)
            if (f.parm == gw::code4(parm) && f.level == gw::code4(level) && f.hour == hour)
                return f.values;
        ADD_FAILURE() << "no input " << parm << level << hour;
        return std::vector<float>(std::size_t(nx) * ny, 0.0f);
    };
    auto quantum_of = [&](const char* parm, const char* level, int16_t hour) {
        for (const auto& r : w.fields)
            if (r.parm == gw::code4(parm) && r.level == gw::code4(level) && r.hour == hour)
                return r.pack.max_error;
        return 1e9;
    };
    const std::size_t n = std::size_t(nx) * ny;
    std::vector<float>& g = work_;

    // HGHT 500 F24, then a layer mean and a time difference.
    auto& fs = FLDSPEC;
    fs.CLVL = " 500";
    fs.CLVL1 = " 850";
    fs.CLVL2 = " 500";
    fs.IFHR = 24;
    fs.IFHR1 = 12;
    fs.IFHR2 = 24;
    int32_t ier = 0;
    GRDGET(Word("HGHT"), g, gnx, gny, ier);
    ASSERT_EQ(ier, 0);
    const auto z500 = values_of("HGHT", " 500", 24);
    const double q500 = quantum_of("HGHT", " 500", 24);
    for (std::size_t i = 0; i < n; ++i) ASSERT_NEAR(g[i], z500[i], q500 + 1e-3) << i;

    fs.LVLOP = 3;
    GRDGET(Word("HGHT"), g, gnx, gny, ier);
    ASSERT_EQ(ier, 0);
    const auto z850 = values_of("HGHT", " 850", 24);
    const double q850 = quantum_of("HGHT", " 850", 24);
    for (std::size_t i = 0; i < n; ++i)
        ASSERT_NEAR(g[i], 0.5 * (z500[i] + z850[i]), 0.5 * (q500 + q850) + 1e-3) << i;

    fs.LVLOP = 0;
    fs.TIMOP = 4;
    GRDGET(Word("HGHT"), g, gnx, gny, ier);
    ASSERT_EQ(ier, 0);
    const auto z500h12 = values_of("HGHT", " 500", 12);
    const double q12 = quantum_of("HGHT", " 500", 12);
    for (std::size_t i = 0; i < n; ++i)
        ASSERT_NEAR(g[i], z500[i] - z500h12[i], q500 + q12 + 1e-3) << i;

    fs.TIMOP = 0;
    GRDGET(Word("TEMP"), g, gnx, gny, ier);
    ASSERT_EQ(ier, 0);
    const auto t = values_of("TEMP", " 500", 24);
    const double qt = quantum_of("TEMP", " 500", 24);
    for (std::size_t i = 0; i < n; ++i) ASSERT_NEAR(g[i], t[i] - 273.16, qt + 1e-3) << i;

    io::flush(698);
    EXPECT_EQ(home_.read_file("ZLVLBL.GRD"),
              "--START\n  24 -999  500 -999    1\n  24 -999  850  500    1\n"
              "  12   24  500 -999    1\n  24 -999  500 -999    1\n");
}

}  // namespace
}  // namespace zlv
