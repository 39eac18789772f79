// The pen primitive PLOT / PLOTPX and the start of a frame PLOTS.
//
// A point is turned into pixels once (truncated toward zero, as the page
// records hold them) and the same values serve the drawing and the record.
// Pixels inside the guard box [-16384, 16383] pass unchanged. A segment
// that reaches beyond is clipped in floating point to the box, so that the
// visible part keeps its direction and nothing wraps round the 2-byte
// range: when the start was clipped, the window's pen (and the page) gets a
// move to the clipped start before the line; a draw that lies wholly
// outside the box becomes a move. The pen keeps the unclipped last point,
// so the next segment is clipped from where the line really is.
#include "plot/pen.h"

#include <algorithm>
#include <cmath>

#include "common/blocks.h"
#include "common/blocks_plot.h"
#include "platform/listio.h"
#include "platform/window.h"
#include "plot/plot_page.h"
#include "support/runlog.h"

namespace zlv {

namespace {

constexpr double kLo = -double(kPenGuard) - 1.0;  // guard box, both axes
constexpr double kHi = double(kPenGuard);
constexpr double kFar = 1.0e30;                    // infinities are taken as this

struct PenState {
    bool have = false;     // the window's pen is where this pen left it
    bool lifted = false;   // the last point was not a number: the next draw moves
    double fx = 0.0, fy = 0.0;  // last point in pixels, before clipping
    int ix = 0, iy = 0;    // window position this pen set last
    bool size_logged = false;   // PLOTS logged the window size
    bool frame_due = false;     // the next plot starts a new frame
};
PenState& pen_state() {
    static PenState s;
    return s;
}

struct Point {
    double x = 0.0, y = 0.0;
};

double box(double v) { return std::clamp(v, kLo, kHi); }
bool in_box(const Point& p) { return p.x >= kLo && p.x <= kHi && p.y >= kLo && p.y <= kHi; }

// Liang-Barsky clipping of the segment a -> b against the guard box: the
// parameters t0 <= t1 of the part inside, false when none is.
bool clip(const Point& a, const Point& b, double& t0, double& t1) {
    t0 = 0.0;
    t1 = 1.0;
    const double dx = b.x - a.x, dy = b.y - a.y;
    auto edge = [&](double p, double q) {
        if (p == 0.0) return q >= 0.0;
        const double r = q / p;
        if (p < 0.0) {
            if (r > t1) return false;
            t0 = std::max(t0, r);
        } else {
            if (r < t0) return false;
            t1 = std::min(t1, r);
        }
        return true;
    };
    return edge(-dx, a.x - kLo) && edge(dx, kHi - a.x) && edge(-dy, a.y - kLo) &&
           edge(dy, kHi - a.y);
}

void window_move(PenState& st, int x, int y) {
    plat::gfx_move_to(x, y);
    st.have = true;
    st.ix = x;
    st.iy = y;
}

void record(int x, int y, int16_t pen) {
    write_pen_record(int16_t(x), int16_t(y), PLTSTAT.ICOLOR, pen);
}

// The common tail of PLOT and PLOTPX; P in pixels, already truncated.
void pen_tail(Point p, int16_t ipen) {
    auto& st = pen_state();
    if (std::isnan(p.x) || std::isnan(p.y)) {
        // Not a point: nothing is drawn or recorded; the pen is lifted.
        if (ipen <= 4) st.lifted = true;
        return;
    }
    p.x = std::clamp(p.x, -kFar, kFar);
    p.y = std::clamp(p.y, -kFar, kFar);
    const int cx = int(box(p.x)), cy = int(box(p.y));

    if (ipen > 4) {  // page records only
        record(cx, cy, ipen);
        return;
    }
    if (ipen == kPenMove || (ipen == kPenDraw && st.lifted)) {
        window_move(st, cx, cy);
        st.fx = p.x;
        st.fy = p.y;
        st.lifted = false;
        record(cx, cy, kPenMove);
        return;
    }
    if (ipen == kPenDraw) {
        // From the pen's own last point, unless someone else moved the
        // window's pen since.
        Point q{st.fx, st.fy};
        int wx = 0, wy = 0;
        plat::gfx_get_position(wx, wy);
        if (!st.have || wx != st.ix || wy != st.iy) q = Point{double(wx), double(wy)};
        st.fx = p.x;
        st.fy = p.y;
        double t0 = 0.0, t1 = 1.0;
        if (!clip(q, p, t0, t1)) {
            window_move(st, cx, cy);
            record(cx, cy, kPenMove);
            return;
        }
        const double dx = p.x - q.x, dy = p.y - q.y;
        if (t0 > 0.0) {
            const int ax = int(std::lround(box(q.x + t0 * dx)));
            const int ay = int(std::lround(box(q.y + t0 * dy)));
            window_move(st, ax, ay);
            record(ax, ay, kPenMove);
        }
        int bx = cx, by = cy;
        if (t1 < 1.0) {
            bx = int(std::lround(box(q.x + t1 * dx)));
            by = int(std::lround(box(q.y + t1 * dy)));
        }
        plat::gfx_line_to(bx, by);
        st.have = true;
        st.ix = bx;
        st.iy = by;
        record(bx, by, kPenDraw);
        return;
    }
    // One pixel: a move and a line to the same point.
    window_move(st, cx, cy);
    if (in_box(p)) plat::gfx_line_to(cx, cy);
    st.fx = p.x;
    st.fy = p.y;
    st.lifted = false;
    record(cx, cy, ipen);
}

}  // namespace

void reset_pen_state() { pen_state() = PenState{}; }

void request_new_frame() { pen_state().frame_due = true; }
bool new_frame_requested() { return pen_state().frame_due; }
void clear_new_frame_request() { pen_state().frame_due = false; }

void PLOT(float x, float y, int16_t ipen) {
    if (ipen == kPenNoOp) return;
    const auto& geo = SCRNGEO;
    // INT(IXMAX * X + 0.5) and IYMAX - INT(IYMAX * Y + 0.5) in single precision.
    const float col = std::trunc(float(geo.IXMAX) * x + 0.5f);
    const float row = std::trunc(float(geo.IYMAX) * y + 0.5f);
    pen_tail(Point{double(col), double(geo.IYMAX) - double(row)}, ipen);
}

void PLOTPX(float x, float y, int16_t ipen) {
    if (ipen == kPenNoOp) return;
    const auto& geo = SCRNGEO;
    Point p{double(std::trunc(x)), double(std::trunc(y))};
    if (ipen == kPenFrame) p = Point{double(geo.IXMAX) + 1.0, double(geo.IYMAX) + 1.0};
    pen_tail(p, ipen);
}

void PLOTS() {
    DRWREW();
    LBLCOM.LNDFLG = false;
    plat::WinConfig cfg;
    plat::win_get_config(cfg);
    auto& st = pen_state();
    st.frame_due = false;
    if (!st.size_logged) {
        st.size_logged = true;
        io::ListLine line;
        line << "X,Y PIXELS=" << int32_t(cfg.numxpixels) << int32_t(cfg.numypixels);
        runlog(line.str());
    }
}

}  // namespace zlv
