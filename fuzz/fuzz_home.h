// A private working folder for one fuzz entry, made at its first use and
// removed again when the process ends normally (the fuzzer's run limit,
// the end of a replay test). It lies in /dev/shm when that is a writable
// memory file system, so the files an entry writes for every input (the
// input as a file, caches, the history) cost no disk writes; otherwise in
// the system's temporary folder.
#pragma once

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>

namespace zlv::fuzz {

class FuzzHome {
public:
    // PREFIX names the folder: <base>/<prefix>XXXXXX.
    explicit FuzzHome(const std::string& prefix) {
        for (const std::filesystem::path& base : {std::filesystem::path("/dev/shm"),
                                                  std::filesystem::temp_directory_path()}) {
            std::string tmpl = (base / (prefix + "XXXXXX")).string();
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
    std::filesystem::path dir_;
};

}  // namespace zlv::fuzz
