// The read window of the field reader and the mapping of grid positions to
// the unit square.
//
// SUBSET chooses, for the display mode, the part of the file grid that is
// read (IRDWIN, full-grid columns I1..I2 and rows J1..J2) and the thinning
// stride S (a power of two): the grid in memory holds every S-th column and
// row of the file grid, on the lattice 1, 1+S, 1+2S, ... . Thinned units
// map a full-grid position v to (v - 1)/S + 1. The stride starts from the
// estimated number of points and doubles until the thinned window holds at
// most MAXGP points.
#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <span>

#include "common/blocks.h"
#include "common/blocks_grid.h"
#include "common/blocks_plot.h"
#include "fields/display_state.h"
#include "platform/listio.h"
#include "platform/window.h"
#include "plot/display_area.h"
#include "plot/display_area_internal.h"
#include "plot/display_window.h"
#include "support/messages.h"
#include "support/runlog.h"

namespace zlv {

namespace {

using namespace display_detail;

constexpr int64_t kPointCap = 5000;        // point cap unless the full grid is asked for
constexpr int64_t kStrideFromSkip = 256;   // starting N from here on: stride 64
constexpr int64_t kLargeStride = 64;
constexpr int64_t kMaxStride = int64_t(1) << 16;  // beyond any 2-byte grid extent
constexpr float kNoWindow = 9.9e31f;       // PLTWIN edges of the section modes
constexpr int16_t kMsgStride = 131;        // "thinned by" message (menus)
constexpr int16_t kMsgFullRes = 136;       // full resolution message (menus)

// Points at most in the thinned window: a quarter of the window's pixels,
// at most 5000 unless the full grid is asked for. A window of unknown size
// gives the cap; never below one point.
int64_t point_cap() {
    const auto& sg = SCRNGEO;
    if (sg.IWIDTH <= 0 || sg.IHEIGT <= 0) return kPointCap;
    int64_t m = int64_t(sg.IWIDTH / 2) * int64_t(sg.IHEIGT / 2);
    if (m > kPointCap && !DIAGSET.LFULG) m = kPointCap;
    return std::max<int64_t>(m, 1);
}

// Largest power of two not above n (1 for n below 2).
int64_t power_of_two_below(int64_t n) {
    int64_t s = 1;
    while (s * 2 <= n) s *= 2;
    return s;
}

struct Lattice {
    int64_t i1 = 0, i2 = 0, j1 = 0, j2 = 0;  // full-grid read window
    int64_t nxt = 0, nyt = 0;                // thinned columns and rows
};

// The window IXS..IXE, IYS..IYE widened onto the lattice of stride s and
// kept within IS..IE, JS..JE.
Lattice lattice(int64_t s, int64_t ixs, int64_t ixe, int64_t iys, int64_t iye,
                const std::array<int32_t, 4>& g) {
    const int64_t is = g[0], ie = g[1], js = g[2], je = g[3];
    Lattice l;
    l.i1 = s * ((ixs - 1) / s) + 1;
    l.j1 = s * ((iys - 1) / s) + 1;
    l.i2 = s * ((ixe + s - 2) / s) + 1;
    l.j2 = s * ((iye + s - 2) / s) + 1;
    if (l.i2 > ie) l.i2 = s * ((ie - 1) / s) + 1;
    if (l.j2 > je) l.j2 = s * ((je - 1) / s) + 1;
    if (l.i1 < is) l.i1 = s * ((is + s - 2) / s) + 1;
    if (l.j1 < js) l.j1 = s * ((js + s - 2) / s) + 1;
    l.nxt = (l.i2 - l.i1) / s + 1;
    l.nyt = (l.j2 - l.j1) / s + 1;
    return l;
}

int16_t to_i2(int64_t v) { return trunc_i2(double(v)); }

}  // namespace

void SUBSET() {
    auto& geo = GRDGEO;
    auto& gf = GRDFILE;
    auto& st = PLTSTAT;
    auto& win = PLTWIN;
    const auto& sec = SECTN;
    const auto& g = geo.IGRWIN;

    const int64_t maxgp = point_cap();
    {
        io::ListLine line;
        line << "MAX GRIDPTS = " << int32_t(maxgp);
        runlog(line.str());
    }
    const int16_t iskip = st.ISKIP;
    st.ISKIP = 0;  // one call only
    const int64_t is = g[0], ie = g[1], js = g[2], je = g[3];
    if (is < 1 || js < 1 || ie < is || je < js) {
        runlog(" SUBSET - NO GRID WINDOW");
        return;
    }

    const bool plan = sec.NLEV == 1 && sec.NTIMES == 1;
    const bool time_section = sec.NTIMES != 1;
    const PoleOffset pole = pole_offset();
    double e = 0.0;    // estimated points of the unthinned window
    int64_t kx = 0;    // cross section: largest thinned extent
    int64_t seam_columns = 0;  // cross section across the seam: its columns the short way
    if (plan) {
        const auto& mc = MAPCTR;
        float lon = mc.CENLON;
        ADJLON(lon, lon);
        float xc = 0.0f, yc = 0.0f;
        earth_to_full_grid(mc.CENLAT, lon, xc, yc);
        const AreaWindow w = set_plan_window(mc.CENLAT, mc.NSDIST, xc, yc);
        const double yn = std::min(double(std::fmax(w.yn, w.ys)), double(je) - pole.j);
        const double ys = std::max(double(std::fmin(w.yn, w.ys)), double(js) - pole.j);
        const double p = std::max(0.0, std::trunc((yn - ys) * 0.78125 + 0.5));
        e = 1.5 * p * p;
    } else if (time_section) {
        float lon = sec.TLON;
        ADJLON(lon, lon);
        float x = 0.0f, y = 0.0f;
        earth_to_full_grid(sec.TLAT, lon, x, y);
        st.IXWST = trunc_i2(double(trunc_i2(x)) - 3);
        st.IXEST = trunc_i2(double(st.IXWST) + 7);
        st.IYSTH = trunc_i2(double(trunc_i2(y)) - 3);
        st.IYNTH = trunc_i2(double(st.IYSTH) + 7);
        e = 64.0;
    } else {
        float lon1 = sec.XLON1, lon2 = sec.XLON2;
        ADJLON(lon1, lon1);
        ADJLON(lon2, lon2);
        float x1 = 0.0f, y1 = 0.0f, x2 = 0.0f, y2 = 0.0f;
        earth_to_full_grid(sec.XLAT1, lon1, x1, y1);
        earth_to_full_grid(sec.XLAT2, lon2, x2, y2);
        st.IXWST = trunc_i2(double(trunc_i2(std::fmin(x1, x2))) - 2);
        st.IXEST = trunc_i2(double(trunc_i2(std::fmax(x1, x2))) + 3);
        st.IYSTH = trunc_i2(double(trunc_i2(std::fmin(y1, y2))) - 2);
        st.IYNTH = trunc_i2(double(trunc_i2(std::fmax(y1, y2))) + 3);
        // On a grid round the globe a section whose ends lie more than half
        // a turn apart takes the short way across the seam: every column is
        // read, so that its points are read round the seam, and the stride
        // follows the columns of the short way.
        if (const float turn = display_detail::columns_per_turn();
            turn > 0.0f && std::fabs(x2 - x1) > 0.5f * turn) {
            st.IXWST = to_i2(is);
            st.IXEST = to_i2(ie);
            seam_columns = int64_t(turn - std::fabs(x2 - x1)) + 6;
        }
        e = double(int64_t(st.IXEST) - st.IXWST + 1) * double(int64_t(st.IYNTH) - st.IYSTH + 1);
        kx = int64_t(2.25 * sec.NLEV + 6.0);
    }
    if (!plan) win.XLLFT = win.YLLFT = win.XURHT = win.YURHT = kNoWindow;

    // Clipped to the grid window; a sub-area wholly outside it shrinks to
    // the nearest edge.
    st.IXWST = to_i2(std::clamp<int64_t>(st.IXWST, is, ie));
    st.IXEST = to_i2(std::clamp<int64_t>(st.IXEST, is, ie));
    st.IYSTH = to_i2(std::clamp<int64_t>(st.IYSTH, js, je));
    st.IYNTH = to_i2(std::clamp<int64_t>(st.IYNTH, js, je));
    if (st.IXEST < st.IXWST) st.IXEST = st.IXWST;
    if (st.IYNTH < st.IYSTH) st.IYNTH = st.IYSTH;
    // The full-grid switch reads every column and row of the grid window
    // (at the finest stride the lifted cap allows); the displayed sub-area
    // stays the display area's.
    const bool whole = plan && DIAGSET.LFULG;
    int64_t ixs = st.IXWST, ixe = st.IXEST, iys = st.IYSTH, iye = st.IYNTH;
    if (whole) {
        ixs = is;
        ixe = ie;
        iys = js;
        iye = je;
        e = double(ie - is + 1) * double(je - js + 1);
    }

    int64_t n = 0;
    if (iskip == 0)
        n = int64_t(std::min(e / double(maxgp), 1.0e9)) + 1;
    else
        n = iskip;
    int64_t s = n < kStrideFromSkip ? power_of_two_below(n) : kLargeStride;

    // Doubles the stride while the thinned window is too large; from a
    // stride beyond the grid's extent on the window holds one point, and
    // kMaxStride stops the loop in any case.
    Lattice l = lattice(s, ixs, ixe, iys, iye, g);
    auto section_extent = [&](const Lattice& t) {
        return std::max(seam_columns > 0 ? (seam_columns - 1) / s + 1 : t.nxt, t.nyt);
    };
    while ((l.nxt * l.nyt > maxgp || (kx > 0 && section_extent(l) > kx)) && s < kMaxStride) {
        s *= 2;
        l = lattice(s, ixs, ixe, iys, iye, g);
    }
    // A stride with no lattice point inside the grid window (a window that
    // does not start at column or row 1) is halved until one lies there.
    while ((l.i1 > l.i2 || l.j1 > l.j2) && s > 1) {
        s /= 2;
        l = lattice(s, ixs, ixe, iys, iye, g);
    }

    gf.IXS = to_i2((l.i1 - 1) / s + 1);
    gf.IYS = to_i2((l.j1 - 1) / s + 1);
    gf.IXE = to_i2((l.i2 - 1) / s + 1);
    gf.IYE = to_i2((l.j2 - 1) / s + 1);
    geo.NXW = to_i2((int64_t(geo.NXF) - 1) / s + 1);
    geo.NYW = to_i2((int64_t(geo.NYF) - 1) / s + 1);
    geo.XMESHW = float(s) * geo.XMESHF;
    const float fs = float(s);
    auto thin = [fs](float v) { return (v - 1.0f) / fs + 1.0f; };
    if (std::fabs(geo.POLEIW) > 0.001f && std::fabs(geo.POLEJW) > 0.001f) {
        geo.POLEIW = thin(geo.POLEIF);
        geo.POLEJW = thin(geo.POLEJF);
    }
    if (plan) {
        win.XLLFT = thin(win.XLLFT);
        win.YLLFT = thin(win.YLLFT);
        win.XURHT = thin(win.XURHT);
        win.YURHT = thin(win.YURHT);
    }
    gf.NX = to_i2(int64_t(gf.IXE) - gf.IXS + 1);
    gf.NY = to_i2(int64_t(gf.IYE) - gf.IYS + 1);

    if (l.i1 <= l.i2 && l.j1 <= l.j2) {
        geo.ISTRID = int32_t(s);
        geo.IRDWIN = {int32_t(l.i1), int32_t(l.i2), int32_t(l.j1), int32_t(l.j2)};
        st.IXWST = std::max<int16_t>(gf.IXS, to_i2((int64_t(st.IXWST) - 1) / s + 1));
        st.IYSTH = std::max<int16_t>(gf.IYS, to_i2((int64_t(st.IYSTH) - 1) / s + 1));
        const int16_t east = to_i2((int64_t(st.IXEST) - 1) / s + 1);
        const int16_t north = to_i2((int64_t(st.IYNTH) - 1) / s + 1);
        // Read over the whole grid, the drawing keeps to the area's east
        // and north edges instead of running on to the grid's.
        st.IXEST = whole ? std::min<int16_t>(gf.IXE, east) : std::max<int16_t>(gf.IXE, east);
        st.IYNTH = whole ? std::min<int16_t>(gf.IYE, north) : std::max<int16_t>(gf.IYE, north);
    }
    if (MODEFLG.MENUON) {
        if (s > 1)
            WTZLVMSG(kMsgStride, io::fmt_i(s, 3), 2, 0);
        else
            WTZLVMSG(kMsgFullRes, " ", 2, 0);
    }
}

PlotArea plan_sub_area(int32_t NC, int32_t NR) {
    const auto& ps = PLTSTAT;
    const auto& gf = GRDFILE;
    PlotArea a;
    const int32_t i1 = ps.IXWST - gf.IXS + 1, j1 = ps.IYSTH - gf.IYS + 1;
    if (i1 < 1 || j1 < 1) return a;
    const int32_t i2 = std::min(ps.IXEST - gf.IXS + 1, NC);
    const int32_t j2 = std::min(ps.IYNTH - gf.IYS + 1, NR);
    if (i2 < i1 || j2 < j1) return a;
    a.i1 = i1;
    a.j1 = j1;
    a.nc = i2 - i1 + 1;
    a.nr = j2 - j1 + 1;
    return a;
}

namespace {

// A section's label lines stand on the text rows at the top of the window:
// row 0 (the console line) and below it the label lines of the pictures of
// a frame, two for each statement (a section has no statistics line). The
// section's top row is kept below the rows in use, with room above it for
// what is drawn there: half a label digit, and a wind barb's staff and
// feathers (up to 23 pixels). A frame is laid out for one statement's
// lines; when more come, the section is drawn again lower.
constexpr int kSectionTextRows = 1 + 2;
constexpr int kMostSectionTextRows = 30;
constexpr float kSectionTopMarginPixels = 24.0f;
int g_section_text_rows = kSectionTextRows;

}  // namespace

void set_section_text_rows(int32_t rows) {
    g_section_text_rows = std::clamp<int32_t>(rows, kSectionTextRows, kMostSectionTextRows);
}

void reset_section_text_rows() { g_section_text_rows = kSectionTextRows; }

int32_t section_text_rows() { return g_section_text_rows; }

bool section_frame_lower_below(int32_t rows, int32_t nc, int32_t nr) {
    const float c = float(std::max<int32_t>(nc, 1));
    const float r = float(std::max<int32_t>(nr, 1));
    const float plain = std::max(r, 0.667f * c);
    const float now = std::max(plain, section_frame_height(r));
    const int32_t kept = g_section_text_rows;
    g_section_text_rows = std::clamp<int32_t>(rows, kSectionTextRows, kMostSectionTextRows);
    const float then = std::max(plain, section_frame_height(r));
    g_section_text_rows = kept;
    return then > now * (1.0f + 1.0e-6f);
}

float section_frame_height(float nr) {
    const auto& geo = SCRNGEO;
    if (SECTN.NLEV <= 1 && SECTN.NTIMES <= 1) return 0.0f;  // no section shown
    if (geo.IYMAX <= 0) return 0.0f;
    const float top = float(g_section_text_rows * plat::kCellH) + kSectionTopMarginPixels;
    const float free = 1.0f - top / float(geo.IYMAX);  // the top row's highest place
    if (!(free > 0.1f)) return 0.0f;
    return (nr - 0.5f) / free;
}

void CTRANS(std::span<float> XA, std::span<float> YA, int32_t N, int32_t NC, int32_t NR) {
    const auto& win = PLTWIN;
    const auto& st = PLTSTAT;
    const std::size_t n =
        std::min({std::size_t(std::max<int32_t>(N, 0)), XA.size(), YA.size()});
    if (win.XLLFT >= 1.0e29f) {
        // Default frame: the grid keeps an aspect of at least 3:2 at the
        // lower left; index 0 is the middle of the first cell.
        const float nc = float(std::max<int32_t>(NC, 1));
        float h = float(std::max<int32_t>(NR, 1));
        if (h / nc < 0.667f) h = 0.667f * nc;
        float w = nc;
        if (w / h < 1.5f) w = 1.5f * h;
        h = std::max(h, section_frame_height(float(std::max<int32_t>(NR, 1))));
        for (std::size_t k = 0; k < n; ++k) {
            XA[k] = (XA[k] + 0.5f) / w;
            YA[k] = (YA[k] + 0.5f) / h;
        }
        return;
    }
    float dx = win.XURHT - win.XLLFT;
    float dy = win.YURHT - win.YLLFT;
    if (dx == 0.0f) dx = 1.0f;  // a window with no width: no division by zero
    if (dy == 0.0f) dy = 1.0f;
    const float ix = float(st.IXWST), iy = float(st.IYSTH);
    for (std::size_t k = 0; k < n; ++k) {
        XA[k] = (XA[k] + ix - win.XLLFT) / dx;
        YA[k] = (YA[k] + iy - win.YLLFT) / dy;
    }
}

}  // namespace zlv
