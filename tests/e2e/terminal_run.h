// Runs the real program binary on a pseudo-terminal, so that the console
// text it shows is echoed there and can be read back, and the keys are
// typed into it as a user would.
#pragma once

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <string>
#include <vector>

#include "tests/e2e/run_program.h"

namespace zlv::e2e {

struct PtyRun {
    int exit_code = -1;  // -2: killed by the watchdog
    std::string screen;  // the console text echoed on the terminal
};

// Starts the binary in HOME on a raw 128 x 54 pseudo-terminal with the
// arguments, standard error to ".stderr"; MASTER is the terminal's side
// to read and type on. The child's pid, or -1.
inline pid_t start_on_terminal(const Home& home, const std::vector<std::string>& args, int& master) {
    termios raw{};
    cfmakeraw(&raw);
    winsize size{};
    size.ws_row = 54;
    size.ws_col = 128;
    master = -1;
    const fs::path err_file = home.dir() / ".stderr";
    const pid_t pid = forkpty(&master, nullptr, &raw, &size);
    if (pid == 0) {
        if (chdir(home.dir().c_str()) != 0) _exit(126);
        const int err = open(err_file.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        dup2(err, 2);
        exec_program(args);
    }
    return pid;
}

// Runs the binary in HOME on the pseudo-terminal of start_on_terminal,
// KEYS typed a few at a time.
inline PtyRun run_on_terminal(const Home& home, const std::vector<std::string>& args,
                              const std::string& keys, int timeout_s = 60) {
    constexpr std::size_t kKeysPerWrite = 8;  // a few keys at a time, as typed
    int master = -1;
    const pid_t pid = start_on_terminal(home, args, master);
    PtyRun r;
    if (pid < 0) return r;
    std::size_t sent = 0;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(timeout_s);
    int status = 0;
    bool exited = false;
    // Ends once the program has exited and its last output is read.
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
                const ssize_t n = write(master, keys.data() + sent,
                                        std::min(kKeysPerWrite, keys.size() - sent));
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

}  // namespace zlv::e2e
