// Files written whole under a temporary name and renamed into place; the
// record of lost writes. The temporary file lives in the target's folder so
// that the rename is one step on one file system: the old file is replaced
// at once or not at all. A process that dies while writing leaves a
// ".NAME.zlvtmp-*" file behind, never a cut result file.
#include "platform/whole_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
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

}  // namespace

int create_beside(const fs::path& target, fs::path& temp) {
    temp.clear();
    std::string templ = (target.parent_path() / ("." + target.filename().string() + ".zlvtmp-XXXXXX")).string();
    const int fd = ::mkostemp(templ.data(), O_CLOEXEC);
    if (fd < 0) return -1;
    // The replacement keeps the old file's permissions; a new one gets the
    // process's usual ones (mkostemp makes it private).
    struct stat st {};
    const mode_t mode = ::stat(target.c_str(), &st) == 0 ? (st.st_mode & 07777) : new_file_mode();
    (void)::fchmod(fd, mode);
    temp = templ;
    return fd;
}

bool put_in_place(const fs::path& temp, const fs::path& target) {
    if (::rename(temp.c_str(), target.c_str()) == 0) return true;
    ::unlink(temp.c_str());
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
    if (!temp_.empty()) ::unlink(temp_.c_str());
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
