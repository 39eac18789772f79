// Fetch of the 500 hPa height at hour 24 from the converted regional run
// (NCEP grid 211, 93 x 65) against a plain memory copy of the same grid,
// and the whole plan-view statement against its fetch.
//
// The GRIB sample is converted with zlvgrib2grid (built on the grid-file
// writer library) into a fresh home folder laid out as the start-up leaves
// it (data tree, world map outlines, window, label system), opened
// in-process through GRDOPN as the program does, which also sets up the
// display area and its map background. Timed:
//   Fetch_Eta500           GETIT over the whole grid (stride 1); counter
//                          "x_slower": one fetch over one copy of the grid;
//   Copy_Eta500            that copy;
//   FetchDisplay_Eta500    GETIT over the read window and stride of the
//                          display area, the fetch the statement makes;
//   Statement_Eta500       DOIT on "HGHT 500 F24": the fetch, the contours
//                          drawn on the map background and the window
//                          saved as "PRTFIL/SCRN1.BMP"; counter
//                          "x_whole_over_fetch" against FetchDisplay;
//   StatementCpos_Eta      DOIT on "CPOS F24": the sounding of every level
//                          of the hour, CAPE worked out, contours and
//                          picture; StatementCposAgain_Eta the statement
//                          repeated, taking the CAPE grid kept;
//   FetchSoundingTemps_Eta GETIT "TEMP" F24 at every level of that
//                          sounding over the display window;
//   RequestTemp_Eta850     GRDGET "TEMP" at 850 hPa, hour 24, whole grid:
//                          the stored temperature alone;
//   RequestThte_Eta850     THETAE there, as the word "THTE" asks for it:
//                          the equivalent potential temperature derived
//                          from the stored temperature and humidity.
// The last lines printed are the ratios whole statement / fetch, derived
// field / stored temperature and CAPE statement / fetch of its
// temperatures of this run.
// Skips when the sample or the converter is missing.
#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <initializer_list>
#include <string>
#include <vector>

#include "bench/bench_home.h"
#include "bench/eta_home.h"
#include "common/blocks.h"
#include "common/blocks_grid.h"
#include "common/constants.h"
#include "control/interpreter.h"
#include "control/run_state.h"
#include "diagnostics/cape_cin.h"
#include "fields/derived_fields.h"
#include "fields/field_request.h"
#include "gridfile/field_read.h"
#include "gridfile/field_search.h"
#include "gridfile/grid_cache.h"
#include "gridfile/grid_open.h"
#include "gridfile/level_hour_lists.h"
#include "platform/keyboard.h"
#include "platform/paths.h"
#include "platform/system.h"
#include "platform/units.h"
#include "plot/labels.h"
#include "support/runlog.h"

namespace {

namespace fs = std::filesystem;

using zlv::bench::EtaHome;

EtaHome& eta() {
    static EtaHome h;
    return h;
}

// Seconds of one copy of the grid, measured once over many repetitions.
double copy_seconds() {
    static const double s = [] {
        EtaHome& h = eta();
        std::vector<float> dst(h.points());
        constexpr int kReps = 20000;
        const auto t0 = std::chrono::steady_clock::now();
        for (int k = 0; k < kReps; ++k) {
            std::memcpy(dst.data(), h.work.data(), dst.size() * sizeof(float));
            benchmark::DoNotOptimize(dst.data());
            benchmark::ClobberMemory();
        }
        return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count() / kReps;
    }();
    return s;
}

void BM_Fetch_Eta500(benchmark::State& state) {
    EtaHome& h = eta();
    if (!h.ok) {
        state.SkipWithError(h.why.c_str());
        for (auto _ : state) {}
        return;
    }
    if (!h.fetch()) {
        state.SkipWithError("HGHT 500 F24 not found");
        for (auto _ : state) {}
        return;
    }
    const double copy = copy_seconds();
    int64_t n = 0;
    const auto t0 = std::chrono::steady_clock::now();
    for (auto _ : state) {
        if (!h.fetch()) state.SkipWithError("fetch failed");
        benchmark::DoNotOptimize(h.work.data());
        ++n;
    }
    const double each =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count() / double(std::max<int64_t>(n, 1));
    state.counters["points"] = double(h.points());
    if (copy > 0) state.counters["x_slower"] = each / copy;
    state.SetBytesProcessed(n * int64_t(h.points() * sizeof(float)));
}
BENCHMARK(BM_Fetch_Eta500)->Unit(benchmark::kMicrosecond);

void BM_Copy_Eta500(benchmark::State& state) {
    EtaHome& h = eta();
    if (!h.ok || !h.fetch()) {
        state.SkipWithError(h.ok ? "HGHT 500 F24 not found" : h.why.c_str());
        for (auto _ : state) {}
        return;
    }
    std::vector<float> dst(h.points());
    for (auto _ : state) {
        std::memcpy(dst.data(), h.work.data(), dst.size() * sizeof(float));
        benchmark::DoNotOptimize(dst.data());
        benchmark::ClobberMemory();
    }
    state.counters["points"] = double(h.points());
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(dst.size() * sizeof(float)));
}
BENCHMARK(BM_Copy_Eta500)->Unit(benchmark::kMicrosecond);

double fetch_display_seconds = 0, statement_seconds = 0;

void BM_FetchDisplay_Eta500(benchmark::State& state) {
    EtaHome& h = eta();
    if (!h.ok || !h.fetch_display()) {
        state.SkipWithError(h.ok ? "HGHT 500 F24 not found" : h.why.c_str());
        for (auto _ : state) {}
        return;
    }
    h.use_display_window();
    int64_t n = 0;
    const auto t0 = std::chrono::steady_clock::now();
    for (auto _ : state) {
        if (!h.fetch()) state.SkipWithError("fetch failed");
        benchmark::DoNotOptimize(h.work.data());
        ++n;
    }
    fetch_display_seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count() / double(std::max<int64_t>(n, 1));
    h.use_whole_grid();
    state.counters["points"] = double(h.display_points());
}
BENCHMARK(BM_FetchDisplay_Eta500)->Unit(benchmark::kMicrosecond);

void BM_Statement_Eta500(benchmark::State& state) {
    EtaHome& h = eta();
    if (!h.ok) {
        state.SkipWithError(h.why.c_str());
        for (auto _ : state) {}
        return;
    }
    // One statement first: it must draw and save the picture.
    std::error_code ec;
    fs::remove(h.dir / "PRTFIL" / "SCRN1.BMP", ec);
    if (const int32_t ierr = h.statement(); ierr != 0) {
        state.SkipWithError(("statement status " + std::to_string(ierr)).c_str());
        for (auto _ : state) {}
        return;
    }
    if (h.picture_bytes() == 0) {
        state.SkipWithError("no PRTFIL/SCRN1.BMP: the plot stage is not built yet");
        for (auto _ : state) {}
        return;
    }
    int64_t n = 0;
    const auto t0 = std::chrono::steady_clock::now();
    for (auto _ : state) {
        if (h.statement() != 0) state.SkipWithError("statement failed");
        ++n;
    }
    statement_seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count() / double(std::max<int64_t>(n, 1));
    state.counters["bmp_bytes"] = double(h.picture_bytes());
    if (fetch_display_seconds > 0) state.counters["x_whole_over_fetch"] = statement_seconds / fetch_display_seconds;
}
BENCHMARK(BM_Statement_Eta500)->Unit(benchmark::kMicrosecond);

double cpos_seconds = 0, cpos_again_seconds = 0, temps_seconds = 0;
std::size_t sounding_levels = 0;

// The level and hour lists of hour 24 on disk, as a listing leaves them:
// the sounding is assembled from the level list of the request's hour.
void write_lists_of_hour24() {
    auto& fs = zlv::FLDSPEC;
    const int16_t kept = fs.IFHR;
    fs.IFHR = 24;
    char st = '0';
    zlv::SAVLVTM(st);
    fs.IFHR = kept;
}

// The CAPE statement "CPOS F24": the sounding assembled from every level of
// the hour, CAPE of the surface parcel on all cores, contours and picture.
// KEPT false: the CAPE grid is worked out each time; true: the statement
// repeated takes the grid kept by the one before.
void statement_cpos(benchmark::State& state, bool kept, double& seconds) {
    EtaHome& h = eta();
    if (h.ok) write_lists_of_hour24();
    if (!h.ok) {
        state.SkipWithError(h.why.c_str());
        for (auto _ : state) {}
        return;
    }
    if (const int32_t ierr = h.statement({"CPOS", "F24"}); ierr != 0) {
        state.SkipWithError(("CPOS statement status " + std::to_string(ierr)).c_str());
        for (auto _ : state) {}
        return;
    }
    int64_t n = 0;
    const auto t0 = std::chrono::steady_clock::now();
    for (auto _ : state) {
        if (!kept) zlv::forget_kept_cape_cin();
        if (h.statement({"CPOS", "F24"}) != 0) state.SkipWithError("statement failed");
        ++n;
    }
    seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count() /
              double(std::max<int64_t>(n, 1));
    state.counters["points"] = double(h.display_points());
}
void BM_StatementCpos_Eta(benchmark::State& state) { statement_cpos(state, false, cpos_seconds); }
BENCHMARK(BM_StatementCpos_Eta)->Unit(benchmark::kMillisecond);
void BM_StatementCposAgain_Eta(benchmark::State& state) {
    statement_cpos(state, true, cpos_again_seconds);
}
BENCHMARK(BM_StatementCposAgain_Eta)->Unit(benchmark::kMillisecond);

// The plain fetch of the temperatures the CAPE statement reads: GETIT "TEMP"
// at hour 24 at every level of its sounding (the level list the statement
// left in DIAGSET.PLVLST) where the file stores one, over the display window.
void BM_FetchSoundingTemps_Eta(benchmark::State& state) {
    EtaHome& h = eta();
    if (h.ok) write_lists_of_hour24();
    if (!h.ok || h.statement({"CPOS", "F24"}) != 0) {
        state.SkipWithError(h.ok ? "CPOS statement failed" : h.why.c_str());
        for (auto _ : state) {}
        return;
    }
    // The levels whose temperature is stored (the surface's comes from
    // the lowest boundary layer when it is not).
    std::vector<zlv::Word> levels;
    h.use_display_window();
    for (const auto& lv : zlv::DIAGSET.PLVLST) {
        int32_t ier = 0;
        if (!lv.blank()) zlv::GETIT(zlv::Word("TEMP"), h.work, lv, 24, ier);
        if (!lv.blank() && ier == 0) levels.push_back(lv);
    }
    h.use_whole_grid();
    auto fetch_all = [&] {
        h.use_display_window();
        bool all = true;
        for (const auto& lv : levels) {
            int32_t ier = 0;
            zlv::GETIT(zlv::Word("TEMP"), h.work, lv, 24, ier);
            all = all && ier == 0;
        }
        h.use_whole_grid();
        return all;
    };
    if (levels.empty() || !fetch_all()) {
        state.SkipWithError("no temperature of the sounding's levels is stored");
        for (auto _ : state) {}
        return;
    }
    int64_t n = 0;
    const auto t0 = std::chrono::steady_clock::now();
    for (auto _ : state) {
        fetch_all();
        benchmark::DoNotOptimize(h.work.data());
        ++n;
    }
    temps_seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count() /
                    double(std::max<int64_t>(n, 1));
    sounding_levels = levels.size();
    state.counters["levels"] = double(levels.size());
    if (cpos_seconds > 0) state.counters["x_cpos_over_fetch"] = cpos_seconds / temps_seconds;
}
BENCHMARK(BM_FetchSoundingTemps_Eta)->Unit(benchmark::kMicrosecond);

double request_seconds[2] = {0, 0};  // "TEMP", "THTE" at 850 hPa

// One field request of CODE at 850 hPa, hour 24, over the whole grid.
void request_850(benchmark::State& state, const char* code, double& seconds) {
    EtaHome& h = eta();
    if (!h.ok) {
        state.SkipWithError(h.why.c_str());
        for (auto _ : state) {}
        return;
    }
    auto& fs = zlv::FLDSPEC;
    fs.CLVL = " 850";
    fs.IFHR = 24;
    fs.LVLOP = 0;
    fs.TIMOP = 0;
    const bool derived = std::string(code) == "THTE";
    auto once = [&] {
        int32_t ier = 0;
        if (derived)
            zlv::THETAE(h.work, h.nx, h.ny, 1, 1, ier);
        else
            zlv::GRDGET(zlv::Word(code), h.work, h.nx, h.ny, ier);
        return ier == 0;
    };
    if (!once()) {
        state.SkipWithError((std::string(code) + " 850 F24 not delivered").c_str());
        for (auto _ : state) {}
        return;
    }
    int64_t n = 0;
    const auto t0 = std::chrono::steady_clock::now();
    for (auto _ : state) {
        if (!once()) state.SkipWithError("request failed");
        benchmark::DoNotOptimize(h.work.data());
        ++n;
    }
    seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count() /
              double(std::max<int64_t>(n, 1));
    state.counters["points"] = double(h.points());
}
void BM_RequestTemp_Eta850(benchmark::State& state) { request_850(state, "TEMP", request_seconds[0]); }
BENCHMARK(BM_RequestTemp_Eta850)->Unit(benchmark::kMicrosecond);
void BM_RequestThte_Eta850(benchmark::State& state) { request_850(state, "THTE", request_seconds[1]); }
BENCHMARK(BM_RequestThte_Eta850)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    if (statement_seconds > 0 && fetch_display_seconds > 0) {
        std::printf("statement HGHT 500 F24 (fetch, contours, SCRN1.BMP) %.1f us, fetch alone %.1f us "
                    "(%zu points), ratio whole/fetch %.1f\n",
                    1e6 * statement_seconds, 1e6 * fetch_display_seconds, eta().display_points(),
                    statement_seconds / fetch_display_seconds);
    }
    if (request_seconds[0] > 0 && request_seconds[1] > 0) {
        std::printf("derived THTE 850 F24 %.1f us, stored TEMP 850 F24 %.1f us (%zu points), "
                    "ratio derived/stored %.1f\n",
                    1e6 * request_seconds[1], 1e6 * request_seconds[0], eta().points(),
                    request_seconds[1] / request_seconds[0]);
    }
    if (cpos_seconds > 0 && temps_seconds > 0) {
        std::printf("statement CPOS F24 (sounding, CAPE, contours, SCRN1.BMP) %.1f ms, fetch of its "
                    "%zu temperatures %.1f ms (%zu points), ratio whole/fetch %.1f\n",
                    1e3 * cpos_seconds, sounding_levels, 1e3 * temps_seconds, eta().display_points(),
                    cpos_seconds / temps_seconds);
        if (cpos_again_seconds > 0)
            std::printf("statement CPOS F24 repeated (CAPE grid kept) %.1f ms, ratio whole/fetch %.1f\n",
                        1e3 * cpos_again_seconds, cpos_again_seconds / temps_seconds);
    }
    return 0;
}
