// End-to-end runs under the careless and hostile conditions:
// closed standard descriptors, a missing or damaged message file, an area
// statement followed by another on the same line, a read-only working
// folder, and failing opens in automatic mode. Each run has a watchdog, so
// that a hang fails the test instead of blocking it.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sched.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "tests/e2e/grid_dump_reader.h"
#include "tests/e2e/run_program.h"

namespace zlv::e2e {
namespace {

// How a run is started.
struct Start {
    bool close_stdin = false;      // standard input closed (0<&-)
    bool close_all = false;        // standard input, output and error closed
    bool stdout_terminal = false;  // standard output on a pseudo-terminal (the console echo)
    bool read_only_home = false;   // the working folder cannot be written
    bool fast_clock = true;        // ZLV_FAST_CLOCK=1 (pauses cost no real time)
    int timeout_s = 30;
};

struct Outcome {
    int exit_code = -1;  // -2 when the watchdog killed it
    std::string stderr_text;
    std::string console;  // what the pseudo-terminal received
    double seconds = 0;   // wall time of the run
};

void chmod_tree(const fs::path& dir, bool writable) {
    std::error_code ec;
    const auto dirs = writable ? fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                                     fs::perms::others_read | fs::perms::others_exec
                               : fs::perms::owner_read | fs::perms::owner_exec | fs::perms::group_read |
                                     fs::perms::group_exec | fs::perms::others_read | fs::perms::others_exec;
    const auto files = writable ? fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read |
                                      fs::perms::others_read
                                : fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read;
    if (writable) fs::permissions(dir, dirs, ec);
    for (const auto& e : fs::recursive_directory_iterator(dir, ec))
        fs::permissions(e.path(), e.is_directory() ? dirs : files, ec);
    if (!writable) fs::permissions(dir, dirs, ec);
}

// In the child: makes the working folder unwritable for the program. As
// root (who writes anywhere) the folder is bound read-only in a mount name
// space of its own, or else the program runs as "nobody"; the tree itself
// is already without write permission.
void make_home_unwritable(const fs::path& dir) {
    if (geteuid() != 0) return;
    if (unshare(CLONE_NEWNS) == 0 && mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0 &&
        mount(dir.c_str(), dir.c_str(), nullptr, MS_BIND, nullptr) == 0 &&
        mount(nullptr, dir.c_str(), nullptr, MS_REMOUNT | MS_BIND | MS_RDONLY, nullptr) == 0)
        return;
    if (setgid(65534) != 0 || setuid(65534) != 0) _exit(125);
}

Outcome start_program(const Home& home, const std::vector<std::string>& args, const std::string& keys,
                  const Start& how) {
    char err_tmpl[] = "/tmp/zlv-e2e-err-XXXXXX";
    const int err_fd = mkstemp(err_tmpl);
    const std::string err_path = err_tmpl;
    const fs::path key_file = home.dir() / ".keys";
    {
        std::ofstream k(key_file, std::ios::binary);
        k << keys;
    }
    int master = -1;
    std::string slave_name;
    if (how.stdout_terminal) {
        master = posix_openpt(O_RDWR | O_NOCTTY);
        if (master >= 0 && grantpt(master) == 0 && unlockpt(master) == 0) slave_name = ptsname(master);
        fcntl(master, F_SETFL, fcntl(master, F_GETFL) | O_NONBLOCK);
    }
    if (how.read_only_home) chmod_tree(home.dir(), false);

    const auto t0 = std::chrono::steady_clock::now();
    pid_t pid = fork();
    if (pid == 0) {
        if (chdir(home.dir().c_str()) != 0) _exit(126);
        int in = open(key_file.c_str(), O_RDONLY);
        int out = slave_name.empty() ? open("/dev/null", O_WRONLY) : open(slave_name.c_str(), O_RDWR | O_NOCTTY);
        dup2(in, 0);
        dup2(out, 1);
        dup2(err_fd, 2);
        for (int fd = 3; fd < 64; ++fd) close(fd);
        if (how.close_stdin || how.close_all) close(0);
        if (how.close_all) {
            close(1);
            close(2);
        }
        if (how.read_only_home) make_home_unwritable(home.dir());
        exec_program(args, how.fast_clock);
    }
    close(err_fd);
    Outcome r;
    auto drain = [&] {
        if (master < 0) return;
        char buf[4096];
        for (ssize_t n; (n = read(master, buf, sizeof buf)) > 0;) r.console.append(buf, std::size_t(n));
    };
    const auto deadline = t0 + std::chrono::seconds(how.timeout_s);
    int status = 0;
    for (;;) {
        drain();
        if (waitpid(pid, &status, WNOHANG) == pid) {
            r.exit_code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
            break;
        }
        if (std::chrono::steady_clock::now() > deadline) {
            kill(pid, SIGKILL);
            waitpid(pid, &status, 0);
            r.exit_code = -2;
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    r.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    drain();
    if (master >= 0) close(master);
    if (how.read_only_home) chmod_tree(home.dir(), true);
    std::ifstream e(err_path, std::ios::binary);
    std::stringstream ss;
    ss << e.rdbuf();
    r.stderr_text = ss.str();
    std::remove(err_path.c_str());
    return r;
}

bool contains(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

std::string pad(std::string s, std::size_t n) {
    s.resize(std::max(s.size(), n), ' ');
    return s;
}

// ---- standard input closed ------------------------------------------------

TEST(StartupFaultsE2E, ClosedStandardInputEndsLikeEndedInput) {
    Home home;
    Start how;
    how.close_stdin = true;
    Outcome r = start_program(home, {}, "", how);
    ASSERT_NE(r.exit_code, -2) << "the run hung";
    EXPECT_EQ(r.exit_code, 1);
    EXPECT_TRUE(contains(r.stderr_text, "ZELVAROX32 ERROR EXIT")) << r.stderr_text;
    auto log = home.lines("M.OUT");
    EXPECT_GT(find_line(log, "ZELVAROX32: KEYBOARD INPUT ENDED - keyboard input ended"), 0);
    ASSERT_FALSE(log.empty());
    EXPECT_EQ(log.back(), "ZELVAROX32 ENDING - GOODBYE");
}

TEST(StartupFaultsE2E, AllStandardDescriptorsClosedEndsAndTheRunLogStaysClean) {
    Home home;
    Start how;
    how.close_all = true;
    Outcome r = start_program(home, {}, "", how);
    ASSERT_NE(r.exit_code, -2) << "the run hung";
    EXPECT_EQ(r.exit_code, 1);
    auto log = home.lines("M.OUT");
    ASSERT_GE(log.size(), 3u);
    EXPECT_EQ(log[1], "ZELVAROX32 STARTING - HELLO");
    EXPECT_GT(find_line(log, "ZELVAROX32: KEYBOARD INPUT ENDED - keyboard input ended"), 0);
    EXPECT_EQ(log.back(), "ZELVAROX32 ENDING - GOODBYE");
    // Nothing meant for the standard output or error went into the log.
    EXPECT_EQ(find_prefix(log, "ZELVAROX32 ERROR EXIT"), -1);
}

// ---- missing or damaged message file --------------------------------------

TEST(StartupFaultsE2E, MissingMessageFileIsReportedAndTakesNoKey) {
    Home home;
    home.remove("DATA/MESSAGES.FTN");
    // The file-name prompt of the first pass reads the "X".
    Outcome r = start_program(home, {}, "X\n", Start{});
    ASSERT_NE(r.exit_code, -2) << "the run hung";
    EXPECT_EQ(r.exit_code, 0) << r.stderr_text;
    auto log = home.lines("M.OUT");
    const int x = find_line(log, "X");
    EXPECT_GT(x, 0) << "the typed X did not reach the prompt";
    EXPECT_EQ(find_prefix(log, "ZELVAROX32: KEYBOARD INPUT ENDED"), -1);
    EXPECT_GT(find_prefix(log, " MESSAGE FILE DATA\\MESSAGES.FTN IS MISSING"), 0);
    // Said once, not at every message.
    int said = 0;
    for (const auto& l : log) said += l.rfind(" MESSAGE FILE DATA\\MESSAGES.FTN", 0) == 0;
    EXPECT_EQ(said, 1);
}

TEST(StartupFaultsE2E, DamagedMessageFileIsReportedAndTakesNoKey) {
    Home home;
    std::string text = home.read("DATA/MESSAGES.FTN");
    text.resize(77 * 40 + 13);  // cut inside record 41
    text[5] = '\x01';
    home.write("DATA/MESSAGES.FTN", text);
    Outcome r = start_program(home, {}, "X\n", Start{});
    ASSERT_NE(r.exit_code, -2) << "the run hung";
    EXPECT_EQ(r.exit_code, 0) << r.stderr_text;
    auto log = home.lines("M.OUT");
    EXPECT_GT(find_prefix(log, " MESSAGE FILE DATA\\MESSAGES.FTN IS DAMAGED"), 0);
}

// ---- an area statement and another after "&" ------------------------------

void expect_dump_after_area(const Home& home, const Outcome& r) {
    auto log = home.lines("M.OUT");
    for (const auto& l : log) EXPECT_FALSE(contains(l, "NOT FOUND")) << l;
    auto dumps = parse_dumps(home.lines("GRIDS.OUT"));
    ASSERT_EQ(dumps.size(), 1u) << r.stderr_text;
    EXPECT_EQ(dumps[0].param, "HGHT");
    EXPECT_EQ(dumps[0].lv1, " 500");
    EXPECT_EQ(std::atoi(dumps[0].hr1.c_str()), 24);
}

TEST(StartupFaultsE2E, AreaLineEndsWhereItsStatementEndsInAMacro) {
    Home home;
    ASSERT_TRUE(make_grid_file(home, "GRIDDATA/TEST.GRD"));
    home.write("MACROS/AR6.CMD", "AREA 35 80 20 & DUMP HGHT 500 F24\n");
    Outcome r = start_program(home, {"TEST.GRD", "AR6"}, "", Start{});
    ASSERT_NE(r.exit_code, -2) << "the run hung";
    expect_dump_after_area(home, r);
}

TEST(StartupFaultsE2E, AreaLineEndsWhereItsStatementEndsWhenTyped) {
    Home home;
    ASSERT_TRUE(make_grid_file(home, "GRIDDATA/TEST.GRD"));
    Outcome r = start_program(home, {}, "TEST.GRD\nAREA 35 80 20 & DUMP HGHT 500 F24\nX\n", Start{});
    ASSERT_NE(r.exit_code, -2) << "the run hung";
    EXPECT_EQ(r.exit_code, 0) << r.stderr_text;
    expect_dump_after_area(home, r);
    // The area statement keeps its columns; the statement after "&" is tokenised.
    auto log = home.lines("M.OUT");
    EXPECT_GT(find_line(log, " " + pad("AREA 35 80 20 &DUMP HGHT  500  F24", 79)), 0);
}

// ---- a read-only working folder -------------------------------------------

TEST(StartupFaultsE2E, ReadOnlyWorkingFolderSaysWhy) {
    Home home;
    Start how;
    how.read_only_home = true;
    how.stdout_terminal = true;
    how.fast_clock = false;
    Outcome r = start_program(home, {}, "X\n", how);
    ASSERT_NE(r.exit_code, -2) << "the run hung";
    if (r.exit_code == 125 || r.exit_code == 127)
        GTEST_SKIP() << "no read-only folder can be made here (neither a read-only mount nor another user)";
    EXPECT_EQ(r.exit_code, 1);
    const std::string why = "ZELVAROX32: THE WORKING FOLDER " + home.dir().string() + " CANNOT BE WRITTEN";
    EXPECT_TRUE(contains(r.stderr_text, why)) << r.stderr_text;
    EXPECT_TRUE(contains(r.stderr_text, "ZELVAROX32 ERROR EXIT")) << r.stderr_text;
    EXPECT_TRUE(contains(r.console, "THE WORKING FOLDER " + home.dir().string() + " CANNOT BE WRITTEN"))
        << r.console;
    // Said at once, without the pause of a message nobody can read.
    EXPECT_LT(r.seconds, 2.5);
    EXPECT_FALSE(fs::exists(home / "M.OUT"));
}

TEST(StartupFaultsE2E, RunLogThatCannotBeWrittenSaysWhy) {
    Home home;
    fs::create_directory(home / "M.OUT");  // the folder is writable, the run log is not
    Outcome r = start_program(home, {}, "X\n", Start{});
    ASSERT_NE(r.exit_code, -2) << "the run hung";
    EXPECT_EQ(r.exit_code, 1);
    EXPECT_TRUE(contains(r.stderr_text, "ZELVAROX32: THE RUN LOG M.OUT CANNOT BE WRITTEN IN " +
                                            home.dir().string()))
        << r.stderr_text;
    EXPECT_TRUE(contains(r.stderr_text, "ZELVAROX32 ERROR EXIT")) << r.stderr_text;
}

// ---- failing opens in automatic mode -------------------------------------

TEST(StartupFaultsE2E, FailingOpensInAutomaticModeDoNotPause) {
    Home home;
    ASSERT_TRUE(make_grid_file(home, "GRIDDATA/TEST.GRD"));
    home.write("GRIDDATA/SHORT.GRD", std::string(30, 'x'));  // no header
    home.write("MACROS/T1.CMD", "LOOP\nCNUM 10\nENDL\n");  // a macro without pauses
    Start how;
    how.fast_clock = false;  // real time: every pause counts
    // The run with the good file alone is the measure of the work itself.
    Outcome base = start_program(home, {"TEST.GRD", "T1"}, "", how);
    ASSERT_EQ(base.exit_code, 0) << base.stderr_text;
    Outcome r = start_program(home, {"NONE.GRD", "SHORT.GRD", "TEST.GRD", "T1"}, "", how);
    ASSERT_NE(r.exit_code, -2) << "the run hung";
    EXPECT_EQ(r.exit_code, 1) << r.stderr_text;  // two files were not opened
    auto log = home.lines("M.OUT");
    const int none = find_line(log, "ZELVAROX32 AUTOFILE = NONE.GRD");
    const int bad = find_line(log, "ZELVAROX32 AUTOFILE = SHORT.GRD", none);
    const int good = find_line(log, "ZELVAROX32 AUTOFILE = TEST.GRD", bad);
    EXPECT_GT(none, 0);
    EXPECT_GT(bad, none);
    EXPECT_GT(good, bad);
    EXPECT_GT(find_line(log, "ZELVAROX32 AUTOMACRO = T1", good), good);
    // Each refused file cost 7 s of pauses before (its message, the open's
    // status message and the loop's pause after a failing pass).
    EXPECT_LT(r.seconds - base.seconds, 1.5) << r.seconds << " s against " << base.seconds << " s";
}

}  // namespace
}  // namespace zlv::e2e
