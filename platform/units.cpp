// The record file service: a registry of numbered logical units, each an
// open POSIX file descriptor with its access, form and position.
//
// Positions: sequential units keep their own byte position (pos), so a
// read, a rewind or a backspace followed by a write replaces the rest of
// the file (the file is truncated behind the written line or record).
// Direct records sit at byte offset recl * (rec - 1) without any framing.
// Binary units have no position: every access names its offset.
//
// Buffering: each unit has one window of the file (64 KiB) that reads are
// served from and writes go into, so a record costs no system call of its
// own; the window is written out (pwrite) when a write falls outside it,
// when the unit refills it, and at flush, rewind, backspace and close. The
// units open on one file share one record of its size (Share): the size
// including what is still buffered, and the size on disk, so no operation
// asks the system for the size, and a truncation is carried out when the
// buffered bytes go out. Coherence between units on one file: only the
// unit that wrote last (the share's writer) may hold unwritten bytes; a
// write through another unit first writes those out and drops every other
// unit's window, and a unit that refills its window first writes out the
// writer's. A failed write is kept with its unit: every later write, flush,
// rewind, backspace and the close report it (kErrWrite).
//
// Code that reads or writes files by name instead of through a unit (the
// command runner, the bitmap files) calls flush_files before and
// files_changed after, so that it sees what the units wrote and the units
// see what it wrote.
//
// End of file on a sequential unit: the read that finds no more data
// returns kEof and leaves the unit "after the end". A backspace then puts
// it back before the end (the next read gives kEof again; the next write
// appends), a second backspace moves before the last line, as Fortran
// run-times treat the end-of-file record.
//
// Whole files (OpenSpec::whole) are written to a temporary file beside
// their name and renamed over it at the close, only when nothing failed;
// a unit whose write failed is noted as a lost write (whole_file.h).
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
#include <cstring>
#include <initializer_list>
#include <map>
#include <memory>
#include <mutex>
#include <system_error>

#include "platform/paths.h"
#include "platform/whole_file.h"

namespace zlv::io {

namespace fs = std::filesystem;

namespace {

// Longest text line read_line accepts; a longer one is a read error rather
// than an unbounded allocation.
constexpr std::size_t kMaxLineLength = std::size_t{1} << 20;
// Bytes of a unit's window: one read from the file fills it, buffered
// writes go out when it is full. A single access of at least this size
// goes straight to the file.
constexpr std::size_t kBufferBytes = 64 * 1024;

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

struct Unit;

// What the units open on one file know of it together.
struct Share {
    dev_t dev = 0;             // identity of the file
    ino_t ino = 0;
    int64_t size = 0;          // bytes, with every unit's buffered writes
    int64_t disk_size = 0;     // bytes on disk; above size: a truncation is due
    bool known = true;         // false: sizes to be read again (fstat)
    Unit* writer = nullptr;    // the unit that wrote last, until another one
                               // fills a window: the only one that may hold
                               // unwritten bytes, and then the only one with
                               // a window. Null: no unwritten bytes anywhere.
};

struct Unit {
    Fd fd;
    fs::path path;            // host path; empty for a scratch unit
    fs::path temp;            // a whole file: the temporary file written in its place
    Access access = Access::Sequential;
    Form form = Form::Formatted;
    int32_t recl = 0;
    bool writable = true;
    int64_t pos = 0;          // sequential position in bytes
    bool after_end = false;   // a sequential read found the end of file
    bool failed = false;      // a buffered write was lost: kErrWrite from now on
    std::shared_ptr<Share> share;
    // The window: file bytes [off, off + len) as the unit sees them, the
    // part [dirty_lo, dirty_hi) not yet written to the file.
    std::unique_ptr<char[]> mem;  // kBufferBytes, allocated at first use
    int64_t off = 0;
    int64_t len = 0;
    int64_t dirty_lo = 0;
    int64_t dirty_hi = 0;
    std::vector<char> record;  // a direct record being composed

    int64_t end() const { return off + len; }
    bool holds(int64_t at) const { return at >= off && at < off + len; }
    bool dirty() const { return dirty_hi > dirty_lo; }
};

// Buffered bytes still in a unit at the end of the process go out then.
struct Registry {
    std::map<int, Unit> units;
    ~Registry();
};

std::mutex g_mutex;
std::map<int, Unit>& units() {
    static Registry r;
    return r.units;
}

Unit* find(int unit) {
    auto it = units().find(unit);
    return it == units().end() ? nullptr : &it->second;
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

// ---- the window ---------------------------------------------------------------

void drop_window(Unit& u) {
    u.len = 0;
    u.dirty_lo = u.dirty_hi = 0;
}

void ensure_memory(Unit& u) {
    if (!u.mem) u.mem.reset(new char[kBufferBytes]);
}

// A write to the file failed: what the unit held is lost, so the unit
// reports kErrWrite from now on and the sizes are read again.
int lose_buffer(Unit& u) {
    if (!u.failed && !u.path.empty()) plat::note_lost_write(u.path);
    u.failed = true;
    drop_window(u);
    u.share->known = false;
    return kErrWrite;
}

// Writes out the unit's unwritten bytes, then cuts the file when a
// sequential write left it shorter than the disk has it. kErrWrite when
// this or an earlier write of the unit failed.
int flush_unit(Unit& u) {
    Share& f = *u.share;
    if (u.dirty()) {
        const int64_t hi = u.dirty_hi;
        const bool ok = pwrite_full(u.fd.get(), u.mem.get() + (u.dirty_lo - u.off),
                                    static_cast<std::size_t>(hi - u.dirty_lo), u.dirty_lo);
        u.dirty_lo = u.dirty_hi = 0;
        if (!ok) return lose_buffer(u);
        f.disk_size = std::max(f.disk_size, hi);
    }
    if (u.writable && f.known && f.disk_size > f.size) {
        if (::ftruncate(u.fd.get(), static_cast<off_t>(f.size)) != 0) return lose_buffer(u);
        f.disk_size = f.size;
    }
    return u.failed ? kErrWrite : kOk;
}

// The sizes of the unit's file, asked of the system only when they are not
// known (after files_changed, a second unit opened on the file, or a
// failed write: no unit holds unwritten bytes then). False when the system
// cannot tell.
bool know_size(Unit& u) {
    Share& f = *u.share;
    if (f.known) return true;
    struct stat st {};
    if (::fstat(u.fd.get(), &st) != 0) return false;
    f.size = f.disk_size = static_cast<int64_t>(st.st_size);
    f.known = true;
    return true;
}

// Before the unit reads from the file: the writer's unwritten bytes, another
// unit's or its own, go out first. A failure stays with the writer.
void settle(Unit& u) {
    Share& f = *u.share;
    if (f.writer && f.writer != &u) {
        flush_unit(*f.writer);
        f.writer = nullptr;  // several units may hold windows from now on
    }
    flush_unit(u);
}

// Before the unit writes: another writer's bytes go out and no other unit
// keeps a window of the file that is about to change.
void become_writer(Unit& u) {
    Share& f = *u.share;
    if (f.writer == &u) return;
    for (auto& [n, other] : units()) {
        if (&other == &u || other.share != u.share) continue;
        flush_unit(other);
        drop_window(other);
    }
    f.writer = &u;
}

// For a read that finds less than the share says is there: the size is
// read again, in case another process grew the file.
bool reread_size(Unit& u) {
    settle(u);
    u.share->known = false;
    return know_size(u);
}

// Loads the window with the file bytes from start; an empty window at the
// end of the file.
int fill(Unit& u, int64_t start) {
    settle(u);
    ensure_memory(u);
    drop_window(u);
    const int64_t got = pread_full(u.fd.get(), u.mem.get(), kBufferBytes, start);
    if (got < 0) return kErrRead;
    u.off = start;
    u.len = got;
    Share& f = *u.share;
    if (f.known && u.end() > f.size) f.size = f.disk_size = u.end();  // grown by another process
    return kOk;
}

// Copies the bytes [at, at + n) as the unit sees them; got is short only at
// the end of the file.
int read_at(Unit& u, int64_t at, char* dst, std::size_t n, std::size_t& got) {
    got = 0;
    while (got < n) {
        const int64_t p = at + static_cast<int64_t>(got);
        if (!u.holds(p)) {
            if (n - got >= kBufferBytes) {  // a long read goes straight to dst
                settle(u);
                const int64_t r = pread_full(u.fd.get(), dst + got, n - got, p);
                if (r < 0) return kErrRead;
                got += static_cast<std::size_t>(r);
                return kOk;
            }
            if (int st = fill(u, p); st != kOk) return st;
            if (u.len == 0) return kOk;  // end of the file
        }
        const auto k = static_cast<std::size_t>(std::min<int64_t>(static_cast<int64_t>(n - got), u.end() - p));
        std::memcpy(dst + got, u.mem.get() + (p - u.off), k);
        got += k;
    }
    return kOk;
}

// Puts n bytes at file offset at: into the window when they continue or
// overlap it and it has room, else the window goes out and starts again
// at them.
int write_at(Unit& u, int64_t at, const char* data, std::size_t n) {
    if (u.failed) return kErrWrite;
    if (n == 0) return kOk;
    become_writer(u);
    if (!know_size(u)) return lose_buffer(u);
    Share& f = *u.share;
    const int64_t end = at + static_cast<int64_t>(n);
    if (n >= kBufferBytes) {  // a long write goes straight to the file
        if (flush_unit(u) != kOk) return kErrWrite;
        drop_window(u);
        if (!pwrite_full(u.fd.get(), data, n, at)) return lose_buffer(u);
        f.disk_size = std::max(f.disk_size, end);
    } else {
        const bool fits = u.len > 0 && at >= u.off && at <= u.end() &&
                          end - u.off <= static_cast<int64_t>(kBufferBytes);
        if (!fits) {
            if (flush_unit(u) != kOk) return kErrWrite;
            ensure_memory(u);
            u.off = at;
            u.len = 0;
        }
        std::memcpy(u.mem.get() + (at - u.off), data, n);
        u.len = std::max(u.len, end - u.off);
        if (u.dirty()) {
            u.dirty_lo = std::min(u.dirty_lo, at);
            u.dirty_hi = std::max(u.dirty_hi, end);
        } else {
            u.dirty_lo = at;
            u.dirty_hi = end;
        }
    }
    f.size = std::max(f.size, end);
    return kOk;
}

// Writes one record at the sequential position and cuts the file behind
// it: sequential files end at their last written record. The cut itself
// is made when the unit's bytes go out.
int sequential_write(Unit& u, std::initializer_list<std::span<const char>> parts) {
    if (!u.writable || u.failed) return kErrWrite;
    int64_t p = u.pos;
    for (const std::span<const char> part : parts) {
        if (int st = write_at(u, p, part.data(), part.size()); st != kOk) return st;
        p += static_cast<int64_t>(part.size());
    }
    u.pos = p;
    u.after_end = false;
    Share& f = *u.share;
    if (f.size > p) {
        f.size = p;
        if (u.end() > p) u.len = std::max<int64_t>(0, p - u.off);
        u.dirty_hi = std::min(u.dirty_hi, p);
        if (u.dirty_hi <= u.dirty_lo) u.dirty_lo = u.dirty_hi = 0;
    }
    return kOk;
}

bool exists_path(const fs::path& p) {
    std::error_code ec;
    return fs::exists(p, ec);
}

int open_scratch(Unit& u, struct stat& st) {
    std::error_code ec;
    fs::path dir = fs::temp_directory_path(ec);
    if (ec) dir = plat::home_dir();
    std::string templ = (dir / "zlvscrXXXXXX").string();
    int fd = ::mkostemp(templ.data(), O_CLOEXEC);
    if (fd < 0) return kErrOpen;
    ::unlink(templ.c_str());
    u.fd = Fd(fd);
    if (::fstat(fd, &st) != 0) return kErrOpen;
    u.path.clear();
    return kOk;
}

int open_named(Unit& u, const OpenSpec& spec, struct stat& st) {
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
    // What the units buffered for this file goes out before the open may
    // empty it.
    for (auto& [n, other] : units())
        if (other.path == target) flush_unit(other);
    if (spec.whole) {
        fs::path temp;
        const int fd = plat::create_beside(target, temp);
        if (fd < 0) {
            plat::note_lost_write(target);
            return kErrOpen;
        }
        u.fd = Fd(fd);
        if (::fstat(fd, &st) != 0) {
            u.fd.reset();
            plat::remove_temp(temp);
            return kErrOpen;
        }
        u.path = target;
        u.temp = std::move(temp);
        return kOk;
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
    if (::fstat(fd, &st) != 0 || S_ISDIR(st.st_mode)) return kErrOpen;
    u.fd = std::move(owner);
    u.path = target;
    u.writable = writable;
    return kOk;
}

// The new unit shares the sizes of the units already open on its file.
// Its open may have emptied or created the file, so they write out what
// they hold and forget their windows, and the sizes are read again.
void join_share(Unit& u, const struct stat& st) {
    for (auto& [n, other] : units()) {
        if (other.share->dev != st.st_dev || other.share->ino != st.st_ino) continue;
        u.share = other.share;
        flush_unit(other);
        drop_window(other);
    }
    if (u.share) {
        u.share->writer = nullptr;
        u.share->known = false;
        return;
    }
    u.share = std::make_shared<Share>();
    u.share->dev = st.st_dev;
    u.share->ino = st.st_ino;
    u.share->size = u.share->disk_size = static_cast<int64_t>(st.st_size);
}

// A whole file is put in place when all of it was written; otherwise (or
// closed with delete) its temporary file goes and the old file stays.
void close_unit(Unit& u, bool delete_file, int& status) {
    bool ok = flush_unit(u) == kOk;
    if (u.share->writer == &u) u.share->writer = nullptr;
    if (!u.fd.reset() && ok) {
        ok = false;
        if (!u.path.empty()) plat::note_lost_write(u.path);
    }
    if (!u.temp.empty()) {
        if (!ok || delete_file) {
            plat::remove_temp(u.temp);
        } else if (!plat::put_in_place(u.temp, u.path)) {
            ok = false;
            plat::note_lost_write(u.path);
        }
        u.temp.clear();
    } else if (delete_file && !u.path.empty()) {
        std::error_code ec;
        fs::remove(u.path, ec);
    }
    if (!ok) status = kErrWrite;
}

// Sequential formatted line read through the window.
int read_line_at(Unit& u, std::string& line) {
    line.clear();
    int64_t p = u.pos;
    bool ended = false;  // a line end was found
    for (;;) {
        if (!u.holds(p)) {
            if (fill(u, p) != kOk) return kErrRead;
            if (u.len == 0) break;  // end of the data
        }
        const char* b = u.mem.get() + (p - u.off);
        const char* e = u.mem.get() + u.len;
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

// Start of the line that ends just before byte offset end (exclusive),
// searched backwards through the window; a refill takes the window that
// ends at the bytes still to search.
int line_start_before(Unit& u, int64_t end, int64_t& start) {
    int64_t hi = end;  // search bytes [.., hi)
    while (hi > 0) {
        if (!u.holds(hi - 1)) {
            if (int st = fill(u, std::max<int64_t>(0, hi - static_cast<int64_t>(kBufferBytes))); st != kOk)
                return st;
            if (!u.holds(hi - 1)) return kErrRead;  // the file is shorter than the position
        }
        const char* b = u.mem.get();
        for (int64_t i = hi - u.off; i-- > 0;) {
            if (b[i] == '\n') {
                start = u.off + i + 1;
                return kOk;
            }
        }
        hi = u.off;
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

// Backspace: before the end-of-file record, or one line or frame back.
int step_back(Unit& u) {
    if (u.after_end) {  // back before the end of file
        u.after_end = false;
        return kOk;
    }
    if (u.pos == 0) return kOk;
    std::size_t got = 0;
    if (u.form == Form::Unformatted) {
        if (u.pos < 8) return kErrRead;
        std::array<char, 4> tail{};
        if (read_at(u, u.pos - 4, tail.data(), 4, got) != kOk || got != 4) return kErrRead;
        const int64_t len = get_le32(tail.data());
        if (len > u.pos - 8) return kErrRead;
        u.pos -= len + 8;
        return kOk;
    }
    // The previous line ends with the LF just before pos, or (last line
    // without one) at pos itself.
    char last = 0;
    if (read_at(u, u.pos - 1, &last, 1, got) != kOk || got != 1) return kErrRead;
    const int64_t end = last == '\n' ? u.pos - 1 : u.pos;
    int64_t start = 0;
    if (int st = line_start_before(u, end, start); st != kOk) return st;
    u.pos = start;
    return kOk;
}

}  // namespace

Registry::~Registry() {
    for (auto& [n, u] : units) {
        int ignored = kOk;
        close_unit(u, false, ignored);
    }
}

namespace {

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
    struct stat st {};
    const int status = spec.status == Status::Scratch ? open_scratch(u, st) : open_named(u, spec, st);
    if (status != kOk) return status;
    join_share(u, st);
    if (spec.append && u.access == Access::Sequential) {
        if (!know_size(u)) return kErrOpen;
        u.pos = u.share->size;
    }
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
    // The window stays for the reads that follow; its bytes go out now so
    // that a failed write is reported here.
    return flush_unit(*u);
}

int backspace(int unit) {
    std::lock_guard lock(g_mutex);
    Unit* u = find(unit);
    if (!u) return kErrNotOpen;
    if (u->access != Access::Sequential) return kErrBadAccess;
    // A failed write is reported here, after the step back.
    const int flushed = flush_unit(*u);
    const int st = step_back(*u);
    return st != kOk ? st : flushed;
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
    return sequential_write(*u, {std::span<const char>(line.data(), line.size()), std::span<const char>("\n", 1)});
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
    Unit* u = find(unit);
    return u ? flush_unit(*u) : kErrNotOpen;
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
    if (!know_size(*u)) return kErrRead;
    if (off >= u->share->size && (!reread_size(*u) || off >= u->share->size)) return kErrNoRecord;
    std::size_t got = 0;
    if (read_at(*u, off, buf.data(), buf.size(), got) != kOk) return kErrRead;
    // The missing tail of a partial last record reads as fill.
    std::fill(buf.begin() + static_cast<std::ptrdiff_t>(got), buf.end(), u->form == Form::Formatted ? ' ' : '\0');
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
    std::vector<char>& record = u->record;
    record.assign(static_cast<std::size_t>(u->recl), u->form == Form::Formatted ? ' ' : '\0');
    std::copy(data.begin(), data.end(), record.begin());
    const int64_t off = static_cast<int64_t>(u->recl) * (rec - 1);
    // Writing past the end extends the file; the system fills a gap with zeros.
    return write_at(*u, off, record.data(), record.size());
}

int32_t record_count(int unit) {
    std::lock_guard lock(g_mutex);
    Unit* u = find(unit);
    if (!u || u->access != Access::Direct || !know_size(*u)) return 0;
    const int64_t size = u->share->size;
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
    std::size_t got = 0;
    if (read_at(*u, u->pos, head.data(), 4, got) != kOk) return kErrRead;
    if (got == 0) {
        u->after_end = true;
        return kEof;
    }
    if (got < 4 || !know_size(*u)) return kErrRead;
    const int64_t len = get_le32(head.data());
    // The frame must lie wholly inside the file before anything is allocated.
    const int64_t frame_end = u->pos + 8 + len;
    if (frame_end > u->share->size && (!reread_size(*u) || frame_end > u->share->size)) return kErrRead;
    data.resize(static_cast<std::size_t>(len));
    if (read_at(*u, u->pos + 4, data.data(), data.size(), got) != kOk || got != data.size()) return kErrRead;
    std::array<char, 4> tail{};
    if (read_at(*u, u->pos + 4 + len, tail.data(), 4, got) != kOk || got != 4) return kErrRead;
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
    std::array<char, 4> mark{};
    put_le32(mark.data(), static_cast<uint32_t>(data.size()));
    return sequential_write(*u, {mark, data, mark});
}

// ---- binary ----------------------------------------------------------------

int read_bytes(int unit, int64_t offset, std::span<char> buf, std::size_t& got) {
    std::lock_guard lock(g_mutex);
    got = 0;
    Unit* u = find(unit);
    if (!u) return kErrNotOpen;
    if (offset < 0) return kErrRead;
    if (read_at(*u, offset, buf.data(), buf.size(), got) != kOk) return kErrRead;
    return got < buf.size() ? kEof : kOk;
}

int write_bytes(int unit, int64_t offset, std::span<const char> data) {
    std::lock_guard lock(g_mutex);
    Unit* u = find(unit);
    if (!u) return kErrNotOpen;
    if (!u->writable || offset < 0) return kErrWrite;
    return write_at(*u, offset, data.data(), data.size());
}

int64_t file_size(int unit) {
    std::lock_guard lock(g_mutex);
    Unit* u = find(unit);
    return u && know_size(*u) ? u->share->size : -1;
}

// ---- files used by name ----------------------------------------------------

namespace {

// The units a by-name access concerns: all for an empty path, else those
// open on that file (found by identity, whatever the letter case or path
// spelling it was opened with); none when the file does not exist.
template <class F>
void for_units_on(const fs::path& file, F&& f) {
    struct stat st {};
    if (!file.empty() && ::stat(file.c_str(), &st) != 0) return;
    for (auto& [n, u] : units())
        if (file.empty() || (u.share->dev == st.st_dev && u.share->ino == st.st_ino)) f(u);
}

}  // namespace

std::string status_text(int status) {
    switch (status) {
        case kOk: return "NO ERROR";
        case kEof: return "ENDS TOO EARLY";
        case kErrNotOpen: return "NOT OPEN";
        case kErrExists: return "ALREADY EXISTS";
        case kErrNotFound: return "NO SUCH FILE";
        case kErrOpen: return "CANNOT BE OPENED";
        case kErrNoRecord: return "A RECORD IS MISSING";
        case kErrWrite: return "CANNOT BE WRITTEN";
        case kErrRead: return "CANNOT BE READ";
        case kErrConvert: return "A VALUE IS NOT A NUMBER";
        case kErrRecordLength: return "A RECORD IS TOO LONG";
        case kErrBadAccess: return "WRONG KIND OF ACCESS";
        default: return "STATUS " + std::to_string(status);
    }
}

void flush_files(const fs::path& file) {
    std::lock_guard lock(g_mutex);
    for_units_on(file, [](Unit& u) { flush_unit(u); });
}

void files_changed(const fs::path& file) {
    std::lock_guard lock(g_mutex);
    for_units_on(file, [](Unit& u) {
        flush_unit(u);
        drop_window(u);
        u.share->writer = nullptr;
        u.share->known = false;
    });
}

}  // namespace zlv::io
