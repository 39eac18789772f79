// Clock, sleep, arguments and the stop of a run.
#include <chrono>
#include <ctime>

#include <gtest/gtest.h>

#include "platform/system.h"

namespace zlv::plat {
namespace {

using namespace std::chrono_literals;
using steady = std::chrono::steady_clock;

// Checks the platform clock in its fast and real modes, then the argument list and the stop of a
// run. now_ms turns a clock reading into milliseconds since midnight and elapsed_ms takes
// differences across midnight, so both work within a single day. The clock mode outlives a test,
// so each clock test sets the mode it needs first and the fixture turns the fast clock back on
// afterwards. Real waiting is measured with the steady clock, apart from the clock under test.
constexpr int64_t kDayMs = 86400000;

int64_t now_ms() {
    int16_t h = 0, m = 0, s = 0, c = 0;
    sys_get_time(h, m, s, c);
    EXPECT_TRUE(h >= 0 && h < 24 && m >= 0 && m < 60 && s >= 0 && s < 60 && c >= 0 && c < 100);
    return ((h * 60LL + m) * 60 + s) * 1000 + c * 10;
}

// Adding a day before the remainder keeps a step over midnight positive: from 86399990 to 240
// gives 250. Spans of a day or more fold back into one day.
int64_t elapsed_ms(int64_t from, int64_t to) { return (to - from + kDayMs) % kDayMs; }

// Restores the fast clock the tests run with.
class ClockTest : public ::testing::Test {
protected:
    void TearDown() override { sys_set_fast_clock(true); }
};

TEST_F(ClockTest, FastSleepAdvancesTheClockAtOnce) {
    sys_set_fast_clock(true);
    EXPECT_TRUE(sys_fast_clock());
    const int64_t t0 = now_ms();
    const auto wall = steady::now();
    sys_sleep_ms(5000);
    sys_sleep_ms(250);
    const int64_t t1 = now_ms();
    EXPECT_LT(steady::now() - wall, 1s) << "fast sleep must not wait";
    // Each reading moves the clock on by one hundredth.
    EXPECT_GE(elapsed_ms(t0, t1), 5250);
    // The second reading may itself add one hundredth, hence 5250 + 10.
    EXPECT_LE(elapsed_ms(t0, t1), 5260);
}

TEST_F(ClockTest, FastClockStartsFromTheTimeOfDay) {
    sys_set_fast_clock(true);
    const std::time_t t = std::time(nullptr);
    std::tm tm{};
    localtime_r(&t, &tm);
    const int64_t real = (tm.tm_hour * 3600LL + tm.tm_min * 60 + tm.tm_sec) * 1000;
    // Earlier tests may have slept on the virtual clock; it never runs behind.
    const int64_t ahead = elapsed_ms(real, now_ms());
    // A clock one second behind would wrap to 86399000 here and fail as well.
    EXPECT_LT(ahead, 3600000) << "virtual clock far from the time of day";
}

TEST_F(ClockTest, PollingWaitEndsAfterBoundedReadings) {
    sys_set_fast_clock(true);
    int16_t h, m, s0, c;
    sys_get_time(h, m, s0, c);
    int16_t s = s0;
    int readings = 0;
    const auto wall = steady::now();
    while (s == s0 && readings < 1000) {
        sys_get_time(h, m, s, c);
        ++readings;
    }
    EXPECT_NE(s, s0);
    // A second holds 100 hundredths, so at one step per reading it must change within 100
    // readings.
    EXPECT_LE(readings, 100);
    EXPECT_LT(steady::now() - wall, 1s);
}

TEST_F(ClockTest, RealClockSleepsAndTracksTheTimeOfDay) {
    sys_set_fast_clock(false);
    EXPECT_FALSE(sys_fast_clock());
    const auto wall = steady::now();
    sys_sleep_ms(40);
    EXPECT_GE(steady::now() - wall, 40ms);
    const std::time_t t = std::time(nullptr);
    std::tm tm{};
    localtime_r(&t, &tm);
    const int64_t real = (tm.tm_hour * 3600LL + tm.tm_min * 60 + tm.tm_sec) * 1000;
    const int64_t diff = elapsed_ms(real, now_ms());
    // Being slightly behind wraps to nearly a day: 10 ms behind gives 86399990, so both ends count
    // as close.
    EXPECT_TRUE(diff < 2000 || diff > kDayMs - 2000) << diff;
    sys_sleep_ms(0);
    sys_sleep_ms(-5);  // nothing to wait for
}

TEST(RunServices, ArgumentsCountFromOne) {
    sys_set_args({"AUTO", "demo.cmd"});
    EXPECT_EQ(sys_arg_count(), 2);
    EXPECT_EQ(sys_get_arg(1), "AUTO");
    EXPECT_EQ(sys_get_arg(2), "demo.cmd");
    EXPECT_EQ(sys_get_arg(0), "");
    EXPECT_EQ(sys_get_arg(3), "");
    sys_set_args({});
    EXPECT_EQ(sys_arg_count(), 0);
}

TEST(RunServices, StopCarriesTextAndCode) {
    try {
        sys_stop("ERROR EXIT", 1);
    } catch (const ProgramStop& stop) {
        EXPECT_EQ(stop.text, "ERROR EXIT");
        EXPECT_EQ(stop.code, 1);
        // Leaves before the failure below, which is reached when sys_stop returns normally.
        return;
    }
    ADD_FAILURE() << "no ProgramStop";
}

}  // namespace
}  // namespace zlv::plat
