// A private working folder for one fuzz entry, made at its first use and
// removed again when the process ends normally (the fuzzer's run limit,
// the end of a replay test). It lies in /dev/shm (a memory file system)
// when that can be written, so the files an entry writes for every input (the
// input as a file, caches, the history) cost no disk writes; otherwise in
// the system's temporary folder.
#pragma once

#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <system_error>

#include "common/blocks.h"
#include "control/startup.h"
#include "fuzz/seed_files.h"

namespace zlv::fuzz {

class FuzzHome {
public:
    // PREFIX names the folder: <base>/<prefix><process id>-XXXXXX. Folders
    // of the prefix left by a process that no longer runs (one that ended
    // on a crash, where nothing is cleaned up) are removed first.
    explicit FuzzHome(const std::string& prefix) {
        for (const std::filesystem::path& base : {std::filesystem::path("/dev/shm"),
                                                  std::filesystem::temp_directory_path()}) {
            remove_stale(base, prefix);
            std::string tmpl = (base / (prefix + std::to_string(::getpid()) + "-XXXXXX")).string();
            if (::mkdtemp(tmpl.data()) != nullptr) {
                dir_ = tmpl;
                return;
            }
        }
        std::abort();
    }
    // Each entry closes its units at the end of every input; the unit
    // registry, made after this folder, is gone before it.
    ~FuzzHome() {
        std::error_code ec;
        std::filesystem::remove_all(dir_, ec);
    }
    FuzzHome(const FuzzHome&) = delete;
    FuzzHome& operator=(const FuzzHome&) = delete;

    const std::filesystem::path& dir() const { return dir_; }

private:
    static void remove_stale(const std::filesystem::path& base, const std::string& prefix) {
        std::error_code ec;
        for (const auto& e : std::filesystem::directory_iterator(base, ec)) {
            const std::string name = e.path().filename().string();
            if (name.rfind(prefix, 0) != 0) continue;
            const std::size_t dash = name.find('-', prefix.size());
            const std::string pid = name.substr(prefix.size(), dash - prefix.size());
            if (dash == std::string::npos || pid.empty() || pid.size() > 9 ||
                pid.find_first_not_of("0123456789") != std::string::npos)
                continue;
            if (::kill(::pid_t(std::stol(pid)), 0) != 0 && errno == ESRCH) {
                std::error_code rm;
                std::filesystem::remove_all(e.path(), rm);
            }
        }
    }

    std::filesystem::path dir_;
};

// A message file of blank texts in DIR/DATA, so that the routines an entry
// runs find their messages without the shipped file.
inline void write_blank_messages(const std::filesystem::path& dir) {
    std::filesystem::create_directories(dir / "DATA");
    std::ofstream(dir / "DATA" / "MESSAGES.FTN", std::ios::binary) << std::string(77 * 400, ' ');
}

// The window every entry draws into: the largest, 1024 x 768 pixels, as
// the start-up sets it.
inline void set_fuzz_screen() { set_screen_geometry(1023, 767); }

}  // namespace zlv::fuzz
