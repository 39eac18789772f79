// The section grid: interpolation of model-grid fields to the section
// points and the axis-label grids (see section_grid.h for the layout).
//
// Model grids: A(i, j), 1-based, i along x fastest, is a[(j-1)*NX + (i-1)].
#include "sections/section_grid.h"

#include <algorithm>
#include <array>
#include <vector>
#include <cmath>

#include "common/blocks_grid.h"
#include "fields/display_state.h"
#include "gridfile/map_aux_grids.h"
#include "support/console.h"

namespace zlv {

namespace {

// Nudge applied to positions just outside the grid so that a point on the
// edge (up to rounding) truncates to the edge column or row.
constexpr float kEdgeNudge = 1.0e-7f;
// Missing rows in the combination step are tested against 1E30 for the
// far row above (as the interpolator always did), 1E20 everywhere else.
constexpr float kFarRowTest = 1.0e30f;
constexpr float kBothMissingTest = 1.0e29f;
// Degrees of longitude per kilometre of mesh on a latitude/longitude grid.
constexpr float kDegreesPerKm = 0.009f;

// The remainder x - y * trunc(x / y).
float fortran_mod(float x, float y) { return x - y * std::trunc(x / y); }

// The fraction of position P within the cell CELL = int(P), as MOD(P + 1000,
// 1). For P within 3E-5 below a whole number, P + 1000 rounds up to the
// next whole number in single precision: the fraction 0 would then be
// taken in the cell below, a whole row (or column) off; it is P - CELL.
float cell_fraction(float p, int32_t cell) {
    const float f = fortran_mod(p + 1000.0f, 1.0f);
    if (f == 0.0f && p > float(cell)) return p - float(cell);
    return f;
}

// Twice the Catmull-Rom cubic through a, b, c, d at the fraction f of the
// interval b .. c.
float twice_cubic(float a, float b, float c, float d, float f) {
    return 2.0f * b + (c - a) * f + (2.0f * a - 5.0f * b + 4.0f * c - d) * f * f +
           (-a + 3.0f * b - 3.0f * c + d) * f * f * f;
}

// One row value of the 4 x 4 neighbourhood (twice the cubic along x), or
// the missing value.
float row_value(std::span<const float> a, int32_t nx, int32_t ny, int32_t i, int32_t r, float fx,
                int32_t period = 0) {
    if (r < 1 || r > ny) return kSectionMissing;
    auto at = [&](int32_t col) {
        if (period > 0) col = (col - 1 + 4 * period) % period + 1;
        if (col < 1 || col > nx) return kSectionMissing;
        return a[std::size_t(r - 1) * std::size_t(nx) + std::size_t(col - 1)];
    };
    if (i >= 1 && i <= nx && at(i) == kSectionMissing) return kSectionMissing;
    float va = at(i - 1), vb = at(i), vc = at(i + 1), vd = at(i + 2);
    if (va > kSectionInterpTest) va = kSectionMissing;
    if (vd > kSectionInterpTest) vd = kSectionMissing;
    if (vb > kBothMissingTest && vc > kBothMissingTest) return kSectionMissing;
    if (!(vb < kSectionInterpTest)) {
        if (vc > kSectionInterpTest || vd > kSectionInterpTest) return kSectionMissing;
        vb = 2.0f * vc - vd;
    }
    if (!(vc < kSectionInterpTest)) {
        if (va > kSectionInterpTest || vb > kSectionInterpTest) return kSectionMissing;
        vc = 2.0f * vb - va;
    }
    if (va > kSectionInterpTest) va = 2.0f * vb - vc;
    if (vd > kSectionInterpTest) vd = 2.0f * vc - vb;
    return twice_cubic(va, vb, vc, vd, fx);
}

// 4. The row values combined along y, with one missing middle row
// extrapolated; V stays missing when that cannot be formed.
void combine_rows(std::array<float, 4> r, float fy, float& v) {
    float &r1 = r[0], &r2 = r[1], &r3 = r[2], &r4 = r[3];
    if (r2 > kSectionInterpTest && r3 > kSectionInterpTest) return;
    if (!(r2 < kSectionInterpTest)) {
        if (r4 > kFarRowTest) return;
        r2 = 2.0f * r3 - r4;
    }
    if (!(r3 < kSectionInterpTest)) {
        if (r1 > kSectionInterpTest) return;
        r3 = 2.0f * r2 - r1;
    }
    if (r1 > kSectionInterpTest) r1 = 2.0f * r2 - r3;
    if (r4 > kSectionInterpTest) r4 = 2.0f * r3 - r2;
    v = 0.25f * twice_cubic(r1, r2, r3, r4, fy);
}

}  // namespace

void section_map_grid(std::span<float> G, int32_t& N, const Word& NAME, int32_t& IER) {
    MPFLTN(G, N, NAME, IER);
    const auto& sec = SECTN;
    if (IER != 0 || NAME != "ALON" || sec.NLEV == 1 || sec.NTIMES != 1 || !sec.XSDEF) return;
    longitudes_along_section(G, sec.XLON1, sec.XLON2);
}

std::span<float> section_half(int half) {
    std::span<float> all(XSCOM.XSDAT);
    return half == 2 ? all.subspan(kSectionHalf, kSectionHalf) : all.first(kSectionHalf);
}

void clear_section_grid() { XSCOM.XSDAT.fill(kSectionMissing); }

int32_t section_axis_column(int32_t xsncol, int32_t xsnuse) {
    return std::max<int32_t>(0, (xsncol - xsnuse) / 2) + 1;
}

int32_t section_x_period(int32_t nx) {
    const auto& geo = GRDGEO;
    if (!(geo.PROJ == "LTLN") || nx < 2 || nx != geo.NXW) return 0;
    const float step = geo.XMESHW * kDegreesPerKm;  // degrees of longitude a column
    if (!(step > 0.0f)) return 0;
    const float columns = 360.0f / step;
    const int32_t period = int32_t(std::lround(columns));
    if (std::fabs(columns - float(period)) > 0.01f * float(period)) return 0;
    return nx >= period ? period : 0;
}

namespace {

// BILIN on a grid whose columns go round the globe in PERIOD columns: the
// position and the neighbourhood taken round the seam.
void cyclic_bilin(std::span<const float> a, int32_t nx, int32_t ny, int32_t period, float x,
                  float y, float& v) {
    v = kSectionMissing;
    if (!std::isfinite(x) || !std::isfinite(y) || std::fabs(x) > 1.0e6f || std::fabs(y) > 1.0e6f)
        return;
    x = std::fmod(x - 1.0f, float(period));
    if (x < 0.0f) x += float(period);
    x += 1.0f;
    if (y < 1.0f) y += kEdgeNudge;
    if (y > float(ny)) y -= kEdgeNudge;
    const int32_t i = int32_t(x);
    const int32_t j = int32_t(y);
    const float fx = x - float(i);
    const float fy = cell_fraction(y, j);
    std::array<float, 4> r{};
    for (int k = 0; k < 4; ++k) r[std::size_t(k)] = row_value(a, nx, ny, i, j - 1 + k, fx, period);
    combine_rows(r, fy, v);
}

}  // namespace

void BILIN(std::span<const float> a, int32_t nx, int32_t ny, float x, float y, float& v) {
    v = kSectionMissing;
    if (nx < 1 || ny < 1 || a.size() < std::size_t(nx) * std::size_t(ny)) return;
    if (!std::isfinite(x) || !std::isfinite(y) || std::fabs(x) > 1.0e6f || std::fabs(y) > 1.0e6f)
        return;
    // 1. Nudge positions just outside the grid towards it (one step each).
    if (x < 1.0f) x += kEdgeNudge;
    if (y < 1.0f) y += kEdgeNudge;
    if (x > float(nx)) x -= kEdgeNudge;
    if (y > float(ny)) y -= kEdgeNudge;
    // 2. The cell and the fractions within it.
    const int32_t i = int32_t(x);
    const int32_t j = int32_t(y);
    const float fx = cell_fraction(x, i);
    const float fy = cell_fraction(y, j);
    // 3. Row values of rows j-1 .. j+2.
    std::array<float, 4> r{};
    for (int k = 0; k < 4; ++k) r[std::size_t(k)] = row_value(a, nx, ny, i, j - 1 + k, fx);
    combine_rows(r, fy, v);
}

void section_point_value(std::span<const float> a, int32_t nx, int32_t ny, float x, float y,
                         float& v) {
    const int32_t period = section_x_period(nx);
    if (period > 0 && a.size() >= std::size_t(nx) * std::size_t(ny))
        cyclic_bilin(a, nx, ny, period, x, y, v);
    else
        BILIN(a, nx, ny, x, y, v);
}

bool section_point_has_value(int32_t nx, int32_t ny, float x, float y) {
    if (nx < 1 || ny < 1) return false;
    const std::vector<float> ones(std::size_t(nx) * std::size_t(ny), 1.0f);
    float v = kSectionMissing;
    section_point_value(ones, nx, ny, x, y, v);
    return v < kSectionInterpTest;
}

void XSCOUT(std::span<const float> a, int32_t nx, int32_t ny, std::span<const float> xpts,
            std::span<const float> ypts, int32_t xsncol, int32_t xsnuse, int32_t xspt1,
            int32_t xspt2, int32_t k, std::span<float> out) {
    CUZLVLN(0);
    if (xsncol < 1 || k < 0) return;
    const int32_t off = section_axis_column(xsncol, xsnuse) - 1;
    const int32_t npts = int32_t(std::min(xpts.size(), ypts.size()));
    for (int32_t p = std::max(xspt1, 1); p <= xspt2 && p <= npts; ++p) {
        const int32_t c = p + off + 1;
        if (c > xsncol) continue;
        const std::size_t cell = std::size_t(c - 1) + std::size_t(k) * std::size_t(xsncol);
        if (cell >= out.size()) continue;
        section_point_value(a, nx, ny, xpts[std::size_t(p - 1)], ypts[std::size_t(p - 1)],
                            out[cell]);
    }
}

void XLFTCL(std::span<float> g, int32_t xsncol, int32_t xsnuse, int32_t xsnrow) {
    const int32_t c0 = std::max<int32_t>(1, (xsncol - xsnuse) / 2 + 1);
    auto cell = [&](int32_t c, int32_t r) -> float* {
        const std::size_t n = std::size_t(c - 1) + std::size_t(r - 1) * std::size_t(xsncol);
        return n < g.size() ? &g[n] : nullptr;
    };
    for (int32_t r = 2; r <= xsnrow; ++r) {
        for (int32_t k = c0 + 1; k <= xsncol; ++k) {
            float* v = cell(k, r);
            if (v == nullptr || *v > kSectionLabelTest) continue;
            if (float* axis = cell(c0, r)) *axis = *v;
            for (int32_t m = k; m <= xsncol; ++m)
                if (float* w = cell(m, r)) *w = kSectionMissing;
            break;
        }
    }
}

void XBTMRW(std::span<float> g, int32_t xsncol, int32_t, int32_t xsnrow) {
    if (xsncol < 1 || g.empty()) return;
    auto cell = [&](int32_t c, int32_t r) -> float* {
        const std::size_t n = std::size_t(c - 1) + std::size_t(r - 1) * std::size_t(xsncol);
        return n < g.size() ? &g[n] : nullptr;
    };
    g[0] = kSectionMissing;
    for (int32_t c = 2; c <= xsncol; ++c) {
        for (int32_t r = 2; r <= xsnrow; ++r) {
            const float* v = cell(c, r);
            if (v == nullptr || *v > kSectionLabelTest) continue;
            if (float* bottom = cell(c, 1)) *bottom = *v;
            break;
        }
    }
    for (int32_t r = 2; r <= xsnrow; ++r)
        for (int32_t c = 1; c <= xsncol; ++c)
            if (float* w = cell(c, r)) *w = kSectionMissing;
}

}  // namespace zlv
