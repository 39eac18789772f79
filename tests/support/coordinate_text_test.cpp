// Position texts: DEG2RL (text and letter to value), RL2DEG (value to text
// and letter) and IN2RL (a line of positions and numbers).
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <limits>
#include <random>
#include <optional>
#include <string>
#include <vector>

#include "common/blocks_plot.h"
#include "control/run_state.h"
#include "platform/keyboard.h"
#include "platform/paths.h"
#include "platform/system.h"
#include "support/coordinate_text.h"
#include "support/text_utils.h"
#include "tests/support/console_fixture.h"

namespace zlv {
namespace {

namespace fs = std::filesystem;

// The hemisphere letters N, S, E, W, and a home folder with a message file
// for IN2RL's messages (shown for 3 seconds of the fast clock).
class CoordinateText : public ::testing::Test {
protected:
    void SetUp() override {
        reset_run_state();
        auto& lbl = LBLCOM;
        lbl.CHEMI = {Text<1>("N"), Text<1>("S"), Text<1>("E"), Text<1>("W")};
        plat::sys_set_fast_clock(true);
        home_.emplace();
        dir_ = home_->dir();
        home_->write_numbered_messages(400);
        plat::kbd_use_script(std::string(50, '\r'));
    }
    void TearDown() override { home_.reset(); }
    std::optional<test::TempHome> home_;
    fs::path dir_;
};

// Hundredths of the (fast) clock since midnight.
int64_t clock_cs() {
    int16_t h = 0, m = 0, sec = 0, hs = 0;
    plat::sys_get_time(h, m, sec, hs);
    return ((int64_t(h) * 60 + m) * 60 + sec) * 100 + hs;
}

// Messages shown for 3 seconds each, counted from the clock's advance.
template <class F>
int messages_shown(F&& f) {
    const int64_t t0 = clock_cs();
    f();
    const int64_t dt = (clock_cs() - t0 + 8640000) % 8640000;
    return int((dt + 100) / 300);
}

// ---- DEG2RL -------------------------------------------------------------------

TEST_F(CoordinateText, Deg2rlReadsTheNumberAndAppliesTheLetter) {
    struct Row {
        int16_t n;
        const char* text;
        char hemi;
        int32_t itype;
        float value;   // expected; the preset 7 where it stays unchanged
        char ierr;
    };
    const Row rows[] = {
        {5, "45.5", 'N', 1, 45.5f, '0'},
        {5, "45", 'S', 1, -45.0f, '0'},
        {6, "90", 'W', 1, 90.0f, '0'},
        {6, "90", 'E', 1, -90.0f, '0'},
        {6, "90", 'E', 2, 90.0f, '0'},        // convention 2: east positive
        {6, "90", 'W', 2, -90.0f, '0'},
        {5, "45", 'N', 2, 45.0f, '0'},        // latitudes alike in both
        {5, "45", 'X', 1, 0.0f, '1'},         // not a letter of the coordinate
        {5, "45", 'W', 1, 0.0f, '1'},         // a longitude letter on a latitude
        {6, "45", 'N', 1, 0.0f, '1'},
        {-6, "300", ' ', 1, 300.0f, '0'},     // plain number, no letter needed
        {-6, "-12.5", ' ', 1, -12.5f, '0'},
        {5, "4 5", 'N', 1, 45.0f, '0'},       // blanks ignored
        {5, " 1.25", 'N', 1, 1.25f, '0'},
        {5, "12345.6", 'N', 1, 12345.0f, '0'},  // only the first 5 characters
        {6, "123456.7", 'W', 1, 123456.0f, '0'},
        {5, "ab", 'N', 1, 7.0f, '1'},         // not a number: VALUE unchanged
        {5, "4.5.", 'N', 1, 7.0f, '1'},
        {-6, "", ' ', 1, 0.0f, '0'},          // a blank field reads as 0
    };
    for (const Row& r : rows) {
        float v = 7.0f;
        char ierr = 'x';
        DEG2RL(r.n, r.text, r.hemi, r.itype, v, ierr);
        EXPECT_EQ(ierr, r.ierr) << r.n << " '" << r.text << "' " << r.hemi << " " << r.itype;
        EXPECT_FLOAT_EQ(v, r.value) << r.n << " '" << r.text << "' " << r.hemi << " " << r.itype;
    }
}

// ---- RL2DEG -------------------------------------------------------------------

TEST_F(CoordinateText, Rl2degWritesTheFieldAndLetter) {
    struct Row {
        float value;
        int16_t n;
        int32_t itype;
        const char* field;   // the field; the rest of the text is blank
        char hemi;
    };
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const Row rows[] = {
        {45.0f, 5, 1, "   45", 'N'},
        {-45.25f, 5, 1, "45.25", 'S'},
        {95.0f, 5, 1, "   90", 'N'},        // latitudes stop at 90
        {-120.0f, 6, 1, "   120", 'E'},
        {120.0f, 6, 1, "   120", 'W'},
        {120.004f, 6, 2, "   120", 'E'},     // within 0.01 of a whole number
        {-120.0f, 6, 2, "   120", 'W'},
        {200.0f, 6, 1, "   180", 'W'},      // longitudes stop at 180
        {-3.5f, -6, 1, " -3.50", ' '},
        {0.0f, 5, 1, "    0", 'N'},
        {0.5f, -6, 1, "  0.50", ' '},
        {2.5f, 5, 1, " 2.50", 'N'},
        {0.125f, -6, 1, "  0.13", ' '},     // hundredths: halves away from zero
        {-0.125f, -6, 1, " -0.13", ' '},
        {89.996f, 5, 1, "   90", 'N'},
        {45.5f, 5, 1, "45.50", 'N'},
        {-0.004f, -6, 1, "     0", ' '},
        {99999.999f, -6, 1, "100000", ' '},
        {1234567.0f, -6, 1, "******", ' '},  // too wide for the field
        {-12345.5f, -6, 1, "******", ' '},
        {1.0e30f, -6, 1, "******", ' '},
        {nan, -6, 1, "******", ' '},
        {12.5f, 7, 1, " 12.50", 'W'},        // other codes: 6 wide, longitude letters
    };
    for (const Row& r : rows) {
        std::string text(10, 'x');
        char hemi = '?';
        RL2DEG(r.value, r.n, r.itype, text, hemi);
        std::string want = r.field;
        want.resize(10, ' ');
        EXPECT_EQ(text, want) << r.value << " n " << r.n;
        EXPECT_EQ(hemi, r.hemi) << r.value << " n " << r.n;
    }
}

TEST_F(CoordinateText, Rl2degIntoAShortTextKeepsToItsLength) {
    std::vector<char> text(3, 'x');   // exact size: a write past it is caught
    char hemi = '?';
    RL2DEG(-45.25f, 5, 1, text, hemi);
    EXPECT_EQ(std::string(text.begin(), text.end()), "45.");
    EXPECT_EQ(hemi, 'S');
}

TEST_F(CoordinateText, Rl2degThenDeg2rlGivesTheValueBack) {
    struct Row {
        float value;
        int16_t n;
        int32_t itype;
    };
    const Row rows[] = {
        {45.0f, 5, 1}, {-45.25f, 5, 1}, {12.34f, 5, 1}, {-89.99f, 5, 2},
        {-120.5f, 6, 1}, {179.75f, 6, 1}, {-0.75f, 6, 2}, {65.1f, 6, 2},
        {-3.5f, -6, 1}, {300.0f, -6, 1}, {-99.99f, -6, 1}, {999.99f, -6, 1},
    };
    for (const Row& r : rows) {
        std::string text(6, ' ');
        char hemi = ' ';
        RL2DEG(r.value, r.n, r.itype, text, hemi);
        float back = 0.0f;
        char ierr = 'x';
        DEG2RL(r.n, text, hemi, r.itype, back, ierr);
        EXPECT_EQ(ierr, '0') << r.value;
        EXPECT_NEAR(back, r.value, 0.005f) << r.value << " text '" << text << "' " << hemi;
    }
}

// ---- IN2RL --------------------------------------------------------------------

TEST_F(CoordinateText, In2rlReadsPointsAndNumbers) {
    struct Row {
        const char* text;
        int32_t nval;
        std::vector<float> values;   // expected when ierr is '0'
        char ierr;
    };
    const std::vector<Row> rows = {
        {"45n 90w", 2, {45.0f, 90.0f}, '0'},
        {"45S 90E", 2, {-45.0f, -90.0f}, '0'},
        {"40 95", 2, {40.0f, 95.0f}, '0'},
        {"  40    95   ", 2, {40.0f, 95.0f}, '0'},
        {"90W 45N", 2, {45.0f, 90.0f}, '0'},              // the letter picks the slot
        {"45.5N 90.25W", 2, {45.5f, 90.25f}, '0'},
        {"45N 90W 40N 100W", 4, {45.0f, 90.0f, 40.0f, 100.0f}, '0'},
        {"45N 90W 300", 3, {45.0f, 90.0f, 300.0f}, '0'},
        {"300 45N 90W", 3, {45.0f, 90.0f, 300.0f}, '0'},
        {"45N 90W 1.5", 3, {45.0f, 90.0f, 1.5f}, '0'},
        {"1 2 3", 3, {1.0f, 2.0f, 3.0f}, '0'},
        {"45N 90W", 3, {}, '1'},            // 259: the plain number is missing
        {"45N 90W 1 2", 3, {}, '1'},        // 243: more values than asked for
        {"40 95 30", 2, {}, '1'},           // 243
        {"40", 2, {}, '1'},                 // 259
        {"N 90W", 2, {}, '1'},              // 240: a letter alone
        {"45N 46N", 2, {}, '1'},            // 241: a second latitude
        {"45N 90W 300E", 3, {}, '1'},       // 241: a second longitude
        {"45N 90W 3 4", 4, {}, '1'},        // 241: no plain numbers with four
        {"45N 90W", 4, {}, '1'},            // 259
        {"4O 95", 2, {}, '1'},              // 241: not a number
        {"45N", 1, {}, '1'},                // letter form never fits one value
        {"45X 90W", 2, {}, '1'},            // 241: X is no letter
        {"", 2, {}, '1'},                   // blank: no message
        {"45N 90W", 0, {}, '1'},            // 243
    };
    for (const Row& r : rows) {
        std::string text = r.text;
        text.resize(40, ' ');
        std::vector<float> v(5, -1.0f);
        char ierr = 'x';
        const int shown = messages_shown([&] { IN2RL(text, r.nval, v, ierr); });
        EXPECT_EQ(ierr, r.ierr) << r.text << " nval " << r.nval;
        // One message for every failure but a blank line.
        const bool blank = std::string_view(r.text).empty();
        EXPECT_EQ(shown, (r.ierr == '1' && !blank) ? 1 : 0) << r.text << " nval " << r.nval;
        for (std::size_t i = 0; i < r.values.size(); ++i)
            EXPECT_FLOAT_EQ(v[i], r.values[i]) << r.text << " value " << i + 1;
    }
}

TEST_F(CoordinateText, In2rlUpperCasesTheCallersText) {
    std::string text = "45n 90w   ";
    std::vector<float> v(2);
    char ierr = 'x';
    IN2RL(text, 2, v, ierr);
    EXPECT_EQ(text, "45N 90W   ");
    EXPECT_EQ(ierr, '0');
}

TEST_F(CoordinateText, In2rlKeepsValuesAlreadyStoredOnFailure) {
    std::string text = "45N 90W 1 2";
    std::vector<float> v(3, -1.0f);
    char ierr = 'x';
    IN2RL(text, 3, v, ierr);
    EXPECT_EQ(ierr, '1');
    EXPECT_EQ(v, (std::vector<float>{45.0f, 90.0f, 1.0f}));
}

// A longitude with NVAL 1 would land in slot 2, beyond the one value asked
// for: it is refused without a write past the caller's array.
TEST_F(CoordinateText, In2rlNeverWritesPastTheValuesAskedFor) {
    std::vector<float> one(1, -1.0f);   // exact size: a write past it is caught
    std::string text = "90W";
    char ierr = 'x';
    IN2RL(text, 1, one, ierr);
    EXPECT_EQ(ierr, '1');
    EXPECT_EQ(one[0], -1.0f);

    // More values asked for than the array holds.
    std::vector<float> two(2, -1.0f);
    std::string pts = "45N 90W 40N 100W";
    IN2RL(pts, 4, two, ierr);
    EXPECT_EQ(ierr, '1');
    EXPECT_EQ(two, (std::vector<float>{-1.0f, -1.0f}));
}

}  // namespace
}  // namespace zlv
