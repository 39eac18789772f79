// Seed inputs of the text fuzz targets, made from the shipped home tree
// (data/): the macros as command lines (with the alias files as their
// definitions, and once with the history words), and each settings file
// the item table indexes, with the shipped item table.
#pragma once

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

#include "seed_files.h"

namespace zlv::fuzz {

// Command-line seeds: alias definitions, NUL, command lines.
inline Seeds command_line_seeds(const std::filesystem::path& data) {
    namespace fs = std::filesystem;
    const std::string aliases = read_whole(data / "DATA" / "ALIAS.DAT") +
                                read_whole(data / "USER" / "ALIAS.USR") +
                                "ZZ50 HGHT  500 \n  Z5 ZZ50  F24&\nSELF SELF \n";
    std::vector<fs::path> macros;
    for (const auto& e : fs::directory_iterator(data / "MACROS"))
        if (e.is_regular_file()) macros.push_back(e.path());
    std::sort(macros.begin(), macros.end());
    Seeds out;
    for (const auto& m : macros) {
        const std::string lines = read_whole(m);
        const std::string stem = m.stem().string();
        out.emplace_back("macro_" + stem, lines);
        out.emplace_back("aliases_" + stem, aliases + std::string(1, '\0') + lines + "ZZ50 & Z5\n");
        out.emplace_back("history_" + stem, lines + "CMDS\nRPT2\nCMD1\nRPT1&HGHT 850\nLCMD\n");
    }
    return out;
}

// Settings seeds: the selector byte, the item table, NUL, the file.
inline Seeds settings_file_seeds(const std::filesystem::path& data) {
    const char* files[] = {"USER/ZLVMODE.DAT", "USER/PALETTE.DAT", "USER/ZLVLBL.USR",
                           "USER/MNUCLR.DAT"};
    const std::string table = read_whole(data / "DATA" / "FILTBL.DAT");
    Seeds out;
    for (std::size_t k = 0; k < std::size(files); ++k) {
        const std::string body = read_whole(data / files[k]);
        const std::string name = std::filesystem::path(files[k]).stem().string();
        out.emplace_back("settings_" + name, std::string(1, char(k)) + table + '\0' + body);
        out.emplace_back("shipped_table_" + name, std::string(1, char(k)) + body);
    }
    return out;
}

// Data-file seeds: the selector byte (the row of kDataFiles in
// data_file_entry.h), then the shipped file; the map outlines from the
// folder the set-up converts them into, when it is there.
inline Seeds data_file_seeds(const std::filesystem::path& data) {
    namespace fs = std::filesystem;
    const char* files[] = {"DATA/WORLD.MAP",   "DATA/ALIAS.DAT",   "DATA/MAPTYPE.DAT",
                           "USER/MAPFILE.DAT", "USER/ZLVMODE.DAT", "DATA/STNID.DAT",
                           "DATA/CROS.DSP"};
    Seeds out;
    for (std::size_t k = 0; k < std::size(files); ++k) {
        fs::path p = data / files[k];
        if (k == 0) p = data.parent_path() / "build" / "deps" / "maps" / "WORLD.MAP";
        std::error_code ec;
        if (!fs::is_regular_file(p, ec)) continue;
        out.emplace_back("data_" + fs::path(files[k]).filename().string(), std::string(1, char(k)) + read_whole(p));
    }
    return out;
}

}  // namespace zlv::fuzz
