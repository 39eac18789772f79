// The text of the progress line of a long field calculation:
// " CALCULATING WHAT - PLEASE WAIT --", with "ESTIMATED " before WHAT when
// the field is estimated (DIAGSET.IESTIM not 0).
#pragma once

#include <string>
#include <string_view>

namespace zlv {

inline std::string calculating_text(std::string_view what, bool estimated) {
    std::string t = estimated ? " CALCULATING ESTIMATED " : " CALCULATING ";
    t += what;
    t += " - PLEASE WAIT --";
    return t;
}

}  // namespace zlv
