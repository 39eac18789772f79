// Grid values, extremes markers, boxes and the stroke glyphs they are drawn
// with. Drawings are recorded as a plot page and read back: every glyph is
// a digit group (pen 19 records around its strokes), which the decoder
// below turns back into text and pixel origins using the fonts' point
// lists; a few checks look at the framebuffer itself.
//
// Plot window used throughout: grid point (i, j) (1-based) lies at
// (i / 10, j / 10) of the unit square, so DX = DY = 0.1.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <limits>
#include <map>
#include <string>
#include <vector>

#include "common/blocks.h"
#include "common/blocks_plot.h"
#include "control/run_state.h"
#include "fields/display_state.h"
#include "platform/units.h"
#include "platform/window.h"
#include "plot/colours.h"
#include "plot/contour.h"
#include "plot/grid_values.h"
#include "plot/pen.h"
#include "plot/plot_page.h"
#include "plot/stroke_glyphs.h"
#include "support/runlog.h"
#include "tests/support/console_fixture.h"

namespace zlv {
namespace {

constexpr float kMiss = 1.0e30f;
constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();

struct Rec {
    int x, y, pen;
    bool operator==(const Rec&) const = default;
};

std::vector<Rec> page_records(const std::string& bytes) {
    std::vector<Rec> out;
    auto get16 = [&](std::size_t at) {
        return int(int16_t(uint16_t(uint8_t(bytes[at])) | uint16_t(uint8_t(bytes[at + 1])) << 8));
    };
    for (std::size_t at = 0; at + 16 <= bytes.size(); at += 16)
        out.push_back({get16(at + 4), get16(at + 6), get16(at + 10)});
    return out;
}

// The strokes of the digit font as the drawing tables give them:
// M = move to, D = draw to, followed by column and row.
const std::map<char, std::string> kDigitStrokes = {
    {'-', "M04 D44"},
    {'+', "M04 D44 M22 D26"},
    {'0', "M08 D48 D40 D00 D08"},
    {'1', "M20 D28"},
    {'2', "M08 D48 D44 D04 D00 D40"},
    {'3', "M08 D48 D44 D04 D44 D40 D00"},
    {'4', "M08 D04 D44 D48 D40"},
    {'5', "M48 D08 D04 D44 D40 D00"},
    {'6', "M08 D00 D40 D44 D04"},
    {'7', "M08 D48 D40"},
    {'8', "M08 D48 D44 D04 D44 D40 D00 D08"},
    {'9', "M40 D48 D08 D04 D44"},
    {'.', "M10 D11 D21 D20"},
    {'E', "M48 D08 D00 D40 M04 D34"},
    {'W', "M08 D00 D22 D40 D48"},
};

struct Stroke {
    bool move;
    int c, r;
};
std::vector<Stroke> strokes_of(const std::string& s) {
    std::vector<Stroke> out;
    for (std::size_t k = 0; k + 2 < s.size() + 1; k += 4)
        out.push_back({s[k] == 'M', s[k + 1] - '0', s[k + 2] - '0'});
    return out;
}

// Records of one digit at pixel origin (ox, oy): (c, r) at ox + 6c/4,
// oy - 5r/4.
std::vector<Rec> digit_records(char ch, int ox, int oy) {
    std::vector<Rec> out;
    for (const Stroke& s : strokes_of(kDigitStrokes.at(ch)))
        out.push_back({ox + 6 * s.c / 4, oy - 5 * s.r / 4, s.move ? 3 : 2});
    return out;
}

struct Group {
    std::vector<Rec> recs;  // between the brackets
};

// Splits the page into its digit groups; any record between groups is
// ignored (colour changes), a group that is not closed fails the test.
std::vector<Group> groups_of(const std::vector<Rec>& recs) {
    std::vector<Group> out;
    bool open = false;
    for (const Rec& r : recs) {
        if (r.pen == kPenDigitGroup) {
            EXPECT_EQ(r.x, 0);
            if (r.y == 0) {
                EXPECT_FALSE(open) << "nested group";
                out.emplace_back();
                open = true;
            } else {
                EXPECT_EQ(r.y, 1);
                EXPECT_TRUE(open) << "closed without opening";
                open = false;
            }
            continue;
        }
        if (open) out.back().recs.push_back(r);
    }
    EXPECT_FALSE(open) << "group left open";
    return out;
}

// A digit group read back as text, with the pixel origin of each character.
struct Number {
    std::string text;
    std::vector<std::pair<int, int>> origins;
};

Number decode_number(const Group& g) {
    Number n;
    std::size_t k = 0;
    while (k < g.recs.size()) {
        const Rec& first = g.recs[k];
        char best = 0;
        std::size_t best_len = 0;
        int bx = 0, by = 0;
        for (const auto& [ch, strokes] : kDigitStrokes) {
            const Stroke s0 = strokes_of(strokes)[0];
            const int ox = first.x - 6 * s0.c / 4, oy = first.y + 5 * s0.r / 4;
            const auto want = digit_records(ch, ox, oy);
            if (k + want.size() > g.recs.size()) continue;
            if (!std::equal(want.begin(), want.end(), g.recs.begin() + std::ptrdiff_t(k))) continue;
            if (want.size() > best_len) {
                best = ch;
                best_len = want.size();
                bx = ox;
                by = oy;
            }
        }
        if (best == 0) {
            n.text += '?';
            return n;
        }
        n.text += best;
        n.origins.push_back({bx, by});
        k += best_len;
    }
    return n;
}

// A marker group read back: the letter by its pen pattern, the lower left
// corner and the width of its 9 x 9 grid in pixels.
struct Marker {
    char letter = '?';
    int x = 0, y = 0, width = 0, height = 0;
};

Marker decode_marker(const Group& g) {
    static const std::map<std::string, char> kPatterns = {
        {"322", 'L'}, {"322222", 'H'}, {"3232", 'X'}, {"3222", 'N'}};
    std::string pens;
    Marker m;
    if (g.recs.empty()) return m;
    int x0 = g.recs[0].x, x1 = x0, y0 = g.recs[0].y, y1 = y0;
    for (const Rec& r : g.recs) {
        pens += char('0' + r.pen);
        x0 = std::min(x0, r.x);
        x1 = std::max(x1, r.x);
        y0 = std::min(y0, r.y);
        y1 = std::max(y1, r.y);
    }
    auto it = kPatterns.find(pens);
    if (it != kPatterns.end()) m.letter = it->second;
    m.x = x0;
    m.y = y1;
    m.width = x1 - x0;
    m.height = y1 - y0;
    return m;
}

bool is_marker(const Group& g) {
    // Digit strokes stay within 6 by 10 pixels per character and start at
    // column offsets 0, 3 or 6; markers are told apart by their patterns.
    return decode_number(g).text.find('?') != std::string::npos;
}

class GridValuesTest : public ::testing::Test {
protected:
    void SetUp() override {
        reset_run_state();
        plat::sys_set_fast_clock(true);
        (void)test::GlyphReader::get();
        test::setup_screen();
        std::filesystem::create_directories(home.dir() / "PRTFIL");
        ASSERT_EQ(io::open_text(kUnitRunLog, "M.OUT", io::Status::Replace), io::kOk);
        auto& win = PLTWIN;
        win.XLLFT = -1.0f;
        win.XURHT = 9.0f;
        win.YLLFT = -1.0f;
        win.YURHT = 9.0f;
        PLTSTAT.IXWST = 0;
        PLTSTAT.IYSTH = 0;
        DRWLIM.VMN = -9.0e31f;
        DRWLIM.VMX = 9.0e31f;
        plat::gfx_set_color_index(15);
    }

    // Runs a drawing while the page "TST" is recorded; its records.
    template <typename F>
    std::vector<Rec> recorded(F&& draw) {
        // A page opened again keeps its old records until the first new
        // one replaces them: start from no file.
        std::filesystem::remove(home.dir() / "PRTFIL" / "TST.SVG");
        DRWPAG("TST ");
        draw();
        DRWSTP();
        return page_records(home.read_file("PRTFIL/TST.SVG"));
    }
    std::vector<Group> drawn_groups(std::span<const float> a, int nc, int nr, float sz,
                                    float xoff, float yoff, const char* cdopt,
                                    const char* cvopt) {
        return groups_of(
            recorded([&] { PRTVAL(a, nc, nr, 0.0f, sz, xoff, yoff, cdopt, cvopt); }));
    }
    // Texts of all value groups, in drawing order.
    static std::vector<std::string> texts(const std::vector<Group>& groups) {
        std::vector<std::string> out;
        for (const auto& g : groups)
            if (!is_marker(g)) out.push_back(decode_number(g).text);
        return out;
    }
    // Markers with the grid point they belong to (nearest point to the
    // letter's corner, which lies up to 0.035 left of and 0.015 above it).
    struct Placed {
        char letter;
        int i, j;
        bool operator==(const Placed&) const = default;
    };
    static std::vector<Placed> markers(const std::vector<Group>& groups) {
        std::vector<Placed> out;
        for (const auto& g : groups) {
            if (!is_marker(g)) continue;
            Marker m = decode_marker(g);
            out.push_back({m.letter, int(std::lround(m.x / 102.3 + 0.2)),
                           int(std::lround((767 - m.y) / 76.7 - 0.15))});
        }
        return out;
    }
    std::string runlog_text() {
        io::flush(kUnitRunLog);
        return home.read_file("M.OUT");
    }
    static int lit(int x, int y) { return plat::gfx_get_pixel_index(x, y); }

    test::TempHome home;
};

// ---- the digit font ---------------------------------------------------------

TEST_F(GridValuesTest, DigitStrokesLandOnFixedPixelOffsets) {
    // Origin (nint(1023 * 0.5), 767 - nint(767 * 0.5)) = (512, 383); the
    // advance nint(1023 * 0.01) = 10 pixels.
    const auto recs = recorded([] { PLOTDG(0.5f, 0.5f, -7.0f, 0.01f, 0); });
    const std::vector<Rec> want = {
        {0, 0, 19},
        {512, 378, 3}, {518, 378, 2},                  // "-": (0,4), (4,4)
        {522, 373, 3}, {528, 373, 2}, {528, 383, 2},   // "7": (0,8), (4,8), (4,0)
        {0, 1, 19},
    };
    EXPECT_EQ(recs, want);
    for (int x = 512; x <= 518; ++x) EXPECT_EQ(lit(x, 378), 15) << x;
    EXPECT_EQ(lit(519, 378), 0);
    for (int y = 373; y <= 383; ++y) EXPECT_EQ(lit(528, y), 15) << y;

    // Whatever the size, one glyph covers at most 7 by 11 pixels.
    plat::window_reset();
    plat::gfx_set_color_index(15);
    PLOTDG(0.25f, 0.25f, 8.0f, 0.2f, 0);
    int x0 = 9999, x1 = -1, y0 = 9999, y1 = -1;
    for (int y = 0; y < 768; ++y)
        for (int x = 0; x < 1024; ++x)
            if (lit(x, y) == 15) {
                x0 = std::min(x0, x);
                x1 = std::max(x1, x);
                y0 = std::min(y0, y);
                y1 = std::max(y1, y);
            }
    EXPECT_EQ(x0, 256);
    EXPECT_EQ(x1 - x0, 6);
    EXPECT_EQ(y1, 767 - 192);
    EXPECT_EQ(y1 - y0, 10);
}

TEST_F(GridValuesTest, NumbersSignsAndOverflow) {
    struct Row {
        float v;
        int16_t isgn;
        const char* text;  // "" draws no glyph
    };
    const Row rows[] = {
        {-12.0f, 0, "-12"},   {12.0f, 0, "12"},     // minus signs only
        {12.0f, 1, "+12"},    {-12.0f, 1, "12"},    // plus signs only
        {0.0f, 0, "0"},       {0.0f, 1, "0"},
        {-0.4f, 0, "0"},      // rounds to 0: no "-0"
        {2.5f, 0, "3"},       {-2.5f, 0, "-3"},     // nearest, halves away from zero
        {9876.4f, 0, "9876"},
        {123456784.0f, 0, "123456784"},
        {123456784.0f, 1, "+23456784"},            // the sign takes the first digit
        {-123456784.0f, 0, "-23456784"},
        {1.0e9f, 0, ""},      {-3.0e9f, 1, ""},     // ten digits: nothing
        {kNaN, 0, ""},        {std::numeric_limits<float>::infinity(), 0, ""},
    };
    for (const auto& r : rows) {
        const auto groups = groups_of(recorded([&] { PLOTDG(0.3f, 0.4f, r.v, 0.01f, r.isgn); }));
        ASSERT_EQ(groups.size(), 1u) << r.v;
        const Number n = decode_number(groups[0]);
        EXPECT_EQ(n.text, r.text) << r.v << " isgn " << r.isgn;
        for (std::size_t k = 0; k < n.origins.size(); ++k) {
            EXPECT_EQ(n.origins[k].first, 307 + 10 * int(k)) << r.v;
            EXPECT_EQ(n.origins[k].second, 767 - 307) << r.v;
        }
    }
}

// Labels written out: the point takes 6 pixels, the digits 10 at this
// size; a section's longitude axis writes its values with their side and
// nothing else does.
TEST_F(GridValuesTest, WrittenLabelsWithAPointAndLongitudesWithTheirSide) {
    const auto groups = groups_of(recorded([] { PLTDTX(0.3f, 0.4f, "-39.5", 0.01f); }));
    ASSERT_EQ(groups.size(), 1u);
    const Number n = decode_number(groups[0]);
    EXPECT_EQ(n.text, "-39.5");
    const std::vector<int> columns{307, 317, 327, 337, 343};
    ASSERT_EQ(n.origins.size(), columns.size());
    for (std::size_t k = 0; k < columns.size(); ++k) EXPECT_EQ(n.origins[k].first, columns[k]);
    EXPECT_NEAR(digit_text_width("-39.5", 0.01f) * 1023.0f, 3 * 10 + 6 + 7, 0.01f);

    struct Case {
        const char* what;
        bool section;
        AxisValues kind;
        std::vector<float> values;
        std::vector<std::string> texts;
    };
    const std::vector<float> lons{-160.0f, 180.0f, 10.0f, -0.2f};
    const std::vector<float> feet{0.5f, 5.0f, 10.0f, 65.0f};  // thousands of feet
    const Case cases[] = {
        {"longitude axis", true, AxisValues::Longitudes, lons, {"160E", "180", "10W", "0"}},
        {"section values", true, AxisValues::Plain, lons, {"-160", "180", "10", "0"}},
        {"plan view", false, AxisValues::Longitudes, lons, {"-160", "180", "10", "0"}},
        {"height levels in feet", true, AxisValues::Levels, feet, {"0.5", "5", "10", "65"}},
        {"plan view values", false, AxisValues::Levels, feet, {"1", "5", "10", "65"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SECTN.IDSPMD = c.section ? 2 : 1;
        forget_contour_label_places();
        PLTSTAT.LFMT = -9900;  // "SCL0" of the section's axis sets: the values as they are
        set_axis_values(c.kind);
        const auto drawn = groups_of(
            recorded([&] { PRTVAL(c.values, 4, 1, 0.0f, 0.01f, 0.0f, 0.0f, "DATA", "    "); }));
        set_axis_values(AxisValues::Plain);
        std::vector<std::string> texts;
        for (const Group& g : drawn) texts.push_back(decode_number(g).text);
        EXPECT_EQ(texts, c.texts);
    }
    SECTN.IDSPMD = 1;
}

TEST_F(GridValuesTest, DigitsAndMarkersAreDrawnSolidAndStyleIsPutBack) {
    CLRSTY.LSTYLE = 1;  // dashed
    SETCOLR(3);
    CLRNUM(7);          // an override waiting for the caller's next colour
    const auto recs = recorded([] { PLTDIG(0.5f, 0.5f, -7.0f, 0.01f); });
    // The "-" of 7 pixels would lose pixels 4..6 to the dash pattern.
    for (int x = 512; x <= 518; ++x) EXPECT_EQ(lit(x, 378), lit(512, 378)) << x;
    EXPECT_NE(lit(512, 378), 0);
    EXPECT_EQ(CLRSTY.LSTYLE, 1);
    EXPECT_EQ(CLRSTY.ICLR, 3);
    EXPECT_EQ(CLRSTY.ICLRN, 7);
    ASSERT_GE(recs.size(), 2u);
    EXPECT_EQ(recs.front(), (Rec{0, 3, 5}));       // forced solid: pen 5, the slot
    EXPECT_EQ(recs.back(), (Rec{0, 3, 6}));        // dashed again: pen 5 + 1, the code

    // A dashed colour code with the code's own style: the same.
    CLRSTY.LSTYLE = 0;
    CLRSTY.ICLRN = 0;
    SETCOLR(20);
    plat::window_reset();
    PLTMXN(0.5f, 0.5f, 0.01f, 'L');
    const int bottom = 767 - 384;
    for (int x = 512; x <= 512 + 24; ++x) EXPECT_NE(lit(x, bottom), 0) << x;
    EXPECT_EQ(CLRSTY.LSTYLE, 0);
    EXPECT_EQ(CLRSTY.ICLR, 20);
    EXPECT_EQ(plat::gfx_get_line_style(), 0xF0F0);
}

// ---- marker letters ---------------------------------------------------------

TEST_F(GridValuesTest, MarkerShrinksOnceWhenItsPixelSizeChanges) {
    struct Row {
        float size;
        int width, height;  // 4 SX, 4 SY of the 9 x 9 grid
    };
    // First call: 0.6 of 0.01: SX nint(6.138) = 6, SY nint(5.06) = 5.
    const Row rows[] = {{0.01f, 24, 20}, {0.01f, 40, 32}, {0.01f, 40, 32},
                        {0.02f, 48, 40}, {0.02f, 80, 68}, {0.0001f, 4, 4},  // at least 0.002
                        {0.0001f, 8, 8}};
    for (const auto& r : rows) {
        const auto groups = groups_of(recorded([&] { PLOTXN(0.5f, 0.5f, r.size, 'H'); }));
        ASSERT_EQ(groups.size(), 1u);
        const Marker m = decode_marker(groups[0]);
        EXPECT_EQ(m.letter, 'H');
        EXPECT_EQ(m.x, 512);
        EXPECT_EQ(m.y, 383);
        EXPECT_EQ(m.width, r.width) << r.size;
        EXPECT_EQ(m.height, r.height) << r.size;
    }
    // Each letter's pattern; a character outside "LHXN" draws nothing.
    for (char ch : std::string("LHXNQ ")) {
        const auto groups = groups_of(recorded([&] { PLOTXN(0.2f, 0.2f, 0.01f, ch); }));
        ASSERT_EQ(groups.size(), 1u);
        if (ch == 'Q' || ch == ' ') {
            EXPECT_TRUE(groups[0].recs.empty());
        } else {
            EXPECT_EQ(decode_marker(groups[0]).letter, ch);
        }
    }
}

// ---- values ------------------------------------------------------------------

TEST_F(GridValuesTest, ValuesShowTheLargestMagnitudeWithFourDigits) {
    struct Row {
        std::vector<float> field;  // 2 by 2, row 1 first
        std::vector<std::string> shown;  // row 2 first, as drawn
        const char* why;
    };
    const Row rows[] = {
        {{250.0f, 273.0f, 295.34f, 301.7f}, {"2953", "3017", "2500", "2730"}, "kelvin: U 0.1"},
        {{5880.0f, 5520.0f, 1234.0f, 12.0f}, {"1234", "12", "5880", "5520"}, "heights: U 1"},
        {{0.05f, -0.01f, 0.0f, 0.02f}, {"0", "2000", "5000", "-1000"}, "0.05: U 1E-5"},
        {{-40000.0f, 1.0f, 2.0f, 300.0f}, {"0", "30", "-4000", "0"}, "negative largest: U 10"},
    };
    for (const auto& r : rows) {
        const auto groups = drawn_groups(r.field, 2, 2, 0.01f, 0.0f, 0.0f, "DAT ", "    ");
        EXPECT_EQ(texts(groups), r.shown) << r.why;
        EXPECT_EQ(PLTSTAT.FSTAT[0], *std::max_element(r.field.begin(), r.field.end())) << r.why;
        EXPECT_EQ(PLTSTAT.FSTAT[1], *std::min_element(r.field.begin(), r.field.end())) << r.why;
    }
    // Where a value goes: (1, 2) at (0.1, 0.2), four digits: half width
    // S + S/2 + S/2 = 0.02 to the left, S/2 down: (82, 767 - 150).
    const std::vector<float> kelvin = {250.0f, 273.0f, 295.34f, 301.7f};
    const auto groups = drawn_groups(kelvin, 2, 2, 0.01f, 0.0f, 0.0f, "DAT ", "    ");
    ASSERT_EQ(groups.size(), 4u);
    const Number first = decode_number(groups[0]);
    ASSERT_EQ(first.text, "2953");
    EXPECT_EQ(first.origins[0], (std::pair<int, int>{82, 617}));
    for (int x = 82; x <= 88; ++x) EXPECT_EQ(lit(x, 607), 15) << x;  // top of the "2"
}

TEST_F(GridValuesTest, FormatCodeScalesAndTakesTheModulus) {
    struct Row {
        int32_t lfmt;
        float v;
        const char* shown;
    };
    const Row rows[] = {
        {100, 1234.5f, "12345"},     // times 10
        {120, 1234.5f, "45"},        // times 10, modulo 100
        {120, -1234.5f, "-45"},      // the remainder keeps the sign
        {-100, 1234.5f, "123"},      // times 0.1
        {10, 1234.5f, "5"},          // modulo 10: 4.5
        {2500, 1234.5f, "1235"},     // power beyond 20: scale 1
        {-2100, 1234.5f, "1235"},
        {2000, 1234.5f, ""},         // times 1E20: too many digits
        {2000, 1.0e25f, ""},         // beyond the range of a float
        {std::numeric_limits<int32_t>::min(), 1234.5f, "1235"},  // modulo 1E4, scale 1
    };
    for (const auto& r : rows) {
        PLTSTAT.LFMT = r.lfmt;
        const std::vector<float> one = {r.v};
        const auto groups = drawn_groups(one, 1, 1, 0.01f, 0.0f, 0.0f, "DAT ", "    ");
        ASSERT_EQ(groups.size(), 1u) << r.lfmt;
        EXPECT_EQ(decode_number(groups[0]).text, r.shown) << r.lfmt;
        EXPECT_EQ(PLTSTAT.LFMT, 0) << "the code holds for one drawing";
    }
}

// ---- extremes ------------------------------------------------------------------

// Fields are written north row first, as they look on the map.
std::vector<float> field(std::initializer_list<std::initializer_list<float>> rows_north_first) {
    std::vector<std::vector<float>> rows;
    for (auto r : rows_north_first) rows.emplace_back(r);
    std::vector<float> out;
    for (auto it = rows.rbegin(); it != rows.rend(); ++it) out.insert(out.end(), it->begin(), it->end());
    return out;
}

TEST_F(GridValuesTest, ExtremesCornersPlateausAndMissingNeighbours) {
    struct Row {
        std::vector<float> a;
        int nc, nr;
        const char* cvopt;
        std::vector<Placed> want;  // in drawing order (north row first)
        const char* why;
    };
    const Row rows[] = {
        {field({{1, 2, 3},
                {2, 3, 4},
                {3, 4, 9}}),
         3, 3, "MXMN", {{'N', 1, 3}, {'X', 3, 1}}, "corner extremes with three neighbours"},
        {field({{1, 2, 3},
                {2, 4, 3},
                {3, 3, 4}}),
         3, 3, "HILO", {{'L', 1, 3}, {'H', 2, 2}, {'H', 3, 1}},
         "corner maximum equal to its diagonal neighbour: both marked"},
        {field({{1, 1, 1, 1, 1},
                {1, 2, 9, 9, 1},
                {1, 1, 1, 1, 1}}),
         5, 3, "MAXI", {{'X', 3, 2}}, "plateau from column 3: only the left one"},
        {field({{1, 1, 1},
                {9, 9, 1},
                {1, 1, 1}}),
         3, 3, "MAXI", {{'X', 1, 2}, {'X', 2, 2}}, "column 2 equal to column 1: both"},
        {field({{1, 1, 1},
                {1, 9, 1},
                {1, 9, 1}}),
         3, 3, "MAXI", {{'X', 2, 2}}, "equal to the point below it: only the upper one"},
        {field({{kMiss, 1, 2, 3, 4},
                {1, 9, 3, 9, 5},
                {2, 3, 4, 5, 6}}),
         5, 3, "MXMN", {{'X', 4, 2}}, "next to a missing value: no extreme at (2,2), (1,2), (2,3)"},
        {field({{2, 3, 4, 5},
                {3, 9, 5, kNaN},
                {4, 5, 0, 7}}),
         4, 3, "MXMN", {{'N', 1, 3}, {'X', 2, 2}},
         "a value that is no number counts as missing: none at (3,1), (4,1)"},
        {field({{5, 6, 7},
                {4, 1, 8},
                {3, 2, 9}}),
         3, 3, "MINS", {{'N', 2, 2}}, "MIN: minima only"},
    };
    for (const auto& r : rows) {
        const auto groups = drawn_groups(r.a, r.nc, r.nr, 0.01f, 0.0f, 0.0f, "MXN ", r.cvopt);
        EXPECT_EQ(markers(groups), r.want) << r.why;
        EXPECT_TRUE(texts(groups).empty()) << r.why;
    }
}

TEST_F(GridValuesTest, LowsAloneOrWithTheValuesOfTheOtherPoints) {
    const auto a = field({{5, 6, 7},
                          {4, 1, 8},
                          {3, 2, 9}});
    // With "MXN " only the low is drawn: the maximum has no letter here.
    auto groups = drawn_groups(a, 3, 3, 0.01f, 0.0f, -0.24f, "MXN ", "LOWD");
    EXPECT_EQ(markers(groups), (std::vector<Placed>{{'L', 2, 2}}));
    EXPECT_TRUE(texts(groups).empty());

    // With "DATB" every other point shows its value, 0.24 row spacings down.
    groups = drawn_groups(a, 3, 3, 0.01f, 0.0f, -0.24f, "DATB", "LOWD");
    EXPECT_EQ(markers(groups), (std::vector<Placed>{{'L', 2, 2}}));
    EXPECT_EQ(texts(groups), (std::vector<std::string>{"5000", "6000", "7000", "4000", "8000",
                                                        "3000", "2000", "9000"}));
    // "5000" at (1, 3): x 0.1 - 0.02, y 0.3 - 0.024 - 0.005 = 0.271.
    const Number n = decode_number(groups[0]);
    ASSERT_EQ(n.text, "5000");
    EXPECT_EQ(n.origins[0], (std::pair<int, int>{82, 767 - 208}));
    // The letter, moved down alike, sits 1.5 S above that shift.
    for (const auto& g : groups)
        if (is_marker(g)) {
            const Marker m = decode_marker(g);
            EXPECT_EQ(m.x, 184);  // nint(1023 * (0.2 - 0.02))
            EXPECT_NEAR(m.y, 767 - 146, 1);  // 767 * 0.191
        }
}

// ---- boxes and bad input -----------------------------------------------------------

TEST_F(GridValuesTest, BoxesAtEveryValidPoint) {
    const std::vector<float> a = {3.0f, kMiss, 5.0f, 7.0f};
    // SZ -0.005: S 0.01, box 0.01 * (1 + 0.5) = 0.015; markers are not
    // looked for with boxes.
    const auto recs = recorded([&] {
        PRTVAL(a, 2, 2, 0.0f, -0.005f, 0.3f, 0.3f, "BOX ", "MXMN");
    });
    ASSERT_EQ(recs.size(), 3u * 12u);
    EXPECT_TRUE(groups_of(recs).empty());
    // First box: point (1, 2) at (0.1, 0.2), not moved by the offsets;
    // the rectangle starts at its top left (0.1 - 0.004995, 0.2 + 0.0075).
    EXPECT_EQ(recs[0], (Rec{97, 767 - 159, 3}));
    EXPECT_EQ(recs[1], (Rec{97, 767 - 148, 2}));
    EXPECT_EQ(lit(102, 767 - 153), 15);  // the centre, where the cross meets
    EXPECT_EQ(lit(205, 767 - 77), 0);  // (2, 1) is missing
}

TEST_F(GridValuesTest, BadInputDrawsNothingOrSkipsThePoint) {
    const std::vector<float> all_missing(6, 9.8e25f);
    EXPECT_TRUE(recorded([&] {
                    PRTVAL(all_missing, 3, 2, 0.0f, 0.01f, 0.0f, 0.0f, "DAT ", "    ");
                }).empty());
    const std::vector<float> with_nan = {kNaN, 5.0f, -std::numeric_limits<float>::infinity(),
                                         7.0f};
    EXPECT_EQ(texts(drawn_groups(with_nan, 2, 2, 0.01f, 0.0f, 0.0f, "DAT ", "    ")),
              (std::vector<std::string>{"7000", "5000"}));
    const std::vector<float> nan_only = {kNaN, kNaN};
    EXPECT_TRUE(recorded([&] {
                    PRTVAL(nan_only, 2, 1, 0.0f, 0.01f, 0.0f, 0.0f, "DAT ", "MXMN");
                }).empty());
    // Too short a field, no columns, no option: nothing.
    const std::vector<float> three = {1.0f, 2.0f, 3.0f};
    EXPECT_TRUE(recorded([&] {
                    PRTVAL(three, 2, 2, 0.0f, 0.01f, 0.0f, 0.0f, "DAT ", "    ");
                    PRTVAL(three, 0, 3, 0.0f, 0.01f, 0.0f, 0.0f, "DAT ", "    ");
                    PRTVAL(three, 3, 1, 0.0f, 0.01f, 0.0f, 0.0f, "CONT", "    ");
                }).empty());
    // Values outside the limits are skipped.
    DRWLIM.VMN = 6.0f;
    EXPECT_EQ(texts(drawn_groups(with_nan, 2, 2, 0.01f, 0.0f, 0.0f, "DAT ", "    ")),
              (std::vector<std::string>{"7000"}));
    PRTCHK(three, 100);  // a count beyond the values stops at their end
}

// ---- the grid listings -------------------------------------------------------------

TEST_F(GridValuesTest, MinimumAndMaximumOfTheWindowOnTextRowOne) {
    // 4 by 3; the window is columns 2..3 of rows 1..2.
    const auto a = field({{-100, 500, 500, -100},
                          {0, 7.25f, kMiss, 0},
                          {0, -3.5f, kNaN, 0}});
    int px = 0, py = 0;
    plat::gfx_move_to(300, 400);
    PRTMXN(a, 4, 2, 3, 1, 2);
    const std::string row = test::GlyphReader::get().row_text(1, 1, 60);
    EXPECT_EQ(row.find("ARRAY MIN/MAX ="), 1u) << row;
    EXPECT_NE(row.find("-3.5"), std::string::npos) << row;
    EXPECT_NE(row.find("7.25"), std::string::npos) << row;
    EXPECT_EQ(row.find("500."), std::string::npos) << row;
    plat::gfx_get_position(px, py);
    EXPECT_EQ(px, 300);
    EXPECT_EQ(py, 400);
    // A window beyond the grid is cut at its edges.
    PRTMXN(a, 4, -5, 99, 0, 99);
    const std::string all = test::GlyphReader::get().row_text(1, 1, 60);
    EXPECT_NE(all.find("-100."), std::string::npos) << all;
    EXPECT_NE(all.find("500."), std::string::npos) << all;
}

TEST_F(GridValuesTest, GridWindowListedInTheRunLog) {
    std::vector<float> a(11 * 3);
    for (int j = 1; j <= 3; ++j)
        for (int i = 1; i <= 11; ++i) a[std::size_t((j - 1) * 11 + i - 1)] = float(j * 100 + i) + 0.25f;
    a[std::size_t(11 + 1)] = kMiss;  // (2, 2) does not fit F7.2
    a[std::size_t(11 + 2)] = -7.5f;
    PRTGRD(a, 11, 1, 11, 2, 3, "HGHT", " 500");
    std::string want = "  PRTGRD >> HGHT  500\n";
    for (int j = 3; j >= 2; --j) {
        std::string line;
        for (int i = 1; i <= 11; ++i) {
            std::string v = j == 2 && i == 2 ? "*******"
                            : j == 2 && i == 3 ? "  -7.50"
                                               : " " + std::to_string(j * 100 + i) + ".25";
            line += " " + v;
            if (i == 9 || i == 11) {
                want += line + "\n";
                line.clear();
            }
        }
    }
    EXPECT_NE(runlog_text().find(want), std::string::npos) << runlog_text();
}

}  // namespace
}  // namespace zlv
