// The converted regional run (NCEP grid 211, 93 x 65, from the GRIB sample
// that the set-up fetches) opened in a fresh home folder laid out as the
// start-up leaves it, through GRDOPN as the program does; statements run
// through the interpreter. Shared by the benchmarks that work on the real
// run.
#pragma once

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <initializer_list>
#include <string>
#include <vector>

#include "bench/bench_home.h"
#include "common/blocks.h"
#include "common/blocks_grid.h"
#include "common/constants.h"
#include "control/interpreter.h"
#include "control/run_state.h"
#include "fields/display_state.h"
#include "gridfile/field_read.h"
#include "gridfile/field_search.h"
#include "gridfile/grid_cache.h"
#include "gridfile/grid_open.h"
#include "platform/keyboard.h"
#include "platform/paths.h"
#include "platform/system.h"
#include "platform/units.h"
#include "plot/labels.h"
#include "support/runlog.h"

namespace zlv::bench {

inline fs::path sample_path() {
    if (const char* e = std::getenv("ZLV_ETA_GRB")) return e;
    return fs::path(ZLV_SOURCE_DIR) / "build/deps/root/usr/share/doc/python-grib-doc/examples/eta.grb";
}

inline bool convert(const fs::path& grb, const fs::path& out) {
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
    std::vector<float> work = std::vector<float>(2500000, 0.0f);
    // Read window and stride of the display area, as GRDOPN left them.
    std::array<int32_t, 4> display_window{};
    int32_t display_stride = 1;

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
        zlv::bench::lay_out_home(dir);
        zlv::plat::set_home_dir(dir);
        zlv::plat::sys_set_fast_clock(true);
        zlv::reset_run_state();
        zlv::reset_grid_open_state();
        zlv::reset_field_search();
        zlv::bench::setup_window();
        zlv::SECTN.IDSPMD = 1;
        zlv::SECTN.AREACH = true;
        zlv::DIAGSET.LWORLD = true;
        namespace io = zlv::io;
        io::open_text(zlv::kUnitRunLog, "M.OUT", io::Status::Replace);
        std::array<int32_t, 15> lblwork{};
        int32_t lblst = 0;
        zlv::LBINIT(lblwork, lblst);
        if (lblst != 0) {
            why = "label system not set up (LBINIT)";
            return;
        }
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
        zlv::GRDOPN(true, nx, ny, work, ier, false);
        if (ier != 0) {
            why = "GRDOPN status " + std::to_string(ier);
            return;
        }
        for (std::size_t k = 0; k < 4; ++k) display_window[k] = zlv::GRDGEO.IRDWIN[k];
        display_stride = zlv::GRDGEO.ISTRID;
        use_whole_grid();
        ok = true;
    }
    // The whole grid, unthinned.
    void use_whole_grid() {
        zlv::GRDGEO.IRDWIN = {1, nx, 1, ny};
        zlv::GRDGEO.ISTRID = 1;
    }
    void use_display_window() {
        for (std::size_t k = 0; k < 4; ++k) zlv::GRDGEO.IRDWIN[k] = display_window[k];
        zlv::GRDGEO.ISTRID = display_stride;
    }
    ~EtaHome() {
        close_and_remove_home(dir);
    }
    EtaHome(const EtaHome&) = delete;
    EtaHome& operator=(const EtaHome&) = delete;

    bool fetch() {
        int32_t ier = 0;
        zlv::GETIT(zlv::Word("HGHT"), work, zlv::Word(" 500"), 24, ier);
        return ier == 0;
    }
    std::size_t points() const { return std::size_t(nx) * std::size_t(ny); }

    // The fetch of the statement: the display area's window and stride.
    bool fetch_display() {
        use_display_window();
        const bool got = fetch();
        use_whole_grid();
        return got;
    }
    std::size_t display_points() const {
        const int32_t s = std::max(display_stride, int32_t(1));
        return std::size_t((display_window[1] - display_window[0]) / s + 1) *
               std::size_t((display_window[3] - display_window[2]) / s + 1);
    }

    // "HGHT 500 F24" through the interpreter, as the command loop hands a
    // typed statement over; the grid size is that of the display window.
    int32_t statement(std::initializer_list<const char*> words = {"HGHT", "500", "F24"}) {
        use_display_window();
        std::vector<zlv::Word> w(zlv::kGroupWords, zlv::Word::blanks());
        std::vector<zlv::Delim> d(zlv::kGroupWords, zlv::Delim::blanks());
        int32_t n = 0;
        for (const char* t : words) w[std::size_t(n++)] = zlv::right_justified(t);
        std::vector<zlv::Word> lw(w.begin(), w.begin() + 16);
        std::vector<zlv::Delim> ld(d.begin(), d.begin() + 16);
        int32_t snx = zlv::GRDFILE.NX, sny = zlv::GRDFILE.NY, ierr = 0;
        zlv::DOIT(w, d, n, lw, ld, work, snx, sny, ierr);
        use_whole_grid();
        return ierr;
    }
    std::uintmax_t picture_bytes() const {
        std::error_code ec;
        const auto n = fs::file_size(dir / "PRTFIL" / "SCRN1.BMP", ec);
        return ec ? 0 : n;
    }
};

}  // namespace zlv::bench
