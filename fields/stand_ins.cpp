// Stand-ins for the derived fields that are not built yet; see
// stand_ins.h. Each names the code it was asked for in the run log and
// fails, so the request takes its ordinary failure path.
#include "fields/stand_ins.h"

#include <algorithm>
#include <string>

#include "common/constants.h"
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

const char* mode_code(int32_t mode, const char* m1, const char* m2, const char* m3) {
    return mode == 1 ? m1 : mode == 2 ? m2 : m3;
}

}  // namespace

void derivation_not_built(std::string_view what) {
    std::string line = " ";
    line += what;
    line += " NOT BUILT YET";
    runlog(line);
}

void MIXR(std::span<float> G, int32_t NX, int32_t NY, const Word& LEVEL, int32_t HOUR,
          const Word& NAME, int32_t& IER) {
    IER = 0;
    GETLVL(NAME, G, NX, NY, LEVEL, HOUR, IER);
    if (IER == 0) return;
    not_built("MIXR", field_text(NAME.view(), LEVEL, HOUR));
    IER = kDerivationNotBuilt;
}

void CALCVTEMP(std::span<float>, std::span<const float>, std::span<const float>, int32_t,
               int32_t, int32_t& IER) {
    derivation_not_built("DERIVED FIELD VTMK (CALCVTEMP)");
    IER = kDerivationNotBuilt;
}

void CALCWBT(std::span<float>, int32_t, int32_t, const Word& LEVEL, int32_t HOUR, int32_t MODE,
             int32_t& IER) {
    not_built("CALCWBT", field_text(mode_code(MODE, "WBTK", "WBTC", "WBTF"), LEVEL, HOUR));
    IER = kDerivationNotBuilt;
}

void CALCWBZ(std::span<float>, int32_t, int32_t, const Word& LEVEL, int32_t HOUR, int32_t MODE,
             int32_t& IER) {
    not_built("CALCWBZ", field_text(mode_code(MODE, "PWBZ", "TWBZ", "HWBZ"), LEVEL, HOUR));
    IER = kDerivationNotBuilt;
}

void CONDPR(std::span<float>, int32_t, int32_t, const Word& LEVEL, int32_t HOUR, int32_t MODE,
            int32_t& IER) {
    not_built("CONDPR", field_text(mode_code(MODE, "CNPR", "CNPD", "CNPD"), LEVEL, HOUR));
    IER = kDerivationNotBuilt;
}

void DPTEMP(std::span<const float>, std::span<const float>, int32_t NX, int32_t NY,
            std::span<float> TD) {
    derivation_not_built("DEWPOINT FROM MIXING RATIO (DPTEMP)");
    // No status to fail with: every point is missing.
    const std::size_t n = NX > 0 && NY > 0 ? std::size_t(NX) * std::size_t(NY) : 0;
    std::fill_n(TD.begin(), std::min(n, TD.size()), kMissingField);
}

void GETCONSTHGHT(const Word& NAME, std::span<float>, int32_t, int32_t, int32_t,
                  const Word& LEVEL, int32_t HOUR, int32_t& IER) {
    not_built("GETCONSTHGHT", field_text(NAME.view(), LEVEL, HOUR));
    IER = kDerivationNotBuilt;
}

void GETSTAB(const Word& NAME, std::span<float>, int32_t, int32_t, const Word& LEVEL,
             int32_t HOUR, int32_t& IER) {
    not_built("GETSTAB", field_text(NAME.view(), LEVEL, HOUR));
    IER = kDerivationNotBuilt;
}

void MAKTHT(const Word& NAME, std::span<float>, int32_t, const Text<3>& THETA, int32_t HOUR,
            int32_t, int32_t, int32_t& ISTAT) {
    std::string level = "I" + THETA.str();
    not_built("MAKTHT", field_text(NAME.view(), Word(level), HOUR));
    ISTAT = 1;  // nothing calculated
}

}  // namespace zlv
