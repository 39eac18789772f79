/*
 * Keeps two run-wide records, a count of refusals and a list of distinct failure reasons, which
 * build up until the reset clears both together.
 */
#include "support/refused_statements.h"

#include <algorithm>
#include <vector>

#include "support/runlog.h"

namespace zlv {

namespace {
int32_t g_refused = 0;
std::vector<std::string> g_exit_reasons;
}  // namespace

void note_refused_statement(std::string_view reason) {
    runlog(" STATEMENT REFUSED: " + std::string(reason));
    ++g_refused;
}

void note_refused_statement(std::string_view statement, std::string_view why) {
    note_refused_statement(std::string(statement) + " - " + std::string(why));
}

int32_t refused_statement_count() { return g_refused; }

void note_exit_reason(std::string_view reason) {
    std::string r(reason);
    // Leading blanks go before the comparison, so " X" and "X" count as one reason; an all-blank
    // text gives npos here and becomes empty.
    r.erase(0, r.find_first_not_of(' '));
    if (std::find(g_exit_reasons.begin(), g_exit_reasons.end(), r) == g_exit_reasons.end())
        g_exit_reasons.push_back(std::move(r));
}

std::string exit_reason_lines() {
    std::string out;
    for (const std::string& r : g_exit_reasons) out += "ZELVAROX32: " + r + "\n";
    return out;
}

void reset_refused_statements() {
    g_refused = 0;
    g_exit_reasons.clear();
}

}  // namespace zlv
