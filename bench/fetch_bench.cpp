// Fetch of the 500 hPa height at hour 24 from the converted regional run
// (NCEP grid 211, 93 x 65) against a plain memory copy of the same grid.
//
// The GRIB sample is converted with zlvgrib2grid into a fresh home folder,
// opened in-process through GRDOPN as the program does, and read with GETIT
// over the whole grid (stride 1). Counter "x_slower": the time of one fetch
// over the time of one copy of the fetched grid, both measured in this run.
// Skips when the sample or the converter is missing.
#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "common/blocks.h"
#include "common/blocks_grid.h"
#include "common/run_state.h"
#include "control/runlog.h"
#include "gridfile/field_read.h"
#include "gridfile/grid_cache.h"
#include "gridfile/grid_open.h"
#include "platform/keyboard.h"
#include "platform/paths.h"
#include "platform/system.h"
#include "platform/units.h"

namespace {

namespace fs = std::filesystem;

fs::path sample_path() {
    if (const char* e = std::getenv("ZLV_ETA_GRB")) return e;
    return fs::path(ZLV_SOURCE_DIR) / "build/deps/root/usr/share/doc/python-grib-doc/examples/eta.grb";
}

std::string source_file(const std::string& rel) {
    std::ifstream in(fs::path(ZLV_SOURCE_DIR) / rel, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void write_file(const fs::path& p, const std::string& bytes) {
    fs::create_directories(p.parent_path());
    std::ofstream out(p, std::ios::binary);
    out << bytes;
}

bool convert(const fs::path& grb, const fs::path& out) {
    std::vector<std::string> argv_s{std::string(ZLV_TOOLS_DIR) + "/zlvgrib2grid", "--quiet", "--version", "2",
                                    "--id", "211E", grb.string(), out.string()};
    pid_t pid = fork();
    if (pid == 0) {
        int null = open("/dev/null", O_WRONLY);
        dup2(null, 1);
        dup2(null, 2);
        std::vector<char*> argv;
        for (auto& a : argv_s) argv.push_back(a.data());
        argv.push_back(nullptr);
        execv(argv[0], argv.data());
        _exit(127);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// The converted run opened in a temporary home; ok false with why set when
// the sample, the converter or the open failed.
struct EtaHome {
    fs::path dir;
    bool ok = false;
    std::string why;
    int32_t nx = 0, ny = 0;
    std::vector<float> work = std::vector<float>(1200000, 0.0f);

    EtaHome() {
        std::string tmpl = (fs::temp_directory_path() / "zlv-fetch-bench-XXXXXX").string();
        if (::mkdtemp(tmpl.data()) == nullptr) {
            why = "mkdtemp failed";
            return;
        }
        dir = tmpl;
        if (!fs::exists(sample_path())) {
            why = "sample missing: " + sample_path().string();
            return;
        }
        fs::create_directories(dir / "GRIDDATA");
        if (!convert(sample_path(), dir / "GRIDDATA" / "ETA.GRD")) {
            why = "zlvgrib2grid failed or is not built";
            return;
        }
        zlv::plat::set_home_dir(dir);
        zlv::plat::sys_set_fast_clock(true);
        zlv::reset_run_state();
        zlv::reset_grid_open_state();
        zlv::reset_field_search();
        for (const char* rel : {"DATA/MESSAGES.FTN", "GRIB/GRID.DAT", "DATA/MAPTYPE.DAT"})
            write_file(dir / rel, source_file(std::string("data/") + rel));
        write_file(dir / "CMDS.LST", std::string(79, ' ') + "\n");
        fs::create_directories(dir / "USER");
        namespace io = zlv::io;
        io::open_text(zlv::kUnitRunLog, "M.OUT", io::Status::Replace);
        io::open(zlv::kUnitGridCache, {.file = "GRIDRCTY.DAT", .status = io::Status::Unknown,
                                       .access = io::Access::Direct, .form = io::Form::Unformatted,
                                       .recl = zlv::kCacheRecordBytes});
        io::open(zlv::kUnitGridGds, {.file = "GRIDGDS.DAT", .status = io::Status::Unknown,
                                     .access = io::Access::Direct, .form = io::Form::Unformatted,
                                     .recl = zlv::kGdsRecordBytes});
        zlv::SETUP.DATDIR = "GRIDDATA";
        zlv::DIAGSET.LAUTO = true;
        zlv::DIAGSET.AUTOFILE = "ETA.GRD";
        zlv::plat::kbd_use_script(std::string(200, '\r'));
        int32_t ier = 0;
        zlv::GRDOPN(true, nx, ny, work, ier);
        if (ier != 0) {
            why = "GRDOPN status " + std::to_string(ier);
            return;
        }
        // The whole grid, unthinned.
        zlv::GRDGEO.IRDWIN = {1, nx, 1, ny};
        zlv::GRDGEO.ISTRID = 1;
        ok = true;
    }
    ~EtaHome() {
        zlv::io::close_all();
        std::error_code ec;
        if (!dir.empty()) fs::remove_all(dir, ec);
    }
    EtaHome(const EtaHome&) = delete;
    EtaHome& operator=(const EtaHome&) = delete;

    bool fetch() {
        int32_t ier = 0;
        zlv::GETIT(zlv::Word("HGHT"), work, zlv::Word(" 500"), 24, ier);
        return ier == 0;
    }
    std::size_t points() const { return std::size_t(nx) * std::size_t(ny); }
};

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

}  // namespace

BENCHMARK_MAIN();
