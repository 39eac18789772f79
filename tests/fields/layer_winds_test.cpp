// Layer winds, shear, storm motion and helicity: the column functions on
// drawn hodographs, and GETSHEAR on a small grid file whose two halves
// have different terrain.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "common/blocks.h"
#include "common/blocks_grid.h"
#include "fields/field_request.h"
#include "fields/layer_winds.h"
#include "gridfile/level_hour_lists.h"
#include "gridwrite/grid_file_writer.h"
#include "platform/units.h"
#include "tests/fields/request_fixture.h"
#include "tests/fields/written_grid.h"
#include "tests/gridfile/grid_fixture.h"

namespace zlv {
namespace {

namespace gw = gridwrite;

// A column of heights (m above the ground) with u = 10 m/s per km and v = 0:
// a straight hodograph along x.
struct Straight {
    std::vector<float> p, z, u, v;
    explicit Straight(float top) {
        for (float h = 1000; h <= top; h += 1000) {
            z.push_back(h);
            p.push_back(1000.0f - 0.1f * h);
            u.push_back(h / 100.0f);
            v.push_back(0.0f);
        }
    }
    WindColumn column() const { return {p, z, u, v, int32_t(z.size())}; }
};

TEST(LayerWindColumn, MeanWindIsPressureWeighted) {
    const std::vector<float> p{1000, 850, 700}, z{100, 1500, 3000}, u{10, 20, 30}, v{0, 0, 6};
    float um = 0, vm = 0;
    ASSERT_TRUE(layer_mean_wind({p, z, u, v, 3}, um, vm));
    EXPECT_FLOAT_EQ(um, 20.0f);  // (15 x 150 + 25 x 150) / 300
    EXPECT_FLOAT_EQ(vm, 1.5f);
    EXPECT_FALSE(layer_mean_wind({p, z, u, v, 1}, um, vm));  // one level: no layer
    const std::vector<float> flat{850, 850, 850};
    EXPECT_FALSE(layer_mean_wind({flat, z, u, v, 3}, um, vm));  // no pressure depth
}

TEST(LayerWindColumn, StormMotionAndHelicityOfAStraightHodograph) {
    const Straight s(17000);
    const Ladder l = height_ladder(s.column());
    ASSERT_EQ(l.reach, kLadderSteps);
    EXPECT_FLOAT_EQ(l.u[1], 5.0f);  // 500 m: between the calm ground and 1 km
    StormMotion m;
    ASSERT_TRUE(storm_motion(l, m));
    // Mean of 0.5..6 km: 32.5 m/s; shear vector (82.5, 0): the right mover
    // 7.5 m/s to its right (negative y), the left mover to its left.
    EXPECT_NEAR(m.ru, 32.5, 1e-4);
    EXPECT_NEAR(m.rv, -7.5, 1e-4);
    EXPECT_NEAR(m.lu, 32.5, 1e-4);
    EXPECT_NEAR(m.lv, 7.5, 1e-4);
    struct Row {
        float depth;  // m
        float want;   // -cv (u(depth) - u(0)) for a straight hodograph
    } rows[] = {{3000, 7.5f * 30.0f}, {2500, 7.5f * 20.0f}, {1000, 7.5f * 10.0f}};
    for (const Row& r : rows) {
        float srh = 0;
        ASSERT_TRUE(storm_helicity(l, m.ru, m.rv, r.depth, srh)) << r.depth;
        EXPECT_NEAR(srh, r.want, 1e-3) << r.depth;
        ASSERT_TRUE(storm_helicity(l, m.lu, m.lv, r.depth, srh)) << r.depth;
        EXPECT_NEAR(srh, -r.want, 1e-3) << r.depth;
    }
}

TEST(LayerWindColumn, UndefinedStormMotionAndHelicityAreRefused) {
    // A column that ends at 5 km has no 0.5-6 km mean wind.
    StormMotion m;
    EXPECT_FALSE(storm_motion(height_ladder(Straight(5000).column()), m));
    // The same wind at every height above 500 m: no shear vector to turn off.
    Straight calm(16500);
    for (float& u : calm.u) u = 10.0f;
    calm.z.insert(calm.z.begin(), 500.0f);
    calm.p.insert(calm.p.begin(), 990.0f);
    calm.u.insert(calm.u.begin(), 10.0f);
    calm.v.insert(calm.v.begin(), 0.0f);
    EXPECT_FALSE(storm_motion(height_ladder(calm.column()), m));
    // Helicity deeper than the column, or of no whole kilometre.
    float srh = 0;
    const Ladder l = height_ladder(Straight(5000).column());
    EXPECT_FALSE(storm_helicity(l, 0, 0, 6000, srh));
    EXPECT_FALSE(storm_helicity(l, 0, 0, 900, srh));
}

TEST(LayerWindColumn, IsentropicLayersKeepBothEnds) {
    EXPECT_EQ(isentropic_layer_levels(297, 320), (std::vector<int32_t>{297, 302, 307, 312, 317, 320}));
    EXPECT_EQ(isentropic_layer_levels(300, 310), (std::vector<int32_t>{300, 305, 310}));
    EXPECT_EQ(isentropic_layer_levels(310, 300), (std::vector<int32_t>{300, 305, 310}));
    EXPECT_EQ(isentropic_layer_levels(300, 300), (std::vector<int32_t>{300}));
}

// ---- GETSHEAR on a grid file --------------------------------------------------------
//
// 4 x 2 points; columns i = 0, 1 stand on the ground at 0 m, columns 2, 3 at
// 2000 m. Every level's wind is the same at all points:
//
//   level  height (m)  u (m/s)  v
//   1000   100         2        0
//   850    1500        8        1
//   700    3000        14       2
//   500    5600        20       3
//   300    9200        30       4
//   200    11800       40       5
constexpr int kNx = 4, kNy = 2;
constexpr std::size_t kN = std::size_t(kNx) * kNy;
struct Lvl {
    const char* code;
    float z, u, v, t;
};
const Lvl kLvls[] = {{"1000", 100, 2, 0, 288},   {" 850", 1500, 8, 1, 280},
                     {" 700", 3000, 14, 2, 270}, {" 500", 5600, 20, 3, 255},
                     {" 300", 9200, 30, 4, 230}, {" 200", 11800, 40, 5, 218}};

class GetShearTest : public ::testing::Test {
protected:
    void SetUp() override {
        test::start_request_run(home_);
        if (HasFatalFailure()) return;
        gw::FileDesc d = test::small_grid_file(kNx, kNy);
        std::vector<float> terrain(kN);
        for (std::size_t k = 0; k < kN; ++k) terrain[k] = (k % kNx) >= 2 ? 2000.0f : 0.0f;
        d.fields.push_back(test::file_field("HGHT", " SFC", 0, terrain));
        for (const Lvl& l : kLvls) {
            d.fields.push_back(test::file_field("HGHT", l.code, 12, std::vector<float>(kN, l.z)));
            d.fields.push_back(test::file_field("UGRD", l.code, 12, std::vector<float>(kN, l.u)));
            d.fields.push_back(test::file_field("VGRD", l.code, 12, std::vector<float>(kN, l.v)));
            d.fields.push_back(test::file_field("TEMP", l.code, 12, std::vector<float>(kN, l.t)));
            d.fields.push_back(test::file_field("RELH", l.code, 12, std::vector<float>(kN, 50)));
        }
        ASSERT_NO_FATAL_FAILURE(test::open_written_grid(home_, "SHR.GRD", d, kNx, kNy));
        g_.assign(60 * kN + 65536, 0.0f);
    }
    void TearDown() override { io::close_all(); }

    // The word into slot 2; its grids (one or two).
    std::vector<float> shear(const char* word, const char* bottom, const char* top) {
        std::fill(g_.begin(), g_.end(), 7.0f);
        int32_t iret = 5;
        GETSHEAR(Word(word), g_, 2, 1, Word(bottom), Word(top), kNx, kNy, iret);
        EXPECT_EQ(iret, 0);
        EXPECT_FLOAT_EQ(g_[0], 7.0f) << "slot 1 kept";
        return std::vector<float>(g_.begin() + std::ptrdiff_t(kN), g_.begin() + std::ptrdiff_t(3 * kN));
    }

    test::TempHome home_;
    std::vector<float> g_;
};

TEST_F(GetShearTest, PressureLayersAndLayersThatAreNone) {
    struct Row {
        const char* word;
        const char* bottom;
        const char* top;
        float want;  // every point; 9.9E31 no layer
    } rows[] = {
        {"USHR", " 850", " 500", 12.0f},
        {"VSHR", " 850", " 500", 2.0f},
        {"BLKS", " 850", " 500", std::hypot(12.0f, 2.0f)},
        {"UAVG", " 850", " 700", 11.0f},
        {"USHR", " 925", " 500", 9.9e31f},  // not a level of the file
        {"USHR", " SFC", " 500", 9.9e31f},  // not a pressure layer
        {"USHR", "B015", " 500", 9.9e31f},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(std::string(r.word) + r.bottom + r.top);
        const auto out = shear(r.word, r.bottom, r.top);
        for (std::size_t k = 0; k < kN; ++k) EXPECT_NEAR(out[k], r.want, 1e-3f * std::fabs(r.want)) << k;
        EXPECT_FLOAT_EQ(out[kN], 7.0f) << "one grid only";
    }
    const auto w = shear("WAVG", " 850", " 700");
    for (std::size_t k = 0; k < kN; ++k) {
        EXPECT_NEAR(w[k], 11.0f, 1e-3);
        EXPECT_NEAR(w[kN + k], 1.5f, 1e-3);
    }
    EXPECT_EQ(DIAGSET.ISHRBT, 850);
    EXPECT_EQ(DIAGSET.ISHRTP, 700);
    EXPECT_EQ(DIAGSET.ISTBOK, 0);
}

TEST_F(GetShearTest, HeightAndIsentropicLevelCodesMakeTheirLayers) {
    // "H" codes: 10 x the digits, metres above sea level: 100..3000 m holds
    // 1000 to 700 hPa at every point; 100..1200 m one level only.
    auto out = shear("USHR", "H010", "H300");
    for (std::size_t k = 0; k < kN; ++k) EXPECT_NEAR(out[k], 12.0f, 1e-3) << k;
    EXPECT_EQ(DIAGSET.ISHRBT, 100);
    EXPECT_EQ(DIAGSET.ISHRTP, 3000);
    out = shear("USHR", "H010", "H120");
    for (std::size_t k = 0; k < kN; ++k) EXPECT_FLOAT_EQ(out[k], 9.9e31f) << k;
    // Two isentropic codes: the shear between the surfaces as the field
    // request gives them, and malformed digits give no layer.
    FLDSPEC.LVLOP = 0;
    std::vector<float> g(40 * kN + 65536);
    auto surface_u = [&](const char* level) {
        FLDSPEC.CLVL = level;
        int32_t ier = 0;
        GRDGET(Word("UGRD"), g, kNx, kNy, ier);
        EXPECT_EQ(ier, 0) << level;
        return std::vector<float>(g.begin(), g.begin() + std::ptrdiff_t(kN));
    };
    const auto u290 = surface_u("I290"), u300 = surface_u("I300");
    out = shear("USHR", "I290", "I300");
    for (std::size_t k = 0; k < kN; ++k) EXPECT_NEAR(out[k], u300[k] - u290[k], 1e-4) << k;
    EXPECT_EQ(DIAGSET.ISHRBT, 290);
    EXPECT_EQ(DIAGSET.ISHRTP, 300);
    out = shear("USHR", "I2X0", "I300");
    for (std::size_t k = 0; k < kN; ++k) EXPECT_FLOAT_EQ(out[k], 9.9e31f) << k;
}

TEST_F(GetShearTest, KilometreLayersAndStormsStandOnEachPointsOwnGround) {
    // 0 to 4 km above the ground: 1000..700 hPa on the low ground (shear
    // 14 - 2); on the 2000 m ground only 700 and 500 hPa (1000 m and 3600 m
    // up), so the shear there is 20 - 14.
    auto& d = DIAGSET;
    d.ISHEARFLG = 1;
    d.ISHRBT = 0;
    d.ISHRTP = 4000;
    const auto out = shear("USHR", " 850", " 500");
    for (std::size_t k = 0; k < kN; ++k)
        EXPECT_NEAR(out[k], (k % kNx) >= 2 ? 6.0f : 12.0f, 1e-3) << k;
    // Storm words: the whole column; the user's layer (here 0-3 km) gives
    // the helicity depth, and the bounds are left at 0 and 99999.
    d.ISHRTP = 3000;
    const auto srh = shear("SRHR", " 850", " 500");
    EXPECT_EQ(d.ISHRBT, 0);
    EXPECT_EQ(d.ISHRTP, 99999);
    for (std::size_t k = 0; k < kN; ++k) {
        EXPECT_LT(std::fabs(srh[k]), 1e4f) << k;
        EXPECT_NE(srh[k], 7.0f) << k;
    }
    // The low and the high columns are different soundings above their
    // ground: different helicity (no point inherits another's layer).
    EXPECT_NE(srh[0], srh[2]);
    EXPECT_FLOAT_EQ(srh[0], srh[1]);
    d.ISHEARFLG = 0;
    const auto sp = shear("LMSP", " 850", " 500");
    for (std::size_t k = 0; k < kN; ++k) EXPECT_EQ(sp[k], std::trunc(sp[k])) << k;
}

}  // namespace
}  // namespace zlv
