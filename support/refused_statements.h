// Statements the run could not carry out as asked (a section that could
// not be defined, ...): each reason goes to the run log, and the count lets
// automatic mode end with the error status, so that a batch user who sees
// only the run log and the exit status learns of it.
#pragma once

#include <cstdint>
#include <string_view>

namespace zlv {

// " STATEMENT REFUSED: " and REASON to the run log; one more refusal.
void note_refused_statement(std::string_view reason);
// The same for STATEMENT refused for WHY: "<statement> - <why>".
void note_refused_statement(std::string_view statement, std::string_view why);
// Refusals noted so far in the run.
int32_t refused_statement_count();
void reset_refused_statements();

}  // namespace zlv
