// Text conversion: list-directed input and output, and fixed-column
// (formatted) conversion with the usual overflow to asterisks.
//
// List-directed input: values separated by blanks or commas (several blanks
// count as one separator; two commas with nothing between leave that
// target unchanged), text values optionally quoted with ' or " (a doubled
// quote inside stands for one), r*value repeats a value r times, r* alone
// skips r targets, and "/" ends the read leaving the remaining targets
// unchanged. Every read starts at a new line and takes as many lines as
// its targets need; what follows the last value on the last line is
// ignored. Numbers may be written as integers, reals or with exponents;
// an integer target refuses a real ("1.5") with kErrConvert.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <span>
#include <string>
#include <string_view>
#include <variant>

#include "common/text.h"

namespace zlv::io {

// A target of a list-directed read; a char span receives a text value
// blank-padded or cut to its width.
using ListTarget = std::variant<int16_t*, int32_t*, float*, double*, bool*, std::span<char>>;

template <std::size_t N>
inline ListTarget text_target(Text<N>& t) { return std::span<char>(t.c.data(), N); }

// From a unit (sequential formatted). Returns 0, kEof when the file ends
// before all targets are filled (the ones read keep their values), or
// kErrConvert.
// A null pointer target takes its value and drops it; a read with no
// targets passes over one line.
int list_read(int unit, std::span<const ListTarget> targets);
int list_read(int unit, std::initializer_list<ListTarget> targets);
// From an internal text: the text is the only line; running out of values
// leaves kEof.
int list_read_text(std::string_view text, std::span<const ListTarget> targets);
int list_read_text(std::string_view text, std::initializer_list<ListTarget> targets);

// List-directed output: builds one line that starts with a blank, as the
// run log's list-directed lines do. Every item after the first gets one
// separating blank, except a text right after a text. Integers are
// right-justified in 11 columns (12 with the blank: "           5");
// reals (float or double) G-edited in 16 columns with 9 significant
// digits ("   1.00000000    ", "   1.00000000E+10" with the blank); texts
// as they are.
class ListLine {
public:
    ListLine();
    ListLine& operator<<(int32_t v);
    ListLine& operator<<(float v);
    ListLine& operator<<(double v);
    ListLine& operator<<(std::string_view s);
    ListLine& operator<<(const char* s) { return *this << std::string_view(s); }
    template <std::size_t N>
    ListLine& operator<<(const Text<N>& t) { return *this << t.view(); }
    const std::string& str() const { return line_; }
private:
    std::string line_;
    bool last_was_text_ = true;
};
int list_write(int unit, const ListLine& line);

// ---- fixed-column output --------------------------------------------------
// Iw: right-justified in w columns; w asterisks when it does not fit.
std::string fmt_i(int64_t v, int w);
// Iw.m: at least m digits, leading zeros.
std::string fmt_i(int64_t v, int w, int m);
// Fw.d, Ew.d (0.dddE+xx): right-justified, asterisks on overflow; a
// leading "0." drops its zero when that makes it fit (".50" in F3.2).
// Rounded to nearest as printf does: an exact binary tie goes to the even
// digit (0.125 in F5.2 is " 0.12"), as the usual Fortran run-time prints.
std::string fmt_f(double v, int w, int d);
std::string fmt_e(double v, int w, int d);
// Aw as Fortran's A edit descriptor: a longer text keeps its first w
// characters, a shorter one is right-justified (blanks on the left).
std::string fmt_a(std::string_view s, int w);

// ---- fixed-column input (blanks ignored) ----------------------------------
// Iw: the field read as a whole number; an all-blank field is 0.
bool read_i(std::string_view field, int32_t& v);
// Fw.d: a number with a written decimal point keeps it; one without has d
// implied decimals (d = 0: taken whole). An all-blank field is 0.
bool read_f(std::string_view field, int d, float& v);

}  // namespace zlv::io
