// Animations on the converted runs: frames built per forecast hour or per
// LOOP block, played under keys that arrive while the program runs, and
// deleted at the end however the animation ends.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "tests/e2e/converted_samples.h"
#include "tests/e2e/run_program.h"

namespace zlv::e2e {
namespace {

namespace fs = std::filesystem;

std::vector<std::string> frames_in(const Home& home) {
    std::vector<std::string> out;
    std::error_code ec;
    for (const auto& e : fs::directory_iterator(home / "ANIMATE", ec))
        if (e.path().extension() == ".BMP") out.push_back(e.path().filename().string());
    std::sort(out.begin(), out.end());
    return out;
}

int count_lines(const std::vector<std::string>& lines, const std::string& prefix) {
    int n = 0;
    for (const auto& l : lines) n += l.rfind(prefix, 0) == 0 ? 1 : 0;
    return n;
}

// The program with its keyboard on a pipe that the test writes while the
// program runs.
class LiveRun {
public:
    LiveRun(const Home& home, const std::vector<std::string>& args) : home_(home) {
        int fds[2];
        if (pipe(fds) != 0) throw std::runtime_error("pipe");
        pid_ = fork();
        if (pid_ == 0) {
            if (chdir(home.dir().c_str()) != 0) _exit(126);
            int err = open(".stderr", O_WRONLY | O_CREAT | O_TRUNC, 0644);
            int out = open("/dev/null", O_WRONLY);
            dup2(fds[0], 0);
            dup2(out, 1);
            dup2(err, 2);
            close(fds[1]);
            exec_program(args);
        }
        close(fds[0]);
        keys_ = fds[1];
    }
    ~LiveRun() {
        if (keys_ >= 0) close(keys_);
        if (pid_ > 0 && !done_) {
            kill(pid_, SIGKILL);
            waitpid(pid_, nullptr, 0);
        }
    }
    void type(const std::string& k) {
        ASSERT_EQ(write(keys_, k.data(), k.size()), ssize_t(k.size()));
    }
    void end_keys() {
        close(keys_);
        keys_ = -1;
    }
    // Waits until the run log holds a line starting with PREFIX.
    bool wait_log(const std::string& prefix, int seconds = 60) {
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
        while (std::chrono::steady_clock::now() < end) {
            if (find_prefix(home_.lines("M.OUT"), prefix) >= 0) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        return false;
    }
    // The exit status, -2 when the run did not end in time.
    int wait_exit(int seconds = 60) {
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
        int status = 0;
        while (std::chrono::steady_clock::now() < end) {
            if (waitpid(pid_, &status, WNOHANG) == pid_) {
                done_ = true;
                return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        return -2;
    }

private:
    const Home& home_;
    pid_t pid_ = -1;
    int keys_ = -1;
    bool done_ = false;
};

const char* const kThreeBlocks =
    "ANFA\nLOOP\nHGHT 500 F24\nENDL\nLOOP\nTEMP 850 F24\nENDL\nLOOP\nRELH 700 F24\nENDL\n";

TEST(AnimationRealE2E, FreeFramesPlayUnderKeysAndAreDeletedAtTheStop) {
    REQUIRE_CONVERTER();
    Home home;
    ASSERT_TRUE(convert(home, by_name("ETA.GRD")));
    home.write("MACROS/AF.CMD", kThreeBlocks);
    LiveRun run(home, {"ETA.GRD", "AF"});
    ASSERT_TRUE(run.wait_log("ANIMATION: EXECUTE THE ANIMATION LOOP")) << home.read("M.OUT");
    // Three frames, one per block, no hour list read.
    const auto log = home.lines("M.OUT");
    EXPECT_EQ(count_lines(log, "ANIMATION: STORE THE IMAGE"), 3);
    EXPECT_EQ(find_prefix(log, "ANIMATION: READING"), -1);
    const auto frames = frames_in(home);
    ASSERT_EQ(frames, (std::vector<std::string>{"  1.BMP", "  2.BMP", "  3.BMP"}));
    // Distinct pictures, each with the help line drawn in.
    const std::string f1 = home.read("ANIMATE/  1.BMP"), f2 = home.read("ANIMATE/  2.BMP");
    EXPECT_GT(f1.size(), 100000u);
    EXPECT_NE(f1, f2);
    // Slower, step forward and back, back to the loop, then stop.
    for (const std::string& k : {std::string("\xe0P", 2), std::string("f"), std::string("f"),
                                std::string("b"), std::string("l")}) {
        run.type(k);
        std::this_thread::sleep_for(std::chrono::milliseconds(150));
    }
    EXPECT_EQ(frames_in(home).size(), 3u) << "the frames stay while they play";
    run.type("S");
    EXPECT_EQ(run.wait_exit(), 0) << home.read(".stderr");
    EXPECT_TRUE(frames_in(home).empty());
}

// The southern Africa run: precipitable water at each of its 25 hours, in
// list order, each frame labelled with its own valid time.
TEST(AnimationRealE2E, OneFramePerForecastHourOfTheRun) {
    REQUIRE_CONVERTER();
    Home home;
    ASSERT_TRUE(convert(home, by_name("SAF.GRD")));
    home.write("MACROS/AP.CMD", "ANIM\nLOOP\nPWAT SFC C005 LTM1\nENDL\n");
    LiveRun run(home, {"SAF.GRD", "AP"});
    ASSERT_TRUE(run.wait_log("ANIMATION: EXECUTE THE ANIMATION LOOP")) << home.read("M.OUT");
    const auto log = home.lines("M.OUT");
    EXPECT_EQ(count_lines(log, "ANIMATION: STORE THE IMAGE"), 25);
    int at = 0;
    for (int h = 0; h <= 72; h += 3) {
        at = find_prefix(log, "ANIMATION: IFHXXX = " + std::string(h < 10 ? "   " : "  ") +
                                  std::to_string(h), at);
        ASSERT_GE(at, 0) << h;
    }
    EXPECT_EQ(frames_in(home).size(), 25u);
    // The help line (text row 1) is the same in every frame; the valid
    // time on row 2 is each frame's own.
    const std::string first = home.read("ANIMATE/  1.BMP"), last = home.read("ANIMATE/ 25.BMP");
    ASSERT_EQ(first.size(), 54u + 1024u * 768u * 3u);
    auto text_row = [](const std::string& bmp, int row) {
        const std::size_t bytes = 1024 * 3;
        std::string out;
        for (int y = 14 * (row - 1); y < 14 * row; ++y)
            out += bmp.substr(54 + std::size_t(767 - y) * bytes, bytes);
        return out;
    };
    EXPECT_EQ(text_row(first, 1), text_row(last, 1));
    EXPECT_NE(text_row(first, 2), text_row(last, 2));
    run.type("s");
    EXPECT_EQ(run.wait_exit(), 0) << home.read(".stderr");
    EXPECT_TRUE(frames_in(home).empty());
}

TEST(AnimationRealE2E, HourFramesSkipAMissingHourAndPlayOnceWithoutAKeyboard) {
    REQUIRE_CONVERTER();
    Home home;
    ASSERT_TRUE(convert(home, by_name("GFS.GRD")));
    home.write("MACROS/AN.CMD", "ANIM\nLOOP\nHGHT 500\nENDL\n");
    // The run's hours are 0 and 72; the 500 hPa height is there at 72 only.
    RunResult r = run_program(home, {"GFS.GRD", "AN"}, "");
    ASSERT_EQ(r.exit_code, 0) << r.stderr_text;
    const auto log = home.lines("M.OUT");
    EXPECT_GE(find_prefix(log, "ANIMATION: CTIMFLD =   0  72"), 0) << home.read("M.OUT");
    EXPECT_GE(find_prefix(log, "ANIMATION: IFHXXX =    0"), 0);
    EXPECT_GE(find_prefix(log, "ANIMATION: IFHXXX =   72"), 0);
    EXPECT_EQ(count_lines(log, "ANIMATION: STORE THE IMAGE"), 1);
    EXPECT_GE(find_prefix(log, "ANIMATION: EXECUTE THE ANIMATION LOOP"), 0);
    EXPECT_TRUE(frames_in(home).empty());
}

// In an automatic run a statement of an animation that failed counts in the
// exit status, as outside one; a field that an hour lacks drops that hour's
// frame by design, and counts only when it is found at no hour of the list.
TEST(AnimationRealE2E, FailedStatementsOfAnAutomaticAnimationCount) {
    REQUIRE_CONVERTER();
    Home home;
    ASSERT_TRUE(convert(home, by_name("GFS.GRD")));
    struct Case {
        const char* what;
        std::string macro;
        int refused;           // 0: exit 0
        const char* log_line;  // a line the run log must hold ("" for none)
    };
    const Case cases[] = {
        {"a field one hour lacks", "ANIM\nLOOP\nHGHT 500\nENDL\n", 0, ""},
        {"a field no hour has", "ANIM\nLOOP\nHGHT 123\nENDL\n", 2,
         " STATEMENT REFUSED: HGHT 123 - ---- HGHT  123   0 NOT FOUND - TRY AGAIN  ---- - AT EVERY HOUR OF THE ANIMATION"},
        {"a word not known", "ANMA\nLOOP\nZZZZ 500\nENDL\n", 2, " STATEMENT REFUSED: ZZZZ 500 - ---- ZZZZ  500"},
        {"a bad name at every frame", "ANIM\nLOOP\nHGHT 500 & SAVS LONGP\nENDL\n", 2,
         " SAVS LONGP - NAME LONGER THAN 4 CHARACTERS, NOTHING SAVED OR SHOWN"},
        {"free frames: no hour to lack", "ANFA\nLOOP\nHGHT 500 F72\nENDL\nLOOP\nZZZZ 500 F72\nENDL\n", 1,
         " STATEMENT REFUSED: ZZZZ 500 F72 - ---- ZZZZ  500  72 NOT FOUND"},
        {"a line cut at every frame", "ANIM\nLOOP\nHGHT 500" + std::string(80, ' ') + "X\nENDL\n", 2,
         " STATEMENT REFUSED: MACRO AC LINE 3 - LINE CUT AT COLUMN 79: 10 CHARACTERS AFTER IT NOT RUN"},
        {"OPEN in an animation", "ANIM\nLOOP\nOPEN\nENDL\n", 1, " STATEMENT REFUSED: OPEN - "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        home.write("MACROS/AC.CMD", c.macro);
        const RunResult r = run_program(home, {"GFS.GRD", "AC"}, "");
        ASSERT_NE(r.exit_code, -2) << "watchdog";
        const auto log = home.lines("M.OUT");
        EXPECT_EQ(count_lines(log, " STATEMENT REFUSED:"), c.refused) << home.read("M.OUT");
        if (c.refused == 0) {
            EXPECT_EQ(r.exit_code, 0) << r.stderr_text;
        } else {
            EXPECT_EQ(r.exit_code, 1);
            EXPECT_NE(r.stderr_text.find("STATEMENTS REFUSED: " + std::to_string(c.refused) + " (SEE M.OUT)"),
                      std::string::npos)
                << r.stderr_text;
        }
        if (*c.log_line != '\0') {
            EXPECT_GE(find_prefix(log, c.log_line), 0) << home.read("M.OUT");
        }
        EXPECT_TRUE(frames_in(home).empty());
    }
}

TEST(AnimationRealE2E, StopWhileBuildingEndsWithoutPlaying) {
    REQUIRE_CONVERTER();
    Home home;
    ASSERT_TRUE(convert(home, by_name("ETA.GRD")));
    home.write("MACROS/AF.CMD", kThreeBlocks);
    RunResult r = run_program(home, {"ETA.GRD", "AF"}, "S");
    ASSERT_EQ(r.exit_code, 0) << r.stderr_text;
    const auto log = home.lines("M.OUT");
    EXPECT_LT(count_lines(log, "ANIMATION: STORE THE IMAGE"), 3) << home.read("M.OUT");
    EXPECT_EQ(find_prefix(log, "ANIMATION: EXECUTE THE ANIMATION LOOP"), -1);
    EXPECT_TRUE(frames_in(home).empty());
}

// A frame that cannot be written (ANIMATE is a file here) stops the
// building with a message; nothing is left behind, and the automatic run
// ends as failed, naming the frame.
TEST(AnimationRealE2E, AFrameThatCannotBeWrittenStopsTheBuilding) {
    REQUIRE_CONVERTER();
    Home home;
    ASSERT_TRUE(convert(home, by_name("ETA.GRD")));
    fs::remove_all(home / "ANIMATE");
    home.write("ANIMATE", "not a folder");
    home.write("MACROS/AF.CMD", std::string(kThreeBlocks));
    RunResult r = run_program(home, {"ETA.GRD", "AF"}, "");
    EXPECT_EQ(r.exit_code, 1);
    EXPECT_NE(r.stderr_text.find("FILES NOT WRITTEN: ANIMATE/  1.BMP"), std::string::npos)
        << r.stderr_text;
    const std::string log = home.read("M.OUT");
    EXPECT_NE(log.find("ANIMATION: FRAME   1 COULD NOT BE WRITTEN"), std::string::npos) << log;
    EXPECT_EQ(log.find("ANIMATION: STORE THE IMAGE\nANIMATION: STORE"), std::string::npos);
    EXPECT_EQ(home.read("ANIMATE"), "not a folder");
}

TEST(AnimationRealE2E, AnimationWordInATypedStatementIsNoField) {
    REQUIRE_CONVERTER();
    Home home;
    ASSERT_TRUE(convert(home, by_name("ETA.GRD")));
    // In a macro's statement after its first word the word is no request.
    home.write("MACROS/W.CMD", "LOOP\nFULG\nDUMP HGHT 500 F24 ANIM\nENDL\n");
    RunResult r = run_program(home, {"ETA.GRD", "W"}, "");
    ASSERT_EQ(r.exit_code, 0) << r.stderr_text;
    EXPECT_NE(home.read("GRIDS.OUT").find("HGHT  500"), std::string::npos);
    EXPECT_EQ(home.read("M.OUT").find("NOT FOUND"), std::string::npos) << home.read("M.OUT");
}

}  // namespace
}  // namespace zlv::e2e
