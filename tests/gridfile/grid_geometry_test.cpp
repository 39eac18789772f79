// Geometry step of the directory walk: "DATA\MAPTYPE.DAT", "GRIB\GRID.DAT"
// with the catalogue, the version-2 description words, the failures and
// their messages. The tables are the shipped ones from data/, copied into
// a temporary home.
#include "gridfile/grid_geometry.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "common/blocks_grid.h"
#include "common/unit_numbers.h"
#include "gridfile/grid_catalogue.h"
#include "gridfile/proj_polar_stereo.h"
#include "gridfile/projections.h"
#include "platform/listio.h"
#include "platform/units.h"
#include "tests/support/console_fixture.h"

namespace zlv {
namespace {

namespace fs = std::filesystem;

int32_t id_of(std::string_view s) {
    uint32_t v = 0;
    for (std::size_t i = 0; i < 4; ++i) v |= uint32_t(uint8_t(s[i])) << (8 * i);
    return static_cast<int32_t>(v);
}

class GridGeometry : public test::ConsoleTest {
protected:
    void SetUp() override {
        test::ConsoleTest::SetUp();
        reset_projection_memory();
        reset_geometry_memory();
        fs::create_directories(home.dir() / "GRIB");
        const fs::path src = fs::path(ZLV_SOURCE_DIR) / "data";
        fs::copy_file(src / "DATA" / "MAPTYPE.DAT", home.dir() / "DATA" / "MAPTYPE.DAT");
        fs::copy_file(src / "GRIB" / "GRID.DAT", home.dir() / "GRIB" / "GRID.DAT");
        io::OpenSpec log{"M.OUT", io::Status::Replace};
        ASSERT_EQ(io::open(unit::kRunLog, log), io::kOk);
        GRDFILE.FNAME = "C:\\GRIDS\\TEST.GRD";
    }
    std::string runlog_text() {
        io::flush(unit::kRunLog);
        return home.read_file("M.OUT");
    }
    int32_t resolve(std::string_view id, int16_t version) {
        GRDFILE.IGRDID = id_of(id);
        int32_t ier = -5;
        resolve_grid_geometry(version, ier);
        return ier;
    }
};

// ---- "DATA\MAPTYPE.DAT" -----------------------------------------------------

TEST_F(GridGeometry, MapTypeLineColumns) {
    //            id   orient    polei     polej     mesh      trulat    nx   ny   proj
    auto m = parse_maptype_line("P104   105.0000   75.5000  109.5000   90.7550   60.0000  147  110 NPST");
    ASSERT_TRUE(m);
    EXPECT_EQ(m->id, "P104");
    EXPECT_FLOAT_EQ(m->orient, 105);
    EXPECT_FLOAT_EQ(m->polej, 109.5f);
    EXPECT_FLOAT_EQ(m->xmesh, 90.755f);
    EXPECT_EQ(m->nx, 147);
    EXPECT_EQ(m->ny, 110);
    EXPECT_EQ(m->proj, "NPST");
    // A value without a decimal point has 4 implied decimals: 45 is 0.0045.
    m = parse_maptype_line("XX01         45         1         1    2.5000  -90.0000  144   73 LTLN");
    ASSERT_TRUE(m);
    EXPECT_FLOAT_EQ(m->orient, 0.0045f);
    EXPECT_FLOAT_EQ(m->polei, 0.0001f);
    // A short line reads its missing columns as blanks; letters in a number refuse it.
    m = parse_maptype_line("XX02    10.0000");
    ASSERT_TRUE(m);
    EXPECT_FLOAT_EQ(m->orient, 10);
    EXPECT_EQ(m->nx, 0);
    EXPECT_EQ(m->proj, "    ");
    EXPECT_FALSE(parse_maptype_line("XX03   abc"));
}

TEST_F(GridGeometry, Version1FromMapType) {
    auto& geo = GRDGEO;
    auto& k = GDSCOM.KGDS;
    k.fill(77);
    // A grid found in MAPTYPE.DAT never consults GRID.DAT.
    fs::remove(home.dir() / "GRIB" / "GRID.DAT");
    EXPECT_EQ(resolve("GL25", 1), kGeoOk);
    EXPECT_EQ(geo.PROJ, "LTLN");
    EXPECT_FLOAT_EQ(geo.ORIENW, 0);
    EXPECT_FLOAT_EQ(geo.POLEIW, 1);
    EXPECT_FLOAT_EQ(geo.POLEJW, 1);
    EXPECT_NEAR(geo.XMESHW, 277.7778, 1e-3);  // 2.5 degrees of 111.11 km
    EXPECT_NEAR(geo.DXM, 277777.8, 0.1);
    EXPECT_FLOAT_EQ(geo.TRULTW, -90);
    EXPECT_EQ(geo.NXW, 144);
    EXPECT_EQ(geo.NYW, 73);
    EXPECT_EQ(geo.LTLNOK, 1);
    // Words 2, 3, 5, 7 and 9 from the line (9 in millidegrees), the rest kept.
    EXPECT_EQ(k[0], 77);
    EXPECT_EQ(k[1], 144);
    EXPECT_EQ(k[2], 73);
    EXPECT_EQ(k[3], 77);
    EXPECT_EQ(k[4], 0);
    EXPECT_EQ(k[6], -90);
    EXPECT_EQ(k[8], 2500);
    EXPECT_NE(runlog_text().find("GRDDRX1: WAFS GRID\n"), std::string::npos);

    EXPECT_EQ(resolve("P104", 1), kGeoOk);
    EXPECT_EQ(geo.PROJ, "NPST");
    EXPECT_FLOAT_EQ(geo.ORIENW, 105);
    EXPECT_FLOAT_EQ(geo.POLEIW, 75.5f);
    EXPECT_FLOAT_EQ(geo.POLEJW, 109.5f);
    EXPECT_FLOAT_EQ(geo.XMESHW, 90.755f);
    EXPECT_FLOAT_EQ(geo.TRULTW, 60);
    EXPECT_EQ(k[8], 90755);
}

// ---- version 1 through "GRIB\GRID.DAT" and the catalogue ---------------------

TEST_F(GridGeometry, Version1FromTheCatalogue) {
    auto& geo = GRDGEO;
    auto& k = GDSCOM.KGDS;
    struct Row {
        const char* id;
        const char* proj;
        int16_t nx, ny;
        float orient, polei, polej, xmesh, trulat, alat1, alon1;
        const char* why;
    };
    const Row rows[] = {
        {"211E", "NLCC", 93, 65, 95, 0, 0, 81.271f, 25, 12.19f, 133.459f, "Lambert: no pole offset left over"},
        {"006N", "NPST", 53, 45, 105, 27, 49, 190.5f, 60, 0, 0, "polar: pole table"},
        {"002G", "LTLN", 144, 73, -89, 1, 1, 277.77777f, -90, 0, 0, "lat/lon: ORIENT - 89"},
        {"028D", "NPST", 65, 65, -100, 33, 33, -381, 60, 0, 0, "southern polar: negative mesh"},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.why);
        geo.POLEJW = 7;
        geo.ALAT1 = geo.ALON1 = 5;
        geo.DXM = 0;  // as at the start of each walk
        ASSERT_EQ(resolve(r.id, 1), kGeoOk);
        EXPECT_EQ(geo.PROJ, r.proj);
        EXPECT_EQ(geo.NXW, r.nx);
        EXPECT_EQ(geo.NYW, r.ny);
        EXPECT_NEAR(geo.ORIENW, r.orient, 1e-4);
        EXPECT_FLOAT_EQ(geo.POLEIW, r.polei);
        EXPECT_FLOAT_EQ(geo.POLEJW, r.polej);
        EXPECT_NEAR(geo.XMESHW, r.xmesh, 1e-3);
        EXPECT_FLOAT_EQ(geo.TRULTW, r.trulat);
        EXPECT_NEAR(geo.ALAT1, r.alat1, 1e-4);
        EXPECT_NEAR(geo.ALON1, r.alon1, 1e-4);
        EXPECT_EQ(geo.LTLNOK, 0);
        // Only latitude/longitude grids set the grid length in metres here.
        EXPECT_NEAR(geo.DXM, geo.PROJ == "LTLN" ? 1000 * geo.XMESHW : 0, 1e-2);
        Kgds want{};
        int32_t ier = 0;
        W3FI71(std::atoi(std::string(r.id, 3).c_str()), want, ier);
        EXPECT_TRUE(std::equal(want.begin(), want.begin() + 18, k.begin()));
    }
    // The message of the fall-through to GRID.DAT at row 6 of the text window.
    EXPECT_EQ(screen().row_text(5, 1, 59), "GRID TYPE IS NOT LISTED IN MAPTYPE.DAT, LOOKING IN GRID.DAT");
}

TEST_F(GridGeometry, Version1NotListed) {
    // A letter the shipped GRID.DAT does not hold.
    EXPECT_EQ(resolve("000#", 1), kGeoNotListedV1);
    EXPECT_EQ(screen().row_text(9, 1, 50), "GRID TYPE IS NOT LISTED IN GRID.DAT OR MAPTYPE.DAT");
    // A letter whose grid number is not in the catalogue (255) has no geometry.
    EXPECT_EQ(resolve("255C", 1), kGeoNotListedV1);
    // No GRID.DAT at all.
    fs::remove(home.dir() / "GRIB" / "GRID.DAT");
    EXPECT_EQ(resolve("211E", 1), kGeoNotListedV1);
}

// ---- version 2 ---------------------------------------------------------------

TEST_F(GridGeometry, Version2WorldAreaGrids) {
    auto& geo = GRDGEO;
    auto& k = GDSCOM.KGDS;
    fs::remove(home.dir() / "GRIB" / "GRID.DAT");  // not needed for them
    k = Kgds{0, 144, 73, -90, 10, 0, -90, 0, 2500};
    k[99] = 1;
    ASSERT_EQ(resolve("WAF1", 2), kGeoOk);
    EXPECT_EQ(geo.PROJ, "LTLN");
    EXPECT_FLOAT_EQ(geo.ORIENW, 10);  // word 5 as it stands
    EXPECT_FLOAT_EQ(geo.TRULTW, -90);
    EXPECT_NEAR(geo.XMESHW, 277.7778, 1e-3);
    EXPECT_NEAR(geo.DXM, 277777.8, 0.1);
    EXPECT_EQ(geo.LTLNOK, 1);

    geo.DXM = 123;
    k = Kgds{0, 144, 73, -90000, 60000, 0, 0, 0, 1250};
    k[99] = 2;
    ASSERT_EQ(resolve("WAF2", 2), kGeoOk);
    EXPECT_EQ(k[4], -300000);  // stored back
    EXPECT_FLOAT_EQ(geo.ORIENW, 300);
    EXPECT_FLOAT_EQ(geo.TRULTW, -90);
    EXPECT_NEAR(geo.XMESHW, 138.8889, 1e-3);
    EXPECT_FLOAT_EQ(geo.DXM, 123);  // unchanged
    k[4] = 150000;
    ASSERT_EQ(resolve("WAF2", 2), kGeoOk);
    EXPECT_EQ(k[4], -210000);
    EXPECT_FLOAT_EQ(geo.ORIENW, 210);
    const std::string log = runlog_text();
    EXPECT_NE(log.find("WAFS GRID VERSION 1\n"), std::string::npos);
    EXPECT_NE(log.find("WAFS GRID VERSION 2\n"), std::string::npos);
}

TEST_F(GridGeometry, Version2OwnWords) {
    auto& geo = GRDGEO;
    auto& k = GDSCOM.KGDS;
    // Lat/lon: word 5 = 10000 gives -0.001 * 10000 - 89 = -99.
    k = Kgds{0, 144, 73, 90000, 10000, 128, -90000, -2500, 2500, 2500, 0};
    ASSERT_EQ(resolve("002G", 2), kGeoOk);
    EXPECT_EQ(geo.PROJ, "LTLN");
    EXPECT_NEAR(geo.ORIENW, -99, 1e-4);
    EXPECT_NEAR(geo.TRULTW, -90, 1e-4);
    EXPECT_EQ(geo.LTLNOK, 0);

    // Polar stereographic: orientation 255000 is taken as -105000; the pole
    // from the grid's own words (grid 6: column 27, row 49).
    k = Kgds{5, 53, 45, 7647, -133443, 8, 255000, 190500, 190500, 0, 64};
    ASSERT_EQ(resolve("006N", 2), kGeoOk);
    EXPECT_EQ(geo.PROJ, "NPST");
    EXPECT_NEAR(geo.ORIENW, 105, 1e-4);
    EXPECT_NEAR(geo.POLEIW, 27, 0.01);
    EXPECT_NEAR(geo.POLEJW, 49, 0.01);
    EXPECT_FLOAT_EQ(geo.XMESHW, 190.5f);
    EXPECT_FLOAT_EQ(geo.TRULTW, 60);

    // A southern polar grid finds its own pole and carries a negative mesh.
    k = Kgds{5, 65, 65, 20826, 145000, 8, 100000, 381000, 381000, 128, 64};
    ASSERT_EQ(resolve("006N", 2), kGeoOk);
    EXPECT_NEAR(geo.POLEIW, 33, 0.01);
    EXPECT_NEAR(geo.POLEJW, 33, 0.01);
    EXPECT_FLOAT_EQ(geo.XMESHW, -381);

    // Mercator: the mesh from word 13 (metres).
    geo.DXM = 0;
    k = Kgds{1, 93, 68, -25000, 110000, 128, 60644, -109128, 20000, 0, 64, 160000, 160000};
    ASSERT_EQ(resolve("211E", 2), kGeoOk);
    EXPECT_EQ(geo.PROJ, "MERC");
    EXPECT_NEAR(geo.ORIENW, -110, 1e-4);
    EXPECT_FLOAT_EQ(geo.POLEIW, 1);
    EXPECT_NEAR(geo.XMESHW, 160, 1e-4);
    EXPECT_NEAR(geo.TRULTW, 60.644, 1e-4);
    EXPECT_FLOAT_EQ(geo.DXM, 0);

    // Another representation type has no geometry: refused with its reason,
    // the geometry left as it was.
    k[0] = 4;
    ASSERT_EQ(resolve("211E", 2), kGeoBadDescription);
    EXPECT_EQ(geo.PROJ, "MERC");
    EXPECT_NE(runlog_text().find(" GRID FILE REFUSED: DESCRIPTION WORD 1 (GRID TYPE) 4 NOT 0, 1, 3 "
                                 "OR 5 - C:\\GRIDS\\TEST.GRD\n"),
              std::string::npos);
}

TEST_F(GridGeometry, Version2LetterNotListed) {
    GDSCOM.KGDS = Kgds{3, 93, 65, 12190, -133459, 8, -95000, 81271, 81271, 0, 64, 25000, 25000};
    GRDGEO.PROJ = "NPST";
    EXPECT_EQ(resolve("000#", 2), kGeoLetterNotListed);
    EXPECT_EQ(GRDGEO.PROJ, "NPST");
    const std::string text = "GRID TYPE IS NOT LISTED IN GRID.DAT, UNABLE TO USE: C:\\GRIDS\\TEST.GRD";
    EXPECT_NE(runlog_text().find(text + "\n"), std::string::npos);
    EXPECT_EQ(screen().row_text(9, 1, int(text.size())), text);
    fs::remove(home.dir() / "GRIB" / "GRID.DAT");
    EXPECT_EQ(resolve("211E", 2), kGeoNoGridTable);
}

// ---- the pole table ------------------------------------------------------

TEST_F(GridGeometry, PoleTable) {
    struct Row { int16_t grid; float i, j; };
    const Row rows[] = {{5, 27, 49}, {28, 33, 33}, {87, 31.91f, 112.53f}, {104, 75.5f, 109.5f},
                        {217, 188.818f, 241.397f}, {242, 375.636f, 481.792f}};
    for (const auto& r : rows) {
        float i = 0, j = 0;
        GETPOLE(r.grid, i, j);
        EXPECT_FLOAT_EQ(i, r.i) << r.grid;
        EXPECT_FLOAT_EQ(j, r.j) << r.grid;
    }
    float i = 3, j = 4;
    GETPOLE(211, i, j);  // not a polar grid: unchanged
    EXPECT_EQ(i, 3);
    EXPECT_EQ(j, 4);
}

// ---- progress of a long conversion ----------------------------------------

TEST_F(GridGeometry, PolarConversionShowsProgressEveryTenPercent) {
    // 1000 points grid to earth: one line at P = 0, 10, ..., 100.
    const Kgds k{5, 53, 57, 7647, -133443, 8, -105000, 190500, 190500, 0, 64};
    std::vector<float> x(1000, 10), y(1000, 10), lat(1000), lon(1000);
    int32_t nret = 0;
    plat::text_set_window(1, 1, 54, 128);
    plat::text_set_position(1, 1);
    GDSWIZ05(k, 0, 1000, x, y, nret, lat, lon);
    EXPECT_EQ(nret, 1000);
    for (int row = 0; row < 11; ++row) {
        const std::string want = io::fmt_i(10 * row, 12) + " % COMPLETED";
        EXPECT_EQ(screen().row_text(row, 1, int(want.size())), want) << row;
    }
    EXPECT_EQ(screen().row_text(11, 1, 20), std::string(20, ' '));
}

// ---- the shipped tables ----------------------------------------------------

TEST_F(GridGeometry, ShippedTablesListTheSampleGrids) {
    // The letters of the converted samples: E (211), G (2), N (6), C (255).
    bool opened = false;
    const std::pair<char, int16_t> want[] = {{'E', 211}, {'G', 2}, {'N', 6}, {'C', 255}};
    for (const auto& [letter, grid] : want) {
        const auto g = find_grid_letter(letter, opened);
        ASSERT_TRUE(opened);
        ASSERT_TRUE(g) << letter;
        EXPECT_EQ(*g, grid) << letter;
    }
    // Every MAPTYPE.DAT line reads and names a projection this system knows.
    std::ifstream in(home.dir() / "DATA" / "MAPTYPE.DAT");
    std::string line;
    int n = 0;
    while (std::getline(in, line)) {
        auto m = parse_maptype_line(line);
        ASSERT_TRUE(m) << line;
        EXPECT_EQ(line.size(), 70u) << line;
        EXPECT_TRUE(m->proj == "LTLN" || m->proj == "NPST") << line;
        EXPECT_GT(m->nx, 1);
        EXPECT_EQ(maptype_line_refusal(*m), "") << line;
        ++n;
    }
    EXPECT_GT(n, 0);
}

}  // namespace
}  // namespace zlv
