// Runs the real program binary in a temporary copy of the shipped home
// tree and collects what it leaves behind.
#pragma once

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace zlv::e2e {

namespace fs = std::filesystem;

// A fresh copy of data/ in a temporary folder, removed at the end.
class Home {
public:
    Home() {
        char tmpl[] = "/tmp/zlv-e2e-XXXXXX";
        const char* d = mkdtemp(tmpl);
        if (d == nullptr) throw std::runtime_error("mkdtemp failed");
        dir_ = d;
        fs::copy(fs::path(ZLV_SOURCE_DIR) / "data", dir_, fs::copy_options::recursive);
        // The map outline files generated at set-up, when they are there.
        const fs::path maps = fs::path(ZLV_SOURCE_DIR) / "build" / "deps" / "maps";
        std::error_code ec;
        if (fs::is_directory(maps, ec))
            for (const auto& e : fs::directory_iterator(maps, ec))
                if (e.is_regular_file() && e.path().filename().string()[0] != '.')
                    fs::copy_file(e.path(), dir_ / "DATA" / e.path().filename(),
                                  fs::copy_options::overwrite_existing, ec);
    }
    ~Home() {
        std::error_code ec;
        fs::remove_all(dir_, ec);
    }
    Home(const Home&) = delete;
    Home& operator=(const Home&) = delete;

    const fs::path& dir() const { return dir_; }
    fs::path operator/(const std::string& rel) const { return dir_ / rel; }

    std::string read(const std::string& rel) const {
        std::ifstream in(dir_ / rel, std::ios::binary);
        std::stringstream ss;
        ss << in.rdbuf();
        return ss.str();
    }
    std::vector<std::string> lines(const std::string& rel) const {
        std::vector<std::string> out;
        std::istringstream in(read(rel));
        std::string l;
        while (std::getline(in, l)) {
            if (!l.empty() && l.back() == '\r') l.pop_back();
            out.push_back(l);
        }
        return out;
    }
    void write(const std::string& rel, const std::string& text) const {
        fs::create_directories((dir_ / rel).parent_path());
        std::ofstream out(dir_ / rel, std::ios::binary);
        out << text;
    }
    void remove(const std::string& rel) const { fs::remove(dir_ / rel); }

private:
    fs::path dir_;
};

// Runs a tool with the arguments, its output to /dev/null; true on exit 0.
inline bool run_quiet(std::vector<std::string> argv_s) {
    pid_t pid = fork();
    if (pid == 0) {
        int out = open("/dev/null", O_WRONLY);
        dup2(out, 1);
        dup2(out, 2);
        std::vector<char*> argv;
        for (auto& a : argv_s) argv.push_back(a.data());
        argv.push_back(nullptr);
        execv(argv[0], argv.data());
        _exit(127);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// Writes a synthetic grid file with the writer tool (Lambert 93 x 65,
// levels 1000 850 700 500 300, hours 0 12 24 by default).
inline bool make_grid_file(const Home& home, const std::string& rel,
                           const std::vector<std::string>& options = {}) {
    std::vector<std::string> argv_s{std::string(ZLV_TOOLS_DIR) + "/zlvgridwrite", "--out",
                                    (home.dir() / rel).string()};
    argv_s.insert(argv_s.end(), options.begin(), options.end());
    return run_quiet(argv_s);
}

// The synthetic file of the section runs: hours 0 6 12 18 24 and levels
// 1000 850 700 500 300.
inline bool make_section_file(const Home& home, const std::string& rel = "GRIDDATA/TS.GRD") {
    return make_grid_file(home, rel,
                          {"--hours", "0,6,12,18,24", "--levels", "1000,850,700,500,300"});
}

struct RunResult {
    int exit_code = -1;      // process exit status; -2 when killed by the watchdog
    std::string stderr_text;
};

// In a forked child: the program headless with ARGS, on the fast clock
// unless FAST_CLOCK is false.
[[noreturn]] inline void exec_program(const std::vector<std::string>& args,
                                      bool fast_clock = true) {
    unsetenv("DISPLAY");
    unsetenv("WAYLAND_DISPLAY");
    setenv("ZLV_FAST_CLOCK", fast_clock ? "1" : "0", 1);
    setenv("SDL_VIDEODRIVER", "dummy", 1);
    std::vector<std::string> argv_s{ZLV_BINARY};
    argv_s.insert(argv_s.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (auto& a : argv_s) argv.push_back(a.data());
    argv.push_back(nullptr);
    execv(ZLV_BINARY, argv.data());
    _exit(127);
}

// Runs the binary in home with the arguments; stdin holds the key script
// (empty: standard input at end of file at once).
inline RunResult run_program(const Home& home, const std::vector<std::string>& args,
                             const std::string& keys, int timeout_s = 60) {
    fs::path in_file = home.dir() / ".keys";
    fs::path err_file = home.dir() / ".stderr";
    {
        std::ofstream k(in_file, std::ios::binary);
        k << keys;
    }
    pid_t pid = fork();
    if (pid == 0) {
        if (chdir(home.dir().c_str()) != 0) _exit(126);
        int in = open(in_file.c_str(), O_RDONLY);
        int err = open(err_file.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        int out = open("/dev/null", O_WRONLY);
        dup2(in, 0);
        dup2(out, 1);
        dup2(err, 2);
        exec_program(args);
    }
    RunResult r;
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(timeout_s);
    int status = 0;
    for (;;) {
        pid_t w = waitpid(pid, &status, WNOHANG);
        if (w == pid) break;
        if (std::chrono::steady_clock::now() > deadline) {
            kill(pid, SIGKILL);
            waitpid(pid, &status, 0);
            r.exit_code = -2;
            r.stderr_text = home.read(".stderr");
            return r;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    r.exit_code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    r.stderr_text = home.read(".stderr");
    return r;
}

// Writes TEXT as the macro MACROS/<NAME>.CMD and runs it on FILE in
// automatic mode, KEYS on standard input.
inline RunResult run_macro(const Home& home, const std::string& file, const std::string& name,
                           const std::string& text, const std::string& keys = "",
                           int timeout_s = 60) {
    home.write("MACROS/" + name + ".CMD", text);
    return run_program(home, {file, name}, keys, timeout_s);
}

// The index of the first line from FROM on that equals TEXT (or starts with
// PREFIX), -1 when there is none.
inline int find_line(const std::vector<std::string>& lines, const std::string& text, int from = 0) {
    for (int i = std::max(from, 0); i < int(lines.size()); ++i)
        if (lines[std::size_t(i)] == text) return i;
    return -1;
}
inline int find_prefix(const std::vector<std::string>& lines, const std::string& prefix, int from = 0) {
    for (int i = std::max(from, 0); i < int(lines.size()); ++i)
        if (lines[std::size_t(i)].rfind(prefix, 0) == 0) return i;
    return -1;
}

// What an automatic run that refuses some of its statements must show:
// how many it refused (standard error), the lines that begin with REFUSED
// in M.OUT, the statements (their text as written) not refused, and the
// pictures saved (names under PRTFIL, without ".BMP").
struct RefusedRun {
    int count;
    std::vector<std::string> refused, kept, pictures;
};

// Runs MACRO on FILE in automatic mode and checks it against WANT.
inline void expect_refused_run(const Home& home, const std::string& file, const std::string& macro,
                               const RefusedRun& want) {
    const RunResult r = run_macro(home, file, "A", macro);
    ASSERT_NE(r.exit_code, -2) << "watchdog";
    EXPECT_EQ(r.exit_code, 1) << r.stderr_text;
    const std::string count = "STATEMENTS REFUSED: " + std::to_string(want.count) + " (SEE M.OUT)";
    EXPECT_NE(r.stderr_text.find(count), std::string::npos) << r.stderr_text;
    const auto log = home.lines("M.OUT");
    for (const std::string& line : want.refused) EXPECT_GE(find_prefix(log, line), 0) << line;
    for (const std::string& kept : want.kept)
        EXPECT_EQ(find_prefix(log, " STATEMENT REFUSED: " + kept), -1) << kept;
    for (const std::string& name : want.pictures)
        EXPECT_TRUE(fs::exists(home / ("PRTFIL/" + name + ".BMP"))) << name;
}

// The smallest and largest value of the first contouring after the
// statement whose run-log record begins with WORDS.
inline bool contour_range(const std::vector<std::string>& log, const std::string& words, double& mn,
                          double& mx) {
    for (std::size_t i = 1; i < log.size(); ++i) {
        if (log[i - 1] != " WRITE COMMAND SET" || log[i].rfind(" " + words, 0) != 0) continue;
        for (std::size_t j = i + 1; j < log.size(); ++j) {
            const std::size_t p = log[j].find("CTOUR PLOT");
            if (p == std::string::npos) continue;
            const std::size_t q = log[j].find('=', p);
            return std::sscanf(log[j].c_str() + q + 1, "%lf %lf", &mn, &mx) == 2;
        }
    }
    return false;
}

}  // namespace zlv::e2e
