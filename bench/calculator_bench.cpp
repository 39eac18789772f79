// One calculator word over a full 2,500,000-value grid stack against a
// plain memory copy of the same grid; the ratios are printed at the end.
//
//   HRLY  one grid of 2500 x 1000 values (the whole stack) times 3600
//   SSUM  two grids of 1250 x 1000 values (together the whole stack) added
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "bench/ratio_reporter.h"
#include "common/constants.h"
#include "diagnostics/grid_calculator.h"

namespace {

constexpr int32_t kFullNx = 2500, kFullNy = 1000;  // one grid = the whole stack
constexpr int32_t kHalfNx = 1250, kHalfNy = 1000;  // two grids = the whole stack

// Field-like values with a few missing points.
std::vector<float> pattern(std::size_t n) {
    std::vector<float> v(n);
    for (std::size_t k = 0; k < n; ++k) v[k] = k % 997 == 0 ? 1.0e30f : 5000.0f + float(k % 613);
    return v;
}

void BM_HRLY_FullStack(benchmark::State& state) {
    std::vector<float> g(zlv::kGridStackSize);
    const std::vector<float> fresh = pattern(g.size());
    for (auto _ : state) {
        // Refill so that every pass scales field values, not values that
        // earlier passes pushed past the missing threshold.
        state.PauseTiming();
        std::memcpy(g.data(), fresh.data(), g.size() * sizeof(float));
        state.ResumeTiming();
        int32_t nstk = 1, ier = 0;
        zlv::GCMDS(g, kFullNx, kFullNy, nstk, zlv::Word("HRLY"), ier, zlv::STKLBL.CSTKLB);
        benchmark::DoNotOptimize(g.data());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(g.size() * sizeof(float)));
}
BENCHMARK(BM_HRLY_FullStack)->Unit(benchmark::kMicrosecond)->UseRealTime();

void BM_Copy_FullGrid(benchmark::State& state) {
    const std::vector<float> src = pattern(zlv::kGridStackSize);
    std::vector<float> dst(zlv::kGridStackSize);
    for (auto _ : state) {
        std::memcpy(dst.data(), src.data(), src.size() * sizeof(float));
        benchmark::DoNotOptimize(dst.data());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(src.size() * sizeof(float)));
}
BENCHMARK(BM_Copy_FullGrid)->Unit(benchmark::kMicrosecond)->UseRealTime();

void BM_SSUM_TwoGridStack(benchmark::State& state) {
    // The top grid is zero, so the second keeps its values pass after pass.
    const std::size_t n = std::size_t(kHalfNx) * std::size_t(kHalfNy);
    std::vector<float> g = pattern(zlv::kGridStackSize);
    std::memset(g.data() + n, 0, n * sizeof(float));
    for (auto _ : state) {
        int32_t nstk = 2, ier = 0;
        zlv::GCMDS(g, kHalfNx, kHalfNy, nstk, zlv::Word("SSUM"), ier, zlv::STKLBL.CSTKLB);
        benchmark::DoNotOptimize(g.data());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(n * sizeof(float)));
}
BENCHMARK(BM_SSUM_TwoGridStack)->Unit(benchmark::kMicrosecond)->UseRealTime();

void BM_Copy_HalfGrid(benchmark::State& state) {
    const std::size_t n = std::size_t(kHalfNx) * std::size_t(kHalfNy);
    const std::vector<float> src = pattern(n);
    std::vector<float> dst(n);
    for (auto _ : state) {
        std::memcpy(dst.data(), src.data(), n * sizeof(float));
        benchmark::DoNotOptimize(dst.data());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(n * sizeof(float)));
}
BENCHMARK(BM_Copy_HalfGrid)->Unit(benchmark::kMicrosecond)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    zlv::bench::RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    std::printf("\nCalculator word against a plain copy of the same grid:\n");
    reporter.print_ratio("HRLY, 2,500,000 values (full stack):", "BM_HRLY_FullStack",
                         "BM_Copy_FullGrid");
    reporter.print_ratio("SSUM, 2 x 1,250,000 values (full stack):", "BM_SSUM_TwoGridStack",
                         "BM_Copy_HalfGrid");
    benchmark::Shutdown();
    return 0;
}
