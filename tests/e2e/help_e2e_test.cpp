// End-to-end runs of the help: the program runs on a pseudo-terminal, so
// that the console text it shows is echoed there and can be read back, and
// the keys are typed into it as a user would.
#include <gtest/gtest.h>

#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <vector>

#include "tests/e2e/run_program.h"

namespace zlv::e2e {
namespace {

struct PtyRun {
    int exit_code = -1;  // -2: killed by the watchdog
    std::string screen;  // the console text echoed on the terminal
};

// Runs the binary in HOME on a raw pseudo-terminal with KEYS typed.
PtyRun run_on_terminal(const Home& home, const std::vector<std::string>& args,
                       const std::string& keys, int timeout_s = 60) {
    termios raw{};
    cfmakeraw(&raw);
    winsize size{};
    size.ws_row = 54;
    size.ws_col = 128;
    int master = -1;
    const fs::path err_file = home.dir() / ".stderr";
    const pid_t pid = forkpty(&master, nullptr, &raw, &size);
    if (pid == 0) {
        if (chdir(home.dir().c_str()) != 0) _exit(126);
        const int err = open(err_file.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        dup2(err, 2);
        exec_program(args);
    }
    PtyRun r;
    if (pid < 0) return r;
    std::size_t sent = 0;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(timeout_s);
    int status = 0;
    bool exited = false;
    for (;;) {
        pollfd p{master, short(POLLIN | (sent < keys.size() ? POLLOUT : 0)), 0};
        if (poll(&p, 1, 50) > 0) {
            if (p.revents & POLLIN) {
                char buf[4096];
                const ssize_t n = read(master, buf, sizeof buf);
                if (n > 0) r.screen.append(buf, std::size_t(n));
                if (n <= 0 && exited) break;
            } else if (p.revents & (POLLHUP | POLLERR)) {
                if (exited) break;
            }
            if ((p.revents & POLLOUT) && sent < keys.size()) {
                // A few keys at a time, as typed.
                const ssize_t n = write(master, keys.data() + sent, std::min<std::size_t>(16, keys.size() - sent));
                if (n > 0) sent += std::size_t(n);
            }
        } else if (exited) {
            break;
        }
        if (!exited && waitpid(pid, &status, WNOHANG) == pid) exited = true;
        if (std::chrono::steady_clock::now() > deadline) {
            kill(pid, SIGKILL);
            waitpid(pid, &status, 0);
            close(master);
            r.exit_code = -2;
            return r;
        }
    }
    close(master);
    r.exit_code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return r;
}

int count_of(const std::string& text, const std::string& part) {
    int n = 0;
    for (std::size_t p = text.find(part); p != std::string::npos; p = text.find(part, p + 1)) ++n;
    return n;
}

TEST(HelpE2E, HelpAtBothPromptsShowsTheMenuTheWordsAndTheSortedList) {
    Home home;  // the shipped settings start in command mode
    ASSERT_TRUE(make_grid_file(home, "GRIDDATA/TEST.GRD"));
    const std::string keys =
        "HELP\r" "x\r"           // the file-name prompt: the help menu, left at once
        "TEST.GRD\r"             // then the file
        "HLPX HGHT\r" "\r"       // the detailed help of HGHT, one page
        "HLPC CINT\r"            // the one-line description of CINT
        "HELP\r"                 // the help menu at the command prompt:
        "3\r" "\r" "x\r"         //   the sorted command list, two pages
        "1\r" "\r" "\r"          //   the general help, both pages
        "x\r"                    //   leave; the field listing follows
        "X\r";
    const PtyRun r = run_on_terminal(home, {}, keys);
    ASSERT_EQ(r.exit_code, 0) << home.read(".stderr") << "\n" << r.screen;
    const std::string& s = r.screen;

    // The menu at both prompts, then the file-name prompt again.
    EXPECT_EQ(count_of(s, "ZELVAROX32  HELP  MENU"), 4);  // file prompt 1, command prompt 3
    EXPECT_EQ(count_of(s, "OPTION?"), 4);
    const std::size_t menu1 = s.find("ZELVAROX32  HELP  MENU");
    EXPECT_NE(s.find("Input FILENAME, HELP or EXIT-->", menu1), std::string::npos);

    // HLPX HGHT and HLPC CINT.
    EXPECT_NE(s.find("HGHT Geopotential height of the level, in metres."), std::string::npos);
    EXPECT_NE(s.find("A parameter code fetches a field of the open grid file"), std::string::npos);
    EXPECT_NE(s.find("PRESS ENTER FOR MORE"), std::string::npos);
    EXPECT_NE(s.find("CINT Ask for the contour interval at the keyboard."), std::string::npos);

    // The sorted list: two pages in order, then the general help.
    const std::size_t page1 = s.find("ALPHABETICAL HELP");
    ASSERT_NE(page1, std::string::npos);
    const std::size_t page2 = s.find("ALPHABETICAL HELP", page1 + 1);
    ASSERT_NE(page2, std::string::npos);
    EXPECT_EQ(s.find("ALPHABETICAL HELP", page2 + 1), std::string::npos);  // X ended it
    const std::size_t absv = s.find("ABSV Absolute value", page1);
    const std::size_t acos = s.find("ACOS Arc cosine", page1);
    ASSERT_NE(absv, std::string::npos);
    EXPECT_LT(absv, acos);
    EXPECT_LT(s.find("#DGT", page1), absv) << s.substr(page1, 600);  // signs sort before letters
    EXPECT_NE(s.find("ZELVAROX32 GENERAL HELP                                         PAGE 2",
                     page2),
              std::string::npos);

    // The help is no stand-in any more.
    for (const std::string& line : home.lines("M.OUT"))
        EXPECT_FALSE(line.find("HELP") != std::string::npos &&
                     line.find("NOT BUILT YET") != std::string::npos)
            << line;
}

}  // namespace
}  // namespace zlv::e2e
