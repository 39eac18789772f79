// Entry points of the derived fields that the field request layer hands
// work to: the temperature and moisture derivations, the constant-height
// fields and the stability codes (all built now).
//
// Until each derivation is built, its stand-in in stand_ins.cpp writes
// a run-log line naming the code and the routine (" ... NOT BUILT YET") and
// returns a failure status, so the request fails as any absent field does;
// no stand-in ever returns a made-up grid. The temperature and moisture
// derivations and the constant-height fields are built (derived_fields.h).
//
// Every GRID argument starts at the routine's result plane; the planes
// after it are the routine's scratch, as the request layer lays them out.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>

#include "common/text.h"

namespace zlv {

// Status of a derivation that is not built yet.
inline constexpr int32_t kDerivationNotBuilt = 301;

// The run-log line of a stand-in: " <what> NOT BUILT YET".
void derivation_not_built(std::string_view what);

}  // namespace zlv
