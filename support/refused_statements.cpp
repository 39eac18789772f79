#include "support/refused_statements.h"

#include <string>

#include "support/runlog.h"

namespace zlv {

namespace {
int32_t g_refused = 0;
}  // namespace

void note_refused_statement(std::string_view reason) {
    runlog(" STATEMENT REFUSED: " + std::string(reason));
    ++g_refused;
}

void note_refused_statement(std::string_view statement, std::string_view why) {
    note_refused_statement(std::string(statement) + " - " + std::string(why));
}

int32_t refused_statement_count() { return g_refused; }

void reset_refused_statements() { g_refused = 0; }

}  // namespace zlv
