// Projection arithmetic: the W3FB family, GDSWIZ01/05, the dispatch on
// GRDGEO.PROJ, the grid catalogue of W3FI71 and GAUSSLAT.
//
// Tables of rows {input, expected, tolerance, where the number comes from};
// round-trip rows for the inverse pairs and rows that must fail.
#include "gridfile/projections.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numeric>
#include <string>
#include <vector>

#include "common/blocks_grid.h"
#include "control/run_state.h"
#include "gridfile/gauss_latitudes.h"
#include "gridfile/grid_catalogue.h"
#include "gridfile/grid_geometry.h"
#include "gridfile/proj_lambert.h"
#include "gridfile/proj_latlon.h"
#include "gridfile/proj_mercator.h"
#include "gridfile/proj_polar_stereo.h"

namespace zlv {
namespace {

class Projections : public ::testing::Test {
protected:
    void SetUp() override {
        reset_run_state();
        reset_projection_memory();
    }
};

// Longitude difference folded into -180..180.
float dlon(float a, float b) {
    float d = std::fmod(a - b, 360.0f);
    if (d > 180.0f) d -= 360.0f;
    if (d < -180.0f) d += 360.0f;
    return d;
}

Kgds words(std::initializer_list<int32_t> w) {
    Kgds k{};
    std::copy(w.begin(), w.end(), k.begin());
    return k;
}

// ---- polar stereographic -------------------------------------------------

TEST_F(Projections, PolarStereographicFixedPoints) {
    float xi = 5, xj = 5;
    // The pole itself: no offset.
    W3FBA4(90, 123, 190.5f, 105, 60, xi, xj);
    EXPECT_NEAR(xi, 0, 1e-4);
    EXPECT_NEAR(xj, 0, 1e-4);
    // The reference meridian runs straight down from the pole.
    W3FBA4(40, 105, 190.5f, 105, 60, xi, xj);
    EXPECT_NEAR(xi, 0, 1e-4);
    EXPECT_LT(xj, 0);
    // West of the reference meridian lies to the left.
    W3FBA4(40, 150, 190.5f, 105, 60, xi, xj);
    EXPECT_LT(xi, 0);
    // 60 N is true: one degree of latitude there is 111.2 km = 111.2/190.5 lengths.
    float xj2 = 0;
    W3FBA4(59.5f, 105, 190.5f, 105, 60, xi, xj);
    W3FBA4(60.5f, 105, 190.5f, 105, 60, xi, xj2);
    EXPECT_NEAR(xj2 - xj, 6371.2 * M_PI / 180 / 190.5, 1e-3);

    float lat = 0, lon = 0;
    W3FBA5(0, 0, 190.5f, 105, 60, lat, lon);
    EXPECT_EQ(lat, 90);
    EXPECT_EQ(lon, 0);
    W3FBA5(0, 0, -190.5f, 105, 60, lat, lon);
    EXPECT_EQ(lat, -90);
    EXPECT_EQ(lon, 0);
}

TEST_F(Projections, PolarStereographicFarPoleStaysFinite) {
    // The point opposite the pole gives a finite position (the denominator
    // 1 + sin(phi) is raised to 5e-7).
    float xi = 0, xj = 0;
    W3FBA4(-90, 0, 190.5f, 105, 60, xi, xj);
    EXPECT_TRUE(std::isfinite(xi) && std::isfinite(xj));
    W3FBA4(90, 0, -190.5f, 105, 60, xi, xj);  // southern grid, north pole
    EXPECT_TRUE(std::isfinite(xi) && std::isfinite(xj));
}

struct RoundTrip {
    float lat, lon;   // degrees, west positive
    float xmesh, orient, trulat;
    const char* why;
};

TEST_F(Projections, PolarStereographicRoundTrip) {
    // Tolerance 1e-3 degrees: single precision asin near the pole loses a
    // few units in the 6th digit.
    const RoundTrip rows[] = {
        {45, 100, 190.5f, 105, 60, "north, west of the meridian"},
        {10, -30, 90.755f, 105, 60, "north, east longitude"},
        {85, 275, 381, 80, 60, "north near the pole, longitude past 180"},
        {-45, 100, -381, 100, 60, "south grid"},
        {-5, -170, -190.5f, -100, 60, "south grid, far from its pole"},
        {0, 0, 60, 0, 60, "equator on the reference meridian"},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.why);
        float xi = 0, xj = 0, lat = 0, lon = 0;
        W3FBA4(r.lat, r.lon, r.xmesh, r.orient, r.trulat, xi, xj);
        W3FBA5(xi, xj, r.xmesh, r.orient, r.trulat, lat, lon);
        EXPECT_NEAR(lat, r.lat, 1e-3);
        EXPECT_NEAR(dlon(lon, r.lon), 0, 1e-3);
        EXPECT_GE(lon, 0);
        EXPECT_LT(lon, 360);
    }
}

TEST_F(Projections, GdswizPolarPoleAndFailures) {
    // NCEP grid 5 (Lambert's old LFM grid): its pole is at column 27, row 49.
    const Kgds k = words({5, 53, 57, 7647, -133443, 8, -105000, 190500, 190500, 0, 64});
    std::vector<float> x(3), y(3), lat{90, 90, -90}, lon{0, 77, 0};
    int32_t nret = -1;
    GDSWIZ05(k, -1, 3, x, y, nret, lat, lon);
    EXPECT_NEAR(x[0], 27, 0.01);
    EXPECT_NEAR(y[0], 49, 0.01);
    EXPECT_NEAR(x[1], 27, 0.01);  // any longitude
    EXPECT_NEAR(y[1], 49, 0.01);
    EXPECT_EQ(x[2], 9999);  // the far pole
    EXPECT_EQ(y[2], 9999);
    EXPECT_EQ(nret, 0);

    // Grid to earth of point (1, 1) gives the first point (west positive).
    std::vector<float> gx{1, 27, -5}, gy{1, 49, 1}, rl(3), rn(3);
    GDSWIZ05(k, 0, 3, gx, gy, nret, rl, rn);
    EXPECT_NEAR(rl[0], 7.647, 1e-3);
    EXPECT_NEAR(rn[0], 133.443, 1e-3);
    EXPECT_EQ(rl[1], 90);
    EXPECT_EQ(rl[2], 9999);  // outside 0..IM+1
    EXPECT_EQ(nret, 2);

    // Another grid type: everything 9999 in the direction asked.
    Kgds other = k;
    other[0] = 3;
    GDSWIZ05(other, 1, 3, gx, gy, nret, rl, rn);
    EXPECT_EQ(rl[0], 9999);
    EXPECT_EQ(rn[2], 9999);
    EXPECT_EQ(gx[0], 1);  // inputs untouched
}

TEST_F(Projections, GdswizPolarNeverWritesPastTheArrays) {
    const Kgds k = words({5, 53, 57, 7647, -133443, 8, -105000, 190500, 190500, 0, 64});
    std::vector<float> x(2, 1), y(2, 1), lat(2), lon(2);
    int32_t nret = 0;
    GDSWIZ05(k, 0, 1000, x, y, nret, lat, lon);  // NPTS larger than the arrays
    EXPECT_EQ(nret, 2);
}

TEST_F(Projections, PolarFamiliesAgree) {
    // W3FBA4 with the pole added and GDSWIZ05 place points alike, north
    // and south (grid 28 is centred on the south pole).
    struct Row { Kgds k; float polei, polej, xmesh, orient; const char* why; };
    const Row rows[] = {
        {words({5, 53, 57, 7647, -133443, 8, -105000, 190500, 190500, 0, 64}), 27, 49, 190.5f, 105, "grid 5"},
        {words({5, 65, 65, 20826, 145000, 8, 100000, 381000, 381000, 128, 64}), 33, 33, -381, -100, "grid 28"},
    };
    const float pts[][2] = {{50, 100}, {30, 60}, {-20, 140}, {-60, -100}, {10, 250}};
    for (const auto& r : rows) {
        SCOPED_TRACE(r.why);
        for (const auto& p : pts) {
            float xi = 0, xj = 0;
            W3FBA4(p[0], p[1], r.xmesh, r.orient, 60, xi, xj);
            std::vector<float> x(1), y(1), lat{p[0]}, lon{-p[1]};
            int32_t nret = 0;
            GDSWIZ05(r.k, -1, 1, x, y, nret, lat, lon);
            if (x[0] == 9999) continue;
            EXPECT_NEAR(xi + r.polei, x[0], 0.01) << p[0] << " " << p[1];
            EXPECT_NEAR(xj + r.polej, y[0], 0.01) << p[0] << " " << p[1];
        }
    }
}

// ---- latitude/longitude ---------------------------------------------------

TEST_F(Projections, LatLonOffsets) {
    const float d = 250.0f * 0.009f;  // 2.25 degrees per grid length
    float xi = 0, xj = 0;
    GRDGEO.LTLNOK = 1;
    W3FBB4(30, 20, 250, 10, -90, xi, xj);
    EXPECT_NEAR(xj, 120 / d, 1e-4);
    EXPECT_NEAR(xi, -10 / d, 1e-4);  // 20 W lies west of 10 W
    // Ordinary grids: ORIENT carries -89; 10 W from ORIENT -89 is L = -79,
    // above ORIENT, so L = -439 and XI = 350/d.
    GRDGEO.LTLNOK = 0;
    W3FBB4(0, 10, 250, -89, 0, xi, xj);
    EXPECT_NEAR(xi, 350 / d, 1e-3);
    // Every longitude falls east of the first column.
    for (float lon : {-179.0f, -1.0f, 0.0f, 1.0f, 179.0f, 359.0f}) {
        W3FBB4(0, lon, 250, -89, 0, xi, xj);
        EXPECT_GE(xi, 0) << lon;
        EXPECT_LT(xi, 360 / d + 1e-3) << lon;
    }
    // Inverse: no wrapping, the shift added back.
    float lat = 0, lon = 0;
    W3FBB5(350 / d, 4, 250, -89, 0, lat, lon);
    EXPECT_NEAR(lat, 4 * d, 1e-4);
    EXPECT_NEAR(lon, -350, 1e-3);  // = 10 W, one turn away
    GRDGEO.LTLNOK = 1;
    W3FBB5(1, 1, 250, 10, -90, lat, lon);
    EXPECT_NEAR(lon, 10 - d, 1e-5);
    EXPECT_NEAR(lat, -90 + d, 1e-5);
}

// ---- Lambert conformal ----------------------------------------------------

TEST_F(Projections, LambertFixedPoints) {
    // NCEP grid 211: first point 12.19 N 133.459 W, 81.2705 km, tangent 25 N,
    // orientation 95 W.
    float xi = 0, xj = 0;
    W3FBC4(12.19f, 133.459f, 12.19f, 133.459f, 81.2705f, 95, 25, xi, xj);
    EXPECT_NEAR(xi, 1, 1e-4);
    EXPECT_NEAR(xj, 1, 1e-4);
    float xi95 = 0, xj95 = 0;
    W3FBC4(90, 95, 12.19f, 133.459f, 81.2705f, 95, 25, xi, xj);
    W3FBC4(95, 95, 12.19f, 133.459f, 81.2705f, 95, 25, xi95, xj95);
    EXPECT_EQ(xi, xi95);  // latitudes are limited to 90
    EXPECT_EQ(xj, xj95);
    // Grid 211's far corner (93, 65) lies near 57.29 N 49.39 W.
    float lat = 0, lon = 0;
    int32_t st = -1;
    W3FBC5(93, 65, 12.19f, 133.459f, 81.2705f, 95, 25, lat, lon, st);
    EXPECT_EQ(st, 0);
    EXPECT_NEAR(lat, 57.29, 0.02);
    EXPECT_NEAR(dlon(lon, 49.385f), 0, 0.02);
    // The pole position gives the pole and ORIENT.
    W3FBC4(90, 95, 12.19f, 133.459f, 81.2705f, 95, 25, xi, xj);
    W3FBC5(xi, xj, 12.19f, 133.459f, 81.2705f, 95, 25, lat, lon, st);
    EXPECT_NEAR(lat, 90, 0.01);
    EXPECT_NEAR(dlon(lon, 95), 0, 0.01);
}

TEST_F(Projections, LambertOutsideTheCone) {
    // Straight above the pole lies outside the cone's opening: 999. The
    // call that computes new constants reports 2, later calls 11.
    float xi = 0, xj = 0, lat = 0, lon = 0;
    int32_t st = 0;
    W3FBC4(90, 95, 12.19f, 133.459f, 81.2705f, 95, 25, xi, xj);
    W3FBC5(xi, xj + 20, 12.19f, 133.459f, 81.2705f, 95, 25, lat, lon, st);
    EXPECT_EQ(st, 2);
    EXPECT_EQ(lat, 999);
    EXPECT_EQ(lon, 999);
    W3FBC5(xi + 1, xj + 30, 12.19f, 133.459f, 81.2705f, 95, 25, lat, lon, st);
    EXPECT_EQ(st, 11);
    EXPECT_EQ(lat, 999);
    // The far pole stays finite on the way in.
    W3FBC4(-90, 95, 12.19f, 133.459f, 81.2705f, 95, 25, xi, xj);
    EXPECT_TRUE(std::isfinite(xi) && std::isfinite(xj));
}

TEST_F(Projections, LambertRoundTrip) {
    struct Row { float lat, lon, alat1, alon1, xmesh, orient, trulat; const char* why; };
    const Row rows[] = {
        {40, 100, 12.19f, 133.459f, 81.2705f, 95, 25, "grid 211, inside"},
        {55, 60, 12.19f, 133.459f, 81.2705f, 95, 25, "grid 211, north-east"},
        {20, 170, 1, 145.5f, 32.463f, 107, 50, "grid 221, west"},
        {-30, -150, -10, -120, 40, -140, -30, "southern cone, east longitudes"},
        {0, 95, 12.19f, 133.459f, 81.2705f, 95, 25, "equator on the orientation"},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.why);
        float xi = 0, xj = 0, lat = 0, lon = 0;
        int32_t st = -1;
        W3FBC4(r.lat, r.lon, r.alat1, r.alon1, r.xmesh, r.orient, r.trulat, xi, xj);
        W3FBC5(xi, xj, r.alat1, r.alon1, r.xmesh, r.orient, r.trulat, lat, lon, st);
        EXPECT_EQ(st, 0);
        EXPECT_NEAR(lat, r.lat, 2e-3);
        EXPECT_NEAR(dlon(lon, r.lon), 0, 2e-3);
    }
}

// ---- Mercator ----------------------------------------------------------

// A Mercator grid in the layout of the version-2 files: 9 true latitude,
// 11 scanning mode, 12 and 13 grid lengths (m).
Kgds mercator_words(int32_t lat1, int32_t lon1, int32_t lon2) {
    return words({1, 93, 68, lat1, lon1, 128, 60644, lon2, 20000, 0, 64, 160000, 160000});
}

TEST_F(Projections, MercatorFirstPointAndRoundTrip) {
    const Kgds k = mercator_words(-25000, 110000, -109129);
    float x = 1, y = 1, lat = 0, lon = 0;
    GDSWIZ01(k, 1, x, y, lat, lon);
    EXPECT_NEAR(lat, -25, 1e-4);
    EXPECT_NEAR(lon, -110, 1e-4);  // 110 E, west positive
    // Earth to grid is the exact inverse: the first point is (1, 1).
    x = y = 0;
    GDSWIZ01(k, -1, x, y, lat, lon);
    EXPECT_NEAR(x, 1, 1e-3);
    EXPECT_NEAR(y, 1, 1e-3);
    const float pts[][2] = {{10, -150}, {45, 120}, {-20, -115}, {60, 110}};
    for (const auto& p : pts) {
        float la = p[0], lo = p[1];
        GDSWIZ01(k, -1, x, y, la, lo);
        float la2 = 0, lo2 = 0;
        GDSWIZ01(k, 1, x, y, la2, lo2);
        EXPECT_NEAR(la2, p[0], 1e-3);
        EXPECT_NEAR(dlon(lo2, p[1]), 0, 1e-3);
    }
}

TEST_F(Projections, MercatorRefusals) {
    const Kgds k = mercator_words(-25000, 110000, -109129);
    float x = 7, y = 7, lat = 90, lon = 0;
    GDSWIZ01(k, -1, x, y, lat, lon);  // the pole lies at infinity
    EXPECT_EQ(x, 9999);
    EXPECT_EQ(y, 9999);
    x = y = 7;
    lat = 10;
    GDSWIZ01(k, 3, x, y, lat, lon);  // another option: nothing written
    EXPECT_EQ(x, 7);
    Kgds other = k;
    other[0] = 0;
    GDSWIZ01(other, -1, x, y, lat, lon);  // another grid type
    EXPECT_EQ(x, 7);
    Kgds flat = k;
    flat[12] = 0;  // no grid length
    GDSWIZ01(flat, 1, x, y, lat, lon);
    EXPECT_EQ(lat, 10);
}

// ---- dispatch --------------------------------------------------------------

TEST_F(Projections, DispatchFollowsProj) {
    auto& geo = GRDGEO;
    float xi = 0, xj = 0, a = 0, b = 0;
    // Blanks and "NPST": polar stereographic.
    geo.PROJ = "    ";
    W3FB04(50, 100, 190.5f, 105, 60, xi, xj);
    W3FBA4(50, 100, 190.5f, 105, 60, a, b);
    EXPECT_EQ(xi, a);
    EXPECT_EQ(xj, b);
    // "NLCC" takes the first point from GRDGEO.
    geo.PROJ = "NLCC";
    geo.ALAT1 = 12.19f;
    geo.ALON1 = 133.459f;
    W3FB04(12.19f, 133.459f, 81.2705f, 95, 25, xi, xj);
    EXPECT_NEAR(xi, 1, 1e-4);
    EXPECT_NEAR(xj, 1, 1e-4);
    float lat = 0, lon = 0;
    float pi = 0, pj = 0;
    W3FB04(90, 0, 81.2705f, 95, 25, pi, pj);
    W3FB05(pi, pj + 30, 81.2705f, 95, 25, lat, lon);  // above the pole: 999 passed on
    EXPECT_EQ(lat, 999);
    EXPECT_EQ(lon, 999);
    // "MERC" works on KGDS.
    geo.PROJ = "MERC";
    GDSCOM.KGDS = mercator_words(-25000, 110000, -109129);
    W3FB05(1, 1, 0, 0, 0, lat, lon);
    EXPECT_NEAR(lat, -25, 1e-4);
    // "LTLN" uses the latitude/longitude offsets.
    geo.PROJ = "LTLN";
    geo.LTLNOK = 1;
    W3FB04(10, 0, 111.11111f, 0, 0, xi, xj);
    EXPECT_NEAR(xj, 10, 1e-4);
    // Any other code leaves the outputs unchanged.
    geo.PROJ = "XXXX";
    xi = xj = lat = lon = 42;
    W3FB04(10, 10, 10, 10, 10, xi, xj);
    W3FB05(1, 1, 10, 10, 10, lat, lon);
    EXPECT_EQ(xi, 42);
    EXPECT_EQ(xj, 42);
    EXPECT_EQ(lat, 42);
    EXPECT_EQ(lon, 42);
}

// ---- grid catalogue --------------------------------------------------------

TEST_F(Projections, CatalogueTellingEntries) {
    struct Row { int32_t grid; std::vector<int32_t> w; };
    const Row rows[] = {
        {1, {1, 73, 23, -48090, 0, 128, 48090, 0, 513669, 513669, 22500, 64}},
        {3, {0, 360, 181, 90000, 0, 128, -90000, -1000, 1000, 1000, 0}},
        {5, {5, 53, 57, 7647, -133443, 8, -105000, 190500, 190500, 0, 64}},
        {28, {5, 65, 65, 20826, 145000, 8, 100000, 381000, 381000, 128, 64}},
        {98, {4, 192, 94, 88542, 0, 128, -88542, -1875, 47, 1875, 0}},
        {90, {201, 12902, 1, 182, -149887, 136, 92, 141, 577, 538, 64}},
        {206, {3, 51, 41, 22289, -117991, 8, -95000, 81271, 81271, 0, 64, 25000, 25000}},
        {211, {3, 93, 65, 12190, -133459, 8, -95000, 81271, 81271, 0, 64, 25000, 25000}},
        {234, {0, 133, 121, 15000, -98000, 128, -45000, -65000, 250, 250, 64}},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.grid);
        Kgds k;
        k.fill(-7);
        int32_t ier = -1;
        W3FI71(r.grid, k, ier);
        EXPECT_EQ(ier, 0);
        for (std::size_t i = 0; i < 18; ++i)
            EXPECT_EQ(k[i], i < r.w.size() ? r.w[i] : 0) << "word " << i + 1;
        EXPECT_EQ(k[18], -7);  // beyond the cleared words: untouched
        EXPECT_EQ(k[99], -7);
    }
}

TEST_F(Projections, CatalogueUnknownGrid) {
    Kgds k;
    k.fill(5);
    int32_t ier = 0;
    W3FI71(7, k, ier);
    EXPECT_EQ(ier, 1);
    for (std::size_t i = 0; i < 18; ++i) EXPECT_EQ(k[i], 0);
    EXPECT_EQ(k[18], 5);
}

TEST_F(Projections, CatalogueHoldsEveryListedGrid) {
    // {grid, type, columns, rows} of every grid number of the catalogue.
    struct Row { int32_t grid, type, nx, ny; };
    const Row rows[] = {
        {1, 1, 73, 23}, {2, 0, 144, 73}, {3, 0, 360, 181}, {4, 0, 720, 361}, {5, 5, 53, 57},
        {6, 5, 53, 45}, {8, 1, 116, 44}, {21, 0, 65535, 37}, {22, 0, 65535, 37},
        {23, 0, 65535, 37}, {24, 0, 65535, 37}, {25, 0, 65535, 19}, {26, 0, 65535, 19},
        {27, 5, 65, 65}, {28, 5, 65, 65}, {29, 0, 145, 37}, {30, 0, 145, 37}, {33, 0, 181, 46},
        {34, 0, 181, 46}, {37, 0, 65535, 73}, {38, 0, 65535, 73}, {39, 0, 65535, 73},
        {40, 0, 65535, 73}, {41, 0, 65535, 73}, {42, 0, 65535, 73}, {43, 0, 65535, 73},
        {44, 0, 65535, 73}, {45, 0, 288, 145}, {53, 1, 117, 51}, {55, 5, 87, 71},
        {56, 5, 87, 71}, {61, 0, 65535, 46}, {62, 0, 65535, 46}, {63, 0, 65535, 46},
        {64, 0, 65535, 46}, {85, 0, 360, 90}, {86, 0, 360, 90}, {87, 5, 81, 62},
        {90, 201, 12902, 1}, {91, 202, 25803, 1}, {92, 201, 27071, 3}, {93, 202, 32485, 5},
        {94, 201, 48916, 1}, {95, 202, 97831, 1}, {96, 201, 41630, 1}, {97, 202, 83259, 1},
        {98, 4, 192, 94}, {100, 5, 83, 83}, {101, 5, 113, 91}, {103, 5, 65, 56},
        {104, 5, 147, 110}, {105, 5, 83, 83}, {106, 5, 165, 117}, {107, 5, 120, 92},
        {126, 4, 384, 190}, {170, 4, 512, 256}, {190, 203, 92, 141}, {192, 203, 223, 365},
        {196, 201, 45903, 1}, {201, 5, 65, 65}, {202, 5, 65, 43}, {203, 5, 45, 39},
        {204, 1, 93, 68}, {205, 5, 45, 39}, {206, 3, 51, 41}, {207, 5, 49, 35},
        {208, 1, 29, 27}, {209, 3, 101, 81}, {210, 1, 25, 25}, {211, 3, 93, 65},
        {212, 3, 185, 129}, {213, 5, 129, 85}, {214, 5, 97, 69}, {215, 3, 369, 257},
        {216, 5, 139, 107}, {217, 5, 289, 205}, {218, 3, 737, 513}, {219, 5, 385, 465},
        {220, 5, 345, 355}, {221, 3, 349, 277}, {222, 3, 59, 47}, {223, 5, 129, 129},
        {224, 5, 65, 65}, {225, 1, 185, 135}, {226, 3, 737, 513}, {227, 3, 1473, 1025},
        {228, 0, 144, 73}, {229, 0, 360, 181}, {230, 0, 720, 361}, {231, 0, 720, 181},
        {232, 0, 360, 91}, {233, 0, 288, 157}, {234, 0, 133, 121}, {235, 0, 720, 360},
        {236, 3, 151, 113}, {237, 3, 54, 47},
    };
    EXPECT_EQ(std::size(rows), 96u);
    EXPECT_EQ(grid_catalogue_size(), 96);
    for (const auto& r : rows) {
        Kgds k{};
        int32_t ier = -1;
        W3FI71(r.grid, k, ier);
        ASSERT_EQ(ier, 0) << r.grid;
        EXPECT_EQ(k[0], r.type) << r.grid;
        EXPECT_EQ(k[1], r.nx) << r.grid;
        EXPECT_EQ(k[2], r.ny) << r.grid;
    }
}

TEST_F(Projections, CatalogueThinnedRows) {
    // {grid, last word, points} : the rows follow word 16 and end with two zeros.
    struct Row { int32_t grid; int last; int points; int32_t first_row; };
    const Row rows[] = {
        {21, 55, 36 * 37 + 1, 37}, {23, 55, 36 * 37 + 1, 1}, {25, 37, 18 * 72 + 1, 72},
        {26, 37, 18 * 72 + 1, 1},  {37, 91, 3447, 73},       {44, 91, 3447, 2},
        {61, 64, 45 * 91 + 1, 91}, {64, 64, 45 * 91 + 1, 1},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.grid);
        Kgds k;
        k.fill(-1);
        int32_t ier = 0;
        W3FI71(r.grid, k, ier);
        const int nrows = k[2];
        EXPECT_EQ(r.last, 16 + nrows + 2);
        for (int w = 12; w <= 16; ++w) EXPECT_EQ(k[std::size_t(w - 1)], 0);
        EXPECT_EQ(k[16], r.first_row);
        const auto begin = k.begin() + 16;
        EXPECT_EQ(std::accumulate(begin, begin + nrows, 0), r.points);
        EXPECT_EQ(k[std::size_t(r.last - 2)], 0);
        EXPECT_EQ(k[std::size_t(r.last - 1)], 0);
        if (r.last < 100) {
            EXPECT_EQ(k[std::size_t(r.last)], -1);
        }
    }
}

TEST_F(Projections, CataloguePolarGridsMatchThePoleTable) {
    // The first point and orientation of every polar stereographic grid put
    // the pole where GETPOLE says (to 0.02 grid lengths).
    for (int i = 0; i < grid_catalogue_size(); ++i) {
        const int32_t grid = grid_catalogue_number(i);
        Kgds k{};
        int32_t ier = 0;
        W3FI71(grid, k, ier);
        if (k[0] != 5) continue;
        SCOPED_TRACE(grid);
        float pi = -1, pj = -1;
        GETPOLE(static_cast<int16_t>(grid), pi, pj);
        ASSERT_NE(pi, -1) << "not in the pole table";
        const bool south = k[9] == 128;
        std::vector<float> x(1), y(1), lat{south ? -90.0f : 90.0f}, lon{0};
        int32_t nret = 0;
        GDSWIZ05(k, -1, 1, x, y, nret, lat, lon);
        EXPECT_NEAR(x[0], pi, 0.02);
        EXPECT_NEAR(y[0], pj, 0.02);
    }
}

TEST_F(Projections, CatalogueLatLonGridsCloseTheirSpan) {
    // Regular lat/lon grids: first point + (n - 1) increments is the last
    // point (word 9 the latitude increment, word 10 the longitude one).
    auto wrap = [](int64_t v) { return ((v % 360000) + 360000) % 360000; };
    int checked = 0;
    for (int i = 0; i < grid_catalogue_size(); ++i) {
        const int32_t grid = grid_catalogue_number(i);
        Kgds k{};
        int32_t ier = 0;
        W3FI71(grid, k, ier);
        // Thinned grids vary along the rows; 234 carries its last latitude negated.
        if (k[0] != 0 || k[1] == 65535 || grid == 234) continue;
        SCOPED_TRACE(grid);
        EXPECT_EQ(std::abs(k[6] - k[3]), (k[2] - 1) * k[8]);
        EXPECT_EQ(wrap(k[7] - k[4]), wrap(int64_t(k[1] - 1) * k[9]));
        ++checked;
    }
    EXPECT_EQ(checked, 17);
}

// ---- Gaussian latitudes ----------------------------------------------------

TEST_F(Projections, GaussianLatitudes) {
    std::vector<float> s(1), w(1);
    GAUSSLAT(1, s, w);
    EXPECT_EQ(s[0], 0);
    EXPECT_FLOAT_EQ(w[0], 2);
    s.assign(2, 0);
    w.assign(2, 0);
    GAUSSLAT(2, s, w);
    EXPECT_NEAR(s[0], 1 / std::sqrt(3.0), 1e-6);
    EXPECT_NEAR(s[1], -1 / std::sqrt(3.0), 1e-6);
    EXPECT_NEAR(w[0], 1, 1e-6);
    EXPECT_NEAR(w[1], 1, 1e-6);
    s.assign(3, 0);
    w.assign(3, 0);
    GAUSSLAT(3, s, w);
    EXPECT_NEAR(s[0], std::sqrt(0.6), 1e-6);
    EXPECT_EQ(s[1], 0);
    EXPECT_NEAR(w[1], 8.0 / 9.0, 1e-6);
    EXPECT_NEAR(w[0], 5.0 / 9.0, 1e-6);
    // The T62 grid (98): 94 latitudes, the first at 88.542 N; weights sum to 2.
    s.assign(94, 0);
    w.assign(94, 0);
    GAUSSLAT(94, s, w);
    EXPECT_NEAR(std::asin(s[0]) * 180 / M_PI, 88.542, 1e-3);
    EXPECT_NEAR(std::accumulate(w.begin(), w.end(), 0.0), 2.0, 1e-5);
    // A high order ends (the sweeps have a pass limit) with sorted latitudes.
    s.assign(512, 0);
    w.assign(512, 0);
    GAUSSLAT(512, s, w);
    for (std::size_t j = 1; j < s.size(); ++j) EXPECT_LT(s[j], s[j - 1]);
    EXPECT_NEAR(std::accumulate(w.begin(), w.end(), 0.0), 2.0, 1e-4);
}

}  // namespace
}  // namespace zlv
