// The plan-view drawing of the interpreter's plot stage and the bitmap of
// the last picture.
//
// The drawing routines overwrite their input with the displayed sub-area,
// so the grids handed to them go through the grid scratch file (unit 97)
// and are read back afterwards: the slots hold the same values before and
// after, and "LAST" on the next statement draws the same fields again.
// Notation: slot k of the stack is s.slot(k), NX by NY values, x fastest.
#include <cstddef>
#include <string>
#include <vector>

#include "common/blocks.h"
#include "common/grid_stack.h"
#include "control/interpreter_internal.h"
#include "control/runlog.h"
#include "platform/paths.h"
#include "platform/window.h"
#include "plot/scalar_plot.h"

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

// Two grids: u (slot 1) saved column by column, v (slot 2) in array order.
void draw_vector(Statement& s) {
    std::span<float> u = s.slot(1), v = s.slot(2);
    const auto nx = std::size_t(s.nx), ny = std::size_t(s.ny);
    std::vector<float> ucols(u.size());
    for (std::size_t i = 0; i < nx; ++i)
        for (std::size_t j = 0; j < ny; ++j) ucols[i * ny + j] = u[j * nx + i];
    gridscratch_write(ucols, true);
    gridscratch_write(v, false);
    seam_not_built(STKLBL.CSTKLB[0].trimmed() + " " + STKLBL.CSTKLB[1].trimmed() +
                   ": WIND ARROWS, BARBS AND STREAMLINES (VECTOR)");
    gridscratch_read(ucols, true);
    gridscratch_read(v, false);
    for (std::size_t i = 0; i < nx; ++i)
        for (std::size_t j = 0; j < ny; ++j) u[j * nx + i] = ucols[i * ny + j];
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
    if (!plat::img_save_bmp(plat::map_path(kLastPicture), 0, 0, geo.IWIDTH - 1, geo.IHEIGT - 1))
        runlog(std::string(" ") + std::string(kLastPicture) + ": PICTURE NOT SAVED");
}

}  // namespace zlv
