// The fuzz entry of the map cache: the input bytes are the cache of one
// map, laid out as
//   2 bytes n1 (little-endian), n1 bytes of the index "MAPFIL\MAP.IDX",
//   2 bytes n2, n2 bytes of the sums "MAPFIL\MAP.SUM",
//   2 bytes n3, n3 bytes of the outline copy "MAPFIL\QCONTEMP.001",
//   the rest: the line copy "MAPFIL\QCONLTLN.001"
// (an input that ends early leaves the files after it missing). The map in
// force is fixed (map_cache_map), so a sound record 2 of the index matches
// it: the look-up (GETMAP) checks and restores or refuses the copies, a
// save of another map (LSDMAP) walks the index and writes into it, and a
// second look-up reads what the save left. Used by the libFuzzer target
// (fuzz_map_cache.cpp), the seed writer and the corpus replay test.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "common/blocks.h"
#include "common/blocks_grid.h"
#include "common/blocks_plot.h"
#include "control/run_state.h"
#include "fuzz/fuzz_home.h"
#include "platform/paths.h"
#include "platform/system.h"
#include "platform/units.h"
#include "platform/window.h"
#include "plot/map_cache.h"
#include "support/runlog.h"

namespace zlv::fuzz {

inline constexpr std::size_t kMapCacheMaxInput = 1 << 18;

inline const std::filesystem::path& map_cache_home() {
    static const FuzzHome home("zlv-fuzz-mapc-");
    static const bool ready = [] {
        write_blank_messages(home.dir());
        plat::window_reset();
        return true;
    }();
    (void)ready;
    return home.dir();
}

// The map in force for every input: a Lambert area of the converted ETA run.
inline void map_cache_map() {
    auto& g = GRDGEO;
    g.PROJ = "NLCC";
    g.ORIENW = g.ORIENF = 95.0f;
    g.XMESHF = 81.2705f;
    g.TRULTF = 25.0f;
    g.NXF = 93;
    g.NYF = 65;
    g.IGRWIN = {1, 93, 1, 65};
    MAPFILE.MAPNAM = "WORLD";
    MAPCTR = {38.5f, 97.25f, 40.0f};
    LBLCOM.CHEMI = {Text<1>("N"), Text<1>("S"), Text<1>("E"), Text<1>("W")};
    set_fuzz_screen();
}

inline void write_all(const std::filesystem::path& p, std::string_view bytes) {
    std::ofstream out(p, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), std::streamsize(bytes.size()));
}

// A sound layer file of `points` records and the end pair.
inline std::string map_cache_layer(int points, float x0) {
    std::string b;
    auto record = [&b](float x, float y) {
        char r[16] = {8, 0, 0, 0};
        std::memcpy(r + 4, &x, 4);
        std::memcpy(r + 8, &y, 4);
        r[12] = 8;
        b.append(r, 16);
    };
    for (int k = 0; k < points; ++k) record(x0 + 0.001f * float(k) + (k == 0 ? 1000.0f : 0.0f), 0.5f);
    record(9.9e20f, 9.9e20f);
    return b;
}

inline void start_map_cache_input(const std::filesystem::path& home) {
    io::close_all();
    plat::set_home_dir(home);
    plat::sys_set_fast_clock(true);
    reset_run_state();
    map_cache_map();
    std::error_code ec;
    std::filesystem::remove_all(home / "MAPFIL", ec);
    std::filesystem::create_directories(home / "MAPFIL");
    write_all(home / "QCONTEMP.OUT", map_cache_layer(3, 0.2f));
    write_all(home / "QCONLTLN.OUT", map_cache_layer(2, 0.4f));
    io::open_text(kUnitRunLog, "M.OUT", io::Status::Replace);
}

inline int map_cache_one(const uint8_t* data, std::size_t size) {
    if (size > kMapCacheMaxInput) return 0;
    const auto& home = map_cache_home();
    start_map_cache_input(home);
    std::string_view in(reinterpret_cast<const char*>(data), size);
    auto part = [&in](bool last) -> std::optional<std::string_view> {
        if (last) return in;
        if (in.size() < 2) return std::nullopt;
        const std::size_t n = std::min<std::size_t>(uint8_t(in[0]) | (std::size_t(uint8_t(in[1])) << 8),
                                                    in.size() - 2);
        const std::string_view p = in.substr(2, n);
        in.remove_prefix(2 + n);
        return p;
    };
    const char* files[] = {"MAPFIL/MAP.IDX", "MAPFIL/MAP.SUM", "MAPFIL/QCONTEMP.001", "MAPFIL/QCONLTLN.001"};
    for (int k = 0; k < 4; ++k) {
        const auto p = part(k == 3);
        if (!p) break;
        write_all(home / files[k], *p);
    }
    io::files_changed();
    bool found = false;
    GETMAP(found, GRDGEO.ORIENW);
    // Another map: saved into a free slot or a new one behind the index.
    MAPCTR.CENLAT += 1.0f;
    LSDMAP(0);
    MAPCTR.CENLAT -= 1.0f;
    GETMAP(found, GRDGEO.ORIENW);
    io::close_all();
    return 0;
}

// Seeds: the caches a save writes (slot 2, with and without sums), made in
// the entry's home folder.
inline std::vector<std::pair<std::string, std::string>> map_cache_seeds() {
    const auto& home = map_cache_home();
    auto pack = [](std::string_view a, std::string_view b, std::string_view c, std::string_view d) {
        std::string out;
        for (std::string_view p : {a, b, c}) {
            out += char(p.size() & 0xFF);
            out += char((p.size() >> 8) & 0xFF);
            out += p;
        }
        return out + std::string(d);
    };
    std::vector<std::pair<std::string, std::string>> seeds;
    for (int points : {3, 40}) {
        start_map_cache_input(home);
        write_all(home / "QCONTEMP.OUT", map_cache_layer(points, 0.1f));
        io::files_changed();
        LSDMAP(0);
        io::close_all();
        const std::string idx = read_whole(home / "MAPFIL/MAP.IDX"), sums = read_whole(home / "MAPFIL/MAP.SUM");
        const std::string temp = read_whole(home / "MAPFIL/QCONTEMP.001");
        const std::string ltln = read_whole(home / "MAPFIL/QCONLTLN.001");
        const std::string tag = std::to_string(points);
        seeds.push_back({"saved-" + tag, pack(idx, sums, temp, ltln)});
        seeds.push_back({"no-sums-" + tag, pack(idx, "", temp, ltln)});
    }
    return seeds;
}

}  // namespace zlv::fuzz
