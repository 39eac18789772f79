// The wind plot driver VECTOR and the symbol drawers ARROW and ARROWX.
//
// Notation: a grid of NC by NR values holds point (i, j) at (i-1) + (j-1)*NC,
// i along x fastest, j the rows from the first. A symbol is built in grid
// positions of the drawn area, the point of column i and row j at (i-1, j-1),
// and turned into window coordinates by one CTRANS call.
//
// Symbol sizes are in grid intervals: an arrow of the reference speed R is
// one interval long and centred on its point; a barb staff is 0.6 to 1.2
// intervals long, its feathers two sevenths of the staff across. Barbs follow
// the usual plotting convention in the units of the field: a pennant per 50,
// a full feather per 10, a half feather for a remaining 5, the speed rounded
// to the nearest 5.
#include "plot/wind_plot.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <cstddef>

#include "common/blocks.h"
#include "common/blocks_grid.h"
#include "common/blocks_plot.h"
#include "plot/colours.h"
#include "plot/display_window.h"
#include "plot/map_layers.h"
#include "plot/pen.h"
#include "plot/plot_page.h"
#include "plot/streamlines.h"
#include "support/messages.h"

namespace zlv {

namespace {

constexpr float kStatMissing = 1.0e29f;   // a component above this is not counted
constexpr float kDrawMissing = 1.0e25f;   // a component above this is never drawn
constexpr float kDone = 9.9e31f;          // u of a point drawn or left out
constexpr float kLimitSquared = 1.0e15f;  // value limits below this are squared
constexpr float kScaleGiven = 1.0e-12f;   // a larger SCALE is a requested scale
constexpr int kPasses = 5;                // strongest winds first, 0.2 R apart
constexpr float kBarbLow = 3.0f;          // barbs need 3 < R < 342.49, else arrows
constexpr float kBarbHigh = 342.49f;
constexpr float kStaff = 0.7f;            // barb staff before its pennant length
constexpr float kRounding = 2.5f;         // speeds rounded to the nearest 5
constexpr float kCalmSquare = 1.0e-6f;    // keeps the staff direction defined in calm
constexpr std::size_t kListLength = 100;  // points of one symbol at most
constexpr int16_t kMsgScaleRefused = 204;
constexpr int16_t kStyleStreamlines = 2;
constexpr int16_t kStyleArrows = 0;

bool missing(float v, float limit) { return !(std::fabs(v) <= limit); }

// The hemisphere bit of a v value: true for the southern hemisphere.
bool southern(float v) { return (std::bit_cast<uint32_t>(v) & 1u) != 0; }

// One symbol's points in grid positions of the drawn area.
struct Symbol {
    std::span<float> x, y;
    std::size_t n = 0;
    void add(float px, float py) {
        if (n >= x.size() || n >= y.size()) return;  // never past the lists
        x[n] = px;
        y[n] = py;
        ++n;
    }
    float cx() const { return x[n - 1]; }
    float cy() const { return y[n - 1]; }
};

// Tail, tip and one head line of an arrow of half-length (du, dv) at (px, py);
// M2 the field's largest squared speed.
void build_arrow(Symbol& sym, float px, float py, float u, float v, float r, float m2,
                 bool south) {
    const float du = u / (2.0f * r), dv = v / (2.0f * r);
    const float s2 = u * u + v * v;
    const float h = (1.0f - s2 / (3.0f * m2)) / 3.0f;
    sym.add(px - du, py - dv);
    sym.add(px + du, py + dv);
    const float tx = px + du, ty = py + dv;
    if (south)
        sym.add(tx - h * (2.0f * du + dv), ty - h * (2.0f * dv - du));
    else
        sym.add(tx - h * (2.0f * du - dv), ty - h * (2.0f * dv + du));
}

// A barb at (px, py): the staff towards where the wind comes from, pennants
// from its outer end inwards, then full feathers and a half feather, one
// seventh of the staff apart.
//
//        F   F   pennant
//        \   \  /|
//   o-----\---\/-+   staff from the point o to its outer end
void build_barb(Symbol& sym, float px, float py, float u, float v, bool south) {
    const float s = std::sqrt(u * u + v * v + kCalmSquare);
    const float a = -kStaff * u / s, b = -kStaff * v / s;
    float da = a / 7.0f, db = b / 7.0f;
    const float pennants = std::floor(0.02f * s);
    float fx = south ? -2.0f * db : 2.0f * db;
    float fy = south ? 2.0f * da : -2.0f * da;
    float r = s + kRounding;
    auto step = [&] { sym.add(sym.cx() - da, sym.cy() - db); };

    sym.add(px, py);
    sym.add(px + a + (pennants - 1.0f) * da, py + b + (pennants - 1.0f) * db);
    if (r < 10.0f) step();
    if (r >= 50.0f) {
        while (r >= 50.0f) {
            const float bx = sym.cx(), by = sym.cy();
            sym.add(bx + fx, by + fy);
            sym.add(bx - da, by - db);
            r -= 50.0f;
        }
        if (s >= 50.0f) step();
    }
    while (r >= 5.0f) {
        if (r < 10.0f) {
            fx *= 0.5f;
            fy *= 0.5f;
            da *= 0.5f;
            db *= 0.5f;
        }
        const float bx = sym.cx(), by = sym.cy();
        sym.add(bx + fx + da, by + fy + db);
        sym.add(bx, by);
        r -= 10.0f;
        step();
    }
}

}  // namespace

int32_t arrow_points(float px, float py, float u, float v, float r, float m2, bool south,
                     std::span<float> x, std::span<float> y) {
    Symbol sym{x, y};
    build_arrow(sym, px, py, u, v, r, m2, south);
    return int32_t(sym.n);
}

int32_t barb_points(float px, float py, float u, float v, bool south, std::span<float> x,
                    std::span<float> y) {
    Symbol sym{x, y};
    build_barb(sym, px, py, u, v, south);
    return int32_t(sym.n);
}

namespace {

void draw_symbol(Symbol& sym, int32_t nc, int32_t nr) {
    if (sym.n == 0) return;
    CTRANS(sym.x, sym.y, int32_t(sym.n), nc, nr);
    PLOT(sym.x[0], sym.y[0], 3);
    for (std::size_t k = 1; k < sym.n; ++k) PLOT(sym.x[k], sym.y[k], 2);
}

// A value limit as a limit on squared speeds; the "no limit" codes stay.
// The sign is kept, so a negative lower limit leaves every speed in.
float squared_limit(float v) { return std::fabs(v) < kLimitSquared ? v * std::fabs(v) : v; }

// FSTAT of the wind over the points where both components are valid: the
// largest and smallest speeds, the speed of the mean vector and the
// root-mean-square speed. Returns the largest squared speed (1E-30 when no
// point is valid).
float wind_statistics(std::span<const float> U, std::span<const float> V, std::size_t n) {
    auto& ps = PLTSTAT;
    float smax = 1.0e-30f, smin = 1.0e30f;
    double su = 0.0, sv = 0.0, suu = 0.0, svv = 0.0;
    std::size_t count = 0;
    for (std::size_t k = 0; k < n; ++k) {
        const float u = U[k], v = V[k];
        if (missing(u, kStatMissing) || missing(v, kStatMissing)) continue;
        const float s2 = u * u + v * v;
        smax = std::max(smax, s2);
        smin = std::min(smin, s2);
        su += u;
        sv += v;
        suu += double(u) * u;
        svv += double(v) * v;
        ++count;
    }
    ps.FSTAT[0] = std::sqrt(smax);
    ps.FSTAT[1] = std::sqrt(smin);
    if (count > 0) {
        ps.FSTAT[2] = float(std::sqrt(su * su + sv * sv) / double(count));
        ps.FSTAT[3] = float(std::sqrt((suu + svv) / double(count)));
    } else {
        ps.FSTAT[2] = 0.0f;
        ps.FSTAT[3] = 0.0f;
    }
    return smax;
}

}  // namespace

void ARROWX(std::span<float> U, std::span<float> V, std::span<float> XW, std::span<float> YW,
            int32_t NC, int32_t NR, float SCALE) {
    auto& ps = PLTSTAT;
    const auto& lim = DRWLIM;
    if (NC <= 0 || NR <= 0) return;
    const std::size_t n = std::size_t(NC) * std::size_t(NR);
    if (U.size() < n || V.size() < n) return;

    // The statistics line describes streamlines as it does arrows and
    // barbs, so streamlines fill FSTAT too.
    const float m2 = wind_statistics(U, V, n);
    if (ps.IVSTYL == kStyleStreamlines) {
        STRMLN(U, V, NC, NR);
        return;
    }

    const float lo = squared_limit(lim.VMN), hi = squared_limit(lim.VMX);

    // The reference speed: a requested scale unless it is at most half the
    // field's largest speed.
    float r = ps.FSTAT[0];
    if (SCALE > kScaleGiven && SCALE > 0.5f * ps.FSTAT[0]) r = SCALE;
    if (SCALE > kScaleGiven && r != SCALE) WTZLVMSG(kMsgScaleRefused, " ", 0, 0);

    const bool barbs = ps.IVSTYL != kStyleArrows && r > kBarbLow && r < kBarbHigh;
    Symbol sym{XW.first(std::min(XW.size(), kListLength)),
               YW.first(std::min(YW.size(), kListLength))};
    for (int pass = 1; pass <= kPasses; ++pass) {
        const float t = (1.0f - 0.2f * float(pass)) * r;
        const float t2 = t * t;
        for (int32_t j = 1; j <= NR; ++j) {
            for (int32_t i = 1; i <= NC; ++i) {
                const std::size_t k = std::size_t(i - 1) + std::size_t(j - 1) * std::size_t(NC);
                const float u = U[k], v = V[k];
                if (missing(u, kDrawMissing) || missing(v, kDrawMissing)) continue;
                const float s2 = u * u + v * v;
                if (s2 < t2) continue;
                if (!(s2 < lo || s2 > hi)) {
                    sym.n = 0;
                    const float px = float(i - 1), py = float(j - 1);
                    if (barbs)
                        build_barb(sym, px, py, u, v, southern(v));
                    else
                        build_arrow(sym, px, py, u, v, r, m2, southern(v));
                    draw_symbol(sym, NC, NR);
                }
                U[k] = kDone;
            }
        }
    }
}

void ARROW(std::span<float> U, std::span<float> V, std::span<float> W, int32_t NC, int32_t NR,
           float SCALE) {
    if (NC <= 0 || NR <= 0) return;
    const std::size_t n = std::size_t(NC) * std::size_t(NR);
    if (W.size() >= n + 2 * kListLength) {
        ARROWX(U, V, W.subspan(n, kListLength), W.subspan(n + kListLength, kListLength), NC, NR,
               SCALE);
        return;
    }
    // A work area without room behind the copy: the lists of our own.
    std::array<float, kListLength> xw{}, yw{};
    ARROWX(U, V, xw, yw, NC, NR, SCALE);
}

void VECTOR(std::span<const float> U, std::span<const float> V, std::span<float> UO,
            std::span<float> VO, std::span<const float> W, std::span<float> WO, int32_t NX,
            int32_t NY, float /*S*/, char MODE, int32_t& /*IERR*/) {
    auto& ps = PLTSTAT;
    if (NX <= 0 || NY <= 0) return;
    const std::size_t n = std::size_t(NX) * std::size_t(NY);
    if (U.size() < n || V.size() < n || W.size() < n || UO.size() < n || VO.size() < n ||
        WO.size() < n)
        return;

    // The sub-area, packed row by row from the lowest row. The target index
    // never exceeds the source index, so the copy may run in place.
    const PlotArea area = MODE == 'M' ? plan_sub_area(NX, NY) : PlotArea{1, 1, NX, NY};
    if (area.size() == 0) return;
    std::size_t to = 0;
    for (int32_t r = 0; r < area.nr; ++r) {
        const std::size_t from =
            std::size_t(area.j1 - 1 + r) * std::size_t(NX) + std::size_t(area.i1 - 1);
        for (int32_t c = 0; c < area.nc; ++c, ++to) {
            UO[to] = U[from + std::size_t(c)];
            VO[to] = V[from + std::size_t(c)];
            WO[to] = W[from + std::size_t(c)];
        }
    }

    // A new frame or an overlay, the background and the colour.
    start_plot(MODE);
    if (ps.NPLOT == 1) {
        DUMPMP();
        if (ANIMOV.IAFRM == 1 && MODE != 'T') DUMPMP();
    }
    SETCOLR(int16_t(ps.ICOLOR + 1));

    ARROW(UO, VO, WO, area.nc, area.nr, ps.CINTU);
}

}  // namespace zlv
