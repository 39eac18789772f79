// End-to-end pictures on real model output: the program binary opens a
// converted sample in automatic mode and contours a field. The saved
// bitmaps are read back and checked from outside: their size, the black
// background, contour pixels in the plot colour over the map, and coast
// pixels where PROJ (proj-bin) puts known coast points through the display
// window of the area the run left in "INITMAP.CRD". A recorded plot page is
// checked record by record.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "platform/window.h"
#include "tests/common/proj_tool.h"
#include "tests/e2e/converted_samples.h"
#include "tests/e2e/plan_window.h"
#include "tests/e2e/run_program.h"
#include "tests/plot/page_records.h"

namespace zlv::e2e {
namespace {

// A 24-bit bottom-up BMP as the program writes it; pixel rows from the top.
struct Bitmap {
    int w = 0, h = 0;
    std::vector<uint8_t> bytes;
    std::size_t stride = 0, offset = 0;

    uint32_t at(int x, int y) const {  // 0x00BBGGRR as the window's colours
        if (x < 0 || y < 0 || x >= w || y >= h) return 0;
        const std::size_t p = offset + std::size_t(h - 1 - y) * stride + std::size_t(x) * 3;
        return uint32_t(bytes[p + 2]) | uint32_t(bytes[p + 1]) << 8 | uint32_t(bytes[p]) << 16;
    }
    // Pixels of colour c above the colour strip of the bottom rows.
    long count(uint32_t c) const {
        long n = 0;
        for (int y = 0; y < h - 16; ++y)
            for (int x = 0; x < w; ++x) n += at(x, y) == c;
        return n;
    }
};

bool read_bitmap(const std::string& bytes, Bitmap& b) {
    auto u32 = [&](std::size_t at) {
        uint32_t v = 0;
        std::memcpy(&v, bytes.data() + at, 4);
        return v;
    };
    if (bytes.size() < 54 || bytes.compare(0, 2, "BM") != 0) return false;
    b.offset = u32(10);
    b.w = int(u32(18));
    b.h = int(u32(22));
    if ((u32(28) & 0xFFFF) != 24 || b.w <= 0 || b.h <= 0) return false;
    b.stride = (std::size_t(b.w) * 3 + 3) / 4 * 4;
    b.bytes.assign(bytes.begin(), bytes.end());
    return b.bytes.size() >= b.offset + b.stride * std::size_t(b.h);
}

// Colours of the shipped palette (USER\PALETTE.DAT): the first plot in
// slot 1 = window colour 13, outlines in window colour 15, background 0.
const uint32_t kContour = plat::kStandardPalette[13];
const uint32_t kOutline = plat::kStandardPalette[15];
const uint32_t kBlack = plat::kStandardPalette[0];

// The distance in pixels from (x, y) to the nearest pixel of colour c,
// searched up to r; r + 1 when there is none.
int nearest(const Bitmap& b, int x, int y, uint32_t c, int r) {
    int best = r + 1;
    for (int dy = -r; dy <= r; ++dy)
        for (int dx = -r; dx <= r; ++dx)
            if (b.at(x + dx, y + dy) == c) best = std::min(best, std::max(std::abs(dx), std::abs(dy)));
    return best;
}

struct PictureRun {
    const char* file;
    const char* statement;
    GridProj grid;
    std::vector<std::array<double, 2>> coast;  // latitude, east longitude
};

const char* const kSphere = "+R=6371200";

const std::vector<PictureRun>& runs() {
    static const std::vector<PictureRun> t{
        {"ETA.GRD",
         "HGHT 500 F24 C060",
         {{"+proj=lcc", "+lat_1=25", "+lat_2=25", "+lat_0=25", "+lon_0=-95", kSphere}, 12.19,
          -133.459, 81271.0, 95.0},
         {{35.22, -75.53}, {25.12, -81.09}, {22.88, -109.91}, {40.44, -124.41}}},
        {"NGMPS.GRD",
         "PRES SFC F48",
         {{"+proj=stere", "+lat_0=90", "+lat_ts=60", "+lon_0=-105", kSphere}, 7.647, -133.443,
          190500.0, 105.0},
         {{35.22, -75.53}, {25.12, -81.09}, {22.88, -109.91}, {40.44, -124.41}}},
        // South polar stereographic, true at 60 S: the program turns the
        // grid half a turn against PROJ's view, so its columns and rows run
        // along PROJ's -x and -y (a negative mesh here).
        {"SAF.GRD",
         "PWAT SFC F24",
         {{"+proj=stere", "+lat_0=-90", "+lat_ts=-60", "+lon_0=28", kSphere}, -0.462, 52.961,
          -47625.0, -28.0},
         {{-34.36, 18.47}, {-34.83, 20.0}, {-29.88, 31.05}, {-25.6, 45.13}}},
        // 2.5-degree latitude/longitude from 0 E and 90 S.
        {"GFS.GRD", "HGHT 500 F72 C060", {{}, -90.0, 0.0, 2.5, 89.0},
         {{35.22, 284.47}, {-34.36, 18.47}, {-10.69, 142.53}, {-55.98, 292.73}}},
    };
    return t;
}

class PlotRealE2E : public ::testing::TestWithParam<PictureRun> {};

TEST_P(PlotRealE2E, PictureHoldsTheMapAndTheContoursWhereTheyBelong) {
    REQUIRE_CONVERTER();
    const PictureRun& r = GetParam();
    if (!r.grid.proj.empty() && !test::on_path("proj")) GTEST_SKIP() << "proj-bin missing";
    Home home;
    if (!fs::exists(home / "DATA/WORLD.MAP")) GTEST_SKIP() << "generated map files missing";
    ASSERT_TRUE(convert(home, by_name(r.file)));
    home.write("MACROS/PICT.CMD", std::string(r.statement) + "\n");
    RunResult res = run_program(home, {r.file, "PICT"}, "");
    ASSERT_EQ(res.exit_code, 0) << res.stderr_text << home.read("M.OUT");

    Bitmap plan, scrn;
    ASSERT_TRUE(read_bitmap(home.read("PLAN.BMP"), plan));
    ASSERT_TRUE(read_bitmap(home.read("PRTFIL/SCRN1.BMP"), scrn));
    EXPECT_EQ(plan.w, 1024);
    EXPECT_EQ(plan.h, 768);
    EXPECT_EQ(scrn.w, plan.w);
    EXPECT_EQ(scrn.h, plan.h);

    // Mostly background; the map in both, the contours only in the picture.
    const long area = long(plan.w) * plan.h;
    EXPECT_GT(plan.count(kBlack), area / 2);
    EXPECT_GT(scrn.count(kBlack), area / 2);
    EXPECT_GT(plan.count(kOutline), 2000);
    EXPECT_EQ(plan.count(kContour), 0);
    EXPECT_GT(scrn.count(kContour), 2000);

    // Known coast points, projected by PROJ through the display window.
    double lat = 0, lon = 0, dist = 0;
    ASSERT_TRUE(read_area(home, lat, lon, dist)) << home.read("INITMAP.CRD");
    Window w;
    ASSERT_TRUE(plan_window(r.grid, lat, lon, dist, w));
    const auto pos = to_grid(r.grid, r.coast);
    ASSERT_EQ(pos.size(), r.coast.size());
    const int ixmax = plan.w - 1, iymax = plan.h - 1;
    for (std::size_t i = 0; i < pos.size(); ++i) {
        SCOPED_TRACE("coast point " + std::to_string(r.coast[i][0]) + " " +
                     std::to_string(r.coast[i][1]));
        ASSERT_TRUE(pos[i].ok);
        const double ux = (pos[i].col - w.xl) / (w.xr - w.xl);
        const double uy = (pos[i].row - w.yl) / (w.yr - w.yl);
        ASSERT_GT(ux, 0.0);
        ASSERT_LT(ux, 1.0);
        ASSERT_GT(uy, 0.0);
        ASSERT_LT(uy, 1.0);
        const int px = int(ux * ixmax), py = iymax - int(uy * iymax);
        // The map file keeps tenths of a degree: within a few pixels.
        EXPECT_LE(nearest(plan, px, py, kOutline, 4), 4) << px << "," << py;
        // The picture starts from the same background.
        EXPECT_LE(nearest(scrn, px, py, kOutline, 4), 4) << px << "," << py;
    }
}

INSTANTIATE_TEST_SUITE_P(ConvertedRuns, PlotRealE2E, ::testing::ValuesIn(runs()),
                         [](const auto& info) {
                             std::string n = info.param.file;
                             return n.substr(0, n.find('.'));
                         });

// A page recorded around the statement: the frame marker first, then the
// colour of the plot and its contour lines as pen records, and the label
// block of the picture (a pen record with code 10 and its label lines).
TEST(PlotPageE2E, RecordedPageHoldsTheFrameAndTheContours) {
    REQUIRE_CONVERTER();
    Home home;
    ASSERT_TRUE(convert(home, by_name("ETA.GRD")));
    home.write("MACROS/PAGE.CMD", "LOOP\nSAVE TEST\nHGHT 500 F24 C060\nENDS\nENDL\n");
    RunResult res = run_program(home, {"ETA.GRD", "PAGE"}, "");
    ASSERT_NE(res.exit_code, -2) << res.stderr_text;
    const std::string page = home.read("PRTFIL/TEST.SVG");
    ASSERT_GE(page.size(), 16u * 100);
    // Every record framed by its byte count: pen records of 8 bytes, and
    // exactly as many label lines of 134 bytes as the block record before
    // them says.
    std::size_t at = 0, lines_due = 0, label_lines = 0;
    while (at < page.size()) {
        ASSERT_LE(at + 4, page.size());
        uint32_t n = 0;
        std::memcpy(&n, page.data() + at, 4);
        ASSERT_TRUE(n == 8 || n == 134) << "record of " << n << " bytes at " << at;
        ASSERT_LE(at + 8 + n, page.size());
        if (n == 134) {
            ASSERT_GT(lines_due, 0u) << "a label line outside a label block";
            --lines_due;
            ++label_lines;
        } else {
            ASSERT_EQ(lines_due, 0u) << "a label block cut short";
            int16_t x = 0, pen = 0;
            std::memcpy(&x, page.data() + at + 4, 2);
            std::memcpy(&pen, page.data() + at + 10, 2);
            if (pen == 10) lines_due = std::size_t(x);
        }
        at += 8 + n;
    }
    EXPECT_EQ(lines_due, 0u);
    EXPECT_GT(label_lines, 0u);
    const auto recs = test::pen_records(page);
    // Frame marker: (IXMAX + 1, IYMAX + 1) with pen 18.
    EXPECT_EQ(recs[0], (test::PenRecord{1024, 768, recs[0].c, 18}));
    long moves = 0, draws = 0, inside = 0;
    for (const auto& r : recs) {
        if (r.pen == 3) ++moves;
        if (r.pen == 2) {
            ++draws;
            inside += r.x >= 0 && r.x <= 1023 && r.y >= 0 && r.y <= 767;
        }
    }
    EXPECT_GT(moves, 10);
    EXPECT_GT(draws, 500);
    EXPECT_GT(inside, draws * 9 / 10);
}

}  // namespace
}  // namespace zlv::e2e
