// Position texts: a latitude or longitude text with its hemisphere letter
// to a signed value (DEG2RL) and back (RL2DEG), and a line of positions and
// plain numbers read into values (IN2RL).
//
// Coordinate code N: 5 a latitude in 5 characters, 6 a longitude in 6,
// negative a plain signed number in 6 characters without a letter.
// Conventions (ITYPE): 1 latitudes north positive, longitudes west
// positive; 2 longitudes east positive. The letters are LBLCOM.CHEMI
// (north, south, east, west); LBLCOM.IDMSORD gives, per convention, the
// order latitude +, latitude -, longitude +, longitude -.

#include "support/text_utils.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "common/blocks_plot.h"
#include "platform/listio.h"
#include "support/coordinate_text.h"
#include "support/messages.h"

namespace zlv {

namespace {

constexpr int16_t kMsgLetterAlone = 240;   // a hemisphere letter without a number
constexpr int16_t kMsgBadValue = 241;      // a value that cannot be read or is not allowed
constexpr int16_t kMsgTooMany = 243;       // more values than asked for
constexpr int16_t kMsgWrongMix = 259;      // not the number or mix of values asked for

constexpr bool is_blank(char c) { return c == ' ' || c == '\0'; }

struct Letters {
    char positive;
    char negative;
};

// The letters of a latitude (latitude = true) or longitude under ITYPE;
// any convention other than 2 is taken as convention 1.
Letters letters_for(bool latitude, int32_t itype) {
    const auto& lbl = LBLCOM;
    const std::size_t base = (itype == 2) ? 4 : 0;
    const std::size_t k = latitude ? 0 : 2;
    auto letter = [&](std::size_t idx) {
        const int16_t order = lbl.IDMSORD[base + idx];
        return (order >= 1 && order <= 4) ? lbl.CHEMI[std::size_t(order - 1)][0] : ' ';
    };
    return {letter(k), letter(k + 1)};
}

// The number of a position text; blanks are ignored and an all-blank field
// reads as 0. False when it is not a number.
bool read_coordinate(std::string_view field, bool has_point, float& v) {
    if (has_point) return io::read_f(field, 0, v);
    int32_t whole = 0;
    if (!io::read_i(field, whole)) return false;
    v = float(whole);
    return true;
}

// Rounds halves away from zero.
double round_half_away(double x) { return x < 0 ? -std::floor(-x + 0.5) : std::floor(x + 0.5); }

}  // namespace

void DEG2RL(int16_t n, std::string_view text, char hemi, int32_t itype, float& value, char& ierr) {
    const std::size_t w = (n == 5) ? 5 : 6;
    const std::size_t an = std::size_t(std::abs(int(n)));
    const std::string_view probe = text.substr(0, std::min(an, text.size()));
    const std::string_view field = text.substr(0, std::min(w, text.size()));
    float v = 0.0f;
    if (!read_coordinate(field, probe.find('.') != std::string_view::npos, v)) {
        ierr = '1';
        return;
    }
    value = v;
    ierr = '0';
    const Letters lt = letters_for(an == 5, itype);
    if (hemi == lt.negative) {
        value = -value;
    } else if (n > 0 && hemi != lt.positive) {
        ierr = '1';
        value = 0.0f;
    }
}

void RL2DEG(float value, int16_t n, int32_t itype, std::span<char> text, char& hemi) {
    double v = value;
    if (n < 0) {
        hemi = ' ';
    } else {
        const Letters lt = letters_for(n == 5, itype);
        hemi = value < 0 ? lt.negative : lt.positive;
        v = std::fabs(v);
    }
    if (n == 5) v = std::min(v, 90.0);
    if (n == 6) v = std::min(v, 180.0);

    const std::size_t w = (n == 5) ? 5 : 6;
    std::string num;
    if (std::isfinite(v) && std::fabs(v) < 1.0e7) {
        const double m = round_half_away(v);
        char buf[32];
        if (std::fabs(v - m) < 0.01) {
            std::snprintf(buf, sizeof buf, "%lld", static_cast<long long>(m));
        } else {
            // Two decimals, the hundredths rounded halves away from zero.
            const double cents = round_half_away(v * 100.0);
            const long long c = static_cast<long long>(std::fabs(cents));
            std::snprintf(buf, sizeof buf, "%s%lld.%02lld", cents < 0 ? "-" : "", c / 100, c % 100);
        }
        num = buf;
    }
    std::string field;
    if (num.empty() || num.size() > w)
        field.assign(w, '*');
    else
        field = std::string(w - num.size(), ' ') + num;

    std::fill(text.begin(), text.end(), ' ');
    std::copy_n(field.begin(), std::min(field.size(), text.size()), text.begin());
}

namespace {

// The mixes of the letter form that IN2RL accepts: for each count of
// values asked for, the last slot its latitudes, longitudes and plain
// number must have reached (the latitude slot counts -1, 1, 3, the
// longitude slot 0, 2, 4, the plain slot stays 2 until its number is read).
struct LetterMix {
    int32_t nval;
    int lat, lon, plain;
};
constexpr std::array<LetterMix, 3> kLetterMixes{{
    {2, 1, 2, 2},  // latitude, longitude
    {3, 1, 2, 3},  // latitude, longitude, a plain number (a distance)
    {4, 3, 4, 2},  // two positions: latitude, longitude, latitude, longitude
}};

// A message on the prompt row for 3 seconds ends IN2RL with IERR "1".
void in2rl_fail(int16_t msg, char& ierr) {
    WTZLVMSG(msg, " ", 0, 1);
    ierr = '1';
}

}  // namespace

void IN2RL(std::span<char> text, int32_t nval, std::span<float> values, char& ierr) {
    const auto& lbl = LBLCOM;
    std::size_t l = text.size();
    while (l > 0 && is_blank(text[l - 1])) --l;
    UPRCS1(text, int32_t(l));
    const std::string_view t(text.data(), l);

    bool letter_form = false;
    for (const auto& h : lbl.CHEMI)
        if (!is_blank(h[0]) && t.find(h[0]) != std::string_view::npos) letter_form = true;

    // More values than the caller's array holds cannot be asked for.
    if (nval < 1 || std::size_t(nval) > values.size()) return in2rl_fail(kMsgTooMany, ierr);
    const std::size_t nv = std::size_t(nval);

    const char north = lbl.CHEMI[0][0], south = lbl.CHEMI[1][0];
    const char east = lbl.CHEMI[2][0], west = lbl.CHEMI[3][0];
    int lat_slot = -1, lon_slot = 0, plain_slot = 2;   // 1-based slots of VALUES
    std::size_t nread = 0;                             // values read (number form)

    std::size_t p = 0;
    for (std::size_t word = 0; word < nv; ++word) {
        while (p < l && is_blank(t[p])) ++p;
        if (p >= l) {
            if (word == 0) {   // a blank line: no message
                ierr = '1';
                return;
            }
            break;
        }
        std::size_t e = p;
        while (e < l && !is_blank(t[e])) ++e;
        const std::string_view wd = t.substr(p, e - p);
        p = e;

        if (!letter_form) {
            float v = 0.0f;
            const std::string_view f = wd.substr(0, std::min<std::size_t>(7, wd.size()));
            if (!io::read_f(f, 0, v)) return in2rl_fail(kMsgBadValue, ierr);
            values[nread++] = v;
        } else {
            const char c = wd.back();
            const std::string_view before = wd.substr(0, std::min<std::size_t>(6, wd.size() - 1));
            int* slot = nullptr;
            int16_t kind = 0;
            char letter = ' ';
            if (c == north || c == south || c == east || c == west) {
                if (wd.size() == 1) return in2rl_fail(kMsgLetterAlone, ierr);
                const bool lat = (c == north || c == south);
                slot = lat ? &lat_slot : &lon_slot;
                const int first = lat ? 1 : 2;
                if ((*slot >= first && nval != 4) || *slot >= first + 2)
                    return in2rl_fail(kMsgBadValue, ierr);
                *slot += 2;
                kind = lat ? 5 : 6;
                letter = c;
            } else if (nval == 3 && ((c >= '0' && c <= '9') || c == '.')) {
                if (plain_slot == 3) return in2rl_fail(kMsgBadValue, ierr);
                plain_slot = 3;
                slot = &plain_slot;
                kind = -6;
            } else {
                return in2rl_fail(kMsgBadValue, ierr);
            }
            // A slot beyond NVAL can never make up the mix asked for.
            if (std::size_t(*slot) > nv) return in2rl_fail(kMsgWrongMix, ierr);
            const std::string_view num =
                kind == -6 ? wd.substr(0, std::min<std::size_t>(6, wd.size())) : before;
            char derr = '0';
            DEG2RL(kind, num, letter, 1, values[std::size_t(*slot - 1)], derr);
            if (derr == '1') return in2rl_fail(kMsgBadValue, ierr);
        }
        // NVAL words read and more follow.
        if (word + 1 == nv) {
            std::size_t q = p;
            while (q < l && is_blank(t[q])) ++q;
            if (q < l) return in2rl_fail(kMsgTooMany, ierr);
        }
    }

    bool ok = false;
    if (!letter_form) {
        ok = (nread == nv);
    } else {
        for (const LetterMix& m : kLetterMixes)
            if (m.nval == nval)
                ok = lat_slot == m.lat && lon_slot == m.lon && plain_slot == m.plain;
    }
    if (!ok) return in2rl_fail(kMsgWrongMix, ierr);
    ierr = '0';
}

}  // namespace zlv
