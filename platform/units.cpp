// The record file service: a registry of numbered logical units, each an
// open POSIX file descriptor with its access, form and position.
//
// Positions: sequential units keep their own byte position (pos) and read
// and write with pread/pwrite at it, so a read, a rewind or a backspace
// followed by a write replaces the rest of the file (the file is truncated
// behind the written line or record). Direct records sit at byte offset
// recl * (rec - 1) without any framing. Binary units have no position:
// every access names its offset.
//
// End of file on a sequential unit: the read that finds no more data
// returns kEof and leaves the unit "after the end". A backspace then puts
// it back before the end (the next read gives kEof again; the next write
// appends), a second backspace moves before the last line, as Fortran
// run-times treat the end-of-file record.
//
// Scratch units are created in the temporary folder (TMPDIR) and unlinked
// at once, so nothing is left behind even when the process dies; they have
// no path (unit_path gives an empty path).
//
// Units are used from the program thread; one mutex still guards the
// registry so that another thread's log line cannot tear it.
#include "platform/units.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <map>
#include <mutex>
#include <system_error>

#include "platform/paths.h"

namespace zlv::io {

namespace fs = std::filesystem;

namespace {

// Longest text line read_line accepts; a longer one is a read error rather
// than an unbounded allocation.
constexpr std::size_t kMaxLineLength = std::size_t{1} << 20;
// Bytes fetched at a time for line reading and backward line search.
constexpr std::size_t kChunk = 64 * 1024;
constexpr std::size_t kBackChunk = 4096;

// Owns one file descriptor.
class Fd {
public:
    Fd() = default;
    explicit Fd(int fd) : fd_(fd) {}
    Fd(Fd&& o) noexcept : fd_(o.fd_) { o.fd_ = -1; }
    Fd& operator=(Fd&& o) noexcept {
        if (this != &o) {
            reset();
            fd_ = o.fd_;
            o.fd_ = -1;
        }
        return *this;
    }
    Fd(const Fd&) = delete;
    Fd& operator=(const Fd&) = delete;
    ~Fd() { reset(); }
    int get() const { return fd_; }
    bool valid() const { return fd_ >= 0; }
    // Closes; false when the close reported an error.
    bool reset() {
        bool ok = true;
        if (fd_ >= 0) ok = ::close(fd_) == 0;
        fd_ = -1;
        return ok;
    }

private:
    int fd_ = -1;
};

struct Unit {
    Fd fd;
    fs::path path;            // host path; empty for a scratch unit
    Access access = Access::Sequential;
    Form form = Form::Formatted;
    int32_t recl = 0;
    bool writable = true;
    int64_t pos = 0;          // sequential position in bytes
    int64_t size = 0;         // file size as this unit's own writes left it
    bool after_end = false;   // a sequential read found the end of file
    std::vector<char> cache;  // read-ahead of a sequential formatted unit
    int64_t cache_off = 0;    // file offset of cache[0]
    dev_t dev = 0;            // identity of the file, so that a write through
    ino_t ino = 0;            // one unit drops the read-ahead of the others
};

std::mutex g_mutex;
std::map<int, Unit>& units() {
    static std::map<int, Unit> u;
    return u;
}

Unit* find(int unit) {
    auto it = units().find(unit);
    return it == units().end() ? nullptr : &it->second;
}

int64_t stat_size(const Unit& u) {
    struct stat st {};
    if (::fstat(u.fd.get(), &st) != 0) return -1;
    return static_cast<int64_t>(st.st_size);
}

// Reads up to n bytes at off; returns the count (short only at the end of
// the file) or -1 on an error.
int64_t pread_full(int fd, char* buf, std::size_t n, int64_t off) {
    std::size_t got = 0;
    while (got < n) {
        ssize_t r = ::pread(fd, buf + got, n - got, static_cast<off_t>(off + static_cast<int64_t>(got)));
        if (r < 0) {
            if (errno == EINTR) continue;
            return -1;
        }
        if (r == 0) break;
        got += static_cast<std::size_t>(r);
    }
    return static_cast<int64_t>(got);
}

bool pwrite_full(int fd, const char* buf, std::size_t n, int64_t off) {
    std::size_t done = 0;
    while (done < n) {
        ssize_t r = ::pwrite(fd, buf + done, n - done, static_cast<off_t>(off + static_cast<int64_t>(done)));
        if (r < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        if (r == 0) return false;
        done += static_cast<std::size_t>(r);
    }
    return true;
}

// Called before every write: no unit keeps a read-ahead of the file that
// is about to change (the same file may be open on two units).
void drop_read_ahead(Unit& u) {
    for (auto& [n, other] : units())
        if (other.dev == u.dev && other.ino == u.ino) other.cache.clear();
}

// Writes at the sequential position and cuts the file behind what was
// written: sequential files end at their last written record.
int sequential_write(Unit& u, const char* data, std::size_t n) {
    if (!u.writable) return kErrWrite;
    drop_read_ahead(u);
    if (!pwrite_full(u.fd.get(), data, n, u.pos)) return kErrWrite;
    u.pos += static_cast<int64_t>(n);
    if (u.size > u.pos && ::ftruncate(u.fd.get(), static_cast<off_t>(u.pos)) != 0) return kErrWrite;
    u.size = u.pos;
    u.after_end = false;
    return kOk;
}

bool exists_path(const fs::path& p) {
    std::error_code ec;
    return fs::exists(p, ec);
}

int open_scratch(Unit& u) {
    std::error_code ec;
    fs::path dir = fs::temp_directory_path(ec);
    if (ec) dir = plat::home_dir();
    std::string templ = (dir / "zlvscrXXXXXX").string();
    int fd = ::mkostemp(templ.data(), O_CLOEXEC);
    if (fd < 0) return kErrOpen;
    ::unlink(templ.c_str());
    u.fd = Fd(fd);
    struct stat st {};
    if (::fstat(fd, &st) == 0) {
        u.dev = st.st_dev;
        u.ino = st.st_ino;
    }
    u.path.clear();
    return kOk;
}

int open_named(Unit& u, const OpenSpec& spec) {
    if (spec.file.empty()) return kErrOpen;
    // resolve_existing also finds the folders of a new file in any letter
    // case, leaving the missing name as given.
    const fs::path target = plat::resolve_existing(spec.file);
    const bool exists = exists_path(target);
    int flags = O_CLOEXEC;
    switch (spec.status) {
        case Status::Old:
            if (!exists) return kErrNotFound;
            break;
        case Status::New:
            if (exists) return kErrExists;
            flags |= O_CREAT | O_EXCL;
            break;
        case Status::Unknown:
            if (!exists) flags |= O_CREAT;
            break;
        case Status::Replace:
            flags |= O_CREAT | O_TRUNC;
            break;
        case Status::Scratch:
            return kErrOpen;  // handled by open_scratch
    }
    int fd = -1;
    bool writable = !spec.read_only;
    if (writable) {
        fd = ::open(target.c_str(), flags | O_RDWR, 0666);
        // An existing file without write permission is still read, as the
        // run-times do; writing it then fails.
        if (fd < 0 && (errno == EACCES || errno == EROFS) && exists && !(flags & O_TRUNC)) {
            fd = ::open(target.c_str(), (flags & ~O_CREAT) | O_RDONLY);
            writable = false;
        }
    } else {
        fd = ::open(target.c_str(), (flags & ~O_TRUNC) | O_RDONLY, 0666);
    }
    if (fd < 0) {
        if (errno == EEXIST) return kErrExists;
        if (errno == ENOENT && spec.status == Status::Old) return kErrNotFound;
        return kErrOpen;
    }
    Fd owner(fd);
    struct stat st {};
    if (::fstat(fd, &st) != 0 || S_ISDIR(st.st_mode)) return kErrOpen;
    u.fd = std::move(owner);
    u.dev = st.st_dev;
    u.ino = st.st_ino;
    u.path = target;
    u.writable = writable;
    return kOk;
}

void close_unit(Unit& u, bool delete_file, int& status) {
    if (!u.fd.reset()) status = kErrWrite;
    if (delete_file && !u.path.empty()) {
        std::error_code ec;
        fs::remove(u.path, ec);
    }
}

// Sequential formatted line read through the read-ahead cache.
int read_line_at(Unit& u, std::string& line) {
    line.clear();
    int64_t p = u.pos;
    bool ended = false;  // a line end was found
    for (;;) {
        const int64_t cache_end = u.cache_off + static_cast<int64_t>(u.cache.size());
        if (p < u.cache_off || p >= cache_end) {
            u.cache.resize(kChunk);
            int64_t got = pread_full(u.fd.get(), u.cache.data(), kChunk, p);
            if (got < 0) {
                u.cache.clear();
                return kErrRead;
            }
            u.cache.resize(static_cast<std::size_t>(got));
            u.cache_off = p;
            if (got == 0) break;  // end of the data
        }
        const char* b = u.cache.data() + (p - u.cache_off);
        const char* e = u.cache.data() + u.cache.size();
        const char* lf = std::find(b, e, '\n');
        line.append(b, lf);
        p += lf - b;
        if (lf != e) {
            ++p;
            ended = true;
            break;
        }
        if (line.size() > kMaxLineLength) return kErrRead;
    }
    if (!ended && p == u.pos) {
        u.after_end = true;
        return kEof;
    }
    if (line.size() > kMaxLineLength) return kErrRead;
    if (!line.empty() && line.back() == '\r') line.pop_back();
    u.pos = p;
    u.after_end = false;
    return kOk;
}

// Start of the line that ends just before byte offset end (exclusive).
int line_start_before(const Unit& u, int64_t end, int64_t& start) {
    std::array<char, kBackChunk> buf{};
    int64_t hi = end;  // search bytes [.., hi)
    while (hi > 0) {
        int64_t lo = std::max<int64_t>(0, hi - static_cast<int64_t>(buf.size()));
        int64_t n = hi - lo;
        if (pread_full(u.fd.get(), buf.data(), static_cast<std::size_t>(n), lo) != n) return kErrRead;
        for (int64_t i = n; i-- > 0;) {
            if (buf[static_cast<std::size_t>(i)] == '\n') {
                start = lo + i + 1;
                return kOk;
            }
        }
        hi = lo;
    }
    start = 0;
    return kOk;
}

uint32_t get_le32(const char* p) {
    return static_cast<uint32_t>(static_cast<unsigned char>(p[0])) |
           static_cast<uint32_t>(static_cast<unsigned char>(p[1])) << 8 |
           static_cast<uint32_t>(static_cast<unsigned char>(p[2])) << 16 |
           static_cast<uint32_t>(static_cast<unsigned char>(p[3])) << 24;
}

void put_le32(char* p, uint32_t v) {
    for (int i = 0; i < 4; ++i) p[i] = static_cast<char>((v >> (8 * i)) & 0xFF);
}

bool is_sequential(const Unit& u, Form form) {
    return u.access == Access::Sequential && u.form == form;
}

}  // namespace

// ---- opening and closing ---------------------------------------------------

int open(int unit, const OpenSpec& spec) {
    std::lock_guard lock(g_mutex);
    if (Unit* old = find(unit)) {
        int ignored = kOk;
        close_unit(*old, false, ignored);
        units().erase(unit);
    }
    if (spec.access == Access::Direct && spec.recl <= 0) return kErrOpen;
    Unit u;
    u.access = spec.access;
    u.form = spec.form;
    u.recl = spec.recl;
    int st = spec.status == Status::Scratch ? open_scratch(u) : open_named(u, spec);
    if (st != kOk) return st;
    u.size = std::max<int64_t>(0, stat_size(u));
    if (spec.append && u.access == Access::Sequential) u.pos = u.size;
    units().emplace(unit, std::move(u));
    return kOk;
}

int open_text(int unit, std::string_view file, Status status) {
    OpenSpec spec;
    spec.file = std::string(file);
    spec.status = status;
    return open(unit, spec);
}

bool is_open(int unit) {
    std::lock_guard lock(g_mutex);
    return find(unit) != nullptr;
}

fs::path unit_path(int unit) {
    std::lock_guard lock(g_mutex);
    const Unit* u = find(unit);
    return u ? u->path : fs::path();
}

int close(int unit, bool delete_file) {
    std::lock_guard lock(g_mutex);
    Unit* u = find(unit);
    if (!u) return kOk;  // closing an unconnected unit has no effect
    int st = kOk;
    close_unit(*u, delete_file, st);
    units().erase(unit);
    return st;
}

void close_all() {
    std::lock_guard lock(g_mutex);
    for (auto& [n, u] : units()) {
        int ignored = kOk;
        close_unit(u, false, ignored);
    }
    units().clear();
}

int rewind(int unit) {
    std::lock_guard lock(g_mutex);
    Unit* u = find(unit);
    if (!u) return kErrNotOpen;
    if (u->access != Access::Sequential) return kErrBadAccess;
    u->pos = 0;
    u->after_end = false;
    return kOk;
}

int backspace(int unit) {
    std::lock_guard lock(g_mutex);
    Unit* u = find(unit);
    if (!u) return kErrNotOpen;
    if (u->access != Access::Sequential) return kErrBadAccess;
    if (u->after_end) {  // back before the end of file
        u->after_end = false;
        return kOk;
    }
    if (u->pos == 0) return kOk;
    if (u->form == Form::Unformatted) {
        if (u->pos < 8) return kErrRead;
        std::array<char, 4> tail{};
        if (pread_full(u->fd.get(), tail.data(), 4, u->pos - 4) != 4) return kErrRead;
        int64_t len = get_le32(tail.data());
        if (len > u->pos - 8) return kErrRead;
        u->pos -= len + 8;
        return kOk;
    }
    // The previous line ends with the LF just before pos, or (last line
    // without one) at pos itself.
    std::array<char, 1> last{};
    if (pread_full(u->fd.get(), last.data(), 1, u->pos - 1) != 1) return kErrRead;
    int64_t end = last[0] == '\n' ? u->pos - 1 : u->pos;
    int64_t start = 0;
    if (int st = line_start_before(*u, end, start); st != kOk) return st;
    u->pos = start;
    return kOk;
}

bool file_exists(std::string_view dos_path) {
    std::error_code ec;
    const fs::file_status st = fs::status(plat::resolve_existing(dos_path), ec);
    return fs::exists(st) && !fs::is_directory(st);
}

// ---- sequential formatted --------------------------------------------------

int read_line(int unit, std::string& line) {
    std::lock_guard lock(g_mutex);
    Unit* u = find(unit);
    if (!u) return kErrNotOpen;
    if (!is_sequential(*u, Form::Formatted)) return kErrBadAccess;
    return read_line_at(*u, line);
}

int write_line(int unit, std::string_view line) {
    std::lock_guard lock(g_mutex);
    Unit* u = find(unit);
    if (!u) return kErrNotOpen;
    if (!is_sequential(*u, Form::Formatted)) return kErrBadAccess;
    std::string buf;
    buf.reserve(line.size() + 1);
    buf.append(line);
    buf.push_back('\n');
    return sequential_write(*u, buf.data(), buf.size());
}

int skip_lines(int unit, int count) {
    std::lock_guard lock(g_mutex);
    Unit* u = find(unit);
    if (!u) return kErrNotOpen;
    if (!is_sequential(*u, Form::Formatted)) return kErrBadAccess;
    std::string line;
    for (int i = 0; i < count; ++i) {
        if (int st = read_line_at(*u, line); st != kOk) return st;
    }
    return kOk;
}

int flush(int unit) {
    std::lock_guard lock(g_mutex);
    // Writes go straight to the system; there is nothing to flush.
    return find(unit) ? kOk : kErrNotOpen;
}

// ---- direct access ---------------------------------------------------------

int read_record(int unit, int32_t rec, std::span<char> buf) {
    std::lock_guard lock(g_mutex);
    Unit* u = find(unit);
    if (!u) return kErrNotOpen;
    if (u->access != Access::Direct) return kErrBadAccess;
    if (rec < 1) return kErrNoRecord;
    if (buf.size() > static_cast<std::size_t>(u->recl)) return kErrRecordLength;
    const int64_t off = static_cast<int64_t>(u->recl) * (rec - 1);
    const int64_t size = stat_size(*u);
    if (size < 0) return kErrRead;
    if (off >= size) return kErrNoRecord;
    int64_t got = pread_full(u->fd.get(), buf.data(), buf.size(), off);
    if (got < 0) return kErrRead;
    // The missing tail of a partial last record reads as fill.
    std::fill(buf.begin() + got, buf.end(), u->form == Form::Formatted ? ' ' : '\0');
    return kOk;
}

int write_record(int unit, int32_t rec, std::span<const char> data) {
    std::lock_guard lock(g_mutex);
    Unit* u = find(unit);
    if (!u) return kErrNotOpen;
    if (u->access != Access::Direct) return kErrBadAccess;
    if (!u->writable) return kErrWrite;
    if (rec < 1) return kErrNoRecord;
    if (data.size() > static_cast<std::size_t>(u->recl)) return kErrRecordLength;
    std::vector<char> record(static_cast<std::size_t>(u->recl), u->form == Form::Formatted ? ' ' : '\0');
    std::copy(data.begin(), data.end(), record.begin());
    const int64_t off = static_cast<int64_t>(u->recl) * (rec - 1);
    drop_read_ahead(*u);
    // Writing past the end extends the file; the system fills a gap with zeros.
    if (!pwrite_full(u->fd.get(), record.data(), record.size(), off)) return kErrWrite;
    u->size = std::max(u->size, off + static_cast<int64_t>(record.size()));
    return kOk;
}

int32_t record_count(int unit) {
    std::lock_guard lock(g_mutex);
    const Unit* u = find(unit);
    if (!u || u->access != Access::Direct) return 0;
    const int64_t size = stat_size(*u);
    if (size <= 0) return 0;
    return static_cast<int32_t>(std::min<int64_t>(size / u->recl, INT32_MAX));
}

// ---- unformatted sequential ------------------------------------------------

int read_unformatted(int unit, std::vector<char>& data) {
    std::lock_guard lock(g_mutex);
    Unit* u = find(unit);
    if (!u) return kErrNotOpen;
    if (!is_sequential(*u, Form::Unformatted)) return kErrBadAccess;
    std::array<char, 4> head{};
    const int64_t got = pread_full(u->fd.get(), head.data(), 4, u->pos);
    if (got < 0) return kErrRead;
    if (got == 0) {
        u->after_end = true;
        return kEof;
    }
    if (got < 4) return kErrRead;
    const int64_t len = get_le32(head.data());
    const int64_t size = stat_size(*u);
    // The frame must lie wholly inside the file before anything is allocated.
    if (size < 0 || u->pos + 8 + len > size) return kErrRead;
    data.resize(static_cast<std::size_t>(len));
    if (pread_full(u->fd.get(), data.data(), data.size(), u->pos + 4) != len) return kErrRead;
    std::array<char, 4> tail{};
    if (pread_full(u->fd.get(), tail.data(), 4, u->pos + 4 + len) != 4) return kErrRead;
    if (get_le32(tail.data()) != static_cast<uint32_t>(len)) return kErrRead;
    u->pos += len + 8;
    u->after_end = false;
    return kOk;
}

int write_unformatted(int unit, std::span<const char> data) {
    std::lock_guard lock(g_mutex);
    Unit* u = find(unit);
    if (!u) return kErrNotOpen;
    if (!is_sequential(*u, Form::Unformatted)) return kErrBadAccess;
    if (data.size() > static_cast<std::size_t>(INT32_MAX)) return kErrRecordLength;
    std::vector<char> frame(data.size() + 8);
    const auto len = static_cast<uint32_t>(data.size());
    put_le32(frame.data(), len);
    std::copy(data.begin(), data.end(), frame.begin() + 4);
    put_le32(frame.data() + 4 + data.size(), len);
    return sequential_write(*u, frame.data(), frame.size());
}

// ---- binary ----------------------------------------------------------------

int read_bytes(int unit, int64_t offset, std::span<char> buf, std::size_t& got) {
    std::lock_guard lock(g_mutex);
    got = 0;
    Unit* u = find(unit);
    if (!u) return kErrNotOpen;
    if (offset < 0) return kErrRead;
    const int64_t n = pread_full(u->fd.get(), buf.data(), buf.size(), offset);
    if (n < 0) return kErrRead;
    got = static_cast<std::size_t>(n);
    return got < buf.size() ? kEof : kOk;
}

int write_bytes(int unit, int64_t offset, std::span<const char> data) {
    std::lock_guard lock(g_mutex);
    Unit* u = find(unit);
    if (!u) return kErrNotOpen;
    if (!u->writable || offset < 0) return kErrWrite;
    drop_read_ahead(*u);
    if (!pwrite_full(u->fd.get(), data.data(), data.size(), offset)) return kErrWrite;
    u->size = std::max(u->size, offset + static_cast<int64_t>(data.size()));
    return kOk;
}

int64_t file_size(int unit) {
    std::lock_guard lock(g_mutex);
    const Unit* u = find(unit);
    return u ? stat_size(*u) : -1;
}

}  // namespace zlv::io
