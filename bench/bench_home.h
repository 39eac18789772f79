// Shared set-up of the drawing benchmarks: a fresh home folder laid out as
// the start-up leaves it for a plan view (shipped tables, run log, caches,
// window geometry, the world map outlines), and a written grid file of NCEP
// grid 211 (Lambert, 93 x 65) opened through GRDOPN as the program does.
//
// The outline file is the one the set-up converts from coastline data
// (build/deps/maps/WORLD.MAP); when it is missing a synthetic short-kind
// file (some 40,000 points) is written instead (map_source tells which).
#pragma once

#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "common/blocks.h"
#include "common/blocks_grid.h"
#include "control/run_state.h"
#include "control/startup.h"
#include "fields/display_state.h"
#include "gridfile/field_read.h"
#include "gridfile/field_search.h"
#include "gridfile/grid_cache.h"
#include "gridfile/grid_open.h"
#include "gridwrite/grid_file_writer.h"
#include "gridwrite/map_grid.h"
#include "platform/keyboard.h"
#include "platform/paths.h"
#include "platform/system.h"
#include "platform/units.h"
#include "platform/window.h"
#include "support/runlog.h"

namespace zlv::bench {

namespace fs = std::filesystem;

inline std::string read_bytes(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

inline void write_bytes(const fs::path& p, const std::string& bytes) {
    fs::create_directories(p.parent_path());
    std::ofstream out(p, std::ios::binary | std::ios::trunc);
    out << bytes;
}

// A short-kind outline file: closed wobbly loops ("continents" and
// "islands") spread over the globe, 0.1 degree units, longitudes west
// positive, the last point of every loop a pen-up point, end code 6666.
inline std::string synthetic_world_map() {
    std::vector<int16_t> pairs;  // lat, lon, lat, lon, ...
    uint32_t seed = 12345u;
    auto rnd = [&seed] {  // 0..1
        seed = seed * 1664525u + 1013904223u;
        return double(seed >> 8) / double(1u << 24);
    };
    constexpr int kLoops = 120;
    for (int l = 0; l < kLoops; ++l) {
        const double clat = -70.0 + 140.0 * rnd();
        const double clon = -180.0 + 360.0 * rnd();
        const double r = l < 12 ? 12.0 + 18.0 * rnd() : 1.0 + 6.0 * rnd();
        const int n = std::max(24, int(r * 60.0));  // about one point per 0.1 degree of arc
        const double p1 = 6.28 * rnd(), p2 = 6.28 * rnd();
        for (int k = 0; k <= n; ++k) {
            const double a = 6.283185307 * double(k) / double(n);
            const double rr = r * (1.0 + 0.25 * std::sin(3.0 * a + p1) + 0.1 * std::sin(11.0 * a + p2));
            const double lat = std::clamp(clat + rr * std::sin(a), -89.9, 89.9);
            double lon = clon + rr * std::cos(a) / std::max(0.2, std::cos(lat * 0.01745329));
            lon = std::fmod(lon + 540.0, 360.0) - 180.0;  // -180..180, east positive
            auto tlat = int16_t(std::lround(lat * 10.0));
            const auto tlon = int16_t(std::lround(-lon * 10.0));  // west positive
            if (k == n) tlat = int16_t(tlat >= 0 ? tlat + 5000 : tlat - 5000);  // pen up
            pairs.push_back(tlat);
            pairs.push_back(tlon);
        }
    }
    pairs.push_back(6666);
    pairs.push_back(0);
    const std::size_t per_record = 500;  // 250 pairs
    pairs.resize((pairs.size() + per_record - 1) / per_record * per_record, 0);
    pairs.insert(pairs.end(), per_record, 0);
    pairs[pairs.size() - per_record] = 6666;  // a last record that ends the file
    std::string out;
    out.reserve(pairs.size() * 2);
    for (int16_t v : pairs) {
        out += char(uint16_t(v) & 0xFF);
        out += char(uint16_t(v) >> 8);
    }
    return out;
}

// The shipped data tree, the world map outlines and the folders a plan
// view writes into; returns where the outlines came from.
inline std::string lay_out_home(const fs::path& dir) {
    const fs::path src = fs::path(ZLV_SOURCE_DIR);
    std::error_code ec;
    fs::copy(src / "data", dir, fs::copy_options::recursive | fs::copy_options::overwrite_existing, ec);
    std::string source;
    const fs::path world = src / "build/deps/maps/WORLD.MAP";
    if (fs::exists(world)) {
        write_bytes(dir / "DATA/WORLD.MAP", read_bytes(world));
        source = "WORLD.MAP from coastline data";
    } else {
        write_bytes(dir / "DATA/WORLD.MAP", synthetic_world_map());
        source = "synthetic WORLD.MAP";
    }
    write_bytes(dir / "CMDS.LST", std::string(79, ' ') + "\n");
    for (const char* sub : {"USER", "PRTFIL", "GRIDDATA"}) fs::create_directories(dir / sub);
    return source;
}

// The window at its largest size, as the start-up sets it.
inline void setup_window() {
    plat::window_reset();
    set_screen_geometry(1023, 767);
}

// NCEP grid 211 with the map fields and the 500 hPa height at hours 0..48:
// a standard-atmosphere height with a travelling wave, so that the
// contours are long, curved lines as on a real chart.
inline gridwrite::FileDesc grid211_file() {
    namespace gw = gridwrite;
    const gw::GridDef g = gw::ncep_grid_211();
    gw::FileDesc d = gw::file_for_grid(g, "211E");
    const gw::MapFields map = gw::map_fields(g);
    auto add = [&](const char* parm, gw::Code4 level, int hour, std::vector<float> v) {
        gw::Field f;
        f.parm = gw::code4(parm);
        f.level = level;
        f.hour = int16_t(hour);
        f.values = std::move(v);
        d.fields.push_back(std::move(f));
    };
    const gw::Code4 sfc = gw::code4(" SFC");
    add("ALON", sfc, 0, map.alon);
    add("ALAT", sfc, 0, map.alat);
    add("FFFF", sfc, 0, map.ffff);
    add("DMAP", sfc, 0, map.dmap);
    add("EDIR", sfc, 0, map.edir);
    for (int h = 0; h <= 48; h += 12) {
        std::vector<float> z(std::size_t(g.nx) * std::size_t(g.ny));
        for (int j = 0; j < g.ny; ++j)
            for (int i = 0; i < g.nx; ++i) {
                const double lat = map.alat[std::size_t(j) * std::size_t(g.nx) + std::size_t(i)];
                const double lon = map.alon[std::size_t(j) * std::size_t(g.nx) + std::size_t(i)];
                z[std::size_t(j) * std::size_t(g.nx) + std::size_t(i)] =
                    float(5900.0 - 9.0 * (lat - 20.0) +
                          120.0 * std::sin(3.0 * lon * 0.01745329 + 0.05 * h) * std::cos(lat * 0.035));
            }
        add("HGHT", gw::level_code(500), h, std::move(z));
    }
    return d;
}

// A home folder with the written grid file "GRIDDATA/BENCH.GRD" (NCEP grid
// 211 of grid211_file, or the file given) opened; ok false with why set
// when something failed.
// Closes the files a benchmark left open and removes its home folder, kept
// instead when ZLV_BENCH_KEEP is set (to look at the pictures).
inline void close_and_remove_home(const fs::path& dir) {
    io::close_all();
    if (dir.empty()) return;
    if (std::getenv("ZLV_BENCH_KEEP") != nullptr) {
        std::fprintf(stderr, "home folder kept: %s\n", dir.c_str());
        return;
    }
    std::error_code ec;
    fs::remove_all(dir, ec);
}

struct PlotHome {
    fs::path dir;
    bool ok = false;
    std::string why;
    std::string map_source;
    int32_t nx = 0, ny = 0;
    std::vector<float> work = std::vector<float>(2500000, 0.0f);

    PlotHome() : PlotHome(grid211_file()) {}
    explicit PlotHome(const gridwrite::FileDesc& file) {
        std::string tmpl = (fs::temp_directory_path() / "zlv-plot-bench-XXXXXX").string();
        if (::mkdtemp(tmpl.data()) == nullptr) {
            why = "mkdtemp failed";
            return;
        }
        dir = tmpl;
        map_source = lay_out_home(dir);
        const auto res = gridwrite::write_grid_file((dir / "GRIDDATA/BENCH.GRD").string(), file);
        if (!res.ok) {
            why = "grid file not written: " + res.error;
            return;
        }

        plat::set_home_dir(dir);
        plat::sys_set_fast_clock(true);
        reset_run_state();
        reset_grid_open_state();
        reset_field_search();
        setup_window();
        SECTN.IDSPMD = 1;
        SECTN.AREACH = true;
        DIAGSET.LWORLD = true;
        DIAGSET.LAUTO = true;
        DIAGSET.AUTOFILE = "BENCH.GRD";
        SETUP.DATDIR = "GRIDDATA";
        namespace io = zlv::io;
        io::open_text(kUnitRunLog, "M.OUT", io::Status::Replace);
        io::open(kUnitGridCache, {.file = "GRIDRCTY.DAT", .status = io::Status::Unknown,
                                  .access = io::Access::Direct, .form = io::Form::Unformatted,
                                  .recl = kCacheRecordBytes});
        io::open(kUnitGridGds, {.file = "GRIDGDS.DAT", .status = io::Status::Unknown,
                                .access = io::Access::Direct, .form = io::Form::Unformatted,
                                .recl = kGdsRecordBytes});
        plat::kbd_use_script(std::string(200, '\r'));
        int32_t ier = 0;
        GRDOPN(true, nx, ny, work, ier, false);
        if (ier != 0) {
            why = "GRDOPN status " + std::to_string(ier);
            return;
        }
        ok = true;
    }
    ~PlotHome() {
        close_and_remove_home(dir);
    }
    PlotHome(const PlotHome&) = delete;
    PlotHome& operator=(const PlotHome&) = delete;

    std::uintmax_t file_size(const std::string& rel) const {
        std::error_code ec;
        const auto n = fs::file_size(dir / rel, ec);
        return ec ? 0 : n;
    }
    std::string run_log() const {
        io::flush(kUnitRunLog);
        return read_bytes(dir / "M.OUT");
    }
};

}  // namespace zlv::bench
