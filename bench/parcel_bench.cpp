// CAPE and CIN of a 200 x 200 window with 40 levels (CALCCAPE, the surface
// parcel and the most unstable one) on one thread and on every core, each
// pass working every point out; and the pair of statements CAPE then CIN
// (the CIN kept from the CAPE pass) for the surface and most unstable
// parcels on one thread and on every core, the most unstable one with
// virtual temperatures and the mixed-layer parcel on every core. The ratios and the columns per second are printed at
// the end.
//
// The soundings vary over the window: a warm, moist ground in one corner,
// cold and dry air in the other, so that parcels with and without a level
// of free convection, deep and shallow, are all present.
#include <benchmark/benchmark.h>

#include <time.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "common/blocks.h"
#include "common/text.h"
#include "diagnostics/cape_cin.h"
#include "diagnostics/column_threads.h"
#include "platform/window.h"

namespace {

constexpr int32_t kNx = 200, kNy = 200, kLevels = 40;
constexpr std::size_t kN = std::size_t(kNx) * std::size_t(kNy);

const std::vector<float>& soundings() {
    static const std::vector<float> a = [] {
        std::vector<float> s(kN * 10 * kLevels, 9.9e31f);
        for (int32_t j = 0; j < kNy; ++j)
            for (int32_t i = 0; i < kNx; ++i) {
                const std::size_t pt = std::size_t(j) * kNx + std::size_t(i);
                const float t0 = 5.0f + 27.0f * float(i) / kNx;     // ground temperature
                const float dep0 = 1.0f + 12.0f * float(j) / kNy;   // ground dew-point depression
                float z = 100.0f, tprev = 0, pprev = 0;
                for (int32_t l = 0; l < kLevels; ++l) {
                    const float p = 1000.0f - 22.5f * float(l);
                    const float t = t0 + 52.0f * std::log(std::max(p, 200.0f) / 1000.0f) +
                                    (p < 900.0f && p > 850.0f ? 2.0f : 0.0f);
                    const float td = t - std::min(30.0f, dep0 + 0.06f * (1000.0f - p));
                    if (l > 0) z += 29.3f * (0.5f * (t + tprev) + 273.15f) * std::log(pprev / p);
                    const std::size_t b = std::size_t(l) * 10 * kN + pt;
                    s[b] = p, s[b + kN] = z, s[b + 2 * kN] = t, s[b + 3 * kN] = td;
                    tprev = t, pprev = p;
                }
            }
        return s;
    }();
    return a;
}

void run(benchmark::State& state, int32_t iopt, int32_t choice, int32_t threads) {
    zlv::plat::window_reset();
    const auto& snd = soundings();
    std::vector<float> out(kN);
    zlv::DIAGSET.IPARCL = choice;
    zlv::set_column_threads(threads);
    for (auto _ : state) {
        zlv::forget_kept_cape_cin();  // every pass works the points out
        zlv::CALCCAPE(out, snd, kLevels, kNx, kNy, iopt);
        benchmark::DoNotOptimize(out.data());
    }
    zlv::set_column_threads(0);
    state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(kN));
}

double clock_seconds(clockid_t id) {
    timespec t{};
    clock_gettime(id, &t);
    return double(t.tv_sec) + 1e-9 * double(t.tv_nsec);
}

// The two statements CAPE and then CIN on THREADS threads (0: every core):
// the second takes the CIN grid that the first worked out along with the
// CAPE. Besides the benchmark's own time, each pass is timed on the clocks
// that bench/cape_vs_ncl.py reads on NCL's side: the boot-time clock (the
// one of /proc/uptime) and the process's CPU time. The counters give them
// with the thread count, the window's mean (no CAPE counted as 0) and
// largest CAPE and the number of points with CAPE. VIRTUAL: the parcel's buoyancy from virtual temperatures.
void run_pair(benchmark::State& state, int32_t choice, int32_t threads, bool virtual_t = false) {
    zlv::plat::window_reset();
    const auto& snd = soundings();
    std::vector<float> cape(kN), cin(kN);
    zlv::DIAGSET.IPARCL = choice;
    zlv::DIAGSET.LVTMP = virtual_t;
    zlv::set_column_threads(threads);
    double wall = 0, cpu = 0;
    for (auto _ : state) {
        const double w0 = clock_seconds(CLOCK_BOOTTIME), c0 = clock_seconds(CLOCK_PROCESS_CPUTIME_ID);
        zlv::forget_kept_cape_cin();
        zlv::CALCCAPE(cape, snd, kLevels, kNx, kNy, 1);
        benchmark::DoNotOptimize(cape.data());
        zlv::CALCCAPE(cin, snd, kLevels, kNx, kNy, -1);
        benchmark::DoNotOptimize(cin.data());
        wall += clock_seconds(CLOCK_BOOTTIME) - w0;
        cpu += clock_seconds(CLOCK_PROCESS_CPUTIME_ID) - c0;
    }
    double sum = 0, top = 0, points = 0;
    for (float c : cape)
        if (c > 0) sum += c, top = std::max(top, double(c)), ++points;
    const double n = double(std::max<int64_t>(int64_t(state.iterations()), 1));
    state.counters["threads"] = zlv::column_threads();
    state.counters["boot_s"] = wall / n;
    state.counters["cpu_s"] = cpu / n;
    state.counters["mean_cape"] = sum / double(kN);
    state.counters["max_cape"] = top;
    state.counters["cape_points"] = points;
    zlv::DIAGSET.LVTMP = false;
    zlv::set_column_threads(0);
    state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(kN));
}

void BM_Cape_Surface_1Thread(benchmark::State& s) { run(s, 1, 1, 1); }
void BM_Cape_Surface_AllCores(benchmark::State& s) { run(s, 1, 1, 0); }
void BM_Cin_Surface_AllCores(benchmark::State& s) { run(s, -1, 1, 0); }
void BM_Cape_MostUnstable_1Thread(benchmark::State& s) { run(s, 1, 0, 1); }
void BM_Cape_MostUnstable_AllCores(benchmark::State& s) { run(s, 1, 0, 0); }
void BM_Cin_MostUnstable_AllCores(benchmark::State& s) { run(s, -1, 0, 0); }
void BM_CapeThenCin_Surface_1Thread(benchmark::State& s) { run_pair(s, 1, 1); }
void BM_CapeThenCin_Surface_AllCores(benchmark::State& s) { run_pair(s, 1, 0); }
void BM_CapeThenCin_MostUnstable_1Thread(benchmark::State& s) { run_pair(s, 0, 1); }
void BM_CapeThenCin_MostUnstable_AllCores(benchmark::State& s) { run_pair(s, 0, 0); }
void BM_CapeThenCin_MostUnstableVirtual_AllCores(benchmark::State& s) { run_pair(s, 0, 0, true); }
void BM_CapeThenCin_MixedLayer_AllCores(benchmark::State& s) { run_pair(s, 2, 0); }
BENCHMARK(BM_Cape_Surface_1Thread)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(2);
BENCHMARK(BM_Cape_Surface_AllCores)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
BENCHMARK(BM_Cin_Surface_AllCores)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
BENCHMARK(BM_Cape_MostUnstable_1Thread)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);
BENCHMARK(BM_Cape_MostUnstable_AllCores)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(2);
BENCHMARK(BM_Cin_MostUnstable_AllCores)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(2);
BENCHMARK(BM_CapeThenCin_Surface_1Thread)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);
BENCHMARK(BM_CapeThenCin_Surface_AllCores)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
BENCHMARK(BM_CapeThenCin_MostUnstable_1Thread)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);
BENCHMARK(BM_CapeThenCin_MostUnstable_AllCores)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(2);
BENCHMARK(BM_CapeThenCin_MostUnstableVirtual_AllCores)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);
BENCHMARK(BM_CapeThenCin_MixedLayer_AllCores)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(2);

// Console output as usual, with the real time per iteration kept by name.
class TimeKeeper : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        for (const auto& r : runs)
            if (r.run_type == Run::RT_Iteration && !r.error_occurred)
                times[r.benchmark_name()] = r.GetAdjustedRealTime() * 1e-3;  // ms to s
        ConsoleReporter::ReportRuns(runs);
    }
    double time(const std::string& prefix) const {
        for (const auto& [name, t] : times)
            if (name.rfind(prefix, 0) == 0) return t;
        return -1.0;
    }
    void print(const char* what, const std::string& many, const std::string& one) const {
        const double a = time(many), b = time(one);
        if (a <= 0 || b <= 0) return;
        std::printf("%-24s all cores / one thread time %5.2f, %9.0f columns/s\n", what, a / b,
                    double(kN) / a);
    }
    std::map<std::string, double> times;
};

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    TimeKeeper reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    std::printf("\nCAPE of 200 x 200 columns, 40 levels, %d threads against one (below 1 is"
                " faster):\n",
                zlv::column_threads());
    reporter.print("surface parcel:", "BM_Cape_Surface_AllCores", "BM_Cape_Surface_1Thread");
    reporter.print("most unstable parcel:", "BM_Cape_MostUnstable_AllCores",
                   "BM_Cape_MostUnstable_1Thread");
    std::printf("CAPE and then CIN (two statements, the second from the first's pass), all cores:\n");
    for (const char* parcel : {"Surface", "MostUnstable", "MixedLayer"}) {
        const double t = reporter.time(std::string("BM_CapeThenCin_") + parcel + "_AllCores");
        if (t > 0) std::printf("  %-34s %9.0f columns/s\n", parcel, double(kN) / t);
    }
    benchmark::Shutdown();
    return 0;
}
