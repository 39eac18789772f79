// Run-time services: the stop of a run, command-line arguments, the clock,
// sleeping and the beep.
//
// The fast clock (tests, automatic runs): a virtual time of day that starts
// from the real one at its first use; sleeping moves it on by the time asked
// for and returns at once, and every reading moves it on by one hundredth,
// so that waits which poll the clock end after a bounded number of readings.
#include <fcntl.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <cstdlib>
#include <ctime>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "platform/system.h"

namespace zlv::plat {

namespace {

constexpr int64_t kMsPerDay = 24LL * 3600 * 1000;
constexpr int64_t kMsPerReading = 10;  // fast clock: one hundredth per reading

struct Args {
    std::mutex m;
    std::vector<std::string> list;
};

Args& args() {
    static Args a;
    return a;
}

struct Clock {
    std::mutex m;
    std::optional<bool> forced;  // set by sys_set_fast_clock; else the environment decides
    bool started = false;        // the virtual clock has taken the real time
    int64_t ms_of_day = 0;       // the virtual time of day
};

Clock& clock_state() {
    static Clock c;
    return c;
}

int64_t real_ms_of_day() {
    using namespace std::chrono;
    const auto now = system_clock::now();
    const std::time_t t = system_clock::to_time_t(now);
    std::tm tm{};
    localtime_r(&t, &tm);
    const auto ms = duration_cast<milliseconds>(now.time_since_epoch()).count() % 1000;
    return (static_cast<int64_t>(tm.tm_hour) * 3600 + tm.tm_min * 60 + tm.tm_sec) * 1000 + ms;
}

bool env_fast_clock() {
    const char* v = std::getenv("ZLV_FAST_CLOCK");
    return v != nullptr && std::string_view(v) == "1";
}

bool fast_locked(const Clock& c) { return c.forced ? *c.forced : env_fast_clock(); }

void start_virtual(Clock& c) {
    if (!c.started) {
        c.ms_of_day = real_ms_of_day();
        c.started = true;
    }
}

}  // namespace

void sys_stop(std::string_view text, int code) { throw ProgramStop{std::string(text), code}; }

std::string sys_folder_write_problem(const std::string& folder) {
    int err = EEXIST;
    // A name taken already (a probe left by a killed run) tries the next.
    for (int attempt = 0; attempt < 8 && err == EEXIST; ++attempt) {
        const std::string probe = folder + "/.zlv-write-probe-" + std::to_string(::getpid()) + "-" +
                                  std::to_string(attempt);
        const int fd = ::open(probe.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
        if (fd >= 0) {
            ::close(fd);
            ::unlink(probe.c_str());
            return {};
        }
        err = errno;
    }
    std::string why = std::strerror(err);
    for (char& c : why) c = char(std::toupper(static_cast<unsigned char>(c)));
    return why;
}

void sys_runtime_start() {
    // Nothing to set up: the run-time has no reentrancy modes here. The
    // clock state is built now so that later readings never race on it.
    clock_state();
    args();
}

int sys_arg_count() {
    auto& a = args();
    std::lock_guard lock(a.m);
    return static_cast<int>(a.list.size());
}

std::string sys_get_arg(int index) {
    auto& a = args();
    std::lock_guard lock(a.m);
    if (index < 1 || index > static_cast<int>(a.list.size())) return {};
    return a.list[static_cast<size_t>(index - 1)];
}

void sys_set_args(std::vector<std::string> list) {
    auto& a = args();
    std::lock_guard lock(a.m);
    a.list = std::move(list);
}

void sys_get_time(int16_t& hour, int16_t& minute, int16_t& second, int16_t& hundredths) {
    auto& c = clock_state();
    int64_t ms = 0;
    {
        std::lock_guard lock(c.m);
        if (fast_locked(c)) {
            start_virtual(c);
            ms = c.ms_of_day;
            c.ms_of_day = (c.ms_of_day + kMsPerReading) % kMsPerDay;
        } else {
            ms = real_ms_of_day();
        }
    }
    hour = static_cast<int16_t>(ms / 3600000);
    minute = static_cast<int16_t>(ms / 60000 % 60);
    second = static_cast<int16_t>(ms / 1000 % 60);
    hundredths = static_cast<int16_t>(ms % 1000 / 10);
}

void sys_sleep_ms(int32_t ms) {
    if (ms <= 0) return;
    auto& c = clock_state();
    bool fast = false;
    {
        std::lock_guard lock(c.m);
        if (fast_locked(c)) {
            start_virtual(c);
            c.ms_of_day = (c.ms_of_day + ms) % kMsPerDay;
            fast = true;
        }
    }
    if (fast) {
        std::this_thread::yield();  // other threads still get their turn
        return;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

void sys_set_fast_clock(bool on) {
    auto& c = clock_state();
    std::lock_guard lock(c.m);
    c.forced = on;
}

bool sys_fast_clock() {
    auto& c = clock_state();
    std::lock_guard lock(c.m);
    return fast_locked(c);
}

void sys_beep(int /*frequency_hz*/, int /*duration_ms*/) {
    // A terminal has one tone; without a terminal the beep is silent.
    if (::isatty(STDERR_FILENO) == 1) {
        [[maybe_unused]] auto n = ::write(STDERR_FILENO, "\a", 1);
    }
}

}  // namespace zlv::plat
