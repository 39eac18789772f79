// Keyboard: one byte queue fed by the current key source.
//
// Sources: a scripted byte string (tests), standard input (a terminal in
// raw mode with its escape sequences decoded, or a plain byte stream), and
// the window (bytes pushed by the SDL presenter). Standard input is read by
// a reader thread that can be stopped through a pipe, so that switching
// sources and process exit never wait on a blocked read.
//
// Extended keys are 0 or 224 followed by the scan code of the PC keyboard:
//   224: 71 Home, 72 Up, 73 PgUp, 75 Left, 77 Right, 79 End, 80 Down,
//        81 PgDn, 82 Insert, 83 Delete, 133 F11, 134 F12
//   0:   15 Shift+Tab, 59..68 F1..F10, 84..93 Shift+F1..F10,
//        Alt+letter: the letter key's scan code
#include "platform/keyboard.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <deque>
#include <memory>
#include <mutex>
#include <thread>

namespace zlv::plat {

namespace {

constexpr char kEndedText[] = "keyboard input ended";
constexpr char kWindowClosedText[] = "window closed";
constexpr int kEscWaitMs = 50;  // an Esc with nothing after it within this time is the Esc key

// Scan codes of the letter keys A..Z (Alt+letter).
constexpr std::array<uint8_t, 26> kLetterScan = {30, 48, 46, 32, 18, 33, 34, 35, 23,
                                                 36, 37, 38, 50, 49, 24, 25, 16, 19,
                                                 31, 20, 22, 47, 17, 45, 21, 44};

// ---- terminal escape sequences -------------------------------------------

void put_key(std::string& out, uint8_t prefix, uint8_t scan) {
    out += static_cast<char>(prefix);
    out += static_cast<char>(scan);
}

// F1..F10 (index 0..9) without and with Shift.
void put_function_key(std::string& out, int index, int modifier) {
    if (modifier == 1) put_key(out, 0, static_cast<uint8_t>(59 + index));
    else if (modifier == 2) put_key(out, 0, static_cast<uint8_t>(84 + index));
}

// Keys named by a final letter: cursor keys, Home, End, F1..F4.
void put_letter_key(std::string& out, char final, int modifier) {
    if (final >= 'P' && final <= 'S') {
        put_function_key(out, final - 'P', modifier);
        return;
    }
    if (modifier != 1) return;
    switch (final) {
        case 'A': put_key(out, 224, 72); break;
        case 'B': put_key(out, 224, 80); break;
        case 'C': put_key(out, 224, 77); break;
        case 'D': put_key(out, 224, 75); break;
        case 'H': put_key(out, 224, 71); break;
        case 'F': put_key(out, 224, 79); break;
        case 'M': out += '\r'; break;  // keypad Enter
        default: break;
    }
}

// The numbers of a parameter string "n;m"; false when it holds anything else.
bool parse_params(std::string_view params, std::array<int, 2>& nums, int& count) {
    nums = {0, 0};
    count = 0;
    if (params.empty()) return true;
    count = 1;
    for (char c : params) {
        if (c == ';') {
            if (count == 2) return false;
            ++count;
        } else if (c >= '0' && c <= '9') {
            int& v = nums[static_cast<size_t>(count - 1)];
            if (v > 1000) return false;
            v = v * 10 + (c - '0');
        } else {
            return false;
        }
    }
    return true;
}

// ESC [ params final
void decode_csi(std::string_view params, char final, std::string& out) {
    std::array<int, 2> n{};
    int count = 0;
    if (!parse_params(params, n, count)) return;
    const int modifier = count == 2 ? n[1] : 1;
    if (final == 'Z') {
        if (count == 0) put_key(out, 0, 15);
        return;
    }
    if (final != '~') {
        if (count == 0 || n[0] == 1) put_letter_key(out, final, modifier);
        return;
    }
    const int code = n[0];
    if (code >= 11 && code <= 15) {
        put_function_key(out, code - 11, modifier);
        return;
    }
    if (code >= 17 && code <= 21) {
        put_function_key(out, code - 12, modifier);
        return;
    }
    if (modifier != 1) return;
    switch (code) {
        case 1: case 7: put_key(out, 224, 71); break;
        case 4: case 8: put_key(out, 224, 79); break;
        case 2: put_key(out, 224, 82); break;
        case 3: put_key(out, 224, 83); break;
        case 5: put_key(out, 224, 73); break;
        case 6: put_key(out, 224, 81); break;
        case 23: put_key(out, 224, 133); break;
        case 24: put_key(out, 224, 134); break;
        default: break;
    }
}

void put_alt_letter(std::string& out, char c) {
    const char up = (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
    put_key(out, 0, kLetterScan[static_cast<size_t>(up - 'A')]);
}

bool is_letter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

void put_plain(std::string& out, uint8_t c) {
    if (c == '\n' || c == '\r') out += '\r';
    else if (c == 127) out += '\b';
    else if (c == 0 || c >= 0x80) return;  // a raw 0 would read as a key prefix; non-ASCII is no key here
    else out += static_cast<char>(c);
}

// ---- the queue ------------------------------------------------------------

struct Keyboard {
    std::mutex m;
    std::condition_variable cv;
    std::deque<uint8_t> queue;
    KeySource source = KeySource::None;
    bool ended = true;
    std::string why = kEndedText;
    uint64_t generation = 0;  // bumped at every source change; a stale reader's bytes are dropped
    std::atomic<int> direct_keys{0};
};

Keyboard& kb() {
    static Keyboard k;
    return k;
}

// Replaces the source; the queue starts empty.
uint64_t set_source(KeySource source, bool ended, std::string why) {
    auto& k = kb();
    std::lock_guard lock(k.m);
    k.queue.clear();
    k.source = source;
    k.ended = ended;
    k.why = std::move(why);
    k.cv.notify_all();
    return ++k.generation;
}

void push_bytes(uint64_t generation, std::string_view bytes) {
    if (bytes.empty()) return;
    auto& k = kb();
    std::lock_guard lock(k.m);
    if (k.generation != generation) return;
    for (char c : bytes) k.queue.push_back(static_cast<uint8_t>(c));
    k.cv.notify_all();
}

void mark_ended(uint64_t generation, std::string_view why) {
    auto& k = kb();
    std::lock_guard lock(k.m);
    if (k.generation != generation) return;
    k.ended = true;
    k.why = std::string(why);
    k.cv.notify_all();
}

// A byte stream: LF and CR LF give Enter (13); `after_cr` carries over.
std::string stream_bytes(std::string_view bytes, bool& after_cr) {
    std::string out;
    out.reserve(bytes.size());
    for (char c : bytes) {
        if (c == '\n') {
            if (!after_cr) out += '\r';
        } else {
            out += c;
        }
        after_cr = c == '\r';
    }
    return out;
}

// ---- terminal mode --------------------------------------------------------
// Plain globals: the signal handlers read them.
termios g_saved_mode{};
termios g_raw_mode{};
volatile sig_atomic_t g_raw_on = 0;

void restore_mode_now() {
    if (g_raw_on) {
        ::tcsetattr(STDIN_FILENO, TCSANOW, &g_saved_mode);
        g_raw_on = 0;
    }
}

extern "C" void on_fatal_signal(int sig) {
    restore_mode_now();
    ::signal(sig, SIG_DFL);
    ::raise(sig);
}

extern "C" void on_stop_signal(int sig) {
    const bool was_raw = g_raw_on != 0;
    restore_mode_now();
    ::signal(sig, SIG_DFL);
    ::raise(sig);  // stops here until continued
    if (was_raw && ::tcsetattr(STDIN_FILENO, TCSANOW, &g_raw_mode) == 0) g_raw_on = 1;
    ::signal(sig, on_stop_signal);
}

}  // namespace

void kbd_restore_terminal_on_signal() { restore_mode_now(); }

namespace {

// Installs our handler only where nobody else has one.
void install_if_default(int sig, void (*handler)(int)) {
    struct sigaction old {};
    if (::sigaction(sig, nullptr, &old) != 0 || old.sa_handler != SIG_DFL) return;
    struct sigaction sa {};
    sa.sa_handler = handler;
    sigemptyset(&sa.sa_mask);
    ::sigaction(sig, &sa, nullptr);
}

// Raw input: no line editing, no echo, no flow control; signals (Ctrl+C)
// and output processing stay as they were.
bool enter_raw_mode() {
    if (g_raw_on) return true;
    if (::tcgetattr(STDIN_FILENO, &g_saved_mode) != 0) return false;
    g_raw_mode = g_saved_mode;
    g_raw_mode.c_lflag &= ~static_cast<tcflag_t>(ICANON | ECHO | ECHONL | IEXTEN);
    g_raw_mode.c_iflag &= ~static_cast<tcflag_t>(IXON | ICRNL | INLCR | IGNCR | ISTRIP | BRKINT);
    g_raw_mode.c_cc[VMIN] = 1;
    g_raw_mode.c_cc[VTIME] = 0;
    for (int sig : {SIGINT, SIGTERM, SIGHUP, SIGQUIT}) install_if_default(sig, on_fatal_signal);
    install_if_default(SIGTSTP, on_stop_signal);
    if (::tcsetattr(STDIN_FILENO, TCSANOW, &g_raw_mode) != 0) return false;
    g_raw_on = 1;
    return true;
}

// ---- the standard-input reader --------------------------------------------

class StdinReader {
public:
    StdinReader(bool terminal, uint64_t generation) : terminal_(terminal), generation_(generation) {
        if (::pipe(stop_pipe_.data()) != 0) stop_pipe_ = {-1, -1};
        // Never on a standard descriptor that was closed: on 0 the reader
        // would wait on its own pipe instead of the keyboard.
        for (int& fd : stop_pipe_) fd = above_standard(fd);
        thread_ = std::thread([this] { run(); });
    }
    StdinReader(const StdinReader&) = delete;
    StdinReader& operator=(const StdinReader&) = delete;
    ~StdinReader() {
        if (stop_pipe_[1] >= 0) {
            const char c = 'x';
            [[maybe_unused]] auto n = ::write(stop_pipe_[1], &c, 1);
        }
        if (thread_.joinable()) thread_.join();
        for (int fd : stop_pipe_)
            if (fd >= 0) ::close(fd);
    }

private:
    // FD moved to a number above 2 when it took a standard one.
    static int above_standard(int fd) {
        if (fd < 0 || fd > STDERR_FILENO) return fd;
        const int moved = ::fcntl(fd, F_DUPFD_CLOEXEC, STDERR_FILENO + 1);
        if (moved < 0) return fd;
        ::close(fd);
        return moved;
    }

    void run() {
        std::string pending;  // terminal bytes not decoded yet
        bool after_cr = false;
        std::array<char, 256> buf{};
        for (;;) {
            std::array<pollfd, 2> fds{{{STDIN_FILENO, POLLIN, 0}, {stop_pipe_[0], POLLIN, 0}}};
            const int timeout = (terminal_ && !pending.empty()) ? kEscWaitMs : -1;
            const int r = ::poll(fds.data(), stop_pipe_[0] >= 0 ? 2 : 1, timeout);
            if (r < 0) {
                if (errno == EINTR) continue;
                break;
            }
            if (stop_pipe_[0] >= 0 && fds[1].revents != 0) return;
            if (r == 0) {  // the Esc wait ran out
                flush(pending);
                continue;
            }
            const ssize_t n = ::read(STDIN_FILENO, buf.data(), buf.size());
            if (n < 0 && (errno == EINTR || errno == EAGAIN)) continue;
            if (n <= 0) break;
            std::string_view got(buf.data(), static_cast<size_t>(n));
            if (terminal_) {
                pending.append(got);
                std::string out;
                pending.erase(0, decode_terminal_keys(pending, false, out));
                push_bytes(generation_, out);
            } else {
                push_bytes(generation_, stream_bytes(got, after_cr));
            }
        }
        flush(pending);
        mark_ended(generation_, kEndedText);
    }

    void flush(std::string& pending) {
        std::string out;
        decode_terminal_keys(pending, true, out);
        pending.clear();
        push_bytes(generation_, out);
    }

    bool terminal_;
    uint64_t generation_;
    std::array<int, 2> stop_pipe_{-1, -1};
    std::thread thread_;
};

struct ReaderSlot {
    std::mutex m;
    std::unique_ptr<StdinReader> reader;
};

ReaderSlot& reader_slot() {
    static ReaderSlot s;
    return s;
}

void stop_reader() {
    std::unique_ptr<StdinReader> old;
    {
        auto& slot = reader_slot();
        std::lock_guard lock(slot.m);
        old = std::move(slot.reader);
    }
    old.reset();  // joins the thread, outside the lock
}

extern "C" void at_exit_handler() {
    stop_reader();
    restore_mode_now();
}

void register_exit_handler() {
    static std::once_flag once;
    std::call_once(once, [] {
        kb();
        reader_slot();  // built before the handler is registered, so alive when it runs
        std::atexit(at_exit_handler);
    });
}

}  // namespace

std::size_t decode_terminal_keys(std::string_view in, bool flush, std::string& out) {
    size_t i = 0;
    while (i < in.size()) {
        const auto c = static_cast<uint8_t>(in[i]);
        if (c != 27) {
            put_plain(out, c);
            ++i;
            continue;
        }
        if (i + 1 >= in.size()) {  // Esc alone so far
            if (!flush) break;
            out += '\x1b';
            ++i;
            continue;
        }
        const char d = in[i + 1];
        if (d == '[') {
            size_t j = i + 2;
            if (j < in.size() && in[j] == '[') {  // Linux console F1..F5: ESC [ [ A..E
                if (j + 1 >= in.size()) {
                    if (!flush) break;
                    i = in.size();
                    continue;
                }
                const char f = in[j + 1];
                if (f >= 'A' && f <= 'E') put_function_key(out, f - 'A', 1);
                i = j + 2;
                continue;
            }
            while (j < in.size() && in[j] >= 0x30 && in[j] <= 0x3F) ++j;  // parameters
            while (j < in.size() && in[j] >= 0x20 && in[j] <= 0x2F) ++j;  // intermediates
            if (j >= in.size()) {
                if (!flush) break;
                i = in.size();  // unfinished: dropped
                continue;
            }
            const char final = in[j];
            if (final < 0x40 || final > 0x7E) {  // broken off: drop it, decode what follows
                i = j;
                continue;
            }
            decode_csi(in.substr(i + 2, j - (i + 2)), final, out);
            i = j + 1;
            continue;
        }
        if (d == 'O') {
            size_t j = i + 2;
            while (j < in.size() && ((in[j] >= '0' && in[j] <= '9') || in[j] == ';')) ++j;
            if (j >= in.size()) {
                if (!flush) break;
                if (j == i + 2) put_alt_letter(out, 'O');  // Alt+Shift+O with nothing after it
                i = in.size();
                continue;
            }
            std::array<int, 2> n{};
            int count = 0;
            if (parse_params(in.substr(i + 2, j - (i + 2)), n, count)) {
                const int modifier = count == 0 ? 1 : n[static_cast<size_t>(count - 1)];
                put_letter_key(out, in[j], modifier);
            }
            i = j + 1;
            continue;
        }
        if (d == '\x1b') {  // Esc, then another sequence
            out += '\x1b';
            ++i;
            continue;
        }
        if (is_letter(d)) put_alt_letter(out, d);
        i += 2;  // Alt with anything else has no key code: dropped
    }
    return i;
}

int kbd_get_char() {
    auto& k = kb();
    std::unique_lock lock(k.m);
    k.cv.wait(lock, [&] { return !k.queue.empty() || k.ended; });
    if (k.queue.empty()) throw KeySourceEnded(k.why);
    const int c = k.queue.front();
    k.queue.pop_front();
    return c;
}

std::optional<int> kbd_poll_char() {
    auto& k = kb();
    std::lock_guard lock(k.m);
    if (k.queue.empty()) return std::nullopt;
    const int c = k.queue.front();
    k.queue.pop_front();
    return c;
}

std::optional<int> kbd_wait_char(int timeout_ms) {
    auto& k = kb();
    std::unique_lock lock(k.m);
    k.cv.wait_for(lock, std::chrono::milliseconds(std::max(timeout_ms, 0)),
                  [&] { return !k.queue.empty() || k.ended; });
    if (k.queue.empty()) {
        if (k.ended) throw KeySourceEnded(k.why);
        return std::nullopt;
    }
    const int c = k.queue.front();
    k.queue.pop_front();
    return c;
}

void kbd_set_direct_keys(int on) { kb().direct_keys = on; }

void kbd_use_script(std::string_view bytes) {
    stop_reader();
    restore_mode_now();
    bool after_cr = false;
    const std::string keys = stream_bytes(bytes, after_cr);
    const uint64_t gen = set_source(KeySource::Script, true, kEndedText);
    push_bytes(gen, keys);
}

void kbd_use_stdin() {
    register_exit_handler();
    stop_reader();
    const bool terminal = ::isatty(STDIN_FILENO) == 1 && enter_raw_mode();
    const uint64_t gen = set_source(terminal ? KeySource::Terminal : KeySource::Stdin, false, kEndedText);
    auto& slot = reader_slot();
    std::lock_guard lock(slot.m);
    slot.reader = std::make_unique<StdinReader>(terminal, gen);
}

void kbd_use_window() {
    stop_reader();
    restore_mode_now();
    set_source(KeySource::Window, false, kWindowClosedText);
}

void kbd_push(uint8_t byte) {
    auto& k = kb();
    std::lock_guard lock(k.m);
    if (k.source != KeySource::Window || k.ended) return;
    k.queue.push_back(byte);
    k.cv.notify_all();
}

void kbd_end(std::string_view why) {
    auto& k = kb();
    std::lock_guard lock(k.m);
    k.ended = true;
    k.why = why.empty() ? std::string(kWindowClosedText) : std::string(why);
    k.cv.notify_all();
}

KeySource kbd_source() {
    auto& k = kb();
    std::lock_guard lock(k.m);
    return k.source;
}

void kbd_restore_terminal() { restore_mode_now(); }

}  // namespace zlv::plat
