// Windowed, strided field read against a full decode of the same field.
//
// A 1000 x 1000 field (version 2, 40 records per field) is written with the
// grid-file writer and made the active file. Three reads are timed:
//   FullDecode      the whole grid, stride 1 (1,000,000 values);
//   WindowStrided   columns 201..500, rows 101..400, stride 4 (75 x 75);
//   ThinnedWhole    the whole grid, stride 14 (72 x 72).
// Counters: records read and codes decoded per read, and for the two
// 5000-point reads the time ratio against the full decode measured in the
// same run ("x_faster").
#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <filesystem>
#include <string>
#include <unistd.h>
#include <vector>

#include "common/blocks_grid.h"
#include "control/run_state.h"
#include "gridfile/field_read.h"
#include "gridwrite/grid_file_writer.h"
#include "platform/paths.h"
#include "platform/system.h"
#include "tests/gridfile/grid_fixture.h"

namespace {

namespace gw = zlv::gridwrite;
constexpr int kN = 1000;

struct Fixture {
    std::string dir;
    Fixture() {
        std::string tmpl = (std::filesystem::temp_directory_path() / "zlv-bench-XXXXXX").string();
        if (::mkdtemp(tmpl.data()) == nullptr) std::abort();
        dir = tmpl;
        zlv::plat::set_home_dir(dir);
        zlv::plat::sys_set_fast_clock(true);
        zlv::reset_run_state();
        gw::FileDesc d;
        d.version = 2;
        d.xs = 1;
        d.xe = kN;
        d.ys = 1;
        d.ye = kN;
        d.records_per_field = 40;
        d.gds[0] = 5;
        d.gds[1] = kN;
        d.gds[2] = kN;
        for (const char* p : {"ALAT", "HGHT"}) {
            gw::Field f;
            f.parm = gw::code4(p);
            f.level = gw::code4(" 500");
            f.values.resize(static_cast<std::size_t>(kN) * kN);
            for (int j = 0; j < kN; ++j)
                for (int i = 0; i < kN; ++i)
                    f.values[static_cast<std::size_t>(j) * kN + i] =
                        static_cast<float>(5500.0 + 80.0 * std::sin(0.01 * i) * std::cos(0.013 * j));
            d.fields.push_back(std::move(f));
        }
        const auto res = gw::write_grid_file(dir + "/BIG.GRD", d);
        if (!res.ok || !zlv::testfix::activate_grid_file(dir + "/BIG.GRD", dir).ok) std::abort();
    }
    ~Fixture() {
        zlv::io::close_all();
        std::error_code ec;
        std::filesystem::remove_all(dir, ec);
    }
};

Fixture& fixture() {
    static Fixture f;
    return f;
}

std::vector<float>& grid() {
    static std::vector<float> g(static_cast<std::size_t>(kN) * kN + 40000);
    return g;
}

void set_window(int i1, int i2, int j1, int j2, int stride) {
    zlv::GRDGEO.IRDWIN = {i1, i2, j1, j2};
    zlv::GRDGEO.ISTRID = stride;
}

bool read_once() {
    int32_t ier = 0;
    zlv::GETIT(zlv::Word("HGHT"), grid(), zlv::Word(" 500"), 0, ier);
    return ier == 0;
}

// Seconds of one full decode, measured once.
double full_decode_seconds() {
    static const double s = [] {
        set_window(1, kN, 1, kN, 1);
        read_once();
        const auto t0 = std::chrono::steady_clock::now();
        constexpr int kReps = 10;
        for (int k = 0; k < kReps; ++k) read_once();
        return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count() / kReps;
    }();
    return s;
}

void run(benchmark::State& state, int i1, int i2, int j1, int j2, int stride, bool ratio) {
    fixture();
    const double full = ratio ? full_decode_seconds() : 0.0;
    set_window(i1, i2, j1, j2, stride);
    zlv::reset_field_read_stats();
    const auto t0 = std::chrono::steady_clock::now();
    int64_t n = 0;
    for (auto _ : state) {
        if (!read_once()) state.SkipWithError("read failed");
        benchmark::DoNotOptimize(grid().data());
        ++n;
    }
    const double each = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count() /
                        static_cast<double>(std::max<int64_t>(n, 1));
    const auto st = zlv::field_read_stats();
    state.counters["records_read"] = static_cast<double>(st.records_read) / static_cast<double>(std::max<int64_t>(n, 1));
    state.counters["codes"] = static_cast<double>(st.codes_decoded) / static_cast<double>(std::max<int64_t>(n, 1));
    state.counters["points"] = static_cast<double>(((i2 - i1) / stride + 1) * ((j2 - j1) / stride + 1));
    if (ratio && each > 0) state.counters["x_faster"] = full / each;
}

void FullDecode(benchmark::State& s) { run(s, 1, kN, 1, kN, 1, false); }
void WindowStrided(benchmark::State& s) { run(s, 201, 500, 101, 400, 4, true); }
void ThinnedWhole(benchmark::State& s) { run(s, 1, kN, 1, kN, 14, true); }

BENCHMARK(FullDecode)->Unit(benchmark::kMillisecond);
BENCHMARK(WindowStrided)->Unit(benchmark::kMillisecond);
BENCHMARK(ThinnedWhole)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
