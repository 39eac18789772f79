// The replay tests of the fuzz targets: a target's inputs (its seeds, then
// the inputs kept in fuzz/corpus/<name>) and one run of its entry.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

#include "fuzz/seed_files.h"
#include "platform/paths.h"

namespace zlv::test {

// The seeds, then the kept inputs of fuzz/corpus/NAME when there are any.
inline std::vector<std::string> replay_inputs(const fuzz::Seeds& seeds, const std::string& name) {
    std::vector<std::string> out;
    for (const auto& s : seeds) out.push_back(s.second);
    const std::filesystem::path kept = std::filesystem::path(ZLV_SOURCE_DIR) / "fuzz" / "corpus" / name;
    std::error_code ec;
    if (std::filesystem::is_directory(kept, ec))
        for (const auto& e : std::filesystem::directory_iterator(kept))
            if (e.is_regular_file()) out.push_back(fuzz::read_whole(e.path()));
    return out;
}

// One input through ENTRY; the home folder in force before is put back.
inline int run_entry(int (*entry)(const uint8_t*, std::size_t), const std::string& s) {
    const std::filesystem::path home = plat::home_dir();
    const int r = entry(reinterpret_cast<const uint8_t*>(s.data()), s.size());
    plat::set_home_dir(home);
    return r;
}

}  // namespace zlv::test
