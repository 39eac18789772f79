// Values, extremes markers and boxes at the grid points, and the small grid
// listings: the window's minimum and maximum on a text row, a window of the
// grid in the run log, and the search for a non-zero value.
//
// Notation: A holds NC columns by NR rows, column i fastest, row 1 the
// southern one; point (i, j) (1-based) is A[(j - 1) * NC + (i - 1)] and lies
// at the grid position (i - 1, j - 1) that CTRANS maps to the unit square.
#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "common/blocks.h"
#include "common/blocks_plot.h"
#include "diagnostics/grid_statistics.h"
#include "fields/display_state.h"
#include "platform/listio.h"
#include "platform/window.h"
#include "plot/contour.h"
#include "plot/display_area.h"
#include "plot/display_window.h"
#include "plot/grid_values.h"
#include "plot/stroke_glyphs.h"
#include "support/console.h"
#include "support/runlog.h"

namespace zlv {

namespace {

// Values at or above this are missing for the values and markers.
inline constexpr float kMissingValue = 9.8e25f;
// PRTMXN: values above this are left out; the starting extremes.
inline constexpr float kMxnMissing = 1.0e29f;
inline constexpr float kMxnStart = 1.0e20f;
// Character size limits in the unit square.
inline constexpr float kBoxCharSize = 0.01f;
inline constexpr float kSmallestChar = 0.004f;
inline constexpr float kLowerLabelRow = 0.2f;   // "DATT": the lower row of a section's bottom labels
inline constexpr float kUpperLabelRow = 0.4f;   // "DATO": the upper row
inline constexpr float kLabelRowsApart = 13.0f; // pixels: a digit's 10 and a gap
inline constexpr int kAxisLabelsApart = 2;      // pixels added to the least gap between axis labels

AxisValues g_axis_values = AxisValues::Plain;  // what a section's values stand for

// The text of a section's axis value V (shown as PLTDIG would show it),
// or empty when PLTDIG's whole number reads as it is.
std::string axis_value_text(float v) {
    switch (g_axis_values) {
        case AxisValues::Longitudes: return longitude_text(std::round(double(v)), 0);
        case AxisValues::Levels: {
            const double tenths = std::round(double(v) * 10.0);
            if (std::fmod(std::fabs(tenths), 10.0) == 0.0 || !(std::fabs(tenths) < 1.0e8)) return {};
            std::array<char, 32> buf{};
            std::snprintf(buf.data(), buf.size(), "%.1f", tenths / 10.0);
            return buf.data();
        }
        case AxisValues::Plain: break;
    }
    return {};
}
// Neighbour counts of the extremes test.
inline constexpr int kMissingNeighbour = -999;
inline constexpr int kTieCount = 999;

bool missing(float v) { return !(v < kMissingValue) || !std::isfinite(v); }

// Point (i, j) (1-based) of a grid with rows of nx values.
float at_point(std::span<const float> a, int32_t nx, int32_t i, int64_t j) {
    return a[std::size_t((j - 1) * nx + (i - 1))];
}

// The marker letters of a value-marker word (blank: none).
struct Markers {
    char at_max = ' ';
    char at_min = ' ';
    bool any = false;  // the word is a marker word
};

Markers markers_of(const Word& cvopt) {
    const std::string_view w = cvopt.view();
    const std::string_view w3 = w.substr(0, 3);
    if (w == "MXMN") return {'X', 'N', true};
    if (w == "HILO") return {'H', 'L', true};
    if (w3 == "MAX") return {'X', ' ', true};
    if (w3 == "MIN") return {' ', 'N', true};
    if (w3 == "HII") return {'H', ' ', true};
    if (w3 == "LOW") return {' ', 'L', true};
    return {};
}

// Scale and modulus of the value format code LFMT (hundreds and above: the
// power of ten the values are multiplied by, ignored beyond 20; tens digit:
// the power of ten the shown value is taken modulo, none when 0).
struct ValueFormat {
    double scale = 1.0;
    double modulus = 0.0;  // 0: none
};

ValueFormat format_of(int32_t lfmt) {
    ValueFormat f;
    const int64_t code = lfmt;
    const int64_t h = code / 100;
    if (h >= -20 && h <= 20) f.scale = std::pow(10.0, double(h));
    const int64_t d = (code < 0 ? -code : code) / 10 % 10;
    if (d != 0) f.modulus = std::pow(10.0, double(d));
    return f;
}

// The unit the values are shown in: the largest magnitude shows with four
// digits.
double unit_of(float amax) {
    const double a = double(amax);
    if (!(a > 0.0) || !std::isfinite(a)) return 1.0;
    int e = int(std::trunc(std::log10(a)));
    if (a < 1.0) --e;
    return e == 3 ? 1.0 : std::pow(10.0, double(e - 3));
}

// Unit-square position of the 0-based grid position (x, y).
void map_point(float x, float y, int32_t nc, int32_t nr, float& ux, float& uy) {
    float xa[1] = {x};
    float ya[1] = {y};
    CTRANS(xa, ya, 1, nc, nr);
    ux = xa[0];
    uy = ya[0];
}

// The extremes test at (i, j): +1 a maximum, -1 a minimum, 0 neither.
// Neighbours are the 3 x 3 block cut at the edges; a missing neighbour
// spoils both tests; a tie with the point to the left (from column 3 on)
// or the one above spoils both too, so of a plateau only its first point
// in the drawing order can be marked.
int extreme_at(std::span<const float> a, int32_t nc, int32_t nr, int32_t i, int32_t j) {
    auto at = [&](int32_t ii, int32_t jj) { return at_point(a, nc, ii, jj); };
    const float v = at(i, j);
    int count = 0, ge = 0, le = 0;
    for (int32_t jj = std::max(1, j - 1); jj <= std::min(nr, j + 1); ++jj)
        for (int32_t ii = std::max(1, i - 1); ii <= std::min(nc, i + 1); ++ii) {
            if (ii == i && jj == j) continue;
            ++count;
            const float n = at(ii, jj);
            if (missing(n)) {
                ge = kMissingNeighbour;
                le = kMissingNeighbour;
                continue;
            }
            if (n <= v) ++ge;
            if (n >= v) ++le;
        }
    if ((i >= 3 && v == at(i - 1, j)) || (j < nr && v == at(i, j + 1))) count = kTieCount;
    if (count == 0) return 0;  // a 1 x 1 grid has no neighbours
    ge /= count;
    le /= count;
    int kind = 0;
    if (ge >= 1) kind = 1;
    if (le >= 1) kind = -1;
    return kind;
}

// Columns I1..I2 and rows J1..J2 (1-based) of a grid with rows of NX
// values, cut to the values A holds; empty when nothing is left.
struct Window {
    int32_t i1 = 1, i2 = 0;
    int64_t j1 = 1, j2 = 0;
};

Window clip_window(std::span<const float> a, int32_t nx, int32_t i1, int32_t i2, int32_t j1,
                   int32_t j2) {
    if (nx <= 0) return {};
    const int64_t rows = int64_t(a.size()) / nx;
    return {std::max(i1, int32_t(1)), std::min(i2, nx), std::max<int64_t>(j1, 1),
            std::min<int64_t>(j2, rows)};
}

}  // namespace

void set_axis_values(AxisValues kind) { g_axis_values = kind; }

void PRTVAL(std::span<const float> A, int32_t NC, int32_t NR, float /*CINT*/, float SZ,
            float XOFF, float YOFF, const Word& CDOPT, const Word& CVOPT) {
    auto& ps = PLTSTAT;
    const auto& lim = DRWLIM;
    const int32_t lfmt = ps.LFMT;
    const ValueFormat fmt = format_of(lfmt);
    ps.LFMT = 0;  // the format code holds for one drawing

    const bool boxes = CDOPT.view().substr(0, 3) == "BOX";
    const bool dat = CDOPT.view().substr(0, 3) == "DAT";
    const Markers mk = markers_of(CVOPT);
    const bool values_mode = dat && !mk.any;

    if (NC <= 0 || NR <= 0) return;
    const int64_t npts = int64_t(NC) * NR;
    if (int64_t(A.size()) < npts) return;
    const std::span<const float> a = A.first(std::size_t(npts));

    // Size and grid spacing in the unit square.
    float s = SZ < 0.0f ? kBoxCharSize : SZ;
    float x0 = 0, y0 = 0, x1 = 0, y1 = 0, x2 = 0, y2 = 0;
    map_point(1.0f, 1.0f, NC, NR, x0, y0);
    map_point(2.0f, 1.0f, NC, NR, x1, y1);
    map_point(1.0f, 2.0f, NC, NR, x2, y2);
    const float dx = x1 - x0;
    const float dy = y2 - y0;
    if (!std::isfinite(dx) || !std::isfinite(dy)) return;  // no usable plot window
    if (!(s <= 0.2f * dx)) s = 0.2f * dx;
    if (!(s >= kSmallestChar)) s = kSmallestChar;
    const float box = s * (1.0f + 100.0f * std::fabs(SZ));
    // The value offsets are fractions of the row spacing. In a section the
    // axis labels of the bottom row stand in two rows, "DATO" (0.4 of a
    // row) above "DATT" (0.2): where the fifth of a row between them is
    // less than a digit's height and a gap, an offset above DATT's is
    // spread so that its row clears DATT's; DATT's row stays.
    float yoff = YOFF * dy;
    if (XSCOM.CDSPMD == "X" && YOFF > kLowerLabelRow) {
        const float pixel = 1.0f / float(SCRNGEO.IHEIGT > 0 ? SCRNGEO.IHEIGT : 768);
        const float apart = kLabelRowsApart * pixel;  // the least distance of two label rows
        yoff = kLowerLabelRow * dy +
               (YOFF - kLowerLabelRow) * std::max(dy, apart / (kUpperLabelRow - kLowerLabelRow));
    }

    // Statistics; values that are no numbers count as missing.
    int32_t nmiss = 0, status = 0;
    float gmin = 0, gmax = 0, gmean = 0, gsd = 0;
    if (std::all_of(a.begin(), a.end(), [](float v) { return std::isfinite(v); })) {
        GDSTAT(a, NC, NR, kMissingValue, nmiss, gmin, gmax, gmean, gsd, status);
    } else {
        std::vector<float> clean(a.begin(), a.end());
        for (float& v : clean)
            if (!std::isfinite(v)) v = kMissingValue;
        GDSTAT(clean, NC, NR, kMissingValue, nmiss, gmin, gmax, gmean, gsd, status);
    }
    ps.FSTAT = {gmax, gmin, gmean, gsd};
    if (nmiss >= npts) return;
    if (!boxes && !mk.any && !values_mode) return;  // nothing asked for
    const double unit = unit_of(std::max(std::fabs(gmax), std::fabs(gmin)));
    const bool section = SECTN.IDSPMD == 2 || SECTN.IDSPMD == 3;

    for (int32_t j = NR; j >= 1; --j)
        for (int32_t i = 1; i <= NC; ++i) {
            const float v = at_point(a, NC, i, j);
            if (missing(v) || v < lim.VMN || v > lim.VMX) continue;

            bool show_value = values_mode;
            char letter = ' ';
            if (!boxes && mk.any) {
                const int kind = extreme_at(a, NC, NR, i, j);
                if (kind > 0) letter = mk.at_max;
                if (kind < 0) letter = mk.at_min;
                if (letter == ' ') {
                    if (!dat) continue;
                    show_value = true;
                }
            }

            float x = 0, y = 0;
            map_point(float(i - 1), float(j - 1), NC, NR, x, y);
            if (!std::isfinite(x) || !std::isfinite(y)) continue;
            if (boxes) {
                PLTBOX(x, y, box);
                continue;
            }

            // The value shown: in units of U, or scaled by the format code
            // and taken modulo its modulus keeping its sign.
            double val = lfmt == 0 ? double(v) / unit : double(v) * fmt.scale;
            if (fmt.modulus != 0.0) val = std::copysign(std::fmod(std::fabs(val), fmt.modulus), val);
            const double mag = std::fabs(val);
            float woff = val < 0.0 ? 0.5f * s : 0.0f;
            if (mag > 9.0) woff += s;
            for (double step : {99.0, 999.0, 9999.0, 99999.0})
                if (mag > step) woff += 0.5f * s;
            x += XOFF * dx;
            y += yoff;
            if (show_value) {
                // Far too large for the 9-digit field either way; kept
                // inside the range of a float.
                const float shown = float(std::clamp(val, -1.0e30, 1.0e30));
                // In a section the values are the axis labels: one that
                // would run into a label already written, or come nearer
                // to it than a digit's width, is left out, so that the
                // labels of a row read one by one ("179 177", not "179178").
                // A section's longitudes read with their side ("160E"),
                // its level values with their point where they have one.
                const std::string text = section ? axis_value_text(shown) : "";
                const float width = text.empty() ? digit_label_width(shown, s, CLRSTY.ISGN)
                                                 : digit_text_width(text, s);
                const float left = text.empty() ? x - woff : x - 0.5f * width;
                const float apart = float(kAxisLabelsApart) / float(std::max<int>(SCRNGEO.IXMAX, 1));
                if (section && !take_label_place(left + 0.5f * width, y, width + apart, shown))
                    continue;
                if (text.empty())
                    PLTDIG(left, y - 0.5f * s, shown, s);
                else
                    PLTDTX(left, y - 0.5f * s, text, s);
            } else if (letter != ' ') {
                PLTMXN(x - woff, y + 1.5f * s, s, letter);
            }
        }
}

bool is_marker_word(const Word& CVOPT) { return markers_of(CVOPT).any; }

void PRTMXN(std::span<const float> A, int32_t NX, int16_t I1, int16_t I2, int32_t J1,
            int32_t J2, float /*UNUSED*/) {
    float amax = -kMxnStart;
    float amin = kMxnStart;
    const Window w = clip_window(A, NX, I1, I2, J1, J2);
    for (int64_t j = w.j1; j <= w.j2; ++j)
        for (int32_t i = w.i1; i <= w.i2; ++i) {
            const float v = at_point(A, NX, i, j);
            if (!(v <= kMxnMissing)) continue;
            amax = std::max(amax, v);
            amin = std::min(amin, v);
        }

    // The text goes on text row 1, below the prompt row 0 that the caller
    // uses next; the pen and the drawing colour are put back afterwards.
    constexpr int16_t kRow = 1;
    BLZLVLN(kRow);
    CUZLVLN(kRow);
    io::ListLine line;
    line << "ARRAY MIN/MAX =" << amin << amax;
    const Text<80> text(line.str());
    int px = 0, py = 0;
    plat::gfx_get_position(px, py);
    const uint32_t colour = plat::gfx_get_color_rgb();
    plat::gfx_set_color_rgb(kYellow);
    plat::gfx_move_to(0, kRow * plat::kCellH);
    plat::gfx_out_text(text.view());
    plat::gfx_set_color_rgb(colour);
    plat::gfx_move_to(px, py);
}

void PRTGRD(std::span<const float> A, int32_t NX, int32_t I1, int32_t I2, int32_t J1, int32_t J2,
            const Word& W1, const Word& W2) {
    runlog("  PRTGRD >> " + W1.str() + " " + W2.str());
    const Window w = clip_window(A, NX, I1, I2, J1, J2);
    constexpr int kPerLine = 9;
    for (int64_t j = w.j2; j >= w.j1; --j) {
        std::string out;
        int on_line = 0;
        for (int32_t i = w.i1; i <= w.i2; ++i) {
            out += ' ';
            out += io::fmt_f(at_point(A, NX, i, j), 7, 2);
            if (++on_line == kPerLine) {
                runlog(out);
                out.clear();
                on_line = 0;
            }
        }
        if (on_line > 0) runlog(out);
    }
}

void PRTCHK(std::span<const float> A, int32_t N) {
    const std::size_t n = N > 0 ? std::min(std::size_t(N), A.size()) : 0;
    // The search has no result: it only walks the values.
    [[maybe_unused]] const auto first =
        std::find_if(A.begin(), A.begin() + std::ptrdiff_t(n),
                     [](float v) { return std::fabs(v) >= 1.0e-20f; });
}

}  // namespace zlv
