// The sounding of the window from a small grid file: level order, the
// near-surface substitutions, the filling of missing levels and heights;
// then the parcel codes and the bulk Richardson number through the field
// request layer, and the bulk Richardson number's own arithmetic.
#include "fields/sounding_assembly.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "common/blocks.h"
#include "common/constants.h"
#include "fields/bulk_richardson.h"
#include "fields/field_request.h"
#include "gridfile/field_read.h"
#include "gridfile/level_hour_lists.h"
#include "gridwrite/grid_file_writer.h"
#include "platform/units.h"
#include "support/runlog.h"
#include "tests/fields/request_fixture.h"
#include "tests/gridfile/grid_fixture.h"
#include "tests/gridfile/open_env.h"
#include "tests/support/console_fixture.h"

namespace zlv {
namespace {

namespace gw = gridwrite;

constexpr int kNx = 4, kNy = 3;
constexpr std::size_t kN = std::size_t(kNx) * kNy;
constexpr float kK = 273.16f;

TEST(OrderLevel, SurfaceBoundaryLayersThenPressureLevelsUpward) {
    struct Row {
        std::vector<const char*> in, out;
        int32_t nsfcb;
    };
    const Row rows[] = {
        {{" SFC", "B030", "B015", " 500", "1000", " 850"},
         {" SFC", "B015", "B030", "1000", " 850", " 500"}, 3},
        // Depth 5 after depth 4, written back with both zeros; a pressure
        // above 1000 hPa and other kinds of level are not placed; a code
        // given twice is placed twice.
        {{"B005", "B004", "1013", "  2M", " 700", " 700", "B999"},
         {"B004", "B005", " 700", " 700"}, 3},
        {{"????"}, {}, 0},
    };
    for (const Row& r : rows) {
        std::vector<Word> in;
        for (const char* c : r.in) in.emplace_back(c);
        std::vector<Word> out(1000);
        int32_t nord = -1, nsfcb = -1;
        ORDERLEVEL(in, int32_t(in.size()), out, nord, nsfcb);
        ASSERT_EQ(nord, int32_t(r.out.size()));
        for (std::size_t k = 0; k < r.out.size(); ++k) EXPECT_EQ(out[k], r.out[k]) << k;
        EXPECT_EQ(out[r.out.size()], Word::blanks());
        EXPECT_EQ(nsfcb, r.nsfcb);
    }
}

gw::Field field(const char* parm, const char* level, int16_t hour, std::vector<float> v) {
    return test::file_field(parm, level, hour, std::move(v));
}
std::vector<float> flat(float v) { return std::vector<float>(kN, v); }

class SoundingTest : public ::testing::Test {
protected:
    void SetUp() override {
        test::start_request_run(home_);
        if (HasFatalFailure()) return;
        ASSERT_EQ(io::open_text(698, path("ZLVLBL.GRD"), io::Status::Replace), io::kOk);
        io::write_line(698, "--START");
        FLDSPEC.CLVL = " 500";
        FLDSPEC.IFHR = 24;
        DIAGSET.IPARCL = 1;
        grid_.assign(30 * kN + 8192, 0.0f);

        gw::FileDesc d = test::small_grid_file(kNx, kNy);
        d.fields.push_back(field("HGHT", " SFC", 0, flat(100.0f)));
        // The surface: no temperature (B015 stands in), a dew point of 18 C
        // that the 2-m dew point replaces only where it is more than 5 K
        // higher; winds from 10 m.
        d.fields.push_back(field("PRES", " SFC", 24, flat(1010.0f)));
        d.fields.push_back(field("HGHT", " SFC", 24, flat(100.0f)));
        d.fields.push_back(field("DWPT", " SFC", 24, flat(18.0f + kK)));
        std::vector<float> dew2m = flat(24.0f + kK);
        dew2m[1] = 23.0f + kK;
        d.fields.push_back(field("DWPT", "  2M", 24, dew2m));
        d.fields.push_back(field("UGRD", " 10M", 24, flat(3.0f)));
        d.fields.push_back(field("VGRD", " 10M", 24, flat(4.0f)));
        // Boundary layers without heights.
        const char* bl[2] = {"B015", "B030"};
        const float blp[2] = {995, 980}, blt[2] = {30, 28.5f}, bltd[2] = {22, 21};
        for (int k = 0; k < 2; ++k) {
            d.fields.push_back(field("PRES", bl[k], 24, flat(blp[k])));
            d.fields.push_back(field("TEMP", bl[k], 24, flat(blt[k] + kK)));
            d.fields.push_back(field("DWPT", bl[k], 24, flat(bltd[k] + kK)));
            d.fields.push_back(field("UGRD", bl[k], 24, flat(5.0f)));
            d.fields.push_back(field("VGRD", bl[k], 24, flat(5.0f)));
        }
        // B060 has nothing but its height: the level after it in the list
        // (1000 hPa) lies under the ground, so nothing fills it.
        d.fields.push_back(field("PRES", "B060", 24, flat(950.0f)));
        // Pressure levels: no temperature at 700 hPa, no dew point at 500.
        const char* pl[5] = {"1000", " 850", " 700", " 500", " 300"};
        const float t[5] = {28, 16, 8, -10, -40}, td[5] = {18, 12, 0, -30, -60},
                    z[5] = {110, 1500, 3100, 5800, 9500};
        for (int k = 0; k < 5; ++k) {
            if (k != 2) d.fields.push_back(field("TEMP", pl[k], 24, flat(t[k] + kK)));
            if (k != 3) d.fields.push_back(field("DWPT", pl[k], 24, flat(td[k] + kK)));
            d.fields.push_back(field("HGHT", pl[k], 24, flat(z[k])));
            d.fields.push_back(field("UGRD", pl[k], 24, flat(5.0f + 4.0f * float(k))));
            d.fields.push_back(field("VGRD", pl[k], 24, flat(2.0f * float(k))));
        }
        const gw::WriteResult res = gw::write_grid_file(path("SND.GRD"), d);
        ASSERT_TRUE(res.ok) << res.error;
        ASSERT_TRUE(testfix::activate_grid_file(path("SND.GRD"), home_.dir().string()).ok);
        GRDFILE.NX = kNx;
        GRDFILE.NY = kNy;
        char ierr = ' ';
        SAVLVTM(ierr);
        ASSERT_EQ(ierr, '0');
    }
    void TearDown() override { io::close_all(); }
    std::string path(const std::string& name) const { return (home_.dir() / name).string(); }
    std::string run_log() const {
        io::flush(kUnitRunLog);
        return home_.read_file("M.OUT");
    }
    int32_t request(const char* code) {
        int32_t ier = 0;
        GRDGET(Word(code), grid_, kNx, kNy, ier);
        return ier;
    }
    float at(const std::vector<float>& a, int level, int plane, std::size_t k = 0) const {
        return a[(std::size_t(plane) + 10 * std::size_t(level)) * kN + k];
    }

    test::TempHome home_;
    std::vector<float> grid_;
};

TEST_F(SoundingTest, SubstitutesAndFillsWhatTheFileLacks) {
    std::vector<float> snd, terrain;
    std::vector<Word> lvl(1000);
    int32_t nsnd = 0, iret = -1;
    GETPARCEL(snd, nsnd, lvl, terrain, kNx, kNy, 1, iret);
    EXPECT_EQ(iret, 0);
    const char* want[] = {" SFC", "B015", "B030", "B060", "1000", " 850", " 700", " 500", " 300"};
    ASSERT_EQ(nsnd, 9) << run_log();
    for (int k = 0; k < 9; ++k) {
        EXPECT_EQ(lvl[std::size_t(k)], want[k]);
        EXPECT_EQ(DIAGSET.PLVLST[std::size_t(k)], want[k]);
    }
    EXPECT_EQ(DIAGSET.IAGL, 1);
    EXPECT_EQ(DIAGSET.IESTIM, 1);  // filled
    EXPECT_EQ(FLDSPEC.CLVL, " 500");
    enum { P, Z, T, TD, U, V };
    struct Row {
        int level, plane;
        std::size_t point;
        float want;
        const char* why;
    };
    const Row rows[] = {
        {0, T, 0, 30.0f, "surface temperature from B015"},
        {0, TD, 0, 24.0f, "2-m dew point more than 5 K above the surface's"},
        {0, TD, 1, 18.0f, "2-m dew point only 5 K above"},
        {0, U, 0, 3.0f, "surface wind from 10 m"},
        {6, T, 0, 3.0f, "700 hPa: between 850 and 500 hPa in level index"},
        {7, TD, 0, -40.0f, "500 hPa: none in the next two levels, temperature - 30"},
        {5, P, 0, 850.0f, "the pressure of a pressure level"},
        {3, T, 0, kMissingField, "B060: the next level is under the ground"},
        {3, TD, 0, kMissingField, "B060: the same for the dew point"},
    };
    for (const Row& r : rows)
        EXPECT_NEAR(at(snd, r.level, r.plane, r.point), r.want, 0.05f) << r.why;
    EXPECT_NE(run_log().find("GETPARCEL: FILLING DATA"), std::string::npos);
    // The boundary layers without a stored height: the hypsometric height
    // above the level below (the surface at the terrain, 100 m), from the
    // mean virtual temperature of the two (within a metre).
    EXPECT_NEAR(at(snd, 0, Z), 100.0f, 0.01f);
    for (int l : {1, 2}) {
        auto tv = [&](int k) {
            const double t = at(snd, k, T) + 273.16, td = at(snd, k, TD), p = at(snd, k, P);
            const double e = 6.1078 * std::exp(17.27 * td / (td + 237.3));
            const double w = 0.622 * e / (p - e);
            return t * (1 + 0.61 * w);
        };
        const double dz = 287.04 / 9.80665 * 0.5 * (tv(l - 1) + tv(l)) *
                          std::log(double(at(snd, l - 1, P)) / at(snd, l, P));
        EXPECT_NEAR(at(snd, l, Z), at(snd, l - 1, Z) + dz, 1.0) << "B0" << 15 * l;
    }
}

// Each stored field the sounding takes is read and decoded once, also
// where the surface borrows from B015 or a dew point is derived.
TEST_F(SoundingTest, EachFieldOfEachLevelIsDecodedOnce) {
    std::vector<float> snd, terrain;
    std::vector<Word> lvl(1000);
    int32_t nsnd = 0, iret = -1;
    reset_field_read_stats();
    GETPARCEL(snd, nsnd, lvl, terrain, kNx, kNy, 1, iret);
    ASSERT_EQ(nsnd, 9);
    // The terrain at hour 0; at hour 24 the surface's pressure, height, dew
    // point, 2-m dew point and 10-m winds; the two boundary layers' five
    // fields and B060's pressure; the pressure levels' 23.
    EXPECT_EQ(field_read_stats().fields_read, 1 + 6 + 10 + 1 + 23);
}

TEST_F(SoundingTest, ParcelCodesComputeFromTheSounding) {
    // CAPE of the surface parcel; CIN; the LCL pressure.
    for (const char* code : {"CPOS", "CNEG", "PLCL", "TLCL", "HLPL"}) {
        SCOPED_TRACE(code);
        ASSERT_EQ(request(code), 0) << run_log();
        EXPECT_EQ(DIAGSET.ISTBOK, 1);
        EXPECT_EQ(FLDSPEC.CLVL, " 500");
        for (std::size_t k = 2; k < kN; ++k) EXPECT_EQ(grid_[k], grid_[0]) << k;  // point 1 is drier
        EXPECT_TRUE(std::isfinite(grid_[0]));
    }
    ASSERT_EQ(request("CPOS"), 0);
    EXPECT_GT(grid_[0], 100.0f);
    ASSERT_EQ(request("CNEG"), 0);
    EXPECT_LT(grid_[0], 0.0f);
    ASSERT_EQ(request("PLCL"), 0);
    EXPECT_GT(grid_[0], 850.0f);
    EXPECT_LT(grid_[0], 1010.0f);
    ASSERT_EQ(request("HLPL"), 0);
    EXPECT_NEAR(grid_[0], 100.0f, 0.01f);  // the surface parcel starts at the ground

    // The bulk Richardson number is 0 to 200.1.
    ASSERT_EQ(request("BRCH"), 0) << run_log();
    for (std::size_t k = 0; k < kN; ++k) {
        EXPECT_GE(grid_[k], 0.0f);
        EXPECT_LE(grid_[k], kBrnCapped);
    }
    const std::string log = run_log();
    EXPECT_EQ(log.find("NOT BUILT YET"), std::string::npos);
    // The per-point lines of the negative area go to the debug trace only.
    EXPECT_EQ(log.find("NEGAREA:"), std::string::npos);
    DBGCOM.IDEBUG = 1;
    ASSERT_EQ(request("CNEG"), 0);
    DBGCOM.IDEBUG = 0;
    EXPECT_NE(run_log().find("NEGAREA: IDXLCL = "), std::string::npos);
}

// Files that lack what a sounding needs: every parcel code still gives a
// finite grid of missing values, the no-CAPE and no-CIN markers or values
// in range, with and without virtual temperatures.
TEST(SoundingBadInput, FilesLackingHumidityTerrainOrLevelsGiveMissingValuesNotNaN) {
    struct Row {
        const char* what;
        bool humidity, terrain;
        int levels;  // pressure levels from 1000 hPa up, 100 hPa apart
    };
    const Row rows[] = {
        {"no humidity at any level", false, true, 6},
        {"no terrain at any hour", true, false, 6},
        {"one level", true, true, 1},
        {"one level, no humidity, no terrain", false, false, 1},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.what);
        test::TempHome home;
        test::start_request_run(home);
        ASSERT_FALSE(HasFatalFailure());
        FLDSPEC.CLVL = " 500";
        FLDSPEC.IFHR = 24;
        gw::FileDesc d = test::small_grid_file(kNx, kNy);
        if (r.terrain) d.fields.push_back(field("HGHT", " SFC", 24, flat(100.0f)));
        d.fields.push_back(field("PRES", " SFC", 24, flat(1010.0f)));
        d.fields.push_back(field("TEMP", " SFC", 24, flat(30.0f + kK)));
        if (r.humidity) d.fields.push_back(field("DWPT", " SFC", 24, flat(22.0f + kK)));
        for (int k = 0; k < r.levels; ++k) {
            char lv[16];
            std::snprintf(lv, sizeof lv, "%4d", 1000 - 100 * k);
            d.fields.push_back(field("TEMP", lv, 24, flat(29.0f - 8.0f * float(k) + kK)));
            if (r.humidity) d.fields.push_back(field("DWPT", lv, 24, flat(21.0f - 9.0f * float(k) + kK)));
            d.fields.push_back(field("HGHT", lv, 24, flat(110.0f + 950.0f * float(k))));
            d.fields.push_back(field("UGRD", lv, 24, flat(5.0f)));
            d.fields.push_back(field("VGRD", lv, 24, flat(2.0f)));
        }
        const std::string file = (home.dir() / "BAD.GRD").string();
        ASSERT_TRUE(gw::write_grid_file(file, d).ok);
        ASSERT_TRUE(testfix::activate_grid_file(file, home.dir().string()).ok);
        GRDFILE.NX = kNx;
        GRDFILE.NY = kNy;
        char ierr = ' ';
        SAVLVTM(ierr);
        std::vector<float> grid(30 * kN + 8192, 0.0f);
        int computed = 0;
        for (bool virt : {false, true})
            for (int32_t choice : {0, 1, 2}) {
                for (const char* code : {"CPOS", "CNEG", "PLPL", "PLCL", "PLFC", "PEQL", "BRCH"}) {
                    SCOPED_TRACE(std::string(code) + (virt ? " VTMP" : "") + " parcel choice " +
                                 std::to_string(choice));
                    DIAGSET.IPARCL = choice;
                    DIAGSET.LVTMP = virt;
                    int32_t ier = 0;
                    GRDGET(Word(code), grid, kNx, kNy, ier);
                    if (ier != 0) continue;  // refused with its message
                    ++computed;
                    for (std::size_t k = 0; k < kN; ++k) {
                        const float v = grid[k];
                        ASSERT_TRUE(std::isfinite(v)) << k;
                        ASSERT_TRUE(v == kMissingField || std::fabs(v) < 1.0e5f) << v;
                    }
                }
            }
        EXPECT_EQ(computed, 2 * 3 * 7);
        DIAGSET.IPARCL = 1;
        DIAGSET.LVTMP = false;
        io::close_all();
    }
}

TEST(BulkRichardson, QuotientCappedAndFloored) {
    struct Row {
        float cape, brsh, want;
        const char* why;
    };
    const Row rows[] = {
        {-1.0f, 10.0f, 0.0f, "no CAPE"},
        {2000.0f, 10.0f, 200.0f, "exactly 200 stays"},
        {2005.0f, 10.0f, kBrnCapped, "200.5 is capped"},
        {500.0f, 10.0f, 50.0f, "ordinary"},
        {1000.0f, 0.0f, kBrnCapped, "no shear under CAPE"},
        {-1.0f, 0.0f, 0.0f, "no shear, no CAPE"},
        {kMissingField, 10.0f, kMissingField, "missing CAPE"},
        {100.0f, kMissingField, kMissingField, "missing shear"},
    };
    for (const Row& r : rows) EXPECT_FLOAT_EQ(bulk_richardson(r.cape, r.brsh), r.want) << r.why;
}

TEST(BulkRichardson, ShearTermOfTheLowest6000And500Metres) {
    // Levels every 500 m from 600 m over ground at 100 m; u grows 1 m/s
    // per level, v is 0.
    std::vector<float> p, z, u, v;
    for (int k = 0; k < 16; ++k) {
        p.push_back(950.0f - 50.0f * float(k));
        z.push_back(600.0f + 500.0f * float(k));
        u.push_back(float(k));
        v.push_back(0.0f);
    }
    // The 500-m mean is the mean of the first two entries (the second is
    // already 1000 m up); the 6000-m mean runs to the entry at 6100 m.
    double w = 0, s = 0;
    for (int k = 0; k < 11; ++k) {
        w += 50.0;
        s += 50.0 * (u[std::size_t(k)] + u[std::size_t(k + 1)]) / 2;
    }
    const double u1 = 0.5, u2 = s / w;
    EXPECT_NEAR(bulk_shear_term(p, z, u, v, 16, 100.0f), 0.5 * (u2 - u1) * (u2 - u1), 1e-4);
    // No change with height: no shear.
    const std::vector<float> same(16, 7.0f);
    EXPECT_EQ(bulk_shear_term(p, z, same, same, 16, 100.0f), 0.0f);
    // A column that ends below 6000 m, or one level: undefined.
    EXPECT_EQ(bulk_shear_term(p, z, u, v, 8, 100.0f), kMissingField);
    EXPECT_EQ(bulk_shear_term(p, z, u, v, 1, 100.0f), kMissingField);
}

// The parcel request's settings come from the run's blocks as GETPARCEL
// leaves them; the user's parcel level is the last of the sounding's first
// NSND levels named as the request's level.
TEST(ParcelSettingsOfTheRun, TakenFromTheBlocksWithTheUsersLevel) {
    const DiagSet diag = DIAGSET;
    const bool feet = RUNSET.LFEET;
    const int32_t debug = DBGCOM.IDEBUG;
    const Word clvl = FLDSPEC.CLVL;
    DIAGSET.IPARCL = 3, DIAGSET.LVTMP = true, DIAGSET.IESTIM = 1, DIAGSET.IAGL = 2;
    RUNSET.LFEET = true;
    DBGCOM.IDEBUG = 3;
    DIAGSET.PLVLST[0] = Word(" SFC"), DIAGSET.PLVLST[1] = Word(" 850");
    DIAGSET.PLVLST[2] = Word(" 700"), DIAGSET.PLVLST[3] = Word(" 850");
    FLDSPEC.CLVL = Word(" 850");
    ParcelSettings s = parcel_settings(4);
    EXPECT_EQ(s.iparcl, 3);
    EXPECT_TRUE(s.lvtmp);
    EXPECT_TRUE(s.lfeet);
    EXPECT_TRUE(s.trace);
    EXPECT_EQ(s.iestim, 1);
    EXPECT_EQ(s.iagl, 2);
    EXPECT_EQ(s.parcel_level, 4) << "the last level named so";
    EXPECT_EQ(parcel_settings(3).parcel_level, 2) << "within the first NSND levels";
    EXPECT_EQ(parcel_settings(1).parcel_level, 0) << "not among them";
    DBGCOM.IDEBUG = 2;
    EXPECT_FALSE(parcel_settings(4).trace) << "the trace is bit 1";
    DIAGSET = diag;
    RUNSET.LFEET = feet;
    DBGCOM.IDEBUG = debug;
    FLDSPEC.CLVL = clvl;
}

}  // namespace
}  // namespace zlv
