// Settings words whose value is packed into the word itself: contour
// interval and value limits, label format codes, the shear layer, waits,
// and the test for a level word.
//
// Characters c1..c4 of the word are ch[0..3], their CHVALS k1..k4 kv[0..3]
// (digits 0..9, letters 10..35, anything else 9999).
//
// Blocks: PLTSTAT (CINTU, LFMT), DRWLIM (VMN, VMX), DIAGSET (shear layer).
#include <cmath>
#include <optional>

#include "common/blocks.h"
#include "common/blocks_plot.h"
#include "control/settings_words_internal.h"
#include "support/console.h"

namespace zlv::settings {

namespace {

constexpr float kNoLowest = -9.0e31f;   // VMN: no limit
constexpr float kNoHighest = 9.0e31f;   // VMX: no limit

bool is_digit(char c) { return c >= '0' && c <= '9'; }

// The exponent forms of c3, c4: "+d" 10^d, "-d" 10^-d, ".d" d/10, "dd" the
// number; nothing when c4 is not a digit or c3 none of these.
std::optional<float> exponent_form(char c3, char c4) {
    if (!is_digit(c4)) return std::nullopt;
    const int k4 = c4 - '0';
    if (c3 == '+') return std::pow(10.0f, float(k4));
    if (c3 == '-') return std::pow(10.0f, -float(k4));
    if (c3 == '.') return float(k4) * 0.1f;
    if (is_digit(c3)) return float((c3 - '0') * 10 + k4);
    return std::nullopt;
}

// Kind of limit word: 'C' interval, 'G' lowest value, 'L' highest value.
// Returns 0 when the word is none; VALUE is empty for a malformed operand.
char limit_value(const std::array<char, 4>& ch, std::optional<float>& value) {
    const char c1 = ch[0], c2 = ch[1], c3 = ch[2], c4 = ch[3];
    if (c1 != 'C' && c1 != 'G' && c1 != 'L') return 0;
    if ((c1 == 'C' && c2 == 'I') || ((c1 == 'G' || c1 == 'L') && c2 == 'T')) {
        if (c3 == 'N') {
            value = is_digit(c4) ? std::optional<float>(float(c4 - '0')) : std::nullopt;
        } else {
            value = exponent_form(c3, c4);
        }
        return c1;
    }
    if (c2 == '-') {
        value = exponent_form(c3, c4);
        if (value) value = -*value;
        return c1;
    }
    if (!is_digit(c2)) return 0;
    // c2 a digit: "C060" three digits, "C2+3" / "C5-2" digit times a power of ten.
    // A letter in the fourth position is refused like any other non-digit.
    value.reset();
    if (is_digit(c3) && is_digit(c4)) {
        value = float((c2 - '0') * 100 + (c3 - '0') * 10 + (c4 - '0'));
    } else if ((c3 == '+' || c3 == '-') && is_digit(c4)) {
        const float e = float(c4 - '0');
        value = float(c2 - '0') * std::pow(10.0f, c3 == '+' ? e : -e);
    }
    return c1;
}

}  // namespace

bool limit_words(Call& c) {
    auto& ps = PLTSTAT;
    auto& lim = DRWLIM;
    // "CINT" is the interval prompt, not an interval of its own.
    if (c.cword == "CINT") return false;
    std::optional<float> v;
    const char kind = limit_value(c.ch, v);
    if (kind == 0) return false;
    switch (kind) {
        case 'C': ps.CINTU = v.value_or(0.0f); break;
        case 'G': lim.VMN = v.value_or(kNoLowest); break;
        default: lim.VMX = v.value_or(kNoHighest); break;
    }
    c.status = 1000;
    return true;
}

bool format_words(Call& c) {
    auto& ps = PLTSTAT;
    const auto& ch = c.ch;
    // Digit + "DGT": number of digits, only while no format is set.
    if (is_digit(ch[0]) && ch[1] == 'D' && ch[2] == 'G' && ch[3] == 'T') {
        if (ps.LFMT == 0) ps.LFMT = ch[0] - '0';
        c.status = 1000;
        return true;
    }
    const bool sc = ch[0] == 'S' && ch[1] == 'C';
    const bool dm = ch[0] == 'D' && ch[1] == 'M';
    const char s = ch[2];
    if ((sc || dm) && (s == '+' || s == 'L' || s == '-' || s == '0') && is_digit(ch[3])) {
        // Scale power in the hundreds, the sign rule in the sign.
        if (ps.LFMT >= 1 && ps.LFMT <= 9) ps.LFMT = 0;
        const int d = ch[3] - '0';
        const int32_t rest = std::abs(ps.LFMT) % 100;
        const int32_t mag = (d == 0 ? 9900 : d * 100) + rest;
        const bool negative = (dm && s == '-') || (sc && s != '-');
        ps.LFMT = negative ? -mag : mag;
        c.status = 1000;
        return true;
    }
    if (ch[0] == 'M' && ch[1] == 'O' && ch[2] == 'D' && ch[3] >= '1' && ch[3] <= '9') {
        // Modulus digit in the tens, keeping the scale power and the sign.
        if (ps.LFMT >= 1 && ps.LFMT <= 9) ps.LFMT = 0;
        const int32_t mag = (ch[3] - '0') * 10 + (std::abs(ps.LFMT) / 100) * 100;
        ps.LFMT = ps.LFMT < 0 ? -mag : mag;
        c.status = 1000;
        return true;
    }
    return false;
}

bool shear_word(Call& c) {
    const auto& ch = c.ch;
    // Two digits and "KM"; anything else ending in "KM" is not a shear word.
    if (ch[2] != 'K' || ch[3] != 'M' || !is_digit(ch[0]) || !is_digit(ch[1])) return false;
    auto& d = DIAGSET;
    d.ISHRBT = (ch[0] - '0') * 1000;
    d.ISHRTP = ch[1] == '0' ? 500 : (ch[1] - '0') * 1000;
    d.ISHEARFLG = 1;
    c.status = 1000;
    return true;
}

bool wait_word(Call& c) {
    const auto& ch = c.ch;
    int n = 0;
    if (ch[0] >= '1' && ch[0] <= '9' && ch[1] == 'S' && ch[2] == 'E' && ch[3] == 'C') {
        n = ch[0] - '0';
    } else if (ch[0] >= '1' && ch[0] <= '9' && is_digit(ch[1]) &&
               ((ch[2] == 'S' && ch[3] == 'E') || (ch[2] == 'S' && ch[3] == 'C'))) {
        n = (ch[0] - '0') * 10 + (ch[1] - '0');
    } else {
        return false;
    }
    TWAIT(int16_t(n));
    c.status = 1000;
    return true;
}

bool is_level_word(const Word& w) {
    if (w == " SFC") return true;
    for (const auto& name : state().grblvn)
        if (w == name) return true;
    const char c1 = w[0], c2 = w[1], c3 = w[2], c4 = w[3];
    auto digit_or_blank = [](char x) { return x == ' ' || is_digit(x); };
    // Heights above ground: "  2M", " 10M", "100M".
    if ((c4 == 'M' || c4 == 'Z' || c4 == 'U') && is_digit(c3) && digit_or_blank(c1) &&
        digit_or_blank(c2))
        return true;
    // Pressure, isentropic, sigma, boundary-layer and height levels.
    constexpr std::string_view kFirst = " 01ISBLZMHU";
    return kFirst.find(c1) != std::string_view::npos && c1 != 'F' && c2 != 'F' &&
           is_digit(c3) && is_digit(c4);
}

Word surface_alias(Word w) {
    if (w == "0000") w = " SFC";
    return w;
}

}  // namespace zlv::settings
