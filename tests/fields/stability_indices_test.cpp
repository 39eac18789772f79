// The fixed-level stability indices through the field request layer on a
// small grid file, and the SWEAT of single points. Each level holds one
// temperature and dew point everywhere, so every index is one number,
// worked out beside the test from its definition.
#include "fields/stability_indices.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "common/blocks.h"
#include "common/blocks_grid.h"
#include "common/constants.h"
#include "control/run_state.h"
#include "diagnostics/thermo_adiabats.h"
#include "diagnostics/thermo_moist.h"
#include "fields/field_request.h"
#include "gridfile/field_search.h"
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

constexpr int kNx = 4, kNy = 3;
constexpr std::size_t kN = std::size_t(kNx) * kNy;

// Level temperatures and dew points (Celsius) and winds (m/s).
constexpr float kT850 = 18.0f, kTd850 = 14.0f, kT700 = 6.0f, kTd700 = -2.0f, kT500 = -12.0f;

gw::Field field(const char* parm, const char* level, std::vector<float> v) {
    gw::Field f;
    f.parm = gw::code4(parm);
    f.level = gw::code4(level);
    f.hour = 24;
    f.values = std::move(v);
    return f;
}
std::vector<float> flat(float v) { return std::vector<float>(kN, v); }

class StabilityIndicesTest : public ::testing::Test {
protected:
    void SetUp() override {
        test::start_request_run(home_);
        if (HasFatalFailure()) return;
        ASSERT_EQ(io::open_text(698, path("ZLVLBL.GRD"), io::Status::Replace), io::kOk);
        io::write_line(698, "--START");
        DIAGSET.ISTBOK = 1;
        FLDSPEC.CLVL = " 500";
        FLDSPEC.CLVL1 = " 850";
        FLDSPEC.CLVL2 = " 500";
        FLDSPEC.IFHR = 24;
        grid_.assign(20 * kN + 4096, 0.0f);

        gw::FileDesc d = test::small_grid_file(kNx, kNy);
        d.fields.push_back(field("ALAT", " SFC", flat(40.0f)));
        d.fields.back().hour = 0;
        const float k = 273.16f;
        d.fields.push_back(field("TEMP", " 850", flat(kT850 + k)));
        d.fields.push_back(field("DWPT", " 850", flat(kTd850 + k)));
        d.fields.push_back(field("TEMP", " 700", flat(kT700 + k)));
        d.fields.push_back(field("DWPT", " 700", flat(kTd700 + k)));
        d.fields.push_back(field("TEMP", " 500", flat(kT500 + k)));
        // 850 hPa from 200 degrees at 15 m/s, 500 hPa from 260 at 30 m/s.
        const float r = 0.017453292f;
        d.fields.push_back(field("UGRD", " 850", flat(-15.0f * std::sin(200 * r))));
        d.fields.push_back(field("VGRD", " 850", flat(-15.0f * std::cos(200 * r))));
        d.fields.push_back(field("UGRD", " 500", flat(-30.0f * std::sin(260 * r))));
        d.fields.push_back(field("VGRD", " 500", flat(-30.0f * std::cos(260 * r))));
        const gw::WriteResult res = gw::write_grid_file(path("STB.GRD"), d);
        ASSERT_TRUE(res.ok) << res.error;
        ASSERT_TRUE(testfix::activate_grid_file(path("STB.GRD"), home_.dir().string()).ok);
        GRDFILE.NX = kNx;
        GRDFILE.NY = kNy;
    }
    void TearDown() override { io::close_all(); }
    std::string path(const std::string& name) const { return (home_.dir() / name).string(); }
    int32_t request(const char* code) {
        int32_t ier = 0;
        GRDGET(Word(code), grid_, kNx, kNy, ier);
        return ier;
    }
    std::string run_log() const {
        io::flush(kUnitRunLog);
        return home_.read_file("M.OUT");
    }

    test::TempHome home_;
    std::vector<float> grid_;
};

TEST_F(StabilityIndicesTest, ClassicIndicesFromTheirLevels) {
    const float lifted = TSA(EPT(kT850, kTd850, 850.0f), 500.0f);
    struct Row {
        const char* code;
        float want;
        float tol;  // the packing of the file's temperatures
        const char* formula;
    };
    const Row rows[] = {
        {"KINX", (kT850 - kT500) + kTd850 - (kT700 - kTd700), 0.05f, "(T850-T500)+TD850-(T700-TD700)"},
        {"TOTL", (kTd850 - kT500) + (kT850 - kT500), 0.05f, "(TD850-T500)+(T850-T500)"},
        {"VTOT", kT850 - kT500, 0.05f, "T850-T500"},
        {"CTOT", kTd850 - kT500, 0.05f, "TD850-T500"},
        {"SHOW", kT500 - lifted, 0.1f, "T500 - the 850 hPa parcel at 500"},
        {"LIFT", kT500 - lifted, 0.1f, "the request's layer 850-500"},
        {"LNDX", kT500 - lifted, 0.1f, "as LIFT"},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(std::string(r.code) + " = " + r.formula);
        ASSERT_EQ(request(r.code), 0) << run_log();
        for (std::size_t i = 0; i < kN; ++i) ASSERT_NEAR(grid_[i], r.want, r.tol) << i;
        EXPECT_EQ(DIAGSET.ISTBOK, 1);
    }
    // SWEAT: TT = 56, A = 140; B = 12 TD850 = 168; C = 2*29.1 + 58.3 knots;
    // veering from 200 to 260 in the warm sector: S = 125 (sin 60 + 0.2).
    ASSERT_EQ(request("SWET"), 0) << run_log();
    const float s850 = 15.0f * 1.9425f, s500 = 30.0f * 1.9425f;
    const float want = 140.0f + 168.0f + 2.0f * s850 + s500 + 125.0f * (std::sin(1.0471976f) + 0.2f);
    EXPECT_NEAR(grid_[0], want, 1.5f);
}

TEST_F(StabilityIndicesTest, ParcelCodeWithoutLevelListFails) {
    // No level list written: the sounding cannot be assembled, and the
    // request fails instead of showing a grid of "no CAPE".
    EXPECT_NE(request("CPOS"), 0);
    EXPECT_NE(run_log().find(" ****ERROR OPENING CURRLEV.DSP"), std::string::npos) << run_log();
    EXPECT_EQ(DIAGSET.ISTBOK, 1);
    EXPECT_EQ(FLDSPEC.CLVL, " 500");
}

// SWEAT of single points: the terms switch on and off as the index defines
// them, and the southern hemisphere takes its own shear conditions.
TEST(SweatIndex, TermsAndTheirConditions) {
    const float r = 0.017453292f;
    auto u = [&](float dir, float s) { return -s * std::sin(dir * r); };
    auto v = [&](float dir, float s) { return -s * std::cos(dir * r); };
    struct Row {
        float t850, td850, d850, s850, t500, d500, s500, lat;
        float want;
        const char* what;
    };
    const float kn = 1.9425f;
    const Row rows[] = {
        // TT = 40 < 49: no A; B = 12*5; no shear term (backing).
        {10, 5, 250, 10, -15, 200, 20, 40, 60 + 2 * 10 * kn + 20 * kn, "no A, backing wind"},
        // Negative TD850: no B.
        {10, -3, 250, 10, -15, 200, 20, 40, 2 * 10 * kn + 20 * kn, "no B"},
        // Calm at 850 hPa: direction 360, under 15 knots: no shear term.
        {10, 5, 0, 0, -15, 260, 20, 40, 60 + 20 * kn, "calm 850"},
        // Southern hemisphere: 850 from 310, 500 from 320, both strong:
        // S = 125 (sin 10 + 0.2); the northern conditions would refuse it.
        {10, 5, 310, 10, -15, 320, 20, -30,
         60 + 2 * 10 * kn + 20 * kn + 125 * (std::sin(10 * r) + 0.2f), "southern shear"},
        {10, 5, 310, 10, -15, 320, 20, 30, 60 + 2 * 10 * kn + 20 * kn, "northern: no shear"},
    };
    for (const Row& x : rows) {
        const float got = sweat_index(x.t850, x.td850, u(x.d850, x.s850), v(x.d850, x.s850),
                                      x.t500, u(x.d500, x.s500), v(x.d500, x.s500), x.lat);
        EXPECT_NEAR(got, x.want, 0.05f) << x.what;
    }
}

}  // namespace
}  // namespace zlv
