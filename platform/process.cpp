// Running another program with an argument vector (fork/exec, no shell).
//
// Input and output go through anonymous in-memory files rather than pipes:
// the input is written in full before the child starts and the output read
// after it ended, so neither side can block on the other however much
// either writes.
#include "platform/process.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <thread>

namespace zlv::plat {

namespace fs = std::filesystem;

namespace {

bool executable_file(const fs::path& p) {
    std::error_code ec;
    return fs::is_regular_file(p, ec) && ::access(p.c_str(), X_OK) == 0;
}

// An anonymous file holding TEXT, positioned at its start; -1 on failure.
int memory_file(const std::string* text) {
    const int fd = ::memfd_create("zlv-run", MFD_CLOEXEC);
    if (fd < 0 || text == nullptr) return fd;
    std::size_t done = 0;
    while (done < text->size()) {
        const ssize_t n = ::write(fd, text->data() + done, text->size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            ::close(fd);
            return -1;
        }
        done += std::size_t(n);
    }
    ::lseek(fd, 0, SEEK_SET);
    return fd;
}

void read_all(int fd, std::string& out) {
    out.clear();
    ::lseek(fd, 0, SEEK_SET);
    char buf[4096];
    for (;;) {
        const ssize_t n = ::read(fd, buf, sizeof buf);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        out.append(buf, std::size_t(n));
    }
}

// Waits for the child; past the deadline (when there is one) it is killed.
int wait_child(pid_t pid, int timeout_s) {
    int wstatus = 0;
    if (timeout_s <= 0) {
        while (::waitpid(pid, &wstatus, 0) < 0)
            if (errno != EINTR) return kNotRun;
    } else {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(timeout_s);
        for (;;) {
            const pid_t w = ::waitpid(pid, &wstatus, WNOHANG);
            if (w == pid) break;
            if (w < 0 && errno != EINTR) return kNotRun;
            if (std::chrono::steady_clock::now() > deadline) {
                ::kill(pid, SIGKILL);
                while (::waitpid(pid, &wstatus, 0) < 0 && errno == EINTR) {}
                break;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
    }
    if (WIFEXITED(wstatus)) return WEXITSTATUS(wstatus);
    if (WIFSIGNALED(wstatus)) return 128 + WTERMSIG(wstatus);
    return kNotRun;
}

}  // namespace

fs::path sys_find_program(std::string_view name) {
    if (name.empty()) return {};
    if (name.find('/') != std::string_view::npos) {
        fs::path p(name);
        return executable_file(p) ? p : fs::path();
    }
    const char* path = std::getenv("PATH");
    std::string_view dirs = path != nullptr ? path : "/usr/local/bin:/usr/bin:/bin";
    while (true) {
        const std::size_t colon = dirs.find(':');
        const std::string_view dir = dirs.substr(0, colon);
        if (!dir.empty()) {
            fs::path p = fs::path(dir) / name;
            if (executable_file(p)) return p;
        }
        if (colon == std::string_view::npos) break;
        dirs.remove_prefix(colon + 1);
    }
    return {};
}

int sys_run_program(std::string_view program, const std::vector<std::string>& args,
                    const RunOptions& options) {
    const fs::path exe = sys_find_program(program);
    if (exe.empty()) return kNotRun;

    // Everything the child needs is built before the fork.
    std::vector<std::string> storage;
    storage.push_back(exe.string());
    storage.insert(storage.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (auto& s : storage) argv.push_back(s.data());
    argv.push_back(nullptr);
    const std::string cwd = options.cwd.string();

    const int in = options.input != nullptr ? memory_file(options.input)
                                            : ::open("/dev/null", O_RDONLY | O_CLOEXEC);
    const int out = options.output != nullptr ? memory_file(nullptr) : -1;
    if (in < 0 || (options.output != nullptr && out < 0)) {
        if (in >= 0) ::close(in);
        if (out >= 0) ::close(out);
        return kNotRun;
    }

    const pid_t pid = ::fork();
    if (pid == 0) {
        ::dup2(in, STDIN_FILENO);
        if (out >= 0) {
            ::dup2(out, STDOUT_FILENO);
            ::dup2(out, STDERR_FILENO);
        }
        // The program's own open files are not the child's business.
        ::close_range(3, ~0U, 0);
        if (!cwd.empty() && ::chdir(cwd.c_str()) != 0) ::_exit(127);
        ::execv(argv[0], argv.data());
        ::_exit(127);
    }
    ::close(in);
    if (pid < 0) {
        if (out >= 0) ::close(out);
        return kNotRun;
    }
    const int status = wait_child(pid, options.timeout_s);
    if (out >= 0) {
        read_all(out, *options.output);
        ::close(out);
    }
    return status;
}

}  // namespace zlv::plat
