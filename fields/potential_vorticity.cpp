// Layer potential vorticity (Ertel) on pressure and isentropic layers.
//
// Pressure layer (levels 1 below, 2 above, P in hPa):
//   PV = g/(P1 - P2) [ (th2 - th1)(zeta + f) + (u2 - u1) dth/dy - (v2 - v1) dth/dx ]
// the finite-layer form of -g (zeta + f) dth/dp + g (dv/dp dth/dx - du/dp dth/dy)
// (Hoskins, McIntyre and Robertson 1985, eq. 11 in pressure coordinates),
// with the layer means of theta and the wind for the horizontal terms.
// Isentropic layer: PV = g (zeta + f)(th2 - th1)/(P1 - P2), the vorticity of
// the mean wind on the surfaces. g = 9.80616 m s-2; the pressure difference
// in Pa; results in PVU (1E-6 K m2 kg-1 s-1).
//
// Advection: -V . grad PV = (PV(i-1) - PV(i+1)) u / DXI + (PV(j-1) - PV(j+1)) v / DYI
// with DXI, DYI the centred intervals (2 D) of CALGRIDINT, interior points.
//
// Notation: point p = (j-1)*NX + i-1; slot k of G starts at (k-1)*NX*NY.
// Blocks: FLDSPEC (CLVL, CLVL1, CLVL2, LVLOP; CLVL and LVLOP restored).
#include "fields/potential_vorticity.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "common/blocks.h"
#include "diagnostics/kinematics.h"
#include "fields/derived_fields.h"
#include "fields/field_request.h"
#include "fields/isentropic_interp.h"
#include "gridfile/field_read.h"
#include "platform/listio.h"

namespace zlv {

namespace {

constexpr double kPvuPerHpa = 9.80616 / 100.0 * 1.0e6;  // g / (100 Pa per hPa), in PVU
constexpr float kInputMissing = 1.0e29f;                 // inputs above this are missing
constexpr float kAtTheGround = 0.5f;                     // hPa: a surface this near the ground meets it

bool bad(float v) { return !(std::fabs(v) < kInputMissing); }

// Grid geometry and the work arrays shared by both layer kinds.
struct Grid {
    int32_t nx, ny;
    std::size_t n;
    std::size_t at(int32_t i, int32_t j) const { return std::size_t(j) * std::size_t(nx) + std::size_t(i); }
};

// Any of A's values at the point and its four neighbours missing.
bool near_missing(const Grid& g, const std::vector<float>& a, int32_t i, int32_t j) {
    if (bad(a[g.at(i, j)])) return true;
    if (i > 0 && bad(a[g.at(i - 1, j)])) return true;
    if (i + 1 < g.nx && bad(a[g.at(i + 1, j)])) return true;
    if (j > 0 && bad(a[g.at(i, j - 1)])) return true;
    if (j + 1 < g.ny && bad(a[g.at(i, j + 1)])) return true;
    return false;
}

// zeta + f of the wind (U, V) with the spacing and the Coriolis grid F;
// missing where a wind value it differences is missing.
std::vector<float> absolute_vorticity(const Grid& g, const std::vector<float>& u,
                                      const std::vector<float>& v, std::span<const float> f,
                                      const GridSpacing& spacing) {
    std::vector<float> uu = u, out(g.n, kPvMissing);
    const int16_t i2 = int16_t(std::min(g.nx, 32767)), j2 = int16_t(std::min(g.ny, 32767));
    KNMTC({.p = spacing.d, .u = uu, .v = v, .out = out, .spacing = spacing, .nx = g.nx, .ny = g.ny,
           .i2 = i2, .j2 = j2, .word = Word("RVRT")});
    for (int32_t j = 0; j < g.ny; ++j)
        for (int32_t i = 0; i < g.nx; ++i) {
            const std::size_t p = g.at(i, j);
            if (near_missing(g, u, i, j) || near_missing(g, v, i, j) || bad(f[p]) || bad(out[p]))
                out[p] = kPvMissing;
            else
                out[p] += f[p];
        }
    return out;
}

// The advection of PV by (UM, VM) at interior points; 1E37 on the border
// and where a value it uses is missing.
void advect(const Grid& g, std::span<float> pv, const std::vector<float>& um,
            const std::vector<float>& vm, const GridSpacing& spacing) {
    std::vector<float> dxi(g.n), dyi(g.n), out(g.n, kPvMissing);
    CALGRIDINT(spacing, dxi, dyi, g.nx, g.ny);
    for (int32_t j = 1; j + 1 < g.ny; ++j)
        for (int32_t i = 1; i + 1 < g.nx; ++i) {
            const std::size_t p = g.at(i, j);
            const float w = pv[g.at(i - 1, j)], e = pv[g.at(i + 1, j)];
            const float s = pv[g.at(i, j - 1)], nn = pv[g.at(i, j + 1)];
            if (bad(w) || bad(e) || bad(s) || bad(nn) || bad(um[p]) || bad(vm[p]) ||
                std::fabs(dxi[p]) < 1e-10f || std::fabs(dyi[p]) < 1e-10f)
                continue;
            out[p] = (w - e) * um[p] / dxi[p] + (s - nn) * vm[p] / dyi[p];
        }
    std::copy(out.begin(), out.end(), pv.begin());
}

std::vector<float> mean_of(const std::vector<float>& a, const std::vector<float>& b) {
    std::vector<float> m(a.size());
    for (std::size_t k = 0; k < a.size(); ++k)
        m[k] = (bad(a[k]) || bad(b[k])) ? kPvMissing : 0.5f * (a[k] + b[k]);
    return m;
}

// The fetch room from slot NSTK+1 up, and the slot NSTK itself; false when
// G cannot hold them.
bool layout(std::span<float> G, int32_t NSTK, int32_t NX, int32_t NY, Grid& g,
            std::span<float>& result, std::span<float>& buf) {
    if (NX < 3 || NY < 3 || NSTK < 1) return false;
    g = Grid{NX, NY, std::size_t(NX) * std::size_t(NY)};
    const std::size_t need = (std::size_t(NSTK) + 5) * g.n;
    if (G.size() < need) return false;
    result = G.subspan(std::size_t(NSTK - 1) * g.n, g.n);
    buf = G.subspan(std::size_t(NSTK) * g.n);
    return true;
}

std::vector<float> first_plane(std::span<const float> buf, std::size_t n) {
    return std::vector<float>(buf.begin(), buf.begin() + std::ptrdiff_t(n));
}

// A field of the request at LEVEL (no level operator); missing everywhere
// when it cannot be fetched, and ABSENT then set.
std::vector<float> fetch_at(const DynamicSources& src, const char* code, const Word& level,
                            std::span<float> buf, const Grid& g, bool& absent) {
    auto& fs = FLDSPEC;
    fs.CLVL = level;
    int32_t ier = 0;
    src.field(Word(code), buf, g.nx, g.ny, ier);
    if (ier != 0) {
        absent = true;
        return std::vector<float>(g.n, kPvMissing);
    }
    return first_plane(buf, g.n);
}

// The map grid CODE; missing everywhere when the file lacks it, and ABSENT
// then set.
std::vector<float> map_grid(const DynamicSources& src, const char* code, std::span<float> buf,
                            const Grid& g, bool& absent) {
    int32_t count = int32_t(g.n), ier = 0;
    src.map(buf, count, Word(code), ier);
    if (ier != 0) {
        absent = true;
        return std::vector<float>(g.n, kPvMissing);
    }
    return first_plane(buf, g.n);
}

}  // namespace

int32_t CALCPV(std::span<float> G, int32_t NSTK, int32_t NX, int32_t NY, const Word& WORD,
              const DynamicSources& src) {
    auto& fs = FLDSPEC;
    Grid g{};
    std::span<float> result, buf;
    if (!layout(G, NSTK, NX, NY, g, result, buf)) return 0;
    std::fill(result.begin(), result.end(), kPvMissing);
    const bool advection = WORD == "PVAA" || WORD == "PVEA" || WORD == "PVSA";
    const int32_t mode = (WORD == "PVTE" || WORD == "PVEA")   ? 1
                         : (WORD == "PVTS" || WORD == "PVSA") ? 2
                                                              : 0;
    int32_t p1 = 0, p2 = 0;
    if (!io::read_i(fs.CLVL1.view(), p1) || !io::read_i(fs.CLVL2.view(), p2) || p1 == p2) return 0;

    const Word saved_level = fs.CLVL;
    const int16_t saved_op = fs.LVLOP;
    fs.LVLOP = 0;
    bool absent = false;  // an input that could not be had: no point has a value
    auto temperature = [&](const Word& level) {
        if (mode == 0) return fetch_at(src, "THTA", level, buf, g, absent);
        fs.CLVL = level;
        int32_t ier = 0;
        THETAE(G, NX, NY, NSTK + 1, mode, ier);
        if (ier != 0) absent = true;
        return ier == 0 ? first_plane(buf, g.n) : std::vector<float>(g.n, kPvMissing);
    };
    const std::vector<float> th2 = temperature(fs.CLVL2), th1 = temperature(fs.CLVL1);
    const std::vector<float> u2 = fetch_at(src, "UGRD", fs.CLVL2, buf, g, absent);
    const std::vector<float> v2 = fetch_at(src, "VGRD", fs.CLVL2, buf, g, absent);
    const std::vector<float> u1 = fetch_at(src, "UGRD", fs.CLVL1, buf, g, absent);
    const std::vector<float> v1 = fetch_at(src, "VGRD", fs.CLVL1, buf, g, absent);
    fs.CLVL = saved_level;
    fs.LVLOP = saved_op;
    const std::vector<float> f = map_grid(src, "FFFF", buf, g, absent);
    const std::vector<float> d = map_grid(src, "DMAP", buf, g, absent);
    if (absent) return kFieldAbsent;
    const GridSpacing spacing = grid_spacing(d);

    const std::vector<float> thm = mean_of(th1, th2), um = mean_of(u1, u2), vm = mean_of(v1, v2);
    const std::vector<float> za = absolute_vorticity(g, um, vm, f, spacing);
    std::vector<float> thx(g.n), thy(g.n);
    const int16_t i2 = int16_t(std::min(NX, 32767)), j2 = int16_t(std::min(NY, 32767));
    DDX(thm, thx, spacing, NX, NY, 1, i2, 1, j2);
    DDY(thm, thy, spacing, NX, NY, 1, i2, 1, j2);

    const double c = kPvuPerHpa / double(p1 - p2);
    for (int32_t j = 0; j < NY; ++j)
        for (int32_t i = 0; i < NX; ++i) {
            const std::size_t p = g.at(i, j);
            if (bad(th1[p]) || bad(th2[p]) || bad(u1[p]) || bad(u2[p]) || bad(v1[p]) ||
                bad(v2[p]) || bad(za[p]) || bad(thx[p]) || bad(thy[p]) ||
                near_missing(g, thm, i, j))
                continue;
            const double sum = (double(th2[p]) - th1[p]) * za[p] +
                               (double(u2[p]) - u1[p]) * thy[p] - (double(v2[p]) - v1[p]) * thx[p];
            result[p] = float(c * sum);
        }
    if (advection) advect(g, result, um, vm, spacing);
    return 0;
}

int32_t CALCIPV(std::span<float> G, int32_t NX, int32_t NY, int32_t NSTK, const Word& CLVL1,
                const Word& CLVL2, const Word& WORD, const DynamicSources& src) {
    Grid g{};
    std::span<float> result, buf;
    if (!layout(G, NSTK, NX, NY, g, result, buf)) return 0;
    std::fill(result.begin(), result.end(), kPvMissing);
    int32_t t1 = 0, t2 = 0;
    if (!io::read_i(CLVL1.view().substr(1, 3), t1) || !io::read_i(CLVL2.view().substr(1, 3), t2) ||
        t1 == t2)
        return 0;
    Text<3> d1, d2;
    d1.put(1, CLVL1.view().substr(1, 3));
    d2.put(1, CLVL2.view().substr(1, 3));
    const int32_t hour = FLDSPEC.IFHR;
    bool absent = false;  // a surface MAKTHT could not make: no point has a value
    auto surface = [&](const char* name, const Text<3>& th) {
        if (absent) return std::vector<float>(g.n, kPvMissing);  // nothing to gain from the rest
        int32_t st = 0;
        MAKTHT(Word(name), buf, 1, th, hour, NX, NY, st);
        if (st != 0) absent = true;
        return st == 0 ? first_plane(buf, g.n) : std::vector<float>(g.n, kPvMissing);
    };
    const std::vector<float> p2 = surface("PRES", d2), p1 = surface("PRES", d1);
    const std::vector<float> u2 = surface("UGRD", d2), v2 = surface("VGRD", d2);
    const std::vector<float> u1 = surface("UGRD", d1), v1 = surface("VGRD", d1);
    if (absent) return kFieldAbsent;
    // The ground's pressure: a surface that meets the ground (MAKTHT caps it
    // there) leaves a layer partly below the ground.
    const Word saved_level = FLDSPEC.CLVL;
    const int16_t saved_op = FLDSPEC.LVLOP;
    FLDSPEC.LVLOP = 0;
    bool no_ground = false;  // without the ground's pressure no layer is cut at it
    const std::vector<float> ps = fetch_at(src, "PRES", Word(" SFC"), buf, g, no_ground);
    FLDSPEC.CLVL = saved_level;
    FLDSPEC.LVLOP = saved_op;
    const std::vector<float> f = map_grid(src, "FFFF", buf, g, absent);
    const std::vector<float> d = map_grid(src, "DMAP", buf, g, absent);
    if (absent) return kFieldAbsent;
    const GridSpacing spacing = grid_spacing(d);

    const std::vector<float> um = mean_of(u1, u2), vm = mean_of(v1, v2);
    const std::vector<float> za = absolute_vorticity(g, um, vm, f, spacing);
    for (std::size_t p = 0; p < g.n; ++p) {
        // No value for a layer of no depth (both surfaces below the ground
        // are capped at one pressure) or one that reaches the ground.
        if (bad(p1[p]) || bad(p2[p]) || bad(za[p]) || p1[p] == p2[p]) continue;
        if (!bad(ps[p]) && std::max(p1[p], p2[p]) >= ps[p] - kAtTheGround) continue;
        result[p] = float(kPvuPerHpa * za[p] * double(t2 - t1) / (double(p1[p]) - p2[p]));
    }
    if (WORD == "IPVA") advect(g, result, um, vm, spacing);
    return 0;
}

}  // namespace zlv
