// PROJ's command-line tools (`proj`, `invproj` from proj-bin) for tests
// that check positions from outside: the tool runs through fork/exec with
// a fixed argument vector, the points go in through a temporary file on
// standard input, one "a b" pair per line.
#pragma once

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

namespace zlv::test {

namespace proj_fs = std::filesystem;

inline bool on_path(const std::string& tool) {
    const char* path = std::getenv("PATH");
    std::stringstream dirs(path ? path : "/usr/bin:/bin");
    std::string dir;
    while (std::getline(dirs, dir, ':')) {
        std::error_code ec;
        if (!dir.empty() && proj_fs::exists(proj_fs::path(dir) / tool, ec)) return true;
    }
    return false;
}

struct XY {
    double a = 0, b = 0;
    bool ok = false;  // false: the tool answered "*"
};

// Runs TOOL with ARGS, the points "a b" one per line on standard input,
// and returns its answers line by line.
inline std::vector<XY> run_tool(const std::string& tool, const std::vector<std::string>& args,
                         const std::vector<XY>& in) {
    char tmpl[] = "/tmp/zlv-proj-XXXXXX";
    const int fd = ::mkstemp(tmpl);
    if (fd < 0) return {};
    {
        std::ostringstream text;
        text.precision(12);
        for (const auto& p : in) text << p.a << ' ' << p.b << '\n';
        const std::string s = text.str();
        if (::write(fd, s.data(), s.size()) != static_cast<ssize_t>(s.size())) return {};
        ::lseek(fd, 0, SEEK_SET);
    }
    int out[2];
    if (::pipe(out) != 0) return {};
    std::vector<std::string> argv_s{tool, "-f", "%.9f"};
    argv_s.insert(argv_s.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (auto& a : argv_s) argv.push_back(a.data());
    argv.push_back(nullptr);
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::dup2(fd, 0);
        ::dup2(out[1], 1);
        ::close(out[0]);
        ::execvp(argv[0], argv.data());
        ::_exit(127);
    }
    ::close(out[1]);
    ::close(fd);
    ::unlink(tmpl);
    std::string text;
    char buf[4096];
    ssize_t n = 0;
    while ((n = ::read(out[0], buf, sizeof buf)) > 0) text.append(buf, static_cast<std::size_t>(n));
    ::close(out[0]);
    int status = 0;
    ::waitpid(pid, &status, 0);
    std::vector<XY> res;
    std::istringstream lines(text);
    std::string line;
    while (std::getline(lines, line)) {
        XY r;
        std::istringstream f(line);
        std::string sa, sb;
        f >> sa >> sb;
        r.ok = sa != "*" && sb != "*";
        if (r.ok) {
            r.a = std::stod(sa);
            r.b = std::stod(sb);
        }
        res.push_back(r);
    }
    return res;
}

}  // namespace zlv::test
