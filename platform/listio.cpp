// Text conversion: list-directed input and output, fixed-column editing.
//
// List-directed input follows the Fortran rules:
//  - a value ends at a blank, a comma, a slash or the end of the line; a
//    comma with blanks around it is one separator, and the end of a line
//    counts as a blank (so "1" at the end of a line and ",2" on the next
//    read as 1 and 2, while "1," and ",2" leave a null between them);
//  - a comma with no value before it (at the start of the read, or right
//    after another separator comma) is a null value: its target keeps its
//    value; "r*" followed by a separator is r nulls;
//  - a quoted text may run over the end of a line (the line end is not
//    part of it); a file that ends inside the quotes gives kEof;
//  - blank lines are passed over while values are still wanted;
//  - tabs and NUL characters count as blanks.
// Targets that are null pointers take a value and drop it.
// Numbers: integers are [sign]digits (an integer target refuses "1.5",
// "1e3" and values outside its width); reals also take a point, and an
// exponent with E, D or Q, or a signed exponent alone ("1.5+3"); a real
// below the float range reads as zero. Logical values are an optional
// ".", then T or F in either case, then anything up to the separator.
//
// List-directed output is laid out as the usual run-time writes it: the
// line starts with one blank; every item after the first is preceded by
// one blank, except a text that follows a text; an integer is
// right-justified in 11 columns (so each integer takes 12 columns with its
// blank); a real is G-edited in 16 columns with 9 significant digits: F
// form with 4 trailing blanks for 0.1 <= |x| < 1e9 ("  1.00000000    ",
// " -0.500000000    "), otherwise a 1P E form ("  1.00000000E+10").
//
// Fixed-column output rounds as printf does: the exact binary value is
// rounded to nearest, so a value that is exactly a tie in binary goes to
// the even digit (0.125 with F5.2 gives " 0.12", 2.5 with F3.0 gives "2."),
// which is also what the usual Fortran run-time prints. A leading "0."
// loses its zero when that is what makes the number fit (".50" in F3.2).
#include "platform/listio.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "platform/units.h"

namespace zlv::io {

namespace {

// ---- number syntax ---------------------------------------------------------

// A Fortran real constant taken apart.
struct RealParts {
    bool negative = false;
    std::string digits;     // integer digits followed by fraction digits
    int64_t frac_digits = 0;  // how many of digits follow the point
    bool point = false;
    int64_t exponent = 0;
};

// Exponents beyond this are certainly out of range; capping keeps the
// arithmetic in 64 bits for absurd inputs.
constexpr int64_t kExponentCap = 100000;

bool is_digit(char c) { return c >= '0' && c <= '9'; }

bool split_real(std::string_view s, RealParts& r) {
    std::size_t i = 0;
    if (i < s.size() && (s[i] == '+' || s[i] == '-')) r.negative = s[i++] == '-';
    std::size_t mantissa_digits = 0;
    while (i < s.size() && is_digit(s[i])) {
        r.digits += s[i++];
        ++mantissa_digits;
    }
    if (i < s.size() && s[i] == '.') {
        r.point = true;
        ++i;
        while (i < s.size() && is_digit(s[i])) {
            r.digits += s[i++];
            ++r.frac_digits;
            ++mantissa_digits;
        }
    }
    if (mantissa_digits == 0) return false;
    if (i == s.size()) return true;
    char c = s[i];
    if (c == 'E' || c == 'e' || c == 'D' || c == 'd' || c == 'Q' || c == 'q') {
        ++i;
    } else if (c != '+' && c != '-') {
        return false;
    }
    bool exp_negative = false;
    if (i < s.size() && (s[i] == '+' || s[i] == '-')) exp_negative = s[i++] == '-';
    if (i == s.size()) return false;
    int64_t e = 0;
    for (; i < s.size(); ++i) {
        if (!is_digit(s[i])) return false;
        e = std::min(kExponentCap, e * 10 + (s[i] - '0'));
    }
    r.exponent = exp_negative ? -e : e;
    return true;
}

// The value of a real constant; `implied` decimals apply when it has no
// point. False when it is above the range of F; below it, zero.
template <typename F>
bool real_value(const RealParts& r, int64_t implied, F& v) {
    const int64_t shift = std::clamp(r.exponent - (r.point ? r.frac_digits : implied),
                                     -4 * kExponentCap, 4 * kExponentCap);
    std::string text = r.negative ? "-" : "";
    text += r.digits;
    text += 'e';
    text += std::to_string(shift);
    F f{};
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), f);
    if (ec == std::errc::result_out_of_range) {
        // Which way out of range: the decimal exponent of the leading digit.
        const auto first = r.digits.find_first_not_of('0');
        if (first != std::string::npos && static_cast<int64_t>(r.digits.size() - first) + shift > 0)
            return false;
        v = r.negative ? -F{} : F{};
        return true;
    }
    if (ec != std::errc() || end != text.data() + text.size()) return false;
    v = f;
    return true;
}

// [sign]digits into a 64-bit value; false on anything else or overflow.
bool parse_integer(std::string_view s, int64_t& v) {
    std::size_t i = 0;
    bool negative = false;
    if (i < s.size() && (s[i] == '+' || s[i] == '-')) negative = s[i++] == '-';
    if (i == s.size()) return false;
    int64_t acc = 0;
    constexpr int64_t kLimit = std::numeric_limits<int64_t>::max() / 10 - 1;
    for (; i < s.size(); ++i) {
        if (!is_digit(s[i])) return false;
        if (acc > kLimit) return false;
        acc = acc * 10 + (s[i] - '0');
    }
    v = negative ? -acc : acc;
    return true;
}

// ---- list-directed input ---------------------------------------------------

bool is_blank(char c) { return c == ' ' || c == '\t' || c == '\0'; }
bool ends_value(char c) { return is_blank(c) || c == ',' || c == '/'; }

struct Item {
    enum Kind { Value, Null, Slash } kind = Null;
    std::string text;
    bool quoted = false;
};

using NextLine = std::function<int(std::string&)>;

// Splits the input into items, fetching lines only when an item is wanted.
class ItemReader {
public:
    explicit ItemReader(NextLine next) : next_(std::move(next)) {}

    int next(Item& it) {
        if (repeat_ > 0) {
            --repeat_;
            it = repeated_;
            return kOk;
        }
        // Find the start of the next item: pass blanks and line ends, and
        // the one comma that separates it from the previous value.
        for (;;) {
            if (!have_line_) {
                if (int st = next_(line_); st != kOk) return st;
                have_line_ = true;
                i_ = 0;
            }
            while (i_ < line_.size() && is_blank(line_[i_])) ++i_;
            if (i_ >= line_.size()) {
                have_line_ = false;
                continue;
            }
            if (line_[i_] == ',' && pending_separator_) {
                ++i_;
                pending_separator_ = false;
                continue;
            }
            break;
        }
        const char c = line_[i_];
        if (c == '/') {
            it = Item{Item::Slash, {}, false};
            return kOk;
        }
        if (c == ',') {
            ++i_;
            it = Item{};
            pending_separator_ = false;
            return kOk;
        }
        // r*value or r* (r nulls).
        std::size_t j = i_;
        while (j < line_.size() && is_digit(line_[j])) ++j;
        int64_t count = 1;
        if (j > i_ && j < line_.size() && line_[j] == '*') {
            int64_t r = 0;
            if (!parse_integer(std::string_view(line_).substr(i_, j - i_), r) || r < 1) return kErrConvert;
            count = r;
            i_ = j + 1;
            if (i_ >= line_.size() || ends_value(line_[i_])) {
                it = Item{};
                repeated_ = it;
                repeat_ = count - 1;
                pending_separator_ = true;
                return kOk;
            }
        }
        if (int st = read_value(it); st != kOk) return st;
        repeated_ = it;
        repeat_ = count - 1;
        pending_separator_ = true;
        return kOk;
    }

private:
    int read_value(Item& it) {
        it = Item{Item::Value, {}, false};
        const char q = line_[i_];
        if (q == '\'' || q == '"') {
            it.quoted = true;
            ++i_;
            for (;;) {
                if (i_ >= line_.size()) {  // the text goes on on the next line
                    if (int st = next_(line_); st != kOk) {
                        have_line_ = false;
                        return st;
                    }
                    i_ = 0;
                    continue;
                }
                char c = line_[i_++];
                if (c == q) {
                    if (i_ < line_.size() && line_[i_] == q) {
                        it.text += q;
                        ++i_;
                        continue;
                    }
                    return kOk;
                }
                it.text += c;
            }
        }
        std::size_t j = i_;
        while (j < line_.size() && !ends_value(line_[j])) ++j;
        it.text = line_.substr(i_, j - i_);
        i_ = j;
        return kOk;
    }

    NextLine next_;
    std::string line_;
    std::size_t i_ = 0;
    bool have_line_ = false;
    bool pending_separator_ = false;  // a value was read; a comma may follow it
    int64_t repeat_ = 0;
    Item repeated_;
};

template <typename Int>
int store_integer(const Item& it, Int* target) {
    int64_t v = 0;
    if (it.quoted || !parse_integer(it.text, v)) return kErrConvert;
    if (v < std::numeric_limits<Int>::min() || v > std::numeric_limits<Int>::max()) return kErrConvert;
    if (target) *target = static_cast<Int>(v);
    return kOk;
}

int store(const Item& it, const ListTarget& target) {
    return std::visit(
        [&](auto&& t) -> int {
            using T = std::decay_t<decltype(t)>;
            if constexpr (std::is_same_v<T, int16_t*> || std::is_same_v<T, int32_t*>) {
                return store_integer(it, t);
            } else if constexpr (std::is_same_v<T, float*>) {
                RealParts r;
                float v = 0.0F;
                if (it.quoted || !split_real(it.text, r) || !real_value(r, 0, v)) return kErrConvert;
                if (t) *t = v;
                return kOk;
            } else if constexpr (std::is_same_v<T, double*>) {
                RealParts r;
                double v = 0.0;
                if (it.quoted || !split_real(it.text, r) || !real_value(r, 0, v)) return kErrConvert;
                if (t) *t = v;
                return kOk;
            } else if constexpr (std::is_same_v<T, bool*>) {
                std::string_view s = it.text;
                if (it.quoted) return kErrConvert;
                if (!s.empty() && s[0] == '.') s.remove_prefix(1);
                if (s.empty()) return kErrConvert;
                bool v = false;
                if (s[0] == 'T' || s[0] == 't') {
                    v = true;
                } else if (s[0] != 'F' && s[0] != 'f') {
                    return kErrConvert;
                }
                if (t) *t = v;
                return kOk;
            } else {  // text: blank-padded or cut
                const std::size_t n = std::min(t.size(), it.text.size());
                std::copy_n(it.text.begin(), n, t.begin());
                std::fill(t.begin() + static_cast<std::ptrdiff_t>(n), t.end(), ' ');
                return kOk;
            }
        },
        target);
}

int list_read_from(const NextLine& next, std::span<const ListTarget> targets) {
    if (targets.empty()) {  // a read without targets still takes one line
        std::string line;
        return next(line);
    }
    ItemReader reader(next);
    Item it;
    for (const ListTarget& target : targets) {
        if (int st = reader.next(it); st != kOk) return st;
        if (it.kind == Item::Slash) return kOk;
        if (it.kind == Item::Null) continue;
        if (int st = store(it, target); st != kOk) return st;
    }
    return kOk;
}

// ---- output helpers --------------------------------------------------------

std::string stars(int w) { return std::string(static_cast<std::size_t>(std::max(w, 0)), '*'); }

// Right-justifies s in w columns; asterisks when it does not fit, after
// dropping an optional leading zero ("0.5" -> ".5", "-0.5" -> "-.5").
std::string fit(std::string s, int w) {
    const auto width = static_cast<std::size_t>(w);
    if (s.size() > width) {
        if (s.starts_with("0.")) {
            s.erase(0, 1);
        } else if (s.starts_with("-0.") || s.starts_with("+0.")) {
            s.erase(1, 1);
        }
    }
    if (s.size() > width) return stars(w);
    return std::string(width - s.size(), ' ') + s;
}

std::string printf_string(const char* format, int precision, double v) {
    std::array<char, 512> buf{};
    int n = std::snprintf(buf.data(), buf.size(), format, precision, v);
    if (n < 0) return {};
    if (static_cast<std::size_t>(n) < buf.size()) return std::string(buf.data(), static_cast<std::size_t>(n));
    std::vector<char> big(static_cast<std::size_t>(n) + 1);
    std::snprintf(big.data(), big.size(), format, precision, v);
    return std::string(big.data(), static_cast<std::size_t>(n));
}

std::string non_finite(double v) {
    if (std::isnan(v)) return "NaN";
    return v < 0 ? "-Infinity" : "Infinity";
}

std::string fit_non_finite(double v, int w) {
    std::string s = non_finite(v);
    if (static_cast<int>(s.size()) > w && std::isinf(v)) s = v < 0 ? "-Inf" : "Inf";
    return fit(s, w);
}

// Mantissa digits and decimal exponent of v rounded to sig significant
// digits: v = 0.d1d2... * 10^(exp10) with d1 != 0 (v != 0).
void decimal_digits(double v, int sig, std::string& digits, int& exp10) {
    std::string s = printf_string("%.*e", sig - 1, std::fabs(v));
    // s = "d.ddddde+XX"
    auto e = s.find('e');
    digits.clear();
    for (std::size_t i = 0; i < e; ++i)
        if (is_digit(s[i])) digits += s[i];
    exp10 = std::stoi(s.substr(e + 1)) + 1;
}

// G editing in 16 columns with 9 significant digits (list-directed reals).
std::string list_real(double v) {
    constexpr int kWidth = 16;
    constexpr int kDigits = 9;
    if (!std::isfinite(v)) return fit(non_finite(v), kWidth);
    if (v != 0.0) {
        std::string digits;
        int exp10 = 0;
        decimal_digits(v, kDigits, digits, exp10);
        if (exp10 < 0 || exp10 > kDigits) {  // outside 0.1 <= |v| < 1e9: 1P E form
            std::string s = printf_string("%.*E", kDigits - 1, v);
            return fit(s, kWidth);
        }
        std::string s = printf_string("%.*f", kDigits - exp10, v);
        if (exp10 == kDigits) s += '.';  // nine integer digits: "123456792."
        return fit(s, kWidth - 4) + "    ";
    }
    return fit(printf_string("%.*f", kDigits - 1, v), kWidth - 4) + "    ";
}

}  // namespace

int list_read(int unit, std::span<const ListTarget> targets) {
    return list_read_from([unit](std::string& line) { return read_line(unit, line); }, targets);
}

int list_read(int unit, std::initializer_list<ListTarget> targets) {
    return list_read(unit, std::span<const ListTarget>(targets.begin(), targets.size()));
}

int list_read_text(std::string_view text, std::span<const ListTarget> targets) {
    bool given = false;
    return list_read_from(
        [&](std::string& line) {
            if (given) return kEof;
            given = true;
            line.assign(text);
            return kOk;
        },
        targets);
}

int list_read_text(std::string_view text, std::initializer_list<ListTarget> targets) {
    return list_read_text(text, std::span<const ListTarget>(targets.begin(), targets.size()));
}

// ---- list-directed output --------------------------------------------------

ListLine::ListLine() : line_(" ") {}

ListLine& ListLine::operator<<(int32_t v) {
    if (line_.size() > 1) line_ += ' ';
    line_ += fmt_i(v, 11);
    last_was_text_ = false;
    return *this;
}

ListLine& ListLine::operator<<(float v) { return *this << static_cast<double>(v); }

ListLine& ListLine::operator<<(double v) {
    if (line_.size() > 1) line_ += ' ';
    line_ += list_real(v);
    last_was_text_ = false;
    return *this;
}

ListLine& ListLine::operator<<(std::string_view s) {
    if (line_.size() > 1 && !last_was_text_) line_ += ' ';
    line_ += s;
    last_was_text_ = true;
    return *this;
}

int list_write(int unit, const ListLine& line) { return write_line(unit, line.str()); }

// ---- fixed-column output ---------------------------------------------------

std::string fmt_i(int64_t v, int w) {
    std::string s = std::to_string(v);
    if (w <= 0) return s;
    return fit(s, w);
}

std::string fmt_i(int64_t v, int w, int m) {
    if (w <= 0) return fmt_i(v, w);
    if (m <= 0 && v == 0) return std::string(static_cast<std::size_t>(w), ' ');
    if (m > w) return stars(w);
    std::string digits = std::to_string(v < 0 ? -static_cast<uint64_t>(v) : static_cast<uint64_t>(v));
    if (static_cast<int>(digits.size()) < m)
        digits.insert(0, static_cast<std::size_t>(m) - digits.size(), '0');
    if (v < 0) digits.insert(0, 1, '-');
    return fit(digits, w);
}

std::string fmt_f(double v, int w, int d) {
    if (w <= 0) return {};
    d = std::max(d, 0);
    if (!std::isfinite(v)) return fit_non_finite(v, w);
    std::string s = printf_string("%.*f", d, v);
    if (d == 0) s += '.';  // Fw.0 keeps its point: "2."
    return fit(s, w);
}

std::string fmt_e(double v, int w, int d) {
    if (w <= 0) return {};
    d = std::max(d, 1);
    if (!std::isfinite(v)) return fit_non_finite(v, w);
    std::string digits;
    int exp10 = 0;
    if (v == 0.0) {
        digits.assign(static_cast<std::size_t>(d), '0');
    } else {
        decimal_digits(v, d, digits, exp10);
    }
    std::string s = std::signbit(v) && v != 0.0 ? "-0." : "0.";
    s += digits;
    const int ae = std::abs(exp10);
    const char sign = exp10 < 0 ? '-' : '+';
    if (ae <= 99) {
        s += 'E';
        s += sign;
        s += fmt_i(ae, 2, 2);
    } else if (ae <= 999) {  // three exponent digits take the letter's place
        s += sign;
        s += std::to_string(ae);
    } else {
        return stars(w);
    }
    return fit(s, w);
}

std::string fmt_a(std::string_view s, int w) {
    if (w <= 0) return std::string(s);
    const auto width = static_cast<std::size_t>(w);
    if (s.size() >= width) return std::string(s.substr(0, width));
    return std::string(width - s.size(), ' ') + std::string(s);
}

// ---- fixed-column input ----------------------------------------------------

namespace {

// The field without its blanks (blanks are ignored in numeric input).
std::string squeeze(std::string_view field) {
    std::string s;
    for (char c : field)
        if (!is_blank(c)) s += c;
    return s;
}

}  // namespace

bool read_i(std::string_view field, int32_t& v) {
    std::string s = squeeze(field);
    if (s.empty() || s == "+" || s == "-") {  // all blank (or a lone sign): zero
        v = 0;
        return true;
    }
    int64_t x = 0;
    if (!parse_integer(s, x)) return false;
    if (x < std::numeric_limits<int32_t>::min() || x > std::numeric_limits<int32_t>::max()) return false;
    v = static_cast<int32_t>(x);
    return true;
}

bool read_f(std::string_view field, int d, float& v) {
    std::string s = squeeze(field);
    if (s.empty() || s == "+" || s == "-") {
        v = 0.0F;
        return true;
    }
    RealParts r;
    float x = 0.0F;
    if (!split_real(s, r) || !real_value(r, std::max(d, 0), x)) return false;
    v = x;
    return true;
}

}  // namespace zlv::io
