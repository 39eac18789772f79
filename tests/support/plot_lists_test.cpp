// Plot level and hour lists (RDPLTM with its run-log echo), hour words
// (INTFHR) and level pressure numbers (FLPLVL).
#include "support/plot_lists.h"

#include <gtest/gtest.h>

#include <array>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "common/blocks.h"
#include "control/run_state.h"
#include "platform/paths.h"
#include "platform/units.h"
#include "support/runlog.h"

namespace zlv {
namespace {

namespace fs = std::filesystem;

// Differs from the run log's unit because both files are open while RDPLTM reads.
constexpr int16_t kUnit = 27;

// "NN" + up to 19 four-column fields, as a list line is laid out.
std::string list_line(int count, const std::vector<std::string>& fields, std::string tail = "") {
    // The count is set right in two columns and each field right in four: a count of 3 with "0"
    // and "12" gives " 3   0  12". The min keeps the unsigned subtraction from wrapping when a
    // field is longer than four; such a field is written whole and shifts those after it.
    std::string s = (count < 10 ? " " : "") + std::to_string(count);
    for (const auto& f : fields) s += std::string(4 - std::min<std::size_t>(4, f.size()), ' ') + f;
    return s + tail;
}

// Empty fields fill the line up to 19, so 2 + 19 * 4 = 78 columns come before the increment, which
// then stands in columns 79 and 80. The increment may have at most two characters, sign included,
// or the blank count wraps.
std::string hour_line(int count, const std::vector<int>& hours, int tinc) {
    std::vector<std::string> f;
    for (int h : hours) f.push_back(std::to_string(h));
    while (f.size() < 19) f.emplace_back("");
    std::string s = list_line(count, f);
    std::string inc = std::to_string(tinc);
    return s + std::string(2 - inc.size(), ' ') + inc;
}

class PlotLists : public ::testing::Test {
protected:
    void SetUp() override {
        reset_run_state();
        // Saved before the directory changes, because TearDown has to go back there.
        old_cwd_ = fs::current_path();
        // The test's name in the path gives each test its own directory, so that they do not share
        // LIST.DAT or M.OUT.
        dir_ = fs::temp_directory_path() /
               ("zlv_plotlists_" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) +
                "_" + ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(dir_);
        fs::create_directories(dir_);
        // The files are opened below by bare names, so the working directory must be the test's
        // own before fresh() creates the log.
        fs::current_path(dir_);
        plat::set_home_dir(dir_);
        fresh();
    }
    // A new run log and lists filled with marks that no read gives.
    void fresh() {
        // The log may still be open from an earlier run, so the unit is freed before it is opened
        // again.
        io::close(kUnitRunLog);
        ASSERT_EQ(io::open_text(kUnitRunLog, "M.OUT", io::Status::Replace), io::kOk);
        lists_.TIM.fill(-77);
        lists_.PLVL.fill(Word("XXXX"));
        lists_.NPLVL = 55;
        lists_.NTIM = 44;
        lists_.TINC = 33;
    }
    void TearDown() override {
        // Files are closed and the directory left before it is removed, since some systems refuse
        // to delete an open file or the current directory. The error code keeps a failed removal
        // from throwing.
        io::close_all();
        fs::current_path(old_cwd_);
        std::error_code ec;
        fs::remove_all(dir_, ec);
    }

    // Writes the lines (each ended by LF) and runs RDPLTM on them.
    int32_t run(int16_t mode, const std::vector<std::string>& lines) {
        {
            // Binary mode writes the bytes as given, so a carriage return in a test line reaches
            // the reader unchanged. The inner block closes the file before it is opened for
            // reading.
            std::ofstream f(dir_ / "LIST.DAT", std::ios::binary | std::ios::trunc);
            for (const auto& l : lines) f << l << '\n';
        }
        EXPECT_EQ(io::open_text(kUnit, "LIST.DAT", io::Status::Old), io::kOk);
        // A value that no test expects, so a call that sets no status is noticed.
        int32_t ier = 12345;
        RDPLTM(mode, kUnit, lists_.NPLVL, lists_.PLVL, lists_.NTIM, lists_.TIM, lists_.TINC, ier);
        io::close(kUnit);
        return ier;
    }

    std::vector<std::string> runlog_lines() {
        // Closing brings all echoed lines into the file. After this the log is no longer open, so
        // a test that goes on needs fresh() first.
        io::close(kUnitRunLog);
        std::ifstream f(dir_ / "M.OUT");
        std::vector<std::string> v;
        for (std::string l; std::getline(f, l);) v.push_back(l);
        return v;
    }

    RunSet lists_;
    fs::path dir_, old_cwd_;
};

TEST_F(PlotLists, LevelLineFillsTheListAndBlanksTheRest) {
    // Columns 1 and 2 hold the count and each level takes the next four, blank included: "03" is
    // followed by " 850", " 700" and " 500".
    EXPECT_EQ(run(1, {"03 850 700 500"}), 0);
    ASSERT_EQ(lists_.NPLVL, 3);
    EXPECT_EQ(lists_.PLVL[0], " 850");
    EXPECT_EQ(lists_.PLVL[1], " 700");
    EXPECT_EQ(lists_.PLVL[2], " 500");
    for (std::size_t i = 3; i < lists_.PLVL.size(); ++i) ASSERT_EQ(lists_.PLVL[i], "    ") << i;
    // Mode 1 leaves the time list alone.
    EXPECT_EQ(lists_.NTIM, 44);
    EXPECT_EQ(lists_.TIM[0], -77);
}

TEST_F(PlotLists, CodesWithoutDigitOrLetterBecomeSurface) {
    // fields: "0000", blanks, "   0", "-- -", then real codes; a short line
    // reads as blank-padded, so the 7th field (beyond the text) is blank too.
    EXPECT_EQ(run(1, {list_line(7, {"0000", "", "0", "-- -", "I300", "10M"})}), 0);
    ASSERT_EQ(lists_.NPLVL, 7);
    const char* want[] = {" SFC", " SFC", " SFC", " SFC", "I300", " 10M", " SFC"};
    for (int i = 0; i < 7; ++i) EXPECT_EQ(lists_.PLVL[i], want[i]) << i;
    // Only entries within the count are turned into the surface code. Beyond it a blank must stay
    // blank, or the list would seem longer than it is.
    EXPECT_EQ(lists_.PLVL[7], "    ");  // beyond the count: blank, not " SFC"
}

TEST_F(PlotLists, HourLineReadsAll19FieldsAndKeepsTheRest) {
    EXPECT_EQ(run(2, {list_line(3, {"0", "12", "24", "36"})}), 0);
    EXPECT_EQ(lists_.NTIM, 3);
    EXPECT_EQ(lists_.TIM[0], 0);
    EXPECT_EQ(lists_.TIM[1], 12);
    EXPECT_EQ(lists_.TIM[2], 24);
    EXPECT_EQ(lists_.TIM[3], 36);     // read although beyond the count
    EXPECT_EQ(lists_.TIM[18], 0);     // blank field
    // A line has only 19 hour fields, so index 18 is the last entry that it can set.
    EXPECT_EQ(lists_.TIM[19], -77);   // entries from 20 on keep their values
    EXPECT_EQ(lists_.TINC, 1);        // blank columns 79-80
    // Mode 2 leaves the level list alone.
    EXPECT_EQ(lists_.NPLVL, 55);
    EXPECT_EQ(lists_.PLVL[0], "XXXX");
}

TEST_F(PlotLists, TimeIncrementAndNegativeHours) {
    EXPECT_EQ(run(2, {hour_line(4, {-6, -1, 0, 6}, 6)}), 0);
    EXPECT_EQ(lists_.NTIM, 4);
    EXPECT_EQ(lists_.TIM[0], -6);
    EXPECT_EQ(lists_.TIM[1], -1);
    EXPECT_EQ(lists_.TINC, 6);
    // The lists are not reset in between, so the 6 of the first run must really be replaced by the
    // lower limit of 1.
    EXPECT_EQ(run(2, {hour_line(1, {12}, -3)}), 0);
    EXPECT_EQ(lists_.TINC, 1);        // at least 1
}

TEST_F(PlotLists, ModeThreeReadsLevelsThenHoursAndEchoesBoth) {
    std::vector<std::string> lev;
    // From 1000 down to 100 in steps of 50 makes 19 levels, the most that a line can hold.
    for (int p = 1000; p >= 100; p -= 50) lev.push_back(std::to_string(p));  // 19 levels
    ASSERT_EQ(lev.size(), 19u);
    EXPECT_EQ(run(3, {list_line(19, lev), hour_line(3, {0, 12, 24}, 12)}), 0);
    EXPECT_EQ(lists_.NPLVL, 19);
    EXPECT_EQ(lists_.PLVL[0], "1000");
    EXPECT_EQ(lists_.PLVL[18], " 100");
    EXPECT_EQ(lists_.NTIM, 3);
    EXPECT_EQ(lists_.TINC, 12);

    const std::string pad(24, ' ');
    // Values start in column 25, each five wide and ten to a line, so 19 levels take a line of ten
    // and one of nine. The level head has 14 characters and 10 blanks; the hour head has 20
    // characters and 4 blanks. Both make 24, the width of the pad on the second line.
    std::vector<std::string> want = {
        "NPLVL,PLVL= 19" + std::string(10, ' ') +
            " 1000  950  900  850  800  750  700  650  600  550",
        pad + "  500  450  400  350  300  250  200  150  100",
        "NTIM,TINC,TIM=  3 12    " + std::string("    0   12   24"),
    };
    EXPECT_EQ(runlog_lines(), want);
}

TEST_F(PlotLists, EchoOfEmptyListsIsTheHeadAlone) {
    EXPECT_EQ(run(3, {" 0", " 0"}), 0);
    EXPECT_EQ(lists_.NPLVL, 0);
    EXPECT_EQ(lists_.NTIM, 0);
    // A head without values carries no trailing blanks. The hour line is blank after its count, so
    // the increment echoes as 1.
    EXPECT_EQ(runlog_lines(), (std::vector<std::string>{"NPLVL,PLVL=  0", "NTIM,TINC,TIM=  0  1"}));
}

TEST_F(PlotLists, EndOfFileGivesMinusOneAndBlankLevels) {
    EXPECT_EQ(run(1, {}), io::kEof);
    EXPECT_EQ(lists_.NPLVL, 0);
    for (const auto& w : lists_.PLVL) ASSERT_EQ(w, "    ");
    // Mode 3 with a level line but no hour line: levels read, hours kept.
    EXPECT_EQ(run(3, {"01 500"}), io::kEof);
    EXPECT_EQ(lists_.NPLVL, 1);
    EXPECT_EQ(lists_.NTIM, 44);
    EXPECT_EQ(lists_.TIM[0], -77);
    // Mode 3 with nothing: the hour line is not looked at.
    EXPECT_EQ(run(3, {}), io::kEof);
    EXPECT_EQ(lists_.NTIM, 44);
}

TEST_F(PlotLists, MalformedLinesGiveAConversionStatus) {
    struct Case {
        int16_t mode;
        std::string line;
        const char* what;
    };
    // The last case has a blank count and blank hours, which read as zero, so only the increment
    // in columns 79 and 80 is at fault. It shows that the whole line is checked before any of it
    // is stored.
    const Case cases[] = {
        {1, "XX 850", "count not a number"},
        {1, "25 850 700", "count above the 19 fields of a line"},
        {1, "-1 850", "negative count"},
        {2, "20   0  12", "hour count above 19"},
        {2, list_line(2, {"0", "1X"}), "hour field not a number"},
        {2, list_line(2, {"0", "1.5"}), "hour field not a whole number"},
        {2, std::string(78, ' ') + "A1", "increment not a number"},
    };
    for (const auto& c : cases) {
        // Restores the marks and opens a new log, since the check at the end of each round closes
        // it.
        fresh();
        int32_t ier = run(c.mode, {c.line});
        // Positive values mean a bad line, which keeps them apart from the negative status for the
        // end of the file.
        EXPECT_GT(ier, 0) << c.what;
        if (c.mode == 1) {
            EXPECT_EQ(lists_.NPLVL, 0) << c.what;  // no stale count over a blank list
        } else {
            // The time list is left as it was: no half-read line.
            EXPECT_EQ(lists_.NTIM, 44) << c.what;
            EXPECT_EQ(lists_.TIM[0], -77) << c.what;
            EXPECT_EQ(lists_.TINC, 33) << c.what;
        }
        EXPECT_TRUE(runlog_lines().empty()) << c.what;
    }
}

TEST_F(PlotLists, OverlongAndCrLfLinesReadTheirColumnsOnly) {
    // The letters follow the second field directly, so a third field would read "ZZZZ". The count
    // of 2 keeps it out and entry 2 stays blank.
    std::string lev = list_line(2, {"850", "500"}) + std::string(300, 'Z');
    // The increment ends in column 80, so the nines and the carriage return after it must not
    // change the 24.
    std::string hrs = hour_line(2, {0, 24}, 24) + "999999\r";
    EXPECT_EQ(run(3, {lev, hrs}), 0);
    EXPECT_EQ(lists_.NPLVL, 2);
    EXPECT_EQ(lists_.PLVL[1], " 500");
    EXPECT_EQ(lists_.PLVL[2], "    ");
    EXPECT_EQ(lists_.NTIM, 2);
    EXPECT_EQ(lists_.TIM[1], 24);
    EXPECT_EQ(lists_.TINC, 24);
}

TEST(Intfhr, HourWords) {
    struct Case {
        const char* word;
        int32_t status;
        int16_t hour;  // checked when status is not 999
    };
    // Status 0 is an hour with a letter prefix or a named word, 1 is a bare number and 999 is no
    // hour. Blanks inside a number are skipped, so " 8 5" gives 85. An F with only a blank after
    // it counts as hour 0, but an F in the last column is refused.
    const Case cases[] = {
        {"F24 ", 0, 24},  {" F24", 0, 24},  {"F024", 0, 24},  {"  24", 1, 24},
        {" -6 ", 1, -6},  {"  -6", 1, -6},  {"F-12", 0, -12}, {"ANAL", 0, -1},
        {"INIT", 0, 0},   {"GUES", 0, -3},  {"GES6", 0, -6},  {"   0", 1, 0},
        {"2400", 999, 0}, {"F2X4", 999, 0}, {"HGHT", 999, 0}, {"    ", 999, 0},
        {"  F ", 0, 0},   {"   F", 999, 0}, {" 8 5", 1, 85},  {"X-12", 999, 0},
    };
    for (const auto& c : cases) {
        int16_t hour = 4321;
        int32_t status = -5;
        INTFHR(Word(c.word), hour, status);
        EXPECT_EQ(status, c.status) << '"' << c.word << '"';
        // The hour is not compared for status 999, so callers should test the status before they
        // use it.
        if (c.status != 999) {
            EXPECT_EQ(hour, c.hour) << '"' << c.word << '"';
        }
    }
    // An empty (never assigned) word is not an hour.
    int16_t hour = 0;
    int32_t status = 0;
    INTFHR(Word(), hour, status);
    EXPECT_EQ(status, 999);
}

TEST(Flplvl, PressureNumbers) {
    struct Case {
        const char* word;
        float value;
    };
    // Codes that start with I, B or H all give 9.9E31, and a blank gives 0. The negative level -50
    // gives 999950, which is still positive and lies above the ordinary pressures.
    const Case cases[] = {
        {" 850", 850.0f}, {"1000", 1000.0f}, {" SFC", 2962.0f}, {"  2M", 42.0f},
        {" 10M", 122.0f}, {"    ", 0.0f},    {"0500", 500.0f},  {"I300", 9.9E31f},
        {"B030", 9.9E31f}, {"H050", 9.9E31f}, {" -50", 999950.0f},
    };
    for (const auto& c : cases) {
        // No expected value is negative, so a result left unset is noticed.
        float v = -1.0f;
        FLPLVL(Word(c.word), v);
        // Exact comparison works because the whole numbers here are small enough for a float to
        // hold without rounding.
        EXPECT_EQ(v, c.value) << '"' << c.word << '"';
    }
}

}  // namespace
}  // namespace zlv
