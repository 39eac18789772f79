// Ordered word tables: the interpreter's word lists and the settings words
// try a word against their rules in a fixed order, and the first rule that
// takes it handles it. A rule names its words as data (exact words,
// prefixes), may add a condition on the context, and has a handler; the
// walk over a table is a short loop beside the table.
//
// The context is the caller's state for one word (it has the word in
// `cword`); Result is what the handlers answer.
#pragma once

#include <array>
#include <cstddef>
#include <string_view>

#include "common/text.h"

namespace zlv {

inline constexpr std::size_t kRuleWords = 10;     // most exact words a rule names
inline constexpr std::size_t kRulePrefixes = 11;  // most prefixes a rule names

// A rule takes the word when the word is one of `words` or begins with one
// of `prefixes` (with both lists empty, any word), and `when`, if given,
// holds. The lists fill from the front; unused entries stay empty.
template <typename Context, typename Result>
struct WordRule {
    std::array<Word, kRuleWords> words{};
    std::array<std::string_view, kRulePrefixes> prefixes{};
    bool (*when)(const Context&) = nullptr;
    Result (*handle)(Context&) = nullptr;

    constexpr bool names(const Word& w) const {
        if (words[0].empty() && prefixes[0].empty()) return true;
        for (const Word& x : words) {
            if (x.empty()) break;
            if (w == x) return true;
        }
        for (std::string_view p : prefixes) {
            if (p.empty()) break;
            if (w.starts_with(p)) return true;
        }
        return false;
    }
    constexpr bool takes(const Context& c) const {
        return names(c.cword) && (when == nullptr || when(c));
    }
};

}  // namespace zlv
