// Files written whole under a temporary name and renamed into place; the
// record of lost writes. The temporary file lives in the target's folder so
// that the rename is one step on one file system: the old file is replaced
// at once or not at all. A process that dies while writing leaves a
// ".NAME.zlvtmp-PID-*" file behind, never a cut result file: the terminating
// signals remove the live ones (remove_live_temp_files), and the next start
// removes those of processes that are gone (remove_stale_temp_files).
#include "platform/whole_file.h"

#include "platform/keyboard.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <mutex>
#include <system_error>
#include <utility>
#include <vector>

namespace zlv::plat {

namespace fs = std::filesystem;

namespace {

// Permission bits of a new file of this process (0666 without the umask),
// read once: umask can only be read by setting it.
mode_t new_file_mode() {
    static const mode_t mode = [] {
        const mode_t mask = ::umask(022);
        ::umask(mask);
        return static_cast<mode_t>(0666 & ~mask);
    }();
    return mode;
}

std::mutex g_lost_mutex;
std::vector<fs::path> g_lost;

// The temporary files being written, readable from a signal handler: a
// slot is free (0), being filled or emptied (1) or holds a live path (2).
// A temporary file that finds no free slot is still written; only a
// signal would then leave it for the next start to remove.
struct TempSlot {
    std::atomic<int> state{0};
    std::array<char, 1024> path{};
};
std::array<TempSlot, 64> g_temps;
static_assert(std::atomic<int>::is_always_lock_free);

// A slot holding PATH as live, or nullptr when none is free (or the path
// does not fit).
TempSlot* register_temp(const std::string& p) {
    if (p.size() >= std::tuple_size_v<decltype(TempSlot::path)>) return nullptr;
    for (TempSlot& s : g_temps) {
        int expected = 0;
        if (!s.state.compare_exchange_strong(expected, 1)) continue;
        std::memcpy(s.path.data(), p.c_str(), p.size() + 1);
        s.state.store(2);
        return &s;
    }
    return nullptr;
}

void unregister_temp(const fs::path& temp) {
    for (TempSlot& s : g_temps) {
        if (s.state.load() != 2 || std::strcmp(s.path.data(), temp.c_str()) != 0) continue;
        int expected = 2;
        if (s.state.compare_exchange_strong(expected, 1)) s.state.store(0);
        return;
    }
}

constexpr std::string_view kTempMark = ".zlvtmp-";

// Whether a name is a temporary file of ours whose process is gone: the
// PID after the mark no longer runs (names without a PID come from
// earlier versions and are always stale).
bool stale_temp_name(const std::string& name) {
    if (name.empty() || name[0] != '.') return false;
    const std::size_t at = name.rfind(kTempMark);
    if (at == std::string::npos || at < 2) return false;
    const std::string rest = name.substr(at + kTempMark.size());
    const std::size_t dash = rest.find('-');
    if (dash == std::string::npos || dash == 0) return true;
    long pid = 0;
    for (std::size_t i = 0; i < dash; ++i) {
        if (rest[i] < '0' || rest[i] > '9' || pid > 100000000L) return true;
        pid = pid * 10 + (rest[i] - '0');
    }
    if (pid <= 0 || pid == long(::getpid())) return pid <= 0;
    return ::kill(pid_t(pid), 0) != 0 && errno == ESRCH;
}

}  // namespace

void remove_live_temp_files() {
    for (TempSlot& s : g_temps)
        if (s.state.load() == 2) ::unlink(s.path.data());
}

namespace {

// The terminating signals: the terminal back to its mode, no half-written
// file left, then the signal's own ending.
extern "C" void on_ending_signal(int sig) {
    kbd_restore_terminal_on_signal();
    remove_live_temp_files();
    ::signal(sig, SIG_DFL);
    ::raise(sig);
}

}  // namespace

void install_ending_signal_handlers() {
    for (int sig : {SIGINT, SIGTERM, SIGHUP, SIGQUIT}) {
        struct sigaction old {};
        if (::sigaction(sig, nullptr, &old) != 0 || old.sa_handler != SIG_DFL) continue;
        struct sigaction sa {};
        sa.sa_handler = on_ending_signal;
        sigemptyset(&sa.sa_mask);
        ::sigaction(sig, &sa, nullptr);
    }
}

int remove_stale_temp_files(const fs::path& folder) {
    std::error_code ec;
    int removed = 0;
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        const std::string name = it->path().filename().string();
        if (!stale_temp_name(name) || !it->is_regular_file(ec)) continue;
        if (fs::remove(it->path(), ec)) ++removed;
    }
    return removed;
}

void remove_temp(const fs::path& temp) {
    ::unlink(temp.c_str());
    unregister_temp(temp);
}

int create_beside(const fs::path& target, fs::path& temp) {
    temp.clear();
    std::string templ = (target.parent_path() / ("." + target.filename().string() + std::string(kTempMark) +
                                                  std::to_string(::getpid()) + "-XXXXXX"))
                            .string();
    // The name is made in its slot, which a terminating signal reads: the
    // file is registered from the moment it exists (until then the slot
    // names no file, and unlinking it does nothing).
    TempSlot* slot = register_temp(templ);
    const int fd = ::mkostemp(slot ? slot->path.data() : templ.data(), O_CLOEXEC);
    if (slot) templ = slot->path.data();
    if (fd < 0) {
        if (slot) unregister_temp(templ);
        return -1;
    }
    // The replacement keeps the old file's permissions; a new one gets the
    // process's usual ones (mkostemp makes it private).
    struct stat st {};
    const mode_t mode = ::stat(target.c_str(), &st) == 0 ? (st.st_mode & 07777) : new_file_mode();
    (void)::fchmod(fd, mode);
    temp = templ;
    return fd;
}

bool put_in_place(const fs::path& temp, const fs::path& target) {
    if (::rename(temp.c_str(), target.c_str()) == 0) {
        unregister_temp(temp);
        return true;
    }
    remove_temp(temp);
    return false;
}

WholeFile::WholeFile(fs::path target) : target_(std::move(target)) {
    fd_ = create_beside(target_, temp_);
    if (fd_ < 0) note_lost_write(target_);
}

WholeFile::~WholeFile() { discard(); }

void WholeFile::discard() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
    if (!temp_.empty()) remove_temp(temp_);
    temp_.clear();
}

bool WholeFile::write(std::span<const char> bytes) {
    if (!ok()) return false;
    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t r = ::write(fd_, bytes.data() + done, bytes.size() - done);
        if (r < 0 && errno == EINTR) continue;
        if (r <= 0) {
            failed_ = true;
            note_lost_write(target_);
            return false;
        }
        done += static_cast<std::size_t>(r);
    }
    return true;
}

bool WholeFile::commit() {
    if (!ok()) {
        discard();
        return false;
    }
    // Some file systems report a full disk only at close.
    const bool closed = ::close(fd_) == 0;
    fd_ = -1;
    const bool placed = closed && put_in_place(temp_, target_);
    if (!placed) {
        discard();
        note_lost_write(target_);
        return false;
    }
    temp_.clear();
    return true;
}

bool copy_whole(const fs::path& from, const fs::path& to) {
    std::ifstream in(from, std::ios::binary);
    if (!in) return false;
    WholeFile out(to);
    std::vector<char> block(std::size_t{1} << 16);
    while (out.ok()) {
        in.read(block.data(), std::streamsize(block.size()));
        const auto got = static_cast<std::size_t>(in.gcount());
        if (got > 0) out.write(std::span<const char>(block.data(), got));
        if (!in) break;
    }
    return in.eof() && out.commit();
}

void note_lost_write(const fs::path& file) {
    std::lock_guard lock(g_lost_mutex);
    if (std::find(g_lost.begin(), g_lost.end(), file) == g_lost.end()) g_lost.push_back(file);
}

std::vector<fs::path> take_lost_writes() {
    std::lock_guard lock(g_lost_mutex);
    return std::exchange(g_lost, {});
}

}  // namespace zlv::plat
