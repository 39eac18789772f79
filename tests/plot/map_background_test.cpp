// Map backgrounds: line spacing, degree labels, the layer files, outline
// decoding and run building on small map files written here, messages for
// missing files, damaged files, the background bitmap, and one build on the
// generated world map when it exists.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "common/blocks.h"
#include "common/blocks_grid.h"
#include "common/blocks_plot.h"
#include "common/little_endian.h"
#include "control/run_state.h"
#include "fields/display_state.h"
#include "platform/units.h"
#include "platform/window.h"
#include "plot/map_background.h"
#include "plot/map_internal.h"
#include "plot/map_layers.h"
#include "plot/map_outlines.h"
#include "tests/support/console_fixture.h"

namespace zlv {
namespace {

namespace fs = std::filesystem;
using mapbg::MapKind;

struct Rec {
    float x, y;
};

// Reads a layer file: 8-byte records framed by 4-byte lengths.
std::vector<Rec> layer(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::vector<Rec> out;
    std::array<char, 16> b{};
    while (in.read(b.data(), 16)) {
        EXPECT_EQ(le::get_i4(b, 0), 8);
        EXPECT_EQ(le::get_i4(b, 12), 8);
        out.push_back({le::get_r4(b, 4), le::get_r4(b, 8)});
    }
    return out;
}

bool is_end(const Rec& r) { return r.x > 9E20f && r.y > 9E20f; }

using Pairs = std::vector<std::pair<int32_t, int32_t>>;

// A map file of the kind: one record per entry, padded with zero pairs.
std::string map_bytes(const std::vector<Pairs>& records, MapKind kind) {
    const std::size_t w = kind == MapKind::Short ? 2 : 4;
    std::string out;
    for (const auto& rec : records) {
        std::string r(250 * 2 * w, '\0');
        for (std::size_t k = 0; k < rec.size() && k < 250; ++k) {
            const std::size_t at = 2 * k * w;
            if (w == 2) {
                le::put_i2(r, at, int16_t(rec[k].first));
                le::put_i2(r, at + 2, int16_t(rec[k].second));
            } else {
                le::put_i4(r, at, rec[k].first);
                le::put_i4(r, at + 4, rec[k].second);
            }
        }
        out += r;
    }
    return out;
}

// Short-kind raw pair of a point in degrees (longitude east positive).
std::pair<int32_t, int32_t> pt(float lat, float lon_east, bool penup = false) {
    int32_t a = int32_t(std::lround(lat * 10.0f));
    if (penup) a = a >= 0 ? a + 5000 : a - 5000;
    return {a, int32_t(std::lround(-lon_east * 10.0f))};
}

class MapBackgroundTest : public test::ConsoleTest {
protected:
    void SetUp() override {
        test::ConsoleTest::SetUp();
        home.write_messages({{227, "READING MAP FILE"}});
        // The shipped palette: white outlines, grey lines on black.
        const fs::path data = ZLV_SOURCE_DIR "/data";
        fs::copy_file(data / "DATA/FILTBL.DAT", home.dir() / "DATA/FILTBL.DAT");
        fs::copy_file(data / "USER/PALETTE.DAT", home.dir() / "USER/PALETTE.DAT");
        io::open(25, {.file = "M.OUT", .status = io::Status::Replace});
        DIAGSET.LAUTO = true;
        DIAGSET.LWORLD = true;
        SECTN.IDSPMD = 1;
        SECTN.AREACH = false;
        latlon(-180, 180, 0, 60);
    }
    // A lat/lon grid of one degree: column = east longitude, row = latitude;
    // the displayed sub-area and the plot window are columns imin..imax,
    // rows jmin..jmax.
    void latlon(int32_t imin, int32_t imax, int32_t jmin, int32_t jmax) {
        auto& g = GRDGEO;
        g.PROJ = "LTLN";
        g.LTLNOK = 1;
        g.XMESHF = 1.0f / 0.009f;
        g.ORIENF = 0.0f;
        g.TRULTF = 0.0f;
        g.POLEIF = g.POLEJF = 0.0f;
        PLTSTAT.IXWST = int16_t(imin);
        PLTSTAT.IXEST = int16_t(imax);
        PLTSTAT.IYSTH = int16_t(jmin);
        PLTSTAT.IYNTH = int16_t(jmax);
        PLTWIN = {float(imin), float(jmin), float(imax), float(jmax), 0};
        MAPCTR = {0.5f * float(jmin + jmax), -0.5f * float(imin + imax), float(jmax - jmin)};
        bounds = {jmin, jmax, imin, imax};
    }
    void build() { QCNMP1(bounds[0], bounds[1], bounds[2], bounds[3]); }
    std::vector<Rec> outlines() const { return layer(home.dir() / "QCONTEMP.OUT"); }
    std::string runlog_text() const {
        io::flush(25);
        return home.read_file("M.OUT");
    }
    std::array<int32_t, 4> bounds{};
};

// Moves and lines of an outline layer as unit-square runs.
std::vector<std::vector<Rec>> runs_of(const std::vector<Rec>& recs) {
    std::vector<std::vector<Rec>> runs;
    for (const Rec& r : recs) {
        if (is_end(r)) break;
        if (r.x > 100.0f) {
            runs.push_back({{r.x - 1000.0f, r.y}});
        } else {
            EXPECT_FALSE(runs.empty()) << "a line before the first move";
            if (!runs.empty()) runs.back().push_back(r);
        }
    }
    return runs;
}

TEST(MapSpacing, LatitudeRangeChoosesSpacingThinningAndFirstLines) {
    struct Row {
        float minlat, maxlat, minlon, maxlon;
        int sp, nt, st, lsp, lo, lat1, lat2;
    };
    const Row rows[] = {
        {20, 60, -100, -60, 10, 1, 1, 10, 5, 10, 70},      // R = 40
        {-60, 90, -180.01f, 180.01f, 30, 3, 3, 30, 15, -60, 90},  // R = 150
        {30, 40, 0, 10, 5, 1, 1, 10, 3, 25, 45},           // R = 10
        {0, 90.01f, -10, 10, 20, 1, 2, 20, 10, -20, 90},   // R = 90
    };
    for (const auto& r : rows) {
        const auto s = mapbg::line_spacing(r.minlat, r.maxlat, r.minlon, r.maxlon);
        EXPECT_EQ(s.SP, r.sp) << r.minlat << ".." << r.maxlat;
        EXPECT_EQ(s.NT, r.nt) << r.minlat << ".." << r.maxlat;
        EXPECT_EQ(s.ST, r.st) << r.minlat << ".." << r.maxlat;
        EXPECT_EQ(s.LSP, r.lsp);
        EXPECT_EQ(s.LO, r.lo);
        EXPECT_EQ(s.LAT1, r.lat1) << r.minlat << ".." << r.maxlat;
        EXPECT_EQ(s.LAT2, r.lat2) << r.minlat << ".." << r.maxlat;
    }
    const auto w = mapbg::line_spacing(-60, 90, -180.01f, 180.01f);
    EXPECT_EQ(w.LON1, -180);
    EXPECT_EQ(w.LON2, 180);
}

TEST(MapPoints, PenUpAndEndCodesOfBothKinds) {
    struct Row {
        MapKind kind;
        int32_t lat, lon;
        bool point;
        float dlat, dlon;
        bool penup;
    };
    const Row rows[] = {
        {MapKind::Short, 453, -755, true, 45.3f, -75.5f, false},
        {MapKind::Short, 5453, 100, true, 45.3f, 10.0f, true},
        {MapKind::Short, -5200, 100, true, -20.0f, 10.0f, true},
        {MapKind::Short, 5000, 0, true, 0.0f, 0.0f, true},
        {MapKind::Short, 6666, 0, false, 0, 0, false},
        {MapKind::Long, 4530, -7550, true, 45.3f, -75.5f, false},
        {MapKind::Long, 54530, 1, true, 45.3f, 0.01f, true},
        {MapKind::Long, -70000, 0, true, -200.0f, 0, true},  // damaged: decoded, range-checked later
        {MapKind::Long, 666666, 0, false, 0, 0, false},
        {MapKind::Long, 6666, 0, true, 66.66f, 0, false},
    };
    for (const auto& r : rows) {
        mapbg::MapPoint p;
        ASSERT_EQ(mapbg::decode_point(r.kind, r.lat, r.lon, p), r.point) << r.lat;
        if (!r.point) continue;
        EXPECT_NEAR(p.lat, r.dlat, 1e-3) << r.lat;
        EXPECT_NEAR(p.lon, r.dlon, 1e-3) << r.lat;
        EXPECT_EQ(p.penup, r.penup) << r.lat;
    }
}

// Font of the labels, to read the strokes back.
const std::map<char, std::vector<int>> kFont = {
    {'-', {-4, 44}},  {'0', {-8, 48, 40, 0, 8}}, {'1', {-20, 28}}, {'2', {-8, 48, 44, 4, 0, 40}},
    {'3', {-8, 48, 44, 4, 44, 40, 0}}, {'4', {-8, 4, 44, 48, 40}}, {'5', {-48, 8, 4, 44, 40, 0}},
    {'6', {-8, 0, 40, 44, 4}}, {'7', {-8, 48, 40}}, {'8', {-8, 48, 44, 4, 44, 40, 0, 8}},
    {'9', {-4, 8, 48, 44, 40, 44, 4}}, {'N', {-68, 60, 8, 0}}, {'S', {-68, 8, 4, 64, 60, 0}},
    {'E', {-68, 8, 4, 44, 4, 0, 60, 0}}, {'W', {-8, 0, 34, 60, 68}},
};

// Reads the label text back from its strokes: each character begins with
// a move; its strokes are read on the cell grid from its left edge.
std::string read_label(const std::vector<Rec>& recs, float X, float Y, float size) {
    const float h = std::max(size, 0.005f), dx = 0.15f * h, dy = 1.1f * dx;
    std::vector<std::vector<Rec>> glyphs;
    for (const Rec& r : recs) {
        if (is_end(r)) break;
        if (r.x > 100.0f) glyphs.push_back({{r.x - 1000.0f, r.y}});
        else if (!glyphs.empty()) glyphs.back().push_back(r);
    }
    const float n = float(glyphs.size());
    std::string text;
    for (std::size_t i = 0; i < glyphs.size(); ++i) {
        float left = X - n * h / 2.0f + float(i) * h;
        char found = '?';
        for (const float extra : {0.0f, 0.15f * dx}) {
            for (const auto& [ch, strokes] : kFont) {
                if (strokes.size() != glyphs[i].size()) continue;
                bool ok = true;
                for (std::size_t k = 0; k < strokes.size() && ok; ++k) {
                    const int a = std::abs(strokes[k]);
                    // Moves carry X + 1000: a coarser float.
                    ok = std::fabs(glyphs[i][k].x - (left + extra + float(a / 10) * dx)) < 2e-4f &&
                         std::fabs(glyphs[i][k].y - (Y - dy + float(a % 10) * dy)) < 2e-4f;
                }
                if (ok) found = ch;
            }
            if (found != '?') break;
        }
        text += found;
    }
    return text;
}

TEST_F(MapBackgroundTest, DegreeLabelsReadBackAsTheirTexts) {
    struct Row {
        float deg;
        int32_t mode;
        float size;
        const char* text;
    };
    const Row rows[] = {
        {45, 1, 0.007f, "45N"},   {-100, 2, 0.007f, "100E"}, {100, 2, 0.007f, "100W"},
        {-30, 1, 0.007f, "30S"},  {180, 2, 0.007f, "180"},   {-180, 2, 0.007f, "180"},
        {0, 1, 0.007f, "0"},      {359.7f, 2, 0.007f, "0"},   {5, 2, 0.001f, "5W"},
        {190, 2, 0.01f, "170E"},
    };
    for (const auto& r : rows) {
        PLOTMP(0.0f, 0.0f, 0);  // opens the line layer
        PLDGMP(0.5f, 0.4f, r.deg, r.size, r.mode);
        PLOTMP(0.0f, 0.0f, 999);
        auto recs = layer(home.dir() / "QCONLTLN.OUT");
        ASSERT_FALSE(recs.empty());
        recs.erase(recs.begin());  // the opening dot
        EXPECT_EQ(read_label(recs, 0.5f, 0.4f, r.size), r.text) << r.deg;
    }
    // No degree: no strokes.
    PLOTMP(0.0f, 0.0f, 0);
    PLDGMP(0.5f, 0.4f, std::nanf(""), 0.007f, 1);
    PLOTMP(0.0f, 0.0f, 999);
    EXPECT_EQ(layer(home.dir() / "QCONLTLN.OUT").size(), 2u);
}

TEST_F(MapBackgroundTest, LayerRecordsCodeThePenInX) {
    PLOTMP(0.25f, 0.5f, 0);  // first call with pen 0: a dot
    PLOTMP(0.3f, 0.6f, 3);
    PLOTMP(0.4f, 0.7f, 2);
    PLOTMP(0.5f, 0.8f, 4);
    PLOTMP(0.0f, 0.0f, 999);
    const auto recs = layer(home.dir() / "QCONLTLN.OUT");
    ASSERT_EQ(recs.size(), 5u);
    EXPECT_FLOAT_EQ(recs[0].x, 4000.25f);
    EXPECT_FLOAT_EQ(recs[1].x, 1000.3f);
    EXPECT_FLOAT_EQ(recs[2].x, 0.4f);
    EXPECT_FLOAT_EQ(recs[3].x, 4000.5f);
    EXPECT_TRUE(is_end(recs[4]));
    EXPECT_FALSE(mapbg::layer_open());
    // The next call opens a new layer by its sign.
    PLOTMP(0.1f, 0.1f, -3);
    PLOTMP(0.0f, 0.0f, -999);
    EXPECT_EQ(layer(home.dir() / "QCONTEMP.XST").size(), 2u);
    EXPECT_EQ(layer(home.dir() / "QCONLTLN.OUT").size(), 5u);
}

TEST_F(MapBackgroundTest, OutlinesEndAtPenUpAndAtARecordStartingWithTheEndCode) {
    // The end code inside a record ends that record; at the start of a
    // record it ends the file.
    home.write_file("DATA/WORLD.MAP",
                    map_bytes({{pt(10, -20), pt(20, -20), pt(30, -10, true), {6666, 0}},
                               {pt(40, 0), pt(45.3f, 10, true), {6666, 0}},
                               {{6666, 0}, pt(50, 50), pt(55, 50, true)},
                               {pt(5, 5), pt(6, 6, true)}},
                              MapKind::Short));
    build();
    const auto runs = runs_of(outlines());
    ASSERT_EQ(runs.size(), 2u);
    ASSERT_EQ(runs[0].size(), 3u);
    ASSERT_EQ(runs[1].size(), 2u);
    EXPECT_NEAR(runs[0][0].x, (-20.0f + 180.0f) / 360.0f, 1e-4);
    EXPECT_NEAR(runs[0][0].y, 10.0f / 60.0f, 1e-4);
    EXPECT_NEAR(runs[1][1].y, 45.3f / 60.0f, 1e-4);  // 5453 is a pen-up point at 45.3
    EXPECT_TRUE(is_end(outlines().back()));
}

TEST_F(MapBackgroundTest, WrapAtTheDateLineDropsTheLongSegment) {
    home.write_file("DATA/WORLD.MAP",
                    map_bytes({{pt(30, 160), pt(30, 170), pt(30, -170), pt(30, -160),
                                pt(30, -150, true), {6666, 0}}},
                              MapKind::Short));
    build();
    const auto runs = runs_of(outlines());
    ASSERT_EQ(runs.size(), 2u);
    EXPECT_EQ(runs[0].size(), 2u);
    EXPECT_EQ(runs[1].size(), 2u);
    for (const auto& run : runs)
        for (std::size_t k = 1; k < run.size(); ++k)
            EXPECT_LT(std::fabs(run[k].x - run[k - 1].x), 0.6f);
    EXPECT_NEAR(runs[1][0].x, 20.0f / 360.0f, 1e-4);  // 160 W starts the second run
}

// A global 2.5-degree grid from 0 E (column 1) whose window is the turn
// from 2.5 W (column 0) to 2.5 W (column 144): the coast between 2.5 W and
// 0 E belongs at the west edge, not beyond the east one.
TEST_F(MapBackgroundTest, OnAGridRoundTheEarthEveryCoastIsDrawnOnceInsideTheWindow) {
    latlon(0, 144, 1, 73);
    auto& g = GRDGEO;
    g.PROJ = "LTLN";
    g.LTLNOK = 0;
    g.XMESHF = 277.77777f;
    g.ORIENF = -89.0f;
    g.TRULTF = -90.0f;
    g.POLEIF = g.POLEJF = 1.0f;
    g.IGRWIN = {1, 144, 1, 73};
    MAPCTR.CENLON = -177.5f;  // the grid centre, 177.5 E
    struct Row {
        float lon1, lon2;  // east longitudes at 45 N
        float col1, col2;  // expected columns from the west edge
        const char* what;
    };
    const Row rows[] = {
        {-2.0f, -1.0f, 0.2f, 0.6f, "west of the first column"},
        {10.0f, 20.0f, 5.0f, 9.0f, "inside the grid"},
        {-3.5f, -3.0f, 143.6f, 143.8f, "east of the last column"},
    };
    std::vector<Pairs> recs;
    for (const auto& r : rows) recs.push_back({pt(45, r.lon1), pt(45, r.lon2, true), {6666, 0}});
    home.write_file("DATA/WORLD.MAP", map_bytes(recs, MapKind::Short));
    build();
    const auto runs = runs_of(outlines());
    ASSERT_EQ(runs.size(), std::size(rows));
    for (std::size_t k = 0; k < runs.size(); ++k) {
        SCOPED_TRACE(rows[k].what);
        ASSERT_EQ(runs[k].size(), 2u);
        EXPECT_NEAR(runs[k][0].x, rows[k].col1 / 144.0f, 1e-4);
        EXPECT_NEAR(runs[k][1].x, rows[k].col2 / 144.0f, 1e-4);
    }
}

TEST_F(MapBackgroundTest, SegmentsBeyondOneEdgeEndTheRunWithoutLosingTheWayBack) {
    latlon(0, 20, 0, 60);
    // Out beyond the east edge, two segments there, back in: the run
    // breaks off-window and the way back starts from the last point outside.
    home.write_file("DATA/WORLD.MAP",
                    map_bytes({{pt(30, 10), pt(30, 18), pt(31, 22), pt(32, 24), pt(33, 22),
                                pt(34, 18, true), {6666, 0}}},
                              MapKind::Short));
    build();
    const auto runs = runs_of(outlines());
    ASSERT_EQ(runs.size(), 2u);
    ASSERT_EQ(runs[0].size(), 3u);
    ASSERT_EQ(runs[1].size(), 2u);
    EXPECT_NEAR(runs[1][0].x, 22.0f / 20.0f, 1e-4);
    EXPECT_NEAR(runs[1][1].x, 18.0f / 20.0f, 1e-4);
}

TEST_F(MapBackgroundTest, SecondBuildOfTheSameAreaRewritesOnlyTheSectionLayer) {
    home.write_file("DATA/WORLD.MAP", map_bytes({{pt(10, 0), pt(20, 0, true), {6666, 0}}}, MapKind::Short));
    SECTN.XLAT1 = 10;
    SECTN.XLON1 = 0;
    SECTN.XLAT2 = 20;
    SECTN.XLON2 = -10;
    build();
    ASSERT_EQ(runs_of(outlines()).size(), 1u);
    EXPECT_GT(layer(home.dir() / "QCONLTLN.OUT").size(), 10u);
    auto xst = layer(home.dir() / "QCONTEMP.XST");
    ASSERT_EQ(xst.size(), 3u);
    EXPECT_NEAR(xst[0].x, 1000.0f + 180.0f / 360.0f, 1e-3);
    EXPECT_NEAR(xst[1].x, 190.0f / 360.0f, 1e-4);

    home.write_file("QCONTEMP.OUT", "kept");
    home.write_file("QCONLTLN.OUT", "kept");
    SECTN.XLAT1 = 99.9f;
    SECTN.TLAT = 30;
    SECTN.TLON = 0;
    build();
    EXPECT_EQ(home.read_file("QCONTEMP.OUT"), "kept");
    EXPECT_EQ(home.read_file("QCONLTLN.OUT"), "kept");
    xst = layer(home.dir() / "QCONTEMP.XST");
    EXPECT_EQ(xst.size(), 9u);  // four strokes toward the point, the end

    MAPCTR.NSDIST += 1.0f;  // another area: everything again
    build();
    EXPECT_NE(home.read_file("QCONTEMP.OUT"), "kept");
    EXPECT_NE(home.read_file("QCONLTLN.OUT"), "kept");
}

TEST_F(MapBackgroundTest, LineLayerHasDotsAndLabelsInsideTheWindow) {
    latlon(-100, -60, 20, 60);  // latitudes 20..60: lines every 10 degrees
    home.write_file("DATA/WORLD.MAP", map_bytes({{{6666, 0}}}, MapKind::Short));
    build();
    const auto recs = layer(home.dir() / "QCONLTLN.OUT");
    ASSERT_GT(recs.size(), 100u);
    EXPECT_GT(recs[0].x, 3999.0f);  // the first record is a dot
    int dots = 0, strokes = 0;
    for (const Rec& r : recs) {
        if (is_end(r)) break;
        if (r.x >= 4000.0f) {
            ++dots;
            EXPECT_GT(r.x - 4000.0f, -0.001f);
            EXPECT_LT(r.x - 4000.0f, 1.001f);
        } else {
            ++strokes;
        }
    }
    EXPECT_GT(dots, 40 * 4);  // 5 meridians of 40 dots, parallels
    EXPECT_GT(strokes, 10);   // some labels
    EXPECT_TRUE(is_end(recs.back()));
}

TEST_F(MapBackgroundTest, MissingMapFileIsReportedAndTheLayerStaysValid) {
    MAPFILE.MAPPTH = "DATA\\NOPE.MAP";
    build();
    const std::string msg = "ERROR - MAPFILE DATA\\NOPE.MAP NOT FOUND";
    EXPECT_NE(runlog_text().find(msg), std::string::npos);
    const auto recs = outlines();
    ASSERT_EQ(recs.size(), 1u);
    EXPECT_TRUE(is_end(recs[0]));
}

TEST_F(MapBackgroundTest, MapListModeReadsEveryListedFileAndFallsBackWithoutTheList) {
    DIAGSET.LWORLD = false;
    DIAGSET.LOTHER = true;
    MAPFILE.MAPPTH = "DATA\\OTHER.MAP";
    // No list: the world map in the short kind for the rest of the run.
    home.write_file("DATA/WORLD.MAP", map_bytes({{pt(10, 0), pt(20, 0, true), {6666, 0}}}, MapKind::Short));
    build();
    EXPECT_NE(runlog_text().find(" ****ERROR OPENING MAPFILE.DAT"), std::string::npos);
    EXPECT_TRUE(DIAGSET.LWORLD);
    EXPECT_EQ(MAPFILE.MAPPTH, "DATA\\WORLD.MAP");
    EXPECT_EQ(runs_of(outlines()).size(), 1u);

    // With the list: every plain name in the long kind.
    DIAGSET.LWORLD = false;
    MAPCTR.NSDIST += 1.0f;
    auto lpt = [](float lat, float lon, bool up = false) {
        int32_t a = int32_t(std::lround(lat * 100));
        if (up) a += 50000;
        return std::pair<int32_t, int32_t>{a, int32_t(std::lround(-lon * 100))};
    };
    home.write_file("DATA/A.MAP", map_bytes({{lpt(10, 0), lpt(20, 0, true), {666666, 0}}},
                                            MapKind::Long));
    home.write_file("DATA/B.MAP", map_bytes({{lpt(30, 0), lpt(40, 0, true), {666666, 0}}},
                                            MapKind::Long));
    home.write_file("USER/MAPFILE.DAT", "A.MAP\n\n../USER/ZLVMODE.DAT\n  B.MAP  \r\nC.MAP\n");
    build();
    const auto runs = runs_of(outlines());
    ASSERT_EQ(runs.size(), 2u);
    EXPECT_NEAR(runs[1][1].y, 40.0f / 60.0f, 1e-4);
    EXPECT_NE(runlog_text().find("ERROR - MAPFILE DATA\\C.MAP NOT FOUND"), std::string::npos);
    EXPECT_NE(runlog_text().find("NOT A PLAIN FILE NAME"), std::string::npos);
}

TEST_F(MapBackgroundTest, MapListKeepsTwentyNames) {
    std::string list;
    for (int k = 1; k <= 25; ++k) list += "M" + std::to_string(k) + ".MAP\n";
    home.write_file("USER/MAPFILE.DAT", list);
    std::array<Text<80>, 20> names{};
    int32_t n = -1, ierr = -1;
    MAPFILEREAD(names, n, ierr);
    EXPECT_EQ(ierr, 0);
    EXPECT_EQ(n, 20);
    EXPECT_EQ(names[0], "DATA\\M1.MAP");
    EXPECT_EQ(names[19], "DATA\\M20.MAP");
}

// A damaged map list: the refused name reaches the run log with its
// non-printing bytes as "?".
TEST_F(MapBackgroundTest, RefusedMapListNamesAreLoggedPrintable) {
    home.write_file("USER/MAPFILE.DAT", std::string("A\x1b[2J\x07\x7f\xff\x01.MAP\nB.MAP\n"));
    std::array<Text<80>, 20> names{};
    int32_t n = -1, ierr = -1;
    MAPFILEREAD(names, n, ierr);
    EXPECT_EQ(n, 1);
    const std::string log = runlog_text();
    EXPECT_NE(log.find(" MAPFILE.DAT: NOT A PLAIN FILE NAME - A?[2J????.MAP\n"), std::string::npos);
    for (char c : log) {
        const auto u = static_cast<unsigned char>(c);
        EXPECT_TRUE(c == '\n' || (u >= 0x20 && u < 0x7F)) << int(u);
    }
}

TEST_F(MapBackgroundTest, DamagedMapFilesGiveFiniteRunsAndNoCrash) {
    // A full record with no end code, then half a record: only whole pairs count.
    Pairs full;
    for (int k = 0; k < 250; ++k) full.push_back(pt(10.0f + 0.1f * float(k), 0));
    std::string bytes = map_bytes({full}, MapKind::Short);
    bytes += std::string("\x2C\x01\x00\x00\x5A", 5);  // (30.0, 0.0) and one stray byte
    home.write_file("DATA/WORLD.MAP", bytes);
    build();
    auto runs = runs_of(outlines());
    std::size_t points = 0;
    for (const auto& r : runs) points += r.size();
    EXPECT_GE(points, 250u);
    for (const auto& r : runs)
        for (const Rec& p : r) EXPECT_GT(p.y, 0.15f);  // no point at latitude 0 from padding

    // Garbage of both kinds.
    std::mt19937 rng(7);
    std::string junk(7777, '\0');
    for (char& c : junk) c = char(rng());
    for (bool other : {false, true}) {
        home.write_file("DATA/WORLD.MAP", junk);
        home.write_file("DATA/JUNK.MAP", junk);
        home.write_file("USER/MAPFILE.DAT", "JUNK.MAP\n");
        DIAGSET.LWORLD = !other;
        DIAGSET.LOTHER = other;
        MAPFILE.MAPPTH = "DATA\\WORLD.MAP";
        MAPCTR.NSDIST += 1.0f;
        build();
        for (const Rec& r : outlines()) {
            EXPECT_TRUE(std::isfinite(r.x));
            EXPECT_TRUE(std::isfinite(r.y));
        }
        EXPECT_TRUE(is_end(outlines().back()));
    }
}

TEST_F(MapBackgroundTest, TransferSavesThePlanBitmapAndNewFramesStartFromIt) {
    home.write_file("DATA/WORLD.MAP",
                    map_bytes({{pt(10, -90), pt(50, 90, true), {6666, 0}}}, MapKind::Short));
    SECTN.AREACH = true;
    build();
    ASSERT_TRUE(fs::exists(home.dir() / "PLAN.BMP"));
    // The build leaves the window cleared. The outline passes 4.5 E, 31 N,
    // off the lines of 10 degrees.
    const int cx = int(1023.0f * 184.5f / 360.0f + 0.5f);
    const int cy = 767 - int(767.0f * 31.0f / 60.0f + 0.5f);
    EXPECT_EQ(plat::gfx_get_pixel_index(cx, cy), 0);
    DUMPMP();
    int lit = 0;
    for (int dx = -2; dx <= 2; ++dx)
        for (int dy = -2; dy <= 2; ++dy)
            if (plat::gfx_get_pixel_index(cx + dx, cy + dy) == CLRSTY.ICLRM1) ++lit;
    EXPECT_GT(lit, 0) << "the outline through the middle of the window";
    EXPECT_NE(plat::gfx_get_pixel_index(10, 767), 0) << "colour strip along the bottom";
    // Another display mode without its bitmap leaves the window as it is.
    SECTN.IDSPMD = 2;
    plat::gfx_clear_screen();
    DMPXYMAP();
    EXPECT_EQ(plat::gfx_get_pixel_index(cx, cy), 0);
}

// The generated world map (scripts/setup.sh), when it is there.
TEST_F(MapBackgroundTest, WorldMapDrawsTheCoastAtCapeHatteras) {
    const fs::path world = fs::path(ZLV_SOURCE_DIR) / "build/deps/maps/WORLD.MAP";
    if (!fs::exists(world)) GTEST_SKIP() << "no generated " << world;
    fs::copy_file(world, home.dir() / "DATA/WORLD.MAP");
    latlon(-90, -60, 25, 45);  // 90 W .. 60 W, 25 N .. 45 N
    SECTN.AREACH = true;
    build();
    ASSERT_TRUE(fs::exists(home.dir() / "PLAN.BMP"));
    if (const char* keep = std::getenv("ZLV_KEEP_PLAN_BMP"))
        fs::copy_file(home.dir() / "PLAN.BMP", keep, fs::copy_options::overwrite_existing);
    DMPXYMAP();
    auto px = [](float lat, float lon_east, int& x, int& y) {
        x = int(1023.0f * (lon_east + 90.0f) / 30.0f + 0.5f);
        y = 767 - int(767.0f * (lat - 25.0f) / 20.0f + 0.5f);
    };
    auto lit_near = [](int x, int y, int r) {
        int n = 0;
        for (int dx = -r; dx <= r; ++dx)
            for (int dy = -r; dy <= r; ++dy)
                if (plat::gfx_get_pixel_index(x + dx, y + dy) == CLRSTY.ICLRM1) ++n;
        return n;
    };
    int x = 0, y = 0;
    px(35.25f, -75.5f, x, y);  // Cape Hatteras
    EXPECT_GT(lit_near(x, y, 6), 3);
    px(28.45f, -80.55f, x, y);  // Cape Canaveral
    EXPECT_GT(lit_near(x, y, 8), 3);
    // Open Atlantic, away from the coast and the lines of 5 degrees.
    px(32.5f, -67.5f, x, y);
    EXPECT_EQ(lit_near(x, y, 40), 0);
}

}  // namespace
}  // namespace zlv
