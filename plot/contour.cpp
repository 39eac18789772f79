// Contour levels: statistics, the interval rule, unit and multiplier, base
// and top, step and start, label factor; and CTOUR, the front door that
// logs the pass and runs tracing and drawing level by level.
// All level arithmetic is single precision: the levels and their labels
// depend on it.
#include "plot/contour.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "common/blocks.h"
#include "common/blocks_plot.h"
#include "diagnostics/grid_statistics.h"
#include "fields/display_state.h"
#include "platform/listio.h"
#include "plot/stroke_glyphs.h"
#include "support/runlog.h"

namespace zlv {

namespace {

constexpr float kLabelsOff = 1.0e29f;  // CINTL above this: no labels in this pass
constexpr float kLabelHeight = 0.01f;  // label height in the unit square
constexpr float kGapMargin = 0.25f;    // the gap beyond the label on each side, in label heights
constexpr int kUnitSearchDepth = 7;    // digits a float can hold: deepest unit tried
constexpr float kDigitTolerance = 0.01f;  // integer parts of nearly whole quotients

int32_t run_counter = 0;  // run-wide pass counter of the log lines
bool longitude_labels = false;  // the field contoured is a longitude (a section's)

bool section_shown() { return SECTN.NLEV > 1 || SECTN.NTIMES > 1; }

// Nearest whole number, halves away from zero.
int32_t nint(float v) { return int32_t(std::lround(v)); }

float pow10f(int32_t e) { return e == 0 ? 1.0f : float(std::pow(10.0f, float(e))); }

// 1PE15.5: one digit before the point, five after, in 15 columns.
std::string fmt_1pe(float v) {
    std::array<char, 40> buf{};
    std::snprintf(buf.data(), buf.size(), "%15.5E", double(v));
    return std::string(buf.data());
}

}  // namespace

ContourSetup contour_setup(std::span<const float> a, int32_t nc, int32_t nr, float& cint) {
    auto& ps = PLTSTAT;
    ContourSetup s;

    // Step 2: limits, smoothing and label height.
    ps.NCMAX = std::clamp(ps.NCMAX, int32_t(50), int32_t(200));
    // The ring holds 101 sub-points, so the window 2*ns+1 allows ns <= 50.
    s.ns = ps.NSMTH == 0 ? 2 : std::clamp(ps.NSMTH, int32_t(1), int32_t(50));
    s.ht = ps.CINTL > kLabelsOff ? 0.0f : kLabelHeight;

    // Step 3: statistics.
    int32_t status = 0;
    float gmean = 0, gsdev = 0;
    GDSTAT(a, nc, nr, kContourMissing, s.nmiss, s.fmin, s.fmax, gmean, gsdev, status);
    ps.FSTAT = {s.fmax, s.fmin, gmean, gsdev};
    s.range = s.fmax - s.fmin;
    if (status != 0 || !std::isfinite(s.range) || !(s.range > 0.0f)) return s;

    // Step 4: interval.
    const float r = s.range;
    ps.CINTL = 0.13f * r;
    if (cint == 0.0f) {
        if (r > 5000.0f && r < 10000.0f) cint = 500.0f;
        else if (r >= 10000.0f && r < 15000.0f) cint = 1000.0f;
        else if (r >= 15000.0f && r < 20000.0f) cint = 1500.0f;
        else if (r >= 20000.0f) cint = 2000.0f;
    }
    // A zero (also -0) or non-finite request cannot be used: automatic.
    if (cint != 0.0f && std::isfinite(cint) && r / cint <= float(ps.NCMAX)) {
        ps.CINTL = std::fabs(cint);
    } else {
        cint = 0.0f;
    }
    s.automatic = cint < 1.0e-20f;

    // Step 5: unit P and multiplier L.
    float cintl = ps.CINTL;
    int32_t e = int32_t(std::trunc(std::log10(1.000001f * cintl)));
    if (cintl < 1.0f) e -= 1;
    const int32_t e_floor = e - kUnitSearchDepth;
    float p = 1.0f;
    int32_t k = 0;
    for (;;) {  // ends at the first unit that holds the digits, or e_floor
        p = pow10f(e);
        k = int32_t(cintl / p + 0.001f);
        if (s.automatic || e <= e_floor) break;
        const int32_t m1 = int32_t(10.0f * cintl / p + kDigitTolerance);
        const int32_t m2 = int32_t(10.0f * float(k) * p / p + kDigitTolerance);
        if (m1 > 0 && m2 % m1 == 0) break;
        e -= 1;
    }
    int32_t l = int32_t(1.0000013f * float(k) * p / p);
    if (s.automatic) {
        static constexpr std::array<int32_t, 6> kRounded{1, 1, 2, 4, 4, 5};  // L = 0..5
        l = l >= 5 ? 5 : kRounded[std::size_t(std::max(l, int32_t(0)))];
    }
    if (l < 1) l = 1;
    cintl = float(l) * p;
    ps.CINTL = cintl;
    s.unit = p;
    s.mult = l;

    // Step 6: base and top, strictly inside the range.
    const float base0 = std::trunc(s.fmin / cintl) * cintl;
    int32_t n0 = nint(std::fabs(base0) / p);
    if (base0 < 0.0f) n0 = -n0;
    if (s.fmin >= float(n0) * p) n0 += l;
    s.n0 = n0;
    s.base = float(n0) * p;
    s.top = std::trunc(s.fmax / cintl) * cintl;
    if (s.top >= s.fmax) s.top -= cintl;

    // Step 7: label scale and modulus.
    const int32_t h = ps.LFMT / 100;
    s.label_scale = std::abs(h) > 20 ? p : p * pow10f(h);
    const int32_t d = (std::abs(ps.LFMT) / 10) % 10;
    s.modulus = d == 0 ? 0 : int32_t(pow10f(d));

    // Step 9: level count.
    s.nlev = nint((s.top - s.base) / cintl) + 1;
    if (s.nlev < 0 || s.nlev > ps.NCMAX) {
        s.status = ContourSetup::Status::SpecError;
        s.cintl = cintl;
        return s;
    }

    // Step 10: a requested positive interval is used exactly.
    if (cint > 0.0f) cintl = ps.CINTL = cint;
    s.cintl = cintl;

    // Step 11: step and start.
    s.small = r < 10.0f;
    s.tiny = r < 0.1f;
    if (s.small) {
        s.step = 1.0000358f * cintl;
        s.start = s.base - s.step + 0.001f * cintl;
    } else {
        s.step = std::round(1.0000358f * cintl);
        // A step that rounds to 0 would never reach the top: whole steps.
        if (s.step < 1.0f) s.step = 1.0f;
        s.start = std::round(s.base - s.step + 0.001f * cintl);
        if (r > 1000.0f && r <= 10000.0f) s.start = std::trunc(s.start * 0.1f) * 10.0f;
        else if (r > 10000.0f) s.start = std::trunc(s.start * 0.01f) * 100.0f;
    }

    // Step 12: label factor.
    float mult = 1.0f;
    float v1 = s.start + s.step;
    if (PLTWIN.IPCPFL == 1) {
        if (s.step < 1.0f) mult = 10.0f;
    } else if (s.step < 1.0f && v1 < 1.0f) {
        while (v1 > 0.0f) {  // at most a few rounds: v1 grows by 10, 100, ...
            mult *= 10.0f;
            v1 *= mult;
            if (v1 >= 1.0f) break;
        }
    }
    s.label_factor = s.small ? mult * 10.0f : mult;

    // Step 13.
    s.eps = 0.001f * std::fabs(s.step);
    s.status = ContourSetup::Status::Ok;
    return s;
}

void set_contour_labels_longitudes(bool on) { longitude_labels = on; }

std::string section_label_text(int32_t label_integer, float factor, bool longitude) {
    // The decimals the label factor stands for (a factor of 10 gives tenths).
    int decimals = 0;
    for (float f = factor; f >= 9.5f && decimals < 6; f /= 10.0f) ++decimals;
    if (decimals == 0 && !longitude) return {};
    double value = double(label_integer) / std::pow(10.0, decimals);
    if (longitude) {
        // West positive: -160 is 160E, -200 (past the date line) 160W.
        value = -std::remainder(-value, 360.0);
        return longitude_text(value, decimals);
    }
    std::array<char, 40> buf{};
    std::snprintf(buf.data(), buf.size(), "%.*f", decimals, value);
    std::string text(buf.data());
    if (text.rfind("-0", 0) == 0 && std::strtod(text.c_str(), nullptr) == 0.0) text.erase(0, 1);
    return text;
}

std::vector<ContourLevel> contour_level_list(const ContourSetup& s) {
    const auto& lim = DRWLIM;
    const auto& diag = DIAGSET;
    std::vector<ContourLevel> out;
    if (s.status != ContourSetup::Status::Ok) return out;
    // The loop ends at the maximum; the cap guards against a step lost in
    // the rounding of a large value.
    const int32_t max_steps = s.nlev + 3;
    float prev = -9.0e31f;
    float v = s.start;
    for (int32_t n = 1; n <= max_steps; ++n) {
        v += s.step;
        int32_t idx = s.tiny ? s.n0 - s.mult + n * s.mult : nint(v * s.label_factor);
        float value = v;
        if (diag.LONECT) {
            value = diag.ONECTV;
            idx = nint(diag.ONECTV);
        }
        if (value >= s.fmax) break;
        if (value < lim.VMN) {
            if (diag.LONECT) break;  // the one level lies below the limit
            continue;
        }
        if (value > lim.VMX) break;
        while (idx > 40000) idx /= 10;
        if (float(idx) == prev && n != 1) continue;
        prev = float(idx);
        ContourLevel lev;
        lev.value = value;
        lev.label = idx;
        float lv = float(idx);
        if (PLTSTAT.LFMT != 0) {
            lv = float(idx) * s.label_scale;
            if (s.modulus != 0) lv = std::copysign(std::fmod(std::fabs(lv), float(s.modulus)), lv);
        }
        lev.label_value = lv;
        // A section's label reads as the number it is: with its decimal
        // point (and a longitude within -180 .. 180), unless a label format
        // scales it.
        if (section_shown() && PLTSTAT.LFMT == 0 && !s.tiny && !diag.LONECT)
            lev.label_text = section_label_text(idx, s.label_factor, longitude_labels);
        float wl = lv < 0.0f ? s.ht / 2.0f : 0.0f;
        static constexpr std::array<float, 11> kWidths{9.0f,    99.0f,    999.0f,   9999.0f,
                                                       99999.0f, 999999.0f, 9999999.0f, 1e8f,
                                                       1e9f,     1e10f,    1e11f};
        for (float t : kWidths)
            if (std::fabs(lv) > t) wl += s.ht / 2.0f;
        // The label is centred on its place and the gap cut into the line
        // is the label's own width and a little margin, so that the line
        // stops just short of the digits on either side.
        // Without a window (no pixel size) the label's share of a height.
        float drawn = s.ht > 0.0f && SCRNGEO.IXMAX > 0 ? digit_label_width(lv, s.ht, CLRSTY.ISGN) : 0.0f;
        if (!lev.label_text.empty()) {
            // The number written, as a place on the picture remembers it.
            lev.label_value = float(std::strtod(lev.label_text.c_str(), nullptr));
            if (drawn > 0.0f) drawn = digit_text_width(lev.label_text, s.ht);
        }
        lev.label_width = drawn > 0.0f ? 0.5f * drawn : wl;
        lev.gap = drawn > 0.0f ? 0.5f * drawn + kGapMargin * s.ht : 2.0f * (s.ht + wl);
        out.push_back(lev);
        if (diag.LONECT) break;  // single-contour mode: one level only
    }
    return out;
}

void CTOUR(std::span<const float> A, int32_t NC, int32_t NR, std::span<float> X,
           std::span<float> Y, std::span<float> XS, std::span<float> YS, std::span<int16_t> IW,
           float& CINT) {
    auto& ps = PLTSTAT;
    const auto& lim = DRWLIM;

    // Step 1.
    runlog(" CTOUR-NC,NR,CI,SZ,VMN,VMX=" + io::fmt_i(NC, 4) + io::fmt_i(NR, 4) +
           io::fmt_e(CINT, 10, 3) + io::fmt_e(0.0, 10, 3) + io::fmt_e(lim.VMN, 10, 3) +
           io::fmt_e(lim.VMX, 10, 3));
    ++run_counter;

    auto finish = [] {  // step 19, on every way out
        DIAGSET.LONECT = false;
        PLTSTAT.LFMT = 0;
    };

    const std::size_t npts = NC > 0 && NR > 0 ? std::size_t(NC) * std::size_t(NR) : 0;
    if (NC < 2 || NR < 2 || A.size() < npts || IW.size() < npts ||
        X.size() < std::size_t(kContourLineMax) || Y.size() < std::size_t(kContourLineMax) ||
        XS.size() < std::size_t(kContourRingSlots) || YS.size() < std::size_t(kContourRingSlots)) {
        runlog(" CTOUR: GRID OR WORK ARRAYS TOO SMALL - PLOT NOT DONE");
        finish();
        return;
    }

    const ContourSetup s = contour_setup(A, NC, NR, CINT);
    if (s.status == ContourSetup::Status::NoField) {
        finish();
        return;
    }

    // Step 8.
    ++run_counter;
    runlog(" CTOUR PLOT" + io::fmt_i(run_counter, 3) + " MN/MX/CINT= " + fmt_1pe(s.fmin) + " " +
           fmt_1pe(s.fmax) + " " + fmt_1pe(ps.CINTL));
    if (s.status == ContourSetup::Status::SpecError) {
        runlog(" CTOUR: PLOT NOT DONE DUE TO SPEC ERROR");
        finish();
        return;
    }

    const ContourDrawing& d = contour_drawing();
    const bool cyclic = ps.ICYCL != 0;
    for (const ContourLevel& lev : contour_level_list(s)) {
        ContourLabelSpec label{s.ht, lev.label_value, lev.label_width, lev.gap, lev.label_text};
        trace_contour_level(A, NC, NR, lev.value, s.eps, s.nmiss, cyclic, IW, X, Y,
                            [&](std::span<float> x, std::span<float> y, bool from_scan) {
                                draw_contour_line(x, y, from_scan, NC, NR, s.ns, label, XS, YS, d);
                            });
    }
    finish();
}

}  // namespace zlv
