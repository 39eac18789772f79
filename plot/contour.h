// Contouring of one grid: level choice, edge marking and line tracing, and
// the smoothed, labelled drawing of each line.
//
// Notation. A grid point is (i, j), i = 1..NC along x, j = 1..NR from the
// first row; A(i, j) is a[(i-1) + (j-1)*NC]. The tracing counts rows from
// the last one: r = NR + 1 - j, so r = 1 is the top of a plan view.
// H(r, i) is the edge between columns i and i+1 of row r (mark 1 in IW),
// V(r, i) the edge between rows r and r+1 of column i (mark 2 in IW).
// IW(r, i) is iw[(i-1) + (r-1)*NC]. Values at or above 9.8E29 are missing.
#pragma once

#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace zlv {

inline constexpr float kContourMissing = 9.8e29f;  // missing at or above
inline constexpr int kContourLineMax = 500;        // points of the line buffer
inline constexpr int kContourRingSlots = 101;      // slots of the smoothing ring

// ---- levels (contour_levels.cpp) -------------------------------------------

// Everything the set-up derives from the field and the requested interval.
struct ContourSetup {
    enum class Status { Ok, NoField, SpecError };
    Status status = Status::NoField;
    float fmin = 0, fmax = 0, range = 0;  // statistics of the valid values
    int32_t nmiss = 0;                    // missing values of the field
    float cintl = 0;                      // interval used
    float unit = 0;                       // decimal unit P (a power of ten)
    int32_t mult = 0;                     // whole multiplier L, cintl = L*P
    bool automatic = false;               // no usable requested interval
    float base = 0, top = 0;              // lowest and highest multiple inside the range
    int32_t n0 = 0;                       // base in units of P
    int32_t nlev = 0;                     // level count from base and top
    float step = 0, start = 0;            // levels are start + k*step, k = 1, 2, ...
    bool small = false, tiny = false;     // range below 10, below 0.1
    float label_factor = 1;               // label integer = nearest(level * factor)
    float eps = 0;                        // smallest edge difference interpolated
    float ht = 0;                         // label height in the unit square, 0: no labels
    int32_t ns = 2;                       // smoothing half-width (window 2*ns + 1)
    float label_scale = 1;                // label value = integer * scale (LFMT set)
    int32_t modulus = 0;                  // label value modulus, 0 none
};

// Statistics, interval, unit and multiplier, base and top, step, start and
// label factor. Reads NCMAX, NSMTH, LFMT, CINTL (labels off above 1E29) of
// PLTSTAT and IPCPFL of PLTWIN; writes FSTAT, CINTL and the clamped NCMAX.
// CINT is the requested interval (0 automatic) and is changed as the rule
// says. Writes no log line.
ContourSetup contour_setup(std::span<const float> a, int32_t nc, int32_t nr, float& cint);

// One level of the pass with its label.
struct ContourLevel {
    float value = 0;        // contour value
    int32_t label = 0;      // label integer
    float label_value = 0;  // number written (label integer, scaled per LFMT)
    float label_width = 0;  // WL: offset of the number left of the label position
    float gap = 0;          // half-width in x of the label window
    std::string label_text; // in a section: the label as the number it is
                            // ("39.5" for the integer 395), else empty
};

// In a section a label reads as the number it is: the label integer is
// divided back by the label factor and written with its decimals, and a
// longitude field (set_contour_labels_longitudes, west positive) is
// labelled with the longitude it is, within 180 of Greenwich, with its
// side ("160E", "170W", "180"). LABEL_INTEGER and FACTOR as the level list
// has them; an empty text when the label integer itself is that number.
std::string section_label_text(int32_t label_integer, float factor, bool longitude);
// The field of the next contour passes is a longitude (set by the section
// drawing around a longitude grid, cleared after it).
void set_contour_labels_longitudes(bool on);

// The levels of the pass in drawing order, after the limits VMN/VMX of
// DRWLIM and the single-contour mode of DIAGSET.
std::vector<ContourLevel> contour_level_list(const ContourSetup& s);

// ---- tracing (contour_trace.cpp) -------------------------------------------

// Called once per traced line with its points in 1-based grid coordinates
// (x = i + t, y = j - t as the crossings give them); from_scan tells that
// the line was started by the missing-point or the interior scan (it may be
// closed).
using ContourLineSink = std::function<void(std::span<float> x, std::span<float> y, bool from_scan)>;

// Marks the edges crossed by level and traces every line through them. iw
// holds at least NC*NR marks, x and y at least 500 points. nmiss is the
// number of missing values of the field (budget of the missing-point scan).
void trace_contour_level(std::span<const float> a, int32_t nc, int32_t nr, float level,
                         float eps, int32_t nmiss, bool cyclic, std::span<int16_t> iw,
                         std::span<float> x, std::span<float> y, const ContourLineSink& emit);

// A traced line, for readers without a window.
struct ContourLine {
    std::vector<float> x, y;  // 1-based grid coordinates
    bool from_scan = false;   // started by the missing-point or interior scan
};
// The lines of one level (work arrays allocated here).
std::vector<ContourLine> contour_lines(std::span<const float> a, int32_t nc, int32_t nr,
                                       float level, float eps, bool cyclic);

// ---- drawing (contour_labels.cpp) ------------------------------------------

// How the drawing stage reaches the window: the mapping of grid positions
// to the unit square, the pen and the label numbers. An empty member means
// that nothing is drawn.
struct ContourDrawing {
    // ctrans(x, y, n, nc, nr): maps n 0-based grid positions in place.
    std::function<void(std::span<float>, std::span<float>, int32_t, int32_t, int32_t)> ctrans;
    // plot(x, y, ipen): 3 moves, 2 draws, in the unit square.
    std::function<void(float, float, int16_t)> plot;
    // pltdig(x, y, value, size): the number with its lower left corner at x, y.
    std::function<void(float, float, float, float)> pltdig;
    // plttext(x, y, text, size): a label written out (a decimal point), as
    // pltdig places its number; without it pltdig writes the value.
    std::function<void(float, float, std::string_view, float)> plttext;
};
// The drawing on the window: CTRANS, PLOT, PLTDIG and PLTDTX.
ContourDrawing window_contour_drawing();
// The drawing CTOUR uses; the window's by default. Readers that want the
// lines without drawing them set their own (or an empty one: nothing drawn).
void set_contour_drawing(ContourDrawing d);
const ContourDrawing& contour_drawing();

// Label of the lines of one level.
struct ContourLabelSpec {
    float ht = 0;           // label height, 0: no labels
    float value = 0;        // number written
    float width = 0;        // WL
    float gap = 0;          // GAP
    std::string text;       // the number written out, when it has a decimal point
};

// The places of the contour labels written on the picture so far: a label
// that would overlap one of them is moved along its line, or left out (its
// line then drawn whole). Forgotten when a new frame starts.
void forget_contour_label_places();
// The number VALUE of WIDTH (unit square) centred at (X, Y) on the picture:
// false when it would overlap another label placed before; true, and its
// place kept, otherwise. The section axis labels take their places this
// way too.
bool take_label_place(float x, float y, float width, float value);

// Draws one traced line (1-based grid coordinates, changed in place to the
// unit square): CTRANS, closure test, label positions, running mean of
// half-width ns through the ring xs/ys (101 slots each) and label gaps.
void draw_contour_line(std::span<float> x, std::span<float> y, bool from_scan, int32_t nc,
                       int32_t nr, int32_t ns, const ContourLabelSpec& label,
                       std::span<float> xs, std::span<float> ys, const ContourDrawing& d);

// ---- front door (contour_levels.cpp) ---------------------------------------

// Contours of A (NC by NR) in the current colour and line style. X, Y: line
// buffer (at least 500), XS, YS: smoothing ring (at least 101), IW: edge
// marks (at least NC*NR). CINT: requested interval, 0 automatic; changed on
// return. Writes two run-log lines per pass.
void CTOUR(std::span<const float> A, int32_t NC, int32_t NR, std::span<float> X,
           std::span<float> Y, std::span<float> XS, std::span<float> YS, std::span<int16_t> IW,
           float& CINT);

}  // namespace zlv
