// Fixed-length, blank-padded text fields.
//
// The command language and every file layout of the system work on texts of
// a fixed width (4-character words, 77-character messages, 90-character
// buffers). Text<N> holds exactly N characters. Assigning a shorter string
// pads with blanks, a longer one is cut. A default-constructed Text is
// "empty": all NUL bytes, which is distinct from all blanks.
// Indexing is 0-based; file layouts and messages count columns from 1, so
// column c is t[c - 1] (or t.col(c)).
#pragma once

#include <algorithm>
#include <array>
#include <cstddef>
#include <string>
#include <string_view>

namespace zlv {

template <std::size_t N>
struct Text {
    std::array<char, N> c{};  // NUL-filled: the empty state

    constexpr Text() = default;
    constexpr Text(std::string_view s) { assign(s); }  // NOLINT: implicit by design
    constexpr Text(const char* s) { assign(std::string_view(s)); }  // NOLINT

    static constexpr std::size_t size() { return N; }

    // Blank-pads or cuts s into the field.
    constexpr void assign(std::string_view s) {
        std::size_t n = std::min(N, s.size());
        for (std::size_t i = 0; i < n; ++i) c[i] = s[i];
        for (std::size_t i = n; i < N; ++i) c[i] = ' ';
    }
    constexpr Text& operator=(std::string_view s) { assign(s); return *this; }
    constexpr Text& operator=(const char* s) { assign(std::string_view(s)); return *this; }

    // Assigns another width: cut or blank-padded.
    template <std::size_t M>
    constexpr void assign(const Text<M>& o) { assign(o.view()); }

    static constexpr Text blanks() { Text t; t.fill(' '); return t; }
    constexpr void fill(char ch) { c.fill(ch); }
    constexpr void clear_blank() { c.fill(' '); }
    constexpr void clear_empty() { c.fill('\0'); }

    // All NUL bytes (never assigned).
    constexpr bool empty() const {
        return std::all_of(c.begin(), c.end(), [](char ch) { return ch == '\0'; });
    }
    // Blank in the Fortran sense: every character a blank (NUL counts too).
    constexpr bool blank() const {
        return std::all_of(c.begin(), c.end(), [](char ch) { return ch == ' ' || ch == '\0'; });
    }

    constexpr char& operator[](std::size_t i) { return c[i]; }
    constexpr char operator[](std::size_t i) const { return c[i]; }
    // 1-based column access, as the file layouts count.
    constexpr char& col(std::size_t k) { return c[k - 1]; }
    constexpr char col(std::size_t k) const { return c[k - 1]; }

    constexpr char* data() { return c.data(); }
    constexpr const char* data() const { return c.data(); }
    constexpr std::string_view view() const { return std::string_view(c.data(), N); }
    std::string str() const { return std::string(c.data(), N); }

    // Position of the last character that is neither blank nor NUL (0 when blank).
    constexpr std::size_t trimmed_length() const {
        std::size_t n = N;
        while (n > 0 && (c[n - 1] == ' ' || c[n - 1] == '\0')) --n;
        return n;
    }
    std::string trimmed() const { return std::string(c.data(), trimmed_length()); }

    // Substring of 1-based columns a..b (inclusive), clipped to the field.
    std::string_view cols(std::size_t a, std::size_t b) const {
        if (a < 1) a = 1;
        if (b > N) b = N;
        if (a > b) return {};
        return std::string_view(c.data() + a - 1, b - a + 1);
    }
    // Writes s into the field starting at 1-based column a, cut at the end.
    constexpr void put(std::size_t a, std::string_view s) {
        for (std::size_t i = 0; i < s.size() && a - 1 + i < N; ++i) c[a - 1 + i] = s[i];
    }

    constexpr bool starts_with(std::string_view s) const { return view().starts_with(s); }

    // Compared as a whole; comparing with a string blank-pads it first.
    // Always inlined: against a literal the compiler then knows its length
    // (no strlen at run time), wherever the comparison stands.
    [[gnu::always_inline]] friend constexpr bool operator==(const Text& a, const Text& b) {
        return a.c == b.c;
    }
    [[gnu::always_inline]] friend constexpr bool operator==(const Text& a, std::string_view s) {
        return a.same(s);
    }
    [[gnu::always_inline]] friend constexpr bool operator==(const Text& a, const char* s) {
        return a.same(std::string_view(s));
    }
    friend constexpr bool operator<(const Text& a, const Text& b) { return a.c < b.c; }

private:
    // Whether the field holds S cut or blank-padded to N, as Text(S) would.
    [[gnu::always_inline]] constexpr bool same(std::string_view s) const {
        const std::size_t n = std::min(N, s.size());
        for (std::size_t i = 0; i < n; ++i)
            if (c[i] != s[i]) return false;
        for (std::size_t i = n; i < N; ++i)
            if (c[i] != ' ') return false;
        return true;
    }
};

using Word = Text<4>;   // one CMDWORD
using Delim = Text<1>;  // one CMDDELIM

// A Word with its characters right-justified (" 500"); used by tests and
// callers that build words from numbers.
inline Word right_justified(std::string_view s) {
    std::string t(s.substr(0, std::min<std::size_t>(s.size(), 4)));
    while (t.size() < 4) t.insert(t.begin(), ' ');
    return Word(t);
}

}  // namespace zlv
