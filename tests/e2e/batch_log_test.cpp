// What a batch user sees of a run: the run log written through as the run
// goes (a killed run leaves the log of what it did), refused macros in the
// run log and the exit status, and the temporary files of a killed run
// removed at the next start.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "tests/e2e/run_program.h"

namespace zlv::e2e {
namespace {

bool contains(const std::string& s, const std::string& part) { return s.find(part) != std::string::npos; }

// Starts the program in home with ARGS and a standard input that stays open
// and empty, so the run waits at its first key; returns the process.
pid_t start_waiting(const Home& home, const std::vector<std::string>& args, int& keys_fd) {
    int fds[2];
    if (pipe(fds) != 0) return -1;
    const pid_t pid = fork();
    if (pid == 0) {
        if (chdir(home.dir().c_str()) != 0) _exit(126);
        int out = open("/dev/null", O_WRONLY);
        dup2(fds[0], 0);
        dup2(out, 1);
        dup2(out, 2);
        close(fds[1]);
        exec_program(args);
    }
    close(fds[0]);
    keys_fd = fds[1];
    return pid;
}

// Waits up to SECONDS for TEXT in the file REL of home.
bool appears(const Home& home, const std::string& rel, const std::string& text, int seconds) {
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    while (std::chrono::steady_clock::now() < until) {
        if (contains(home.read(rel), text)) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return false;
}

// A macro without LOOP pauses for a key after its first line; the run is
// killed there: everything it did up to the pause is in M.OUT.
TEST(BatchLogE2E, KilledRunLeavesTheLogOfWhatItDid) {
    Home home;
    ASSERT_TRUE(make_grid_file(home, "GRIDDATA/TEST.GRD"));
    home.write("MACROS/KIL1.CMD", "HGHT 500 F24 C060\nTEMP 850 F24\n");
    int keys = -1;
    const pid_t pid = start_waiting(home, {"TEST.GRD", "KIL1"}, keys);
    ASSERT_GT(pid, 0);
    // The contours of the first line are logged when the run waits.
    const bool seen = appears(home, "M.OUT", "CTOUR PLOT", 60);
    kill(pid, SIGKILL);
    int status = 0;
    waitpid(pid, &status, 0);
    close(keys);
    ASSERT_TRUE(seen) << home.read("M.OUT");
    EXPECT_TRUE(WIFSIGNALED(status));
    const std::string log = home.read("M.OUT");
    EXPECT_TRUE(contains(log, " HGHT  500  F24 C060&")) << log;
    EXPECT_FALSE(contains(log, "TEMP  850")) << log;
    EXPECT_FALSE(contains(log, "GOODBYE")) << log;
}

// The macro of an automatic run that cannot be opened: the reason in the
// run log and a failed exit status.
TEST(BatchLogE2E, MacroThatCannotBeOpenedIsLoggedAndFailsTheRun) {
    Home home;
    ASSERT_TRUE(make_grid_file(home, "GRIDDATA/TEST.GRD"));
    RunResult r = run_program(home, {"TEST.GRD", "NOPE"}, "");
    ASSERT_NE(r.exit_code, -2) << "the run hung";
    EXPECT_EQ(r.exit_code, 1) << r.stderr_text;
    const std::string log = home.read("M.OUT");
    EXPECT_TRUE(contains(log, " CANNOT OPEN MACRO FILE MACROS\\NOPE.CMD: ")) << log;
}

// A name longer than four characters: the first four on the command line,
// the last four at the prompt (the typed words are right-justified).
TEST(BatchLogE2E, LongMacroNamesAreReadAsTheTwoModesReadThem) {
    Home home;
    ASSERT_TRUE(make_grid_file(home, "GRIDDATA/TEST.GRD"));
    home.write("MACROS/H500.CMD", "LOOP\nCNUM 11\nENDL\n");
    home.write("MACROS/500X.CMD", "LOOP\nCNUM 22\nENDL\n");
    RunResult a = run_program(home, {"TEST.GRD", "H500X"}, "");
    EXPECT_EQ(a.exit_code, 0) << a.stderr_text;
    EXPECT_TRUE(contains(home.read("M.OUT"), "CMDFIL = MACROS\\H500.CMD")) << home.read("M.OUT");
    RunResult b = run_program(home, {}, "TEST.GRD\nH500X:\nX\n");
    EXPECT_EQ(b.exit_code, 0) << b.stderr_text;
    EXPECT_TRUE(contains(home.read("M.OUT"), "CMDFIL = MACROS\\500X.CMD")) << home.read("M.OUT");
}

// Temporary files left by a killed run (of a process that has ended, or of
// an older version without a process number) go at the next start; one of
// a process that still runs stays.
TEST(BatchLogE2E, TemporaryFilesOfAKilledRunAreRemovedAtTheNextStart) {
    Home home;
    ASSERT_TRUE(make_grid_file(home, "GRIDDATA/TEST.GRD"));
    home.write("MACROS/T1.CMD", "LOOP\nCNUM 10\nENDL\n");
    const std::string alive = "PRTFIL/.SCRN1.BMP.zlvtmp-" + std::to_string(getpid()) + "-aaaaaa";
    const std::vector<std::string> stale = {"PRTFIL/.SCRN1.BMP.zlvtmp-999999999-bbbbbb",
                                            "MAPFIL/.MAP.IDX.zlvtmp-cccccc", ".CMDS.LST.zlvtmp-999999998-dddddd"};
    for (const auto& f : stale) home.write(f, "half");
    home.write(alive, "half");
    RunResult r = run_program(home, {"TEST.GRD", "T1"}, "");
    EXPECT_EQ(r.exit_code, 0) << r.stderr_text;
    for (const auto& f : stale) EXPECT_FALSE(fs::exists(home / f)) << f;
    EXPECT_TRUE(fs::exists(home / alive));
    EXPECT_TRUE(contains(home.read("M.OUT"), " REMOVED 3 TEMPORARY FILE(S) OF AN INTERRUPTED RUN"))
        << home.read("M.OUT");
    for (const auto& e : fs::recursive_directory_iterator(home.dir())) {
        if (e.path().filename().string().find(".zlvtmp-") != std::string::npos) {
            EXPECT_EQ(e.path(), home / alive);
        }
    }
}

}  // namespace
}  // namespace zlv::e2e
