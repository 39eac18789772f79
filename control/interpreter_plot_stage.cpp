// The plan-view drawing of the interpreter's plot stage, the bitmap of the
// last picture and the grid scratch file (unit 97).
//
// The drawing routines overwrite their input with the displayed sub-area,
// so the grids handed to them go through the grid scratch file and are
// read back afterwards: the slots hold the same values before and
// after, and "LAST" on the next statement draws the same fields again.
// Notation: slot k of the stack is s.slot(k), NX by NY values, x fastest.
#include <algorithm>
#include <cstddef>
#include <string>
#include <vector>

#include "common/blocks.h"
#include "common/grid_stack.h"
#include "common/unit_numbers.h"
#include "control/interpreter_internal.h"
#include "diagnostics/wind_operators.h"
#include "gridfile/map_aux_grids.h"
#include "platform/paths.h"
#include "platform/units.h"
#include "platform/window.h"
#include "plot/scalar_plot.h"
#include "plot/wind_plot.h"
#include "support/lost_writes.h"
#include "support/runlog.h"

namespace zlv {

namespace {

constexpr std::string_view kLastPicture = "/ZELVAROX32/PRTFIL/SCRN1.BMP";

// One grid: contours, values or boxes of slot 1, slot 2 as work.
void draw_scalar(Statement& s) {
    std::span<float> grid = s.slot(1);
    gridscratch_write(grid, true);
    DOQCON(grid, s.slot(2), s.nx, s.ny, 0.0f, 0.0f, s.cdopt, s.cvopt, 1, 'M');
    gridscratch_read(grid, true);
}

// Visits every point of an NX by NY grid with its index column by column
// (for each x, all y) and its index in array order (x fastest).
template <class F>
void by_columns(std::size_t nx, std::size_t ny, F f) {
    for (std::size_t i = 0; i < nx; ++i)
        for (std::size_t j = 0; j < ny; ++j) f(i * ny + j, j * nx + i);
}

// Two grids: u (slot 1) saved column by column, v (slot 2) in array order;
// v marked with the hemisphere of each point from the latitudes in slot 3,
// then drawn as arrows, barbs or streamlines.
void draw_vector(Statement& s) {
    if (s.slots() < 3) {
        runlog(" WIND PLOT: NO ROOM ON THE GRID STACK FOR THE LATITUDES - PLOT NOT DONE");
        return;
    }
    std::span<float> u = s.slot(1), v = s.slot(2);
    const auto nx = std::size_t(s.nx), ny = std::size_t(s.ny);
    std::vector<float> ucols(u.size());
    by_columns(nx, ny, [&](std::size_t c, std::size_t a) { ucols[c] = u[a]; });
    gridscratch_write(ucols, true);
    gridscratch_write(v, false);
    int32_t n = s.nx * s.ny;
    int32_t st = 0;
    MPFLTN(s.slot(3), n, "ALAT", st);
    HEMIFL(v, s.slot(3), s.nx, s.ny, 'P');
    VECTOR(u, v, u, v, s.from(3), s.from(3), s.nx, s.ny, 0.0f, 'M', s.ierr);
    gridscratch_read(ucols, true);
    gridscratch_read(v, false);
    by_columns(nx, ny, [&](std::size_t c, std::size_t a) { u[a] = ucols[c]; });
}

}  // namespace

void plan_drawing(Statement& s) {
    if (s.nstk == 1)
        draw_scalar(s);
    else if (s.nstk == 2)
        draw_vector(s);
    // Three grids or more: nothing is drawn.
}

void save_picture() {
    const auto& geo = SCRNGEO;
    if (!plat::img_save_bmp(plat::map_path(kLastPicture), 0, 0, geo.IWIDTH - 1, geo.IHEIGT - 1)) {
        runlog(std::string(" ") + std::string(kLastPicture) + ": PICTURE NOT SAVED");
        report_lost_writes();
    }
}

// ---- the grid scratch file ------------------------------------------------------
// Unformatted sequential, without a file name, open for the run; it holds
// the grids of the drawing call in progress only.

void gridscratch_open() {
    io::OpenSpec spec;
    spec.status = io::Status::Scratch;
    spec.access = io::Access::Sequential;
    spec.form = io::Form::Unformatted;
    if (int st = io::open(unit::kGridScratch, spec); st != io::kOk)
        runlog(" GRIDSCRATCH: UNIT 97 NOT OPENED, STATUS " + std::to_string(st));
}

void gridscratch_write(std::span<const float> a, bool rewind_first) {
    if (!io::is_open(unit::kGridScratch)) gridscratch_open();
    if (rewind_first) io::rewind(unit::kGridScratch);
    const int st = io::write_unformatted(
        unit::kGridScratch,
        std::span<const char>(reinterpret_cast<const char*>(a.data()), a.size() * sizeof(float)));
    if (st != io::kOk) runlog(" GRIDSCRATCH: GRID NOT SAVED, STATUS " + std::to_string(st));
}

void gridscratch_read(std::span<float> a, bool rewind_first) {
    if (rewind_first) io::rewind(unit::kGridScratch);
    std::vector<char> data;
    const int st = io::read_unformatted(unit::kGridScratch, data);
    if (st != io::kOk || data.size() != a.size() * sizeof(float)) {
        // The grid stays as the drawing call left it.
        runlog(" GRIDSCRATCH: GRID NOT RESTORED, STATUS " + std::to_string(st));
        return;
    }
    std::copy(data.begin(), data.end(), reinterpret_cast<char*>(a.data()));
}

}  // namespace zlv
