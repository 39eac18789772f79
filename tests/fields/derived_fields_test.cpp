// The derived temperature and moisture fields: the moisture family from
// stored humidity, stored dewpoint or neither, the condensation pressure,
// wet-bulb and virtual temperatures, the equivalent potential temperature,
// the wet-bulb-zero level of a column and of a grid file, missing inputs
// and inputs that admit no value. Reference values are the formulas worked
// out here from the decoded stored fields.
#include "fields/derived_fields.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "common/blocks.h"
#include "common/blocks_grid.h"
#include "common/constants.h"
#include "control/run_state.h"
#include "fields/field_request.h"
#include "gridfile/field_search.h"
#include "gridfile/level_hour_lists.h"
#include "gridwrite/grid_file_writer.h"
#include "platform/system.h"
#include "platform/units.h"
#include "support/runlog.h"
#include "tests/gridfile/grid_fixture.h"
#include "tests/gridfile/open_env.h"
#include "tests/fields/request_fixture.h"
#include "tests/support/console_fixture.h"

namespace zlv {
namespace {

namespace gw = gridwrite;

constexpr int kNx = 6, kNy = 5;
constexpr std::size_t kN = std::size_t(kNx) * kNy;
constexpr float kMiss = 9.9e31f;

bool is_missing(float v) { return !(std::fabs(v) < 1.0e25f); }

// Values by point: BASE + DX i + DY j.
std::vector<float> ramp(float base, float dx, float dy) {
    std::vector<float> v(kN);
    for (int j = 0; j < kNy; ++j)
        for (int i = 0; i < kNx; ++i)
            v[std::size_t(j) * kNx + i] = base + dx * float(i) + dy * float(j);
    return v;
}

// Reference formulas (T in K, P in hPa).
double es_ref(double x) { return std::exp(26.66082 - 0.009137902 * x - 6106.396 / x); }
double dewpoint_ref(double t, double rh) {
    rh = std::min(100.0, std::max(1.0, rh));
    const double c = 0.009137902 * t + 6106.396 / t - std::log(rh / 100.0);
    return (c - std::sqrt(std::max(0.0, c * c - 223.1986))) * 54.71715;
}
double amixr_ref(double t, double p) {  // g/kg, t in K
    const double tc = t - 273.16;
    const double e = 6.1078 * std::exp(17.26939 * tc / (tc + 237.3)) * (1 + 5e-7 * p);
    return 621.97 * e / (p - e);
}
double thetae_ref(double tdc, double t, double p) {
    const double e = 6.112 * std::exp(17.67 * tdc / (tdc + 243.5)) * (1.0006223 + 3.777778e-6 * p);
    const double r = std::max(621.97 * e / (p - e), 1e-5);
    const double tdk = tdc + 273.15;
    const double tl = 1 / (1 / (tdk - 56) + 0.00125 * std::log(t / tdk)) + 56;
    return t * std::pow(1000 / p, 0.2857143 - 8e-5 * r) *
           std::exp((3.376 / tl - 0.00254) * r * (1 + 0.00081 * r));
}

class DerivedFieldsTest : public ::testing::Test {
protected:
    void SetUp() override {
        test::start_request_run(home_);
        if (HasFatalFailure()) return;
        FLDSPEC.IFHR = 12;
        grid_.assign(12 * kN + 8192, 0.0f);
        write_file();
    }
    void TearDown() override { io::close_all(); }

    std::string path(const std::string& name) const { return (home_.dir() / name).string(); }

    void write_file() {
        gw::FileDesc d = test::small_grid_file(kNx, kNy);
        d.fields.push_back(test::file_field("ALAT", " SFC", 0, ramp(40, 0.5f, 0.5f)));
        // Hour 12. " 700": humidity stored, 0 and above 100 among it.
        d.fields.push_back(test::file_field("TEMP", " 700", 12, ramp(262, 1.5f, 0.8f)));
        std::vector<float> rh = ramp(5, 6, 12);
        rh[0] = 0.0f;
        rh[1] = 150.0f;
        rh[2] = 100.0f;
        d.fields.push_back(test::file_field("RELH", " 700", 12, rh));
        // " 850": dewpoint stored, above the temperature at some points.
        d.fields.push_back(test::file_field("TEMP", " 850", 12, ramp(275, 1.0f, 0.5f)));
        d.fields.push_back(test::file_field("DWPT", " 850", 12, ramp(268, 2.5f, 1.0f)));
        // " 500": temperature only.
        d.fields.push_back(test::file_field("TEMP", " 500", 12, ramp(250, 0.7f, 0.4f)));
        // Hour 6: a saturated column from 1000 to 500 hPa over terrain.
        const float t6[4] = {283, 278, 268, 250}, z6[4] = {110, 1500, 3100, 5700};
        const char* l6[4] = {"1000", " 850", " 700", " 500"};
        for (int l = 0; l < 4; ++l) {
            d.fields.push_back(test::file_field("TEMP", l6[l], 6, ramp(t6[l], 0.3f, -0.2f)));
            d.fields.push_back(test::file_field("DWPT", l6[l], 6, ramp(t6[l], 0.3f, -0.2f)));
            d.fields.push_back(test::file_field("HGHT", l6[l], 6, ramp(z6[l], 4, 3)));
        }
        std::vector<float> terrain(kN, 50.0f);
        for (std::size_t k = 0; k < kN; k += 4) terrain[k] = 1200.0f;  // above the 1000 hPa level
        d.fields.push_back(test::file_field("HGHT", " SFC", 0, terrain));
        // Hour 18: terrain stored; the 700 hPa height varies so that 3000 m
        // lies below it at some points and above it at others.
        std::vector<float> ground = ramp(0, 0, 100);
        ground[kN - 1] = 3500.0f;
        d.fields.push_back(test::file_field("HGHT", " SFC", 18, ground));
        const char* l18[4] = {"1000", " 850", " 700", " 500"};
        const std::vector<float> z18[4] = {ramp(100, 0, 0), ramp(1500, 10, 0), ramp(2700, 150, 5),
                                           ramp(5600, 0, 10)};
        const float t18[4] = {288, 280, 270, 255};
        for (int l = 0; l < 4; ++l) {
            d.fields.push_back(test::file_field("HGHT", l18[l], 18, z18[l]));
            d.fields.push_back(test::file_field("TEMP", l18[l], 18, ramp(t18[l], 0.5f, 0.3f)));
        }
        // Hours 0 and 48 of a tendency.
        d.fields.push_back(test::file_field("HGHT", " 300", 0, ramp(9000, 5, 2)));
        d.fields.push_back(test::file_field("HGHT", " 300", 48, ramp(9100, 9, 1)));
        result_ = gw::write_grid_file(path("DER.GRD"), d);
        ASSERT_TRUE(result_.ok) << result_.error;
        ASSERT_TRUE(testfix::activate_grid_file(path("DER.GRD"), home_.dir().string()).ok);
        GRDFILE.NX = kNx;
        GRDFILE.NY = kNy;
    }

    const std::vector<float>& decoded(const char* parm, const char* level, int16_t hour) const {
        for (const auto& r : result_.fields)
            if (r.parm == gw::code4(parm) && r.level == gw::code4(level) && r.hour == hour)
                return r.pack.decoded;
        ADD_FAILURE() << "no field " << parm << level << hour;
        static const std::vector<float> none(kN, 0.0f);
        return none;
    }

    int32_t request(const char* code, const char* level, int32_t hour = 12) {
        FLDSPEC.CLVL = level;
        FLDSPEC.IFHR = int16_t(hour);
        int32_t ier = 0;
        GRDGET(Word(code), grid_, kNx, kNy, ier);
        return ier;
    }
    std::string run_log() const {
        io::flush(kUnitRunLog);
        return home_.read_file("M.OUT");
    }

    test::TempHome home_;
    gw::WriteResult result_;
    std::vector<float> grid_;
};

struct Case {
    const char* code;
    std::function<double(double t, double p, double rh, double td)> want;  // K, hPa, %, K
    double tol;                                                            // relative
};

// Expected values of the family from T, P and the humidity and dewpoint as
// the routine sees them.
const Case kFamily[] = {
    {"DWPT", [](double, double, double, double td) { return td - 273.16; }, 1e-5},
    {"SVPR", [](double t, double, double, double) { return es_ref(t); }, 1e-5},
    {"SMIX", [](double t, double p, double, double) { return 0.622 * es_ref(t) / (p - es_ref(t)); },
     1e-5},
    {"MIXR", [](double t, double p, double rh, double) { return amixr_ref(t, p) * rh * 1e-5; },
     1e-4},
    {"VAPR",
     [](double, double, double, double td) {
         const double c = td - 273.15;
         return 6.112 * std::exp(17.67 * c / (c + 243.5));
     },
     1e-5},
    {"SPFH",
     [](double t, double p, double, double) {
         const double tw = std::trunc(t);
         const double e7 = std::exp(33.09376 - 0.009137902 * tw - 6106.396 / tw);
         return e7 / (p - 0.000607717 * e7);
     },
     1e-5},
    {"LVAP", [](double t, double, double, double) { return 2.5e6 - 2370 * (t - 273.15); }, 1e-6},
    {"DPDP", [](double t, double, double, double td) { return t - td; }, 1e-4},
};

TEST_F(DerivedFieldsTest, MoistureFamilyFromStoredHumidity) {
    const auto& t = decoded("TEMP", " 700", 12);
    const auto& rh = decoded("RELH", " 700", 12);
    for (const auto& c : kFamily) {
        ASSERT_EQ(request(c.code, " 700"), 0) << c.code;
        for (std::size_t k = 0; k < kN; ++k) {
            const double r = std::max(double(rh[k]), 1e-5);  // the stored floor
            const double td = dewpoint_ref(t[k], r);
            const double want = c.want(t[k], 700.0, r, td);
            ASSERT_NEAR(grid_[k], want, std::fabs(want) * c.tol + 2e-3) << c.code << " " << k;
        }
    }
    // Humidity limited to 1..100 for the dewpoint: 0 % acts as 1 %, 150 %
    // as saturation (the dewpoint is the temperature).
    ASSERT_LT(rh[0], 1.0f);
    ASSERT_GT(rh[1], 100.0f);
    ASSERT_EQ(request("DWPT", " 700"), 0);
    EXPECT_NEAR(grid_[0], dewpoint_ref(t[0], 1.0) - 273.16, 1e-3);
    EXPECT_NEAR(grid_[1], t[1] - 273.16, 1e-3);
    // The wet-bulb potential temperature lies below the potential
    // temperature; the saturated equivalent potential temperature lies above
    // the wet-bulb potential temperature of saturated air, so the deficit is
    // negative.
    ASSERT_EQ(request("WBPT", " 700"), 0);
    for (std::size_t k = 0; k < kN; ++k) {
        const double theta_c = t[k] * std::pow(1000.0 / 700.0, 0.2857143) - 273.16;
        ASSERT_LT(grid_[k], theta_c) << k;
        ASSERT_GT(grid_[k], -40.0f) << k;
    }
    ASSERT_EQ(request("SDEF", " 700"), 0);
    for (std::size_t k = 0; k < kN; ++k) {
        ASSERT_LT(grid_[k], 0.0f) << k;
        ASSERT_GT(grid_[k], -200.0f) << k;
    }
    // The stored humidity itself is the answer for "RELH".
    ASSERT_EQ(request("RELH", " 700"), 0);
    EXPECT_FLOAT_EQ(grid_[1], rh[1]);
}

TEST_F(DerivedFieldsTest, MoistureFamilyFromStoredDewpointOrNeither) {
    struct Level {
        const char* level;
        bool dewpoint_stored;
    };
    for (const Level lv : {Level{" 850", true}, Level{" 500", false}}) {
        const auto& t = decoded("TEMP", lv.level, 12);
        std::vector<double> td(kN);
        for (std::size_t k = 0; k < kN; ++k)
            td[k] = lv.dewpoint_stored ? decoded("DWPT", lv.level, 12)[k] : t[k] - 30.0;
        const double p = std::atof(lv.level);
        ASSERT_EQ(request("RELH", lv.level), 0) << lv.level;
        for (std::size_t k = 0; k < kN; ++k)
            ASSERT_NEAR(grid_[k], 100 * es_ref(td[k]) / es_ref(t[k]), 1e-3 * grid_[k])
                << lv.level << k;
        for (const auto& c : kFamily) {
            ASSERT_EQ(request(c.code, lv.level), 0) << c.code << lv.level;
            for (std::size_t k = 0; k < kN; ++k) {
                const double rh = 100 * es_ref(td[k]) / es_ref(t[k]);
                const double want = c.want(t[k], p, rh, td[k]);
                ASSERT_NEAR(grid_[k], want, std::fabs(want) * c.tol + 2e-3)
                    << c.code << lv.level << k;
            }
        }
    }
    // A dewpoint above the temperature gives a humidity above 100, no limit.
    ASSERT_EQ(request("RELH", " 850"), 0);
    const auto& t = decoded("TEMP", " 850", 12);
    const auto& td = decoded("DWPT", " 850", 12);
    const std::size_t last = kN - 1;
    ASSERT_GT(td[last], t[last]);
    EXPECT_GT(grid_[last], 100.0f);
    EXPECT_TRUE(std::isfinite(grid_[last]));
}

TEST_F(DerivedFieldsTest, WetBulbAndCondensationPressureFromHumidity) {
    const auto& t = decoded("TEMP", " 700", 12);
    const auto& rh = decoded("RELH", " 700", 12);
    ASSERT_EQ(request("CNPR", " 700"), 0);
    std::vector<float> cnpr(grid_.begin(), grid_.begin() + kN);
    ASSERT_EQ(request("CNPD", " 700"), 0);
    for (std::size_t k = 0; k < kN; ++k) {
        const double tk = double(t[k]) - 273.16 + 273.15;
        const double td = dewpoint_ref(tk, std::max(double(rh[k]), 1e-5));
        const double tl = td - (tk - td) * (41.178204 / tk + 0.0015945203 * td - 0.37329638);
        const double pc = 700.0 * std::pow(tl / tk, 3.4982569);
        ASSERT_NEAR(cnpr[k], pc, 0.01) << k;
        ASSERT_NEAR(grid_[k], 700.0 - pc, 0.01) << k;
    }
    // The wet-bulb temperature lies between the dewpoint and the
    // temperature (at saturation it is the temperature); the three modes
    // are one value in kelvin, Celsius and Fahrenheit.
    ASSERT_EQ(request("WBTK", " 700"), 0);
    std::vector<float> wk(grid_.begin(), grid_.begin() + kN);
    ASSERT_EQ(request("WBTC", " 700"), 0);
    std::vector<float> wc(grid_.begin(), grid_.begin() + kN);
    ASSERT_EQ(request("WBTF", " 700"), 0);
    for (std::size_t k = 0; k < kN; ++k) {
        const double tk = double(t[k]) - 0.01;
        const double td = dewpoint_ref(tk, std::max(double(rh[k]), 1e-5));
        ASSERT_LE(wk[k], tk + 0.05) << k;
        ASSERT_GE(wk[k], td - 0.05) << k;
        ASSERT_NEAR(wc[k], wk[k] - 273.15, 1e-3) << k;
        ASSERT_NEAR(grid_[k], wk[k] * 1.8 - 459.67, 2e-3) << k;
    }
    EXPECT_NEAR(wk[2], t[2] - 0.01, 0.05);  // 100 %
    EXPECT_NEAR(wk[1], t[1] - 0.01, 0.05);  // 150 % taken as 100 %
}

TEST_F(DerivedFieldsTest, VirtualAndEquivalentPotentialTemperature) {
    const auto& t = decoded("TEMP", " 850", 12);
    const auto& td = decoded("DWPT", " 850", 12);
    ASSERT_EQ(request("VTMK", " 850"), 0);
    for (std::size_t k = 0; k < kN; ++k) {
        const double tk = double(t[k]) - 273.16 + 273.16;
        const double w = amixr_ref(double(td[k]), 850.0);  // the air's vapour
        ASSERT_NEAR(grid_[k], tk * (1 + 0.001 * w * 1.6077946) / (1 + 0.001 * w), 2e-3) << k;
    }
    struct Mode {
        int32_t mode;
        const char* level;
        std::function<double(std::size_t)> dewpoint_c;
    };
    const auto& t5 = decoded("TEMP", " 500", 12);
    const Mode modes[] = {
        {1, " 850", [&](std::size_t k) { return td[k] - 273.16; }},
        {2, " 850", [&](std::size_t k) { return t[k] - 273.16; }},
        {1, " 500", [&](std::size_t k) { return t5[k] - 30.0 - 273.16; }},
    };
    for (const auto& m : modes) {
        FLDSPEC.CLVL = m.level;
        int32_t ier = 0;
        THETAE(grid_, kNx, kNy, 2, m.mode, ier);
        ASSERT_EQ(ier, 0);
        const auto& tt = decoded("TEMP", m.level, 12);
        for (std::size_t k = 0; k < kN; ++k) {
            const double want = thetae_ref(m.dewpoint_c(k), tt[k], std::atof(m.level));
            ASSERT_NEAR(grid_[kN + k], want, 2e-5 * want) << m.mode << m.level << k;
        }
    }
    // Without a temperature there is nothing to derive.
    FLDSPEC.CLVL = " 250";
    int32_t ier = 0;
    THETAE(grid_, kNx, kNy, 1, 1, ier);
    EXPECT_EQ(ier, 301);
}

TEST_F(DerivedFieldsTest, MissingInputsAndImpossibleInputsGiveMissing) {
    // Points: ordinary, missing T, missing P (1E30 as the calculator marks
    // it), pressure 0, pressure below 0, missing mixing ratio / humidity.
    const std::vector<float> t = {20, kMiss, 20, 20, 20, 20};
    const std::vector<float> p = {900, 900, 1.0e30f, 0, -5, 900};
    const std::vector<float> rh = {50, 50, 50, 50, 50, kMiss};
    const std::vector<float> w = {0.008f, 0.008f, 0.008f, 0.008f, 0.008f, kMiss};
    const int32_t nx = int32_t(t.size()), ny = 1;

    std::vector<float> out(t.size(), 0.0f);
    int32_t ier = -1;
    CALCVTEMP(out, t, p, nx, ny, ier);
    EXPECT_EQ(ier, 0);
    const double wsat = amixr_ref(20 + 273.16, 900);
    EXPECT_NEAR(out[0], 293.16 * (1 + 0.001 * wsat * 1.6077946) / (1 + 0.001 * wsat), 2e-3);
    for (std::size_t k = 1; k < 5; ++k) EXPECT_FLOAT_EQ(out[k], kMiss) << k;
    // With the dew point, the vapour is the air's own; a missing dew point
    // gives missing, not the saturated value.
    const std::vector<float> td = {10, 10, 10, 10, 10, kMiss};
    CALCVTEMP(out, t, p, nx, ny, ier, td);
    const double wair = amixr_ref(10 + 273.16, 900);
    EXPECT_NEAR(out[0], 293.16 * (1 + 0.001 * wair * 1.6077946) / (1 + 0.001 * wair), 2e-3);
    for (std::size_t k = 1; k < 6; ++k) EXPECT_FLOAT_EQ(out[k], kMiss) << k;

    DPTEMP(w, p, nx, ny, out);
    const double e = 1000 * 0.008 * 900 / (1000 * 0.008 + 621.97);
    const double x = std::log(e / 6.1078);
    EXPECT_NEAR(out[0], 237.3 * x / (17.26939 - x), 1e-3);
    for (std::size_t k = 2; k < 6; ++k) EXPECT_FLOAT_EQ(out[k], kMiss) << k;

    for (int32_t mode : {1, 2, 3}) {
        CWBT(p, t, rh, nx, ny, mode, out);
        EXPECT_FALSE(is_missing(out[0])) << mode;
        for (std::size_t k = 1; k < 6; ++k) EXPECT_FLOAT_EQ(out[k], kMiss) << mode << " " << k;
    }

    // The dewpoint may be written over the mixing ratio.
    std::vector<float> same = w;
    DPTEMP(same, p, nx, ny, same);
    EXPECT_NEAR(same[0], 237.3 * x / (17.26939 - x), 1e-3);
}

TEST_F(DerivedFieldsTest, WetBulbZeroOfOneColumn) {
    // Saturated columns: the wet-bulb temperature is the temperature, so the
    // 0 C level is where the temperature crosses 273.15 K.
    struct Column {
        const char* what;
        std::vector<float> p, z, t;
        float p_want, z_want, t_want;  // kMiss: all missing
    };
    const Column cols[] = {
        {"crosses between levels 2 and 3",
         {1000, 850, 700},
         {100, 1500, 3100},
         {283, 278, 268},
         850 - 150 * 0.485f,
         1500 + 1600 * 0.485f,
         273.15f},
        // The level above the bottom is already below 0 C: the layer from
        // the bottom to it holds the crossing.
        {"crosses above the bottom",
         {1000, 850},
         {100, 1500},
         {275, 271},
         1000 - 150 * 0.4625f,
         100 + 1400 * 0.4625f,
         273.15f},
        {"bottom below 0 C", {1000, 850}, {100, 1500}, {270, 265}, 1000, 20, 270},
        {"never below 0 C", {1000, 850, 700}, {100, 1500, 3100}, {290, 285, 280}, 1000, 20, 290},
        {"one level", {1000}, {100}, {283}, 1000, 20, 283},
        {"no level", {}, {}, {}, kMiss, kMiss, kMiss},
    };
    for (const auto& c : cols) {
        float p = 0, z = 0, t = 0;
        WBZERO(20.0f, c.p, c.z, c.t, c.t, int32_t(c.p.size()), p, z, t);
        if (c.p_want == kMiss) {
            EXPECT_TRUE(is_missing(p) && is_missing(z) && is_missing(t)) << c.what;
            continue;
        }
        // The saturated adiabat through a saturated level meets its
        // temperature to within about 0.2 K.
        EXPECT_NEAR(p, c.p_want, 2.5) << c.what;
        EXPECT_NEAR(z, c.z_want, 25.0) << c.what;
        EXPECT_NEAR(t, c.t_want, 0.25) << c.what;
    }
    // A count beyond the arrays reads only what is there.
    const std::vector<float> p2 = {1000, 850}, z2 = {100, 1500}, t2 = {283, 278};
    float p = 0, z = 0, t = 0;
    WBZERO(20.0f, p2, z2, t2, t2, 40, p, z, t);
    EXPECT_FLOAT_EQ(p, 1000.0f);
}

TEST_F(DerivedFieldsTest, WetBulbZeroOfTheGridFile) {
    // No level list yet: the routine fails with its text.
    EXPECT_EQ(request("PWBZ", " 500", 6), 1);
    EXPECT_NE(run_log().find(" ****ERROR OPENING CURRLEV.DSP"), std::string::npos);

    FLDSPEC.IFHR = 6;
    char ierr = ' ';
    SAVLVTM(ierr);
    ASSERT_EQ(ierr, '0');
    const auto& z850 = decoded("HGHT", " 850", 6);
    const auto& z700 = decoded("HGHT", " 700", 6);
    const auto& t850 = decoded("TEMP", " 850", 6);
    const auto& t700 = decoded("TEMP", " 700", 6);
    const auto& terrain = decoded("HGHT", " SFC", 0);
    ASSERT_EQ(request("PWBZ", " 500", 6), 0);
    std::vector<float> pw(grid_.begin(), grid_.begin() + kN);
    ASSERT_EQ(request("HWBZ", " 500", 6), 0);
    std::vector<float> hw(grid_.begin(), grid_.begin() + kN);
    ASSERT_EQ(request("TWBZ", " 500", 6), 0);
    for (std::size_t k = 0; k < kN; ++k) {
        // Columns over high terrain start at 850 hPa; all cross 0 C
        // between 850 and 700 hPa.
        const double tk850 = t850[k] - 273.16 + 273.15, tk700 = t700[k] - 273.16 + 273.15;
        const double f = (273.15 - tk850) / (tk700 - tk850);
        ASSERT_NEAR(pw[k], 850 - 150 * f, 2.5) << k;
        ASSERT_NEAR(hw[k], z850[k] + f * (z700[k] - z850[k]) - terrain[k], 25.0) << k;
        ASSERT_NEAR(grid_[k], 0.0, 0.25) << k;
    }
    EXPECT_NE(run_log().find("CALCWBZ: BELOW GROUND LEVEL"), std::string::npos);
    EXPECT_EQ(FLDSPEC.CLVL, " 500");

    // Hour 0 has no level with all four inputs: every column is empty.
    FLDSPEC.IFHR = 0;
    SAVLVTM(ierr);
    ASSERT_EQ(request("PWBZ", " 500", 0), 0);
    for (std::size_t k = 0; k < kN; ++k) ASSERT_TRUE(is_missing(grid_[k])) << k;
}

// A run that stores its terrain with the forecasts only (hour 24, none at
// hour 0): the height above ground uses the terrain of the request's hour
// and the levels below it are left out of the columns.
TEST_F(DerivedFieldsTest, WetBulbZeroTakesTheTerrainOfTheRequestHourWithoutHourZero) {
    gw::FileDesc d = test::small_grid_file(kNx, kNy);
    d.fields.push_back(test::file_field("ALAT", " SFC", 0, ramp(40, 0.5f, 0.5f)));
    const float t[4] = {283, 278, 268, 250}, z[4] = {110, 1500, 3100, 5700};
    const char* lv[4] = {"1000", " 850", " 700", " 500"};
    for (int l = 0; l < 4; ++l) {
        d.fields.push_back(test::file_field("TEMP", lv[l], 24, ramp(t[l], 0.3f, -0.2f)));
        d.fields.push_back(test::file_field("DWPT", lv[l], 24, ramp(t[l], 0.3f, -0.2f)));
        d.fields.push_back(test::file_field("HGHT", lv[l], 24, ramp(z[l], 4, 3)));
    }
    std::vector<float> terrain(kN, 50.0f);
    for (std::size_t k = 0; k < kN; k += 4) terrain[k] = 1200.0f;  // above the 1000 hPa level
    d.fields.push_back(test::file_field("HGHT", " SFC", 24, terrain));
    const gw::WriteResult r = gw::write_grid_file(path("T24.GRD"), d);
    ASSERT_TRUE(r.ok) << r.error;
    ASSERT_TRUE(testfix::activate_grid_file(path("T24.GRD"), home_.dir().string()).ok);
    GRDFILE.NX = kNx;
    GRDFILE.NY = kNy;
    auto stored = [&](const char* parm, const char* level) {
        for (const auto& f : r.fields)
            if (f.parm == gw::code4(parm) && f.level == gw::code4(level)) return f.pack.decoded;
        ADD_FAILURE() << "no field " << parm << level;
        return std::vector<float>(kN, 0.0f);
    };
    FLDSPEC.IFHR = 24;
    char ierr = ' ';
    SAVLVTM(ierr);
    ASSERT_EQ(ierr, '0');
    const auto ground = stored("HGHT", " SFC");
    const auto z850 = stored("HGHT", " 850"), z700 = stored("HGHT", " 700");
    const auto t850 = stored("TEMP", " 850");
    const auto t700 = stored("TEMP", " 700");
    ASSERT_EQ(request("HWBZ", " 500", 24), 0);
    for (std::size_t k = 0; k < kN; ++k) {
        // Every column, from 1000 hPa or (over the high terrain) from
        // 850 hPa, crosses 0 C between 850 and 700 hPa.
        const double tk850 = t850[k] + 273.15 - 273.16, tk700 = t700[k] + 273.15 - 273.16;
        const double f = (273.15 - tk850) / (tk700 - tk850);
        ASSERT_NEAR(grid_[k], z850[k] + f * (z700[k] - z850[k]) - ground[k], 25.0) << k;
    }
    EXPECT_NE(run_log().find("CALCWBZ: BELOW GROUND LEVEL"), std::string::npos);
}

// The constant-height value the test expects at point k: linear in height
// between the ordered levels that bracket H strictly, missing below the
// surface, above the top or on a level height.
double constant_height_want(const std::vector<std::vector<float>>& z,
                            const std::vector<float>& zsfc,
                            const std::function<double(std::size_t l, std::size_t k)>& f, double h,
                            std::size_t k) {
    if (zsfc[k] > h || h > z.back()[k]) return kMiss;
    for (std::size_t l = 0; l + 1 < z.size(); ++l)
        if (z[l][k] < h && h < z[l + 1][k])
            return f(l, k) + (f(l + 1, k) - f(l, k)) * (h - z[l][k]) / (z[l + 1][k] - z[l][k]);
    return kMiss;
}

TEST_F(DerivedFieldsTest, ConstantHeightFieldsInterpolateBetweenTheirOwnLevels) {
    FLDSPEC.IFHR = 18;
    char ierr = ' ';
    SAVLVTM(ierr);
    ASSERT_EQ(ierr, '0');
    const char* levels[4] = {"1000", " 850", " 700", " 500"};
    const double press[4] = {1000, 850, 700, 500};
    struct Case {
        const char* code;
        const char* level;
        bool feet;
        std::function<double(std::size_t l, std::size_t k)> f;
    };
    auto temp = [&](double off) {
        return [&, off](std::size_t l, std::size_t k) {
            return decoded("TEMP", levels[l], 18)[k] + off;
        };
    };
    const Case cases[] = {
        {"HGHT", "H030", false,
         [&](std::size_t l, std::size_t k) { return decoded("HGHT", levels[l], 18)[k]; }},
        {"TEMP", "H030", false, temp(-273.16)},
        {"TMPK", "H030", false, temp(0)},
        {"PRES", "H030", false, [&](std::size_t l, std::size_t) { return press[l]; }},
        {"TMPK", "H100", true, temp(0)},
        {"HGHT", "H100", true,
         [&](std::size_t l, std::size_t k) { return decoded("HGHT", levels[l], 18)[k] * 3.28; }},
        {"TMPK", "H000", false, temp(0)},
        {"TMPK", "H999", false, temp(0)},
    };
    for (const auto& c : cases) {
        RUNSET.LFEET = c.feet;
        const double scale = c.feet ? 3.28 : 1.0;
        std::vector<std::vector<float>> z;
        for (const char* l : levels) {
            z.push_back(decoded("HGHT", l, 18));
            for (float& v : z.back()) v = float(v * scale);
        }
        std::vector<float> zsfc = decoded("HGHT", " SFC", 18);
        for (float& v : zsfc) v = float(v * scale);
        const double h = 100.0 * std::atoi(c.level + 1);
        ASSERT_EQ(request(c.code, c.level, 18), 0) << c.code << c.level;
        int bracketed = 0, pairs_seen[3] = {0, 0, 0};
        for (std::size_t k = 0; k < kN; ++k) {
            const double want = constant_height_want(z, zsfc, c.f, h, k);
            if (want == kMiss) {
                ASSERT_TRUE(is_missing(grid_[k])) << c.code << c.level << k;
                continue;
            }
            ++bracketed;
            for (std::size_t l = 0; l < 3; ++l) pairs_seen[l] += z[l][k] < h && h < z[l + 1][k];
            ASSERT_NEAR(grid_[k], want, 1e-3 * std::fabs(want) + 1e-2) << c.code << c.level << k;
        }
        if (std::string(c.level) == "H030") {
            // Both the 850-700 and the 700-500 layer are used, the high
            // terrain point is missing.
            EXPECT_GT(pairs_seen[1], 0);
            EXPECT_GT(pairs_seen[2], 0);
            EXPECT_TRUE(is_missing(grid_[kN - 1]));
        }
        if (std::string(c.level) == "H999" || std::string(c.level) == "H000")
            EXPECT_EQ(bracketed, 0) << c.level;
        else
            EXPECT_GT(bracketed, 0) << c.level;
    }
    RUNSET.LFEET = false;

    // Without the surface height the second level's heights act as the
    // surface (hour 6): 1000 m lies below it everywhere.
    FLDSPEC.IFHR = 6;
    SAVLVTM(ierr);
    ASSERT_EQ(request("TMPK", "H010", 6), 0);
    for (std::size_t k = 0; k < kN; ++k) ASSERT_TRUE(is_missing(grid_[k])) << k;
    ASSERT_EQ(request("TMPK", "H050", 6), 0);
    EXPECT_FALSE(is_missing(grid_[0]));

    // One pressure level only (hour 0 lists " SFC" and " 300"): nothing to
    // bracket, every point missing.
    FLDSPEC.IFHR = 0;
    SAVLVTM(ierr);
    ASSERT_EQ(request("HGHT", "H090", 0), 0);
    for (std::size_t k = 0; k < kN; ++k) ASSERT_TRUE(is_missing(grid_[k])) << k;

    EXPECT_EQ(request("HGHT", "H0X0", 0), 99);
}

TEST_F(DerivedFieldsTest, ConstantHeightWithoutLevelListFails) {
    const std::size_t before = run_log().size();
    EXPECT_EQ(request("TEMP", "H030", 18), 1);
    EXPECT_NE(run_log().find(" ****ERROR OPENING CURRLEV.DSP", before), std::string::npos);
}

TEST_F(DerivedFieldsTest, TendencyOverTwoDaysUsesTheFullTimeStep) {
    FLDSPEC.TIMOP = 5;
    FLDSPEC.IFHR1 = 0;
    FLDSPEC.IFHR2 = 48;
    ASSERT_EQ(request("HGHT", " 300", 48), 0);
    const auto& h0 = decoded("HGHT", " 300", 0);
    const auto& h48 = decoded("HGHT", " 300", 48);
    for (std::size_t k = 0; k < kN; ++k)
        ASSERT_NEAR(grid_[k], (h48[k] - h0[k]) / 172800.0, 1e-7) << k;
}

}  // namespace
}  // namespace zlv
