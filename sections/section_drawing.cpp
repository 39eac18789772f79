// Drawing the section grid (see section_drawing.h). The drawing routines
// change the grid they are given (gap filling, consumed vectors), so they
// draw copies and XSDAT stays as it was.
#include "sections/section_drawing.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "common/blocks.h"
#include "common/grid_stack.h"
#include "diagnostics/wind_operators.h"
#include "fields/display_state.h"
#include "gridfile/map_aux_grids.h"
#include "plot/contour.h"
#include "plot/grid_values.h"
#include "plot/scalar_plot.h"
#include "plot/wind_plot.h"
#include "sections/section_grid.h"
#include "support/runlog.h"

namespace zlv {

namespace {
constexpr char kSectionMode = 'X';  // the section mode of DOQCON and VECTOR
}  // namespace

void draw_section_grid(int32_t ngrids, const Word& first, Word& cdopt, const Word& cvopt,
                       const SectionGridSize& n, char mode, std::span<float> scratch, int32_t nx,
                       int32_t ny) {
    const std::size_t cells = std::size_t(std::max(n.xsncol, 0)) * std::size_t(std::max(n.xsnrow, 0));
    if (n.xsncol < 1 || n.xsnrow < 1 || cells > std::size_t(kSectionHalf)) {
        runlog(" SECTION GRID SIZE OUT OF RANGE - SECTION NOT DRAWN");
        return;
    }
    std::span<float> u = section_half(1).first(cells);
    std::span<float> v = section_half(2).first(cells);
    if (ngrids == 1) {
        if (first == "XLBL") {
            XLFTCL(u, n.xsncol, n.xsnuse, n.xsnrow);
            if (cdopt == "MXN ") cdopt = "DATA";
        } else if (first == "XLBB") {
            XBTMRW(u, n.xsncol, n.xsnuse, n.xsnrow);
            if (cdopt == "MXN ") cdopt = "DATO";
            // Longitudes on the axis read as positions do: -180 .. 180,
            // west positive (east negative), also across the date line.
            if (mode == 'X' && STKLBL.CSTKLB[0] == "ALON")
                for (float& x : u.first(std::size_t(n.xsncol)))
                    if (x < kSectionLabelTest) x = -std::remainder(-x, 360.0f);
        }
        std::vector<float> grid(u.begin(), u.end()), work(cells);
        // Longitude contours (the line's own "XLTN" grid, or "ALON") and
        // the longitude axis read as the longitudes they are, with their
        // side ("160E", "170W"), across the date line too; the left axis's
        // level values keep their point ("0.5" thousand feet).
        const bool longitudes = mode == 'X' && STKLBL.CSTKLB[0] == "ALON";
        set_contour_labels_longitudes(longitudes);
        set_axis_values(longitudes           ? AxisValues::Longitudes
                        : first == "XLBL"    ? AxisValues::Levels
                                             : AxisValues::Plain);
        DOQCON(grid, work, n.xsncol, n.xsnrow, 0.0f, 0.0f, cdopt, cvopt, 1, kSectionMode);
        set_contour_labels_longitudes(false);
        set_axis_values(AxisValues::Plain);
        return;
    }
    if (ngrids < 2) return;
    std::vector<float> uu(u.begin(), u.end()), vv(v.begin(), v.end());
    // The latitude of each column in row 2 (cross section), or of the
    // section point everywhere (time section).
    std::vector<float> lat(cells, 0.0f);
    if (mode == 'T') {
        std::fill(lat.begin(), lat.end(), SECTN.TLAT);
    } else {
        int32_t count = nx * ny;
        int32_t st = 0;
        if (scratch.size() >= std::size_t(count) && count > 0) {
            MPFLTN(scratch, count, "ALAT", st);
            if (st == 0)
                XSCOUT(scratch, nx, ny, XSCOM.XSPTX, XSCOM.XSPTY, n.xsncol, n.xsnuse, 1, n.xsnpt, 1,
                       lat);
        }
    }
    HEMIFL(vv, lat, n.xsncol, n.xsnrow, mode);
    std::vector<float> uo(cells), vo(cells), w(cells + 200), wo(cells + 200);
    int32_t ierr = 0;
    VECTOR(uu, vv, uo, vo, w, wo, n.xsncol, n.xsnrow, 0.0f, kSectionMode, ierr);
}

}  // namespace zlv
