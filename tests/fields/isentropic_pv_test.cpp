// Isentropic surfaces and potential vorticity on a small grid file.
//
// The columns (hour 12, every point alike in theta; the wind and the
// surface pressure vary over the grid):
//
//   level   theta (K)   height        u    v (i the column, 0-based)
//   SFC     -           -             -    -       PRES 1000 + 2 i (hPa)
//   1000    290         100           0    3 + 1.5 i
//   850     296         (not stored)  0    4 + 1.5 i
//   700     305         3000          0    (not stored)
//   500     315         5600          10   8 + 3 i + 0.5 i^2
//   300     330         9200          10   12 + 3 i
//
// so 300 K lies between 850 and 700 hPa, 285 K below the lowest level and
// 400 K above the top. Heights, winds and theta per level are simple
// enough that the expected values are written out here.
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <string>
#include <vector>

#include "common/blocks.h"
#include "common/blocks_grid.h"
#include "fields/field_request.h"
#include "fields/isentropic_interp.h"
#include "fields/potential_vorticity.h"
#include "gridfile/field_read.h"
#include "gridfile/level_hour_lists.h"
#include "gridwrite/grid_file_writer.h"
#include "platform/units.h"
#include "tests/fields/request_fixture.h"
#include "tests/fields/written_grid.h"
#include "tests/gridfile/grid_fixture.h"

namespace zlv {
namespace {

namespace gw = gridwrite;

constexpr int kNx = 6, kNy = 5;
constexpr std::size_t kN = std::size_t(kNx) * kNy;
constexpr double kKappa = 0.2857143;
constexpr double kDx = 50000.0;  // m, the spacing the map source hands out
constexpr double kF = 1.0e-4;    // s-1

struct Level {
    const char* code;
    double p, theta, z;  // z < 0: not stored
    double u;
    double v0, vi, vii;  // v = v0 + vi i + vii i^2; v0 < 0: not stored
};
const Level kLevels[] = {
    {"1000", 1000, 290, 100, 0, 3, 1.5, 0},  {" 850", 850, 296, -1, 0, 4, 1.5, 0},
    {" 700", 700, 305, 3000, 0, -1, 0, 0},   {" 500", 500, 315, 5600, 10, 8, 3, 0.5},
    {" 300", 300, 330, 9200, 10, 12, 3, 0},
};

double temp_k(const Level& l) { return l.theta * std::pow(l.p / 1000.0, kKappa); }
double surface_pressure(std::size_t k) { return 1000.0 + 2.0 * double(k % kNx); }

std::vector<float> constant(double v) { return std::vector<float>(kN, float(v)); }
std::vector<float> by_column(double a, double b, double c = 0) {
    std::vector<float> out(kN);
    for (std::size_t k = 0; k < kN; ++k) {
        const double i = double(k % kNx);
        out[k] = float(a + b * i + c * i * i);
    }
    return out;
}

bool finite_or_missing(float v) { return std::isfinite(v); }

class IsentropicTest : public ::testing::Test {
protected:
    void SetUp() override {
        test::start_request_run(home_);
        if (HasFatalFailure()) return;
        grid_.assign(40 * kN + 16384, 0.0f);
        gw::FileDesc d = test::small_grid_file(kNx, kNy);
        std::vector<float> ps(kN);
        for (std::size_t k = 0; k < kN; ++k) ps[k] = float(surface_pressure(k));
        d.fields.push_back(test::file_field("PRES", " SFC", 12, ps));
        d.fields.push_back(test::file_field("HGHT", " SFC", 12, constant(50)));
        for (const Level& l : kLevels) {
            d.fields.push_back(test::file_field("TEMP", l.code, 12, constant(temp_k(l))));
            d.fields.push_back(test::file_field("RELH", l.code, 12, constant(50)));
            d.fields.push_back(test::file_field("UGRD", l.code, 12, constant(l.u)));
            if (l.z >= 0) d.fields.push_back(test::file_field("HGHT", l.code, 12, constant(l.z)));
            if (l.v0 >= 0) d.fields.push_back(test::file_field("VGRD", l.code, 12, by_column(l.v0, l.vi, l.vii)));
        }
        ASSERT_NO_FATAL_FAILURE(test::open_written_grid(home_, "ISEN.GRD", d, kNx, kNy));
    }
    void TearDown() override { io::close_all(); }

    int32_t request(const char* code, const char* level) {
        FLDSPEC.CLVL = level;
        FLDSPEC.LVLOP = 0;
        int32_t ier = 0;
        GRDGET(Word(code), grid_, kNx, kNy, ier);
        return ier;
    }
    std::vector<float> field(const char* code, const char* level) {
        EXPECT_EQ(request(code, level), 0) << code << level;
        return std::vector<float>(grid_.begin(), grid_.begin() + std::ptrdiff_t(kN));
    }
    std::string run_log() const {
        io::flush(kUnitRunLog);
        return home_.read_file("M.OUT");
    }

    test::TempHome home_;
    std::vector<float> grid_;
};

// p^kappa linear in theta between the levels A (below) and B.
double pk_interp(const Level& a, const Level& b, double th) {
    const double ka = std::pow(a.p, kKappa), kb = std::pow(b.p, kKappa);
    return ka - (ka - kb) * (th - a.theta) / (b.theta - a.theta);
}

TEST_F(IsentropicTest, TheSurfaceBetweenTwoLevelsInterpolatesInPToTheKappa) {
    const Level &lo = kLevels[1], &up = kLevels[2];
    const double pk = pk_interp(lo, up, 300.0);
    const double p = std::pow(pk, 1.0 / kKappa);
    const double w = (std::pow(lo.p, kKappa) - pk) / (std::pow(lo.p, kKappa) - std::pow(up.p, kKappa));
    const auto pres = field("PRES", "I300");
    const auto temp = field("TMPK", "I300");
    const auto u = field("UGRD", "I300");
    const auto v = field("VGRD", "I300");
    const auto q = field("MIXR", "I300");
    const auto q850 = field("MIXR", " 850"), q700 = field("MIXR", " 700");
    const auto m300 = field("PSYM", "I300");
    const auto m = field("PSYM", "I310");
    for (std::size_t k = 0; k < kN; ++k) {
        SCOPED_TRACE(k);
        EXPECT_NEAR(pres[k], p, 0.05);
        EXPECT_NEAR(temp[k], 300.0 * std::pow(p / 1000.0, kKappa), 0.02);
        // A wind of exactly 0 is a result like any other.
        EXPECT_EQ(u[k], 0.0f);
        // 700 hPa stores no v: the 850 hPa wind is carried up (the file
        // packs v to a few thousandths).
        EXPECT_NEAR(v[k], 4.0 + 1.5 * double(k % kNx), 0.01);
        EXPECT_NEAR(q[k], q850[k] + w * (q700[k] - q850[k]), 1e-6);
        // Montgomery stream function (m): missing where a level of the layer
        // has no height (850 hPa), not 0; between 700 and 500 hPa it lies
        // between the values of the two levels (it rises with theta).
        EXPECT_FLOAT_EQ(m300[k], 9.9e31f);
        EXPECT_GT(m[k], 3000 + 102.4473 * temp_k(up));
        EXPECT_LT(m[k], 5600 + 102.4473 * temp_k(kLevels[3]));
    }
    EXPECT_EQ(FLDSPEC.CLVL, "I310");  // the request's own level, as it was
}

TEST_F(IsentropicTest, BelowTheLowestLevelAndAboveTheTop) {
    // 285 K: 5 K below the 1000 hPa theta; the extrapolation is held to
    // 10 hPa per kelvin (1050 hPa) and then capped at the surface pressure.
    const auto low = field("PRES", "I285");
    for (std::size_t k = 0; k < kN; ++k) EXPECT_NEAR(low[k], surface_pressure(k), 0.01) << k;
    // 400 K: above the top, extrapolated from the top layer and held at
    // p^kappa = 3 (about 46.8 hPa); values, never NaN.
    const auto high = field("PRES", "I400");
    const auto v = field("VGRD", "I400");
    for (std::size_t k = 0; k < kN; ++k) {
        EXPECT_NEAR(high[k], std::pow(3.0, 1.0 / kKappa), 0.05) << k;
        EXPECT_TRUE(finite_or_missing(v[k])) << k;
    }
}

TEST_F(IsentropicTest, ThetaOutsideTheRangeOrTooFewLevelsFailsAsSuch) {
    struct Row {
        const char* level;
        int32_t status;
        const char* log;
    };
    const Row rows[] = {
        {"I220", 0, ""},
        {"I420", 0, ""},
        {"I219", 301, " NO ISENTROPIC DATA CALCULATED "},
        {"I421", 301, " NO ISENTROPIC DATA CALCULATED "},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.level);
        const std::size_t before = run_log().size();
        grid_.assign(grid_.size(), 7.0f);
        EXPECT_EQ(request("PRES", r.level), r.status);
        if (r.status == 0) {
            for (std::size_t k = 0; k < kN; ++k) EXPECT_TRUE(std::isfinite(grid_[k]));
        } else {
            EXPECT_NE(run_log().find(r.log, before), std::string::npos);
        }
    }
    // A level list of the surface and one pressure level: not enough data.
    {
        std::ofstream list(home_.dir() / "CURRLEV.DSP", std::ios::binary | std::ios::trunc);
        list << " SFC1000";  // two 4-byte records
    }
    EXPECT_EQ(request("PRES", "I300"), 301);
    EXPECT_NE(run_log().find(" NOT ENOUGH DATA AVAILABLE FOR CONVERSION"), std::string::npos);
}

TEST_F(IsentropicTest, OnlyTheSurfacesOwnQuantitiesAreHandedOut) {
    Text<3> theta;
    theta.put(1, "300");
    const struct {
        const char* name;
        int32_t status;
    } rows[] = {{"PRES", 0}, {"TEMP", 0}, {"PSYM", 0}, {"HGHT", 0}, {"RELH", 1}, {"VVEL", 1}};
    for (const auto& r : rows) {
        SCOPED_TRACE(r.name);
        const std::size_t before = run_log().size();
        FLDSPEC.CLVL = "I300";
        int32_t status = -1;
        MAKTHT(Word(r.name), grid_, 1, theta, 12, kNx, kNy, status);
        EXPECT_EQ(status, r.status);
        if (r.status == 0) continue;
        // Not a quantity of the surface: said so (the grid was scratch).
        EXPECT_NE(run_log().find(" NO ISENTROPIC DATA CALCULATED ", before), std::string::npos);
    }
}

TEST_F(IsentropicTest, HeightOfTheSurfaceWithTheMissingLevelFilledInKelvin) {
    // 850 hPa has no stored height: the hypsometric step from 1000 hPa with
    // the temperatures in kelvin (about 1350 m thick).
    const double t1000 = temp_k(kLevels[0]), t850 = temp_k(kLevels[1]);
    const double z850 = 100.0 + 14.635 * (t1000 + t850) * std::log(1000.0 / 850.0);
    ASSERT_NEAR(z850 - 100.0, 1354.0, 40.0);
    const double f = (300.0 - 296.0) / (305.0 - 296.0);
    const auto z = field("HGHT", "I300");
    for (std::size_t k = 0; k < kN; ++k) EXPECT_NEAR(z[k], z850 + f * (3000.0 - z850), 1.0) << k;
    // Above the top of every column: missing, not a number made up.
    const auto top = field("HGHT", "I400");
    for (std::size_t k = 0; k < kN; ++k) EXPECT_FLOAT_EQ(top[k], 9.9e31f) << k;
    // An hour at which no level holds a pressure and a temperature: no
    // surface at all, refused as the other quantities are.
    const int32_t hour = FLDSPEC.IFHR;
    FLDSPEC.IFHR = 6;
    const std::size_t before = run_log().size();
    EXPECT_EQ(request("HGHT", "I300"), 301);
    EXPECT_NE(run_log().find(" NOT ENOUGH DATA AVAILABLE FOR CONVERSION", before), std::string::npos);
    FLDSPEC.IFHR = hour;
}

// ---- potential vorticity ---------------------------------------------------------

// Fields from the file, the map grids of a flat 50 km grid with constant f.
DynamicSources flat_map_sources() {
    return DynamicSources{
        [](const Word& code, std::span<float> grid, int32_t nx, int32_t ny, int32_t& ier) {
            GRDGET(code, grid, nx, ny, ier);
        },
        [](std::span<float> grid, int32_t& n, const Word& code, int32_t& ier) {
            const float v = code == "DMAP" ? float(kDx) : code == "FFFF" ? float(kF) : 0.0f;
            for (int32_t k = 0; k < n; ++k) grid[std::size_t(k)] = v;
            ier = 0;
        }};
}

// PV of the 500-300 hPa layer at column i: theta is uniform on the
// pressure levels (no tilting term) and the mean wind v = 10 + 3 i + 0.25 i^2
// has the centred vorticity (3 + 0.5 i) / 50 km inside the grid.
double layer_pv(int i) {
    const double zeta = (3.0 + 0.5 * i) / kDx + kF;
    return 9.80616 * zeta * (330.0 - 315.0) / (200.0 * 100.0) * 1.0e6;  // PVU
}

TEST_F(IsentropicTest, BothPotentialVorticityWordsGiveTheSameLayerInPvu) {
    // The isentropic surfaces of 315 and 330 K are the 500 and 300 hPa
    // levels themselves, so both words see one layer.
    ASSERT_NEAR(layer_pv(0), 1.18, 0.01);  // about one PVU, as in the upper troposphere
    const int32_t slot = 2;
    auto top = [&]() {
        const auto b = grid_.begin() + std::ptrdiff_t((slot - 1) * kN);
        return std::vector<float>(b, b + std::ptrdiff_t(kN));
    };
    std::fill(grid_.begin(), grid_.begin() + std::ptrdiff_t(kN), 5.0f);  // slot 1 stays
    for (const char* layer : {"up", "down"}) {
        SCOPED_TRACE(layer);
        const bool up = std::string(layer) == "up";
        FLDSPEC.CLVL = " 500";
        FLDSPEC.CLVL1 = up ? " 500" : " 300";
        FLDSPEC.CLVL2 = up ? " 300" : " 500";
        EXPECT_EQ(CALCPV(grid_, slot, kNx, kNy, Word("PVTA"), flat_map_sources()), 0);
        const auto pv = top();
        EXPECT_EQ(CALCIPV(grid_, kNx, kNy, slot, Word(up ? "I315" : "I330"),
                          Word(up ? "I330" : "I315"), Word("IPVO"), flat_map_sources()),
                  0);
        const auto ipv = top();
        for (std::size_t k = 0; k < kN; ++k) {
            const int i = int(k % kNx);
            // The file packs v to a few thousandths of a metre per second.
            if (i > 0 && i < kNx - 1) {
                EXPECT_NEAR(pv[k], layer_pv(i), 1e-3) << k;
            }
            EXPECT_NEAR(ipv[k], pv[k], 1e-4) << k;
        }
        EXPECT_EQ(FLDSPEC.CLVL, " 500");
    }
    EXPECT_FLOAT_EQ(grid_[0], 5.0f);  // the grid below the result is kept
}

TEST_F(IsentropicTest, AdvectionIsTheFullCentredFormAndBadLayersAreMissing) {
    // -u dPV/dx with u = 10 m/s and dPV/dx from the centred PV of columns
    // i - 1 and i + 1 (both inside the grid for i = 2, 3); 1E37 on the border.
    FLDSPEC.CLVL = " 500";
    FLDSPEC.CLVL1 = " 500";
    FLDSPEC.CLVL2 = " 300";
    for (const char* word : {"PVAA", "IPVA"}) {
        SCOPED_TRACE(word);
        if (word[0] == 'P')
            CALCPV(grid_, 1, kNx, kNy, Word(word), flat_map_sources());
        else
            CALCIPV(grid_, kNx, kNy, 1, Word("I315"), Word("I330"), Word(word), flat_map_sources());
        for (int j = 0; j < kNy; ++j)
            for (int i = 0; i < kNx; ++i) {
                const float a = grid_[std::size_t(j * kNx + i)];
                if (i == 0 || j == 0 || i == kNx - 1 || j == kNy - 1) {
                    EXPECT_FLOAT_EQ(a, kPvMissing) << i << "," << j;
                } else if (i >= 2 && i <= kNx - 3) {
                    const double want = -10.0 * (layer_pv(i + 1) - layer_pv(i - 1)) / (2 * kDx);
                    EXPECT_NEAR(a, want, 1e-3 * std::fabs(want)) << i << "," << j;
                }
            }
    }
    // A layer of no depth, a level the file lacks, a surface that cannot be
    // placed, two surfaces below the ground (capped at one pressure):
    // missing, never NaN; only an input that could not be had says so.
    FLDSPEC.CLVL2 = " 500";
    EXPECT_EQ(CALCPV(grid_, 1, kNx, kNy, Word("PVTA"), flat_map_sources()), 0);
    for (std::size_t k = 0; k < kN; ++k) EXPECT_FLOAT_EQ(grid_[k], kPvMissing) << k;
    FLDSPEC.CLVL2 = " 250";
    EXPECT_EQ(CALCPV(grid_, 1, kNx, kNy, Word("PVTA"), flat_map_sources()), kFieldAbsent);
    for (std::size_t k = 0; k < kN; ++k) EXPECT_FLOAT_EQ(grid_[k], kPvMissing) << k;
    EXPECT_EQ(CALCIPV(grid_, kNx, kNy, 1, Word("I315"), Word("I430"), Word("IPVO"),
                      flat_map_sources()),
              kFieldAbsent);
    for (std::size_t k = 0; k < kN; ++k) EXPECT_FLOAT_EQ(grid_[k], kPvMissing) << k;
    EXPECT_EQ(CALCIPV(grid_, kNx, kNy, 1, Word("I270"), Word("I280"), Word("IPVO"),
                      flat_map_sources()),
              0);
    for (std::size_t k = 0; k < kN; ++k) EXPECT_FLOAT_EQ(grid_[k], kPvMissing) << k;
}

}  // namespace
}  // namespace zlv
