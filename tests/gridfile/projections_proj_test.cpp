// The projection routines checked point by point against PROJ's
// command-line tools (`proj`, `invproj` from proj-bin) on the same sphere:
// forward (earth to grid) and inverse (grid to earth) for polar
// stereographic grids of both hemispheres, Lambert conformal, Mercator and
// latitude/longitude grids. Skipped when the tools are not installed.
//
// The tools run through fork/exec with a fixed argument vector; the points
// go in through a temporary file on standard input.
//
// Tolerances (single-precision arithmetic against PROJ's double precision):
// - earth to grid 2e-3 grid lengths: float trigonometry is good to about
//   1e-6 relatively, and the positions reach a few hundred grid lengths
//   from the pole or the cone's apex, so rounding stays below 5e-4;
// - grid to earth 2e-3 degrees (0.2 km, at most 1/200 of the grids' mesh
//   lengths here): float asin/atan near the pole lose a few units in the
//   6th significant digit.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "common/blocks_grid.h"
#include "control/run_state.h"
#include "gridfile/proj_lambert.h"
#include "gridfile/proj_latlon.h"
#include "gridfile/proj_mercator.h"
#include "gridfile/proj_polar_stereo.h"
#include "gridfile/projections.h"
#include "tests/common/proj_tool.h"

namespace zlv {
namespace {

namespace fs = std::filesystem;
using test::on_path;
using test::run_tool;
using test::XY;

constexpr double kTolGrid = 2e-3;  // grid lengths (see the file comment)
constexpr double kTolDeg = 2e-3;   // degrees
constexpr const char* kSphere = "+R=6371200";          // the projections' 6371.2 km
constexpr const char* kDegreeSphere = "+R=6366197.724"; // 111.111 km to the degree (d = 0.009 XMESH)

// Earth points as PROJ takes them: longitude east, latitude.
struct Pt {
    double lat, lon_east;
};

std::vector<XY> lonlat(const std::vector<Pt>& pts) {
    std::vector<XY> v;
    for (const auto& p : pts) v.push_back({p.lon_east, p.lat, true});
    return v;
}

double dlon(double a, double b) {
    double d = std::fmod(a - b, 360.0);
    if (d > 180) d -= 360;
    if (d < -180) d += 360;
    return d;
}

class AgainstProj : public ::testing::Test {
protected:
    void SetUp() override {
        if (!on_path("proj") || !on_path("invproj")) GTEST_SKIP() << "proj-bin not installed";
        reset_run_state();
        reset_projection_memory();
    }
};

// ---- polar stereographic, both hemispheres (W3FBA4 / W3FBA5) -------------

struct PolarCase {
    const char* why;
    float xmesh;   // km; negative: southern grid
    float orient;  // west positive
    std::vector<std::string> proj;  // PROJ's definition of the same plane
    std::vector<Pt> pts;
};

TEST_F(AgainstProj, PolarStereographicW3fba) {
    // Southern grids keep ORIENT running down from the pole, which in PROJ's
    // south-polar stereographic is the meridian lon_0 + 180.
    const std::vector<PolarCase> cases = {
        {"north, grid 5 (190.5 km, 105 W)", 190.5f, 105,
         {"+proj=stere", "+lat_0=90", "+lat_ts=60", "+lon_0=-105", kSphere},
         {{7.647, -133.443}, {50, -100}, {89.9, 20}, {30, 75}, {-10, -105}, {60, 170}, {45, -200}}},
        {"north, 80 W orientation", 381, 80,
         {"+proj=stere", "+lat_0=90", "+lat_ts=60", "+lon_0=-80", kSphere},
         {{-20.826, -125}, {0, 0}, {70, 100}, {40, -80}}},
        {"south, 100 E orientation", -381, -100,
         {"+proj=stere", "+lat_0=-90", "+lat_ts=-60", "+lon_0=280", kSphere},
         {{20.826, 145}, {-60, 100}, {-30, -20}, {-85, 10}, {-1, 200}}},
        {"south, 105 W orientation", -190.5f, 105,
         {"+proj=stere", "+lat_0=-90", "+lat_ts=-60", "+lon_0=75", kSphere},
         {{-45, -105}, {-70, 30}, {-20, 150}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.why);
        const auto xy = run_tool("proj", c.proj, lonlat(c.pts));
        ASSERT_EQ(xy.size(), c.pts.size());
        const double d = std::fabs(c.xmesh) * 1000.0;
        std::vector<XY> grid;
        for (std::size_t i = 0; i < c.pts.size(); ++i) {
            ASSERT_TRUE(xy[i].ok);
            float xi = 0, xj = 0;
            W3FBA4(float(c.pts[i].lat), float(-c.pts[i].lon_east), c.xmesh, c.orient, 60, xi, xj);
            EXPECT_NEAR(xi, xy[i].a / d, kTolGrid) << "point " << i;
            EXPECT_NEAR(xj, xy[i].b / d, kTolGrid) << "point " << i;
            grid.push_back({xy[i].a / d, xy[i].b / d, true});
        }
        // Inverse on grid positions of our own choosing.
        grid.push_back({12.5, -30.25, true});
        grid.push_back({-40, 3, true});
        std::vector<XY> metres;
        for (const auto& g : grid) metres.push_back({g.a * d, g.b * d, true});
        const auto ll = run_tool("invproj", c.proj, metres);
        ASSERT_EQ(ll.size(), grid.size());
        for (std::size_t i = 0; i < grid.size(); ++i) {
            float lat = 0, lon = 0;
            W3FBA5(float(grid[i].a), float(grid[i].b), c.xmesh, c.orient, 60, lat, lon);
            EXPECT_NEAR(lat, ll[i].b, kTolDeg) << "grid point " << i;
            EXPECT_NEAR(dlon(-lon, ll[i].a), 0, kTolDeg) << "grid point " << i;
        }
    }
}

TEST_F(AgainstProj, PolarStereographicGdswiz05) {
    // Grid 5 (north) and grid 28 (south) from their description words;
    // positions from the first point, which PROJ also projects.
    struct Case {
        const char* why;
        Kgds k;
        std::vector<std::string> proj;
        std::vector<Pt> pts;
    };
    const Case cases[] = {
        {"grid 5",
         {5, 53, 57, 7647, -133443, 8, -105000, 190500, 190500, 0, 64},
         {"+proj=stere", "+lat_0=90", "+lat_ts=60", "+lon_0=-105", kSphere},
         {{7.647, -133.443}, {50, -100}, {30, -60}, {60, -150}}},
        {"grid 28",
         {5, 65, 65, 20826, 145000, 8, 100000, 381000, 381000, 128, 64},
         {"+proj=stere", "+lat_0=-90", "+lat_ts=-60", "+lon_0=280", kSphere},
         {{20.826, 145}, {-60, 100}, {-30, 40}, {-10, 170}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.why);
        const auto xy = run_tool("proj", c.proj, lonlat(c.pts));
        ASSERT_EQ(xy.size(), c.pts.size());
        const double dx = c.k[7], x1 = xy[0].a, y1 = xy[0].b;
        const auto n = static_cast<int32_t>(c.pts.size());
        std::vector<float> x(c.pts.size()), y(c.pts.size()), lat, lon;
        for (const auto& p : c.pts) {
            lat.push_back(float(p.lat));
            lon.push_back(float(p.lon_east));  // east positive on the way in
        }
        int32_t nret = 0;
        GDSWIZ05(c.k, -1, n, x, y, nret, lat, lon);
        for (std::size_t i = 0; i < c.pts.size(); ++i) {
            EXPECT_NEAR(x[i], 1 + (xy[i].a - x1) / dx, kTolGrid) << "point " << i;
            EXPECT_NEAR(y[i], 1 + (xy[i].b - y1) / dx, kTolGrid) << "point " << i;
        }
        // Inverse at grid points (1, 1), (20, 5), (40.5, 33.25).
        const float gx[] = {1, 20, 40.5f}, gy[] = {1, 5, 33.25f};
        std::vector<XY> metres;
        for (int i = 0; i < 3; ++i) metres.push_back({x1 + (gx[i] - 1) * dx, y1 + (gy[i] - 1) * dx, true});
        const auto ll = run_tool("invproj", c.proj, metres);
        ASSERT_EQ(ll.size(), 3u);
        std::vector<float> X(gx, gx + 3), Y(gy, gy + 3), rl(3), rn(3);
        GDSWIZ05(c.k, 0, 3, X, Y, nret, rl, rn);
        EXPECT_EQ(nret, 3);
        for (std::size_t i = 0; i < 3; ++i) {
            EXPECT_NEAR(rl[i], ll[i].b, kTolDeg) << "grid point " << i;
            EXPECT_NEAR(dlon(-rn[i], ll[i].a), 0, kTolDeg) << "grid point " << i;  // west positive out
        }
    }
}

TEST_F(AgainstProj, PolarStereographicFarPoleFails) {
    // Both refuse the pole opposite the grid's own: PROJ with "*",
    // GDSWIZ05 with 9999.
    const auto xy = run_tool("proj", {"+proj=stere", "+lat_0=90", "+lat_ts=60", "+lon_0=-105", kSphere},
                             {{0, -90, true}});
    ASSERT_EQ(xy.size(), 1u);
    EXPECT_FALSE(xy[0].ok);
    const Kgds k{5, 53, 57, 7647, -133443, 8, -105000, 190500, 190500, 0, 64};
    std::vector<float> x(1), y(1), lat{-90}, lon{0};
    int32_t nret = 0;
    GDSWIZ05(k, -1, 1, x, y, nret, lat, lon);
    EXPECT_EQ(x[0], 9999);
    EXPECT_EQ(y[0], 9999);
}

// ---- Lambert conformal (W3FBC4 / W3FBC5) ----------------------------------

TEST_F(AgainstProj, LambertConformal) {
    // A southern cone is turned half a turn against PROJ's north-up plane
    // (the pole above the grid, as with the southern polar grids): its
    // positions are PROJ's with both axes reversed about the first point.
    struct Case {
        const char* why;
        float alat1, alon1, xmesh, orient, trulat;  // west positive
        std::vector<std::string> proj;
        std::vector<Pt> pts;
    };
    const Case cases[] = {
        {"grid 211 (81.2705 km, tangent 25 N, 95 W)", 12.19f, 133.459f, 81.2705f, 95, 25,
         {"+proj=lcc", "+lat_1=25", "+lat_2=25", "+lat_0=25", "+lon_0=-95", kSphere},
         {{12.19, -133.459}, {40, -100}, {57.29, -49.385}, {30, -70}, {0, -95}, {80, 40}}},
        {"grid 221 (32.463 km, tangent 50 N, 107 W)", 1, 145.5f, 32.463f, 107, 50,
         {"+proj=lcc", "+lat_1=50", "+lat_2=50", "+lat_0=50", "+lon_0=-107", kSphere},
         {{1, -145.5}, {46.35, -2.566}, {60, -170}, {20, -60}}},
        {"southern cone (40 km, tangent 30 S, 140 E)", -10, -120, 40, -140, -30,
         {"+proj=lcc", "+lat_1=-30", "+lat_2=-30", "+lat_0=-30", "+lon_0=140", kSphere},
         {{-10, 120}, {-30, 150}, {-45, 100}, {-5, 170}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.why);
        const auto xy = run_tool("proj", c.proj, lonlat(c.pts));
        ASSERT_EQ(xy.size(), c.pts.size());
        const double turn = c.trulat < 0 ? -1.0 : 1.0;
        const double d = turn * c.xmesh * 1000.0, x1 = xy[0].a, y1 = xy[0].b;
        for (std::size_t i = 0; i < c.pts.size(); ++i) {
            float xi = 0, xj = 0;
            W3FBC4(float(c.pts[i].lat), float(-c.pts[i].lon_east), c.alat1, c.alon1, c.xmesh,
                   c.orient, c.trulat, xi, xj);
            EXPECT_NEAR(xi, 1 + (xy[i].a - x1) / d, kTolGrid) << "point " << i;
            EXPECT_NEAR(xj, 1 + (xy[i].b - y1) / d, kTolGrid) << "point " << i;
        }
        const float gx[] = {1, 47, 93, 10.5f}, gy[] = {1, 33, 65, 60.25f};
        std::vector<XY> metres;
        for (int i = 0; i < 4; ++i) metres.push_back({x1 + (gx[i] - 1) * d, y1 + (gy[i] - 1) * d, true});
        const auto ll = run_tool("invproj", c.proj, metres);
        ASSERT_EQ(ll.size(), 4u);
        for (std::size_t i = 0; i < 4; ++i) {
            float lat = 0, lon = 0;
            int32_t st = -1;
            W3FBC5(gx[i], gy[i], c.alat1, c.alon1, c.xmesh, c.orient, c.trulat, lat, lon, st);
            EXPECT_EQ(st, 0);
            EXPECT_NEAR(lat, ll[i].b, kTolDeg) << "grid point " << i;
            EXPECT_NEAR(dlon(-lon, ll[i].a), 0, kTolDeg) << "grid point " << i;
        }
    }
}

TEST_F(AgainstProj, LambertOutsideTheConeFails) {
    // A point above the pole of grid 211's cone: PROJ's inverse lands
    // beyond the cone's longitude range, W3FBC5 refuses it with 999.
    float pi = 0, pj = 0;
    W3FBC4(90, 0, 12.19f, 133.459f, 81.2705f, 95, 25, pi, pj);
    float lat = 0, lon = 0;
    int32_t st = 0;
    W3FBC5(pi, pj + 40, 12.19f, 133.459f, 81.2705f, 95, 25, lat, lon, st);
    EXPECT_EQ(lat, 999);
    EXPECT_EQ(lon, 999);
    EXPECT_NE(st, 0);
}

// ---- Mercator (GDSWIZ01) ----------------------------------------------------

TEST_F(AgainstProj, Mercator) {
    // Grid 204's geometry (160 km at 20 N) in the version-2 word layout:
    // 9 true latitude, 11 scanning mode, 12 and 13 grid lengths in metres.
    // The last longitude closes 92 grid lengths: 110 E + 92 * 1.531177.
    const Kgds k{1, 93, 68, -25000, 110000, 128, 60644, -109128, 20000, 0, 64, 160000, 160000};
    const std::vector<std::string> proj{"+proj=merc", "+lat_ts=20", "+lon_0=110", kSphere};
    const std::vector<Pt> pts{{-25, 110}, {0, 150}, {21.3, -157.9}, {45, 200}, {60, -110}};
    const auto xy = run_tool("proj", proj, lonlat(pts));
    ASSERT_EQ(xy.size(), pts.size());
    const double x1 = xy[0].a, y1 = xy[0].b, dx = 160000;
    for (std::size_t i = 0; i < pts.size(); ++i) {
        float x = 0, y = 0, lat = float(pts[i].lat), lon = float(-pts[i].lon_east);
        GDSWIZ01(k, -1, x, y, lat, lon);
        EXPECT_NEAR(x, 1 + (xy[i].a - x1) / dx, kTolGrid) << "point " << i;
        EXPECT_NEAR(y, 1 + (xy[i].b - y1) / dx, kTolGrid) << "point " << i;
    }
    const float gx[] = {1, 47, 93, 12.5f}, gy[] = {1, 30, 68, 55.75f};
    std::vector<XY> metres;
    for (int i = 0; i < 4; ++i) metres.push_back({x1 + (gx[i] - 1) * dx, y1 + (gy[i] - 1) * dx, true});
    const auto ll = run_tool("invproj", proj, metres);
    ASSERT_EQ(ll.size(), 4u);
    for (std::size_t i = 0; i < 4; ++i) {
        float x = gx[i], y = gy[i], lat = 0, lon = 0;
        GDSWIZ01(k, 1, x, y, lat, lon);
        EXPECT_NEAR(lat, ll[i].b, kTolDeg) << "grid point " << i;
        EXPECT_NEAR(dlon(-lon, ll[i].a), 0, kTolDeg) << "grid point " << i;
    }
    // The poles: PROJ gives a position far off the grid, GDSWIZ01 refuses.
    float x = 0, y = 0, lat = 90, lon = 0;
    GDSWIZ01(k, -1, x, y, lat, lon);
    EXPECT_EQ(y, 9999);
}

// ---- latitude/longitude (W3FBB4 / W3FBB5) -----------------------------------

TEST_F(AgainstProj, LatitudeLongitude) {
    // Plate carree with 111.111 km to the degree; +over keeps longitudes
    // unwrapped, as W3FBB4 does.
    struct Case {
        const char* why;
        int32_t ltlnok;
        float xmesh, orient, trulat;
        std::vector<std::string> proj;
        std::vector<Pt> pts;
    };
    const Case cases[] = {
        {"world-area 2.5 degree grid from 0 E, 90 S", 1, 277.77778f, 0, -90,
         {"+proj=eqc", "+lat_ts=0", "+lat_0=-90", "+lon_0=0", "+over", kDegreeSphere},
         {{-90, 0}, {0, 90}, {45.5, 10.25}, {90, 357.5}, {-30, -20}}},
        {"ordinary grid from 0 E (ORIENT -89), every longitude east of column 1", 0, 277.77778f, -89, -90,
         {"+proj=eqc", "+lat_ts=0", "+lat_0=-90", "+lon_0=0", "+over", kDegreeSphere},
         {{-90, 0}, {0, 90}, {45.5, 10.25}, {90, 357.5}, {-30, 340}}},
        {"regional 1 degree grid from 140 W, 10 N", 1, 111.11111f, 140, 10,
         {"+proj=eqc", "+lat_ts=0", "+lat_0=10", "+lon_0=-140", "+over", kDegreeSphere},
         {{10, -140}, {50, -60}, {30.5, -100.25}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.why);
        GRDGEO.LTLNOK = c.ltlnok;
        const auto xy = run_tool("proj", c.proj, lonlat(c.pts));
        ASSERT_EQ(xy.size(), c.pts.size());
        const double d = c.xmesh * 1000.0;
        for (std::size_t i = 0; i < c.pts.size(); ++i) {
            float xi = 0, xj = 0;
            W3FBB4(float(c.pts[i].lat), float(-c.pts[i].lon_east), c.xmesh, c.orient, c.trulat, xi, xj);
            EXPECT_NEAR(xi, xy[i].a / d, kTolGrid) << "point " << i;
            EXPECT_NEAR(xj, xy[i].b / d, kTolGrid) << "point " << i;
        }
        const float gx[] = {0, 10, 100.5f}, gy[] = {0, 20, 36.25f};
        std::vector<XY> metres;
        for (int i = 0; i < 3; ++i) metres.push_back({gx[i] * d, gy[i] * d, true});
        const auto ll = run_tool("invproj", c.proj, metres);
        ASSERT_EQ(ll.size(), 3u);
        for (std::size_t i = 0; i < 3; ++i) {
            float lat = 0, lon = 0;
            W3FBB5(gx[i], gy[i], c.xmesh, c.orient, c.trulat, lat, lon);
            EXPECT_NEAR(lat, ll[i].b, kTolDeg) << "grid point " << i;
            EXPECT_NEAR(dlon(-lon, ll[i].a), 0, kTolDeg) << "grid point " << i;
        }
    }
}

// ---- the front doors ----------------------------------------------------

TEST_F(AgainstProj, FrontDoorsRoundTripEveryProjection) {
    // W3FB04 then W3FB05 returns the point, for each PROJ of GRDGEO.
    auto& geo = GRDGEO;
    struct Case { const char* proj; float xmesh, orient, trulat; };
    const Case cases[] = {{"NPST", 190.5f, 105, 60}, {"NPST", -381, -100, 60},
                          {"NLCC", 81.2705f, 95, 25}, {"MERC", 0, 0, 0}, {"LTLN", 277.77778f, -89, -90}};
    GDSCOM.KGDS = Kgds{1, 93, 68, -25000, 110000, 128, 60644, -109128, 20000, 0, 64, 160000, 160000};
    geo.ALAT1 = 12.19f;
    geo.ALON1 = 133.459f;
    const float pts[][2] = {{40, 100}, {20, 150}, {-10, -160}, {55, 120}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.proj);
        geo.PROJ = c.proj;
        for (const auto& p : pts) {
            float xi = 0, xj = 0, lat = 0, lon = 0;
            W3FB04(p[0], p[1], c.xmesh, c.orient, c.trulat, xi, xj);
            W3FB05(xi, xj, c.xmesh, c.orient, c.trulat, lat, lon);
            if (lat == 999) continue;  // outside the Lambert cone
            EXPECT_NEAR(lat, p[0], kTolDeg);
            EXPECT_NEAR(dlon(lon, p[1]), 0, kTolDeg);
        }
    }
}

}  // namespace
}  // namespace zlv
