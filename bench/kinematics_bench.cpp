// Relative vorticity of a 1000 x 1000 wind against a plain memory copy of
// one grid of the same size; the ratio is printed at the end.
//
//   RVRT  dv/dx - du/dy over the whole grid (KNMTC, centred differences,
//         one-sided on the border), the spacing grid uniform at 20 km
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <vector>

#include "bench/ratio_reporter.h"
#include "common/text.h"
#include "diagnostics/kinematics.h"

namespace {

constexpr int32_t kNx = 1000, kNy = 1000;
constexpr std::size_t kN = std::size_t(kNx) * std::size_t(kNy);

// A wavy wind with a few missing points.
void wind(std::vector<float>& u, std::vector<float>& v) {
    u.resize(kN);
    v.resize(kN);
    for (std::size_t k = 0; k < kN; ++k) {
        const float x = float(k % kNx), y = float(k / kNx);
        u[k] = k % 997 == 0 ? 1.0e30f : 20.0f + 10.0f * std::sin(0.01f * y);
        v[k] = 5.0f * std::cos(0.013f * x + 0.007f * y);
    }
}

void BM_RVRT_1000x1000(benchmark::State& state) {
    std::vector<float> u, v;
    wind(u, v);
    const std::vector<float> d(kN, 20000.0f);
    std::vector<float> out(kN);
    for (auto _ : state) {
        zlv::KNMTC({.p = d, .u = u, .v = v, .out = out, .spacing = {d, 0.0f}, .nx = kNx, .ny = kNy,
                    .i2 = kNx, .j2 = kNy, .word = zlv::Word("RVRT")});
        benchmark::DoNotOptimize(out.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(kN));
}
BENCHMARK(BM_RVRT_1000x1000)->Unit(benchmark::kMicrosecond)->UseRealTime();

void BM_Copy_1000x1000(benchmark::State& state) {
    std::vector<float> u, v;
    wind(u, v);
    std::vector<float> out(kN);
    for (auto _ : state) {
        std::memcpy(out.data(), u.data(), kN * sizeof(float));
        benchmark::DoNotOptimize(out.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(kN));
}
BENCHMARK(BM_Copy_1000x1000)->Unit(benchmark::kMicrosecond)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    zlv::bench::RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    std::printf("\nKinematics against a plain copy of one grid of the same size:\n");
    reporter.print_ratio("RVRT, 1000 x 1000 wind:", "BM_RVRT_1000x1000", "BM_Copy_1000x1000");
    benchmark::Shutdown();
    return 0;
}
