// Labels on the converted regional run, read back from outside: the label
// store "ZLVLBL.DAT" (136-byte records: a 2-byte marker, then 4-byte
// header fields or a 2-byte length and 132 characters of text) and the
// text rows of the saved picture, read cell by cell against the console
// font. The statistics lines are checked against the contouring's own
// extremes in the run log and against wind speeds computed from dumps of
// the same grids; the valid time against a calendar of the test's own.
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <sstream>
#include <string>
#include <vector>

#include "platform/window.h"
#include "tests/e2e/converted_samples.h"
#include "tests/e2e/grid_dump_reader.h"
#include "tests/e2e/run_program.h"
#include "tests/support/console_fixture.h"

namespace zlv::e2e {
namespace {

constexpr std::size_t kRecord = 136;

// One block of the label store: its text row and its lines ("" a filler).
struct Block {
    int32_t row = 0;
    std::vector<std::string> lines;
};

int32_t i4(const std::string& b, std::size_t at) {
    int32_t v = 0;
    std::memcpy(&v, b.data() + at, 4);
    return v;
}
int16_t i2(const std::string& b, std::size_t at) {
    int16_t v = 0;
    std::memcpy(&v, b.data() + at, 2);
    return v;
}

// The closed blocks of the store, walked from record 1's layout.
std::vector<Block> read_store(const std::string& bytes) {
    std::vector<Block> out;
    const std::size_t n = bytes.size() / kRecord;
    if (n < 2 || bytes[0] != '\n' || bytes[1] != '\0') return out;
    const int32_t last_closed = std::abs(i4(bytes, 6));
    int32_t h = 2;
    while (last_closed >= 2 && h >= 2 && h <= last_closed && std::size_t(h) <= n) {
        const std::size_t at = std::size_t(h - 1) * kRecord;
        const int32_t next = i4(bytes, at + 2), lines = i4(bytes, at + 6);
        Block b;
        b.row = i4(bytes, at + 10);
        for (int32_t k = 1; k <= lines && std::size_t(h + k) <= n; ++k) {
            const std::size_t l = std::size_t(h + k - 1) * kRecord;
            const int16_t len = i2(bytes, l + 2);
            b.lines.push_back(len < 0 ? std::string() : bytes.substr(l + 4, std::size_t(len)));
        }
        out.push_back(b);
        if (next <= h) break;
        h = next;
    }
    return out;
}

// The numbers after "--N/X/MN/SD=" of a statistics line.
std::vector<double> statistics(const std::string& line) {
    std::vector<double> v;
    const std::size_t p = line.find("--N/X/MN/SD=");
    if (p == std::string::npos) return v;
    std::istringstream in(line.substr(p + 12));
    double x = 0;
    while (in >> x) v.push_back(x);
    return v;
}

// The run date of a default line 2 ("2004/12/ 8/12--...").
bool run_date(const std::string& line2, int& y, int& m, int& d, int& h) {
    return std::sscanf(line2.c_str(), " %d/%d/%d/%d--", &y, &m, &d, &h) == 4;
}

// Text rows of a saved picture, read against the console font.
std::vector<std::string> picture_rows(const fs::path& bmp, int first, int last) {
    const auto& reader = test::GlyphReader::get();
    plat::window_reset();
    std::vector<std::string> rows;
    if (!plat::img_load_bmp(bmp, 0, 0)) return rows;
    for (int r = first; r <= last; ++r) {
        std::string s = reader.row_text(r, 1, 80);
        s.erase(s.find_last_not_of(' ') + 1);
        rows.push_back(s);
    }
    return rows;
}

std::string trimmed(std::string s) {
    s.erase(s.find_last_not_of(' ') + 1);
    return s;
}

class LabelsRealE2E : public ::testing::Test {
protected:
    void run(const std::string& statements) {
        ASSERT_TRUE(convert(home, by_name("ETA.GRD")));
        home.write("MACROS/L.CMD", "LOOP\n" + statements + "ENDL\n");
        const RunResult r = run_program(home, {"ETA.GRD", "L"}, "");
        ASSERT_EQ(r.exit_code, 0) << r.stderr_text;
        blocks = read_store(home.read("ZLVLBL.DAT"));
    }
    Home home;
    std::vector<Block> blocks;
};

// "HGHT 500 F24 C060", then "TEMP 500 F24" drawn over it (in automatic
// mode every macro line is an overlay on the picture before it).
TEST_F(LabelsRealE2E, DefaultLinesNameLevelHourFileAndCommandAndEachOverlayAddsItsOwn) {
    REQUIRE_CONVERTER();
    run("HGHT 500 F24 C060\nTEMP 500 F24\n");
    ASSERT_EQ(blocks.size(), 2u) << home.read("M.OUT");
    const Block &hght = blocks[0], &temp = blocks[1];
    EXPECT_EQ(hght.row, 1);
    EXPECT_EQ(temp.row, 4);  // below the three lines of the picture under it
    ASSERT_EQ(hght.lines.size(), 3u);
    ASSERT_EQ(temp.lines.size(), 3u);

    // Identification: grid, level, forecast hour, the grid file.
    for (const Block* b : {&hght, &temp}) {
        EXPECT_EQ(b->lines[0].rfind(" 211E:LVL= 500:", 0), 0u) << b->lines[0];
        EXPECT_NE(b->lines[0].find(" :FHR= 24:"), std::string::npos) << b->lines[0];
        EXPECT_NE(b->lines[0].find("::FIL1=ETA.GRD"), std::string::npos) << b->lines[0];
    }
    // The run date and the command line with its contour interval.
    int y = 0, m = 0, d = 0, h = 0;
    ASSERT_TRUE(run_date(hght.lines[1], y, m, d, h)) << hght.lines[1];
    EXPECT_NE(hght.lines[1].find("--HGHT  500  F24 C060"), std::string::npos) << hght.lines[1];
    EXPECT_NE(temp.lines[1].find("--TEMP  500  F24"), std::string::npos) << temp.lines[1];

    // Statistics: smallest and largest are the contouring's own extremes
    // (the run log's "CTOUR PLOT ... MN/MX/CINT=" of each picture).
    const auto log = home.lines("M.OUT");
    std::vector<std::vector<double>> extremes;
    for (const auto& l : log) {
        const std::size_t p = l.find("MN/MX/CINT=");
        if (l.find(" CTOUR PLOT") != 0 || p == std::string::npos) continue;
        std::istringstream in(l.substr(p + 11));
        double mn = 0, mx = 0;
        in >> mn >> mx;
        extremes.push_back({mn, mx});
    }
    ASSERT_EQ(extremes.size(), 2u);
    for (std::size_t k = 0; k < 2; ++k) {
        const auto s = statistics(blocks[k].lines[2]);
        ASSERT_EQ(s.size(), 4u) << blocks[k].lines[2];
        EXPECT_EQ(blocks[k].lines[2].rfind(" V:ZLV-32 3.3 --N/X/MN/SD=", 0), 0u);
        EXPECT_NEAR(s[0], extremes[k][0], 0.006);
        EXPECT_NEAR(s[1], extremes[k][1], 0.006);
        EXPECT_GT(s[2], s[0]);
        EXPECT_LT(s[2], s[1]);
        EXPECT_GT(s[3], 0.0);
    }
    EXPECT_GT(statistics(hght.lines[2])[2], 5000.0);  // 500 hPa heights in metres
    EXPECT_LT(statistics(temp.lines[2])[2], 0.0);     // 500 hPa temperatures in Celsius

    // The picture saved by the overlay shows the labels of the picture
    // under it on text rows 1 to 3, as the store holds them.
    const auto rows = picture_rows(home / "PRTFIL/SCRN1.BMP", 1, 3);
    ASSERT_EQ(rows.size(), 3u);
    for (std::size_t k = 0; k < 3; ++k)
        EXPECT_EQ(rows[k], trimmed(hght.lines[k].substr(0, 80))) << k;
}

// Label words replace the default lines; the valid time is the run time
// plus the forecast hour, with its day of the week.
TEST_F(LabelsRealE2E, LabelWordsReplaceTheDefaultLinesAndGiveTheValidTime) {
    REQUIRE_CONVERTER();
    // The first picture is at another level: an overlay of the grid the
    // picture under it showed would ask for no second copy of its labels.
    run("HGHT 700 F24\nHGHT 500 F24 C060 LMN1 LPL2 LTM3\n");
    ASSERT_EQ(blocks.size(), 2u) << home.read("M.OUT");
    int y = 0, m = 0, d = 0, h = 0;
    ASSERT_TRUE(run_date(blocks[0].lines[1], y, m, d, h)) << blocks[0].lines[1];

    using namespace std::chrono;
    const sys_days run_day = year_month_day{year{y}, month{unsigned(m)}, day{unsigned(d)}};
    const auto valid = run_day + hours{h + 24};
    const sys_days valid_day = floor<days>(valid);
    const year_month_day v{valid_day};
    const int vh = int((valid - valid_day).count());
    static const char* const kDays[] = {"SUN", "MON", "TUE", "WED", "THU", "FRI", "SAT"};
    static const char* const kMonths[] = {"JAN", "FEB", "MAR", "APR", "MAY", "JUN",
                                          "JUL", "AUG", "SEP", "OCT", "NOV", "DEC"};
    char expected[64];
    std::snprintf(expected, sizeof expected, " VALID %02d UTC %s %2u %s %d", vh,
                  kDays[weekday{valid_day}.c_encoding()], unsigned(v.day()),
                  kMonths[unsigned(v.month()) - 1], int(v.year()));

    EXPECT_EQ(blocks[1].row, 4);
    EXPECT_EQ(blocks[1].lines, (std::vector<std::string>{" 211E", " LEVEL=500", expected}));
}

// The statistics line of a wind picture holds the smallest and largest
// speed, the speed of the mean wind and the root-mean-square speed of the
// grids it drew, here recomputed from dumps of the same u and v.
TEST_F(LabelsRealE2E, TheStatisticsLineOfAWindPictureHoldsTheWindStatistics) {
    REQUIRE_CONVERTER();
    run("WIND 250 F24\nDUMP UGRD 250 F24\nDUMP VGRD 250 F24\n");
    ASSERT_GE(blocks.size(), 1u) << home.read("M.OUT");
    ASSERT_EQ(blocks[0].lines.size(), 3u);
    EXPECT_NE(blocks[0].lines[0].find(":LVL= 250:"), std::string::npos) << blocks[0].lines[0];
    const auto s = statistics(blocks[0].lines[2]);
    ASSERT_EQ(s.size(), 4u) << blocks[0].lines[2];

    const auto dumps = parse_dumps(home.lines("GRIDS.OUT"));
    ASSERT_EQ(dumps.size(), 2u);
    const auto &u = dumps[0].values, &v = dumps[1].values;
    ASSERT_EQ(u.size(), v.size());
    ASSERT_GT(u.size(), 1000u);
    double smin = 1e30, smax = 0, su = 0, sv = 0, ss = 0;
    std::size_t n = 0;
    for (std::size_t k = 0; k < u.size(); ++k) {
        if (std::fabs(u[k]) > 1e20 || std::fabs(v[k]) > 1e20) continue;
        const double sp = std::hypot(u[k], v[k]);
        smin = std::min(smin, sp);
        smax = std::max(smax, sp);
        su += u[k];
        sv += v[k];
        ss += u[k] * u[k] + v[k] * v[k];
        ++n;
    }
    ASSERT_GT(n, 1000u);
    // The dumps carry five digits, the line two decimals.
    EXPECT_NEAR(s[0], smin, 0.01);
    EXPECT_NEAR(s[1], smax, 0.01);
    EXPECT_NEAR(s[2], std::hypot(su, sv) / double(n), 0.01);
    EXPECT_NEAR(s[3], std::sqrt(ss / double(n)), 0.01);
    EXPECT_GT(s[1], 40.0);  // a jet at 250 hPa
}

}  // namespace
}  // namespace zlv::e2e
