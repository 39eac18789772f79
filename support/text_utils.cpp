// Word and text utilities: the characters and values of a command word,
// upper-casing, splitting a text at commas (PARSE1), finding the next
// blank-delimited word (SUBSTR), a number as a four-character word (IN2CHR)
// and the limit check of an entry-form field (CHKLIM).
//
// Columns are counted from 1 as the callers count them; a text's trimmed
// length is the column of its last character that is neither blank nor NUL.

#include "support/text_utils.h"

#include <algorithm>
#include <bit>
#include <cstdlib>
#include <string>

#include "platform/listio.h"
#include "support/messages.h"

namespace zlv {

namespace {

constexpr int16_t kNoValue = 9999;   // CHVALS of anything but a digit or capital

constexpr bool is_blank(char c) { return c == ' ' || c == '\0'; }

std::size_t trimmed_length(std::span<const char> s) {
    std::size_t n = s.size();
    while (n > 0 && is_blank(s[n - 1])) --n;
    return n;
}

constexpr char upper(char c) { return (c >= 'a' && c <= 'z') ? char(c - 'a' + 'A') : c; }

}  // namespace

bool is_text_line(std::string_view line) {
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    for (char c : line) {
        const auto u = static_cast<unsigned char>(c);
        if (!(u == '\t' || (u >= 0x20 && u < 0x7F))) return false;
    }
    return true;
}

int16_t char_value(char c) {
    if (c >= '0' && c <= '9') return int16_t(c - '0');
    if (c >= 'A' && c <= 'Z') return int16_t(c - 'A' + 10);
    return kNoValue;
}

void CCHSUB(const Word& word, std::array<char, 4>& ch, std::array<int16_t, 4>& vals) {
    for (std::size_t k = 0; k < 4; ++k) {
        ch[k] = word[k];
        vals[k] = char_value(word[k]);
    }
}

void ICHSUB(int32_t iword, std::array<char, 4>& ch, std::array<int16_t, 4>& vals) {
    // The four characters as they lie in memory.
    const auto bytes = std::bit_cast<std::array<char, 4>>(iword);
    for (std::size_t k = 0; k < 4; ++k) {
        ch[k] = bytes[k];
        vals[k] = char_value(bytes[k]);
    }
}

void UPRCAS(std::span<Word> words, int32_t n) {
    if (n < 1) return;
    const std::size_t count = std::min<std::size_t>(std::size_t(n), words.size());
    for (std::size_t w = 0; w < count; ++w)
        for (char& c : words[w].c) c = upper(c);
}

void UPRCS1(std::span<char> text, int32_t n) {
    if (n < 1) return;
    const std::size_t count = std::min<std::size_t>(std::size_t(n), text.size());
    for (std::size_t i = 0; i < count; ++i) text[i] = upper(text[i]);
}

// Only the comma separates words; blanks are skipped before a word and kept
// inside it. IERR codes: "1" a word cut to WIDTH, "2" fewer words than
// NWORDS, "3" more words, "4" = "1" and "2", "5" = "1" and "3".
void PARSE1(std::string_view text, int32_t nchar, int16_t nwords, int16_t width,
            std::span<char> words, char& ierr) {
    ierr = '0';
    // WORDS can hold no more fields than fit in the caller's buffer.
    const std::size_t w = width > 0 ? std::size_t(width) : 0;
    std::size_t nw = nwords > 0 ? std::size_t(nwords) : 0;
    if (w > 0) nw = std::min(nw, words.size() / w);
    std::fill_n(words.begin(), std::min(words.size(), nw * w), ' ');

    const std::size_t n = std::clamp<int64_t>(nchar, 0, int64_t(text.size()));
    const std::string_view t = text.substr(0, n);
    const std::size_t last = trimmed_length(t);
    std::size_t first = 0;
    while (first < last && is_blank(t[first])) ++first;

    std::size_t i = 1;      // word number
    std::size_t k = 0;      // characters in the word
    bool overflow = false;  // rest of the word dropped
    bool stopped = false;
    for (std::size_t p = first; p < last; ++p) {
        const char c = t[p];
        if (k == 0 && c == ' ') continue;
        if (c == ',') {
            ++i;
            k = 0;
            overflow = false;
            if (i > nw) {
                ierr = (ierr == '1') ? '5' : '3';
                stopped = true;
                break;
            }
            continue;
        }
        if (overflow) continue;
        ++k;
        if (k > w) {
            ierr = '1';
            overflow = true;
        } else {
            words[(i - 1) * w + (k - 1)] = c;
        }
    }
    if (!stopped && i != nw) ierr = (ierr == '1') ? '4' : '2';
    if (ierr != '0') PARSERR(ierr, t);
}

void SUBSTR(std::span<char> text, int16_t& istart, int16_t& iend, int16_t& ierr) {
    const std::size_t l = trimmed_length(text);
    UPRCS1(text, int32_t(l));
    ierr = 0;
    istart = std::max<int16_t>(1, istart);

    std::size_t p = std::size_t(istart);   // 1-based column
    while (p <= l && is_blank(text[p - 1])) ++p;
    if (p > l) {
        ierr = 2;
        return;
    }
    istart = int16_t(p);
    std::size_t e = p;
    while (e <= l && !is_blank(text[e - 1])) ++e;
    if (e <= l) {
        iend = int16_t(e - 1);
    } else {
        iend = int16_t(l);
        ierr = 1;
    }
}

void IN2CHR(int16_t ival, Word& word) {
    word.clear_blank();
    int32_t rest = std::abs(int32_t(ival));
    int pos = 4;   // next column to fill, from the right
    while (rest != 0 && pos > 0) {
        word.col(std::size_t(pos)) = char('0' + rest % 10);
        rest /= 10;
        --pos;
    }
    // A negative value of four digits has no column left for its sign.
    if (ival < 0 && pos > 0) word.col(std::size_t(pos)) = '-';
}

// ---- CHKLIM ---------------------------------------------------------------

namespace {

constexpr int16_t kMsgAbove = 11;        // value above its limit
constexpr int16_t kMsgBelow = 12;        // value below its limit
constexpr int16_t kMsgUnreadable = 241;  // a value that cannot be read
constexpr std::size_t kFieldWidth = 72;

// A field or limit text as a number of the field's TYPE (first 10 columns).
bool read_number(std::string_view s, char type, double& v) {
    const std::string_view f = s.substr(0, std::min<std::size_t>(10, s.size()));
    if (type == 'R') {
        float x = 0.0f;
        if (!io::read_f(f, 0, x)) return false;
        v = x;
        return true;
    }
    int32_t x = 0;
    if (!io::read_i(f, x)) return false;
    v = x;
    return true;
}

void limit_failure(int16_t msg, std::string_view limit, char& ierr) {
    WRTMSG(2, msg, 12, 1, 0, limit, 40);
    ierr = '1';
}

// Resolves a limit (LOWER or UPPER) into its text: the first NCHR characters
// of the limit itself, or of the field it names ("FIELD", number in
// columns 7 and 8). False when it names no field of the form.
bool limit_text(std::string_view lim, std::span<const Text<72>> fields, std::size_t nchr,
                Text<72>& out) {
    std::string_view src = lim;
    if (lim.starts_with("FIELD")) {
        int32_t k = 0;
        const std::string_view num = lim.size() > 6 ? lim.substr(6, 2) : std::string_view{};
        if (!io::read_i(num, k) || k < 1 || std::size_t(k) > fields.size()) return false;
        src = fields[std::size_t(k - 1)].view();
    }
    out.assign(src.substr(0, std::min(nchr, src.size())));
    return true;
}

}  // namespace

// Checks field IFLD against LOWER and then UPPER; each failure shows its
// message on the form's message row with the limit text and sets IERR "1".
void CHKLIM(int16_t ifld, std::span<Text<72>> fields, char type, std::string_view lower,
            std::string_view upper, int16_t nchr, char& ierr) {
    ierr = '0';
    if (ifld < 1 || std::size_t(ifld) > fields.size()) {
        ierr = '1';
        return;
    }
    Text<72>& field = fields[std::size_t(ifld - 1)];
    const std::size_t n = std::clamp<int>(nchr, 0, int(kFieldWidth));
    for (std::size_t i = n; i < kFieldWidth; ++i) field.c[i] = ' ';

    const bool numeric = (type == 'R' || type == 'I');
    // sign -1: the field must not lie below the limit; +1: not above it.
    auto check = [&](std::string_view lim, int sign, int16_t msg) {
        if (std::all_of(lim.begin(), lim.end(), is_blank)) return true;
        Text<72> ltext;
        if (!limit_text(lim, fields, n, ltext)) {
            limit_failure(kMsgUnreadable, lim, ierr);
            return false;
        }
        bool fails = false;
        if (numeric) {
            double fv = 0.0, lv = 0.0;
            if (!read_number(field.view(), type, fv)) {
                limit_failure(kMsgUnreadable, field.view(), ierr);
                return false;
            }
            if (!read_number(ltext.view(), type, lv)) {
                limit_failure(kMsgUnreadable, ltext.view(), ierr);
                return false;
            }
            fails = sign < 0 ? fv < lv : fv > lv;
        } else {
            fails = sign < 0 ? field.view() < ltext.view() : ltext.view() < field.view();
        }
        if (fails) {
            limit_failure(msg, ltext.view(), ierr);
            return false;
        }
        return true;
    };
    if (check(lower, -1, kMsgBelow)) check(upper, +1, kMsgAbove);
}

}  // namespace zlv
