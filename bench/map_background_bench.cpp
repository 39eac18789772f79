// Drawing a map background with its bitmap save against loading it back.
//
// A written grid file of NCEP grid 211 (Lambert, 93 x 65) is opened
// through GRDOPN, whose display set-up chooses the default area (the grid
// centre, the whole grid) over the world map outlines. Two things are
// timed on that area:
//   Build  QCNMP1 with its last build forgotten (the outline, line and
//          section layers projected again), then XFERMAP (layers drawn on
//          the cleared window, "PLAN.BMP" saved);
//   Load   DMPXYMAP ("PLAN.BMP" loaded at pixel 0, 0), what every new frame
//          does instead of the build;
//   Cache  the same area opened again with its map in the map cache:
//          QCNMP1 with its last build forgotten finds the area in
//          "MAPFIL\MAP.IDX" and copies the two layers back instead of
//          projecting them, then XFERMAP as in Build.
// The last lines printed are the ratios build / load and build / cache
// measured in this run.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <string>

#include "bench/bench_home.h"
#include "common/blocks.h"
#include "common/blocks_grid.h"
#include "common/blocks_plot.h"
#include "fields/display_state.h"
#include "plot/display_area.h"
#include "plot/map_background.h"
#include "plot/map_cache.h"
#include "plot/map_layers.h"

namespace {

namespace zb = zlv::bench;

struct Bounds {
    int32_t jmin = 0, jmax = 0, imin = 0, imax = 0;
};

// The opened file and the sub-area QCNMP1 is called with by the area
// set-up (the window of the area in full-grid units, before the clip to
// the grid).
struct MapFixture {
    zb::PlotHome home;
    Bounds b;
    std::string why;

    MapFixture() {
        if (!home.ok) {
            why = home.why;
            return;
        }
        // The previous area again, in full-grid units as QCNMP1 sees it.
        int32_t istat = 0;
        zlv::STQCN1(990.0f, 990.0f, 990.0f, istat);
        const auto& w = zlv::PLTWIN;
        if (w.XLLFT >= 1.0e29f) {
            why = "no plan window after the area set-up";
            return;
        }
        b = {int32_t(w.YLLFT), int32_t(w.YURHT + 0.99999f), int32_t(w.XLLFT), int32_t(w.XURHT + 0.99999f)};
        build();
        if (home.file_size("QCONTEMP.OUT") <= 16) why = "outline layer empty (map file not read?)";
        else if (home.file_size("PLAN.BMP") == 0) why = "PLAN.BMP not saved";
    }

    void build() {
        auto& ps = zlv::PLTSTAT;
        ps.IYSTH = int16_t(b.jmin);
        ps.IYNTH = int16_t(b.jmax);
        ps.IXWST = int16_t(b.imin);
        ps.IXEST = int16_t(b.imax);
        zlv::SECTN.MAPRDR = false;
        zlv::SECTN.AREACH = false;
        zlv::reset_map_background_state();
        zlv::QCNMP1(b.jmin, b.jmax, b.imin, b.imax);
        zlv::XFERMAP();
    }
};

MapFixture& fixture() {
    static MapFixture f;
    return f;
}

double build_seconds = 0, load_seconds = 0, cache_seconds = 0;

bool usable(benchmark::State& state) {
    if (fixture().why.empty()) return true;
    state.SkipWithError(fixture().why.c_str());
    for (auto _ : state) {}
    return false;
}

template <class F>
double timed_loop(benchmark::State& state, F&& body) {
    int64_t n = 0;
    const auto t0 = std::chrono::steady_clock::now();
    for (auto _ : state) {
        body();
        ++n;
    }
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count() /
           double(std::max<int64_t>(n, 1));
}

void BM_MapBackground_BuildAndSave(benchmark::State& state) {
    if (!usable(state)) return;
    MapFixture& f = fixture();
    std::filesystem::remove(f.home.dir / "MAPFIL/MAP.IDX");  // nothing cached: every open builds
    build_seconds = timed_loop(state, [&] { f.build(); });
    state.counters["outline_bytes"] = double(f.home.file_size("QCONTEMP.OUT"));
    state.counters["line_bytes"] = double(f.home.file_size("QCONLTLN.OUT"));
}
BENCHMARK(BM_MapBackground_BuildAndSave)->Unit(benchmark::kMillisecond);

void BM_MapBackground_Load(benchmark::State& state) {
    if (!usable(state)) return;
    MapFixture& f = fixture();
    load_seconds = timed_loop(state, [] { zlv::DMPXYMAP(); });
    state.counters["bmp_bytes"] = double(f.home.file_size("PLAN.BMP"));
}
BENCHMARK(BM_MapBackground_Load)->Unit(benchmark::kMillisecond);

void BM_MapBackground_FromCacheAndSave(benchmark::State& state) {
    if (!usable(state)) return;
    MapFixture& f = fixture();
    f.build();
    zlv::LSDMAP(0);
    bool found = false;
    zlv::GETMAP(found, zlv::GRDGEO.ORIENW);
    if (!found) {
        state.SkipWithError("the area was not found in the map cache");
        for (auto _ : state) {}
        return;
    }
    cache_seconds = timed_loop(state, [&] { f.build(); });
    std::filesystem::remove(f.home.dir / "MAPFIL/MAP.IDX");
}
BENCHMARK(BM_MapBackground_FromCacheAndSave)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    if (build_seconds > 0 && load_seconds > 0) {
        std::printf("map background (grid 211, %s): build+save %.3f ms, load %.3f ms, ratio build/load %.1f\n",
                    fixture().home.map_source.c_str(), 1e3 * build_seconds, 1e3 * load_seconds,
                    build_seconds / load_seconds);
    }
    if (build_seconds > 0 && cache_seconds > 0) {
        std::printf("map cache (grid 211): build+save %.3f ms, from the cache+save %.3f ms, ratio build/cache %.1f\n",
                    1e3 * build_seconds, 1e3 * cache_seconds, build_seconds / cache_seconds);
    }
    if (build_seconds <= 0 || load_seconds <= 0 || cache_seconds <= 0) {
        std::printf("map background: ratio not measured (%s)\n",
                    fixture().why.empty() ? "a benchmark did not run" : fixture().why.c_str());
    }
    return 0;
}
