// Stand-ins for the derived fields that are not built yet; see
// stand_ins.h. Each names the code it was asked for in the run log and
// fails, so the request takes its ordinary failure path.
#include "fields/stand_ins.h"

#include <string>

#include "fields/field_request.h"
#include "support/runlog.h"

namespace zlv {

namespace {

std::string field_text(std::string_view code, const Word& level, int32_t hour) {
    std::string s(code);
    s += " AT ";
    s += level.trimmed();
    s += " F";
    s += std::to_string(hour);
    return s;
}

void not_built(std::string_view routine, const std::string& what) {
    derivation_not_built(std::string("DERIVED FIELD ") + what + " (" + std::string(routine) + ")");
}

}  // namespace

void derivation_not_built(std::string_view what) {
    std::string line = " ";
    line += what;
    line += " NOT BUILT YET";
    runlog(line);
}

void parcel_not_built(const Word& CODE, const Word& LEVEL, int32_t HOUR, int32_t& IER) {
    not_built("GETSTAB PARCEL", field_text(CODE.view(), LEVEL, HOUR));
    IER = kDerivationNotBuilt;
}

void MAKTHT(const Word& NAME, std::span<float>, int32_t, const Text<3>& THETA, int32_t HOUR,
            int32_t, int32_t, int32_t& ISTAT) {
    std::string level = "I" + THETA.str();
    not_built("MAKTHT", field_text(NAME.view(), Word(level), HOUR));
    ISTAT = 1;  // nothing calculated
}

}  // namespace zlv
