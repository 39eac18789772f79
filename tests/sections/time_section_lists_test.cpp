// The level and time lists of a time section: the regular times from a
// source list (the step rules of all the file's hours, the step of a user
// or preset list, lists that give no time axis), the thinning of the
// preset hours, the built-in level lists with their values, the preset
// levels of "USER\INITGRID.SPC", and the limits of the section grid.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/blocks.h"
#include "sections/time_section_lists.h"
#include "sections/time_section_setup.h"
#include "support/runlog.h"
#include "tests/support/console_fixture.h"

namespace zlv {
namespace {

std::vector<int16_t> hours(int16_t from, int16_t to, int16_t step) {
    std::vector<int16_t> h;
    for (int16_t t = from; t <= to; t = int16_t(t + step)) h.push_back(t);
    return h;
}

TEST(TimeSectionTimes, RegularTimesFromTheSourceList) {
    struct Row {
        const char* what;
        std::vector<int16_t> source;  // hour 0 first, the latest hour last
        bool all_hours;
        int32_t nplvl;
        int16_t step;
        std::size_t count;  // times, latest first, down to hour 0
    };
    const Row rows[] = {
        {"file hours 0..84, 10 levels", hours(0, 84, 3), true, 10, 3, 29},
        {"hourly file 0..48, 12 levels", hours(0, 48, 1), true, 12, 2, 25},
        {"file hours 0..48, 10 levels", hours(0, 48, 3), true, 10, 3, 17},
        {"latest hour 85 is not above 85", hours(0, 85, 1), true, 12, 2, 43},
        {"latest hour 85, 10 levels", hours(0, 85, 1), true, 10, 3, 29},
        // The step is a multiple of the spacing of the file's hours, so
        // that every column is an hour the file holds.
        {"3-hourly file 0..48, 12 levels: 2 becomes 3", hours(0, 48, 3), true, 12, 3, 17},
        {"6-hourly file 0..84, 10 levels: 3 becomes 6", hours(0, 84, 6), true, 10, 6, 15},
        {"hours 0, 6, 9 .. 72 in common every 3", {0, 6, 9, 12, 72}, true, 19, 3, 25},
        {"latest hour 120: step 6", hours(0, 120, 6), true, 25, 6, 21},
        {"user list 0, 6 .. 48", hours(0, 48, 6), false, 19, 6, 9},
        {"a user list keeps its own step", {0, 12, 18, 48}, false, 19, 12, 5},
    };
    for (const Row& r : rows) {
        int16_t step = -1;
        const std::vector<int16_t> t = regular_times(r.source, r.all_hours, r.nplvl, step);
        EXPECT_EQ(step, r.step) << r.what;
        ASSERT_EQ(t.size(), r.count) << r.what;
        EXPECT_EQ(t.front(), int16_t(step * int16_t(r.count - 1))) << r.what;
        EXPECT_EQ(t.back(), 0) << r.what;
        for (std::size_t i = 1; i < t.size(); ++i) EXPECT_EQ(t[i - 1] - t[i], step) << r.what;
    }
}

TEST(TimeSectionTimes, ListsWithoutAStepGiveNoTimes) {
    struct Row {
        const char* what;
        std::vector<int16_t> source;
        bool all_hours;
    };
    const Row rows[] = {
        {"empty list", {}, true},
        {"one hour of a user list: no second entry", {24}, false},
        {"hour 0 twice: a step of 0", {0, 0, 24}, false},
        {"a negative latest hour", {-12, -6}, true},
    };
    for (const Row& r : rows) {
        int16_t step = 0;
        EXPECT_TRUE(regular_times(r.source, r.all_hours, 10, step).empty()) << r.what;
    }
}

TEST(TimeSectionTimes, PresetHoursThinnedLatestFirst) {
    struct Row {
        const char* what;
        std::vector<int16_t> hours;  // latest first, as the thinning takes them
        int16_t tinc;
        std::vector<int16_t> want;
    };
    const Row rows[] = {
        {"every hour, ending at 0", {48, 42, 36, 30, 24, 18, 12, 6, 0}, 1,
         {48, 42, 36, 30, 24, 18, 12, 6, 0}},
        {"every third: 0 appended", {48, 42, 36, 30, 24, 18, 12, 6, 0}, 3, {48, 30, 12, 0}},
        {"increment 0 counts as 1", {12, 6, 0}, 0, {12, 6, 0}},
        {"stops at the first hour 0", {24, 0, 48}, 1, {24, 0}},
        {"no hour 0 met", {36, 24, 12}, 1, {36, 24, 12, 0}},
    };
    for (const Row& r : rows) EXPECT_EQ(thin_preset_hours(r.hours, r.tinc), r.want) << r.what;
}

TEST(TimeSectionLevels, BuiltInListsAndTheirValues) {
    struct Row {
        int16_t kind;
        bool feet;
        int16_t count;
        const char* first;
        const char* last;
        float first_value, last_value;
    };
    const Row rows[] = {
        {3, false, 14, "I270", "I400", 270.0f, 400.0f},
        {4, true, 14, "H005", "H650", 0.5f, 65.0f},
        {4, false, 12, "H020", "H240", 2.0f, 24.0f},
    };
    for (const Row& r : rows) {
        std::array<Text<4>, 1000> plvl{};
        plvl.fill(Text<4>("XXXX"));
        int16_t n = 0;
        LevelValues values{};
        builtin_levels(r.kind, r.feet, plvl, n, values);
        ASSERT_EQ(n, r.count) << r.first;
        EXPECT_EQ(plvl[0], Text<4>(r.first));
        EXPECT_EQ(plvl[std::size_t(n - 1)], Text<4>(r.last));
        EXPECT_EQ(plvl[std::size_t(n)], Text<4>("XXXX"));  // the places after the list stay
        EXPECT_FLOAT_EQ(values[0], r.first_value) << r.first;
        EXPECT_FLOAT_EQ(values[std::size_t(n - 1)], r.last_value) << r.first;
        EXPECT_EQ(values[std::size_t(n)], 0.0f);
    }
}

TEST(TimeSectionLimits, TimesAndColumnsFitTheSectionGrid) {
    // 10 levels and 29 times: 30 columns by 11 rows.
    EXPECT_EQ(time_section_columns(10, 29), 30);
    EXPECT_EQ(time_section_columns(10, 5), 18);  // trunc(17.0) + 1
    for (int32_t nplvl : {1, 10, 19, 24, 25}) {
        const int32_t n = max_section_times(nplvl);
        EXPECT_LE(n, 50) << nplvl;
        EXPECT_LE(time_section_columns(nplvl, n) * (nplvl + 1), 1000) << nplvl;
        EXPECT_GE(time_section_columns(nplvl, n), n + 1) << nplvl;  // the axis column and the times
    }
    EXPECT_EQ(max_section_times(25), 37);  // 1000 / 26 = 38 columns
}

class TimeSectionPreset : public test::ConsoleTest {
protected:
    test::TempHome home;
    void SetUp() override {
        test::ConsoleTest::SetUp();
        ASSERT_EQ(io::open_text(kUnitRunLog, "M.OUT", io::Status::Replace), io::kOk);
    }
};

TEST_F(TimeSectionPreset, LevelCodesAndHoursOfTheStartUpFile) {
    home.write_file("USER/INITGRID.SPC",
                    " 500 850 500   0   0  12   0   0\n"
                    " 41000 8500000 500\n"
                    " 9   0   6  12  18  24  30  36  42  48" + std::string(40, ' ') + " 6\n");
    std::array<Text<4>, 1000> plvl{};
    int16_t n = 0;
    preset_levels(plvl, n);
    ASSERT_EQ(n, 4);
    EXPECT_EQ(plvl[0], Text<4>("1000"));
    EXPECT_EQ(plvl[1], Text<4>(" 850"));
    EXPECT_EQ(plvl[2], Text<4>(" SFC"));  // "0000" names no level
    EXPECT_EQ(plvl[3], Text<4>(" 500"));

    // Written from hour 0 up, taken latest first: 48, 12, then 0 appended.
    std::vector<int16_t> s;
    ASSERT_EQ(preset_hours(s), kListOk);
    EXPECT_EQ(s, (std::vector<int16_t>{0, 12, 48}));
    EXPECT_EQ(RUNSET.NTIM, 3);
    int16_t step = 0;
    EXPECT_EQ(regular_times(s, false, 4, step), (std::vector<int16_t>{48, 36, 24, 12, 0}));
    io::flush(kUnitRunLog);
    EXPECT_NE(home.read_file("M.OUT").find(" NPLVL,PLVL=  4 1000  850  SFC  500"),
              std::string::npos);
    EXPECT_NE(home.read_file("M.OUT").find("NTIM,TINC,TIM=  3  6  48  12   0"), std::string::npos);
}

TEST_F(TimeSectionPreset, MissingFileKeepsTheLevelsAndFailsTheHours) {
    std::array<Text<4>, 1000> plvl{};
    plvl[0] = " 700";
    int16_t n = 1;
    preset_levels(plvl, n);
    EXPECT_EQ(n, 1);
    EXPECT_EQ(plvl[0], Text<4>(" 700"));
    std::vector<int16_t> s;
    EXPECT_EQ(preset_hours(s), kListReadFailed);
}

}  // namespace
}  // namespace zlv
