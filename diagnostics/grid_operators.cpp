// Point-by-point grid operators and the stack operators built on them.
#include "diagnostics/grid_operators.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>
#include <cstring>
#include <initializer_list>
#include <limits>
#include <string>
#include <string_view>
#include <vector>

#include "common/constants.h"
#include "common/grid_stack.h"
#include "diagnostics/grid_window.h"
#include "platform/listio.h"
#include "support/runlog.h"

namespace zlv {

namespace {

using namespace grid_window;

// Runs f(index) over the window, rows outer and columns inner, when every
// grid holds at least NX*NY values.
template <typename F>
void over_window(int32_t nx, int32_t ny, int16_t i1, int16_t i2, int16_t j1, int16_t j2,
                 std::initializer_list<std::size_t> sizes, F&& f) {
    // Every grid is measured against the full NX*NY, even for a small window, and one short grid
    // makes the whole call do nothing. The operators built on this return no status, so a caller
    // cannot tell that case from a finished one.
    const std::size_t n = grid_size(nx, ny);
    if (n == 0) return;
    for (std::size_t s : sizes)
        if (s < n) return;
    // Callers pass 1-based bounds that include the last column and row; the loops below run
    // 0-based up to but not including i1 and j1.
    const Window w = clip(nx, ny, i1, i2, j1, j2);
    if (w.empty()) return;
    for (std::size_t j = w.j0; j < w.j1; ++j) {
        const std::size_t row = j * w.nx;
        for (std::size_t i = w.i0; i < w.i1; ++i) f(row + i);
    }
}

// A result that left the range of single precision (an infinity or NaN)
// becomes the missing value. Written as plain compares so that the loops
// stay free of branches.
inline bool in_range(float r) { return std::fabs(r) <= std::numeric_limits<float>::max(); }
// For results only. Missing inputs need their own test, since 1E30 is a finite number and passes
// this one.
inline float checked(float r) { return in_range(r) ? r : kCalcMissing; }

// Only the high side counts as missing, so a large negative value is data. NaN compares false with
// everything and has to be asked for by name.
inline bool calc_missing(float x) { return x > kCalcMissingTest || std::isnan(x); }

// The whole-grid loop of the stack operators.
template <typename F>
void over_grid(std::size_t n, F&& f) {
    for (std::size_t k = 0; k < n; ++k) f(k);
}

// True when the NSTK slots (at least `need` of them) lie within G.
bool stack_ok(std::span<float> g, int32_t nx, int32_t ny, int32_t nstk, int32_t need) {
    // The empty grid is ruled out before the division, and the depth is known to be at least
    // `need` before it is converted to an unsigned type.
    const std::size_t n = grid_size(nx, ny);
    if (n == 0 || nstk < need) return false;
    return std::size_t(nstk) <= g.size() / n;
}

// The arithmetic of GSUMDF at one point.
// A NaN input gives a NaN result, which the range test turns into 1E30.
template <bool kMinus>
inline float sum_or_diff(float a, float b) {
    // The tests are joined with | instead of || so that all are evaluated without a branch. The
    // input tests are needed beside the range test: 1E30 - 5 is finite and would otherwise pass as
    // data.
    const float r = kMinus ? a - b : a + b;
    const bool bad = (a > kCalcMissingTest) | (b > kCalcMissingTest) | !in_range(r);
    return bad ? kCalcMissing : r;
}

// C := A +- B over n values, the sign decided once outside the loop.
void sum_diff_loop(std::span<const float> a, std::span<const float> b, std::span<float> c,
                   std::size_t n, int16_t s) {
    // C may be the same grid as A or B, because each point is read before it is written; SSUMDF
    // and VSUMDF rely on that.
    if (s < 0) {
        for (std::size_t k = 0; k < n; ++k) c[k] = sum_or_diff<true>(a[k], b[k]);
    } else {
        for (std::size_t k = 0; k < n; ++k) c[k] = sum_or_diff<false>(a[k], b[k]);
    }
}

// The rule of sum_or_diff with the sign as an ordinary argument, for the windowed GSUMDF. A sign
// of 0 adds.
inline float sum_diff(float a, float b, int16_t s) {
    const float r = s < 0 ? a - b : a + b;
    const bool bad = (a > kCalcMissingTest) | (b > kCalcMissingTest) | !in_range(r);
    return bad ? kCalcMissing : r;
}

// The arithmetic of GMLTDV at one point.
inline float mult_div(float a, float b, int16_t s) {
    if (calc_missing(a) || calc_missing(b)) return kCalcMissing;
    // A sign of 0 multiplies; only a negative one divides.
    if (s >= 0) return checked(b * a);
    float d = b;
    // A divisor close to zero is moved out to kTinyDivisor with its sign kept, and zero itself
    // counts as positive. Division by zero so gives a very large value, or a missing one when that
    // overflows.
    if (std::fabs(d) <= kTinyDivisor) d = d < 0.0f ? -kTinyDivisor : kTinyDivisor;
    return checked(a / d);
}

// The GMATH functions, in the order of kMathNames.
enum class MathFn { SINE, COSN, TNGT, ATAN, ASIN, ACOS, ALOG, LG10, ABSV, EXPP, EX10, INVS, SQRT, None };
constexpr std::array<std::string_view, 13> kMathNames = {
    "SINE", "COSN", "TNGT", "ATAN", "ASIN", "ACOS", "ALOG", "LG10", "ABSV", "EXPP", "EX10", "INVS", "SQRT"};
// This catches a name added to one list only, not two entries in a different order, which would
// compute the wrong function.
static_assert(std::size_t(MathFn::None) == kMathNames.size());

// The function a name asks for, worked out once for a whole grid.
MathFn math_kind(const Word& f) {
    for (std::size_t i = 0; i < kMathNames.size(); ++i)
        if (f == kMathNames[i]) return MathFn(i);
    return MathFn::None;
}

// One point of a GMATH function; the input is at most 1E29.
float math_function(MathFn f, float x) {
    // Angles go in and come out in degrees: SINE of 30 takes the sine of about 0.5236 and gives
    // 0.5, and ATAN of 1 gives about 45.
    constexpr float kDegToRad = 0.01745353f;
    constexpr float kRadToDeg = 57.295f;
    switch (f) {
        case MathFn::SINE: return checked(std::sin(x * kDegToRad));
        case MathFn::COSN: return checked(std::cos(x * kDegToRad));
        case MathFn::TNGT: return checked(std::tan(x * kDegToRad));
        case MathFn::ATAN: return checked(std::atan(x) * kRadToDeg);
        case MathFn::ASIN: return std::fabs(x) <= 1.0f ? std::asin(x) * kRadToDeg : kCalcMissing;
        case MathFn::ACOS: return std::fabs(x) <= 1.0f ? std::acos(x) * kRadToDeg : kCalcMissing;
        // Zero, negative and extremely small arguments have no usable logarithm and become
        // missing.
        case MathFn::ALOG: return x > 1.0e-29f ? std::log(x) : kCalcMissing;
        case MathFn::LG10: return x > 1.0e-29f ? std::log10(x) : kCalcMissing;
        case MathFn::ABSV: return std::fabs(x);
        // e^66 is about 4.6E28, so results stay below the 1E29 up to which GMATH accepts an input.
        // The limit holds on both sides: -70 gives a missing point, not a value near zero.
        case MathFn::EXPP: return std::fabs(x) < 66.0f ? std::exp(x) : kCalcMissing;
        case MathFn::EX10: return std::fabs(x) < 29.0f ? checked(std::pow(10.0f, x)) : kCalcMissing;
        case MathFn::INVS: {
            const float ax = std::fabs(x);
            // Results are kept within 1E25 in magnitude: 4 gives 0.25, zero gives 1E25, a tiny
            // negative value gives -1E25, and arguments of 1E25 or more become missing.
            if (ax >= 1.0e25f) return kCalcMissing;
            if (ax <= 1.0e-25f) return x < 0.0f ? -1.0e25f : 1.0e25f;
            return 1.0f / x;
        }
        case MathFn::SQRT: {
            // The signed square root; zero and tiny values give their own
            // root (0 for 0) rather than a missing point.
            const float r = std::sqrt(std::fabs(x));
            // The sign is put back after the root, so -9 gives -3.
            return x < 0.0f ? -r : r;
        }
        default: return kCalcMissing;
    }
}

}  // namespace

// ---- element operators -------------------------------------------------------

void ACONST(std::span<float> g, int32_t nx, int32_t ny, float c) {
    const std::size_t n = grid_size(nx, ny);
    if (n == 0 || g.size() < n) return;
    std::fill_n(g.begin(), n, c);
    // The first point is set apart by a thousandth: a constant of 10 leaves 10.01 at the first
    // point and 10 elsewhere. A constant of 0 leaves the whole grid at 0.
    g[0] = checked(g[0] * 1.001f);
}

void GADDC(std::span<const float> a, std::span<float> b, float c, int32_t nx, int32_t ny,
           int16_t i1, int16_t i2, int16_t j1, int16_t j2) {
    // A NaN input passes the first test but makes the sum NaN, which the range test turns into the
    // missing value.
    over_window(nx, ny, i1, i2, j1, j2, {a.size(), b.size()}, [&](std::size_t k) {
        const float x = a[k];
        const float r = x + c;
        b[k] = (x > kCalcMissingTest) | !in_range(r) ? kCalcMissing : r;
    });
}

void GMULTC(std::span<const float> a, std::span<float> b, float c, int32_t nx, int32_t ny,
            int16_t i1, int16_t i2, int16_t j1, int16_t j2) {
    over_window(nx, ny, i1, i2, j1, j2, {a.size(), b.size()}, [&](std::size_t k) {
        const float x = a[k];
        const float r = x * c;
        // The input is tested as well as the product: a missing 1E30 times 0.5 would be 5E29,
        // which is in range, and could then be taken for data.
        b[k] = (x > kCalcMissingTest) | !in_range(r) ? kCalcMissing : r;
    });
}

void GSUMDF(std::span<const float> a, std::span<const float> b, std::span<float> c, int16_t s,
            int32_t nx, int32_t ny, int16_t i1, int16_t i2, int16_t j1, int16_t j2) {
    over_window(nx, ny, i1, i2, j1, j2, {a.size(), b.size(), c.size()},
                [&](std::size_t k) { c[k] = sum_diff(a[k], b[k], s); });
}

void GMLTDV(std::span<const float> a, std::span<const float> b, std::span<float> c, int16_t s,
            int32_t nx, int32_t ny, int16_t i1, int16_t i2, int16_t j1, int16_t j2) {
    // A negative S gives A / B, any other S gives A * B. C may be A or B, since both values are
    // read before the result is stored.
    over_window(nx, ny, i1, i2, j1, j2, {a.size(), b.size(), c.size()},
                [&](std::size_t k) { c[k] = mult_div(a[k], b[k], s); });
}

void GMGNTD(std::span<const float> a, std::span<const float> b, std::span<float> c, int32_t nx,
            int32_t ny, int16_t i1, int16_t i2, int16_t j1, int16_t j2) {
    over_window(nx, ny, i1, i2, j1, j2, {a.size(), b.size(), c.size()}, [&](std::size_t k) {
        // Both components are taken before C is written, so C may be one of them, as in the
        // calculator's MAGN.
        const float u = a[k];
        const float v = b[k];
        if (calc_missing(u) || calc_missing(v)) {
            c[k] = kCalcMissing;
            return;
        }
        // The small term keeps the result above zero: with both components 0 the magnitude is
        // 1E-18.
        float r = std::sqrt(u * u + v * v + 1.0e-36f);
        // Squares of large components overflow single precision although
        // the magnitude itself does not: form those in double.
        if (!std::isfinite(r)) {
            // With u = 3E19 and v = 4E19 the squares 9E38 and 1.6E39 are past the single precision
            // limit of about 3.4E38, while the root is only 5E19.
            const double du = u, dv = v;
            r = float(std::sqrt(du * du + dv * dv));
        }
        c[k] = checked(r);
    });
}

void GMATH(std::span<const float> a, std::span<float> b, const Word& f, int32_t nx, int32_t ny,
           int16_t i1, int16_t i2, int16_t j1, int16_t j2) {
    const MathFn fn = math_kind(f);
    over_window(nx, ny, i1, i2, j1, j2, {a.size(), b.size()}, [&](std::size_t k) {
        const float x = a[k];
        // A missing point is skipped, not written. Done in place it keeps its missing value; with
        // a separate B that point keeps what B held before the call.
        if (x > kGmathMissingTest) return;
        b[k] = std::isnan(x) ? kCalcMissing : math_function(fn, x);
    });
}

void GRPLAC(std::span<float> g, int32_t nx, int32_t ny, int16_t i1, int16_t i2, int16_t j1,
            int16_t j2, float v, int16_t m) {
    // M carries two choices. Its size picks the replacement: V itself up to 9, the missing value
    // beyond. Its sign picks the side: positive replaces values from V upwards, zero or negative
    // those below V. So V = 1 with M = 1 turns 4 into 1, and M = 10 turns 4 into a missing point.
    const float h = std::abs(int32_t(m)) <= 9 ? v : kCalcMissing;
    over_window(nx, ny, i1, i2, j1, j2, {g.size()}, [&](std::size_t k) {
        const float x = g[k];
        // Missing points must be left out, or a positive M would turn them into V and so into
        // data.
        if (x > kCalcMissingTest) return;
        if (m > 0 ? x >= v : x < v) g[k] = h;
    });
}

void ZEROPM(std::span<float> g, int32_t nx, int32_t ny, int16_t i1, int16_t i2, int16_t j1,
            int16_t j2, int16_t s) {
    // With S = 1 a value of 5 becomes 1E-25 and -5 stays; with S = -1 the value -5 becomes -1E-25
    // and 5 stays. S is also GRPLAC's M, so beyond 9 in magnitude it would put missing values in
    // place of the small ones.
    GRPLAC(g, nx, ny, i1, i2, j1, j2, s >= 0 ? 1.0e-25f : -1.0e-25f, s);
}

void MAXMIN(std::span<float> a, std::span<const float> b, int32_t nx, int32_t ny, int16_t i1,
            int16_t i2, int16_t j1, int16_t j2, int16_t s) {
    over_window(nx, ny, i1, i2, j1, j2, {a.size(), b.size()}, [&](std::size_t k) {
        const float x = a[k];
        const float y = b[k];
        // A point missing in either grid leaves A as it is, so B does not fill a gap in A.
        if (x > kMaxMinMissingTest || y > kMaxMinMissingTest) return;
        if (s > 0 ? x < y : x > y) a[k] = y;
    });
}

// W = 0 copies A to B, any other W exchanges them. Short or empty grids leave both as they were.
void GCOPY(std::span<float> a, std::span<float> b, int32_t nx, int32_t ny, int32_t w) {
    const std::size_t n = grid_size(nx, ny);
    if (n == 0 || a.size() < n || b.size() < n) return;
    if (a.data() == b.data()) return;
    // swap_ranges may not be used on overlapping ranges, so the swap needs to know; memmove in the
    // plain copy allows them.
    const bool overlap = a.data() < b.data() + n && b.data() < a.data() + n;
    if (w == 0) {
        std::memmove(b.data(), a.data(), n * sizeof(float));
    } else if (!overlap) {
        std::swap_ranges(a.begin(), a.begin() + std::ptrdiff_t(n), b.begin());
    } else {
        // B's old values are saved before A overwrites them. A is written last, so in the shared
        // part A's new contents stand.
        std::vector<float> old_b(b.begin(), b.begin() + std::ptrdiff_t(n));
        std::memmove(b.data(), a.data(), n * sizeof(float));
        std::memmove(a.data(), old_b.data(), n * sizeof(float));
    }
}

void SGRCPY(std::span<float> a, std::span<float> b, int32_t nx, int32_t ny) {
    GCOPY(a, b, nx, ny, 0);
}

void SGRSWP(std::span<float> a, std::span<float> b, int32_t nx, int32_t ny) {
    GCOPY(a, b, nx, ny, 1);
}

void VGRCPY(std::span<float> u1, std::span<float> v1, std::span<float> u2, std::span<float> v2,
            int32_t nx, int32_t ny) {
    // U2 is written before V1 is read, so U2 must not overlap V1. The calculator copies into the
    // slots above the pair, where this holds.
    GCOPY(u1, u2, nx, ny, 0);
    GCOPY(v1, v2, nx, ny, 0);
}

void VGRSWP(std::span<float> u1, std::span<float> v1, std::span<float> u2, std::span<float> v2,
            int32_t nx, int32_t ny) {
    GCOPY(u1, u2, nx, ny, 1);
    GCOPY(v1, v2, nx, ny, 1);
}

void XCMPNT(std::span<const float> uv, std::span<float> out, int32_t nx, int32_t ny,
            int32_t& status) {
    const std::size_t n = grid_size(nx, ny);
    // 11 stands until the copy is done, so an early return reports the failure.
    status = 11;
    if (n == 0 || uv.size() < n || out.size() < n) return;
    std::copy_n(uv.begin(), n, out.begin());
    status = 0;
}

void YCMPNT(std::span<const float> uv, std::span<float> out, int32_t nx, int32_t ny,
            int32_t& status) {
    const std::size_t n = grid_size(nx, ny);
    status = 11;
    // The y component follows the x component in the same array, so two full grids are needed
    // here.
    if (n == 0 || uv.size() < 2 * n || out.size() < n) return;
    std::copy_n(uv.begin() + std::ptrdiff_t(n), n, out.begin());
    status = 0;
}

// ---- stack operators -----------------------------------------------------------

namespace {

// The top grid acts on the one below it, which keeps the result.
template <typename F>
bool on_scalar_pair(std::span<float> g, int32_t nx, int32_t ny, int32_t& nstk, F&& act) {
    if (!stack_ok(g, nx, ny, nstk, 2)) return false;
    // ACT gets the top grid first and the one that keeps the result second. NSTK is lowered only
    // afterwards, so that callers can use it as the number of the result slot.
    act(slot_span(g, nx, ny, nstk), slot_span(g, nx, ny, nstk - 1), grid_size(nx, ny));
    nstk -= 1;
    return true;
}

// The top wind pair (u below v) acts on the pair below it, component by
// component; the lower pair keeps the result.
template <typename F>
bool on_vector_pair(std::span<float> g, int32_t nx, int32_t ny, int32_t& nstk, F&& act) {
    if (!stack_ok(g, nx, ny, nstk, 4)) return false;
    const std::size_t n = grid_size(nx, ny);
    // First u on u, then v on v: with four grids, slot 3 acts on slot 1 and slot 4 on slot 2, and
    // NSTK becomes 2.
    act(slot_span(g, nx, ny, nstk - 1), slot_span(g, nx, ny, nstk - 3), n);
    act(slot_span(g, nx, ny, nstk), slot_span(g, nx, ny, nstk - 2), n);
    nstk -= 2;
    return true;
}

}  // namespace

// The window bounds have no names and no effect: the stack operators work on the whole grid. A
// negative S gives the top grid minus the one below it. On failure STATUS is 11, and the stack and
// the names stay as they were.
void SSUMDF(std::span<float> g, int32_t nx, int32_t ny, int32_t& nstk, int16_t s, int16_t, int16_t,
            int16_t, int16_t, int32_t& status, StackNames names) {
    status = 11;
    const bool done = on_scalar_pair(g, nx, ny, nstk, [&](auto top, auto second, std::size_t n) {
        sum_diff_loop(top, second, second, n, s);
    });
    if (!done) return;
    name_slot(names, nstk, "SSUM");
    std::string line(" ");
    line += io::fmt_i(nstk, 4);
    for (const auto& name : names) {
        line += ' ';
        // Unset characters of a name are written as blanks, so the log line holds no zero bytes.
        for (char ch : name.c) line += ch == '\0' ? ' ' : ch;
    }
    runlog(line);
    status = 0;
}

void VSUMDF(std::span<float> g, int32_t nx, int32_t ny, int32_t& nstk, int16_t s, int16_t, int16_t,
            int16_t, int16_t, int32_t& status, StackNames names) {
    status = 11;
    const bool done = on_vector_pair(g, nx, ny, nstk, [&](auto top, auto low, std::size_t n) {
        sum_diff_loop(top, low, low, n, s);
    });
    if (!done) return;
    // NSTK has already been lowered by 2, so these are the slots of the result pair, u below v.
    name_slot(names, nstk - 1, "USUM");
    name_slot(names, nstk, "VSUM");
    status = 0;
}

void SMLTDV(std::span<float> g, int32_t nx, int32_t ny, int32_t& nstk, int16_t s, int16_t, int16_t,
            int16_t, int16_t, int32_t& status, StackNames names) {
    status = 11;
    const bool done = on_scalar_pair(g, nx, ny, nstk, [&](auto top, auto second, std::size_t n) {
        // With a negative S the top grid is the dividend: 6 above 3 leaves 2.
        over_grid(n, [&](std::size_t k) { second[k] = mult_div(top[k], second[k], s); });
    });
    if (!done) return;
    name_slot(names, nstk, "SPDT");
    status = 0;
}

void VMLTDV(std::span<float> g, int32_t nx, int32_t ny, int32_t& nstk, int16_t s, int16_t, int16_t,
            int16_t, int16_t, int32_t& status, StackNames names) {
    status = 11;
    const bool done = on_vector_pair(g, nx, ny, nstk, [&](auto top, auto low, std::size_t n) {
        over_grid(n, [&](std::size_t k) { low[k] = mult_div(top[k], low[k], s); });
    });
    if (!done) return;
    name_slot(names, nstk - 1, "UPDT");
    name_slot(names, nstk, "VPDT");
    status = 0;
}

void SVMLDV(std::span<float> g, int32_t nx, int32_t ny, int32_t& nstk, int16_t, int16_t, int16_t,
            int16_t, int32_t& status, StackNames names) {
    status = 11;
    if (!stack_ok(g, nx, ny, nstk, 3)) return;
    const std::size_t n = grid_size(nx, ny);
    // From the top down the stack holds the factor, v and u. The three spans are taken before NSTK
    // changes, as the slot numbers depend on it.
    std::span<float> top = slot_span(g, nx, ny, nstk);
    std::span<float> v = slot_span(g, nx, ny, nstk - 1);
    std::span<float> u = slot_span(g, nx, ny, nstk - 2);
    over_grid(n, [&](std::size_t k) {
        u[k] = mult_div(top[k], u[k], 1);
        v[k] = mult_div(top[k], v[k], 1);
    });
    // Dropping the factor makes v the top grid, so with three grids at the start u is in slot 1
    // and v in slot 2.
    nstk -= 1;
    name_slot(names, nstk - 1, "UFLX");
    name_slot(names, nstk, "VFLX");
    status = 0;
}

void UVCOMP(std::span<float> g, int32_t nx, int32_t ny, int32_t& nstk, int32_t k) {
    if (!stack_ok(g, nx, ny, nstk, 2)) return;
    // Dropping the top keeps the lower grid, the u of a pair. For any K but 1 the two change
    // places first, so that v is the one kept.
    if (k != 1) SGRSWP(slot_span(g, nx, ny, nstk - 1), slot_span(g, nx, ny, nstk), nx, ny);
    nstk -= 1;
}

namespace {

// VDOTPR and VCRSPR: the four grids from the start of GL.
template <typename F>
void vector_product(std::span<float> gl, int32_t nx, int32_t ny, int32_t& nstk, int16_t i1,
                    int16_t i2, int16_t j1, int16_t j2, int32_t& status, F&& product) {
    status = 11;
    const std::size_t n = grid_size(nx, ny);
    // Only the four grids at the start of GL are checked. That GL starts at slot NSTK-3 is up to
    // the caller; otherwise the lowered NSTK would not point at the result.
    if (n == 0 || nstk < 4 || gl.size() / n < 4) return;
    std::span<float> ul = gl.subspan(0, n);
    std::span<float> vl = gl.subspan(n, n);
    std::span<float> ut = gl.subspan(2 * n, n);
    std::span<float> vt = gl.subspan(3 * n, n);
    // The grid sizes are known by now, so {n} merely satisfies the size test. Points outside the
    // window keep the lower u component.
    over_window(nx, ny, i1, i2, j1, j2, {n}, [&](std::size_t k) {
        const float a = ul[k], b = vl[k], c = ut[k], d = vt[k];
        if (a > kVectorMissingTest || b > kVectorMissingTest || c > kVectorMissingTest ||
            d > kVectorMissingTest || std::isnan(a) || std::isnan(b) || std::isnan(c) ||
            std::isnan(d)) {
            ul[k] = kCalcMissing;
            return;
        }
        ul[k] = checked(product(a, b, c, d));
    });
    // The result took the place of the lower u, the first of the four grids, so three slots are
    // given up.
    nstk -= 3;
    status = 0;
}

}  // namespace

void VDOTPR(std::span<float> gl, int32_t nx, int32_t ny, int32_t& nstk, int16_t i1, int16_t i2,
            int16_t j1, int16_t j2, int32_t& status) {
    // The pairs (3, 4) and (1, 2) give 3 * 1 + 4 * 2 = 11.
    vector_product(gl, nx, ny, nstk, i1, i2, j1, j2, status,
                   [](float ul, float vl, float ut, float vt) { return ul * ut + vl * vt; });
}

void VCRSPR(std::span<float> gl, int32_t nx, int32_t ny, int32_t& nstk, int16_t i1, int16_t i2,
            int16_t j1, int16_t j2, int32_t& status) {
    // The lower pair comes first in the product: (3, 4) below (1, 2) gives 3 * 2 - 4 * 1 = 2, and
    // exchanging the pairs changes the sign.
    vector_product(gl, nx, ny, nstk, i1, i2, j1, j2, status,
                   [](float ul, float vl, float ut, float vt) { return ul * vt - vl * ut; });
}

}  // namespace zlv
