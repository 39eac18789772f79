// End-to-end time sections: the program in automatic mode defines a time
// section at a point, draws its background ("TIME.BMP") and a field over
// it, and dumps the section: its values at every time and level, in the
// section's order, each equal to the value interpolated at the same point
// of the plain plan-view fetch of that hour and level, and the hours of its
// columns; the drawn section grid spans the range of those values. Run on a
// synthetic file with several levels and hours and on the converted
// southern-Africa run (precipitable water every 3 hours).
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <sstream>
#include <string>
#include <vector>

#include "sections/section_grid.h"
#include "tests/e2e/bitmap_pixels.h"
#include "tests/e2e/converted_samples.h"
#include "tests/e2e/grid_dump_reader.h"
#include "tests/e2e/run_program.h"

namespace zlv::e2e {
namespace {

// The point of the run log line "XGRDPT,YGRDPT,IXS,IXE,IYS,IYE = ".
struct SectionPoint {
    float x = 0, y = 0;           // working-grid column and row
    int ixs = 0, ixe = 0, iys = 0, iye = 0;  // the window in memory
    bool found = false;
};
SectionPoint section_point(const std::vector<std::string>& log) {
    SectionPoint p;
    const int at = find_prefix(log, " XGRDPT,YGRDPT,IXS,IXE,IYS,IYE = ");
    if (at < 0) return p;
    std::istringstream in(log[std::size_t(at)].substr(33));
    in >> p.x >> p.y >> p.ixs >> p.ixe >> p.iys >> p.iye;
    p.found = !in.fail();
    return p;
}

float at_point(const Dump& d, float x, float y) {
    std::vector<float> a(d.values.begin(), d.values.end());
    float v = 0.0f;
    BILIN(a, d.nx, d.ny, x, y, v);
    return v;
}

int trimmed_int(const std::string& s) { return std::atoi(s.c_str()); }

// First column and row of the plain fetches' read window: the last five
// numbers of the read line of PARAM ("HGHT/ 500/ ... V,GN/X= ... I1 I2 J1
// J2 STRIDE"), taken from the first such line.
bool plain_window(const std::vector<std::string>& log, const std::string& prefix, int& i1,
                  int& j1) {
    const int at = find_prefix(log, prefix);
    if (at < 0) return false;
    const std::string& l = log[std::size_t(at)];
    const std::size_t v = l.find("V,GN/X=");
    if (v == std::string::npos) return false;
    std::istringstream in(l.substr(v + 7));
    double a = 0, b = 0, c = 0;
    int i2 = 0, j2 = 0, stride = 0;
    in >> a >> b >> c >> i1 >> i2 >> j1 >> j2 >> stride;
    return !in.fail() && stride == 1;
}

// Checks the section dump D[first] (the section's times as columns, latest
// first, by its levels as rows, bottom first) and the dump of its hours
// that follows it against the section's HOURS and LEVELS: every value is
// the value interpolated at the section point of the plain dump of the
// same hour (and level, unless SURFACE), taken from its read window that
// starts at column I1, row J1 of the working grid.
void expect_section_dump(const std::vector<Dump>& d, std::size_t first,
                         const std::vector<int>& hours, const std::vector<std::string>& levels,
                         const SectionPoint& p, const std::vector<Dump>& plain, int i1, int j1,
                         bool surface) {
    ASSERT_EQ(d.size(), first + 2);
    const Dump& s = d[first];
    ASSERT_TRUE(s.ended) << s.line2;
    ASSERT_EQ(s.nx, int(hours.size())) << s.line3;
    ASSERT_EQ(s.ny, int(levels.size())) << s.line3;
    EXPECT_EQ(s.lv1, levels.front()) << s.line3;
    EXPECT_EQ(s.lv2, levels.back()) << s.line3;
    EXPECT_EQ(trimmed_int(s.hr1), hours.front()) << s.line3;
    EXPECT_EQ(trimmed_int(s.hr2), hours.back()) << s.line3;
    const Dump& h = d[first + 1];
    EXPECT_EQ(h.param, "HOUR");
    ASSERT_EQ(h.values.size(), hours.size());
    for (std::size_t t = 0; t < hours.size(); ++t) EXPECT_EQ(h.values[t], hours[t]);

    const float px = p.x - float(i1) + 1.0f, py = p.y - float(j1) + 1.0f;
    std::vector<int> compared(plain.size(), 0);
    for (std::size_t t = 0; t < hours.size(); ++t)
        for (std::size_t k = 0; k < levels.size(); ++k) {
            const float got = float(s.values[k * hours.size() + t]);
            EXPECT_LT(std::fabs(got), 1e20f) << hours[t] << "/" << levels[k];
            for (std::size_t n = 0; n < plain.size(); ++n) {
                const Dump& f = plain[n];
                if (trimmed_int(f.hr1) != hours[t] || (!surface && f.lv1 != levels[k])) continue;
                ++compared[n];
                const float want = at_point(f, px, py);
                // The dump's five significant digits.
                EXPECT_NEAR(got, want, 1e-4 * std::fabs(want) + 1e-4) << hours[t] << "/" << levels[k];
            }
        }
    for (std::size_t n = 0; n < plain.size(); ++n) EXPECT_GT(compared[n], 0) << plain[n].line3;
}

// The range of the values of the section dump D.
void dump_range(const Dump& d, double& mn, double& mx) {
    mn = *std::min_element(d.values.begin(), d.values.end());
    mx = *std::max_element(d.values.begin(), d.values.end());
}

TEST(TimeSectionE2E, SyntheticHoursAndLevelsAtThePoint) {
    Home home;
    ASSERT_TRUE(make_section_file(home));
    home.write("USER/TSL5.LVL", " 51000 850 700 500 300\n");
    home.write("USER/TSH5.HRS", " 5  24  18  12   6   0" + std::string(56, ' ') + " 6\n");
    const RunResult r = run_macro(home, "TS.GRD", "TS",
                                  "LOOP\n"
                                  "FULG\n"
                                  "DUMP HGHT 500 F12\n"
                                  "DUMP HGHT 850 F24\n"
                                  "DUMP HGHT 300 F00\n"
                                  "DUMP ALAT\n"
                                  "DUMP ALON\n"
                                  "NRMG\n"
                                  "XLVL TSL5\n"
                                  "THRS TSH5\n"
                                  "TSCT 40N 100W\n"
                                  "DUMP HGHT C060\n"
                                  "SAVS TSEC\n"
                                  "ENDL\n");
    ASSERT_EQ(r.exit_code, 0) << r.stderr_text;

    // The definition, with the user lists that made it.
    EXPECT_EQ(home.read("TSCT.INF"),
              "   40.0000000       100.000000    \n"
              "          10          10           5 'TSL5' 'TSH5'\n"
              " '    '\n"
              " '1000' ' 850' ' 700' ' 500' ' 300'\n"
              "           5          24          18          12           6           0\n");
    const std::vector<std::string> log = home.lines("M.OUT");
    const SectionPoint p = section_point(log);
    ASSERT_TRUE(p.found);
    EXPECT_GE(p.x, float(p.ixs));
    EXPECT_LE(p.x, float(p.ixe));
    EXPECT_GE(p.y, float(p.iys));
    EXPECT_LE(p.y, float(p.iye));

    // Three plain dumps and the map latitudes and longitudes, then the
    // section: hours 24 .. 0 (latest at the left), each with the five levels
    // from the bottom up.
    const std::vector<Dump> d = parse_dumps(home.lines("GRIDS.OUT"));
    ASSERT_GE(d.size(), 5u);
    const std::vector<Dump> plain(d.begin(), d.begin() + 3);
    int i1 = 0, j1 = 0;
    ASSERT_TRUE(plain_window(log, " HGHT/ 500/", i1, j1));
    // The section point is the earth point asked for (ALON west positive).
    EXPECT_NEAR(at_point(d[3], p.x - float(i1) + 1.0f, p.y - float(j1) + 1.0f), 40.0f, 0.01f);
    EXPECT_NEAR(at_point(d[4], p.x - float(i1) + 1.0f, p.y - float(j1) + 1.0f), 100.0f, 0.01f);
    expect_section_dump(d, 5, {24, 18, 12, 6, 0}, {"1000", " 850", " 700", " 500", " 300"}, p,
                        plain, i1, j1, false);
    // The section grid drawn holds those values: its range is theirs.
    double mn = 0, mx = 0, want_mn = 0, want_mx = 0;
    ASSERT_TRUE(contour_range(log, "DUMP HGHT C060", mn, mx));
    dump_range(d[5], want_mn, want_mx);
    EXPECT_NEAR(mn, want_mn, 1e-4 * std::fabs(want_mn));
    EXPECT_NEAR(mx, want_mx, 1e-4 * std::fabs(want_mx));

    // The background: something drawn, the frame line along the bottom
    // edge; the field drawn over it changes the picture inside the frame.
    const std::string bg = home.read("TIME.BMP"), drawn = home.read("PRTFIL/TSEC.BMP");
    ASSERT_GT(bg.size(), 54u);
    ASSERT_EQ(drawn.size(), bg.size());
    EXPECT_NE(pixel(bg, 512, 767), pixel(bg, 512, 700));
    EXPECT_GT(drawn_pixels(bg), 300);
    EXPECT_GT(changed_pixels(bg, drawn), 100);
}

TEST(TimeSectionE2E, TimeGoesBackToTheLastSectionOverItsBackground) {
    Home home;
    ASSERT_TRUE(make_section_file(home));
    const RunResult r = run_macro(home, "TS.GRD", "TT",
                                  "LOOP\n"
                                  "ATIM\n"
                                  "TSTN DEN\n"
                                  "PLAN\n"
                                  "HGHT 500\n"
                                  "TIME\n"
                                  "TEMP C002\n"
                                  "SAVS TSE2\n"
                                  "ENDL\n");
    ASSERT_EQ(r.exit_code, 0) << r.stderr_text;
    // The station's point, its identifier, every hour of the file.
    EXPECT_EQ(home.read("TSCT.INF"),
              "   39.7700005       104.870003    \n"
              "           1           2          19 '    ' '    '\n"
              " ' DEN'\n"
              " '1000' ' 950' ' 900' ' 850' ' 800' ' 750' ' 700' ' 650' ' 600' ' 550' ' 500' ' 450' ' 400' ' 350' ' 300' ' 250' ' 200' ' 150' ' 100'\n"
              "           5          24          18          12           6           0\n");
    // "TIME" set the section up again without drawing a new background;
    // the statement after it is drawn over the saved one.
    const std::vector<std::string> log = home.lines("M.OUT");
    const int first = find_prefix(log, " XGRDPT,YGRDPT,IXS,IXE,IYS,IYE = ");
    ASSERT_GE(first, 0);
    EXPECT_EQ(find_prefix(log, log[std::size_t(first)], first + 1) > first, true);
    const std::string bg = home.read("TIME.BMP"), drawn = home.read("PRTFIL/TSE2.BMP");
    ASSERT_EQ(drawn.size(), bg.size());
    EXPECT_GE(background_kept(bg, drawn), 80);
    EXPECT_GT(changed_pixels(bg, drawn), 100);
    // A new frame: the plan view's labels are not in the last picture's.
    const std::string labels = home.read("ZLVLBL.DAT");
    EXPECT_NE(labels.find("TEMP"), std::string::npos);
    EXPECT_EQ(labels.find("HGHT"), std::string::npos);
}

TEST(TimeSectionE2E, ConvertedRunOverItsForecastHours) {
    REQUIRE_CONVERTER();
    Home home;
    ASSERT_TRUE(convert(home, by_name("SAF.GRD")));
    // Two levels: the section takes every third hour of the file, 0 to 72.
    // The point 28 E is kept within 180 degrees of the map centre (331.8 W).
    home.write("USER/TSL2.LVL", " 2 SFC1000\n");
    const RunResult r = run_macro(home, "SAF.GRD", "TS",
                                  "LOOP\n"
                                  "FULG\n"
                                  "DUMP PWAT F24\n"
                                  "DUMP PWAT F57\n"
                                  "NRMG\n"
                                  "XLVL TSL2\n"
                                  "ATIM\n"
                                  "TSCT 25S 28E\n"
                                  "DUMP PWAT C005\n"
                                  "SAVS TSEC\n"
                                  "ENDL\n", "", 120);
    ASSERT_EQ(r.exit_code, 0) << r.stderr_text;
    EXPECT_EQ(home.read("TSCT.INF"),
              "  -25.0000000       332.000000    \n"
              "          10           2           2 'TSL2' '    '\n"
              " '    '\n"
              " ' SFC' '1000'\n"
              "          25          72          69          66          63          60          57          54          51          48          45          42          39          36          33          30          27          24          21          18          15          12           9           6           3           0\n");
    const std::vector<std::string> log = home.lines("M.OUT");
    const SectionPoint p = section_point(log);
    ASSERT_TRUE(p.found);

    std::vector<int> hours;
    for (int h = 72; h >= 0; h -= 3) hours.push_back(h);
    const std::vector<Dump> d = parse_dumps(home.lines("GRIDS.OUT"));
    ASSERT_GE(d.size(), 2u);
    const std::vector<Dump> plain(d.begin(), d.begin() + 2);
    // Precipitable water is a field of the surface whatever the section level.
    int i1 = 0, j1 = 0;
    ASSERT_TRUE(plain_window(log, " PWAT/ SFC/", i1, j1));
    expect_section_dump(d, 2, hours, {" SFC", "1000"}, p, plain, i1, j1, true);
    double mn = 0, mx = 0, want_mn = 0, want_mx = 0;
    ASSERT_TRUE(contour_range(log, "DUMP PWAT C005", mn, mx));
    dump_range(d[2], want_mn, want_mx);
    EXPECT_LT(want_mn, want_mx);  // the water changes over the 72 hours
    EXPECT_NEAR(mn, want_mn, 1e-4 * std::fabs(want_mn));
    EXPECT_NEAR(mx, want_mx, 1e-4 * std::fabs(want_mx));

    const std::string bg = home.read("TIME.BMP"), drawn = home.read("PRTFIL/TSEC.BMP");
    ASSERT_GT(bg.size(), 54u);
    ASSERT_EQ(drawn.size(), bg.size());
    EXPECT_GT(drawn_pixels(bg), 300);
    EXPECT_GT(changed_pixels(bg, drawn), 100);
}

// In a macro, where every statement is an overlay, the time section that
// follows the file's open lays its own frame: no map of the plan view's
// area under it (the open had asked for a new frame on that map), and the
// plan view that follows "PLAN" starts its frame on the map background
// instead of drawing over the section.
TEST(TimeSectionE2E, SectionFrameWithoutTheMapAndThePlanViewBackWithIt) {
    REQUIRE_CONVERTER();
    Home home;
    ASSERT_TRUE(convert(home, by_name("SAF.GRD")));
    if (!fs::exists(home / "DATA/WORLD.MAP")) GTEST_SKIP() << "generated map files missing";
    const RunResult r = run_macro(home, "SAF.GRD", "TM",
                                  "LOOP\n"
                                  "ATIM\n"
                                  "TSCT 26S 28E\n"
                                  "PWAT SFC C002\n"
                                  "SAVS TSM1\n"
                                  "PLAN\n"
                                  "PWAT SFC F24 C005\n"
                                  "SAVS TSM2\n"
                                  "ENDL\n", "", 120);
    ASSERT_EQ(r.exit_code, 0) << r.stderr_text;
    const std::string bg = home.read("TIME.BMP"), section = home.read("PRTFIL/TSM1.BMP"),
                      plan = home.read("PRTFIL/TSM2.BMP"), map = home.read("PLAN.BMP");
    ASSERT_GT(bg.size(), 54u);
    // The section's 25 hours span the window from its left axis at about
    // x 170 to x 915: the strips left and right of it stay empty, in the
    // background and in the picture drawn over it.
    for (const std::string* b : {&bg, &section}) {
        EXPECT_EQ(lit_pixels(*b, 0, 120, 120, 700), 0);
        EXPECT_EQ(lit_pixels(*b, 960, 1024, 120, 700), 0);
        EXPECT_GT(lit_pixels(*b, 200, 900, 120, 700), 1000);
    }
    // Back in the plan view the map lies under the field: most of the map
    // background's lit pixels are in the picture.
    ASSERT_EQ(plan.size(), map.size());
    EXPECT_GE(background_kept(map, plan), 80);
    EXPECT_GT(lit_pixels(plan, 0, 120, 120, 700), 100);
}

}  // namespace
}  // namespace zlv::e2e
