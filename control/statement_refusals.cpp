/*
 * Records statements and macro lines that did less than asked as refusals, which make an automatic
 * run end as failed. A StatementMark taken before a statement is compared afterwards with the
 * current refusal and message counts, so a refusal the statement noted itself is not noted twice
 * and an older message is not taken for its reason. Cut macro lines need no mark: they go to the
 * run log in either mode and count as refused only in automatic mode.
 */
#include "control/statement_refusals.h"

#include <algorithm>
#include <cctype>

#include "common/blocks.h"
#include "control/command_line.h"
#include "support/runlog.h"

namespace zlv {

std::string statement_as_written(std::span<const Word> words, std::span<const Delim> delims, int32_t n) {
    std::string text;
    bool joined = false;  // the next word continues a word run on
    // A negative N counts as 0, and the shorter array limits an N that is too large.
    const std::size_t m = std::min({std::size_t(std::max<int32_t>(n, 0)), words.size(), delims.size()});
    for (std::size_t k = 0; k < m; ++k) {
        std::string w = words[k].trimmed();
        w.erase(0, w.find_first_not_of(' '));
        if (!w.empty()) text += (text.empty() || joined ? "" : " ") + w;
        const char d = delims[k][0];
        // Words "CONT" and "URS" with the delimiter "O" between them give "CONTOURS"; with ";"
        // after "A", the next word "B" gives "A; B".
        joined = std::isalnum(static_cast<unsigned char>(d)) != 0;
        if (d != ' ' && d != '\0') text += d;
    }
    // The "&" a macro run with ":" gives every line is not the user's.
    if (!text.empty() && text.back() == '&') text.pop_back();
    return text;
}

std::string message_since(const StatementMark& mark) {
    const ShownMessage& shown = last_shown_message();
    return shown.count > mark.shown ? shown.text : std::string();
}

void count_failed_statement(const std::string& text, const StatementMark& mark, int32_t status) {
    if (!DIAGSET.LAUTO || status == 0 || status == 998 || status == 99) return;
    if (refused_statement_count() > mark.refused) return;
    const std::string shown = message_since(mark);
    // With nothing shown since the mark, status 11 is noted as "NOT CARRIED OUT (STATUS 11)".
    note_refused_statement(text, !shown.empty() ? shown
                                                : "NOT CARRIED OUT (STATUS " + std::to_string(status) + ")");
}

bool is_not_found_message(std::string_view text) {
    return text.starts_with("----") && text.find(" NOT FOUND - TRY AGAIN") != std::string_view::npos;
}

void note_cut_macro_line(std::string_view macro, int32_t line, std::string_view text) {
    const std::size_t last = text.find_last_not_of(" \r");
    // LAST is a 0-based index, so a line whose final character stands in the last column still
    // fits; trailing blanks and a carriage return do not count. With 79 columns, text ending in
    // column 82 has LAST 81 and reports 3 characters.
    if (last == std::string_view::npos || last < kCmdRecLength) return;
    const std::string where = "MACRO " + std::string(macro) + " LINE " + std::to_string(line);
    const std::string why = "CUT AT COLUMN " + std::to_string(kCmdRecLength) + ": " +
                            std::to_string(last + 1 - kCmdRecLength) + " CHARACTERS AFTER IT NOT RUN";
    runlog(" " + where + " " + why);
    if (DIAGSET.LAUTO) note_refused_statement(where, "LINE " + why);
}

// Makes no test of its own: the caller must already know that words were dropped.
void note_dropped_macro_words(std::string_view macro, int32_t line, const Word& last) {
    std::string l = last.trimmed();
    l.erase(0, l.find_first_not_of(' '));
    const std::string where = "MACRO " + std::string(macro) + " LINE " + std::to_string(line);
    const std::string why = "HAS MORE WORDS THAN A LINE HOLDS (16): THE WORDS AFTER " + l + " NOT RUN";
    runlog(" " + where + " " + why);
    if (DIAGSET.LAUTO) note_refused_statement(where, "LINE " + why);
}

}  // namespace zlv
