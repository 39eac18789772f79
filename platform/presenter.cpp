// The run entry: chooses between the SDL window and a headless run, runs
// the program and turns its stop into the process exit code.
//
// Headless, the program runs on the calling thread with keys from the
// terminal or standard input. When standard output is a terminal, the
// console text the program writes on the window is echoed there as plain
// lines, so that a user without a display can follow the run.
#include <fcntl.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <iostream>
#include <string>
#include <unistd.h>

#include "platform/keyboard.h"
#include "platform/system.h"
#include "platform/window_internal.h"

namespace zlv::plat {

namespace {

// Terminal echo of console text (program thread only). Blanks are held
// back until something visible follows them, so blanked rows print nothing.
struct EchoLine {
    bool started = false;   // something visible was printed on this line
    size_t blanks = 0;      // blanks waiting for a visible character
};
EchoLine g_echo;

void echo_end_line() {
    if (g_echo.started) std::fputs("\r\n", stdout);  // the terminal may be in raw mode
    g_echo = EchoLine{};
    std::fflush(stdout);
}

void echo_text(std::string_view text) {
    std::string out;
    for (const char ch : text) {
        const auto c = static_cast<unsigned char>(ch);
        if (c == '\n') {
            std::fputs(out.c_str(), stdout);
            out.clear();
            echo_end_line();
            continue;
        }
        if (c == ' ') { ++g_echo.blanks; continue; }
        if (c < 32 || c == 127) continue;  // control characters show nothing
        out.append(g_echo.blanks, ' ');
        g_echo.blanks = 0;
        g_echo.started = true;
        if (c < 128) {
            out += char(c);
        } else {  // Latin-1 to UTF-8
            out += char(0xC0 | (c >> 6));
            out += char(0x80 | (c & 0x3F));
        }
    }
    std::fputs(out.c_str(), stdout);
    std::fflush(stdout);
}

[[maybe_unused]] bool env_set(const char* name) {
    const char* v = std::getenv(name);
    return v && *v;
}

bool blank(std::string_view s) { return s.find_first_not_of(' ') == std::string_view::npos; }

// Standard descriptors that are closed at start are opened on /dev/null, so
// that no file or pipe of the run takes their numbers (a closed standard
// input then reads as ended input, and nothing meant for standard output
// or standard error lands in a file the run opened).
void open_closed_standard_descriptors() {
    for (int fd = STDIN_FILENO; fd <= STDERR_FILENO; ++fd) {
        if (::fcntl(fd, F_GETFD) != -1 || errno != EBADF) continue;
        const int got = ::open("/dev/null", fd == STDIN_FILENO ? O_RDONLY : O_WRONLY);
        if (got >= 0 && got != fd) {
            ::dup2(got, fd);
            ::close(got);
        }
    }
}

}  // namespace

namespace detail {

int run_program_guarded(const std::function<void()>& program, const std::function<void()>& before_report) {
    int code = 0;
    std::string message;
    try {
        program();
    } catch (const ProgramStop& stop) {
        code = stop.code;
        if (!blank(stop.text)) message = stop.text;
    } catch (const std::exception& e) {
        code = 1;
        message = std::string("ZELVAROX32: ") + e.what();
    } catch (...) {
        code = 1;
        message = "ZELVAROX32: unknown error";
    }
    kbd_restore_terminal();
    if (before_report) before_report();
    if (!message.empty()) std::cerr << message << '\n' << std::flush;
    return code;
}

}  // namespace detail

bool plat_headless() {
#if defined(ZLV_HAVE_SDL)
    if (const char* driver = std::getenv("SDL_VIDEODRIVER"); driver && std::string_view(driver) == "dummy")
        return true;
    if (!env_set("DISPLAY") && !env_set("WAYLAND_DISPLAY")) return true;
    return !detail::sdl_video_available();
#else
    return true;
#endif
}

int plat_run(int argc, char** argv, const std::function<void()>& program) {
    open_closed_standard_descriptors();
    std::vector<std::string> args;
    for (int i = 1; argv && i < argc; ++i) args.emplace_back(argv[i] ? argv[i] : "");
    sys_set_args(std::move(args));

#if defined(ZLV_HAVE_SDL)
    if (!plat_headless()) {
        int code = 0;
        if (detail::sdl_run(program, code)) return code;
    }
#endif

    kbd_use_stdin();
    const bool echo = isatty(STDOUT_FILENO) == 1;
    if (echo) detail::set_text_echo({&echo_text, &echo_end_line});
    return detail::run_program_guarded(program, [echo] {
        if (!echo) return;
        detail::set_text_echo({});
        echo_end_line();
    });
}

}  // namespace zlv::plat
