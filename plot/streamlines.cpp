// Streamlines: STRMLN and its three helpers, GSTCHK (a traced position has
// entered a new cell), GSTLST (keeps lines apart and stores where lines
// have been) and GSTARR (draws one arrowhead).
//
// Notation. U and V hold NC columns by NR rows, column i fastest, row 1
// the first one: point (i, j) (1-based) is U[(i-1) + (j-1)*NC]. A traced
// position (x, y) is 1-based, grid point (i, j) sitting at x = i, y = j.
// Cell (i, j) is the square from point (i, j) to point (i+1, j+1); the
// cells are columns 1..NC-1 and rows 1..NR-1, and the cell of a position
// is (x, y) truncated. CTRANS takes positions in the 0-based form
// (x - 1, y - 1), which the drawing offsets OFFX, OFFY give.
//
// Settings file "USER\STREAMLN.DAT" (unit 27): six lines, a number in
// columns 1 to 4 of each (a written decimal point keeps its decimals):
//   1 seed clearance D          4 stagnation distance SLR4
//   2 arrowhead spacing factor  5 step length SLSTEP
//     (SLSEP = line 1 x line 2) 6 arrowhead size SLARRW
//   3 nearness limit SLNEAR
// A missing file gives the defaults with a message. A line that is absent,
// holds no number, or a value outside the range below takes its default,
// with a message on the console and in the run log for each.
#include "plot/streamlines.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "common/unit_numbers.h"
#include "platform/listio.h"
#include "platform/units.h"
#include "plot/display_window.h"
#include "plot/pen.h"
#include "plot/plot_page.h"
#include "support/console.h"
#include "support/console_log.h"
#include "support/runlog.h"

namespace zlv {

namespace {

constexpr int kUnitSettings = unit::kShortText;

// One line of the settings file: its meaning, default and accepted range.
// The ranges keep every setting positive (a zero stagnation distance or
// step would never end a trace, a zero clearance or nearness would let
// lines pile up) and small enough that the head rectangles and the seed
// test stay within the grid's scale; a step above one cell could jump a
// cell with missing corners.
struct SettingRow {
    const char* what;
    float def, lo, hi;
};
constexpr std::array<SettingRow, 6> kSettings{{
    {"SEED CLEARANCE", 1.0f, 0.01f, 20.0f},
    {"ARROW SPACING FACTOR", 1.5f, 0.01f, 20.0f},
    {"NEARNESS LIMIT", 0.5f, 0.01f, 20.0f},
    {"STAGNATION DISTANCE", 0.67f, 0.01f, 20.0f},
    {"STEP LENGTH", 0.33f, 0.01f, 1.0f},
    {"ARROWHEAD SIZE", 0.25f, 0.01f, 5.0f},
}};
constexpr std::size_t kSettingsField = 4;  // columns 1 to 4

constexpr int32_t kCheckSteps = 35;        // SLMOD: steps between two stagnation checks
constexpr int32_t kProtectAfter = 5;       // cells entered before the protected stretch moves on
// Safety bound of one pass: far more steps than a line crossing every
// cell several times needs; only a trace circling inside the grid without
// ever stagnating by the check can reach it.
constexpr double kStepsPerCell = 8.0;
constexpr double kStepsCap = 2.0e9;

// Arrowhead geometry: the wings leave the tip at 150 degrees either side
// of the direction; the tip lies 0.75 x cos 30 degrees of the head's size
// ahead of the head's point, three quarters of the head's depth.
constexpr float kWingAngle = 2.6179938f;
constexpr float kTipAhead = 0.649519f;

// A value the program uses for missing data: near -9999, beyond 1E25 in
// magnitude (1E30, 9.9E31, 1E37 and the infinities) or not a number.
bool missing(float v) {
    if (std::isnan(v)) return true;
    if (std::fabs(v + 9999.0f) < 0.1f) return true;
    return std::fabs(v) > 1.0e25f;
}

StrmCom& state() {
    static StrmCom s;
    return s;
}

std::size_t at(int32_t i, int32_t j, int32_t nc) {
    return std::size_t(i - 1) + std::size_t(j - 1) * std::size_t(nc);
}

// The cell index of a position coordinate (truncated); -1 below 0. A
// position never strays more than one step outside the grid, so the cap
// only guards the conversion.
int32_t cell_index(float v) {
    if (!(v >= 0.0f)) return -1;
    return int32_t(std::min(v, 1.0e9f));
}

// The ring slot after slot k.
int32_t next_slot(int32_t k, int32_t size) { return k + 1 > size ? 1 : k + 1; }

// All four corners of cell (p, q) hold usable vectors: neither component
// missing (a missing V would carry the line off as surely as a missing U).
bool cell_usable(std::span<const float> U, std::span<const float> V, int32_t nc, int32_t p,
                 int32_t q) {
    const std::array<std::size_t, 4> corners{at(p, q, nc), at(p + 1, q, nc), at(p, q + 1, nc),
                                             at(p + 1, q + 1, nc)};
    return std::none_of(corners.begin(), corners.end(),
                        [&](std::size_t k) { return missing(U[k]) || missing(V[k]); });
}

// Bilinear increments at the current position in the current cell.
void interpolate(std::span<const float> U, std::span<const float> V, int32_t nc) {
    auto& cur = state().SLCUR;
    const float fx = cur.X - std::trunc(cur.X);
    const float fy = cur.Y - std::trunc(cur.Y);
    const std::size_t k00 = at(cur.I, cur.J, nc), k10 = at(cur.I + 1, cur.J, nc);
    const std::size_t k01 = at(cur.I, cur.J + 1, nc), k11 = at(cur.I + 1, cur.J + 1, nc);
    cur.DU = (1 - fx) * ((1 - fy) * U[k00] + fy * U[k01]) + fx * ((1 - fy) * U[k10] + fy * U[k11]);
    cur.DV = (1 - fx) * ((1 - fy) * V[k00] + fy * V[k01]) + fx * ((1 - fy) * V[k10] + fy * V[k11]);
}

// Sets the head flags of the rectangle around (I, J): R2 columns and R
// rows either side, R and R2 the nearest whole numbers to SLSEP and
// 2 x SLSEP (7 columns by 5 rows with SLSEP 1.5).
void head_rectangle(std::span<uint8_t> HEADF, int32_t NC, int32_t NR, int32_t I, int32_t J) {
    const auto& st = state();
    const int32_t r = int32_t(std::lround(st.SLSEP));
    const int32_t r2 = int32_t(std::lround(2.0f * st.SLSEP));
    for (int32_t j = std::max(1, J - r); j <= std::min(NR, J + r); ++j)
        for (int32_t i = std::max(1, I - r2); i <= std::min(NC, I + r2); ++i) HEADF[at(i, j, NC)] = 1;
}

// Draws the waiting piece of line and empties the buffer.
void draw_buffer(int32_t NC, int32_t NR) {
    auto& buf = state().SLBUF;
    const int32_t n = buf.NPTS;
    buf.NPTS = 0;
    if (n <= 0) return;
    CTRANS(std::span(buf.X).first(std::size_t(n)), std::span(buf.Y).first(std::size_t(n)), n, NC, NR);
    PLOT(buf.X[0], buf.Y[0], kPenMove);
    for (int32_t k = 1; k < n; ++k) PLOT(buf.X[std::size_t(k)], buf.Y[std::size_t(k)], kPenDraw);
}

void append_point(float x, float y) {
    auto& st = state();
    auto& buf = st.SLBUF;
    const auto k = std::size_t(buf.NPTS++);
    buf.X[k] = x + st.SLCUR.OFFX;
    buf.Y[k] = y + st.SLCUR.OFFY;
}

// The settings text of a number ("0.33", "1E+30").
std::string number_text(float v) {
    char b[32];
    std::snprintf(b, sizeof b, "%g", double(v));
    return b;
}

// Reads the six settings into the block; returns the seed clearance.
float read_settings(StrmCom& st) {
    std::array<float, 6> v{};
    for (std::size_t k = 0; k < v.size(); ++k) v[k] = kSettings[k].def;

    if (io::open_text(kUnitSettings, kStreamlineFile, io::Status::Old) != io::kOk) {
        io::close(kUnitSettings);
        console_and_log(" UNABLE TO OPEN STREAMLN.DAT...USING DEFAULT SETTINGS");
        TWAIT(-1);
    } else {
        std::vector<std::string> faults;
        std::size_t lines = 0;
        std::string line;
        for (; lines < v.size(); ++lines) {
            if (io::read_line(kUnitSettings, line) != io::kOk) break;
            const SettingRow& row = kSettings[lines];
            const std::string head = " STREAMLN.DAT LINE " + std::to_string(lines + 1) + " (" + row.what + "): ";
            const std::string use = " - USING " + number_text(row.def);
            const std::string field = line.substr(0, std::min(line.size(), kSettingsField));
            float x = 0.0f;
            if (field.find_first_not_of(" \t") == std::string::npos || !io::read_f(field, 0, x)) {
                faults.push_back(head + "NO NUMBER IN COLUMNS 1-4" + use);
            } else if (!(x >= row.lo && x <= row.hi)) {
                faults.push_back(head + number_text(x) + " OUTSIDE " + number_text(row.lo) + " TO " +
                                 number_text(row.hi) + use);
            } else {
                v[lines] = x;
            }
        }
        io::close(kUnitSettings);
        if (lines < v.size())
            faults.push_back(" STREAMLN.DAT ENDS AFTER LINE " + std::to_string(lines) +
                             " - DEFAULT SETTINGS FOR LINES " + std::to_string(lines + 1) + " TO 6");
        for (const auto& f : faults) console_and_log(f);
        if (!faults.empty()) TWAIT(-1);
    }
    st.SLSEP = v[0] * v[1];
    st.SLNEAR = v[2];
    st.SLR4 = v[3];
    st.SLSTEP = v[4];
    st.SLARRW = v[5];
    return v[0];
}

// An arrowhead to draw: the cell (I, J) it belongs to, the position (X,
// Y) of the line in cell units, the last increments DU, DV along it and
// the offsets OFFX, OFFY from cell units to the grid's.
struct ArrowHead {
    int32_t I = 0, J = 0;
    float X = 0, Y = 0, DU = 0, DV = 0, OFFX = 0, OFFY = 0;
};

// The grids the arrowheads read and mark: the wind (U, V) and the head
// flags of the NC x NR cells.
struct ArrowGrids {
    std::span<const float> U, V;
    std::span<uint8_t> HEADF;
    int32_t NC = 0, NR = 0;
};

// The arrowhead at the traced position, for the cell (i, j).
ArrowHead head_at(const StrmCom::Cursor& cur, int32_t i, int32_t j) {
    return {i, j, cur.X, cur.Y, cur.DU, cur.DV, cur.OFFX, cur.OFFY};
}
ArrowHead head_at(const StrmCom::Cursor& cur) { return head_at(cur, cur.I, cur.J); }

// Draws one arrowhead at (X + OFFX, Y + OFFY) for cell (I, J) and marks
// the cell's head flag; nothing when the increments DU, DV are both 0. The
// head points along the flow at the cell's lower-left point, the rescaled
// vector there (usable in every cell a line is in, and never both 0).
void GSTARR(const ArrowHead& a, const ArrowGrids& g, int32_t& ISTAT) {
    ISTAT = 0;
    if (a.DU == 0.0f && a.DV == 0.0f) return;
    const std::size_t k = at(a.I, a.J, g.NC);
    g.HEADF[k] = 1;
    const float L = state().SLARRW;
    const float phi = std::atan2(g.V[k], g.U[k]);
    const float tx = a.X + a.OFFX + kTipAhead * L * std::cos(phi);
    const float ty = a.Y + a.OFFY + kTipAhead * L * std::sin(phi);
    std::array<float, 3> xs{tx + L * std::cos(phi - kWingAngle), tx, tx + L * std::cos(phi + kWingAngle)};
    std::array<float, 3> ys{ty + L * std::sin(phi - kWingAngle), ty, ty + L * std::sin(phi + kWingAngle)};
    CTRANS(xs, ys, 3, g.NC, g.NR);
    PLOT(xs[0], ys[0], kPenMove);
    PLOT(xs[1], ys[1], kPenDraw);
    PLOT(xs[2], ys[2], kPenDraw);
}

// Is ring slot k in the protected stretch from O to C (the newest points
// of the line being traced)? With O at or past C it wraps: every slot up
// to C and from O on, so O = C and O = C + 1 protect every point.
bool is_protected(int32_t k, const StrmCom::Counters& cnt) {
    if (cnt.O < cnt.C) return cnt.O <= k && k <= cnt.C;
    return k <= cnt.C || k >= cnt.O;
}

// Tests the current position against the stored points: STOP when an
// unprotected one lies nearer than SLNEAR in both column and row.
// Otherwise the position is stored, becomes the current cell, and the
// cell's seed flag is set.
void GSTLST(std::span<uint8_t> SEEDF, int32_t NC, int32_t NR, bool& STOP, int32_t& ISTAT) {
    (void)NR;
    auto& st = state();
    auto& cur = st.SLCUR;
    auto& cnt = st.SLCNT;
    ISTAT = 0;
    STOP = false;
    for (int32_t k = 1; k <= cnt.N && !STOP; ++k) {
        const auto s = std::size_t(k - 1);
        if (std::fabs(cur.X - st.SLXLST[s]) < st.SLNEAR && std::fabs(cur.Y - st.SLYLST[s]) < st.SLNEAR)
            STOP = !is_protected(k, cnt);
    }
    if (STOP) return;
    // Past NSIZE points the oldest ones are overwritten.
    cnt.N = std::min(cnt.N + 1, cnt.NSIZE);
    cnt.C = next_slot(cnt.C, cnt.NSIZE);
    st.SLXLST[std::size_t(cnt.C - 1)] = cur.X;
    st.SLYLST[std::size_t(cnt.C - 1)] = cur.Y;
    cur.I = cell_index(cur.X);
    cur.J = cell_index(cur.Y);
    SEEDF[at(cur.I, cur.J, NC)] = 1;
    if (cnt.E >= kProtectAfter) cnt.O = next_slot(cnt.O, cnt.NSIZE);
}

// The traced position has entered a cell other than the current one:
// STOP when that cell lies outside the grid or has a missing corner (with
// a head for the cell being left, in either pass), otherwise a head for
// the cell being left when its flag allows one, and the nearness test.
void GSTCHK(std::span<const float> U, std::span<const float> V, std::span<uint8_t> SEEDF,
            std::span<uint8_t> HEADF, int32_t NC, int32_t NR, bool& STOP, int32_t& ISTAT) {
    auto& st = state();
    auto& cur = st.SLCUR;
    ISTAT = 0;
    ++st.SLCNT.E;
    STOP = false;
    const int32_t p = cell_index(cur.X), q = cell_index(cur.Y);
    const bool inside = p >= cur.IMIN && p <= cur.IMAX - 1 && q >= cur.JMIN && q <= cur.JMAX - 1;
    if (!inside || !cell_usable(U, V, NC, p, q)) {
        STOP = true;
        GSTARR(head_at(cur), {U, V, HEADF, NC, NR}, ISTAT);
        head_rectangle(HEADF, NC, NR, cur.I, cur.J);
        return;
    }
    if (HEADF[at(cur.I, cur.J, NC)] == 0) {
        GSTARR(head_at(cur), {U, V, HEADF, NC, NR}, ISTAT);
        head_rectangle(HEADF, NC, NR, cur.I, cur.J);
    }
    GSTLST(SEEDF, NC, NR, STOP, ISTAT);
}

// One pass from the centre of cell (i, j), forwards (d = +1) or backwards
// (d = -1) along the flow. It ends when the line leaves the cells, enters
// a cell with a missing corner, comes too near another line, stagnates
// (moved less than SLR4 in both column and row over SLMOD steps), or after
// MAX_STEPS steps (true returned then).
bool trace_pass(std::span<const float> U, std::span<const float> V, std::span<uint8_t> SEEDF,
                std::span<uint8_t> HEADF, int32_t NC, int32_t NR, int32_t i, int32_t j, int d,
                int64_t max_steps) {
    auto& st = state();
    auto& cur = st.SLCUR;
    auto& cnt = st.SLCNT;
    auto& buf = st.SLBUF;
    int32_t istat = 0;

    cur.I = i;
    cur.J = j;
    cnt.E = 0;
    // The backward pass protects from the slot after the newest point on.
    if (d < 0) cnt.O = next_slot(cnt.C, cnt.NSIZE);
    cur.X = float(i) + 0.5f;
    cur.Y = float(j) + 0.5f;
    float xcheck = cur.X, ycheck = cur.Y;

    // Each pass starts a new piece of line at the seed.
    draw_buffer(NC, NR);
    append_point(cur.X, cur.Y);

    if (d > 0 && HEADF[at(i, j, NC)] == 0) {
        interpolate(U, V, NC);
        GSTARR(head_at(cur, i, j), {U, V, HEADF, NC, NR}, istat);
        head_rectangle(HEADF, NC, NR, i, j);
    }

    bool bound_hit = false;
    bool stop = false;
    for (int64_t steps = 0; !stop;) {
        if (cell_index(cur.X) != cur.I || cell_index(cur.Y) != cur.J) {
            GSTCHK(U, V, SEEDF, HEADF, NC, NR, stop, istat);
            if (stop) break;
        }
        interpolate(U, V, NC);
        cur.X += float(d) * cur.DU;
        cur.Y += float(d) * cur.DV;
        if (buf.NPTS == kStreamBufferPoints) {
            // A full piece is drawn; its last point starts the next one.
            const float lx = buf.X.back(), ly = buf.Y.back();
            draw_buffer(NC, NR);
            buf.X[0] = lx;
            buf.Y[0] = ly;
            buf.NPTS = 1;
        }
        append_point(cur.X, cur.Y);
        ++steps;
        if (steps % st.SLMOD == 0) {
            if (std::fabs(cur.X - xcheck) < st.SLR4 && std::fabs(cur.Y - ycheck) < st.SLR4) {
                stop = true;
            } else {
                xcheck = cur.X;
                ycheck = cur.Y;
            }
        }
        if (!stop && steps >= max_steps) {
            stop = true;
            bound_hit = true;
        }
    }
    if (d > 0) {
        GSTARR(head_at(cur), {U, V, HEADF, NC, NR}, istat);
        head_rectangle(HEADF, NC, NR, cur.I, cur.J);
    }
    return bound_hit;
}

}  // namespace

const StrmCom& streamline_state() { return state(); }

void STRMLN(std::span<float> U, std::span<float> V, int32_t NC, int32_t NR) {
    auto& st = state();
    // Nothing of an earlier call carries over, the protected stretch
    // included.
    st = StrmCom{};
    const float clearance = read_settings(st);
    st.SLMOD = kCheckSteps;
    auto& cur = st.SLCUR;
    cur.OFFX = cur.OFFY = -1.0f;
    cur.IMIN = 1;
    cur.IMAX = NC;
    cur.JMIN = 1;
    cur.JMAX = NR;
    auto& cnt = st.SLCNT;
    cnt.N = 1;
    cnt.C = 1;
    cnt.O = 0;
    st.SLXLST[0] = 0.0f;
    st.SLYLST[0] = 0.0f;

    if (NC < 2 || NR < 2) return;  // no cells
    const std::size_t npts = std::size_t(NC) * std::size_t(NR);
    if (U.size() < npts || V.size() < npts) {
        runlog(" STRMLN - GRIDS SHORTER THAN NC x NR - NO STREAMLINES");
        return;
    }

    // Flags of the points: a seed flag set forbids a seed in the cell whose
    // lower-left point it is, a head flag set forbids a head for that cell.
    std::vector<uint8_t> seedf(npts, 0), headf(npts, 0);

    // Every usable vector is rescaled to one step; a calm one becomes a
    // vanishingly small vector along the columns.
    for (std::size_t k = 0; k < npts; ++k) {
        if (missing(U[k]) || missing(V[k])) {
            seedf[k] = headf[k] = 1;
            continue;
        }
        if (U[k] == 0.0f && V[k] == 0.0f) {
            U[k] = cnt.TINY;
            V[k] = 0.0f;
            continue;
        }
        // In double: the squares of a speed near 1E25 or 1E-30 would leave
        // the single-precision range.
        const double s = double(st.SLSTEP) / std::hypot(double(U[k]), double(V[k]));
        U[k] = float(s * double(U[k]));
        V[k] = float(s * double(V[k]));
        if (U[k] == 0.0f) U[k] = float(s * double(cnt.TINY));
    }

    const double cells = double(NC - 1) * double(NR - 1);
    const auto max_steps = int64_t(std::min(kStepsCap, kStepsPerCell * cells / double(st.SLSTEP) +
                                                           kStepsPerCell * double(kCheckSteps)));
    bool bound_logged = false;

    for (int32_t j = 1; j <= NR - 1; ++j) {
        for (int32_t i = 1; i <= NC - 1; ++i) {
            uint8_t& seed = seedf[at(i, j, NC)];
            if (seed == 0) {
                // The cell index itself is compared, not the cell centre.
                for (int32_t k = 0; k < cnt.N; ++k) {
                    if (std::fabs(float(i) - st.SLXLST[std::size_t(k)]) < clearance &&
                        std::fabs(float(j) - st.SLYLST[std::size_t(k)]) < clearance) {
                        seed = 1;
                        break;
                    }
                }
            }
            if (seed != 0 || !cell_usable(U, V, NC, i, j)) continue;
            seed = 1;
            bool hit = trace_pass(U, V, seedf, headf, NC, NR, i, j, +1, max_steps);
            hit = trace_pass(U, V, seedf, headf, NC, NR, i, j, -1, max_steps) || hit;
            if (hit && !bound_logged) {
                bound_logged = true;
                runlog(" STRMLN - A STREAMLINE STOPPED AFTER " + std::to_string(max_steps) + " STEPS");
            }
        }
    }
    draw_buffer(NC, NR);
}

}  // namespace zlv
