// The record file service: files addressed by numbered logical units.
//
// Each unit is a file opened with a status (OLD, NEW, UNKNOWN, SCRATCH),
// an access (sequential, direct with a record length in bytes, or binary
// with no record structure) and a form (formatted text, or unformatted:
// sequential records framed by a 4-byte little-endian byte count before
// and after the data; direct records as raw bytes). Paths are the
// system's DOS-style paths, mapped by map_path (paths.h).
//
// Every operation returns an input/output status: 0 success, -1 end of
// file, a positive error number otherwise (the numbers below). Text lines
// are read with LF or CR LF endings and written with LF. Writing a
// sequential file after a rewind, a backspace or a read truncates the file
// there, as sequential files do.
//
// Units buffer: reads and writes go through a window of the file held by
// the unit, and the written bytes reach the file at the latest at flush,
// rewind, backspace and close (and when the process ends normally). So a
// failed write (the disk full) is reported by the call that writes the
// bytes out: one of those, or a later write through the unit (kErrWrite
// from then on). Units open on the same file see each other's writes.
#pragma once

#include <cstdint>
#include <filesystem>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace zlv::io {

// Status numbers.
inline constexpr int kOk = 0;
inline constexpr int kEof = -1;
inline constexpr int kErrNotOpen = 9;      // unit not connected
inline constexpr int kErrExists = 10;      // status NEW and the file exists
inline constexpr int kErrNotFound = 29;    // status OLD and no such file
inline constexpr int kErrOpen = 30;        // the file cannot be opened
inline constexpr int kErrNoRecord = 36;    // direct record beyond the end
inline constexpr int kErrWrite = 38;
inline constexpr int kErrRead = 39;
inline constexpr int kErrConvert = 64;     // input conversion error
inline constexpr int kErrRecordLength = 66;  // data longer than the record
inline constexpr int kErrBadAccess = 67;   // operation not allowed for the access

// A status in plain words for a report ("NO SUCH FILE", "ENDS TOO EARLY",
// "A VALUE IS NOT A NUMBER", ...); "STATUS n" for a number
// without words of its own.
std::string status_text(int status);

enum class Status { Old, New, Unknown, Scratch, Replace };
enum class Access { Sequential, Direct, Binary };
enum class Form { Formatted, Unformatted };

struct OpenSpec {
    std::string file;                     // DOS-style path; ignored for Scratch
    Status status = Status::Unknown;
    Access access = Access::Sequential;
    Form form = Form::Formatted;
    int32_t recl = 0;                     // record length in bytes (direct)
    bool read_only = false;               // shared read access (grid files)
    bool append = false;                  // position at the end (sequential)
    // A result file written whole (the status is taken as Replace): the
    // unit writes a temporary file beside it (whole_file.h) that the close
    // renames over the file when every write succeeded; a failed write or
    // a close with delete leaves the previous file as it was.
    bool whole = false;
};

// Opening a unit that is already open closes it first. Old: the file must
// exist (kErrNotFound); New: it must not (kErrExists); Unknown: opened or
// created; Replace: created or emptied; Scratch: an unnamed temporary file
// that is gone at close. Existing files are found in any letter case.
int open(int unit, const OpenSpec& spec);
// Shorthand for the common case: a sequential formatted text file.
int open_text(int unit, std::string_view file, Status status);
bool is_open(int unit);
std::filesystem::path unit_path(int unit);   // host path; empty for scratch or not open
// A unit not open: no error. kErrWrite when buffered bytes could not be
// written (or an earlier write of the unit failed); a whole file is then
// not put in place. Every unit whose write failed is noted as a lost write
// (whole_file.h).
int close(int unit, bool delete_file = false);
void close_all();
int rewind(int unit);      // kErrWrite as close
int backspace(int unit);   // kErrWrite as close
// Does the file exist (after the case-insensitive fallback)? A folder is
// not a file.
bool file_exists(std::string_view dos_path);

// ---- sequential formatted -------------------------------------------------
// A line without its end; a line longer than 1 MiB is kErrRead.
int read_line(int unit, std::string& line);
int write_line(int unit, std::string_view line);
int skip_lines(int unit, int count);                 // -1 when the file ends first
// Writes out what the unit holds; kErrWrite as close.
int flush(int unit);

// ---- direct access (formatted or unformatted) -----------------------------
// Record rec (1-based) of recl bytes. Reading a record that lies wholly
// beyond the end of the file gives kErrNoRecord (kEof for a partial last
// record's missing tail is not reported: the tail reads as zeros).
// buf shorter than recl gets the first bytes; writing data shorter than
// recl fills the rest with blanks (formatted) or zero bytes (unformatted).
// A record number below 1 is kErrNoRecord; buf or data longer than recl is
// kErrRecordLength.
int read_record(int unit, int32_t rec, std::span<char> buf);
int write_record(int unit, int32_t rec, std::span<const char> data);
int32_t record_count(int unit);   // whole records in the file

// ---- unformatted sequential -----------------------------------------------
int read_unformatted(int unit, std::vector<char>& data);
int write_unformatted(int unit, std::span<const char> data);

// ---- binary (no record structure) -----------------------------------------
// Reads up to buf.size() bytes at byte offset; got = bytes read; short read
// at the end of the file is kEof with got < size.
int read_bytes(int unit, int64_t offset, std::span<char> buf, std::size_t& got);
int write_bytes(int unit, int64_t offset, std::span<const char> data);
int64_t file_size(int unit);   // with the bytes still buffered

// ---- files used by name ---------------------------------------------------
// For code that reads or writes files by name rather than through a unit
// (commands that copy or list, bitmap files, programs started), about one
// file or, with an empty path, all. Before it reads or writes:
// flush_files writes out what the units buffered. After it wrote:
// files_changed makes the units forget what they read ahead and the sizes
// they keep, and look at the files again. A failed write stays with its
// unit and is reported there.
void flush_files(const std::filesystem::path& file = {});
void files_changed(const std::filesystem::path& file = {});

}  // namespace zlv::io
