// The scalar plot driver DOQCON and the vertical fill of section grids.
//
// Notation: GRID is NC by NR, G(i, j) = GRID[(i-1) + (j-1)*NC], i along x
// fastest, j the rows from the first (south in the plan view, the first
// level of the level list in a section). The drawn area is NCs by NRs,
// packed into WORK the same way.
#include "plot/scalar_plot.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "common/blocks.h"
#include "common/blocks_grid.h"
#include "common/blocks_plot.h"
#include "diagnostics/vertical_interp.h"
#include "fields/display_state.h"
#include "platform/window.h"
#include "plot/colours.h"
#include "plot/contour.h"
#include "plot/display_area.h"
#include "plot/display_window.h"
#include "plot/grid_values.h"
#include "plot/map_background.h"
#include "plot/map_layers.h"
#include "plot/pen.h"
#include "plot/plot_page.h"
#include "support/plot_lists.h"
#include "support/runlog.h"
#include "support/text_utils.h"

namespace zlv {

namespace {

constexpr float kIntervalGiven = 1.0e-25f;  // a CINT of larger magnitude is used
constexpr float kValid = 1.0e25f;           // area statistics: values below this
constexpr float kFillMissing = 1.0e29f;     // VFILL: missing at and above (vertical)
constexpr int32_t kAreaFromInitmap = 999;   // SETQCN: the area of "INITMAP.CRD"
constexpr std::size_t kLineWork = 5000;     // CTOUR line buffer and ring, kept for the run
// VFILL: ln p per level of the level list, one entry per place in it.
constexpr std::size_t kLevelTable = std::tuple_size_v<decltype(RunSet::PLVL)>;
constexpr float kRangeShare = 0.001f;       // DPOS: the split above 0, share of the range
constexpr float kValueSize = 0.01f;         // character size of the values
constexpr float kBoxStep = 0.005f;          // box size per step of the box digit

// Vertical offsets of the values, in row spacings.
struct ValueOffset {
    const char* word;
    float offset;
};
constexpr std::array<ValueOffset, 6> kValueOffsets{{
    {"DAT+", 0.125f}, {"DAT-", -0.15f}, {"DATT", 0.2f},
    {"DATB", -0.24f}, {"DATO", 0.4f},   {"DATU", -0.48f},
}};
constexpr float kDefaultValueOffset = -0.01f;

struct DriverState {
    std::vector<float> x = std::vector<float>(kLineWork);
    std::vector<float> y = std::vector<float>(kLineWork);
    std::vector<float> xs = std::vector<float>(kLineWork);
    std::vector<float> ys = std::vector<float>(kLineWork);
    std::array<float, kLevelTable> z{};  // VFILL: ln p of level l (or l), kept between calls
};
DriverState& state() {
    static DriverState s;
    return s;
}

// Copies the area row by row into WORK (packed) and finds the minimum and
// maximum of its values below 1E25.
void copy_area(std::span<const float> grid, int32_t nc, const PlotArea& a, std::span<float> work,
               float& vmin, float& vmax) {
    vmin = 9.0e31f;
    vmax = -9.0e31f;
    for (int32_t r = 0; r < a.nr; ++r) {
        const std::size_t from = std::size_t(a.j1 - 1 + r) * std::size_t(nc) + std::size_t(a.i1 - 1);
        const std::size_t to = std::size_t(r) * std::size_t(a.nc);
        for (int32_t c = 0; c < a.nc; ++c) {
            const float v = grid[from + std::size_t(c)];
            work[to + std::size_t(c)] = v;
            if (v < kValid) {
                vmin = std::min(vmin, v);
                vmax = std::max(vmax, v);
            }
        }
    }
}

// One contour pass over the area in WORK with the driver's work arrays.
void contour_pass(std::span<const float> work, const PlotArea& a, float& c) {
    auto& st = state();
    std::vector<int16_t> iw(a.size());  // edge marks, for this call only
    CTOUR(work, a.nc, a.nr, st.x, st.y, st.xs, st.ys, iw, c);
}

void set_plot_colour() { SETCOLR(int16_t(PLTSTAT.ICOLOR + 1)); }

}  // namespace

void DOQCON(std::span<float> GRID, std::span<float> WORK, int32_t NC, int32_t NR, float CINT,
            float /*UNUSED6*/, const Word& CDOPT, const Word& CVOPT, int32_t /*UNUSED9*/,
            char MODE) {
    auto& ps = PLTSTAT;
    auto& lim = DRWLIM;
    auto& cs = CLRSTY;

    // Display mode, box digit, interval and the format code to put back.
    XSCOM.CDSPMD = std::string_view(&MODE, 1);
    std::array<char, 4> ch{};
    std::array<int16_t, 4> vals{};
    CCHSUB(CDOPT, ch, vals);
    float c = std::fabs(CINT) > kIntervalGiven ? CINT : ps.CINTU;
    const int32_t lfmt = ps.LFMT;
    const bool values_word = CDOPT.starts_with("DAT");
    const bool box_word = CDOPT.starts_with("BOX");

    if (NC <= 0 || NR <= 0 || GRID.size() < std::size_t(NC) * std::size_t(NR)) {
        runlog(" DOQCON: GRID SMALLER THAN ITS SIZE - PLOT NOT DONE");
        return;
    }

    // The area to draw.
    PlotArea area;
    if (MODE == 'M') {
        if (ps.NPLOT == 0) {
            int32_t status = 0;
            SETQCN(float(kAreaFromInitmap), float(kAreaFromInitmap), float(kAreaFromInitmap),
                   status);
        }
        area = plan_sub_area(NC, NR);
    } else {
        area = PlotArea{1, 1, NC, NR};
        if (!values_word && !box_word) VFILL(GRID, NC, NR);
    }
    if (area.size() == 0) {
        // The sub-area does not begin inside the grid in memory.
        runlog(" DOQCON: DISPLAYED AREA OUTSIDE THE GRID - PLOT NOT DONE");
        return;
    }
    if (WORK.size() < area.size()) {
        runlog(" DOQCON: WORK AREA TOO SMALL - PLOT NOT DONE");
        return;
    }

    // The drawn copy and its range.
    float vmin = 0.0f, vmax = 0.0f;
    copy_area(GRID, NC, area, WORK, vmin, vmax);
    const std::span<const float> work = WORK.first(area.size());

    // A new frame or an overlay.
    if (DIAGSET.LONECT) --ps.NPLOT;
    start_plot(MODE);
    if (ps.NPLOT == 1) DUMPMP();

    // Colour: a cross section on its map layers takes the section colour.
    if (MODE == 'X' && SECTN.MAPRDR)
        set_palette_slot_pen(17, line_style_of_mask(plat::gfx_get_line_style()));
    else
        set_plot_colour();

    // Contours.
    const bool contours = CVOPT[3] != 'D' && !values_word && !box_word;
    if (contours) {
        if (CDOPT == "DPOS" || CDOPT == "DNEG") {
            // Two passes split at 0 (DNEG) or at a thousandth of the range
            // (DPOS): the part below under VMX, the part above under VMN,
            // DNEG dashing the lower part and DPOS the upper one. Each pass
            // sets the colour again from the override in force on entry.
            const bool dpos = CDOPT == "DPOS";
            const float split = dpos ? kRangeShare * (vmax - vmin) : 0.0f;
            const int16_t iclrn = cs.ICLRN, lstyle = cs.LSTYLE;
            auto split_pass = [&](float& limit, int16_t style) {
                const float saved = limit;
                limit = split;
                cs.LSTYLE = style;
                CLRNUM(iclrn);
                set_plot_colour();
                contour_pass(work, area, c);
                limit = saved;
            };
            split_pass(lim.VMX, dpos ? 0 : 1);
            ps.LFMT = lfmt;
            split_pass(lim.VMN, dpos ? 1 : 0);
            cs.LSTYLE = lstyle;
            CLRNUM(iclrn);
            set_plot_colour();
        } else {
            contour_pass(work, area, c);
        }
        ps.LFMT = lfmt;
        if (!is_marker_word(CVOPT)) return;  // after contours only markers follow
    }

    // Values, boxes and markers.
    float offset = kDefaultValueOffset;
    for (const ValueOffset& v : kValueOffsets)
        if (CDOPT == v.word) offset = v.offset;
    float size = kValueSize;
    if (box_word) {
        const int16_t n = vals[3];
        if (n < 0 || n > 9) return;  // "BOX" with anything but a digit
        size = -float(n + 1) * kBoxStep;
    }
    PRTVAL(work, area.nc, area.nr, c, size, 0.0f, offset, CDOPT, CVOPT);
}

void VFILL(std::span<float> GRID, int32_t NC, int32_t NR) {
    if (NC <= 0 || NR <= 0 || GRID.size() < std::size_t(NC) * std::size_t(NR)) return;
    auto& z = state().z;
    const auto& rs = RUNSET;
    auto G = [&](int32_t i, int32_t j) -> float& {
        return GRID[std::size_t(i - 1) + std::size_t(j - 1) * std::size_t(NC)];
    };
    // Z of row j; rows beyond the table are never interpolated in.
    auto Z = [&](int32_t j) { return j <= int32_t(kLevelTable) ? z[std::size_t(j - 1)] : 0.0f; };

    // The logarithm of each level's pressure, or the level's index.
    const int32_t nplvl = std::clamp<int32_t>(rs.NPLVL, 0, int32_t(kLevelTable));
    for (int32_t l = 1; l <= nplvl; ++l) {
        float p = 0.0f;
        FLPLVL(rs.PLVL[std::size_t(l - 1)], p);
        float& zl = z[std::size_t(l - 1)];
        if (p > kFillMissing)
            zl = float(l);
        else
            zl = p > 0.0f ? std::log(p) : 0.0f;  // no logarithm: never a lower level
    }

    // Vertical gaps between valid levels, in ln p.
    for (int32_t i = 1; i <= NC; ++i) {
        int32_t last = 0;
        for (int32_t j = 1; j <= NR; ++j) {
            if (!(G(i, j) < kFillMissing)) continue;
            for (int32_t k = last > 0 ? last + 1 : j; k < j; ++k) {
                G(i, k) = 0.0f;
                const float a1 = G(i, last), a2 = G(i, j);
                const float x = Z(last), x1 = Z(j), x2 = Z(k);
                VINTRP({&a1, 1}, {&a2, 1}, {&x, 1}, {&x1, 1}, {&x2, 1}, {&G(i, k), 1}, 1);
            }
            last = j;
        }
    }

    // Then horizontal gaps between the valid values of each row; values
    // filled here do not serve as the left end of the next gap.
    std::vector<char> valid(std::size_t(NC), 0);
    for (int32_t j = 1; j <= NR; ++j) {
        for (int32_t i = 1; i <= NC; ++i) valid[std::size_t(i - 1)] = G(i, j) <= kFillMissing;
        int32_t left = 0;
        for (int32_t i = 1; i <= NC; ++i) {
            if (valid[std::size_t(i - 1)]) {
                left = i;
                continue;
            }
            if (left == 0) continue;
            int32_t right = i + 1;
            while (right <= NC && !valid[std::size_t(right - 1)]) ++right;
            if (right > NC) break;  // beyond the last valid value of the row
            G(i, j) = (float(right - i) * G(left, j) + float(i - left) * G(right, j)) /
                      float(right - left);
        }
    }
}

void reset_scalar_plot_state() { state().z.fill(0.0f); }

}  // namespace zlv
