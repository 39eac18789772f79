// How an automatic run counts the statements that did less than asked:
// the statement's text as written, the mark taken before it ran, the
// count of a failing status, and the macro lines cut by the line layout.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "common/text.h"
#include "support/console.h"
#include "support/refused_statements.h"

namespace zlv {

// The words of a statement as the user wrote them: blank-separated, each
// delimiter other than a blank kept after its word. A letter or digit as a
// delimiter is the middle of a word longer than four characters (the
// tokeniser runs it on into the group to its left): no blank around it.
std::string statement_as_written(std::span<const Word> words, std::span<const Delim> delims, int32_t n);

// What a statement said before it ran: the refusals noted and the
// messages shown so far.
struct StatementMark {
    int32_t refused = refused_statement_count();
    uint64_t shown = last_shown_message().count;
};

// The last message the statement showed since MARK ("" for none).
std::string message_since(const StatementMark& mark);

// In automatic mode every statement that could not do what it asked counts
// for the exit status, each with its line in the run log: one that has not
// noted its refusal itself is noted here with what it last showed. A
// listing (998) and a switch to a file on another grid (99) are no failure.
void count_failed_statement(const std::string& text, const StatementMark& mark, int32_t status);

// True for the report line of a field request that found no field
// (" ---- CODE LEVL HHH NOT FOUND - TRY AGAIN  ----").
bool is_not_found_message(std::string_view text);

// Macro line LINE of MACRO as read (TEXT, before the line layout cut it):
// text beyond the 79 columns of a line is not run. The run log says so,
// and in automatic mode the line counts as refused.
void note_cut_macro_line(std::string_view macro, int32_t line, std::string_view text);
// After the tokeniser: words of macro line LINE beyond the 16 of a line
// (LAST the sixteenth) were not run; said and counted likewise.
void note_dropped_macro_words(std::string_view macro, int32_t line, const Word& last);

}  // namespace zlv
