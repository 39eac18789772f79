// Plot level and hour lists (RDPLTM), hour words (INTFHR) and the pressure
// number of a level code (FLPLVL).
//
// List lines are fixed-column text lines:
//   level list: columns 1-2 the count n, then 19 fields of 4 columns
//               (3-6, 7-10, ..., 75-78), the first n holding level codes;
//   hour list:  columns 1-2 the count n, 19 integer fields of 4 columns,
//               the first n used, and the time increment in columns 79-80.
// A line shorter than its layout reads as if padded with blanks.

#include "support/plot_lists.h"

#include <algorithm>
#include <array>

#include "platform/listio.h"
#include "platform/units.h"
#include "support/runlog.h"
#include "support/text_utils.h"

namespace zlv {

namespace {

constexpr int kListFields = 19;   // fields one list line holds
constexpr int kFieldWidth = 4;
constexpr int kEchoColumn = 25;   // the echoed entries start here
constexpr int kEchoPerLine = 10;
constexpr float kMissing = 9.9E31f;

// Columns a..b (1-based) of a line, blank where the line is shorter.
std::string columns(std::string_view line, std::size_t a, std::size_t b) {
    std::string s(b - a + 1, ' ');
    for (std::size_t c = a; c <= b && c <= line.size(); ++c) s[c - a] = line[c - 1];
    return s;
}

std::string_view field(std::string_view line, int k, std::string& buf) {
    auto first = static_cast<std::size_t>(3 + kFieldWidth * (k - 1));
    buf = columns(line, first, first + kFieldWidth - 1);
    return buf;
}

// The count of columns 1-2: a whole number 0..19.
bool read_count(std::string_view line, int16_t& n) {
    int32_t v = 0;
    if (!io::read_i(columns(line, 1, 2), v) || v < 0 || v > kListFields) return false;
    n = static_cast<int16_t>(v);
    return true;
}

bool is_digit_or_letter(char c) { return (c >= '1' && c <= '9') || (c >= 'A' && c <= 'Z'); }

// Echo lines: the head, then the entries from column 25, ten to a line.
std::vector<std::string> echo_lines(std::string head, const std::vector<std::string>& items) {
    std::vector<std::string> lines;
    std::string line = std::move(head);
    if (items.empty()) {
        lines.push_back(line);
        return lines;
    }
    for (std::size_t i = 0; i < items.size(); ++i) {
        if (i > 0 && i % kEchoPerLine == 0) {
            lines.push_back(line);
            line.clear();
        }
        if (line.size() < kEchoColumn - 1) line.resize(kEchoColumn - 1, ' ');
        line += ' ';
        line += items[i];
    }
    lines.push_back(line);
    return lines;
}

// Reads one level list line into the caller's list. The level list is
// emptied first, so a failed read leaves no stale entries behind.
int read_level_line(int16_t iunit, int16_t& nplvl, std::span<Word> plvl) {
    for (auto& w : plvl) w = Word::blanks();
    nplvl = 0;
    std::string line;
    int st = io::read_line(iunit, line);
    if (st != io::kOk) return st;
    int16_t n = 0;
    if (!read_count(line, n)) return io::kErrConvert;
    n = static_cast<int16_t>(std::min<std::size_t>(static_cast<std::size_t>(n), plvl.size()));
    std::string buf;
    for (int k = 1; k <= n; ++k) {
        Word code(field(line, k, buf));
        // A code of blanks, zeros or signs only stands for the surface.
        if (std::none_of(code.c.begin(), code.c.end(), is_digit_or_letter)) code = " SFC";
        plvl[static_cast<std::size_t>(k - 1)] = code;
    }
    nplvl = n;
    return io::kOk;
}

// Reads one hour list line; the list changes only when the whole line reads.
int read_hour_line(int16_t iunit, int16_t& ntim, std::span<int16_t> tim, int16_t& tinc) {
    std::string line;
    int st = io::read_line(iunit, line);
    if (st != io::kOk) return st;
    int16_t n = 0;
    if (!read_count(line, n)) return io::kErrConvert;
    std::array<int16_t, kListFields> hours{};
    std::string buf;
    for (int k = 1; k <= kListFields; ++k) {
        int32_t v = 0;
        if (!io::read_i(field(line, k, buf), v)) return io::kErrConvert;
        hours[static_cast<std::size_t>(k - 1)] = static_cast<int16_t>(v);  // 4 columns fit
    }
    int32_t inc = 0;
    if (!io::read_i(columns(line, 79, 80), inc)) return io::kErrConvert;
    std::copy_n(hours.begin(), std::min<std::size_t>(hours.size(), tim.size()), tim.begin());
    ntim = static_cast<int16_t>(std::min<std::size_t>(static_cast<std::size_t>(n), tim.size()));
    tinc = static_cast<int16_t>(std::max<int32_t>(inc, 1));
    return io::kOk;
}

}  // namespace

std::vector<std::string> plot_level_echo(int16_t nplvl, std::span<const Word> plvl) {
    std::vector<std::string> items;
    auto n = std::min<std::size_t>(static_cast<std::size_t>(std::max<int16_t>(nplvl, 0)), plvl.size());
    for (std::size_t i = 0; i < n; ++i) items.emplace_back(plvl[i].view());
    return echo_lines("NPLVL,PLVL= " + io::fmt_i(nplvl, 2), items);
}

std::vector<std::string> plot_hour_echo(int16_t ntim, int16_t tinc, std::span<const int16_t> tim) {
    std::vector<std::string> items;
    auto n = std::min<std::size_t>(static_cast<std::size_t>(std::max<int16_t>(ntim, 0)), tim.size());
    for (std::size_t i = 0; i < n; ++i) items.push_back(io::fmt_i(tim[i], 4));
    return echo_lines("NTIM,TINC,TIM=" + io::fmt_i(ntim, 3) + io::fmt_i(tinc, 3), items);
}

void RDPLTM(int16_t mode, int16_t iunit, int16_t& nplvl, std::span<Word> plvl,
            int16_t& ntim, std::span<int16_t> tim, int16_t& tinc, int32_t& ier) {
    trace("RDPLTM", "start");
    ier = io::kOk;
    if (mode != 2) {
        ier = read_level_line(iunit, nplvl, plvl);
        if (ier == io::kOk) {
            for (const auto& line : plot_level_echo(nplvl, plvl)) runlog(line);
        }
    }
    // A failed level line ends the call: the hour line is not read.
    if (mode != 1 && ier == io::kOk) {
        ier = read_hour_line(iunit, ntim, tim, tinc);
        if (ier == io::kOk) {
            for (const auto& line : plot_hour_echo(ntim, tinc, tim)) runlog(line);
        }
    }
    trace("RDPLTM", "end");
}

void INTFHR(const Word& word, int16_t& ihour, int32_t& ier) {
    ier = 999;
    struct Special { const char* word; int16_t hour; };
    static constexpr std::array<Special, 4> kSpecial{{
        {"ANAL", -1}, {"INIT", 0}, {"GUES", -3}, {"GES6", -6}}};
    for (const auto& s : kSpecial) {
        if (word == s.word) {
            ihour = s.hour;
            ier = 0;
            return;
        }
    }
    auto is_digit = [](char c) { return c >= '0' && c <= '9'; };
    // Where the number starts, and whether the word was written as an hour.
    std::size_t start = 0;
    int32_t kind = 999;
    for (std::size_t k = 1; k <= 4 && kind == 999; ++k) {
        char c = word.col(k);
        if (k >= 2 && is_digit(c)) {
            start = k;
            kind = 1;
        } else if (k <= 3 && c == '-') {
            start = k;
            kind = 1;
        } else if (k <= 3 && c == 'F') {
            start = k + 1;
            kind = 0;
        } else if (k <= 3 && c == ' ') {
            continue;
        } else {
            return;  // a leading digit, another sign, or no number by position 4
        }
    }
    int32_t hour = 0;
    bool negative = false;
    for (std::size_t k = start; k <= 4; ++k) {
        char c = word.col(k);
        if (c == '-') negative = true;
        else if (c == ' ') continue;
        else if (is_digit(c)) hour = hour * 10 + (c - '0');
        else return;
    }
    ihour = static_cast<int16_t>(negative ? -hour : hour);  // at most 3 digits follow
    ier = kind;
}

void FLPLVL(const Word& word, float& value) {
    value = kMissing;
    char first = word.col(1);
    if (!((first >= '0' && first <= '9') || first == ' ')) return;  // "I300", "B030", ...
    float sum = 0.0f;
    float scale = 1000.0f;
    for (std::size_t k = 1; k <= 4; ++k, scale /= 10.0f) {
        char c = word.col(k);
        if (c != ' ' && c != '\0') sum += static_cast<float>(char_value(c)) * scale;
    }
    value = sum;
}

}  // namespace zlv
