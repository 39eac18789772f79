// Streamlines: the drawing is recorded as a plot page and read back into
// pieces of line and arrowheads in grid positions; the settings file, its
// damaged forms, missing data of every kind, degenerate fields and the
// rescaled input grids are checked against what the tracing must give.
//
// Plot window used throughout: the 1-based grid position (x, y) lies at
// (x / W, y / W) of the unit square, W = max(NC, NR) + 1, and the pixel
// range is 16000 in both directions, so one grid interval is well over a
// thousand pixels and a point read back is good to about 3E-4 of a cell.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <limits>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "common/blocks.h"
#include "common/blocks_plot.h"
#include "control/run_state.h"
#include "platform/system.h"
#include "platform/units.h"
#include "plot/plot_page.h"
#include "plot/streamlines.h"
#include "support/runlog.h"
#include "tests/plot/page_records.h"
#include "tests/support/console_fixture.h"

namespace zlv {
namespace {

constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
constexpr float kInf = std::numeric_limits<float>::infinity();
constexpr int kPixels = 16000;
constexpr float kStep = 0.33f;   // default step length
constexpr float kHead = 0.25f;   // default arrowhead size
constexpr float kTol = 3.0e-3f;  // read-back tolerance in grid units (a few pixels)
constexpr const char* kNoFileLine = " UNABLE TO OPEN STREAMLN.DAT...USING DEFAULT SETTINGS";

struct Field {
    int32_t nc = 0, nr = 0;
    std::vector<float> u, v;  // column fastest, row 1 first
    float& U(int32_t i, int32_t j) { return u[std::size_t((i - 1) + (j - 1) * nc)]; }
    float& V(int32_t i, int32_t j) { return v[std::size_t((i - 1) + (j - 1) * nc)]; }
};

Field make_field(int32_t nc, int32_t nr, const std::function<std::pair<float, float>(float, float)>& f) {
    Field g{nc, nr, {}, {}};
    for (int32_t j = 1; j <= nr; ++j)
        for (int32_t i = 1; i <= nc; ++i) {
            const auto [a, b] = f(float(i), float(j));
            g.u.push_back(a);
            g.v.push_back(b);
        }
    return g;
}

Field uniform(int32_t nc, int32_t nr, float u, float v) {
    return make_field(nc, nr, [=](float, float) { return std::pair{u, v}; });
}

struct Pt {
    float x = 0, y = 0;  // 1-based grid position
};
float dist(Pt a, Pt b) { return std::hypot(a.x - b.x, a.y - b.y); }

struct Head {
    Pt p;          // the head's point (the traced position it was drawn at)
    float phi = 0; // direction, radians
};

struct Drawing {
    std::vector<std::vector<Pt>> pieces;  // pieces of line, in drawing order
    std::vector<Head> heads;
    std::string bytes;                    // the page as written
};

// Three points W1, T, W2 with both wings of the head's size and 60 degrees
// between them are an arrowhead; anything else is a piece of line.
bool as_head(const std::vector<Pt>& p, Head& h) {
    if (p.size() != 3) return false;
    if (std::fabs(dist(p[0], p[1]) - kHead) > kTol || std::fabs(dist(p[1], p[2]) - kHead) > kTol) return false;
    const float ax = p[1].x - p[0].x, ay = p[1].y - p[0].y;  // along phi + 30 degrees
    const float bx = p[1].x - p[2].x, by = p[1].y - p[2].y;  // along phi - 30 degrees
    const float between = std::acos(std::clamp((ax * bx + ay * by) / (kHead * kHead), -1.0f, 1.0f));
    if (std::fabs(between - 1.0471976f) > 0.02f) return false;
    h.phi = std::atan2(ay + by, ax + bx);
    const float ahead = 0.649519f * kHead;
    h.p = {p[1].x - ahead * std::cos(h.phi), p[1].y - ahead * std::sin(h.phi)};
    return true;
}

// Smallest difference of two angles.
float angle_diff(float a, float b) {
    float d = std::fmod(std::fabs(a - b), 6.2831853f);
    return std::min(d, 6.2831853f - d);
}

// The flow at (x, y) as the tracing sees it: corner vectors rescaled to
// the step, interpolated bilinearly in the cell of the position.
Pt flow_at(const Field& raw, Pt p, float step = kStep) {
    Field g = raw;
    for (std::size_t k = 0; k < g.u.size(); ++k) {
        const double s = step / std::hypot(double(g.u[k]), double(g.v[k]));
        g.u[k] = float(s * g.u[k]);
        g.v[k] = float(s * g.v[k]);
    }
    const auto i = int32_t(p.x), j = int32_t(p.y);
    const float fx = p.x - float(i), fy = p.y - float(j);
    auto lerp = [&](std::vector<float>& a) {
        auto A = [&](int32_t ii, int32_t jj) { return a[std::size_t((ii - 1) + (jj - 1) * g.nc)]; };
        return (1 - fx) * ((1 - fy) * A(i, j) + fy * A(i, j + 1)) + fx * ((1 - fy) * A(i + 1, j) + fy * A(i + 1, j + 1));
    };
    return {lerp(g.u), lerp(g.v)};
}

// A settings file of the six given lines.
std::string settings(const std::vector<std::string>& lines) {
    std::string s;
    for (const auto& l : lines) s += l + "\n";
    return s;
}

class StreamlineTest : public ::testing::Test {
protected:
    void SetUp() override {
        reset_run_state();
        plat::sys_set_fast_clock(true);  // the one-second pause passes at once
        test::setup_screen();
        SCRNGEO.IXMAX = kPixels;
        SCRNGEO.IYMAX = kPixels;
        std::filesystem::create_directories(home.dir() / "PRTFIL");
        // The shipped settings file.
        std::ifstream in(std::string(ZLV_SOURCE_DIR) + "/data/USER/STREAMLN.DAT", std::ios::binary);
        shipped_.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
        home.write_file("USER/STREAMLN.DAT", shipped_);
        home.write_file("M.OUT", "");
        io::open_text(kUnitRunLog, "M.OUT", io::Status::Old);
        test::capture_console();
    }
    std::string log() {
        io::flush(kUnitRunLog);
        return home.read_file("M.OUT");
    }
    static int count_of(const std::string& text, const std::string& what) {
        int n = 0;
        for (auto at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
        return n;
    }

    // Runs STRMLN on G (changed in place) and reads the page back.
    Drawing draw(Field& g) {
        const float w = float(std::max(g.nc, g.nr) + 1);
        PLTWIN.XLLFT = 0.0f;
        PLTWIN.XURHT = w;
        PLTWIN.YLLFT = 0.0f;
        PLTWIN.YURHT = w;
        PLTSTAT.IXWST = 1;
        PLTSTAT.IYSTH = 1;
        // A page reopened keeps what lies beyond its new records: start afresh.
        const auto page = home.dir() / "PRTFIL/STRM.SVG";
        std::filesystem::remove(page);
        io::files_changed(page);
        DRWPAG("STRM");
        STRMLN(g.u, g.v, g.nc, g.nr);
        DRWSTP();
        Drawing d;
        d.bytes = home.read_file("PRTFIL/STRM.SVG");
        std::vector<Pt> run;
        auto flush = [&] {
            Head h;
            if (as_head(run, h)) {
                d.heads.push_back(h);
            } else if (!run.empty()) {
                d.pieces.push_back(run);
            }
            run.clear();
        };
        for (const auto& r : test::pen_records(d.bytes)) {
            const Pt p{float(r.x) * w / kPixels, float(kPixels - r.y) * w / kPixels};
            if (r.pen == kPenMove) flush();
            run.push_back(p);
        }
        flush();
        return d;
    }

    // The distinct head points with their directions (a line that leaves
    // the grid forwards gets its end head twice, at the same place).
    static std::vector<Head> distinct(const std::vector<Head>& heads) {
        std::vector<Head> out;
        for (const Head& h : heads)
            if (std::none_of(out.begin(), out.end(), [&](const Head& o) { return dist(o.p, h.p) < kTol; }))
                out.push_back(h);
        return out;
    }

    std::string shipped_;
    test::TempHome home;
};

TEST_F(StreamlineTest, ShippedSettingsAreTheDefaults) {
    Field g = uniform(4, 3, 1, 0);
    draw(g);
    const auto& st = streamline_state();
    EXPECT_FLOAT_EQ(st.SLSEP, 1.5f);
    EXPECT_FLOAT_EQ(st.SLNEAR, 0.5f);
    EXPECT_FLOAT_EQ(st.SLR4, 0.67f);
    EXPECT_FLOAT_EQ(st.SLSTEP, 0.33f);
    EXPECT_FLOAT_EQ(st.SLARRW, 0.25f);
    EXPECT_EQ(st.SLMOD, 35);
    EXPECT_EQ(log().find("STREAMLN"), std::string::npos) << log();
}

// V = 0: one straight line through the cell centres of each row of cells,
// seeded in column 1, from where it leaves column 1 backwards to where it
// leaves column NC-1 forwards, with the end heads there pointing along the
// flow. Row 1 also has the seed head and one at the next cell outside the
// seed's head rectangle (7 columns by 5 rows: columns up to 4); the rows
// above lie in the rectangles of the heads below them.
TEST_F(StreamlineTest, UniformFlowAlongColumnsDrawsOneLinePerRowOfCells) {
    const int32_t nc = 8, nr = 5;
    Field g = uniform(nc, nr, 10, 0);
    const Drawing d = draw(g);
    // Positions along the row: the seed centre 1.5 plus whole steps.
    const float fwd_end = 1.5f + 20 * kStep;  // first beyond column 7: 8.1
    const float bwd_end = 1.5f - 2 * kStep;   // first below column 1: 0.84
    ASSERT_EQ(d.pieces.size(), std::size_t(2 * (nr - 1)));
    for (int32_t j = 1; j < nr; ++j) {
        SCOPED_TRACE("row of cells " + std::to_string(j));
        const float y = float(j) + 0.5f;
        const auto& f = d.pieces[std::size_t(2 * (j - 1))];
        const auto& b = d.pieces[std::size_t(2 * (j - 1) + 1)];
        ASSERT_EQ(f.size(), 21u);
        ASSERT_EQ(b.size(), 3u);
        EXPECT_NEAR(f.front().x, 1.5f, kTol);
        EXPECT_NEAR(f.back().x, fwd_end, kTol);
        EXPECT_NEAR(b.front().x, 1.5f, kTol);
        EXPECT_NEAR(b.back().x, bwd_end, kTol);
        for (const auto* piece : {&f, &b})
            for (const Pt& p : *piece) EXPECT_NEAR(p.y, y, kTol);
    }
    std::vector<Pt> expected;
    for (int32_t j = 1; j < nr; ++j) {
        expected.push_back({fwd_end, float(j) + 0.5f});
        expected.push_back({bwd_end, float(j) + 0.5f});
    }
    expected.push_back({1.5f, 1.5f});                 // seed head of row 1
    expected.push_back({1.5f + 14 * kStep, 1.5f});    // entering column 6 (6.12)
    const auto heads = distinct(d.heads);
    EXPECT_EQ(heads.size(), expected.size());
    for (const Pt& e : expected) {
        const auto it = std::find_if(heads.begin(), heads.end(), [&](const Head& h) { return dist(h.p, e) < kTol; });
        ASSERT_NE(it, heads.end()) << "no head at " << e.x << ", " << e.y;
        EXPECT_NEAR(it->phi, 0.0f, 0.01f);
    }
}

// Every step of every drawn line is the interpolated flow at its start
// point (forwards or backwards), and every head points along the flow at
// the lower-left point of a cell at or next to the head.
TEST_F(StreamlineTest, SegmentsFollowTheInterpolatedFlowAndHeadsPointAlongIt) {
    const auto wavy = [](float x, float y) {
        return std::pair{1.0f + 0.6f * std::sin(0.7f * y), 0.8f * std::cos(0.5f * x)};
    };
    const auto rotation = [](float x, float y) { return std::pair{-(y - 5.7f), x - 6.3f}; };
    for (const auto& [name, f] : {std::pair{"wavy", std::function(wavy)}, std::pair{"rotation", std::function(rotation)}}) {
        SCOPED_TRACE(name);
        const Field raw = make_field(12, 10, f);
        Field g = raw;
        const Drawing d = draw(g);
        ASSERT_GT(d.pieces.size(), 4u);
        int segments = 0;
        for (const auto& piece : d.pieces) {
            ASSERT_GE(piece.size(), 2u);
            for (std::size_t k = 0; k + 1 < piece.size(); ++k) {
                const Pt a = piece[k], b = piece[k + 1];
                ASSERT_TRUE(a.x >= 1 && a.x < float(raw.nc) && a.y >= 1 && a.y < float(raw.nr))
                    << "a step starts outside the cells at " << a.x << ", " << a.y;
                const Pt w = flow_at(raw, a);
                const float dx = b.x - a.x, dy = b.y - a.y;
                const bool fwd = std::hypot(dx - w.x, dy - w.y) < kTol;
                const bool bwd = std::hypot(dx + w.x, dy + w.y) < kTol;
                EXPECT_TRUE(fwd || bwd) << "step (" << dx << ", " << dy << ") at (" << a.x << ", " << a.y
                                        << "), flow (" << w.x << ", " << w.y << ")";
                ++segments;
            }
        }
        EXPECT_GT(segments, 100);
        ASSERT_FALSE(d.heads.empty());
        for (const Head& h : d.heads) {
            bool found = false;
            for (int32_t di = -1; di <= 1 && !found; ++di)
                for (int32_t dj = -1; dj <= 1 && !found; ++dj) {
                    const int32_t i = int32_t(h.p.x) + di, j = int32_t(h.p.y) + dj;
                    if (i < 1 || j < 1 || i > raw.nc || j > raw.nr) continue;
                    const auto [u, v] = f(float(i), float(j));
                    found = angle_diff(h.phi, std::atan2(v, u)) < 0.02f;
                }
            EXPECT_TRUE(found) << "head at " << h.p.x << ", " << h.p.y << " phi " << h.phi;
        }
    }
}

// One missing point (5, 3) of whatever kind, in U or in V: the four cells
// around it get no seed, the lines that run into them stop there (their
// last point inside such a cell), and the drawing is the same for every
// kind of missing value.
TEST_F(StreamlineTest, MissingPointOfAnyKindLeavesFourCellsUnseededAndStopsLines) {
    struct Row {
        float value;
        bool in_v;
        const char* what;
    };
    const Row rows[] = {
        {-9999.0f, false, "-9999 in U"},     {-9999.05f, false, "near -9999 in U"},
        {1.0e30f, false, "1E30 in U"},       {9.9e31f, false, "9.9E31 in U"},
        {-1.0e30f, false, "-1E30 in U"},     {kNaN, false, "NaN in U"},
        {kInf, false, "infinity in U"},      {-9999.0f, true, "-9999 in V"},
        {1.0e30f, true, "1E30 in V"},        {9.9e31f, true, "9.9E31 in V"},
        {kNaN, true, "NaN in V"},
    };
    const int32_t nc = 9, nr = 6;
    const std::set<std::pair<int32_t, int32_t>> blocked{{4, 2}, {5, 2}, {4, 3}, {5, 3}};
    std::string reference;
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        Field g = uniform(nc, nr, 10, 0);
        (row.in_v ? g.V(5, 3) : g.U(5, 3)) = row.value;
        const Drawing d = draw(g);
        int stopped_there = 0;
        for (const auto& piece : d.pieces) {
            const Pt s = piece.front();
            EXPECT_FALSE(blocked.count({int32_t(s.x), int32_t(s.y)})) << "seeded at " << s.x << ", " << s.y;
            for (std::size_t k = 0; k + 1 < piece.size(); ++k)
                EXPECT_FALSE(blocked.count({int32_t(piece[k].x), int32_t(piece[k].y)}))
                    << "line runs on in a cell with a missing corner at " << piece[k].x;
            if (blocked.count({int32_t(piece.back().x), int32_t(piece.back().y)})) ++stopped_there;
        }
        // Row 3's line from column 1 stops entering column 4, and the line
        // seeded in column 6 stops backwards entering column 5.
        EXPECT_GE(stopped_there, 2);
        if (reference.empty()) reference = d.bytes;
        EXPECT_EQ(d.bytes, reference);
    }
}

TEST_F(StreamlineTest, MissingFileGivesDefaultsAndOneMessagePerCall) {
    std::filesystem::remove(home.dir() / "USER/STREAMLN.DAT");
    Field g = uniform(5, 4, 1, 1);
    draw(g);
    const auto& st = streamline_state();
    EXPECT_FLOAT_EQ(st.SLSEP, 1.5f);
    EXPECT_FLOAT_EQ(st.SLNEAR, 0.5f);
    EXPECT_FLOAT_EQ(st.SLR4, 0.67f);
    EXPECT_FLOAT_EQ(st.SLSTEP, 0.33f);
    EXPECT_FLOAT_EQ(st.SLARRW, 0.25f);
    EXPECT_EQ(count_of(log(), std::string(kNoFileLine) + "\n"), 1) << log();
    EXPECT_EQ(count_of(test::console_text(), kNoFileLine), 1) << test::console_text();
    Field h = uniform(5, 4, 1, 1);
    draw(h);
    EXPECT_EQ(count_of(log(), kNoFileLine), 2);
}

TEST_F(StreamlineTest, SettingsFileIsReadFromColumnsOneToFour) {
    home.write_file("USER/STREAMLN.DAT", settings({"2.0", "1.25", "0.4 ignored", "   2", "0.255", ".3"}));
    Field g = uniform(5, 4, 1, 0);
    draw(g);
    const auto& st = streamline_state();
    EXPECT_FLOAT_EQ(st.SLSEP, 2.5f);   // line 1 x line 2
    EXPECT_FLOAT_EQ(st.SLNEAR, 0.4f);
    EXPECT_FLOAT_EQ(st.SLR4, 2.0f);    // no decimal point: a whole number
    EXPECT_FLOAT_EQ(st.SLSTEP, 0.25f); // the fifth column is not read
    EXPECT_FLOAT_EQ(st.SLARRW, 0.3f);
    EXPECT_EQ(log().find("STREAMLN"), std::string::npos) << log();
}

// A damaged file: each bad or absent line takes its default with a message
// naming it (console and run log); the good lines are used; the drawing
// still happens and ends.
TEST_F(StreamlineTest, DamagedSettingsFileFallsBackLineByLine) {
    struct Row {
        std::string file;
        float sep, near, r4, step, arrw;
        std::vector<std::string> messages;
    };
    const std::vector<std::string> good{"2.0", "1.0", "0.4", "0.5", "0.25", "0.3"};
    auto with = [&](std::size_t line, const std::string& text) {
        auto l = good;
        l[line - 1] = text;
        return settings(l);
    };
    const Row rows[] = {
        {"", 1.5f, 0.5f, 0.67f, 0.33f, 0.25f, {"STREAMLN.DAT ENDS AFTER LINE 0 - DEFAULT SETTINGS FOR LINES 1 TO 6"}},
        {settings({"2.0", "1.0", "0.4"}), 2.0f, 0.4f, 0.67f, 0.33f, 0.25f,
         {"ENDS AFTER LINE 3 - DEFAULT SETTINGS FOR LINES 4 TO 6"}},
        {with(5, "abc"), 2.0f, 0.4f, 0.5f, 0.33f, 0.3f, {"LINE 5 (STEP LENGTH): NO NUMBER IN COLUMNS 1-4 - USING 0.33"}},
        {with(5, ""), 2.0f, 0.4f, 0.5f, 0.33f, 0.3f, {"LINE 5 (STEP LENGTH): NO NUMBER"}},
        {with(5, "0"), 2.0f, 0.4f, 0.5f, 0.33f, 0.3f, {"LINE 5 (STEP LENGTH): 0 OUTSIDE 0.01 TO 1 - USING 0.33"}},
        {with(5, "-.3"), 2.0f, 0.4f, 0.5f, 0.33f, 0.3f, {"LINE 5 (STEP LENGTH): -0.3 OUTSIDE"}},
        {with(5, "5.0"), 2.0f, 0.4f, 0.5f, 0.33f, 0.3f, {"LINE 5 (STEP LENGTH): 5 OUTSIDE"}},
        {with(4, "0.0"), 2.0f, 0.4f, 0.67f, 0.25f, 0.3f, {"LINE 4 (STAGNATION DISTANCE): 0 OUTSIDE"}},
        {with(1, "9999"), 1.0f, 0.4f, 0.5f, 0.25f, 0.3f, {"LINE 1 (SEED CLEARANCE): 9999 OUTSIDE"}},
        {with(2, "0"), 3.0f, 0.4f, 0.5f, 0.25f, 0.3f, {"LINE 2 (ARROW SPACING FACTOR): 0 OUTSIDE"}},
        {with(3, "nan"), 2.0f, 0.5f, 0.5f, 0.25f, 0.3f, {"LINE 3 (NEARNESS LIMIT)"}},
        {with(6, "1E30"), 2.0f, 0.4f, 0.5f, 0.25f, 0.25f, {"LINE 6 (ARROWHEAD SIZE)"}},
        {settings({"x", "1.0", "0", "0.5"}), 1.0f, 0.5f, 0.5f, 0.33f, 0.25f,
         {"LINE 1 (SEED CLEARANCE): NO NUMBER", "LINE 3 (NEARNESS LIMIT): 0 OUTSIDE", "ENDS AFTER LINE 4"}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.file);
        home.write_file("M.OUT", "");
        io::open_text(kUnitRunLog, "M.OUT", io::Status::Old);
        test::capture_console();
        home.write_file("USER/STREAMLN.DAT", row.file);
        Field g = make_field(7, 6, [](float x, float y) { return std::pair{1.0f, 0.3f * std::sin(x + y)}; });
        const Drawing d = draw(g);
        EXPECT_FALSE(d.pieces.empty());
        const auto& st = streamline_state();
        EXPECT_FLOAT_EQ(st.SLSEP, row.sep);
        EXPECT_FLOAT_EQ(st.SLNEAR, row.near);
        EXPECT_FLOAT_EQ(st.SLR4, row.r4);
        EXPECT_FLOAT_EQ(st.SLSTEP, row.step);
        EXPECT_FLOAT_EQ(st.SLARRW, row.arrw);
        const std::string text = log();
        EXPECT_EQ(count_of(text, " STREAMLN.DAT "), int(row.messages.size())) << text;
        for (const auto& m : row.messages) {
            EXPECT_EQ(count_of(text, m), 1) << m << "\n" << text;
            EXPECT_EQ(count_of(test::console_text(), m), 1) << m;
        }
    }
}

// Fields that give nothing to draw, or nothing but calm or extreme speeds:
// the call ends, draws nothing or only what the same directions give, and
// never runs off the grid.
TEST_F(StreamlineTest, DegenerateFieldsEndWithASaneDrawing) {
    Field plain = uniform(6, 5, 10, 4);
    const std::string reference = draw(plain).bytes;
    ASSERT_FALSE(reference.empty());
    struct Row {
        Field g;
        enum { Nothing, SameAsReference, AtSeedsOnly, Ends } expect;
        const char* what;
    };
    Field short_grids = uniform(6, 5, 10, 4);
    short_grids.u.resize(29);
    Field mostly_missing = uniform(6, 5, 9.9e31f, 0);
    mostly_missing.U(6, 5) = 1;
    std::vector<Row> rows;
    rows.push_back({uniform(1, 5, 1, 0), Row::Nothing, "one column"});
    rows.push_back({uniform(5, 1, 1, 0), Row::Nothing, "one row"});
    rows.push_back({Field{}, Row::Nothing, "no grid at all"});
    rows.push_back({uniform(6, 5, 9.9e31f, 0), Row::Nothing, "all missing"});
    rows.push_back({uniform(6, 5, kNaN, kNaN), Row::Nothing, "all NaN"});
    rows.push_back({mostly_missing, Row::Nothing, "one usable point, no usable cell"});
    rows.push_back({short_grids, Row::Nothing, "grids shorter than NC x NR"});
    // Scaled by powers of two, so the rescaled vectors are the same bits.
    rows.push_back({uniform(6, 5, std::ldexp(10.0f, 76), std::ldexp(4.0f, 76)), Row::SameAsReference,
                    "speeds near 1E24"});
    rows.push_back({uniform(6, 5, std::ldexp(10.0f, -103), std::ldexp(4.0f, -103)), Row::SameAsReference,
                    "speeds near 1E-30"});
    rows.push_back({uniform(6, 5, 0, 0), Row::AtSeedsOnly, "calm everywhere"});
    rows.push_back({make_field(21, 21, [](float x, float y) { return std::pair{-(y - 11.0f), x - 11.0f}; }),
                    Row::Ends, "solid rotation"});
    for (Row& row : rows) {
        SCOPED_TRACE(row.what);
        const Drawing d = draw(row.g);
        switch (row.expect) {
            case Row::Nothing:
                EXPECT_TRUE(d.bytes.empty());
                break;
            case Row::SameAsReference:
                EXPECT_EQ(d.bytes, reference);
                break;
            case Row::AtSeedsOnly:
                ASSERT_FALSE(d.pieces.empty());
                for (const auto& piece : d.pieces)
                    for (const Pt& p : piece) {
                        EXPECT_NEAR(p.x - std::floor(p.x), 0.5f, kTol);
                        EXPECT_NEAR(p.y - std::floor(p.y), 0.5f, kTol);
                    }
                break;
            case Row::Ends:
                ASSERT_FALSE(d.pieces.empty());
                for (const auto& piece : d.pieces)
                    for (const Pt& p : piece) {
                        EXPECT_GT(p.x, 1 - kStep - kTol);
                        EXPECT_LT(p.x, float(row.g.nc) + kStep + kTol);
                    }
                break;
        }
    }
}

// A flow circling round a point inside one cell, with just the inflow that
// keeps the steps on a closed orbit: the line never enters another cell and,
// with a stagnation distance of 0.01, never stagnates by the check. The
// pass ends at its step bound (8 per cell per step length, plus 8 x 35),
// which the run log notes once.
TEST_F(StreamlineTest, CirclingInsideOneCellEndsAtTheStepBound) {
    home.write_file("USER/STREAMLN.DAT", settings({"1.0", "1.5", "0.5", "0.01", "0.33", "0.25"}));
    Field g = make_field(2, 2, [](float x, float y) {
        const float dx = x - 1.6f, dy = y - 1.5f, a = 0.24f;
        return std::pair{-a * dx - dy, dx - a * dy};
    });
    const Drawing d = draw(g);
    // The forward pass: 304 steps in pieces of 100 points sharing their ends,
    // all inside the cell.
    std::size_t points = 0;
    for (const auto& piece : d.pieces) {
        for (const Pt& p : piece) {
            EXPECT_TRUE(p.x > 1 && p.x < 2 && p.y > 1 && p.y < 2) << p.x << ", " << p.y;
        }
        points += piece.size() - 1;
        if (points >= 304) break;
    }
    EXPECT_EQ(points, 304u);
    EXPECT_EQ(count_of(log(), " STRMLN - A STREAMLINE STOPPED AFTER 304 STEPS\n"), 1) << log();
}

// The newest points of a line are protected from its own nearness test,
// and a backward pass is never stopped in the first two cells it enters.
// With a nearness limit of 8 the ring's starting point (0, 0) is near
// every position here: flowing towards column 1, the forward pass leaves
// at once, the backward pass enters columns 2 and 3 and stops entering 4.
TEST_F(StreamlineTest, BackwardPassIsNotStoppedInItsFirstTwoCells) {
    home.write_file("USER/STREAMLN.DAT", settings({"1.0", "1.5", "8.0", "0.67", "0.33", "0.25"}));
    Field g = uniform(12, 3, -1, 0);
    const Drawing d = draw(g);
    ASSERT_GE(d.pieces.size(), 2u);
    EXPECT_NEAR(d.pieces[0].back().x, 1.5f - 2 * kStep, kTol);
    EXPECT_NEAR(d.pieces[1].back().x, 1.5f + 8 * kStep, kTol);  // 4.14
}

// Nothing of one call reaches the next. A nearness limit of 8 cells lets a
// straight line be stopped by its own points once they leave the
// protected stretch (its last few cells), so the first line shows where
// that stretch starts: a field drawn after other calls must look as it
// does when drawn first.
TEST_F(StreamlineTest, NothingCarriesOverFromTheCallBefore) {
    const std::string near8 = settings({"1.0", "1.5", "8.0", "0.67", "0.33", "0.25"});
    home.write_file("USER/STREAMLN.DAT", near8);
    Field first = uniform(20, 4, 1, 0);
    const Drawing alone = draw(first);
    ASSERT_FALSE(alone.pieces.empty());
    EXPECT_LT(alone.pieces.front().back().x, 10.0f) << "the first line is not stopped by itself";
    struct Before {
        std::string file;
        Field g;
    };
    const Before befores[] = {
        {near8, uniform(20, 4, 1, 0)},         // the same field again
        {shipped_, uniform(30, 12, 1, 0.1f)},  // many stored points
    };
    for (const Before& b : befores) {
        home.write_file("USER/STREAMLN.DAT", b.file);
        Field g = b.g;
        draw(g);
        home.write_file("USER/STREAMLN.DAT", near8);
        Field again = uniform(20, 4, 1, 0);
        EXPECT_EQ(draw(again).bytes, alone.bytes);
    }
}

// After a call U and V hold the rescaled field: every usable vector of the
// step length (the settings file's), a calm one a tiny vector along the
// columns, missing values untouched.
TEST_F(StreamlineTest, InputGridsAreRescaledToTheStepLength) {
    for (const float step : {0.33f, 0.25f, 1.0f}) {
        SCOPED_TRACE(step);
        char text[8];
        std::snprintf(text, sizeof text, "%.2f", double(step));
        home.write_file("USER/STREAMLN.DAT", settings({"1.0", "1.5", "0.5", "0.67", text, "0.25"}));
        Field g = make_field(7, 5, [](float x, float y) {
            return std::pair{std::sin(3 * x + y) * std::pow(10.0f, y - 3), std::cos(x * y) * 40};
        });
        g.U(2, 2) = 0;
        g.V(2, 2) = 0;
        g.U(3, 3) = 0;  // along the rows only
        g.U(4, 4) = 1.0e30f;
        g.V(5, 4) = kNaN;
        g.U(6, 1) = -9999.0f;
        const Field before = g;
        draw(g);
        for (std::size_t k = 0; k < g.u.size(); ++k) {
            const float u0 = before.u[k], v0 = before.v[k];
            if (std::isnan(u0) || std::isnan(v0) || std::fabs(u0) > 1e25f || std::fabs(v0) > 1e25f ||
                std::fabs(u0 + 9999) < 0.1f) {
                EXPECT_TRUE(g.u[k] == u0 || (std::isnan(u0) && std::isnan(g.u[k]))) << k;
                EXPECT_TRUE(g.v[k] == v0 || (std::isnan(v0) && std::isnan(g.v[k]))) << k;
            } else if (u0 == 0 && v0 == 0) {
                EXPECT_FLOAT_EQ(g.u[k], 1.0e-36f) << k;
                EXPECT_EQ(g.v[k], 0.0f) << k;
            } else {
                EXPECT_NEAR(std::hypot(g.u[k], g.v[k]), step, 1e-6f * step) << k;
                EXPECT_LT(angle_diff(std::atan2(g.v[k], g.u[k]), std::atan2(v0, u0)), 1e-5f) << k;
                EXPECT_NE(g.u[k], 0.0f) << k;
            }
        }
    }
}

}  // namespace
}  // namespace zlv
