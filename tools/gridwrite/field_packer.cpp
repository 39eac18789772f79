// Packing of one field: range choice, code choice by simulated decoding,
// and the pairing of codes into words. See field_packer.h.
#include "gridwrite/field_packer.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdlib>
#include <limits>

namespace zlv::gridwrite {
namespace {

// Turns one float field into 16-bit code words plus the START, V1 and V2 values needed to decode
// them. Missing points are first filled from neighbours so that the differences between points
// stay small, and those differences set the increment range. V1 and V2 are then settled, and the
// step size is derived from them as stored. Each code is chosen against the running sum rebuilt so
// far, not against the input's own differences, so these stages must keep their order. Codes are
// paired into words last, and a result is complete only when ok is true.
constexpr int kZeroCode = 180;          // BASE 181: increment exactly 0
constexpr float kAllMissing = 9.9e31F;  // START of a field with no valid value
constexpr int kMaxWord = 32767;

// Positive infinity counts as missing too, but a large negative value does not, because the test
// has no lower limit.
bool is_missing(float v) { return std::isnan(v) || v >= kMissingInput; }

uint8_t low_byte(float x) { return static_cast<uint8_t>(std::bit_cast<uint32_t>(x) & 0xFFU); }

// The nearest value from x in the given direction whose lowest byte is b.
// At most a few hundred representable steps away.
float with_low_byte(float x, uint8_t b, bool up) {
    // One nextafter step changes the bit pattern by one, so the low byte runs through its 256
    // values. Callers move V1 up and V2 down, which can only widen the range and keeps V1 above
    // V2.
    const float dir = up ? std::numeric_limits<float>::infinity()
                         : -std::numeric_limits<float>::infinity();
    for (int n = 0; n < 1024 && low_byte(x) != b; ++n) x = std::nextafter(x, dir);
    return x;
}

// Replaces missing points by the nearest valid value of the row, and rows
// without any valid value by the nearest row that has one.
int fill_missing(std::vector<float>& v, int nx, int ny) {
    // Works in place, left to right. last_valid moves only on original values, and the search to
    // the right sees points not yet filled, so a filled point is never a source. A tie goes left:
    // with valid columns 1 and 5, column 3 is 2 away from both and takes column 1.
    int filled = 0;
    std::vector<char> row_ok(static_cast<size_t>(ny), 0);
    for (int j = 0; j < ny; ++j) {
        float* row = v.data() + static_cast<ptrdiff_t>(j) * nx;
        int last_valid = -1;
        for (int i = 0; i < nx; ++i) {
            if (!is_missing(row[i])) { last_valid = i; continue; }
            // nearest valid to the right
            int r = i + 1;
            while (r < nx && is_missing(row[r])) ++r;
            if (last_valid < 0 && r >= nx) break;  // the whole row is missing
            int src = (last_valid < 0) ? r
                    : (r >= nx) ? last_valid
                    : ((i - last_valid) <= (r - i) ? last_valid : r);
            row[i] = row[src];
            ++filled;
        }
        // After the loop, column 0 is still missing only if the row had no valid value at all.
        row_ok[static_cast<size_t>(j)] = !is_missing(row[0]);
    }
    for (int j = 0; j < ny; ++j) {
        if (row_ok[static_cast<size_t>(j)]) continue;
        int best = -1;
        // Searches outwards one row at a time, taking the lower index on a tie. row_ok is not
        // updated after a copy, so sources are rows that had values of their own.
        for (int d = 1; d < ny && best < 0; ++d) {
            if (j - d >= 0 && row_ok[static_cast<size_t>(j - d)]) best = j - d;
            else if (j + d < ny && row_ok[static_cast<size_t>(j + d)]) best = j + d;
        }
        if (best < 0) continue;
        std::copy_n(v.data() + static_cast<ptrdiff_t>(best) * nx, nx,
                    v.data() + static_cast<ptrdiff_t>(j) * nx);
        filled += nx;
    }
    return filled;
}

}  // namespace

long double code_increment(int code, int base, float delta, float vmin) {
    // Without this case, code 180 would give 180 * delta + vmin, a value just beyond the top of
    // the range, instead of a repeat of the previous value.
    if (base == 181 && code == kZeroCode) return 0.0L;
    return static_cast<long double>(code) * static_cast<long double>(delta) +
           static_cast<long double>(vmin);
}

PackResult pack_field(std::span<const float> values, int nx, int ny, const PackOptions& opt) {
    PackResult res;
    if (nx < 1 || ny < 1 || values.size() != static_cast<size_t>(nx) * static_cast<size_t>(ny)) {
        res.error = "field size does not match the grid";
        return res;
    }
    const size_t n = values.size();
    std::vector<float> v(values.begin(), values.end());
    std::vector<char> missing(n);
    size_t n_missing = 0;
    float first_missing = kAllMissing;
    for (size_t k = 0; k < n; ++k) {
        missing[k] = is_missing(v[k]);
        if (missing[k]) {
            // Just the first missing point is considered. If it is NaN or infinite, START falls
            // back to kAllMissing even when a later missing point holds a finite marker.
            if (n_missing == 0 && std::isfinite(v[k])) first_missing = v[k];
            ++n_missing;
        }
    }

    res.base = (opt.base == Base::B100) ? 100 : 181;
    if (res.base == 100 && opt.steps178) {
        res.error = "the 178-step marker needs BASE 181";
        return res;
    }
    // The steps stay below the base, so ordinary codes 0..steps never collide with code 180 in
    // BASE 181.
    res.steps = (res.base == 100) ? 87 : (opt.steps178 ? 178 : 179);
    const int steps = res.steps;
    res.codes.assign(n, 0);

    if (n_missing == n) {
        // No valid value: every increment is 0, every value is START.
        res.all_missing = true;
        res.start = first_missing;
        // With V1 = V2 = 0, both delta and vmin are 0, so the codes already set to 0 add nothing.
        // BASE 181 needs V1 above V2, so it gets its zero increments from code 180 instead.
        if (res.base == 100) {
            res.v1 = res.v2 = 0.0F;
        } else {
            res.v1 = 1.0F;
            res.v2 = 0.0F;
            std::fill(res.codes.begin(), res.codes.end(), kZeroCode);
            res.zero_codes = static_cast<int>(n);
        }
        res.vmin = std::min(res.v1, res.v2);
        res.vmax = std::max(res.v1, res.v2);
        res.delta = static_cast<float>((static_cast<long double>(res.vmax) - res.vmin) / steps);
        if (res.base == 181 && opt.steps178) {
            res.v1 = with_low_byte(res.v1, 0x41, true);
            res.v2 = with_low_byte(res.v2, 0x61, false);
        }
        res.decoded.assign(n, res.start);
    } else {
        if (n_missing > 0) res.filled_missing = fill_missing(v, nx, ny);

        // Range of the increments between neighbours along the rows and
        // between first points of successive rows.
        double lo = 0, hi = 0;
        // The first point has no neighbour before it and is skipped. A field of one point
        // therefore leaves lo and hi at 0.
        bool any = false;
        for (int j = 0; j < ny; ++j) {
            for (int i = 0; i < nx; ++i) {
                if (i == 0 && j == 0) continue;
                size_t k = static_cast<size_t>(j) * nx + i;
                size_t prev = (i > 0) ? k - 1 : k - static_cast<size_t>(nx);
                double d = static_cast<double>(v[k]) - static_cast<double>(v[prev]);
                if (!any) { lo = hi = d; any = true; }
                lo = std::min(lo, d);
                hi = std::max(hi, d);
            }
        }
        float vmin = 0, vmax = 0;
        // A forced range needs both ends; one alone is ignored and the range is computed.
        if (opt.vmin && opt.vmax) {
            vmin = *opt.vmin;
            vmax = *opt.vmax;
        } else {
            // Half a step of headroom on each side lets the code choice
            // correct the error carried from the previous point.
            double step = (hi - lo) / (steps - 1);
            double mn = lo - 0.5 * step;
            vmin = static_cast<float>(mn);
            vmax = static_cast<float>(mn + steps * step);
        }
        if (vmax < vmin) {
            res.error = "VMAX below VMIN";
            return res;
        }
        if (res.base == 181 && !(vmax > vmin)) {
            // BASE 181 is told by V1 > V2: open a tiny range.
            vmax = vmin + std::max(std::fabs(vmin) * 1e-5F, 1e-6F);
        }
        // The order of V1 and V2 carries the base: ascending or equal for BASE 100, descending for
        // BASE 181.
        if (res.base == 100) {
            res.v1 = vmin;
            res.v2 = vmax;
        } else {
            res.v1 = vmax;
            res.v2 = vmin;
            if (opt.steps178) {
                res.v1 = with_low_byte(res.v1, 0x41, true);
                res.v2 = with_low_byte(res.v2, 0x61, false);
            } else if (low_byte(res.v1) == 0x41 && low_byte(res.v2) == 0x61) {
                // Avoid an accidental 178-step marker.
                res.v1 = std::nextafter(res.v1, std::numeric_limits<float>::infinity());
            }
        }
        // Taken again from V1 and V2 because the low-byte changes may have moved them. Using the
        // earlier vmin and vmax would choose codes for a slightly different step than the stored
        // values give.
        res.vmin = std::min(res.v1, res.v2);
        res.vmax = std::max(res.v1, res.v2);
        res.delta = static_cast<float>(
            (static_cast<long double>(res.vmax) - static_cast<long double>(res.vmin)) / steps);
        const float delta = res.delta, mn = res.vmin;
        const int base = res.base;

        // START: the value before the first point.
        if (opt.start && !opt.first_code) {
            res.start = *opt.start;
        } else {
            int c0 = opt.first_code.value_or(0);
            res.start = static_cast<float>(static_cast<long double>(v[0]) -
                                           code_increment(c0, base, delta, mn));
        }

        // Codes, chosen on the values a reader rebuilds.
        res.decoded.assign(n, 0.0F);
        // s follows the current row, while row_start keeps the rebuilt first value of the latest
        // row, which the next row's first point builds on.
        float s = res.start, row_start = res.start;
        // Rounding to float after every addition is part of the decoding. Keeping the sum in
        // higher precision would hide errors that the stored codes really produce.
        auto sum = [](float prev, long double inc) {
            return static_cast<float>(static_cast<long double>(prev) + inc);
        };
        for (int j = 0; j < ny; ++j) {
            for (int i = 0; i < nx; ++i) {
                size_t k = static_cast<size_t>(j) * nx + i;
                float prev = (i == 0) ? row_start : s;
                float target = v[k];
                int code = 0;
                if (k == 0 && opt.first_code) {
                    code = *opt.first_code;
                } else {
                    double best_err = std::numeric_limits<double>::infinity();
                    int c_mid = 0;
                    // A zero delta occurs in BASE 100 when all increments are equal. Code 0 is
                    // then tried without a division.
                    if (delta > 0) {
                        long double q = (static_cast<long double>(target) - prev - mn) / delta;
                        // The clamp keeps lround in range and leaves at least one legal candidate:
                        // -1 still tries code 0, and steps + 1 still tries code steps.
                        q = std::clamp(q, -1.0L, static_cast<long double>(steps) + 1.0L);
                        c_mid = static_cast<int>(std::lround(static_cast<double>(q)));
                    }
                    // Neighbouring codes are tried because rounding to float can shift the best
                    // choice. With delta 1, vmin -89.5 and a wanted change of 3.2, q is 92.7, and
                    // code 93 gives 3.5, closer than code 92 with 2.5.
                    for (int c = c_mid - 1; c <= c_mid + 1; ++c) {
                        if (c < 0 || c > steps) continue;
                        double err = std::fabs(static_cast<double>(sum(prev, code_increment(c, base, delta, mn))) - target);
                        if (err < best_err) { best_err = err; code = c; }
                    }
                    if (base == 181 && opt.zero_code) {
                        double err = std::fabs(static_cast<double>(prev) - target);
                        // Code 180 must be strictly better, so a tie keeps the ordinary code.
                        if (err < best_err) code = kZeroCode;
                    }
                }
                if (code == kZeroCode && base == 181) ++res.zero_codes;
                res.codes[k] = code;
                s = sum(prev, code_increment(code, base, delta, mn));
                if (i == 0) row_start = s;
                res.decoded[k] = s;
            }
        }
        for (size_t k = 0; k < n; ++k) {
            // Filled points are left out because their input is no real value to compare with.
            if (missing[k]) continue;
            res.max_error = std::max(res.max_error,
                                     std::fabs(static_cast<double>(res.decoded[k]) - values[k]));
        }
    }

    // Two codes per word, high code first; an odd count leaves the last low code 0.
    res.words.assign((n + 1) / 2, 0);
    for (size_t m = 0; m < res.words.size(); ++m) {
        int h = res.codes[2 * m];
        int l = (2 * m + 1 < n) ? res.codes[2 * m + 1] : 0;
        // Only the first high code may be negative, which happens when first_code forces it.
        if (l < 0 || l >= res.base || (m > 0 && h < 0)) {
            res.error = "code out of range";
            return res;
        }
        // A negative high code negates the whole word, so the low code adds to its magnitude: in
        // BASE 181, -2 and 5 give -(362 + 5) = -367.
        long w = (h >= 0) ? static_cast<long>(h) * res.base + l
                          : -(static_cast<long>(-h) * res.base + l);
        // Chosen codes always fit, since 180 * 181 + 180 = 32760. A forced first code can exceed
        // the limit.
        if (std::labs(w) > kMaxWord) {
            res.error = "code word out of 16-bit range";
            return res;
        }
        res.words[m] = static_cast<int16_t>(w);
    }
    res.ok = true;
    return res;
}

}  // namespace zlv::gridwrite
