// Statements the run could not carry out as asked (a section that could
// not be defined, a field not found, a name that does not fit, ...): each
// reason goes to the run log, and the count lets automatic mode end with
// the error status, so that a batch user who sees only the run log and the
// exit status learns of it. The reasons a run ends failed besides (a macro
// that cannot be run, a start-up file that cannot be read) are kept too:
// they are said on standard error at the end, as the run log says them.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace zlv {

// " STATEMENT REFUSED: " and REASON to the run log; one more refusal.
void note_refused_statement(std::string_view reason);
// The same for STATEMENT refused for WHY: "<statement> - <why>".
void note_refused_statement(std::string_view statement, std::string_view why);
// Refusals noted so far in the run.
int32_t refused_statement_count();

// A reason the run ends failed, for standard error (the caller has logged
// it); a reason given twice is kept once.
void note_exit_reason(std::string_view reason);
// The reasons noted so far, each as a line "ZELVAROX32: <reason>" ending
// in a newline ("" for none).
std::string exit_reason_lines();

void reset_refused_statements();

}  // namespace zlv
