// Contouring of a 1000 x 1000 smooth field with 50 levels.
//
// The field is a sum of four Gaussians plus a travelling wave, scaled to
// 10..1008, and contoured every 20 (levels 20 to 1000, as CTOUR chooses
// them for that interval). Three ways are timed over the same 50 levels:
//   Trace      edge marking and tracing only (trace_contour_level with
//              reused work arrays, the lines counted);
//   Lines      contour_lines, every line returned as its own arrays (what
//              contourpy's lines() gives, for the comparison script);
//   CtourDraw  the whole CTOUR: set-up, tracing, smoothing, labels and the
//              drawing through the pen into the 1024 x 768 framebuffer.
// Counters: lines and points of the 50 levels.
//
// When ZLV_CONTOUR_FIELD names a file, the field and the level list are
// written there for bench/contour_vs_contourpy.py:
//   "ZLVCFLD1", int32 NC, NR, NLEV, NLEV float32 levels, NC*NR float32
//   values (x fastest, rows from the first one), all little-endian.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <array>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "common/blocks.h"
#include "common/blocks_plot.h"
#include "control/run_state.h"
#include "platform/paths.h"
#include "platform/system.h"
#include "platform/units.h"
#include "platform/window.h"
#include "plot/contour.h"
#include "plot/display_area.h"
#include "plot/display_window.h"
#include "plot/grid_values.h"
#include "plot/pen.h"
#include "plot/stroke_glyphs.h"
#include "support/runlog.h"

namespace {

namespace fs = std::filesystem;

constexpr int32_t kN = 1000;
constexpr float kInterval = 20.0f;
constexpr std::size_t kWantedLevels = 50;

std::vector<float> make_field() {
    struct Bump {
        double x, y, s, a;  // centre (0..1), width, amplitude
    };
    constexpr std::array<Bump, 4> bumps{{{0.30, 0.35, 0.12, 1.0},
                                         {0.70, 0.60, 0.18, -0.8},
                                         {0.45, 0.80, 0.08, 0.6},
                                         {0.85, 0.20, 0.10, 0.5}}};
    std::vector<double> f(std::size_t(kN) * kN);
    for (int32_t j = 0; j < kN; ++j) {
        const double y = double(j) / (kN - 1);
        for (int32_t i = 0; i < kN; ++i) {
            const double x = double(i) / (kN - 1);
            double v = 0.25 * std::sin(9.0 * x + 4.0 * y) * std::cos(6.0 * y - 2.0 * x);
            for (const Bump& b : bumps) {
                const double dx = x - b.x, dy = y - b.y;
                v += b.a * std::exp(-(dx * dx + dy * dy) / (2.0 * b.s * b.s));
            }
            f[std::size_t(j) * kN + std::size_t(i)] = v;
        }
    }
    double lo = f[0], hi = f[0];
    for (double v : f) {
        lo = std::min(lo, v);
        hi = std::max(hi, v);
    }
    // 10..1008: base 20 and top 1000 lie strictly inside, 49.9 intervals of
    // 20 fit the default level limit, so CTOUR keeps the interval.
    std::vector<float> out(f.size());
    for (std::size_t k = 0; k < f.size(); ++k) out[k] = float(10.0 + 998.0 * (f[k] - lo) / (hi - lo));
    return out;
}

void put_i32(std::ofstream& out, int32_t v) {
    const auto u = uint32_t(v);
    const std::array<char, 4> b{char(u & 255), char((u >> 8) & 255), char((u >> 16) & 255),
                                char((u >> 24) & 255)};
    out.write(b.data(), 4);
}
void put_f32(std::ofstream& out, float v) {
    uint32_t u = 0;
    static_assert(sizeof u == sizeof v);
    std::memcpy(&u, &v, 4);
    put_i32(out, int32_t(u));
}

// The field, its levels and a home folder for the run log of CTOUR.
struct ContourFixture {
    std::vector<float> a = make_field();
    zlv::ContourSetup setup;
    std::vector<zlv::ContourLevel> levels;
    std::vector<int16_t> iw = std::vector<int16_t>(std::size_t(kN) * kN);
    std::array<float, zlv::kContourLineMax> x{}, y{};
    std::array<float, zlv::kContourRingSlots> xs{}, ys{};
    fs::path dir;
    std::string why;  // set when the fixture cannot be used

    ContourFixture() {
        std::string tmpl = (fs::temp_directory_path() / "zlv-contour-bench-XXXXXX").string();
        if (::mkdtemp(tmpl.data()) == nullptr) {
            why = "mkdtemp failed";
            return;
        }
        dir = tmpl;
        zlv::plat::set_home_dir(dir);
        zlv::plat::sys_set_fast_clock(true);
        zlv::reset_run_state();
        no_limits();
        // The run log takes CTOUR's two lines per pass, as in the program.
        zlv::io::open_text(zlv::kUnitRunLog, "M.OUT", zlv::io::Status::Replace);
        float cint = kInterval;
        setup = zlv::contour_setup(a, kN, kN, cint);
        levels = zlv::contour_level_list(setup);
        if (levels.size() != kWantedLevels) {
            why = "expected 50 levels, got " + std::to_string(levels.size());
            return;
        }
        if (const char* path = std::getenv("ZLV_CONTOUR_FIELD"); path && *path) write_field(path);
    }
    ~ContourFixture() {
        zlv::io::close_all();
        std::error_code ec;
        if (!dir.empty()) fs::remove_all(dir, ec);
    }
    ContourFixture(const ContourFixture&) = delete;
    ContourFixture& operator=(const ContourFixture&) = delete;

    static void no_limits() {
        zlv::DRWLIM.VMN = -9.0e31f;
        zlv::DRWLIM.VMX = 9.0e31f;
    }

    void write_field(const char* path) {
        std::ofstream out(path, std::ios::binary | std::ios::trunc);
        out.write("ZLVCFLD1", 8);
        put_i32(out, kN);
        put_i32(out, kN);
        put_i32(out, int32_t(levels.size()));
        for (const auto& l : levels) put_f32(out, l.value);
        for (float v : a) put_f32(out, v);
        if (!out) why = std::string("cannot write ") + path;
    }
};

ContourFixture& fixture() {
    static ContourFixture f;
    return f;
}

bool usable(benchmark::State& state) {
    if (fixture().why.empty()) return true;
    state.SkipWithError(fixture().why.c_str());
    for (auto _ : state) {}
    return false;
}

void BM_Contour50_Trace(benchmark::State& state) {
    if (!usable(state)) return;
    ContourFixture& f = fixture();
    int64_t lines = 0, points = 0;
    const zlv::ContourLineSink count = [&](std::span<float> x, std::span<float>, bool) {
        ++lines;
        points += int64_t(x.size());
    };
    for (auto _ : state) {
        lines = points = 0;
        for (const auto& lev : f.levels)
            zlv::trace_contour_level(f.a, kN, kN, lev.value, f.setup.eps, f.setup.nmiss, false, f.iw,
                                     f.x, f.y, count);
        benchmark::DoNotOptimize(points);
    }
    state.counters["lines"] = double(lines);
    state.counters["points"] = double(points);
}
BENCHMARK(BM_Contour50_Trace)->Unit(benchmark::kMillisecond);

void BM_Contour50_Lines(benchmark::State& state) {
    if (!usable(state)) return;
    ContourFixture& f = fixture();
    int64_t lines = 0, points = 0;
    for (auto _ : state) {
        lines = points = 0;
        for (const auto& lev : f.levels) {
            const auto got = zlv::contour_lines(f.a, kN, kN, lev.value, f.setup.eps, false);
            lines += int64_t(got.size());
            for (const auto& l : got) points += int64_t(l.x.size());
            benchmark::DoNotOptimize(got.data());
        }
    }
    state.counters["lines"] = double(lines);
    state.counters["points"] = double(points);
}
BENCHMARK(BM_Contour50_Lines)->Unit(benchmark::kMillisecond);

void BM_Contour50_CtourDraw(benchmark::State& state) {
    if (!usable(state)) return;
    ContourFixture& f = fixture();
    // The window at its largest size; no plan window, so CTRANS maps the
    // grid into its default frame.
    zlv::plat::window_reset();
    auto& geo = zlv::SCRNGEO;
    geo.IWIDTH = 1024;
    geo.IHEIGT = 768;
    geo.MAXX = geo.IXMAX = 1023;
    geo.MAXY = geo.IYMAX = 767;
    zlv::PLTWIN.XLLFT = zlv::PLTWIN.YLLFT = zlv::PLTWIN.XURHT = zlv::PLTWIN.YURHT = 9.9e31f;
    int64_t segments = 0;
    zlv::set_contour_drawing({
        .ctrans = [](std::span<float> x, std::span<float> y, int32_t n, int32_t nc,
                     int32_t nr) { zlv::CTRANS(x, y, n, nc, nr); },
        .plot =
            [&segments](float x, float y, int16_t ipen) {
                ++segments;
                zlv::PLOT(x, y, ipen);
            },
        .pltdig = [](float x, float y, float v, float size) { zlv::PLTDIG(x, y, v, size); },
        .plttext = {},
    });
    const uint64_t gen0 = zlv::plat::framebuffer_generation();
    for (auto _ : state) {
        segments = 0;
        float cint = kInterval;
        zlv::CTOUR(f.a, kN, kN, f.x, f.y, f.xs, f.ys, f.iw, cint);
        benchmark::DoNotOptimize(segments);
    }
    zlv::set_contour_drawing({});
    if (zlv::plat::framebuffer_generation() == gen0) state.SkipWithError("nothing reached the framebuffer");
    state.counters["pen_calls"] = double(segments);
}
BENCHMARK(BM_Contour50_CtourDraw)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
