// The scalar plot driver: the first plan plot sets the area up, new frames
// and overlays, the two-pass dashed styles, boxes, values and markers, and
// the vertical fill of section grids. What was drawn is read back from the
// plot page being recorded, from the window, or from a recording contour
// drawing.
#include "plot/scalar_plot.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "common/blocks.h"
#include "common/blocks_grid.h"
#include "common/blocks_plot.h"
#include "control/run_state.h"
#include "fields/display_state.h"
#include "platform/paths.h"
#include "platform/system.h"
#include "platform/units.h"
#include "platform/window.h"
#include "plot/colours.h"
#include "plot/contour.h"
#include "plot/pen.h"
#include "plot/plot_page.h"
#include "support/runlog.h"

namespace zlv {
namespace {

namespace fs = std::filesystem;

constexpr float kMiss = 9.9e31f;

struct PenRecord {
    int16_t x, y, colour, pen;
};

// Reads the pen records of an unformatted page file (label text records
// are skipped).
std::vector<PenRecord> read_page(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::vector<PenRecord> out;
    for (;;) {
        uint32_t n = 0, m = 0;
        if (!in.read(reinterpret_cast<char*>(&n), 4)) break;
        std::vector<char> data(n);
        if (!in.read(data.data(), std::streamsize(n)) || !in.read(reinterpret_cast<char*>(&m), 4))
            break;
        if (n != uint32_t(kPenRecordBytes)) continue;
        PenRecord r{};
        std::memcpy(&r, data.data(), sizeof r);
        out.push_back(r);
    }
    return out;
}

int count_pen(const std::vector<PenRecord>& recs, int16_t pen) {
    return int(std::count_if(recs.begin(), recs.end(), [&](const PenRecord& r) { return r.pen == pen; }));
}

// A grid of NC by NR from f(i, j), i and j 1-based, rows from the first.
template <typename F>
std::vector<float> make_grid(int32_t nc, int32_t nr, F f) {
    std::vector<float> a;
    for (int32_t j = 1; j <= nr; ++j)
        for (int32_t i = 1; i <= nc; ++i) a.push_back(float(f(i, j)));
    return a;
}

class ScalarPlot : public ::testing::Test {
protected:
    void SetUp() override {
        reset_run_state();
        plat::window_reset();
        fast_clock_ = plat::sys_fast_clock();
        plat::sys_set_fast_clock(true);  // message waits end at once
        std::string tmpl = (fs::temp_directory_path() / "zlv-doqcon-XXXXXX").string();
        ASSERT_NE(::mkdtemp(tmpl.data()), nullptr);
        dir_ = tmpl;
        fs::create_directories(dir_ / "PRTFIL");
        fs::create_directories(dir_ / "DATA");
        fs::create_directories(dir_ / "USER");
        saved_home_ = plat::home_dir();
        plat::set_home_dir(dir_);
        old_cwd_ = fs::current_path();
        fs::current_path(dir_);
        ASSERT_EQ(io::open_text(kUnitRunLog, "M.OUT", io::Status::Replace), io::kOk);

        auto& geo = SCRNGEO;
        geo.IWIDTH = 1024;
        geo.IHEIGT = 768;
        geo.IXMAX = geo.IXPIX = 1023;
        geo.IYMAX = geo.IYPIX = 767;
        SECTN.IDSPMD = 1;
        DRWLIM.VMN = -9.0e31f;
        DRWLIM.VMX = 9.0e31f;
    }
    void TearDown() override {
        set_contour_drawing(window_contour_drawing());
        plat::sys_set_fast_clock(fast_clock_);
        DRWSTP();
        io::close_all();
        plat::set_home_dir(saved_home_);
        std::error_code ec;
        fs::current_path(old_cwd_, ec);
        fs::remove_all(dir_, ec);
    }

    // A plan view already set up on the whole NC by NR grid in memory.
    static void plan_window(int32_t nc, int32_t nr) {
        auto& ps = PLTSTAT;
        ps.NPLOT = 1;
        ps.IXWST = 1;
        ps.IXEST = int16_t(nc);
        ps.IYSTH = 1;
        ps.IYNTH = int16_t(nr);
        GRDFILE.IXS = 1;
        GRDFILE.IYS = 1;
        PLTWIN.XLLFT = 0.5f;
        PLTWIN.XURHT = float(nc) + 0.5f;
        PLTWIN.YLLFT = 0.5f;
        PLTWIN.YURHT = float(nr) + 0.5f;
    }
    std::vector<PenRecord> page() {
        io::flush(kUnitPlotPage);
        return read_page(dir_ / "PRTFIL" / "TEST.SVG");
    }
    std::string runlog_text() {
        io::flush(kUnitRunLog);
        std::ifstream in(dir_ / "M.OUT", std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    static int count_of(const std::string& text, const std::string& what) {
        int n = 0;
        for (auto p = text.find(what); p != std::string::npos; p = text.find(what, p + 1)) ++n;
        return n;
    }
    void draw(std::vector<float>& a, int32_t nc, int32_t nr, const char* cdopt,
              const char* cvopt = "    ", char mode = 'M', float cint = 0.0f) {
        work_.assign(a.size(), 0.0f);
        DOQCON(a, work_, nc, nr, cint, 0.0f, Word(cdopt), Word(cvopt), 1, mode);
    }

    fs::path dir_, old_cwd_, saved_home_;
    bool fast_clock_ = false;
    std::vector<float> work_;
};

// A hill of 5000 + 100 at (5, 4) on 9 by 7 points.
std::vector<float> hill() {
    return make_grid(9, 7, [](int i, int j) {
        return 5000.0 + 100.0 * std::exp(-((i - 5) * (i - 5) + (j - 4) * (j - 4)) / 6.0);
    });
}

TEST_F(ScalarPlot, NewFrameLaysTheBackgroundDownAndAnOverlayDrawsOnTop) {
    // The background bitmap: a window filled with palette slot 4.
    plat::gfx_set_color_index(4);
    plat::gfx_rectangle(3, 0, 0, 1023, 767);
    ASSERT_TRUE(plat::img_save_bmp(dir_ / "PLAN.BMP", 0, 0, 1023, 767));
    plat::window_reset();
    DRWPAG("TEST");
    plan_window(9, 7);
    std::vector<float> a = hill();

    draw(a, 9, 7, "MXN ");
    EXPECT_EQ(PLTSTAT.NPLOT, 1);
    EXPECT_EQ(CLRSTY.ICLR, 1);
    EXPECT_EQ(count_pen(page(), kPenFrame), 1);       // DUMPMP's frame marker
    EXPECT_EQ(plat::gfx_get_pixel_index(3, 3), 4);    // the background came back
    EXPECT_GT(count_pen(page(), kPenDraw), 20);

    // Overlay in colour 3 on the same frame: no new frame, no background.
    plat::gfx_set_color_index(0);
    plat::gfx_rectangle(3, 0, 0, 1023, 767);
    PLTSTAT.ICOLOR = 2;
    const std::size_t before = page().size();
    draw(a, 9, 7, "MXN ");
    EXPECT_EQ(PLTSTAT.NPLOT, 2);
    EXPECT_EQ(CLRSTY.ICLR, 3);
    const auto recs = page();
    EXPECT_EQ(count_pen(recs, kPenFrame), 1);
    EXPECT_EQ(plat::gfx_get_pixel_index(3, 3), 0);
    ASSERT_GT(recs.size(), before);
    for (std::size_t k = before; k < recs.size(); ++k) EXPECT_EQ(recs[k].colour, 2);
    const auto& fb = plat::framebuffer();
    const int slot3 = palette_slot(3);
    EXPECT_GT(std::count(fb.slots.begin(), fb.slots.end(), int8_t(slot3)), 20);

    // A forced overlay colour takes the place of ICOLOR.
    RUNSET.IFRCLR = 1;
    RUNSET.IOVCLR = 5;
    draw(a, 9, 7, "MXN ");
    EXPECT_EQ(PLTSTAT.ICOLOR, 5);
    EXPECT_EQ(CLRSTY.ICLR, 6);
    EXPECT_EQ(PLTSTAT.NPLOT, 3);
    RUNSET.IFRCLR = 0;

    // A display area set up since (a file on another grid, an area word in
    // a macro): the next overlay has no picture to go on and starts the
    // frame on the new background, in the colour of a new frame.
    plat::gfx_set_color_index(0);
    plat::gfx_rectangle(3, 0, 0, 1023, 767);
    request_new_frame();
    PLTSTAT.ICOLOR = 1;
    draw(a, 9, 7, "MXN ");
    EXPECT_EQ(PLTSTAT.NPLOT, 1);
    EXPECT_EQ(PLTSTAT.ICOLOR, 0);
    EXPECT_EQ(CLRSTY.ICLR, 1);
    EXPECT_EQ(plat::gfx_get_pixel_index(3, 3), 4);
    EXPECT_FALSE(new_frame_requested());
    // The overlay after it goes on the same frame.
    PLTSTAT.ICOLOR = 1;
    draw(a, 9, 7, "MXN ");
    EXPECT_EQ(PLTSTAT.NPLOT, 2);
}

// The levels drawn by each pass of "DNEG" and "DPOS" on a ramp from -12 to
// 18 along x (interval 3), with the line style in force for each line.
struct StyledLine {
    int level;
    uint16_t mask;
};
class ScalarPlotStyles : public ScalarPlot {
public:
    std::vector<StyledLine> run(const char* cdopt) {
        constexpr int32_t nc = 8, nr = 5;
        plan_window(nc, nr);
        std::vector<float> a = make_grid(nc, nr, [](int i, int) { return -12.0 + 30.0 * (i - 1) / 7.0; });
        std::vector<StyledLine> lines;
        ContourDrawing d;
        d.ctrans = [](std::span<float>, std::span<float>, int32_t, int32_t, int32_t) {};  // grid units
        d.plot = [&lines](float x, float, int16_t ipen) {
            if (ipen != kPenMove) return;
            const double v = -12.0 + 30.0 * double(x) / 7.0;
            lines.push_back({int(std::lround(v / 3.0)) * 3, plat::gfx_get_line_style()});
        };
        set_contour_drawing(d);
        CLRSTY.LSTYLE = 0;
        draw(a, nc, nr, cdopt, "    ", 'M', 3.0f);
        return lines;
    }
};

TEST_F(ScalarPlotStyles, DnegDashesTheNegativeLevelsAndDrawsZeroTwice) {
    const uint16_t solid = 0xFFFF, dashed = 0xF0F0;
    const auto lines = run("DNEG");
    std::map<int, std::vector<uint16_t>> by_level;
    for (const auto& l : lines) by_level[l.level].push_back(l.mask);
    for (int lev : {-9, -6, -3}) EXPECT_EQ(by_level[lev], std::vector<uint16_t>{dashed}) << lev;
    for (int lev : {3, 6, 9, 12, 15}) EXPECT_EQ(by_level[lev], std::vector<uint16_t>{solid}) << lev;
    EXPECT_EQ(by_level[0], (std::vector<uint16_t>{dashed, solid}));  // dashed first, solid on top
    // The limits and the style are as they were.
    EXPECT_EQ(DRWLIM.VMN, -9.0e31f);
    EXPECT_EQ(DRWLIM.VMX, 9.0e31f);
    EXPECT_EQ(CLRSTY.LSTYLE, 0);
}

TEST_F(ScalarPlotStyles, DposDashesAboveAThousandthOfTheRangeAndDrawsZeroOnce) {
    const uint16_t solid = 0xFFFF, dashed = 0xF0F0;
    const auto lines = run("DPOS");
    std::map<int, std::vector<uint16_t>> by_level;
    for (const auto& l : lines) by_level[l.level].push_back(l.mask);
    for (int lev : {-9, -6, -3, 0}) EXPECT_EQ(by_level[lev], std::vector<uint16_t>{solid}) << lev;
    for (int lev : {3, 6, 9, 12, 15}) EXPECT_EQ(by_level[lev], std::vector<uint16_t>{dashed}) << lev;
    EXPECT_EQ(DRWLIM.VMN, -9.0e31f);
    EXPECT_EQ(DRWLIM.VMX, 9.0e31f);
}

// The records after the colour strip of the new frame (the plot itself).
std::vector<PenRecord> after_strip(const std::vector<PenRecord>& recs) {
    std::size_t last = 0;
    for (std::size_t k = 0; k < recs.size(); ++k)
        if (recs[k].pen == kPenColourStrip) last = k + 1;
    return {recs.begin() + std::ptrdiff_t(last), recs.end()};
}

TEST_F(ScalarPlot, BoxesGrowWithTheirDigitAndALetterDrawsNothing) {
    // Draws of the plot and the pixel width of its first box.
    auto boxes = [&](const char* cdopt) {
        DRWPAG("TEST");
        plan_window(9, 7);
        std::vector<float> a = hill();
        draw(a, 9, 7, cdopt);
        const auto recs = after_strip(page());
        int lo = 1 << 20, hi = -(1 << 20), moves = 0;
        for (const auto& r : recs) {
            if (r.pen == kPenMove && ++moves > 4) break;  // a box has four moves
            if (r.pen == kPenMove || r.pen == kPenDraw) {
                lo = std::min<int>(lo, r.x);
                hi = std::max<int>(hi, r.x);
            }
        }
        return std::pair{hi - lo, count_pen(recs, kPenDraw)};
    };
    const auto [w0, n0] = boxes("BOX0");
    const auto [w3, n3] = boxes("BOX3");
    const auto [wa, na] = boxes("BOXA");
    EXPECT_EQ(n0, 9 * 7 * 8);  // eight strokes drawn per point
    EXPECT_EQ(n3, n0);
    // Size factors 1 + 100 * 0.02 against 1 + 100 * 0.005 of the 0.01 size.
    EXPECT_NEAR(double(w3) / double(w0), 2.0, 0.15);
    EXPECT_EQ(na, 0);
    EXPECT_EQ(runlog_text().find(" CTOUR-NC"), std::string::npos);  // boxes never contour
}

TEST_F(ScalarPlot, MarkerWordsEndingInDSkipTheContoursAndInSDrawThemFirst) {
    // Contour labels and marker letters are both digit/marker groups; the
    // plain contours tell how many groups the labels take.
    struct Drawn {
        int passes = 0;              // CTOUR header lines
        int groups = 0;              // groups opened
        bool markers_last = false;   // the last group follows every contour draw
    };
    auto run = [&](const char* cvopt) {
        io::close(kUnitRunLog);
        EXPECT_EQ(io::open_text(kUnitRunLog, "M.OUT", io::Status::Replace), io::kOk);
        DRWPAG("TEST");
        plan_window(9, 7);
        std::vector<float> a = hill();
        draw(a, 9, 7, "MXN ", cvopt);
        Drawn d;
        d.passes = count_of(runlog_text(), " CTOUR-NC");
        const auto recs = after_strip(page());
        bool in_group = false;
        std::ptrdiff_t last_open = -1, last_outside_draw = -1;
        for (std::size_t k = 0; k < recs.size(); ++k) {
            const auto& r = recs[k];
            if (r.pen == kPenDigitGroup) {
                in_group = r.y == 0;
                if (in_group) {
                    ++d.groups;
                    last_open = std::ptrdiff_t(k);
                }
            } else if (r.pen == kPenDraw && !in_group) {
                last_outside_draw = std::ptrdiff_t(k);
            }
        }
        d.markers_last = last_open > last_outside_draw;
        return d;
    };
    const Drawn plain = run("    ");
    ASSERT_EQ(plain.passes, 1);
    const Drawn hiid = run("HIID"), hiis = run("HIIS"), lowd = run("LOWD"), mxmn = run("MXMN");
    EXPECT_EQ(hiid.passes, 0);
    EXPECT_EQ(hiid.groups, 1);  // the one high
    EXPECT_EQ(hiis.passes, 1);
    EXPECT_EQ(hiis.groups, plain.groups + 1);
    EXPECT_TRUE(hiis.markers_last);
    EXPECT_EQ(lowd.passes, 0);
    EXPECT_EQ(lowd.groups, 4);  // the four corners
    EXPECT_EQ(mxmn.passes, 1);
    EXPECT_EQ(mxmn.groups, plain.groups + 5);
}

TEST_F(ScalarPlot, FirstPlanPlotSetsTheDisplayAreaUpBeforeCuttingIt) {
    // A 65 by 65 polar stereographic grid; no "INITMAP.CRD": the grid centre
    // with the default distance.
    auto& geo = GRDGEO;
    geo.PROJ = "NPST";
    geo.NXF = geo.NYF = 65;
    geo.POLEIF = geo.POLEIW = 33.0f;
    geo.POLEJF = geo.POLEJW = 33.0f;
    geo.XMESHF = geo.XMESHW = 381.0f;
    geo.ORIENF = geo.ORIENW = 105.0f;
    geo.TRULTF = geo.TRULTW = 60.0f;
    geo.IGRWIN = {1, 65, 1, 65};
    GRDFILE.NX = GRDFILE.NY = 65;
    GRDFILE.IXS = GRDFILE.IYS = 1;
    GRDFILE.IXE = GRDFILE.IYE = 65;
    PLTSTAT.NPLOT = 0;
    PLTSTAT.IXWST = 200;  // nonsense until the area is set up
    DRWLIM.VMN = DRWLIM.VMX = 5.0f;
    std::vector<float> a = make_grid(65, 65, [](int i, int j) { return 5000.0 + 7.0 * i + 3.0 * j; });
    draw(a, 65, 65, "MXN ");

    EXPECT_EQ(DRWLIM.VMN, -9.0e31f);  // reset by the area set-up
    EXPECT_EQ(PLTSTAT.NPLOT, 1);
    const std::string log = runlog_text();
    const auto setup = log.find(" SETQCN - FLAT,FLON,BLOWUP");
    const std::string header = " CTOUR-NC,NR,CI,SZ,VMN,VMX=";
    const auto ctour = log.find(header);
    ASSERT_NE(setup, std::string::npos) << log;
    ASSERT_NE(ctour, std::string::npos) << log;
    EXPECT_LT(setup, ctour);
    // The contoured area is the new sub-area, in the grid's columns.
    const auto& ps = PLTSTAT;
    const int nc = std::min<int>(ps.IXEST, 65) - std::max<int>(ps.IXWST, 1) + 1;
    const int nr = std::min<int>(ps.IYNTH, 65) - std::max<int>(ps.IYSTH, 1) + 1;
    char expect[32];
    std::snprintf(expect, sizeof expect, "%4d%4d", nc, nr);
    EXPECT_EQ(log.substr(ctour + header.size(), 8), expect);
}

TEST_F(ScalarPlot, SubAreaOutsideTheGridDrawsNothing) {
    plan_window(9, 7);
    PLTSTAT.IXWST = 40;
    PLTSTAT.IXEST = 60;
    std::vector<float> a = hill();
    draw(a, 9, 7, "MXN ");
    const std::string log = runlog_text();
    EXPECT_NE(log.find("DISPLAYED AREA OUTSIDE THE GRID"), std::string::npos);
    EXPECT_EQ(log.find(" CTOUR-NC"), std::string::npos);

    // A sub-area that begins before the grid in memory would be drawn
    // shifted from its place on the window: refused as well.
    io::close(kUnitRunLog);
    ASSERT_EQ(io::open_text(kUnitRunLog, "M.OUT", io::Status::Replace), io::kOk);
    plan_window(9, 7);
    GRDFILE.IXS = 3;
    PLTSTAT.IXWST = 2;
    PLTSTAT.IXEST = 8;
    draw(a, 9, 7, "MXN ");
    const std::string shifted = runlog_text();
    EXPECT_NE(shifted.find("DISPLAYED AREA OUTSIDE THE GRID"), std::string::npos) << shifted;
    EXPECT_EQ(shifted.find(" CTOUR-NC"), std::string::npos) << shifted;
}

// ---- VFILL -------------------------------------------------------------------

void set_levels(std::initializer_list<const char*> levels) {
    auto& rs = RUNSET;
    rs.NPLVL = int16_t(levels.size());
    std::size_t k = 0;
    for (const char* l : levels) rs.PLVL[k++] = l;
}

TEST(Vfill, GapsFillInLogPressureThenAlongTheRows) {
    reset_run_state();
    set_levels({"1000", " 850", " 700", " 500"});
    const float M = kMiss;
    // Rows are the levels 1000, 850, 700, 500; three columns.
    std::vector<float> g = {
        10, M,  30,  // 1000
        M,  20, 35,  //  850
        M,  30, M,   //  700
        40, M,  50,  //  500
    };
    VFILL(g, 3, 4);
    auto at = [&](int i, int j) { return g[std::size_t((i - 1) + (j - 1) * 3)]; };
    const double l1000 = std::log(1000.0), l850 = std::log(850.0), l700 = std::log(700.0),
                 l500 = std::log(500.0);
    // Column 1: between 1000 and 500.
    EXPECT_NEAR(at(1, 2), 10 + (l1000 - l850) / (l1000 - l500) * 30, 1e-4);
    EXPECT_NEAR(at(1, 3), 10 + (l1000 - l700) / (l1000 - l500) * 30, 1e-4);
    // Column 3: between 850 and 500.
    EXPECT_NEAR(at(3, 3), 35 + (l850 - l700) / (l850 - l500) * 15, 1e-4);
    // Column 2 has no valid value below 850 or above 700: the rows fill it.
    EXPECT_FLOAT_EQ(at(2, 1), 20.0f);
    EXPECT_FLOAT_EQ(at(2, 4), 45.0f);
    EXPECT_FLOAT_EQ(at(2, 2), 20.0f);  // valid values stay
}

TEST(Vfill, RowEndsStayMissingAndLevelsWithoutPressureCountByIndex) {
    reset_run_state();
    const float M = kMiss;
    // A row fills only between its first and last valid value.
    set_levels({" 850"});
    std::vector<float> row = {M, 0, M, M, 30, M};
    VFILL(row, 6, 1);
    EXPECT_EQ(row, (std::vector<float>{M, 0, 10, 20, 30, M}));

    // Levels without a pressure ("B" + depth) count by their index: Z = 1, 2, 3.
    set_levels({"B010", "B020", "B030"});  // Z = 1, 2, 3
    std::vector<float> col = {10, M, 40};
    VFILL(col, 1, 3);
    EXPECT_NEAR(col[1], 10 + (1.0 - 2.0) / (1.0 - 3.0) * 30, 1e-5);

    // The table keeps its entries: with one level listed, rows 2 and 3 use
    // the values of the call before.
    set_levels({"B010"});
    col = {10, M, 40};
    VFILL(col, 1, 3);
    EXPECT_NEAR(col[1], 25.0f, 1e-5);
}

TEST_F(ScalarPlot, SectionModesFillTheGridUnlessValuesOrBoxesAreAsked) {
    PLTWIN.XLLFT = PLTWIN.YLLFT = PLTWIN.XURHT = PLTWIN.YURHT = 9.9e31f;
    SECTN.IDSPMD = 2;
    set_levels({"1000", " 850", " 700"});
    const float M = kMiss;
    const std::vector<float> start = {10, 12, 14, M, M, M, 40, 42, 44};
    std::vector<float> a = start;
    draw(a, 3, 3, "DATA", "    ", 'X');
    EXPECT_EQ(a, start);
    EXPECT_EQ(XSCOM.CDSPMD, "X");
    draw(a, 3, 3, "MXN ", "    ", 'X');
    EXPECT_LT(a[4], 1e29f);
    EXPECT_GT(a[4], 12.0f);
    EXPECT_LT(a[4], 42.0f);
}

}  // namespace
}  // namespace zlv
