// Files written whole: a result file that replaces the file of its name
// (a bitmap, a settings record, a dump, a cache) is written under a
// temporary name in the same folder and renamed over the old file only
// once every byte of it is written, so a full disk or a failed write
// leaves the previous file as it was. The record units use the same pieces
// for units opened to replace a whole file (units.h, OpenSpec::whole).
//
// Lost writes (of these files and of the record units) are noted here, so
// that the program reports them and ends with the error status.
#pragma once

#include <filesystem>
#include <span>
#include <string>
#include <vector>

namespace zlv::plat {

// Creates an empty temporary file beside target (".NAME.zlvtmp-PID-XXXXXX",
// mode as a new file of the process would get, or the old file's), open
// for reading and writing. The descriptor, or -1 with temp empty.
int create_beside(const std::filesystem::path& target, std::filesystem::path& temp);
// Renames temp over target; false (temp removed) when it cannot.
bool put_in_place(const std::filesystem::path& temp, const std::filesystem::path& target);
// Removes a temporary file of create_beside that is not to be put in place.
void remove_temp(const std::filesystem::path& temp);

// Removes every temporary file now being written (async-signal-safe: the
// handler of the terminating signals calls it).
void remove_live_temp_files();
// Removes the temporary files in folder left by processes that have ended
// (killed mid-write); the number removed.
int remove_stale_temp_files(const std::filesystem::path& folder);
// Installs the handler of the terminating signals (SIGINT, SIGTERM, SIGHUP,
// SIGQUIT) where none is set: it restores the terminal, removes the live
// temporary files and ends the process by the signal.
void install_ending_signal_handlers();

// One file written whole through a descriptor of its own:
//   WholeFile f(path); f.write(...); ...; if (!f.commit()) -> old file kept.
// A WholeFile dropped without commit removes its temporary file. A failed
// creation, write or commit is noted as a lost write of target.
class WholeFile {
public:
    explicit WholeFile(std::filesystem::path target);
    ~WholeFile();
    WholeFile(const WholeFile&) = delete;
    WholeFile& operator=(const WholeFile&) = delete;

    bool ok() const { return fd_ >= 0 && !failed_; }  // every write so far succeeded
    bool write(std::span<const char> bytes);
    // Closes and renames; true when target now holds everything written.
    bool commit();

private:
    void discard();
    std::filesystem::path target_;
    std::filesystem::path temp_;
    int fd_ = -1;
    bool failed_ = false;
};

// Copies the file from over the file to, written whole; false (to as it
// was) when from cannot be read or to cannot be written.
bool copy_whole(const std::filesystem::path& from, const std::filesystem::path& to);

// ---- lost writes ------------------------------------------------------------
// A file (host path) whose writes failed: the record units and WholeFile
// note them; the program takes them to report them.
void note_lost_write(const std::filesystem::path& file);
// The files noted since the last call, each once, oldest first.
std::vector<std::filesystem::path> take_lost_writes();

}  // namespace zlv::plat
