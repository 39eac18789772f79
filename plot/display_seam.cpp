// Least form of the display set-up called by the grid-file opening; see
// display_seam.h.
#include "plot/display_seam.h"

#include <cmath>
#include <string>

#include "common/blocks.h"
#include "common/blocks_grid.h"
#include "control/runlog.h"
#include "platform/listio.h"

namespace zlv {

namespace {
void not_built(std::string_view what) {
    std::string line = " ";
    line += what;
    line += " NOT BUILT YET";
    runlog(line);
}

// Point cap of the read window: a quarter of the window's pixels, at most
// 5000 unless the full-grid switch is on.
int64_t point_cap() {
    int64_t cap = int64_t(SCRNGEO.IWIDTH / 2) * int64_t(SCRNGEO.IHEIGT / 2);
    if (cap <= 0) cap = 5000;
    if (cap > 5000 && !DIAGSET.LFULG) cap = 5000;
    return cap;
}
}  // namespace

void SETQCN(float, float, float, int32_t& ISTAT) {
    not_built("SETQCN: DISPLAY AREA");
    SUBSET();
    MPFLTN1(ISTAT);
}

// The whole file grid (IGRWIN) on the stride lattice that starts at column
// and row 1, the stride a power of two doubled until the thinned window
// holds at most the point cap.
void SUBSET() {
    auto& geo = GRDGEO;
    auto& gf = GRDFILE;
    const int64_t maxgp = point_cap();
    runlog("MAX GRIDPTS = " + io::fmt_i(maxgp, 10));

    const int64_t is = geo.IGRWIN[0], ie = geo.IGRWIN[1];
    const int64_t js = geo.IGRWIN[2], je = geo.IGRWIN[3];
    if (ie < is || je < js) return;  // no grid yet
    const int64_t e = (ie - is + 1) * (je - js + 1);
    const int64_t n = e / maxgp + 1;
    int64_t s = 64;
    if (n < 256) {
        s = 1;
        while (s * 2 <= n) s *= 2;
    }
    int64_t i1 = 0, i2 = 0, j1 = 0, j2 = 0;
    // Ends when the thinned window fits; a stride beyond the grid leaves one
    // point, so the doubling stops at the latest there.
    for (;;) {
        i1 = s * ((is - 1) / s) + 1;
        j1 = s * ((js - 1) / s) + 1;
        i2 = s * ((ie + s - 2) / s) + 1;
        j2 = s * ((je + s - 2) / s) + 1;
        if (i2 > ie) i2 = s * ((ie - 1) / s) + 1;
        if (j2 > je) j2 = s * ((je - 1) / s) + 1;
        if (i1 < is) i1 = s * ((is + s - 2) / s) + 1;
        if (j1 < js) j1 = s * ((js + s - 2) / s) + 1;
        const int64_t nxt = (i2 - i1) / s + 1, nyt = (j2 - j1) / s + 1;
        if (nxt * nyt <= maxgp || s >= (int64_t(1) << 20)) break;
        s *= 2;
    }
    gf.IXS = int16_t((i1 - 1) / s + 1);
    gf.IYS = int16_t((j1 - 1) / s + 1);
    gf.IXE = int16_t((i2 - 1) / s + 1);
    gf.IYE = int16_t((j2 - 1) / s + 1);
    geo.NXW = int16_t((geo.NXF - 1) / s + 1);
    geo.NYW = int16_t((geo.NYF - 1) / s + 1);
    geo.XMESHW = float(s) * geo.XMESHF;
    if (std::abs(geo.POLEIW) > 0.001f && std::abs(geo.POLEJW) > 0.001f) {
        geo.POLEIW = (geo.POLEIF - 1.0f) / float(s) + 1.0f;
        geo.POLEJW = (geo.POLEJF - 1.0f) / float(s) + 1.0f;
    }
    gf.NX = int16_t(gf.IXE - gf.IXS + 1);
    gf.NY = int16_t(gf.IYE - gf.IYS + 1);
    if (i1 <= i2 && j1 <= j2) {
        geo.ISTRID = int32_t(s);
        geo.IRDWIN = {int32_t(i1), int32_t(i2), int32_t(j1), int32_t(j2)};
    }
}

void MPFLTN1(int32_t& IER) {
    not_built("MPFLTN1: MAP AUXILIARY GRIDS");
    IER = 0;
}

}  // namespace zlv
