// Opening a grid file of 30,000 directory entries by a directory walk
// against opening it again from the cached inventory, as a ratio.
//
// The file (version 1, 20 x 20 points, 20 slots per directory record, 1500
// directory records, 28,500 fields: 95 codes x 30 levels x 10 hours) is
// written once into a temporary home folder. "Walk" opens it as a new file
// of a fresh run (version probe, the whole-file check, the walk with its
// "EXTRA.GRD" spill and the cache writes); "Cache" opens it again as the
// file switch does (header, extent check, cached slot).
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "common/blocks.h"
#include "common/blocks_grid.h"
#include "control/run_state.h"
#include "gridfile/directory_walk.h"
#include "gridfile/field_read.h"
#include "gridfile/field_search.h"
#include "gridfile/grid_cache.h"
#include "gridfile/grid_open.h"
#include "gridwrite/grid_file_writer.h"
#include "platform/keyboard.h"
#include "platform/paths.h"
#include "platform/system.h"
#include "platform/units.h"
#include "platform/window.h"

namespace {

namespace fs = std::filesystem;
namespace gw = zlv::gridwrite;
using namespace zlv;

constexpr int kSide = 20;

struct Home {
    fs::path dir;
    int32_t entries = 0;
    Home() {
        std::string tmpl = (fs::temp_directory_path() / "zlv-bench-walk-XXXXXX").string();
        if (::mkdtemp(tmpl.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
        dir = tmpl;
        for (const char* sub : {"DATA", "GRIB", "GRIDDATA"}) fs::create_directories(dir / sub);
        std::ofstream(dir / "DATA" / "MESSAGES.FTN", std::ios::binary) << std::string(77 * 400, ' ');
        std::ofstream(dir / "GRIB" / "GRID.DAT") << "211 E\n";
        char line[80];
        std::snprintf(line, sizeof line, "%-4s %10.4f%10.4f%10.4f%10.4f%10.4f%5d%5d %4s\n", "211E",
                      95.0, 0.0, 0.0, 81.271, 25.0, kSide, kSide, "NLCC");
        std::ofstream(dir / "DATA" / "MAPTYPE.DAT") << line;

        gw::FileDesc d;
        d.version = 1;
        d.grid_id = gw::code4("211E");
        d.xs = 1;
        d.xe = kSide;
        d.ys = 1;
        d.ye = kSide;
        d.slots = 20;
        auto add = [&](const char* parm, gw::Code4 level, int hour) {
            gw::Field f;
            f.parm = gw::code4(parm);
            f.level = level;
            f.hour = int16_t(hour);
            f.values.assign(std::size_t(kSide * kSide), float(hour));
            d.fields.push_back(std::move(f));
        };
        add("ALON", gw::code4(" SFC"), 0);
        add("ALAT", gw::code4(" SFC"), 0);
        char parm[5];
        for (int p = 0; p < 95; ++p)
            for (int l = 0; l < 30; ++l)
                for (int h = 0; h < 10; ++h) {
                    if (d.fields.size() == 28500) break;
                    std::snprintf(parm, sizeof parm, "P%03d", p);
                    add(parm, gw::level_code(25 * (l + 1)), 6 * h);
                }
        const gw::WriteResult r = gw::write_grid_file((dir / "GRIDDATA" / "BIG.GRD").string(), d);
        if (!r.ok) throw std::runtime_error(r.error);
        entries = r.fields.back().position;
    }
    ~Home() {
        io::close_all();
        std::error_code ec;
        fs::remove_all(dir, ec);
    }
};

Home& home() {
    static Home h;
    return h;
}

std::vector<float>& work() {
    static std::vector<float> w(1200000, 0.0f);
    return w;
}

// A fresh run: clean blocks and empty caches.
void new_run() {
    io::close_all();
    plat::set_home_dir(home().dir);
    plat::sys_set_fast_clock(true);
    reset_run_state();
    reset_grid_open_state();
    reset_field_search();
    io::open(kUnitGridCache, {.file = "GRIDRCTY.DAT", .status = io::Status::Replace,
                              .access = io::Access::Direct, .form = io::Form::Unformatted,
                              .recl = kCacheRecordBytes});
    io::open(kUnitGridGds, {.file = "GRIDGDS.DAT", .status = io::Status::Replace,
                            .access = io::Access::Direct, .form = io::Form::Unformatted,
                            .recl = kGdsRecordBytes});
    SETUP.DATDIR = "GRIDDATA";
    DIAGSET.LAUTO = true;
    DIAGSET.AUTOFILE = "BIG.GRD";
    plat::kbd_use_script(std::string(64, '\r'));
}

int32_t open_by_walk() {
    new_run();
    int32_t nx = 0, ny = 0, ier = 0;
    GRDOPN(true, nx, ny, work(), ier, false);
    return ier;
}

int32_t open_from_cache() {
    GRDFILE.IFILE = 1;
    int32_t nx = 0, ny = 0, ier = 0;
    GRDOPN(false, nx, ny, work(), ier, false);
    return ier;
}

double seconds(auto&& f) {
    const auto t0 = std::chrono::steady_clock::now();
    f();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

void BM_OpenByWalk(benchmark::State& state) {
    for (auto _ : state) {
        if (open_by_walk() != 0) state.SkipWithError("open failed");
    }
    state.counters["entries"] = home().entries;
}
BENCHMARK(BM_OpenByWalk)->Unit(benchmark::kMillisecond);

void BM_OpenFromCache(benchmark::State& state) {
    if (open_by_walk() != 0) state.SkipWithError("open failed");
    const int32_t walks = grid_walk_stats().walks;
    for (auto _ : state) {
        if (open_from_cache() != 0) state.SkipWithError("open failed");
    }
    if (grid_walk_stats().walks != walks) state.SkipWithError("the cached open walked");
    state.counters["entries"] = home().entries;
}
BENCHMARK(BM_OpenFromCache)->Unit(benchmark::kMicrosecond);

// Both opens in one run: walk_over_cache is how many times longer the
// walk takes than the cached open.
void BM_WalkOverCacheRatio(benchmark::State& state) {
    double walk = 0, cache = 0;
    for (auto _ : state) {
        walk += seconds([] { benchmark::DoNotOptimize(open_by_walk()); });
        cache += seconds([] { benchmark::DoNotOptimize(open_from_cache()); });
    }
    const auto n = double(state.iterations());
    state.counters["walk_ms"] = 1000.0 * walk / n;
    state.counters["cache_ms"] = 1000.0 * cache / n;
    state.counters["walk_over_cache"] = cache > 0 ? walk / cache : 0.0;
    state.counters["entries"] = home().entries;
}
BENCHMARK(BM_WalkOverCacheRatio)->Unit(benchmark::kMillisecond)->Iterations(5);

}  // namespace

BENCHMARK_MAIN();
