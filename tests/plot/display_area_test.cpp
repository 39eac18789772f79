// The display area and its projection window: area codes, "INITMAP.CRD",
// the area prompt, the default distance, the read window and stride of
// SUBSET, CTRANS and the longitude helpers, on polar stereographic (north
// and south), Lambert and latitude/longitude grids, and with bad input.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <limits>
#include <sstream>
#include <string>
#include <vector>

#include "common/blocks.h"
#include "common/blocks_grid.h"
#include "common/blocks_plot.h"
#include "control/run_state.h"
#include "fields/display_state.h"
#include "gridfile/proj_lambert.h"
#include "gridfile/projections.h"
#include "platform/keyboard.h"
#include "platform/listio.h"
#include "platform/system.h"
#include "platform/units.h"
#include "platform/window.h"
#include "plot/display_area.h"
#include "plot/display_window.h"
#include "support/runlog.h"
#include "tests/support/console_fixture.h"

namespace zlv {
namespace {

constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();

enum class Grid { PolarNorth, PolarSouth, Lambert, LatLonGlobal, LatLonWorld };

// Full and working geometry of a grid as the directory walk leaves it.
void set_grid(Grid kind) {
    auto& geo = GRDGEO;
    geo = GrdGeo{};
    GDSCOM = GdsCom{};
    int32_t nx = 65, ny = 65;
    switch (kind) {
        case Grid::PolarNorth:  // hemispheric, 381 km, pole in the middle
            geo.PROJ = "NPST";
            geo.ORIENF = 80.0f;
            geo.POLEIF = 33.0f;
            geo.POLEJF = 33.0f;
            geo.XMESHF = 381.0f;
            geo.TRULTF = 60.0f;
            break;
        case Grid::PolarSouth:
            geo.PROJ = "NPST";
            geo.ORIENF = 80.0f;
            geo.POLEIF = 33.0f;
            geo.POLEJF = 33.0f;
            geo.XMESHF = -381.0f;
            geo.TRULTF = 60.0f;
            break;
        case Grid::Lambert:  // 93 x 65, 81.271 km, tangent at 25 N
            nx = 93;
            ny = 65;
            geo.PROJ = "NLCC";
            geo.ORIENF = 95.0f;
            geo.POLEIF = 0.0f;
            geo.POLEJF = 33.0f;  // left over from an earlier polar grid
            geo.XMESHF = 81.271f;
            geo.TRULTF = 25.0f;
            geo.ALAT1 = 12.19f;
            geo.ALON1 = 133.459f;
            break;
        case Grid::LatLonGlobal:  // 2.5 degrees, column 1 at 0 E, row 1 at 90 S
            nx = 144;
            ny = 73;
            geo.PROJ = "LTLN";
            geo.ORIENF = -89.0f;
            geo.POLEIF = 1.0f;
            geo.POLEJF = 1.0f;
            geo.XMESHF = 277.77777f;
            geo.TRULTF = -90.0f;
            geo.LTLNOK = 0;
            break;
        case Grid::LatLonWorld:  // 1 degree, column 1 at 180 W, row 1 at 90 S
            nx = 361;
            ny = 181;
            geo.PROJ = "LTLN";
            geo.ORIENF = 180.0f;
            geo.POLEIF = 1.0f;
            geo.POLEJF = 1.0f;
            geo.XMESHF = 111.111115f;
            geo.TRULTF = -90.0f;
            geo.LTLNOK = 1;
            break;
    }
    geo.NXF = nx;
    geo.NYF = ny;
    geo.ORIENW = geo.ORIENF;
    geo.POLEIW = geo.POLEIF;
    geo.POLEJW = geo.POLEJF;
    geo.XMESHW = geo.XMESHF;
    geo.TRULTW = geo.TRULTF;
    geo.NXW = int16_t(nx);
    geo.NYW = int16_t(ny);
    geo.IGRWIN = {1, nx, 1, ny};
    geo.IRDWIN = geo.IGRWIN;
    geo.ISTRID = 1;
}

// Full-grid position of a point (the projection plus the pole; Lambert
// positions are grid positions already).
void full_grid(float lat, float lon, float& x, float& y) {
    const auto& geo = GRDGEO;
    x = y = kNaN;
    W3FB04(lat, lon, geo.XMESHF, geo.ORIENF, geo.TRULTF, x, y);
    if (!(geo.PROJ == "NLCC")) {
        x += geo.POLEIF;
        y += geo.POLEJF;
    }
}

// Unit-square position of a full-grid point through the thinned sub-area.
void to_unit(float x, float y, float& ux, float& uy) {
    const float s = float(GRDGEO.ISTRID);
    std::array<float, 1> xa{(x - 1.0f) / s + 1.0f - float(PLTSTAT.IXWST)};
    std::array<float, 1> ya{(y - 1.0f) / s + 1.0f - float(PLTSTAT.IYSTH)};
    CTRANS(xa, ya, 1, 0, 0);
    ux = xa[0];
    uy = ya[0];
}

class DisplayAreaTest : public ::testing::Test {
protected:
    void SetUp() override {
        reset_run_state();
        plat::sys_set_fast_clock(true);
        test::setup_screen();
        home.write_numbered_messages(300);
        home.write_file("M.OUT", "");
        io::open_text(kUnitRunLog, "M.OUT", io::Status::Old);
        plat::kbd_use_script("");
        set_letters();
    }
    // The hemisphere letters the label set-up reads at start-up.
    static void set_letters() {
        LBLCOM.CHEMI = {Text<1>("N"), Text<1>("S"), Text<1>("E"), Text<1>("W")};
    }
    std::string log() {
        io::flush(kUnitRunLog);
        return home.read_file("M.OUT");
    }
    bool logged(const std::string& part) { return log().find(part) != std::string::npos; }
    std::string initmap() { return home.read_file("INITMAP.CRD"); }
    bool has_initmap() { return std::filesystem::exists(home.dir() / "INITMAP.CRD"); }
    // The number after the last "MAX GRIDPTS = " of the run log.
    long long max_gridpts() {
        const std::string l = log();
        const auto at = l.rfind("MAX GRIDPTS = ");
        if (at == std::string::npos) return -1;
        return std::stoll(l.substr(at + 14));
    }
    static void area(float lat, float lon, float dist) {
        int32_t st = 0;
        SETQCN(lat, lon, dist, st);
    }
    // Every number the drawing routines get from the set-up is sound.
    static void expect_sound_window() {
        const auto& st = PLTSTAT;
        const auto& geo = GRDGEO;
        const auto& gf = GRDFILE;
        const auto& w = PLTWIN;
        for (float v : {w.XLLFT, w.XURHT, w.YLLFT, w.YURHT}) EXPECT_TRUE(std::isfinite(v));
        EXPECT_NE(w.XLLFT, w.XURHT);
        EXPECT_NE(w.YLLFT, w.YURHT);
        EXPECT_LE(st.IXWST, st.IXEST);
        EXPECT_LE(st.IYSTH, st.IYNTH);
        EXPECT_GE(st.IXWST, gf.IXS);
        EXPECT_LE(st.IXEST, gf.IXE);
        EXPECT_GE(st.IYSTH, gf.IYS);
        EXPECT_LE(st.IYNTH, gf.IYE);
        EXPECT_GE(gf.NX, 1);
        EXPECT_GE(gf.NY, 1);
        EXPECT_GE(geo.IRDWIN[0], geo.IGRWIN[0]);
        EXPECT_LE(geo.IRDWIN[1], geo.IGRWIN[1]);
        EXPECT_GE(geo.IRDWIN[2], geo.IGRWIN[2]);
        EXPECT_LE(geo.IRDWIN[3], geo.IGRWIN[3]);
        EXPECT_LE(int64_t(gf.NX) * gf.NY, 5000);
        EXPECT_EQ(geo.ISTRID & (geo.ISTRID - 1), 0) << "stride is a power of two";
        EXPECT_FLOAT_EQ(DRWLIM.VMN, -9.0e31f);
        EXPECT_FLOAT_EQ(DRWLIM.VMX, 9.0e31f);
    }
    test::TempHome home;
};

// ---- longitude helpers --------------------------------------------------

TEST_F(DisplayAreaTest, AdjlonBringsLongitudesToTheReferenceMeridian) {
    struct Row {
        const char* proj;
        float orienw;
        int32_t ltlnok;
        float in, out;
        const char* why;
    };
    const Row rows[] = {
        {"NPST", 105.0f, 0, -100.0f, 260.0f, "east of the date line seen from 105 W"},
        {"NPST", 105.0f, 0, 999.0f, 999.0f, "codes pass"},
        {"NPST", 105.0f, 0, 989.5f, 989.5f, "above 989 passes"},
        {"NPST", 105.0f, 0, 100.0f, 100.0f, "already near"},
        {"NPST", -150.0f, 0, 170.0f, -190.0f, "reference 150 E"},
        {"NLCC", 95.0f, 0, -170.0f, 190.0f, "170 E on a grid at 95 W"},
        {"MERC", 0.0f, 0, -10.0f, 350.0f, "Mercator: 0..360"},
        {"MERC", 0.0f, 0, -370.0f, 350.0f, "two passes"},
        {"LTLN", -89.0f, 0, -10.0f, -10.0f, "reference 0: 10 E stays"},
        {"LTLN", -89.0f, 0, -370.0f, -10.0f, "below -360"},
        {"LTLN", -89.0f, 0, 400.0f, -320.0f, "above 360: into -360..0"},
        {"LTLN", -89.0f, 0, 200.0f, 200.0f, "0..360 is left alone"},
        {"LTLN", 100.0f, 1, -300.0f, 60.0f, "world grid, no 89 shift"},
    };
    for (const auto& r : rows) {
        GRDGEO.PROJ = r.proj;
        GRDGEO.ORIENW = r.orienw;
        GRDGEO.LTLNOK = r.ltlnok;
        float out = 0.0f;
        ADJLON(r.in, out);
        EXPECT_FLOAT_EQ(out, r.out) << r.why;
        float same = r.in;
        ADJLON(same, same);  // in place
        EXPECT_FLOAT_EQ(same, r.out) << r.why;
    }
}

TEST_F(DisplayAreaTest, LonglimBringsLongitudesIntoPlusMinus180) {
    const std::array<std::array<float, 2>, 8> rows{{
        {270.0f, -90.0f},
        {988.0f, 988.0f},
        {987.0f, 267.0f},  // two passes only
        {-270.0f, 90.0f},
        {540.0f, 180.0f},
        {180.0f, 180.0f},
        {-180.0f, -180.0f},
        {45.0f, 45.0f},
    }};
    for (const auto& r : rows) {
        float out = 0.0f;
        LONGLIM(r[0], out);
        EXPECT_FLOAT_EQ(out, r[1]) << r[0];
    }
    float nan_out = 0.0f;
    LONGLIM(kNaN, nan_out);
    EXPECT_TRUE(std::isnan(nan_out));
}

// ---- CTRANS -------------------------------------------------------------

TEST_F(DisplayAreaTest, CtransDefaultFrameKeepsThreeToTwo) {
    PLTWIN.XLLFT = PLTWIN.YLLFT = PLTWIN.XURHT = PLTWIN.YURHT = 9.9e31f;
    std::array<float, 2> x{0.0f, 29.0f}, y{0.0f, 9.0f};
    CTRANS(x, y, 2, 30, 10);  // H = 20.01, W = 30.015
    EXPECT_NEAR(x[0], 0.01666, 1e-5);
    EXPECT_NEAR(y[0], 0.02499, 1e-5);
    EXPECT_NEAR(x[1], 29.5 / 30.015, 1e-5);
    EXPECT_NEAR(y[1], 9.5 / 20.01, 1e-5);

    // Tall grid: H = NR, W raised to 1.5 H.
    std::array<float, 1> tx{0.0f}, ty{0.0f};
    CTRANS(tx, ty, 1, 10, 20);
    EXPECT_NEAR(tx[0], 0.5 / 30.0, 1e-6);
    EXPECT_NEAR(ty[0], 0.5 / 20.0, 1e-6);

    // No rows or columns: finite coordinates, no division by zero.
    std::array<float, 1> zx{0.0f}, zy{0.0f};
    CTRANS(zx, zy, 1, 0, 0);
    EXPECT_TRUE(std::isfinite(zx[0]) && std::isfinite(zy[0]));
}

// A section's top row stays below the text rows of its label lines (row 0
// and six label lines, 98 pixels, and a barb's staff): a tall section is
// pressed down, a wide one whose top row lies lower already keeps its
// place, and the width never changes; the plan view keeps the rule above.
TEST_F(DisplayAreaTest, CtransSectionFrameStartsBelowTheLabelRows) {
    PLTWIN.XLLFT = PLTWIN.YLLFT = PLTWIN.XURHT = PLTWIN.YURHT = 9.9e31f;
    SCRNGEO.IXMAX = 1023;
    SCRNGEO.IYMAX = 767;
    struct Row {
        const char* what;
        int16_t nlev, ntimes;
        int32_t nc, nr;
        bool pressed;  // below six label lines, the section mapping differs from the plain rule
    };
    const Row rows[] = {
        {"GFS all levels, 27 rows", 26, 1, 40, 27, true},
        {"isentropic, 15 rows of 24 columns", 14, 1, 24, 15, true},
        {"time section, 20 rows of 27 columns", 19, 26, 27, 20, true},
        {"wide section: top row already low", 19, 1, 60, 20, false},
        {"plan view, tall grid", 1, 1, 10, 20, false},
    };
    // The frame lies below the text rows in use: row 0 and one statement's
    // two label lines at first, more once set for the lines in use.
    for (const int32_t text_rows : {3, 7, 9}) {
        if (text_rows == 3)
            reset_section_text_rows();
        else
            set_section_text_rows(text_rows);
        ASSERT_EQ(section_text_rows(), text_rows);
        for (const Row& r : rows) {
            SCOPED_TRACE(std::string(r.what) + ", text rows " + std::to_string(text_rows));
            SECTN.NLEV = r.nlev;
            SECTN.NTIMES = r.ntimes;
            std::array<float, 2> x{0.0f, float(r.nc - 1)}, y{0.0f, float(r.nr - 1)};
            CTRANS(x, y, 2, r.nc, r.nr);
            // The plain rule of the default frame.
            float h = float(r.nr);
            if (h / float(r.nc) < 0.667f) h = 0.667f * float(r.nc);
            float w = float(r.nc);
            if (w / h < 1.5f) w = 1.5f * h;
            EXPECT_NEAR(x[0], 0.5f / w, 1e-6);  // the width never changes
            EXPECT_NEAR(x[1], (float(r.nc) - 0.5f) / w, 1e-6);
            const float top_pixel = 767.0f - 767.0f * y[1];
            const float plain_top = 767.0f - 767.0f * (float(r.nr) - 0.5f) / h;
            const float room = float(text_rows) * 14.0f + 23.0f;  // a barb above the row
            const bool section = r.nlev != 1 || r.ntimes != 1;
            if (text_rows == 7) {
                EXPECT_EQ(section && plain_top < room, r.pressed);
            }
            if (section && plain_top < room) {
                EXPECT_GE(top_pixel, room);
                EXPECT_LT(top_pixel, room + 5.0f);  // no lower than needed
                EXPECT_GT(y[0], 0.0f);
            } else {
                EXPECT_NEAR(y[1], (float(r.nr) - 0.5f) / h, 1e-6);
            }
        }
    }
    reset_section_text_rows();
    SECTN.NLEV = 1;
    SECTN.NTIMES = 1;
}

TEST_F(DisplayAreaTest, CtransPlanWindowOffsetsByTheSubArea) {
    PLTWIN.XLLFT = 10.0f;
    PLTWIN.XURHT = 20.0f;
    PLTWIN.YLLFT = 4.0f;
    PLTWIN.YURHT = 9.0f;
    PLTSTAT.IXWST = 11;
    PLTSTAT.IYSTH = 5;
    std::array<float, 3> x{0.0f, 9.0f, -1.0f}, y{0.0f, 4.0f, -1.0f};
    CTRANS(x, y, 2, 99, 99);  // the third point is not converted
    EXPECT_FLOAT_EQ(x[0], 0.1f);
    EXPECT_FLOAT_EQ(y[0], 0.2f);
    EXPECT_FLOAT_EQ(x[1], 1.0f);
    EXPECT_FLOAT_EQ(y[1], 1.0f);
    EXPECT_FLOAT_EQ(x[2], -1.0f);
    // N beyond the arrays converts what they hold.
    std::array<float, 1> sx{0.0f}, sy{0.0f};
    CTRANS(sx, sy, 50, 0, 0);
    EXPECT_FLOAT_EQ(sx[0], 0.1f);
}

// ---- SUBSET: point cap and stride ---------------------------------------

TEST_F(DisplayAreaTest, PointCapFollowsTheWindowSize) {
    struct Row {
        int16_t w, h;
        bool full;
        long long maxgp;
    };
    const Row rows[] = {
        {1280, 1024, false, 5000},
        {120, 100, false, 3000},
        {1024, 768, true, 196608},  // full grid lifts the 5000 cap
        {0, 0, false, 5000},         // window size not known yet
        {3, 3, false, 1},            // never below one point
    };
    set_grid(Grid::LatLonWorld);
    MAPCTR = {0.0f, 0.0f, 40.0f};
    for (const auto& r : rows) {
        SCRNGEO.IWIDTH = r.w;
        SCRNGEO.IHEIGT = r.h;
        DIAGSET.LFULG = r.full;
        SUBSET();
        EXPECT_EQ(max_gridpts(), r.maxgp) << r.w << " x " << r.h;
        EXPECT_LE(int64_t(GRDFILE.NX) * GRDFILE.NY, r.maxgp);
    }
}

TEST_F(DisplayAreaTest, StrideStartsFromThePointEstimateAndDoublesToFit) {
    set_grid(Grid::LatLonWorld);  // 1 degree: one row per degree
    struct Row {
        float dist;
        int16_t iskip;
        int32_t stride;
        const char* why;
    };
    const Row rows[] = {
        // 2.35 * 34 = 79.9 rows: P = 62, E = 5766, N = 2; 54 x 41 fits.
        {68.0f, 0, 2, "estimate gives 2"},
        // 180 rows in the grid: P = 141, E = 29821, N = 6 -> 4; 71 x 46 fits.
        {180.0f, 0, 4, "estimate limited to the grid rows"},
        {10.0f, 3, 2, "ISKIP 3: largest power of two below"},
        {10.0f, 300, 64, "ISKIP 300: 64"},
        // ISKIP 1 over the whole grid: 1 -> 2 -> 4 until 5000 points fit.
        {360.0f, 1, 4, "doubles from ISKIP 1"},
        {10.0f, 1, 1, "small area at full resolution"},
    };
    for (const auto& r : rows) {
        MAPCTR = {0.0f, 0.0f, r.dist};
        PLTSTAT.ISKIP = r.iskip;
        SUBSET();
        EXPECT_EQ(GRDGEO.ISTRID, r.stride) << r.why;
        EXPECT_EQ(PLTSTAT.ISKIP, 0) << "applies to one call";
        EXPECT_LE(int64_t(GRDFILE.NX) * GRDFILE.NY, 5000) << r.why;
        // The read window lies on the lattice of the stride.
        const auto& rw = GRDGEO.IRDWIN;
        EXPECT_EQ((rw[0] - 1) % r.stride, 0) << r.why;
        EXPECT_EQ((rw[1] - 1) % r.stride, 0) << r.why;
        EXPECT_EQ(GRDFILE.NX, (rw[1] - rw[0]) / r.stride + 1) << r.why;
        EXPECT_EQ(GRDFILE.NY, (rw[3] - rw[2]) / r.stride + 1) << r.why;
        EXPECT_EQ(GRDGEO.NXW, (361 - 1) / r.stride + 1);
        EXPECT_FLOAT_EQ(GRDGEO.XMESHW, float(r.stride) * GRDGEO.XMESHF);
    }
}

// The full-grid switch reads every column and row of the grid window, for
// the whole-grid area (whose window leaves out the southern row of this
// Lambert grid) and for a regional one; what is drawn stays the area's.
TEST_F(DisplayAreaTest, FullGridReadsEveryColumnAndRowOfTheGridWindow) {
    set_grid(Grid::Lambert);
    struct Row {
        float lat, lon, dist;
        const char* why;
    };
    const Row rows[] = {{0.0f, 0.0f, 0.0f, "the whole grid"}, {40.0f, 95.0f, 20.0f, "a regional area"}};
    for (const auto& r : rows) {
        DIAGSET.LFULG = false;
        area(r.lat, r.lon, r.dist);
        const int32_t normal_stride = GRDGEO.ISTRID;
        const std::array<int16_t, 4> normal = {PLTSTAT.IXWST, PLTSTAT.IXEST, PLTSTAT.IYSTH,
                                               PLTSTAT.IYNTH};
        DIAGSET.LFULG = true;
        area(r.lat, r.lon, r.dist);
        EXPECT_EQ(GRDGEO.IRDWIN, (std::array<int32_t, 4>{1, 93, 1, 65})) << r.why;
        EXPECT_EQ(GRDGEO.ISTRID, 1) << r.why;
        EXPECT_EQ(GRDFILE.NX, 93) << r.why;
        EXPECT_EQ(GRDFILE.NY, 65) << r.why;
        const std::array<int16_t, 4> shown = {PLTSTAT.IXWST, PLTSTAT.IXEST, PLTSTAT.IYSTH,
                                              PLTSTAT.IYNTH};
        if (normal_stride == 1) {
            EXPECT_EQ(shown, normal) << r.why;
        }
        EXPECT_GE(shown[0], 1);
        EXPECT_LE(shown[1], 93);
        EXPECT_GE(shown[2], 1);
        EXPECT_LE(shown[3], 65);
        EXPECT_LT(shown[0], shown[1]);
        EXPECT_LT(shown[2], shown[3]);
        if (r.dist == 0.0f) {
            EXPECT_GT(PLTSTAT.IYSTH, 1) << "the area's window starts above row 1";
        }
    }
    DIAGSET.LFULG = false;
}

TEST_F(DisplayAreaTest, StrideLoopEndsWithOnePointWhenTheCapIsOne) {
    set_grid(Grid::LatLonWorld);
    SCRNGEO.IWIDTH = 2;
    SCRNGEO.IHEIGT = 3;
    MAPCTR = {0.0f, 0.0f, 360.0f};
    SUBSET();
    EXPECT_EQ(max_gridpts(), 1);
    EXPECT_EQ(GRDFILE.NX, 1);
    EXPECT_EQ(GRDFILE.NY, 1);
    EXPECT_GE(GRDGEO.ISTRID, 512);
}

TEST_F(DisplayAreaTest, PoleOfThePolarGridIsThinnedWithTheStride) {
    set_grid(Grid::PolarNorth);
    MAPCTR = {60.0f, 80.0f, 20.0f};
    PLTSTAT.ISKIP = 4;
    SUBSET();
    ASSERT_EQ(GRDGEO.ISTRID, 4);
    EXPECT_FLOAT_EQ(GRDGEO.POLEIW, (33.0f - 1.0f) / 4.0f + 1.0f);
    EXPECT_FLOAT_EQ(GRDGEO.POLEJW, 9.0f);
    EXPECT_EQ(GRDGEO.NXW, 17);
    // Lat/lon grids keep their pole at 1, 1; Lambert grids (0) keep theirs.
    set_grid(Grid::Lambert);
    MAPCTR = {40.0f, 95.0f, 20.0f};
    PLTSTAT.ISKIP = 4;
    SUBSET();
    EXPECT_FLOAT_EQ(GRDGEO.POLEIW, 0.0f);
    EXPECT_FLOAT_EQ(GRDGEO.POLEJW, 33.0f);
}

TEST_F(DisplayAreaTest, GridWindowNotStartingAtOneKeepsALatticePoint) {
    set_grid(Grid::LatLonWorld);
    GRDGEO.IGRWIN = {10, 12, 20, 22};  // a 3 x 3 file grid inside the full one
    MAPCTR = {-70.0f, 170.0f, 2.0f};
    PLTSTAT.ISKIP = 300;  // stride 64: no lattice point between 10 and 12
    SUBSET();
    const auto& rw = GRDGEO.IRDWIN;
    EXPECT_LE(rw[0], rw[1]);
    EXPECT_LE(rw[2], rw[3]);
    EXPECT_GE(rw[0], 10);
    EXPECT_LE(rw[1], 12);
    EXPECT_GE(GRDFILE.NX, 1);
    EXPECT_GE(GRDFILE.NY, 1);
    EXPECT_EQ((rw[0] - 1) % GRDGEO.ISTRID, 0);
}

TEST_F(DisplayAreaTest, NoGridYetLeavesTheReadWindow) {
    GRDGEO.IRDWIN = {7, 8, 9, 10};
    PLTSTAT.ISKIP = 5;
    SUBSET();
    EXPECT_EQ(GRDGEO.IRDWIN, (std::array<int32_t, 4>{7, 8, 9, 10}));
    EXPECT_EQ(PLTSTAT.ISKIP, 0);
}

TEST_F(DisplayAreaTest, SectionModesReadAroundTheSection) {
    set_grid(Grid::PolarNorth);
    // Time section: 8 x 8 points around the point, no plan window.
    SECTN.NTIMES = 5;
    SECTN.TLAT = 60.0f;
    SECTN.TLON = 80.0f;  // on the reference meridian: column 33
    SUBSET();
    EXPECT_EQ(GRDGEO.ISTRID, 1);
    EXPECT_EQ(GRDGEO.IRDWIN[0], 30);
    EXPECT_EQ(GRDGEO.IRDWIN[1], 37);
    EXPECT_EQ(GRDFILE.NX, 8);
    EXPECT_EQ(GRDFILE.NY, 8);
    EXPECT_FLOAT_EQ(PLTWIN.XLLFT, 9.9e31f);
    EXPECT_FLOAT_EQ(PLTWIN.YURHT, 9.9e31f);

    // Cross section with 2 levels: at most INT(2.25 * 2 + 6) = 10 points
    // along either side.
    SECTN.NTIMES = 1;
    SECTN.NLEV = 2;
    SECTN.XLAT1 = 30.0f;
    SECTN.XLON1 = 120.0f;
    SECTN.XLAT2 = 50.0f;
    SECTN.XLON2 = 60.0f;
    SUBSET();
    EXPECT_GT(GRDGEO.ISTRID, 1);
    EXPECT_LE(std::max(GRDFILE.NX, GRDFILE.NY), 10);
    EXPECT_FLOAT_EQ(PLTWIN.XLLFT, 9.9e31f);

    // A time-section point far off the grid: a one-point window on its edge.
    SECTN.NLEV = 1;
    SECTN.NTIMES = 3;
    SECTN.TLAT = -80.0f;
    SECTN.TLON = 0.0f;
    SUBSET();
    EXPECT_GE(GRDFILE.NX, 1);
    EXPECT_GE(GRDFILE.NY, 1);
    EXPECT_GE(GRDGEO.IRDWIN[0], 1);
    EXPECT_LE(GRDGEO.IRDWIN[1], 65);
}

// ---- the area set-up ----------------------------------------------------

TEST_F(DisplayAreaTest, AreaIsCentredInThePlotWindowInEveryProjection) {
    struct Row {
        Grid grid;
        float lat, lon, dist;
        const char* what;
    };
    const Row rows[] = {
        {Grid::PolarNorth, 50.0f, 100.0f, 30.0f, "polar stereographic"},
        {Grid::PolarSouth, -60.0f, 100.0f, 20.0f, "southern polar stereographic"},
        {Grid::Lambert, 40.0f, 95.0f, 20.0f, "Lambert, stale pole row"},
        {Grid::Lambert, 35.0f, 110.0f, 12.0f, "Lambert off the meridian"},
        {Grid::LatLonGlobal, 45.0f, -10.0f, 30.0f, "lat/lon, 10 E"},
        {Grid::LatLonGlobal, 10.0f, 180.0f, 40.0f, "lat/lon on the date line"},
        {Grid::LatLonWorld, 0.0f, 0.0f, 60.0f, "world lat/lon"},
    };
    for (const auto& r : rows) {
        reset_run_state();
        test::setup_screen();
        set_grid(r.grid);
        area(r.lat, r.lon, r.dist);
        SCOPED_TRACE(r.what);
        EXPECT_FLOAT_EQ(MAPCTR.CENLAT, r.lat);
        EXPECT_FLOAT_EQ(MAPCTR.NSDIST, r.dist);
        EXPECT_EQ(PLTSTAT.NPLOT, 1);
        expect_sound_window();
        float x = 0, y = 0, ux = 0, uy = 0;
        full_grid(r.lat, MAPCTR.CENLON, x, y);
        to_unit(x, y, ux, uy);
        EXPECT_NEAR(ux, 0.5f, 1e-3f);
        EXPECT_GT(uy, 0.3f);
        EXPECT_LT(uy, 0.55f);
        // The plot window is 1.33 times as wide as it is high.
        EXPECT_NEAR((PLTWIN.XURHT - PLTWIN.XLLFT) / (PLTWIN.YURHT - PLTWIN.YLLFT), 1.33f, 0.01f);
        // North is up: a point north of the centre on its meridian lies
        // higher in the unit square (on southern grids too).
        float nx = 0, ny = 0, nux = 0, nuy = 0;
        full_grid(r.lat + 2.0f, MAPCTR.CENLON, nx, ny);
        to_unit(nx, ny, nux, nuy);
        EXPECT_GT(nuy, uy);
    }
}

// A latitude/longitude grid whose columns go all the way round shows one
// turn at most: a wider window would show the strip at its two sides twice.
// Other grids keep the window 1.33 times as wide as it is high.
TEST_F(DisplayAreaTest, WindowOfAGridRoundTheEarthSpansOneTurnAtMost) {
    struct Row {
        Grid grid;
        int32_t east;  // last column in use (0: the whole grid)
        float lat, lon, dist;
        float turn;    // columns of 360 degrees (0: the grid does not go round)
        const char* what;
    };
    const Row rows[] = {
        {Grid::LatLonGlobal, 0, 0.0f, 0.0f, 0.0f, 144.0f, "2.5 degrees, default area"},
        {Grid::LatLonGlobal, 0, 40.0f, -100.0f, 300.0f, 144.0f, "2.5 degrees, wider than the earth"},
        {Grid::LatLonGlobal, 0, 40.0f, -100.0f, 60.0f, 144.0f, "2.5 degrees, a narrow area"},
        {Grid::LatLonWorld, 0, 0.0f, 0.0f, 0.0f, 360.0f, "1 degree, last column on the first"},
        {Grid::LatLonGlobal, 100, 40.0f, -100.0f, 300.0f, 0.0f, "part of the turn in use"},
        {Grid::PolarNorth, 0, 0.0f, 0.0f, 0.0f, 0.0f, "hemispheric polar grid"},
    };
    for (const auto& r : rows) {
        reset_run_state();
        test::setup_screen();
        set_grid(r.grid);
        if (r.east > 0) GRDGEO.IGRWIN[1] = GRDGEO.IRDWIN[1] = r.east;
        area(r.lat, r.lon, r.dist);
        SCOPED_TRACE(r.what);
        expect_sound_window();
        // Full-grid units (the window is thinned by the stride).
        const float s = float(GRDGEO.ISTRID);
        const float width = (PLTWIN.XURHT - PLTWIN.XLLFT) * s;
        const float height = (PLTWIN.YURHT - PLTWIN.YLLFT) * s;
        const float wanted = r.turn > 0.0f ? std::min(1.33f * height, r.turn) : 1.33f * height;
        EXPECT_NEAR(width, wanted, 0.01f) << "height " << height;
        // Still centred on the area's centre.
        float x = 0, y = 0, ux = 0, uy = 0;
        full_grid(MAPCTR.CENLAT, MAPCTR.CENLON, x, y);
        to_unit(x, y, ux, uy);
        EXPECT_NEAR(ux, 0.5f, 1e-3f);
    }
}

TEST_F(DisplayAreaTest, AcrossTheDateLineTheWindowIsContinuous) {
    set_grid(Grid::PolarNorth);
    area(50.0f, 179.0f, 20.0f);
    const PltWin west = PLTWIN;
    area(50.0f, -179.0f, 20.0f);  // 179 E: seen from 80 W it becomes 181 W
    EXPECT_FLOAT_EQ(MAPCTR.CENLON, 181.0f);
    const PltWin east = PLTWIN;
    // Two degrees apart at 50 N: well under one grid length (381 km).
    EXPECT_NEAR(east.XLLFT, west.XLLFT, 1.0f);
    EXPECT_NEAR(east.YLLFT, west.YLLFT, 1.0f);
    EXPECT_NEAR(east.XURHT - east.XLLFT, west.XURHT - west.XLLFT, 0.1f);
    expect_sound_window();
}

TEST_F(DisplayAreaTest, InitmapIsWrittenAndReadBack) {
    set_grid(Grid::PolarNorth);
    area(45.0f, 100.0f, 20.0f);
    ASSERT_TRUE(has_initmap());
    EXPECT_TRUE(logged(" MAP CENTER LAT/LON/N-S DIST="));
    float lat = 0, lon = 0, dist = 0;
    ASSERT_EQ(io::list_read_text(initmap(), {&lat, &lon, &dist}), io::kOk);
    EXPECT_FLOAT_EQ(lat, 45.0f);
    EXPECT_FLOAT_EQ(lon, 100.0f);
    EXPECT_FLOAT_EQ(dist, 20.0f);

    // The next run starts from it.
    reset_run_state();
    test::setup_screen();
    set_grid(Grid::PolarNorth);
    home.write_file("INITMAP.CRD", " 40.0 95.0 15.0\n");
    area(999.0f, 999.0f, 999.0f);
    EXPECT_FLOAT_EQ(MAPCTR.CENLAT, 40.0f);
    EXPECT_FLOAT_EQ(MAPCTR.CENLON, 95.0f);
    EXPECT_FLOAT_EQ(MAPCTR.NSDIST, 15.0f);
}

TEST_F(DisplayAreaTest, MissingOrBadInitmapGivesTheGridCentreWithTheDefaultDistance) {
    set_grid(Grid::LatLonGlobal);
    // Grid centre: column 72, row 37: 37.5 W... (W3FB05 of the middle).
    float glat = 0, glon = 0;
    W3FB05(float(145 / 2) - 1.0f, float(74 / 2) - 1.0f, GRDGEO.XMESHF, GRDGEO.ORIENF,
           GRDGEO.TRULTF, glat, glon);
    // Damaged files (not numbers, too short, values never written there) must
    // not ask for an area: the keyboard is never read here.
    const char* files[] = {nullptr,           "abc def\n",       "nan nan nan\n", "1.0\n",
                           "95.0 100.0 20.0\n", "1E38 1E38 1E38\n", "45.0 1E38 20.0\n"};
    for (const char* f : files) {
        std::filesystem::remove(home.dir() / "INITMAP.CRD");
        if (f != nullptr) home.write_file("INITMAP.CRD", f);
        MAPCTR = MapCtr{};
        area(999.0f, 0.0f, 0.0f);
        SCOPED_TRACE(f == nullptr ? "missing" : f);
        EXPECT_FLOAT_EQ(MAPCTR.CENLAT, glat);
        EXPECT_NEAR(MAPCTR.CENLON, glon, 1e-3f);
        // The default distance of a global grid along the meridian: rows
        // 0.5 to 73.5 span 182.5 degrees, widened for the 143/72 aspect.
        EXPECT_NEAR(MAPCTR.NSDIST, 182.5f * (143.0f / 72.0f) * 0.6382979f, 0.05f);
        expect_sound_window();
        // A damaged file is named in the run log; a missing one is no fault.
        EXPECT_EQ(logged("INITMAP.CRD"), f != nullptr) << log();
        io::close(kUnitRunLog);
        home.write_file("M.OUT", "");
        io::open_text(kUnitRunLog, "M.OUT", io::Status::Old);
    }
}

TEST_F(DisplayAreaTest, Code990KeepsThePlotAndTheFile) {
    set_grid(Grid::PolarNorth);
    area(45.0f, 100.0f, 20.0f);
    const MapCtr first = MAPCTR;
    const PltWin first_win = PLTWIN;
    PLTSTAT.NPLOT = 5;
    PLTSTAT.ICOLOR = 3;
    home.write_file("INITMAP.CRD", "MARKER\n");
    area(45.0f, 100.0f, 990.0f);  // not a code: only the distance is 990
    EXPECT_EQ(PLTSTAT.NPLOT, 1);
    EXPECT_EQ(PLTSTAT.ICOLOR, 0);
    area(45.0f, 100.0f, 20.0f);
    PLTSTAT.NPLOT = 5;
    PLTSTAT.ICOLOR = 3;
    home.write_file("INITMAP.CRD", "MARKER\n");
    area(990.2f, 989.6f, 990.0f);  // all three round to 990
    EXPECT_EQ(PLTSTAT.NPLOT, 5);
    EXPECT_EQ(PLTSTAT.ICOLOR, 3);
    EXPECT_EQ(initmap(), "MARKER\n");
    EXPECT_FLOAT_EQ(MAPCTR.CENLAT, first.CENLAT);
    EXPECT_FLOAT_EQ(MAPCTR.CENLON, first.CENLON);
    EXPECT_FLOAT_EQ(MAPCTR.NSDIST, first.NSDIST);
    EXPECT_FLOAT_EQ(PLTWIN.XLLFT, first_win.XLLFT);

    // In a section mode the plan window is off and the file is not written.
    SECTN.NLEV = 4;
    area(50.0f, 90.0f, 10.0f);
    EXPECT_FLOAT_EQ(PLTWIN.XLLFT, 9.9e31f);
    EXPECT_EQ(initmap(), "MARKER\n");
}

TEST_F(DisplayAreaTest, CentreOffTheGridUsesTheGridCentre) {
    set_grid(Grid::Lambert);
    area(45.0f, 95.0f, 10.0f);
    area(-30.0f, 0.0f, 10.0f);  // far south of the grid
    EXPECT_TRUE(logged(" SETQCN - CENTER OFF THE GRID"));
    float glat = 0, glon = 0;
    int32_t stat = 0;
    W3FBC5(float((1 + 93) / 2), float((1 + 65) / 2), GRDGEO.ALAT1, GRDGEO.ALON1, GRDGEO.XMESHF,
           GRDGEO.ORIENF, GRDGEO.TRULTF, glat, glon, stat);
    EXPECT_NEAR(MAPCTR.CENLAT, glat, 1e-3f);
    EXPECT_GT(MAPCTR.NSDIST, 0.01f);
    expect_sound_window();
    // The previous area was cleared: 990 gives the grid centre too.
    area(990.0f, 990.0f, 990.0f);
    EXPECT_NEAR(MAPCTR.CENLAT, glat, 1e-3f);

    // A longitude that is not a place (above 989) is off the grid as well.
    area(45.0f, 1.0e30f, 10.0f);
    EXPECT_NEAR(MAPCTR.CENLAT, glat, 1e-3f);
    expect_sound_window();
}

TEST_F(DisplayAreaTest, SmallDistanceKeepsTheCentreAndUsesTheDefault) {
    set_grid(Grid::PolarNorth);
    area(55.0f, 100.0f, 0.005f);
    const float d005 = MAPCTR.NSDIST;
    EXPECT_FLOAT_EQ(MAPCTR.CENLAT, 55.0f);
    EXPECT_FLOAT_EQ(MAPCTR.CENLON, 100.0f);
    EXPECT_GT(d005, 50.0f);  // the grid's extent, not 0.005
    area(55.0f, 100.0f, -1.0f);  // negative: the same default
    EXPECT_FLOAT_EQ(MAPCTR.CENLAT, 55.0f);
    EXPECT_FLOAT_EQ(MAPCTR.NSDIST, d005);
    // Below 0.001 the grid centre replaces the centre.
    area(55.0f, 100.0f, 0.0f);
    EXPECT_NEAR(MAPCTR.CENLAT, 90.0f, 1e-3f);  // the pole is in the middle
}

TEST_F(DisplayAreaTest, AbsurdValuesAreClampedAndLogged) {
    const Grid grids[] = {Grid::PolarNorth, Grid::Lambert, Grid::LatLonGlobal, Grid::PolarSouth};
    struct Row {
        float lat, lon, dist;
    };
    const Row rows[] = {
        {50.0f, 100.0f, 1.0e30f}, {50.0f, 100.0f, kNaN},  {kNaN, 100.0f, 10.0f},
        {50.0f, kNaN, 10.0f},     {50.0f, 100.0f, -1e30f}, {1.0e30f, 1.0e30f, 0.0f},
        {-50.0f, 100.0f, 360.0f}, {89.9f, 100.0f, 300.0f},
    };
    for (Grid gk : grids) {
        for (const auto& r : rows) {
            reset_run_state();
            test::setup_screen();
            set_grid(gk);
            area(r.lat, r.lon, r.dist);
            SCOPED_TRACE(std::to_string(int(gk)) + ": " + std::to_string(r.lat) + " " +
                         std::to_string(r.lon) + " " + std::to_string(r.dist));
            EXPECT_TRUE(std::isfinite(MAPCTR.CENLAT));
            EXPECT_TRUE(std::isfinite(MAPCTR.NSDIST));
            EXPECT_LE(MAPCTR.NSDIST, 360.0f);
            expect_sound_window();
        }
    }
    EXPECT_TRUE(logged("DISTANCE TOO LARGE")) << "the last grid logged its clamps";
    reset_run_state();
    test::setup_screen();
    home.write_file("M.OUT", "");
    io::open_text(kUnitRunLog, "M.OUT", io::Status::Old);
    set_grid(Grid::PolarNorth);
    area(50.0f, 100.0f, kNaN);
    EXPECT_TRUE(logged("DISTANCE IS NOT A NUMBER"));
}

// ---- the prompt ---------------------------------------------------------

TEST_F(DisplayAreaTest, PromptReadsTheAreaFromTheKeyboard) {
    set_grid(Grid::PolarNorth);
    plat::kbd_use_script("45N 100W 20\r");
    area(99.0f, 99.0f, 99.0f);
    EXPECT_FLOAT_EQ(MAPCTR.CENLAT, 45.0f);
    EXPECT_FLOAT_EQ(MAPCTR.CENLON, 100.0f);
    EXPECT_FLOAT_EQ(MAPCTR.NSDIST, 20.0f);
    expect_sound_window();

    // A latitude beyond the pole in the answer takes "INITMAP.CRD".
    home.write_file("INITMAP.CRD", " 40.0 95.0 15.0\n");
    plat::kbd_use_script("95 100 20\r");
    area(99.0f, 99.0f, 99.0f);
    EXPECT_FLOAT_EQ(MAPCTR.CENLAT, 40.0f);
    EXPECT_FLOAT_EQ(MAPCTR.NSDIST, 15.0f);
}

TEST_F(DisplayAreaTest, PromptShowsTheAreaAndTheGridCentreInFixedColumns) {
    set_grid(Grid::PolarNorth);  // grid centre: the pole
    area(45.0f, 100.0f, 20.0f);
    test::capture_console();
    plat::kbd_use_script("50N 120W 8\r");
    area(99.0f, 99.0f, 99.0f);
    const std::string shown = test::console_text();
    EXPECT_NE(shown.find("MAP= 45N 100W  20 (GRID CTR= 90N   0W)--CTR LT/LN/N-S DIST: 50N 120W 8"),
              std::string::npos)
        << shown;
    // The answer is taken as it is: one set-up line for the prompting call.
    const std::string l = log();
    const auto asked = l.find("  SETQCN - FLAT,FLON,BLOWUP   99.0000000");
    ASSERT_NE(asked, std::string::npos);
    EXPECT_EQ(l.find(" SETQCN - FLAT,FLON,BLOWUP", asked + 10), std::string::npos) << l;
    EXPECT_NE(l.find(" FLAT,FLON,YJ,XI   50.0000000       120.000000    ", asked), std::string::npos);
    EXPECT_FLOAT_EQ(MAPCTR.NSDIST, 8.0f);
}

TEST_F(DisplayAreaTest, SetUpWritesItsRunLogLinesAndInitmapInOrder) {
    set_grid(Grid::PolarNorth);
    area(45.0f, 100.0f, 20.0f);
    const std::string l = log();
    const char* lines[] = {
        "  SETQCN - FLAT,FLON,BLOWUP   45.0000000       100.000000       20.0000000    \n",
        " FLAT,FLON,YJ,XI   45.0000000       100.000000       20.8542595       28.5793114    \n",
        "  MESH   45.0000000       80.0000000       381.000000       60.0000000    \n",
        "  MAP CENTER LAT/LON/N-S DIST=   45.0000000       100.000000       20.0000000    \n",
        " MAX GRIDPTS =         5000\n",
    };
    std::size_t at = 0;
    for (const char* line : lines) {
        const auto found = l.find(line, at);
        ASSERT_NE(found, std::string::npos) << line << "\nin\n" << l;
        at = found + 1;
    }
    EXPECT_EQ(initmap(), "   45.0000000       100.000000       20.0000000    \n");
}

TEST_F(DisplayAreaTest, UnusableAnswerLeavesTheAreaUnchanged) {
    set_grid(Grid::PolarNorth);
    area(45.0f, 100.0f, 20.0f);
    const MapCtr before = MAPCTR;
    const PltWin win = PLTWIN;
    const std::string file = initmap();
    const char* answers[] = {"XYZ\r", "\r", "45 100\r", "45N 100W\r", "1 2 3 4\r"};
    for (const char* a : answers) {
        plat::kbd_use_script(a);
        area(99.0f, 99.0f, 99.0f);
        SCOPED_TRACE(a);
        EXPECT_FLOAT_EQ(MAPCTR.CENLAT, before.CENLAT);
        EXPECT_FLOAT_EQ(MAPCTR.CENLON, before.CENLON);
        EXPECT_FLOAT_EQ(MAPCTR.NSDIST, before.NSDIST);
        EXPECT_FLOAT_EQ(PLTWIN.XLLFT, win.XLLFT);
        EXPECT_EQ(initmap(), file);
    }
}

TEST_F(DisplayAreaTest, InitmapAskingAgainEndsAtTheGridCentre) {
    set_grid(Grid::PolarNorth);
    home.write_file("INITMAP.CRD", " 95.0 95.0 15.0\n");  // asks for the prompt
    plat::kbd_use_script("95 100 20\r95 100 20\r");
    area(999.0f, 0.0f, 0.0f);
    EXPECT_NEAR(MAPCTR.CENLAT, 90.0f, 1e-3f);  // grid centre (the pole)
    expect_sound_window();
}

// ---- the screen ---------------------------------------------------------

TEST_F(DisplayAreaTest, ScreenIsPutBackAfterTheSetUp) {
    set_grid(Grid::PolarNorth);
    MODEFLG.MENUON = true;  // the menu screen is kept
    plat::gfx_set_color_index(12);
    plat::gfx_set_pixel(500, 400);
    area(45.0f, 100.0f, 20.0f);
    EXPECT_EQ(plat::gfx_get_pixel_index(500, 400), 12);
    const uint32_t map_bk = plat::gfx_get_bk_color_rgb();  // left by the map build

    MODEFLG.MENUON = false;  // otherwise the window ends empty
    plat::gfx_set_pixel(500, 400);
    area(45.0f, 100.0f, 20.0f);
    EXPECT_NE(plat::gfx_get_pixel_index(500, 400), 12);

    // Empty means all in the background it was cleared with, though the
    // map was built on another one; the map's background stays set.
    ASSERT_NE(map_bk, plat::kStandardPalette[1]);
    plat::gfx_set_bk_color_rgb(plat::kStandardPalette[1]);
    plat::gfx_set_pixel(500, 400);
    area(45.0f, 100.0f, 20.0f);
    const auto& fb = plat::framebuffer();
    EXPECT_EQ(std::count(fb.pixels.begin(), fb.pixels.end(), plat::kStandardPalette[1]), 1024 * 768);
    EXPECT_EQ(std::count(fb.slots.begin(), fb.slots.end(), int8_t(1)), 1024 * 768);
    EXPECT_EQ(plat::gfx_get_bk_color_rgb(), map_bk);
}

// ---- contour interval prompt ---------------------------------------------

TEST_F(DisplayAreaTest, SetqcvAsksUntilItGetsANumber) {
    PLTSTAT.NPLOT = 0;
    PLTSTAT.NSMTH = 4;
    PLTSTAT.CINTU = 7.0f;
    plat::kbd_use_script("abc\rnan\r\r25\r");
    int32_t st = 9;
    SETQCV(st);
    EXPECT_EQ(st, 0);
    EXPECT_FLOAT_EQ(PLTSTAT.CINTU, 25.0f);
    EXPECT_EQ(PLTSTAT.NSMTH, 0);
    EXPECT_FLOAT_EQ(PLTSTAT.CBASE, -3.0e25f);

    // The interval in 12 columns, exponent form with one decimal.
    PLTSTAT.NPLOT = 1;
    PLTSTAT.CINTU = 4.0f;
    test::capture_console();
    plat::kbd_use_script("25\r");
    SETQCV(st);
    EXPECT_NE(test::console_text().find(" CONTOUR INTERVAL =     0.4E+01 - INPUT NEW VALUE - 25"),
              std::string::npos)
        << test::console_text();

    // With a plot on the frame the settings stay.
    PLTSTAT.NPLOT = 1;
    PLTSTAT.NSMTH = 4;
    PLTSTAT.CBASE = 5.0f;
    plat::kbd_use_script("1.5E2\r");
    SETQCV(st);
    EXPECT_FLOAT_EQ(PLTSTAT.CINTU, 150.0f);
    EXPECT_EQ(PLTSTAT.NSMTH, 4);
    EXPECT_FLOAT_EQ(PLTSTAT.CBASE, 5.0f);
}

}  // namespace
}  // namespace zlv
