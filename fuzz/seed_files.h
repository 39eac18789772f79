// Named inputs of a fuzz target and the whole-file read the seed writers,
// the entries and the replay tests share; the standard library only, so
// the seed writers build without the program.
#pragma once

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

namespace zlv::fuzz {

using Seeds = std::vector<std::pair<std::string, std::string>>;

// The whole file P (empty when it cannot be read).
inline std::string read_whole(const std::filesystem::path& p) {
    std::ifstream in(p, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

}  // namespace zlv::fuzz
